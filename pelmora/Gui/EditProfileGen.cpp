/*
 * Shows one profile's general settings and turns the controls back into an edit. OnInitDialog
 * loads them through LoadFromProfile, and the radio handlers keep mode, PHY type and channel list
 * in step. OnApply gathers the controls and hands them to CProfileActions, except in the
 * connection-editing sheet, where it writes the power-save value itself. The profile is looked up
 * anew by g_editProfileName at each use. m_channels must match the rows of the channel combo, as
 * it translates between a row and the stored channel position.
 */
#include "EditProfileGen.h"

#include "EditProfile.h"
#include "PelmoraApp.h"
#include "ProfileActions.h"
#include "ProfileMngr.h"

namespace {

constexpr int kPhyA = 0;
constexpr int kPhyBG = 1;
constexpr int kPhyG = 2;
constexpr int kFollowPreference = 0;

// What an edit filled from `original` holds: the original's own bytes while its text is
// unchanged, since a name from outside need not be UTF-8 and would not survive the QString.
std::string editedText(const QLineEdit& edit, const std::string& original) {
    // Both sides go through the same conversion, so a stored byte such as 0xFF compares equal to
    // the replacement character it is shown as, and the original byte is returned.
    QString text = edit.text();
    return text == QString::fromStdString(original) ? original : text.toStdString();
}

}  // namespace

CEditProfileGen::CEditProfileGen(CPelmoraApp& app, CEditProfile& sheet, QWidget* parent)
    : PropertyPage(parent), m_app(app), m_sheet(sheet) {
    m_ui.setupUi(this);
    // Filled without calling SetModified, because the sheet creates its Apply button only after
    // its pages.
    if (CProfile* profile = Profile()) {
        m_ui.nameEdit->setText(QString::fromStdString(profile->ProfName));
        m_ui.ssidEdit->setText(QString::fromStdString(profile->NetName));
        m_ui.autoMemberCheck->setChecked(profile->AutoSelect);
        m_ui.psAutoCheck->setChecked(profile->PSType == kFollowPreference);
    }
    // clicked fires on the user's clicks and not on setChecked, so the handlers can set the radios
    // without calling each other.
    connect(m_ui.infraRadio, &QRadioButton::clicked, this, &CEditProfileGen::OnInfrastructure);
    connect(m_ui.adHocRadio, &QRadioButton::clicked, this, &CEditProfileGen::OnAdHoc);
    connect(m_ui.phyARadio, &QRadioButton::clicked, this, &CEditProfileGen::OnPhyA);
    connect(m_ui.phyBGRadio, &QRadioButton::clicked, this, &CEditProfileGen::OnPhyBG);
    connect(m_ui.phyGRadio, &QRadioButton::clicked, this, &CEditProfileGen::OnPhyG);
    connect(m_ui.defaultsButton, &QPushButton::clicked, this, &CEditProfileGen::OnDefaults);
    for (QLineEdit* edit : {m_ui.nameEdit, m_ui.ssidEdit}) {
        connect(edit, &QLineEdit::textEdited, this, &CEditProfileGen::SetModified);
    }
    connect(m_ui.autoMemberCheck, &QCheckBox::clicked, this, &CEditProfileGen::SetModified);
    // Unlike the signals around it, valueChanged also fires when LoadFromProfile moves the slider.
    connect(m_ui.powerSlider, &QSlider::valueChanged, this, &CEditProfileGen::SetModified);
    connect(m_ui.channelCombo, &QComboBox::activated, this, &CEditProfileGen::SetModified);
}

CEditProfileGen::~CEditProfileGen() = default;

CProfile* CEditProfileGen::Profile() {
    CProfileMngr* profiles = m_app.ProfileManager();
    return profiles != nullptr ? profiles->FindProfile(g_editProfileName) : nullptr;
}

void CEditProfileGen::SetModified() {
    m_sheet.SetModified();
}

void CEditProfileGen::OnInitDialog() {
    LoadFromProfile();
    if (g_editingConnection) {
        // Shown as infrastructure whatever the profile holds; the change is not stored, because
        // OnApply writes only the power-save value in this sheet.
        OnInfrastructure();
        EnableChannelControls(false);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_ui.ssidLabel, m_ui.ssidEdit, m_ui.nameEdit, m_ui.nameLabel, m_ui.autoMemberCheck,
                 m_ui.modeLabel, m_ui.infraRadio, m_ui.adHocRadio}) {
            control->setEnabled(false);
        }
    }
}

void CEditProfileGen::LoadFromProfile() {
    CProfile* profile = Profile();
    if (profile == nullptr) {
        return;
    }
    // The slider keeps a position within its range.
    m_ui.powerSlider->setValue(profile->PSType);
    m_ui.psAutoCheck->setChecked(profile->PSType == kFollowPreference);
    // A PSType of 0 ticks the box and disables the slider; a value of 2 leaves the box clear and
    // the slider usable.
    EnablePowerSave(profile->PSType != kFollowPreference);
    // Comes before the channel is selected below, because each handler refills the list and
    // selects its first row. A type other than these three checks no radio and fills no list; on a
    // first load m_channels is then still empty, and OnApply passes the stored channel back.
    switch (profile->PhyType) {
        case kPhyA:
            OnPhyA();
            break;
        case kPhyBG:
            OnPhyBG();
            break;
        case kPhyG:
            OnPhyG();
            break;
        default:
            break;
    }
    if (profile->NetMode) {
        OnInfrastructure();
    } else {
        // Unlike a click on "Ad &Hoc", loading keeps the profile's PHY type and its list, so
        // an 802.11a cell is not turned into a b/g one by opening it.
        m_ui.adHocRadio->setChecked(true);
        m_ui.infraRadio->setChecked(false);
        EnableChannelControls(true);
        SetModified();
    }
    if (m_channels) {
        m_ui.channelCombo->setCurrentIndex(m_channels->EntryForPosition(profile->PhyChnl));
    }
}

void CEditProfileGen::OnInfrastructure() {
    m_ui.infraRadio->setChecked(true);
    m_ui.adHocRadio->setChecked(false);
    // The PHY radios and the channel combo are only disabled: OnApply still reads their values.
    EnableChannelControls(false);
    SetModified();
}

void CEditProfileGen::OnAdHoc() {
    m_ui.adHocRadio->setChecked(true);
    m_ui.infraRadio->setChecked(false);
    // Fills the list with the b/g channels and selects the first, so a click here gives up the
    // earlier PHY type and channel.
    OnPhyBG();
    EnableChannelControls(true);
    SetModified();
}

void CEditProfileGen::OnPhyA() {
    m_ui.phyARadio->setChecked(true);
    FillChannels(kPhyA);
    SetModified();
}

void CEditProfileGen::OnPhyBG() {
    m_ui.phyBGRadio->setChecked(true);
    FillChannels(kPhyBG);
    SetModified();
}

void CEditProfileGen::OnPhyG() {
    m_ui.phyGRadio->setChecked(true);
    FillChannels(kPhyG);
    SetModified();
}

void CEditProfileGen::OnDefaults() {
    // Goes back to the stored power-save, PHY, mode and channel values; the two names and the
    // automatic selection box keep what the user entered.
    LoadFromProfile();
}

void CEditProfileGen::EnablePowerSave(bool enable) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui.powerSlider, m_ui.maxPerformanceLabel, m_ui.maxPowerSaveLabel}) {
        control->setEnabled(enable);
    }
}

void CEditProfileGen::EnableChannelControls(bool enable) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui.channelCombo, m_ui.channelGroup, m_ui.phyLabel, m_ui.channelLabel, m_ui.phyARadio,
             m_ui.phyBGRadio, m_ui.phyGRadio}) {
        control->setEnabled(enable);
    }
}

void CEditProfileGen::FillChannels(int phyType) {
    // The domain the adapter last gave: the editor never waits for the adapter.
    m_channels.emplace(phyType, m_app.KnownRegDomain());
    m_ui.channelCombo->clear();
    for (const ChannelEntry& entry : m_channels->Entries()) {
        m_ui.channelCombo->addItem(QString::fromStdString(entry.label));
    }
    m_ui.channelCombo->setCurrentIndex(0);
}

int CEditProfileGen::CheckedPhyType(int unchanged) const {
    if (m_ui.phyARadio->isChecked()) {
        return kPhyA;
    }
    if (m_ui.phyBGRadio->isChecked()) {
        return kPhyBG;
    }
    if (m_ui.phyGRadio->isChecked()) {
        return kPhyG;
    }
    return unchanged;
}

bool CEditProfileGen::OnApply() {
    CProfile* profile = Profile();
    if (profile == nullptr) {
        // With no profile to write to, the page accepts, so it does not keep the sheet open.
        return true;
    }
    int psType = m_ui.psAutoCheck->isChecked() ? kFollowPreference : m_ui.powerSlider->value();
    if (g_editingConnection) {
        profile->PSType = psType;
        return true;
    }
    ProfileGeneralEdit edit;
    edit.profileName = editedText(*m_ui.nameEdit, profile->ProfName);
    edit.netName = editedText(*m_ui.ssidEdit, profile->NetName);
    edit.autoMember = m_ui.autoMemberCheck->isChecked();
    edit.psType = psType;
    edit.infrastructure = m_ui.infraRadio->isChecked();
    edit.phyType = CheckedPhyType(profile->PhyType);
    edit.phyChnl = m_channels ? m_channels->PositionForEntry(m_ui.channelCombo->currentIndex())
                              : profile->PhyChnl;
    // The profile to change is named by g_editProfileName, while a newly typed name travels in
    // edit.profileName.
    return CProfileActions(m_app).ApplyGeneral(g_editProfileName, edit);
}
