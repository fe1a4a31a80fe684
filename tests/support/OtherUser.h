#pragma once
// A second user for the tests of what another local user could do: "nobody", which this process
// can act as only when it runs as root (as CI does). Elsewhere those tests are skipped, saying why.
#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

inline constexpr const char* kNoOtherUser =
    "needs a second user: runs as root, acting as 'nobody' (setpriv or a child that drops to it)";

// "nobody" when this process may act as it; nullopt otherwise.
std::optional<OtherUser> otherUser();

// The command line that runs `program` with `args` as `user`, through setpriv; empty when
// setpriv is not installed.
std::vector<std::string> commandAsUser(const OtherUser& user, const std::string& program,
                                       const std::vector<std::string>& args);

// Makes a new folder `path` owned by `user`, mode 0700; false when it cannot.
bool makeFolderOf(const OtherUser& user, const std::string& path);

}  // namespace testsupport
