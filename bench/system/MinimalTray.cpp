// The cold-start baseline: the least a Qt Widgets program with a tray icon does before its
// window is mapped. It runs until it is sent SIGTERM.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkBlue);
    QIcon icon(pixmap);
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Minimal"));
    tray.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal tray program"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Idle"), &window));
    window.resize(320, 200);
    window.show();
    return QApplication::exec();
}
