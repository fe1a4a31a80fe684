#pragma once
// The program's icon in the notification area. Changes of icon and tip reach the shell only
// while the icon is added.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>

class QMenu;

class clsSysTray : public QObject {
    Q_OBJECT

public:
    // The tip holds 64 characters with its terminator.
    static constexpr int kMaxTipLength = 63;
    // Whether the desktop has a notification area now.
    using Availability = std::function<bool()>;

    // Without `available`, the window system is asked.
    explicit clsSysTray(Availability available = {}, QObject* parent = nullptr);
    ~clsSysTray() override;

    // The window that is told about double clicks.
    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

    // True when the notification area took the icon.
    bool Add();
    void SetIcon(const QIcon& icon);
    // Longer texts are cut to kMaxTipLength characters.
    void SetTip(const QString& text);
    bool Remove();
    // The menu of the icon's context click; owned by the caller.
    void SetContextMenu(QMenu* menu);

    bool isAdded() const { return m_added; }
    // Added, and the notification area is still there: a window hidden now can be found again.
    bool isDocked() const;
    QString tip() const { return m_tip; }
    QIcon icon() const { return m_icon; }
    // How often the icon's picture was handed to the notification area.
    int iconChanges() const { return m_iconChanges; }

Q_SIGNALS:
    void doubleClicked();
    // A single click with the primary button.
    void clicked();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<QWidget> m_owner;
    Availability m_available;
    QSystemTrayIcon m_trayIcon;
    QIcon m_icon;
    QString m_tip;
    bool m_added = false;
    int m_iconChanges = 0;
};
