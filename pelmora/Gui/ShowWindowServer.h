#pragma once
// The running copy's end of the second start: a local socket in the user's runtime folder (made
// private to the user, see platform::userRuntimeDirectory) on which a second copy asks for the
// window. A request is one short line; anything else, anything longer, or nothing within the
// time-out ends the connection without effect.
#include <QObject>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

class ShowWindowServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSocketName = "pelmora-show";
    static constexpr char kRequest[] = "show\n";
    static constexpr char kAnswer[] = "shown\n";
    // Longer than any request: a peer that sends more is not one of ours.
    static constexpr qint64 kMostRequestBytes = 16;
    static constexpr int kRequestTimeoutMs = 2000;

    explicit ShowWindowServer(QObject* parent = nullptr);
    ~ShowWindowServer() override;

    // The socket's path; none when the runtime folder cannot be used.
    static std::optional<QString> SocketPath();
    // Listens on `path` (SocketPath() when empty), replacing what a copy that died left there:
    // only the holder of the program's claim listens. False, with the reason in the debug
    // output, when it cannot.
    bool Listen(const QString& path = QString());

Q_SIGNALS:
    // A second copy asked for the window.
    void showRequested();

private:
    void OnConnection();
    void OnReadable(QLocalSocket* peer);

    QLocalServer* m_server = nullptr;
};
