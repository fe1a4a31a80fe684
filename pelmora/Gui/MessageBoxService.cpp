#include "MessageBoxService.h"

#include <QMessageBox>

#include "PelmoraApp.h"

MessageService::Answer MessageBoxService::showMessage(const std::string& text, Buttons buttons) {
    QString title = QString::fromUtf8(CPelmoraApp::kAppName);
    QString shown = QString::fromStdString(text);
    switch (buttons) {
        case Buttons::Ok: {
            QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::Ok, m_parent);
            box.exec();
            return Answer::Ok;
        }
        case Buttons::YesNo: {
            QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::Yes | QMessageBox::No,
                            m_parent);
            return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
        }
    }
    return Answer::Ok;
}
