// The running copy's socket for a second start: a request is answered and asks for the window;
// a peer that sends other words, too much or nothing is dropped without effect; the socket is the
// user's alone, takes the place of one a dead copy left, and a request with no copy listening
// gives up by its deadline.
#include <sys/stat.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <fstream>
#include <future>

#include "ShowWindowRequest.h"
#include "ShowWindowServer.h"
#include "TestSupport.h"

namespace {

QString socketIn(const testsupport::TempDir& dir) {
    return QString::fromStdString(dir.file("show"));
}

}  // namespace

class ShowWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRequestIsAnsweredAndAsksForTheWindow() {
        testsupport::TempDir dir;
        // What a copy that died left behind does not stand in the way.
        std::ofstream(dir.file("show")) << "stale";
        ShowWindowServer server;
        QVERIFY(server.Listen(socketIn(dir)));
        struct stat info {};
        QCOMPARE(::stat(dir.file("show").c_str(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);

        QSignalSpy shown(&server, &ShowWindowServer::showRequested);
        std::future<bool> answered = std::async(std::launch::async, [&] {
            return ShowWindowRequest::Send(socketIn(dir), ShowWindowRequest::kDeadlineMs);
        });
        QTRY_COMPARE(shown.count(), 1);
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answered.get());
    }

    void otherPeersAreDroppedWithoutEffect_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("other words") << QByteArray("open\n");
        QTest::newRow("too much") << QByteArray(64, 's');
        QTest::newRow("a request and more") << QByteArray("show\nmore\n");
        QTest::newRow("nothing") << QByteArray();
    }

    void otherPeersAreDroppedWithoutEffect() {
        QFETCH(QByteArray, sent);
        testsupport::TempDir dir;
        ShowWindowServer server;
        QVERIFY(server.Listen(socketIn(dir)));
        QSignalSpy shown(&server, &ShowWindowServer::showRequested);
        QLocalSocket peer;
        peer.connectToServer(socketIn(dir));
        QVERIFY(peer.waitForConnected(ShowWindowServer::kRequestTimeoutMs));
        peer.write(sent);
        peer.flush();
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState,
                                  3 * ShowWindowServer::kRequestTimeoutMs);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(peer.readAll(), QByteArray());
    }

    void aRequestWithNoCopyListeningGivesUp() {
        testsupport::TempDir dir;
        QVERIFY(!ShowWindowRequest::Send(socketIn(dir), 300));
    }
};

QTEST_MAIN(ShowWindowTest)
#include "ShowWindowTest.moc"
