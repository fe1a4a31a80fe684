/*
 * Shows a profile's security settings and collects them again on apply. OnInitDialog loads the
 * controls and then connects them; from there OnSecTypeChange switches between the passphrase and
 * key groups, ApplyKeyMask follows the length list, and OnKeyChange moves the active key according
 * to which keys are complete. OnApply builds a ProfileSecurityEdit, keeping the stored value where
 * a list shows no selection, and on refusal moves the focus to where the mistake can be mended.
 * m_keys is indexed by key number, 0 to 3, throughout.
 */
#include "EditProfileSec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cctype>

#include "EditProfile.h"
#include "NameTables.h"
#include "PelmoraApp.h"
#include "ProfileActions.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "ProfileSecurity.h"

namespace {

constexpr int kSecurityNone = 0;
constexpr int kShortKeyCode = 0;
constexpr char kWindowTitleFormat[] = "Security: (%1)";

}  // namespace

CEditProfileSec::CEditProfileSec(CPelmoraApp& app, CEditProfile& sheet, QWidget* parent)
    : PropertyPage(parent), m_app(app), m_sheet(sheet) {
    m_ui.setupUi(this);
    m_keys = {{{m_ui.key1Radio, m_ui.key1Length, m_ui.key1Edit},
               {m_ui.key2Radio, m_ui.key2Length, m_ui.key2Edit},
               {m_ui.key3Radio, m_ui.key3Length, m_ui.key3Edit},
               {m_ui.key4Radio, m_ui.key4Length, m_ui.key4Edit}}};
    // An index of -1 means no selection, which OnApply takes as keeping the stored value.
    m_ui.secTypeCombo->setCurrentIndex(-1);
    for (KeyControls& key : m_keys) {
        key.length->setCurrentIndex(-1);
    }
}

CEditProfileSec::~CEditProfileSec() = default;

CProfile* CEditProfileSec::Profile() {
    CProfileMngr* profiles = m_app.ProfileManager();
    return profiles != nullptr ? profiles->FindProfile(g_editProfileName) : nullptr;
}

void CEditProfileSec::SetModified() {
    m_sheet.SetModified();
}

void CEditProfileSec::OnInitDialog() {
    CProfile* profile = Profile();
    if (profile == nullptr) {
        return;
    }
    // A stored type or length the lists lack shows no selection and is kept as stored.
    bool listed =
        profile->JoinsWithWpa() || profile->SecType == kSecurityNone || profile->SecType == 1;
    // The row number is the ProfileSecurity value. A SecType of 2 on a profile that does not join
    // with WPA, for example, gives -1.
    m_ui.secTypeCombo->setCurrentIndex(listed ? static_cast<int>(SecurityOf(*profile)) : -1);
    m_ui.passphraseEdit->setText(QString::fromStdString(profile->Passphrase));
    m_ui.use8021xCheck->setChecked(profile->Use802_1);
    // Called by hand, as setting the index does not emit activated. It follows the 802.1x box,
    // which EnableKeys reads.
    OnSecTypeChange();
    for (int i = 0; i < kKeyCount; ++i) {
        KeyControls& key = m_keys[static_cast<size_t>(i)];
        int length = profile->SecKeyLen[static_cast<size_t>(i)];
        // The length comes first, because ApplyKeyMask picks the mask from it, and the text last,
        // so that it is laid out in that mask. A stored length of 5 gives -1 here, and with it the
        // long mask.
        key.length->setCurrentIndex(length == 0 || length == 1 ? length : -1);
        ApplyKeyMask(i);
        key.edit->setText(QString::fromStdString(profile->SecKey[static_cast<size_t>(i)]));
    }
    if (profile->ActiveSecKey >= 0 && profile->ActiveSecKey < kKeyCount) {
        SetKeyChecked(profile->ActiveSecKey, true);
    }
    // Asked for a key alone, the user types it first.
    if (m_sheet.General() == nullptr) {
        if (profile->JoinsWithWpa()) {
            m_ui.passphraseEdit->setFocus();
        } else {
            m_ui.key1Edit->setFocus();
        }
    }
    connect(m_ui.showPassphraseCheck, &QCheckBox::toggled, this, [this](bool shown) {
        m_ui.passphraseEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(m_ui.passphraseEdit, &QLineEdit::textEdited, this, &CEditProfileSec::SetModified);
    // Connected once the stored keys are shown, so showing them leaves the stored active key.
    connect(m_ui.secTypeCombo, &QComboBox::activated, this, &CEditProfileSec::OnSecTypeChange);
    for (int i = 0; i < kKeyCount; ++i) {
        KeyControls& key = m_keys[static_cast<size_t>(i)];
        connect(key.length, &QComboBox::activated, this, [this, i] { ApplyKeyMask(i); });
        connect(key.edit, &QLineEdit::textChanged, this, [this, i] { OnKeyChange(i); });
        connect(key.radio, &QRadioButton::clicked, this, &CEditProfileSec::SetModified);
    }
}

void CEditProfileSec::OnSecTypeChange() {
    int secType = m_ui.secTypeCombo->currentIndex();
    if (secType >= 0) {
        setWindowTitle(
            QString::fromUtf8(kWindowTitleFormat)
                .arg(QString::fromStdString(std::string(NameAt(ProfileSecurityNames, secType)))));
    }
    EnableKeys();
    SetModified();
}

void CEditProfileSec::EnableKeys() {
    int secType = m_ui.secTypeCombo->currentIndex();
    // Relies on the order of ProfileSecurity: the values after Wep are the WPA kinds.
    bool wpa = secType > static_cast<int>(ProfileSecurity::Wep);
    m_ui.passphraseGroup->setEnabled(wpa);
    // The WEP controls apply to WEP alone.
    bool enabled = secType != kSecurityNone && !wpa && !m_ui.use8021xCheck->isChecked();
    for (KeyControls& key : m_keys) {
        key.radio->setEnabled(enabled);
        key.length->setEnabled(enabled);
        key.edit->setEnabled(enabled);
    }
    m_ui.keysGroup->setEnabled(enabled);
    m_ui.globalKeyLabel->setEnabled(enabled);
}

void CEditProfileSec::ApplyKeyMask(int key) {
    KeyControls& controls = m_keys[static_cast<size_t>(key)];
    std::string digits = KeyText(key);
    bool shortKey = controls.length->currentIndex() == kShortKeyCode;
    // A new mask would drop what was typed; the digits are put back into it.
    QSignalBlocker quiet(controls.edit);
    // With signals on, OnKeyChange would see the edit without its digits and could uncheck the
    // active key. Going from the long mask to the short one keeps the first 10 of 26 digits.
    controls.edit->setInputMask(QString::fromUtf8(shortKey ? kShortKeyMask : kLongKeyMask));
    controls.edit->setText(QString::fromStdString(digits));
    quiet.unblock();
    SetModified();
}

std::string CEditProfileSec::KeyText(int key) const {
    std::string digits;
    // An edit showing "12 - 3A" and then only blanks and separators gives "123A": untyped
    // positions are dropped along with the separators, and the letter case is kept.
    for (QChar c : m_keys[static_cast<size_t>(key)].edit->text()) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) {
            digits.push_back(static_cast<char>(c.toLatin1()));
        }
    }
    return digits;
}

bool CEditProfileSec::IsKeyComplete(int key) const {
    int length = m_keys[static_cast<size_t>(key)].length->currentIndex();
    // Without a selected length there is nothing to measure against, so the key counts as
    // incomplete.
    return length >= 0 && CProfileEditCheck::IsKeyComplete(KeyText(key), length);
}

int CEditProfileSec::CheckedKey() const {
    // The last checked radio wins.
    int checked = -1;
    for (int i = 0; i < kKeyCount; ++i) {
        if (m_keys[static_cast<size_t>(i)].radio->isChecked()) {
            checked = i;
        }
    }
    return checked;
}

void CEditProfileSec::SetKeyChecked(int key, bool checked) {
    QRadioButton* radio = m_keys[static_cast<size_t>(key)].radio;
    // An exclusive radio cannot be unchecked directly; leaving no key active is allowed here.
    radio->setAutoExclusive(false);
    radio->setChecked(checked);
    radio->setAutoExclusive(true);
    if (checked) {
        // With auto-exclusion off, the check above left the other radios alone; they are cleared
        // here.
        for (int i = 0; i < kKeyCount; ++i) {
            if (i != key) {
                m_keys[static_cast<size_t>(i)].radio->setChecked(false);
            }
        }
    }
}

void CEditProfileSec::OnKeyChange(int key) {
    bool checked = m_keys[static_cast<size_t>(key)].radio->isChecked();
    bool complete = IsKeyComplete(key);
    // An active key that becomes incomplete is deactivated, and a completed key becomes active
    // only when none is. If key 0 is active and loses a digit, no key is active; whichever key is
    // completed by the next edits takes over, be it 0 again or 2.
    if (checked && !complete) {
        SetKeyChecked(key, false);
    } else if (!checked && complete && CheckedKey() < 0) {
        SetKeyChecked(key, true);
    }
    SetModified();
}

bool CEditProfileSec::OnApply() {
    CProfile* profile = Profile();
    if (profile == nullptr) {
        return true;
    }
    ProfileSecurityEdit edit;
    int secType = m_ui.secTypeCombo->currentIndex();
    if (secType >= 0) {
        SplitSecurity(static_cast<ProfileSecurity>(secType), edit.secType, edit.wpaSecurity);
    } else {
        edit.secType = profile->SecType;
        edit.wpaSecurity = profile->WpaSecurity;
    }
    if (edit.wpaSecurity != ProfileFields::kWpaNone) {
        edit.passphrase = m_ui.passphraseEdit->text().toStdString();
    }
    edit.activeKey = CheckedKey();
    for (int i = 0; i < kKeyCount; ++i) {
        auto index = static_cast<size_t>(i);
        int length = m_keys[index].length->currentIndex();
        edit.keyLengths[index] = length >= 0 ? length : profile->SecKeyLen[index];
        edit.keys[index] = KeyText(i);
    }
    if (!CProfileActions(m_app).ApplySecurity(g_editProfileName, edit)) {
        // The refusal may come while the General page is in front, so this page is brought forward
        // before the focus is placed.
        m_sheet.SetActivePage(this);
        setFocus();
        // A key typed short or long is mended where it was typed.
        ProfileEditFault fault = CProfileEditCheck::Security(edit);
        // ApplySecurity tells only that it refused, so the same edit is checked again to find
        // where the focus belongs.
        int key = fault == ProfileEditFault::KeyLength ? CProfileEditCheck::KeyAtFault(edit) : -1;
        if (fault == ProfileEditFault::Passphrase) {
            m_ui.passphraseEdit->setFocus();
        } else if (key >= 0) {
            KeyEdit(key).setFocus();
        } else {
            // Any other fault, or a key length fault with no key found, ends at the first key's
            // radio.
            m_ui.key1Radio->setFocus();
        }
        return false;
    }
    return true;
}
