#pragma once
// Messages for the user as message boxes over the main window, with the application's name as
// their title.
#include <QPointer>
#include <QWidget>

#include "MessageService.h"

class MessageBoxService : public MessageService {
public:
    void setParentWindow(QWidget* parent) { m_parent = parent; }
    Answer showMessage(const std::string& text, Buttons buttons) override;

private:
    QPointer<QWidget> m_parent;
};
