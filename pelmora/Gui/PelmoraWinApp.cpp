#include "PelmoraWinApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMetaObject>
#include <cstdio>

#include "GuiResources.h"
#include "MessageBoxService.h"
#include "PelmoraDlg.h"
#include "PollPeriodSetting.h"
#include "ProfilesOwner.h"
#include "RegistryAppProfile.h"
#include "ServiceControl.h"
#include "ShowWindowRequest.h"
#include "ShowWindowServer.h"
#include "TorvaneLibrary.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControlManager.h"
#include "platform/StorePaths.h"
#include "platform/UserDataProtector.h"

namespace {

constexpr int kStoreUnusable = 1;
constexpr int kAlreadyRunning = 1;

// Stopping the zero-configuration service is best effort: a system without it (or without a
// service manager) gets the failure in the debug output and the program goes on.
void stopZeroConfigService() {
    auto manager = platform::makeSystemServiceControlManager();
    CServiceControl control(*manager, platform::systemTickClock());
    control.StopServiceByName(CPelmoraApp::kZeroConfigService);
}

// A second start: the running copy is asked to show its window. Only when it does not answer is
// the user told where to find it.
int showRunningCopy(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    auto path = ShowWindowServer::SocketPath();
    if (path && ShowWindowRequest::Send(*path)) {
        return 0;
    }
    std::fputs(WindowPlaceNote::AlreadyRunningMessage(WindowPlaceNote().Recorded()).c_str(),
               stderr);
    return kAlreadyRunning;
}

}  // namespace

CPelmoraWinApp::CPelmoraWinApp(CPelmoraApp::Services services,
                               clsSysTray::Availability trayAvailable)
    : m_tickInterval(services.pollTiming.period),
      m_app(std::move(services)),
      m_trayAvailable(std::move(trayAvailable)) {}

CPelmoraWinApp::~CPelmoraWinApp() {
    ExitInstance();
}

void CPelmoraWinApp::InitInstance() {
    m_app.Start();
    m_mainWindow = std::make_unique<CPelmoraDlg>(m_app, QString::fromUtf8(CPelmoraApp::kAppName),
                                                 nullptr, kFirstPage, m_trayAvailable);
    m_mainWindow->SetTickInterval(m_tickInterval);
    if (auto* messages = dynamic_cast<MessageBoxService*>(&m_app.Messages())) {
        messages->setParentWindow(m_mainWindow.get());
    }
    QObject::connect(m_mainWindow.get(), &CPelmoraDlg::trayIconPlaced, [this](bool docked) {
        m_windowPlace.Record(docked ? WindowPlaceNote::Place::kNotificationArea
                                    : WindowPlaceNote::Place::kTaskBar);
    });
    m_mainWindow->ShowMinimisedAtStart();
}

void CPelmoraWinApp::ShowMainWindow() {
    if (m_mainWindow) {
        m_mainWindow->Open();
    }
}

void CPelmoraWinApp::Run() {
    if (!m_mainWindow) {
        return;
    }
    // The window's own loop: QDialog::exec would end when the window hides to the tray.
    QEventLoop loop;
    QObject::connect(m_mainWindow.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void CPelmoraWinApp::ExitInstance() {
    if (m_exited) {
        return;
    }
    m_exited = true;
    if (m_mainWindow) {
        m_windowPlace.Record(WindowPlaceNote::Place::kUnknown);
    }
    m_mainWindow.reset();
    m_app.Exit();
}

int CPelmoraWinApp::RunProgram(int argc, char** argv) {
    // A second copy would run its own automatic selection against the same adapter.
    CProfilesOwner profilesOwner;
    WindowPlaceNote windowPlace;
    if (!profilesOwner.ClaimForProgram()) {
        return showRunningCopy(argc, argv);
    }
    // A note left by an earlier copy says nothing about this one until its window is up.
    windowPlace.Record(WindowPlaceNote::Place::kUnknown);
    QApplication application(argc, argv);
    // On X11 the windows' class is the application's name: the desktop entry's StartupWMClass
    // matches them to the entry by it. Titles and message boxes name the program themselves.
    QApplication::setApplicationName(QString::fromUtf8(CPelmoraApp::kDesktopId));
    QApplication::setOrganizationName(QString::fromUtf8(CPelmoraApp::kRegistryKey));
    EnsureGuiResources();
    QApplication::setWindowIcon(ResourceIcon(kProgramIcon));
    // The window hides to the tray; only closing it ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Listening from the start: a second start's request waits in the event loop until the
    // window is there.
    ShowWindowServer showServer;
    showServer.Listen();

    MessageBoxService messages;
    auto storePath = platform::registryStoreFilePath();
    auto keyPath = platform::protectKeyFilePath();
    if (!storePath || !keyPath) {
        messages.showMessage("The settings folder of this user cannot be used.",
                             MessageService::Buttons::Ok);
        return kStoreUnusable;
    }
    platform::RegistryStore registry(*storePath);
    RegistryAppProfile store(registry, messages);
    platform::UserDataProtector protector(*keyPath);
    TorvaneLibrary library;

    CPelmoraApp::Services services{library, store, protector, messages, stopZeroConfigService};
    services.pollTiming.period = CPollPeriodSetting::FromEnvironment();
    // The windows never wait for the adapter: their exchanges run on the driver queue's worker
    // and the results come back through the event loop.
    services.postToWindowThread = [](DriverQueue::Task task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    };
    CPelmoraWinApp program(std::move(services));
    QObject::connect(&showServer, &ShowWindowServer::showRequested,
                     [&program] { program.ShowMainWindow(); });
    program.InitInstance();
    program.Run();
    program.ExitInstance();
    return 0;
}
