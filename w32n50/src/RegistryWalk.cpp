/*
 * Steps through a sorted list of adapter names kept between calls. The public methods take the
 * mutex and the private ones expect it held, since std::mutex cannot be locked twice by one
 * thread.
 */
#include "RegistryWalk.h"

#include <algorithm>

#include "platform/DebugOutput.h"

namespace w32n50 {

RegistryWalk::RegistryWalk(Lister lister) : m_lister(std::move(lister)) {}

std::optional<std::string> RegistryWalk::first(const wire::AdapterFolder& folder) {
    std::lock_guard<std::mutex> guard(m_mutex);
    relist(folder);
    return firstAfter(std::string());
}

std::optional<std::string> RegistryWalk::after(const wire::AdapterFolder& folder,
                                               const std::string& previous) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Before any listing m_listed is empty and differs from every identity, so a walk may also
    // start here. The binary search needs the names sorted, as AdapterFolder::list() leaves them.
    if (m_listed != folder.identity() ||
        !std::binary_search(m_names.begin(), m_names.end(), previous)) {
        relist(folder);
    }
    // The name may be gone even from the new listing; the walk then goes on with the next greater
    // one: after "b" in "a", "c" comes "c".
    return firstAfter(previous);
}

void RegistryWalk::relist(const wire::AdapterFolder& folder) {
    wire::AdapterListing listing = m_lister(folder);
    if (listing.cut) {
        platform::debugPrintf("\nW32N50: %s", folder.cutText().c_str());
    }
    m_names = std::move(listing.names);
    m_listed = folder.identity();
}

std::optional<std::string> RegistryWalk::firstAfter(const std::string& previous) const {
    auto next = previous.empty() ? m_names.begin()
                                 : std::upper_bound(m_names.begin(), m_names.end(), previous);
    if (next == m_names.end()) {
        return std::nullopt;
    }
    return *next;
}

}  // namespace w32n50
