#pragma once
// The registry walk over one listing of the adapter folder. The walk calls are stateless (each
// names the adapter it follows), so the listing made for the first is kept for those that
// follow: a walk reads the folder once instead of once for every adapter.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wire/AdapterFolder.h"

namespace w32n50 {

class RegistryWalk {
public:
    using Lister = std::function<wire::AdapterListing(const wire::AdapterFolder&)>;

    // `lister` reads the folder; the folder's own listing unless a test counts them.
    explicit RegistryWalk(Lister lister);

    // The first adapter of a fresh listing.
    std::optional<std::string> first(const wire::AdapterFolder& folder);
    // The adapter after `previous` in the kept listing; the folder is listed again when the
    // listing is of another folder or no longer holds `previous`.
    std::optional<std::string> after(const wire::AdapterFolder& folder,
                                     const std::string& previous);

private:
    void relist(const wire::AdapterFolder& folder);
    std::optional<std::string> firstAfter(const std::string& previous) const;

    std::mutex m_mutex;
    Lister m_lister;
    std::optional<wire::FolderIdentity> m_listed;
    std::vector<std::string> m_names;
};

}  // namespace w32n50
