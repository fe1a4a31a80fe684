#pragma once
// Outside text (a network or profile name, a driver's value) as the windows show it: its control
// bytes neutralised, then read as UTF-8. Wherever Qt or the desktop could read it as markup it
// must stay text: labels and message boxes take Qt::PlainText, and the helpers below cover the
// places that have no such switch.
#include <QString>
#include <string>

#include "platform/PrintableText.h"

inline QString shownText(const std::string& text) {
    return QString::fromStdString(platform::printableText(text));
}

// For a part of a window title: "[*]" there marks where the modified sign goes and is dropped
// from the title shown, unless doubled.
inline QString shownTitleText(const std::string& text) {
    return shownText(text).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// For the body of a desktop notification when the notification server reads markup there.
inline QString markupEscaped(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}
