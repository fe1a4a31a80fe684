#include "PelmoraWinApp.h"

#include <QApplication>
#include <QIcon>

#include "PelmoraDlg.h"

CPelmoraWinApp::CPelmoraWinApp(CPelmoraApp::Services services) : m_app(std::move(services)) {}

CPelmoraWinApp::~CPelmoraWinApp() {
    ExitInstance();
}

void CPelmoraWinApp::InitInstance() {
    m_app.Start();
    m_mainWindow = std::make_unique<CPelmoraDlg>(m_app, QString::fromUtf8(CPelmoraApp::kAppName),
                                                 nullptr, kFirstPage);
    m_mainWindow->showMinimized();
}

void CPelmoraWinApp::Run() {
    if (m_mainWindow) {
        m_mainWindow->exec();
    }
}

void CPelmoraWinApp::ExitInstance() {
    if (m_exited) {
        return;
    }
    m_exited = true;
    m_mainWindow.reset();
    m_app.Exit();
}
