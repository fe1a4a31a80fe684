#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kAppName[] = "Tarvelo Utility";
constexpr char kAppIcon[] = "tarvelo-utility";
// A service that does not answer within this leaves the notice unshown, nothing else.
constexpr int kCallTimeoutMs = 5000;

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::Show(const LinkNotice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromUtf8(kService), QString::fromUtf8(kPath),
                                       QString::fromUtf8(kInterface), QStringLiteral("Notify"));
    // Servers may read the body as markup: a network's name must not become some.
    call << QString::fromUtf8(kAppName) << m_lastId << QString::fromUtf8(kAppIcon)
         << QString::fromStdString(notice.title)
         << QString::fromStdString(notice.body).toHtmlEscaped() << QStringList() << QVariantMap()
         << kExpireMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isValid()) {
                    m_lastId = reply.value();
                }
                Q_EMIT answered(reply.isValid());
            });
}
