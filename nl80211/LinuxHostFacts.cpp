/*
 * Gathers facts about the host from an ethtool ioctl and from small text files under /sys and
 * /proc. Each call reads its source again and keeps no state between calls. Sources that cannot be
 * opened lead to an empty or negative answer instead of an error code.
 */
#include "LinuxHostFacts.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace nl80211 {
namespace {

constexpr size_t kMaxSysfsText = 64;
constexpr int kNetAdminBit = 12;

std::string fixedText(const char* field, size_t size) {
    // The field may fill its whole array without a terminating zero, so the length search is
    // bounded.
    return std::string(field, strnlen(field, size));
}

// The first line of a small kernel file, cut short.
std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    // A file that cannot be read leaves the line empty, which matches none of the texts callers
    // compare with.
    std::getline(file, line);
    return line.substr(0, kMaxSysfsText);
}

}  // namespace

std::optional<DriverVersions> LinuxHostFacts::driverVersions(const std::string& interfaceName) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    // The structure is zeroed and one byte is held back, so a name cut to fit still ends in a
    // zero.
    std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&info);
    int result = ioctl(fd, SIOCETHTOOL, &request);
    close(fd);
    if (result < 0) {
        return std::nullopt;
    }
    return DriverVersions{fixedText(info.driver, sizeof(info.driver)),
                          fixedText(info.version, sizeof(info.version)),
                          fixedText(info.fw_version, sizeof(info.fw_version))};
}

std::optional<bool> LinuxHostFacts::radioBlocked() {
    std::error_code error;
    std::optional<bool> blocked;
    // With the error argument, a missing directory gives an empty loop, and the answer stays
    // without a value.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/rfkill", error)) {
        if (readSmallFile(entry.path() / "type") != "wlan") {
            continue;
        }
        bool thisBlocked = readSmallFile(entry.path() / "soft") == "1" ||
                           readSmallFile(entry.path() / "hard") == "1";
        // One blocked wireless switch is enough for true; false means at least one was found and
        // none blocks.
        blocked = blocked.value_or(false) || thisBlocked;
    }
    return blocked;
}

bool LinuxHostFacts::hasNetAdmin() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("CapEff:")) {
            unsigned long long bits = std::strtoull(line.c_str() + 7, nullptr, 16);
            // The mask is hexadecimal and the shift binds before the &: 1000 has bit 12 set and
            // gives true, 0fff gives false.
            return (bits >> kNetAdminBit & 1) != 0;
        }
    }
    return false;
}

std::string LinuxHostFacts::runningNetworkManager() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        // Process directories in /proc have purely numeric names; the others are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that ends during the walk leaves nothing to read here and simply does not
        // match.
        std::string command = readSmallFile(entry.path() / "comm");
        if (command == "NetworkManager" || command == "iwd") {
            return command;
        }
    }
    return {};
}

}  // namespace nl80211
