#pragma once
// Outside text (a network or profile name, a driver's value) as the windows show it: its control
// bytes neutralised, then read as UTF-8.
#include <QString>
#include <string>

#include "platform/PrintableText.h"

inline QString shownText(const std::string& text) {
    return QString::fromStdString(platform::printableText(text));
}
