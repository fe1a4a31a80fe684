/*
 * Builds the surroundings the profile tests run in and gives them ways to watch the effects. Tests
 * put registry text in through import() and read it back parsed through stored() or raw through
 * fileText(). RecordingMessages, CommitCounter and DebugCapture observe what a caller would
 * otherwise not see: messages, file replacements and debug text.
 */
#pragma once
// A real registry store and key file in a private folder, the profile context over them, and a
// message service that records what the user would be shown.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "MessageService.h"
#include "ProfileContext.h"
#include "RegistryAppProfile.h"
#include "TestSupport.h"
#include "platform/DebugOutput.h"
#include "platform/RegistryStore.h"
#include "platform/UserDataProtector.h"

class RecordingMessages : public MessageService {
public:
    Answer showMessage(const std::string& text, Buttons) override {
        texts.push_back(text);
        return Answer::Ok;
    }
    std::vector<std::string> texts;
};

// Counts the files renamed onto the store's name: one per commit.
class CommitCounter {
public:
    // Watches the folder, since a rename puts a new file under the name and a watch on the old
    // file would not follow it. Non-blocking, so that commits() returns once the queue is empty.
    explicit CommitCounter(const std::string& dir)
        : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO);
    }
    ~CommitCounter() { ::close(fd_); }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    // Returns the total since construction, not since the last call.
    int commits() {
        // Aligned because the bytes are read in place as inotify_event structures.
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof(buffer))) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in size: the fixed part is followed by len bytes of name, padded
                // with NULs.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                count_ += event->len > 0 && std::string(event->name) == "registry.reg" ? 1 : 0;
            }
        }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};

class DebugCapture {
public:
    DebugCapture() {
        platform::setDebugSink([this](std::string_view text) { text_ += text; });
    }
    // The sink holds a pointer to this object, so it must be removed before the object goes.
    ~DebugCapture() { platform::setDebugSink({}); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class ProfileTestWorld : public ::testing::Test {
protected:
    static constexpr const char* kApp = "Software\\Tarvelo\\Tarvelo Utility";

    static std::string sectionPath(const std::string& section) {
        return section.empty() ? kApp : std::string(kApp) + "\\" + section;
    }
    // A .reg block for a section ("" = the application key) with the given value lines.
    static std::string block(const std::string& section, const std::string& lines) {
        return "\n[HKEY_CURRENT_USER\\" + sectionPath(section) + "]\n" + lines;
    }
    void import(const std::string& blocks) {
        platform::RegParseError error;
        // A failed ASSERT here leaves only import(); the calling test goes on.
        ASSERT_TRUE(store.importText("Windows Registry Editor Version 5.00\n" + blocks, error))
            << "line " << error.line << ": " << error.reason;
    }
    const platform::RegistryValue* stored(const std::string& section, const std::string& name) {
        // Kept in a member so the returned pointer outlives the call. The next call replaces the
        // tree, so don't hold on to an earlier pointer.
        tree = store.snapshot();
        return tree.findValue(sectionPath(section), name);
    }
    std::string fileText() const { return testsupport::readFile(store.filePath()); }

    // Members are built in this order and destroyed in reverse; each one uses those above it.
    testsupport::TempDir dir;
    platform::RegistryStore store{dir.file("registry.reg")};
    platform::UserDataProtector protector{dir.file("protect.key")};
    RecordingMessages messages;
    RegistryAppProfile appProfile{store, messages};
    ProfileContext context{appProfile, protector};
    platform::RegistryTree tree;
};
