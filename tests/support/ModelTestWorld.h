#pragma once
// The program's model over a scripted driver and an in-memory store, for unit tests: the
// application core, started without the poller's worker and without the start-up scan unless a
// test asks for them.
#include <string>
#include <vector>

#include "LockedDriverLibrary.h"
#include "MemoryProfileStore.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "PlainDataProtector.h"
#include "ScriptedDriverLibrary.h"

namespace testsupport {

class RecordingMessages : public MessageService {
public:
    Answer showMessage(const std::string& text, Buttons buttons) override {
        std::lock_guard<std::mutex> guard(mutex_);
        texts_.push_back(text);
        return buttons == Buttons::YesNo ? answer : Answer::Ok;
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> guard(mutex_);
        return texts_;
    }
    Answer answer = Answer::Yes;

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

struct ModelTestWorld {
    explicit ModelTestWorld(bool runPoller = false, bool scanAtStart = false,
                            CPoll::Timing timing = {})
        : app(CPelmoraApp::Services{
              locked, store, protector, messages, {}, timing, runPoller, scanAtStart}) {}

    ScriptedDriverLibrary driver;
    LockedDriverLibrary locked{driver};
    MemoryProfileStore store;
    PlainDataProtector protector;
    RecordingMessages messages;
    CPelmoraApp app;
};

}  // namespace testsupport
