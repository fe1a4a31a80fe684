#pragma once
// Controls that remember what they were told to show, in a container that finds them by id.
#include <map>
#include <string>

#include "ControlContainer.h"
#include "TextDisplay.h"

namespace testsupport {

class RecordingDisplay : public TextDisplay {
public:
    void setText(const std::string& newText) override {
        text = newText;
        ++updates;
    }

    std::string text;
    int updates = 0;
};

class RecordingContainer : public ControlContainer {
public:
    // Creates the control on first use; only created controls are found.
    RecordingDisplay& control(int controlId) { return controls_[controlId]; }

    TextDisplay* findControl(int controlId) override {
        auto found = controls_.find(controlId);
        return found != controls_.end() ? &found->second : nullptr;
    }

private:
    std::map<int, RecordingDisplay> controls_;
};

}  // namespace testsupport
