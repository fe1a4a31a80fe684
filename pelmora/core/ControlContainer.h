#pragma once
// A window, page or dialog whose controls a variable list binds by control id.
class TextDisplay;

class ControlContainer {
public:
    virtual ~ControlContainer() = default;
    // The control with that id, or null when the container has none.
    virtual TextDisplay* findControl(int controlId) = 0;
};
