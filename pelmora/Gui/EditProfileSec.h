#pragma once
// The profile editor's security page: security type (none, WEP, or a WPA Personal kind), four
// WEP keys with their lengths and the active key, and the masked WPA passphrase with a toggle
// that shows it, of the profile named g_editProfileName. Keys are typed into masked edits that
// take hexadecimal digits only; the page reads them without the mask's separators.
#include <array>
#include <string>

#include "PropertyPage.h"
#include "ui_EditProfileSec.h"

class CEditProfile;
class CPelmoraApp;
class CProfile;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CEditProfileSec : public PropertyPage {
    Q_OBJECT

public:
    static constexpr int kKeyCount = 4;
    static constexpr const char* kShortKeyMask = "hh - hh - hh - hh - hh";
    static constexpr const char* kLongKeyMask = "hh-hh-hh-hh-hh-hh-hh-hh-hh-hh-hh-hh-hh";

    CEditProfileSec(CPelmoraApp& app, CEditProfile& sheet, QWidget* parent = nullptr);
    ~CEditProfileSec() override;

    bool OnApply();

    void OnSecTypeChange();
    void ApplyKeyMask(int key);
    void OnKeyChange(int key);
    bool IsKeyComplete(int key) const;
    // The key's text without the mask's separators.
    std::string KeyText(int key) const;

    QRadioButton& KeyRadio(int key) { return *m_keys[static_cast<size_t>(key)].radio; }
    QLineEdit& KeyEdit(int key) { return *m_keys[static_cast<size_t>(key)].edit; }
    QComboBox& KeyLength(int key) { return *m_keys[static_cast<size_t>(key)].length; }
    Ui::EditProfileSec& Controls() { return m_ui; }

protected:
    void OnInitDialog() override;

private:
    struct KeyControls {
        QRadioButton* radio = nullptr;
        QComboBox* length = nullptr;
        QLineEdit* edit = nullptr;
    };

    CProfile* Profile();
    void EnableKeys();
    int CheckedKey() const;
    void SetKeyChecked(int key, bool checked);
    void SetModified();

    CPelmoraApp& m_app;
    CEditProfile& m_sheet;
    Ui::EditProfileSec m_ui;
    std::array<KeyControls, kKeyCount> m_keys;
};
