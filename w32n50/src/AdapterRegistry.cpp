/*
 * Turns the adapter folder's entries into registry records. Names come from one RegistryWalk
 * shared by the whole process, so the listing made by firstAdapter() is there for the
 * adapterAfter() calls that follow. The descriptive fields come from the first two lines of the
 * adapter's info file, read afresh for each record.
 */
#include "AdapterRegistry.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "RegistryWalk.h"
#include "platform/DebugOutput.h"
#include "wire/AdapterWire.h"

namespace w32n50 {
namespace {

constexpr size_t kInfoReadLimit = 4096;

RegistryWalk& registryWalk() {
    // Never destroyed: a library's unload hook may still walk the registry after static
    // destructors have run.
    static auto* walk =
        new RegistryWalk([](const wire::AdapterFolder& folder) { return folder.list(); });
    return *walk;
}

// Up to kInfoReadLimit bytes of NAME.info; an absent file reads as empty.
std::string readInfoFile(const wire::AdapterFolder& folder, const std::string& name) {
    int fd = folder.openFile(name + ".info");
    if (fd < 0) {
        return {};
    }
    std::string text(kInfoReadLimit, '\0');
    ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Clears the whole field before copying, so "ab" written over "abcd" leaves no "cd" behind. Text
// beyond kInfoFieldLength, 259 bytes, is dropped.
void copyField(std::string_view text, char (&field)[W32N_FIELD_LENGTH]) {
    size_t length = std::min(text.size(), wire::kInfoFieldLength);
    std::memset(field, 0, sizeof field);
    // An info file with one line leaves the second view without data, and memcpy must not get its
    // null pointer.
    if (length > 0) {
        std::memcpy(field, text.data(), length);
    }
}

}  // namespace

bool folderAccepted(const wire::AdapterFolder& folder) {
    if (folder.trusted()) {
        return true;
    }
    // A missing folder has an empty refusal text: nothing is printed, but the result is still
    // false.
    if (std::string why = folder.refusalText(); !why.empty()) {
        platform::debugPrintf("\nW32N50: %s", why.c_str());
    }
    return false;
}

std::optional<std::string> firstAdapter(const wire::AdapterFolder& folder) {
    return registryWalk().first(folder);
}

std::optional<std::string> adapterAfter(const wire::AdapterFolder& folder,
                                        const std::string& previous) {
    return registryWalk().after(folder, previous);
}

void fillRegistryRecord(const wire::AdapterFolder& folder, const std::string& name,
                        W32N_ADAPTER_REGISTRY_INFO& record) {
    std::string info = readInfoFile(folder, name);
    size_t firstEnd = info.find('\n');
    // Without a newline firstEnd is npos, and substr then takes the whole text as the first line.
    std::string_view first = std::string_view(info).substr(0, firstEnd);
    std::string_view second;
    if (firstEnd != std::string::npos) {
        std::string_view rest = std::string_view(info).substr(firstEnd + 1);
        second = rest.substr(0, rest.find('\n'));
    }
    auto trimCarriageReturn = [](std::string_view line) {
        return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
    };
    copyField(trimCarriageReturn(first), record.field1);
    copyField(trimCarriageReturn(second), record.field2);
    copyField(name, record.adapterName);
}

}  // namespace w32n50
