#pragma once
// The profile editor's general page: name, network name, network mode, power save, PHY type and
// channel, and membership of the automatic selection of the profile named g_editProfileName.
// In the connection-editing sheet only the power-save setting can change.
#include <optional>

#include "ChannelList.h"
#include "PropertyPage.h"
#include "ui_EditProfileGen.h"

class CEditProfile;
class CPelmoraApp;
class CProfile;

class CEditProfileGen : public PropertyPage {
    Q_OBJECT

public:
    CEditProfileGen(CPelmoraApp& app, CEditProfile& sheet, QWidget* parent = nullptr);
    ~CEditProfileGen() override;

    // True accepts; false keeps the sheet open after telling the user why.
    bool OnApply();

    void OnInfrastructure();
    void OnAdHoc();
    void OnPhyA();
    void OnPhyBG();
    void OnPhyG();
    void OnDefaults();

    Ui::EditProfileGen& Controls() { return m_ui; }

protected:
    void OnInitDialog() override;

private:
    CProfile* Profile();
    void LoadFromProfile();
    void FillChannels(int phyType);
    void EnablePowerSave(bool enable);
    void EnableChannelControls(bool enable);
    int CheckedPhyType(int unchanged) const;
    void SetModified();

    CPelmoraApp& m_app;
    CEditProfile& m_sheet;
    Ui::EditProfileGen m_ui;
    std::optional<CChannelList> m_channels;
};
