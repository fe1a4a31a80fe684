/*
 * Holds the icon and tip itself and passes them to a QSystemTrayIcon, whose activations come back
 * as signals. SetIcon and SetTip may come before Add: they then only store, and Add hands the
 * stored values over before showing the icon. m_added, set by Add and cleared by Remove, decides
 * whether later changes go straight through.
 */
#include "clsSysTray.h"

#include <QApplication>
#include <QStyle>

clsSysTray::clsSysTray(Availability available, QObject* parent)
    : QObject(parent),
      m_available(available ? std::move(available)
                            : Availability(&QSystemTrayIcon::isSystemTrayAvailable)) {
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &clsSysTray::onActivated);
}

clsSysTray::~clsSysTray() = default;

bool clsSysTray::Add() {
    if (m_icon.isNull()) {
        // Looked up only when no icon was set: the style's icon theme costs start-up time.
        m_icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    m_trayIcon.setIcon(m_icon);
    m_trayIcon.setToolTip(m_tip);
    m_trayIcon.show();
    m_added = m_available() && m_trayIcon.isVisible();
    return m_added;
}

// Asks again instead of relying on m_added alone, since the notification area can go away after
// Add succeeded.
bool clsSysTray::isDocked() const {
    return m_added && m_available();
}

void clsSysTray::SetIcon(const QIcon& icon) {
    m_icon = icon;
    if (m_added) {
        m_trayIcon.setIcon(m_icon);
        ++m_iconChanges;
    }
}

void clsSysTray::SetContextMenu(QMenu* menu) {
    m_trayIcon.setContextMenu(menu);
}

void clsSysTray::SetTip(const QString& text) {
    m_tip = text.left(kMaxTipLength);
    if (m_added) {
        m_trayIcon.setToolTip(m_tip);
    }
}

bool clsSysTray::Remove() {
    m_trayIcon.hide();
    m_added = false;
    return true;
}

void clsSysTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) {
        Q_EMIT doubleClicked();
    } else if (reason == QSystemTrayIcon::Trigger) {
        Q_EMIT clicked();
    }
}
