#pragma once
// How the model shows a message to the user: the windows show a message box, the command line
// prints, tests answer. The model never builds a dialog itself.
#include <string>

class MessageService {
public:
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~MessageService() = default;
    virtual Answer showMessage(const std::string& text, Buttons buttons) = 0;
};
