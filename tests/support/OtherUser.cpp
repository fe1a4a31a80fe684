/*
 * Lets a test running as root act as a second, unprivileged user: it looks the user up, builds a
 * command line that switches to it, and makes folders it owns.
 */
#include "OtherUser.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

}  // namespace

std::optional<OtherUser> otherUser() {
    const passwd* nobody = ::getpwnam("nobody");
    // A "nobody" mapped to uid 0 would be root again, not a second user.
    if (::geteuid() != 0 || nobody == nullptr || nobody->pw_uid == 0) {
        return std::nullopt;
    }
    return OtherUser{nobody->pw_uid, nobody->pw_gid};
}

std::vector<std::string> commandAsUser(const OtherUser& user, const std::string& program,
                                       const std::vector<std::string>& args) {
    if (::access(kSetpriv, X_OK) != 0) {
        return {};
    }
    // Without --clear-groups the program would keep root's supplementary groups.
    std::vector<std::string> command = {kSetpriv, "--reuid=" + std::to_string(user.uid),
                                        "--regid=" + std::to_string(user.gid), "--clear-groups",
                                        program};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

bool makeFolderOf(const OtherUser& user, const std::string& path) {
    // mkdir fails on an existing path, so only a folder created here changes owner.
    return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), user.uid, user.gid) == 0;
}

}  // namespace testsupport
