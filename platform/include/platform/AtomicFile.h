#pragma once
// Whole-file writes that a crash cannot tear: the content goes to a temporary file beside the
// target ("<target>.tmp-<pid>-XXXXXX", mode 0600), is flushed, and only then takes the target's
// name; the folder is flushed after. Errors are errno values.
#include <sys/stat.h>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile {
public:
    // Replaces `path` with `content`. `written` (optional) receives the new file's status.
    static bool replace(const std::string& path, std::string_view content, int& error,
                        struct stat* written = nullptr);

    // Gives `path` the content only if it does not exist yet; of two processes creating it at
    // once exactly one wins. `created` tells whether this call did; false with error 0 means
    // the file was already there.
    static bool createExclusive(const std::string& path, std::string_view content, bool& created,
                                int& error);

    // Removes temporary files of `path` left by killed writers. With onlyDeadOwners, a file is
    // removed only when the process named in it is gone (for callers that hold no lock).
    static void removeLeftoverTemporaries(const std::string& path, bool onlyDeadOwners);

    static bool syncDirectoryOf(const std::string& path, int& error);
};

}  // namespace platform
