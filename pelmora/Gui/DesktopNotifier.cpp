#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "ShownText.h"

namespace {

constexpr char kAppName[] = "Tarvelo Utility";
constexpr char kAppIcon[] = "tarvelo-utility";
constexpr char kBodyMarkup[] = "body-markup";
// A service that does not answer within this leaves the notice unshown, nothing else.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage serviceCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QString::fromUtf8(DesktopNotifier::kService), QString::fromUtf8(DesktopNotifier::kPath),
        QString::fromUtf8(DesktopNotifier::kInterface), QString::fromUtf8(method));
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::Show(const LinkNotice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Whether the body is read as markup is the server's to say, and the server may have been
    // replaced since the last notice: asked each time.
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(serviceCall("GetCapabilities"), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<QStringList> reply = *finished;
                finished->deleteLater();
                // A server that cannot tell is taken to read markup: an escaped name stays
                // legible, a name read as markup does not.
                bool markup =
                    !reply.isValid() || reply.value().contains(QString::fromUtf8(kBodyMarkup));
                Notify(notice, markup);
            });
}

void DesktopNotifier::Notify(const LinkNotice& notice, bool bodyMarkup) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString body = QString::fromStdString(notice.body);
    QDBusMessage call = serviceCall("Notify");
    call << QString::fromUtf8(kAppName) << m_lastId << QString::fromUtf8(kAppIcon)
         << QString::fromStdString(notice.title) << (bodyMarkup ? markupEscaped(body) : body)
         << QStringList() << QVariantMap() << kExpireMs;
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
