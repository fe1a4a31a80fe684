#pragma once
// The bridge's notices to the user: a repeated cause (a manager holding the card, a WPA
// network) is told once per run, not at every request it spoils.
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace nl80211 {

class OnceNotices {
public:
    using Notice = std::function<void(const std::string&)>;

    explicit OnceNotices(Notice notice) : notice_(std::move(notice)) {}

    void say(const std::string& text) { notice_(text); }
    // Says `text` unless a notice of the same key was said before.
    void sayOnce(const std::string& key, const std::string& text) {
        if (said_.insert(key).second) {
            notice_(text);
        }
    }

private:
    Notice notice_;
    std::set<std::string> said_;
};

}  // namespace nl80211
