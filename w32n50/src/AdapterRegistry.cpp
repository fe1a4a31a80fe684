#include "AdapterRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "wire/AdapterWire.h"

namespace w32n50 {
namespace {

constexpr std::string_view kSocketSuffix = ".sock";
constexpr size_t kInfoReadLimit = 4096;

// Up to kInfoReadLimit bytes of NAME.info; an absent file reads as empty.
std::string readInfoFile(const std::string& name) {
    std::string path = wire::adapterDirectory() + "/" + name + ".info";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string text(kInfoReadLimit, '\0');
    ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void copyField(std::string_view text, char (&field)[W32N_FIELD_LENGTH]) {
    size_t length = std::min(text.size(), wire::kInfoFieldLength);
    std::memset(field, 0, sizeof field);
    if (length > 0) {
        std::memcpy(field, text.data(), length);
    }
}

}  // namespace

std::vector<std::string> registeredAdapterNames() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(wire::adapterDirectory().c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string_view file(entry->d_name);
        if (file.size() <= kSocketSuffix.size() || !file.ends_with(kSocketSuffix)) {
            continue;
        }
        std::string_view name = file.substr(0, file.size() - kSocketSuffix.size());
        if (wire::isValidAdapterName(name)) {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> adapterAfter(const std::string& previous) {
    for (const std::string& name : registeredAdapterNames()) {
        if (previous.empty() || name > previous) {
            return name;
        }
    }
    return std::nullopt;
}

void fillRegistryRecord(const std::string& name, W32N_ADAPTER_REGISTRY_INFO& record) {
    std::string info = readInfoFile(name);
    size_t firstEnd = info.find('\n');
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
