#pragma once
// The Profiles page: the members of the automatic selection in priority order and the other
// profiles, with commands to connect, create, edit, duplicate, delete and reorder them.
#include <QIcon>
#include <memory>
#include <string>

#include "PropertyPage.h"
#include "ui_MainProfile.h"

class CPelmoraApp;
class CProfile;
class ListColumnWidths;
class MainWindowPort;
class QMenu;
class QTreeWidget;

class CMainProfile : public PropertyPage {
    Q_OBJECT

public:
    // Commands of the list menu.
    enum Command {
        kAddCommand = 32771,
        kEditCommand = 32772,
        kDuplicateCommand = 32773,
        kDeleteCommand = 32774,
        kAddToAutoCommand = 32775,
        kConnectCommand = 32776,
        kRemoveFromAutoCommand = 32778,
    };
    enum ProfileAction {
        kNewAction = 0,
        kEditAction,
        kDuplicateAction,
        kToggleAction,
        kDeleteAction
    };
    // Names are cut to what the row name buffer holds.
    static constexpr int kRowNameLength = 19;

    // `mainWindow` may be null: a failed connect then refreshes only this page.
    CMainProfile(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent = nullptr);
    ~CMainProfile() override;

    // Rebuilds both lists; each keeps its selected profile, and the current list stays.
    void RefreshLists(int row);
    // The commands act on the profile selected in the current list.
    void RunProfileAction(int mode);
    void OnConnect();
    void OnMoveUp();
    void OnMoveDown();
    // Delete asks question 121 first, inside the main section.
    void OnDelete();
    void OnCommand(int command);
    // The list menu for the selected profile of the current list; null when none is selected.
    // Its commands act on that profile, or on none once it has gone.
    std::unique_ptr<QMenu> BuildContextMenu();

    QTreeWidget& AutoList() { return *m_ui.autoList; }
    QTreeWidget& OtherList() { return *m_ui.otherList; }
    QTreeWidget* CurrentList() const { return m_currentList; }
    void SetCurrentList(QTreeWidget& list) { m_currentList = &list; }
    QAbstractButton& UpButton() { return *m_ui.upButton; }
    QAbstractButton& DownButton() { return *m_ui.downButton; }
    bool UpArrowGrayed() const { return m_upGrayed; }
    bool DownArrowGrayed() const { return m_downGrayed; }

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `name` is the profile the command was given for; when it has gone, only New acts.
    void RunProfileAction(int mode, const std::string& name);
    void RunCommand(int command, const std::string& name);
    void DeleteProfile(const std::string& name);
    void ConnectProfile(const std::string& name);
    void SetMembership(const std::string& name, bool member);
    std::string CommandTarget() const;
    bool Reselect(QTreeWidget& list, const std::string& name);
    void FillLists();
    void AddRow(const CProfile& profile, int position);
    bool ShowsConnectedIcon(const CProfile& profile);
    void UpdateArrows(bool fromClick);
    void SetArrowPictures(bool upGrayed, bool downGrayed);
    static int SelectionMark(const QTreeWidget& list);
    std::string RowName(const QTreeWidget& list, int row) const;
    std::string SelectedName(const QTreeWidget& list) const;
    void ShowContextMenu(QTreeWidget& list, const QPoint& position);
    void ConnectSignals();

    CPelmoraApp& m_app;
    MainWindowPort* m_mainWindow;
    Ui::MainProfile m_ui;
    QTreeWidget* m_currentList = nullptr;
    int m_autoRow = 0;
    bool m_initialized = false;
    bool m_refreshing = false;
    bool m_upGrayed = true;
    bool m_downGrayed = true;
    QIcon m_connectedIcon;
    ListColumnWidths* m_autoWidths = nullptr;
    ListColumnWidths* m_otherWidths = nullptr;
};
