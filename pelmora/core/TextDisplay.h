#pragma once
// Something that shows one line of text to the user: a label in the windows, a line on the
// command line, a recorder in tests. Driver variables bound to a control show their value here.
#include <string>

class TextDisplay {
public:
    virtual ~TextDisplay() = default;
    virtual void setText(const std::string& text) = 0;
};
