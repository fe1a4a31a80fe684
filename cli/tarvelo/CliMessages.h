#pragma once
// The model's messages on the command line: each on standard error, one line, after the
// program's name. Questions are answered with yes: the command itself was the user's choice.
#include <cstdio>
#include <string>

#include "MessageService.h"
#include "platform/PrintableText.h"

namespace cli {

class CliMessages : public MessageService {
public:
    explicit CliMessages(FILE* err) : m_err(err) {}

    Answer showMessage(const std::string& text, Buttons buttons) override {
        // A message may quote a network or profile name.
        std::fprintf(m_err, "tarvelo: %s\n", platform::printableText(text).c_str());
        ++m_shown;
        switch (buttons) {
            case Buttons::Ok:
                return Answer::Ok;
            case Buttons::YesNo:
                return Answer::Yes;
        }
        return Answer::Ok;
    }
    int shown() const { return m_shown; }

private:
    FILE* m_err;
    int m_shown = 0;
};

}  // namespace cli
