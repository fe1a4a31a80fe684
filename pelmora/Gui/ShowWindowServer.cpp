/*
 * Listens on a local socket and turns each valid request into the showRequested signal, then
 * answers the peer and disconnects. Everything runs from the event loop, so a request is handled
 * only while the loop runs.
 */
#include "ShowWindowServer.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/DebugOutput.h"
#include "platform/UserPaths.h"

ShowWindowServer::ShowWindowServer(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
    // Only this user may connect; the folder is the user's own besides.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ShowWindowServer::OnConnection);
}

ShowWindowServer::~ShowWindowServer() = default;

std::optional<QString> ShowWindowServer::SocketPath() {
    auto folder = platform::userRuntimeDirectory();
    if (!folder) {
        return std::nullopt;
    }
    return QString::fromStdString(*folder) + QLatin1Char('/') + QString::fromUtf8(kSocketName);
}

bool ShowWindowServer::Listen(const QString& path) {
    QString where = path;
    if (where.isEmpty()) {
        auto found = SocketPath();
        if (!found) {
            platform::debugOutput(
                "\nShowWindowServer: no runtime folder; a second start cannot "
                "reach this copy");
            return false;
        }
        where = *found;
    }
    // A socket file left by a copy that died would otherwise make listen fail with the address in
    // use.
    QLocalServer::removeServer(where);
    if (!m_server->listen(where)) {
        platform::debugPrintf("\nShowWindowServer: cannot listen on %s: %s",
                              where.toLocal8Bit().constData(),
                              m_server->errorString().toLocal8Bit().constData());
        return false;
    }
    return true;
}

void ShowWindowServer::OnConnection() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        // Every way a connection ends leads to this signal, which frees the socket.
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { OnReadable(peer); });
        // A peer that says nothing is not kept waiting for.
        QTimer::singleShot(kRequestTimeoutMs, peer, [peer] { peer->abort(); });
    }
}

void ShowWindowServer::OnReadable(QLocalSocket* peer) {
    const QByteArray request(kRequest);
    if (peer->bytesAvailable() > kMostRequestBytes) {
        peer->abort();
        return;
    }
    // The request "show\n" has 5 bytes; with fewer, the next readyRead calls this method again.
    if (peer->bytesAvailable() < request.size()) {
        return;  // the rest is on its way
    }
    // Reads up to the limit rather than just 5 bytes, so a valid request with extra bytes behind
    // it is refused too.
    if (peer->read(kMostRequestBytes) != request) {
        peer->abort();
        return;
    }
    // Directly connected slots finish before the emit returns, so the answer is written only after
    // they have run.
    Q_EMIT showRequested();
    peer->write(kAnswer);
    peer->flush();
    // Closing this way still sends bytes waiting to be written, whereas abort would discard them.
    peer->disconnectFromServer();
}
