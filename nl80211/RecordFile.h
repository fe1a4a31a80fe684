#pragma once
// The file `--record` writes. It holds the card's whole conversation, so it is made new for the
// user alone (mode 0600), and an existing file or a link in its place is refused: neither an
// older recording nor a file a link points to is overwritten.
#include <cstdio>
#include <memory>
#include <string>

namespace nl80211 {

struct RecordFileOpen {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
    std::string error;  // why not, naming the file
};

class RecordFile {
public:
    static RecordFileOpen create(const std::string& path);
};

}  // namespace nl80211
