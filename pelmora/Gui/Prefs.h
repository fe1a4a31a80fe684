#pragma once
// The Preferences dialog: statistics interval, signal unit, and the scanning and power-save
// choices, kept as 32-bit values in the application's key; under them the desktop's choices:
// notifications (in the same key) and start at login (the user's autostart entry).
#include <QDialog>
#include <optional>

#include "Preferences.h"
#include "ui_Prefs.h"

class CPelmoraApp;
class MainWindowPort;
class QAbstractButton;
class QCheckBox;

class CPrefs : public QDialog {
    Q_OBJECT

public:
    // The ids the dialog's controls carry in Prefs.ui.
    static constexpr int kApplyButtonId = 1154;
    static constexpr int kDefaultsButtonId = 1155;
    static constexpr int kPassiveButtonId = 1156;
    static constexpr int kActiveButtonId = 1157;
    static constexpr int kIntervalEditId = 1158;
    static constexpr int kDbmButtonId = 1159;
    static constexpr int kPercentButtonId = 1160;
    static constexpr int kPowerSaveComboId = 1161;
    static constexpr int kScanBandComboId = 1162;
    static constexpr int kCountryComboId = 1179;

    // `mainWindow` may be null (no available-networks list to refresh).
    CPrefs(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent = nullptr);
    ~CPrefs() override;

    // Writes the preferences, the desktop's choices included, once the controls are valid;
    // else tells the user once, puts the focus on the interval, writes nothing and is false.
    bool Apply();
    void OnDefaults();
    void UpdateScanButtons();

    int Interval() const { return m_interval; }
    int Country() const { return m_country; }
    bool IsActive() const { return m_active; }
    QAbstractButton* UnitsButton() const { return m_unitsButton; }
    QCheckBox& NotificationsBox() { return *m_notificationsBox; }
    QCheckBox& StartAtLoginBox() { return *m_startAtLoginBox; }

public Q_SLOTS:
    void accept() override;

private:
    void OnInitDialog();
    void addDesktopGroup();
    void ApplyDesktop();
    // Members from the stored or default values.
    void TakeValues(const PreferenceValues& values);
    int CountryFromRegDomain();
    // Members to controls.
    void ShowMembers();
    // Controls to members; false, after telling the user, when the interval is not a whole
    // number from 5 to 100 (the members are then left as they were).
    bool TakeControls();
    void RefuseInterval(const char* message);

    CPelmoraApp& m_app;
    MainWindowPort* m_mainWindow;
    Ui::Prefs m_ui;
    int m_scanBand = -1;
    int m_powerSave = -1;
    int m_interval = 0;
    int m_country = -1;
    QAbstractButton* m_unitsButton = nullptr;
    bool m_active = false;
    QCheckBox* m_notificationsBox = nullptr;
    QCheckBox* m_startAtLoginBox = nullptr;
};
