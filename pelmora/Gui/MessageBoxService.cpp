/*
 * Shows a message in a modal box that blocks the caller until it is dismissed; the requested
 * button set picks both the buttons shown and how the press becomes an answer.
 */
#include "MessageBoxService.h"

#include <QMessageBox>

#include "PelmoraApp.h"

namespace {

QMessageBox::StandardButtons standardButtons(MessageService::Buttons buttons) {
    switch (buttons) {
        case MessageService::Buttons::Ok:
            return QMessageBox::Ok;
        case MessageService::Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

}  // namespace

MessageService::Answer MessageBoxService::showMessage(const std::string& text, Buttons buttons) {
    // Once the parent window is destroyed, m_parent reads null and the box opens without one.
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(CPelmoraApp::kAppName),
                    QString::fromStdString(text), standardButtons(buttons), m_parent);
    // Messages quote network and profile names: a name that looks like markup is not drawn as it.
    box.setTextFormat(Qt::PlainText);
    int pressed = box.exec();
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            // Anything but Yes counts as No, so Escape declines.
            return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    return Answer::Ok;
}
