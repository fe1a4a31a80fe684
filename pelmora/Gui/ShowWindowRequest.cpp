/*
 * Asks the running copy over a local socket to show its window, repeating whole attempts until one
 * is answered or the deadline passes. All waits draw on the same deadline, so a slow connection
 * leaves less time for the answer.
 */
#include "ShowWindowRequest.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

#include "ShowWindowServer.h"
#include "platform/DebugOutput.h"

namespace {

// One attempt within what is left of the deadline; false when it should be tried again.
bool tryOnce(const QString& path, const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    socket.write(ShowWindowServer::kRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    const QByteArray answer(ShowWindowServer::kAnswer);
    QByteArray received;
    // The answer may arrive in pieces, such as "sho" and then "wn\n", so reading goes on until its
    // full length is there or a wait fails.
    while (received.size() < answer.size() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        received += socket.read(answer.size() - received.size());
    }
    return received == answer;
}

}  // namespace

bool ShowWindowRequest::Send(const QString& path, int deadlineMs) {
    QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        if (tryOnce(path, deadline)) {
            return true;
        }
        platform::debugOutput("\nShowWindowRequest: no answer yet from the running copy");
        // Sleeps 100 ms, or less near the end: with 40 ms left it sleeps 40.
        QThread::msleep(static_cast<unsigned long>(
            std::min<qint64>(kRetryMs, std::max<qint64>(deadline.remainingTime(), 0))));
    }
    return false;
}
