#pragma once
// The "Available Networks" window: the stations of the last scan, one row per access point or
// per network name, the associated one marked; connect to a station, save it as a profile, edit
// the running connection, rescan. Without an adapter it says so above the list. A modeless tool
// window that the main window shows and hides.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "ui_ViewSite.h"

class CPelmoraApp;
class CSiteList;
class CStation;
class ListColumnWidths;
class MainWindowPort;
class QMenu;
class QMovie;
class SiteRows;

class CViewSite : public QDialog {
    Q_OBJECT

public:
    enum Command {
        kConnectCommand = 32783,
        kSaveProfileCommand = 32784,
        kEditConnectionCommand = 32785,
        kRescanCommand = 32786,
    };
    enum EditMode { kSaveAsProfile = 0, kEditConnection = 1, kSecurityPrompt = 2 };
    static constexpr const char* kAnimationFile = ":/res/logo.gif";
    static constexpr int kProgressSeconds = 6;

    // `mainWindow` may be null: a saved profile then refreshes no pages.
    CViewSite(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent = nullptr);
    ~CViewSite() override;

    // Title, view button text and columns of the current view, then the stations again.
    void SetupView(bool first);
    // Rebuilds the rows from the station manager; the caller holds the main section.
    void Repopulate();
    // The rows of the stations the last refresh found, at once (the main tick reads them anew).
    void ShowLastScan();

    void OnConnect();
    void OnRescan();
    void OnViewToggle();
    void OnColumnClick(int column);
    // The editor sheet on the selected station; its result code. The caller holds the main
    // section for the sheet's whole modal run.
    int EditConnection(int mode);
    void OnCommand(int command);
    // The list menu for the selected row; null when no station is selected.
    std::unique_ptr<QMenu> BuildContextMenu();

    bool NetworkView() const;
    // The row key (network name or station key) of a row.
    std::string RowKey(int row) const;
    QTreeWidget& List() { return *m_ui.list; }
    Ui::ViewSite& Controls() { return m_ui; }
    QMovie& Animation() { return *m_movie; }

private:
    // Runs `work` inside the main section; when the section is busy, tries again shortly.
    void InMainSection(std::function<void()> work);
    void RetryInMainSection();
    CStation* FindStation(int row);
    int FindRowByKey(const std::string& key) const;
    void OnMenuCommand(int command, const std::string& key);
    int SelectionMark() const;
    void EnableButtons(bool connected);
    // Above the list, with no adapter answering: that none was found, and where.
    void ShowAdapterNote();
    void OnListClick();
    void ShowContextMenu(const QPoint& position);
    void EditInMainSection(int mode);
    void ShowScanProgress();
    void UpdateProgress();
    void HideProgress();

    CPelmoraApp& m_app;
    MainWindowPort* m_mainWindow;
    Ui::ViewSite m_ui;
    std::unique_ptr<CSiteList> m_siteList;
    std::unique_ptr<SiteRows> m_rows;
    ListColumnWidths* m_widths = nullptr;
    QMovie* m_movie = nullptr;
    std::string m_selectedKey;
    QElapsedTimer m_scanStart;
    bool m_filling = false;
    std::function<void()> m_pendingWork;
};
