#pragma once
// Desktop notifications through the session bus's org.freedesktop.Notifications service. The
// call never waits for the service: a desktop without one simply shows nothing. A new notice
// replaces the program's previous one, so that a burst of changes leaves one on screen.
#include <QObject>
#include <QString>

#include "LinkNotice.h"

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr int kExpireMs = 5000;

    explicit DesktopNotifier(QObject* parent = nullptr);

    void Show(const LinkNotice& notice);

Q_SIGNALS:
    // The service answered a notice (for the tests: the round trip is done).
    void answered(bool delivered);

private:
    void Notify(const LinkNotice& notice, bool bodyMarkup);

    uint m_lastId = 0;
};
