/*
 * Lets the user edit the stored preferences through a set of members that stand between the store
 * and the controls. Loading fills the members from the store and then shows them; applying runs
 * the other way, from the controls through validation into the members and on to the store.
 * Defaults only change members and controls, so they take effect at the next Apply or OK. The two
 * desktop choices bypass the members: their check boxes are read and set directly, against the
 * preferences and the autostart entry.
 */
#include "Prefs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "CommVarList.h"
#include "DesktopPreferences.h"
#include "MainWindowPort.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "platform/AutostartEntry.h"

namespace {

// The bounds are written out in this text, while TakeControls tests against the constants of
// CPreferences, so a change to one needs the other.
constexpr char kIntervalRangeMessage[] = "Please enter an integer between 5 and 100.";
constexpr char kIntervalNumberMessage[] = "Please enter an integer.";
constexpr char kDesktopTitle[] = "Desktop";
constexpr char kNotificationsText[] = "Show &notifications of link changes";
constexpr char kStartAtLoginText[] = "Start at &login";
constexpr char kAutostartMessage[] =
    "The entry that starts the program at login could not be changed.";

// Regulatory domain codes in the order of the country list.
constexpr std::array<uint32_t, 6> kCountryDomains = {
    varlayout::regdomain::kFcc,   varlayout::regdomain::kIc,     varlayout::regdomain::kEtsi,
    varlayout::regdomain::kSpain, varlayout::regdomain::kFrance, varlayout::regdomain::kJapan,
};

}  // namespace

CPrefs::CPrefs(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent)
    : QDialog(parent), m_app(app), m_mainWindow(mainWindow) {
    // The form's widgets exist only after this call, and every connection below uses them.
    m_ui.setupUi(this);
    connect(m_ui.passiveButton, &QAbstractButton::clicked, this, [this] {
        m_active = false;
        UpdateScanButtons();
    });
    connect(m_ui.activeButton, &QAbstractButton::clicked, this, [this] {
        m_active = true;
        UpdateScanButtons();
    });
    // A click on a unit button sets the scan pair again from m_active, so choosing a unit leaves
    // the scan choice as it was.
    for (QAbstractButton* unit : {m_ui.dbmButton, m_ui.percentButton}) {
        connect(unit, &QAbstractButton::clicked, this, &CPrefs::UpdateScanButtons);
    }
    connect(m_ui.applyButton, &QPushButton::clicked, this, &CPrefs::Apply);
    connect(m_ui.defaultsButton, &QPushButton::clicked, this, &CPrefs::OnDefaults);
    connect(m_ui.okButton, &QPushButton::clicked, this, &CPrefs::accept);
    // Cancel drops unsaved edits, but what an earlier Apply has stored stays stored.
    connect(m_ui.cancelButton, &QPushButton::clicked, this, &CPrefs::reject);
    addDesktopGroup();
    OnInitDialog();
}

CPrefs::~CPrefs() = default;

void CPrefs::addDesktopGroup() {
    // Under the existing choices, above the buttons: the controls before it stay as they were.
    auto* group = new QGroupBox(QString::fromUtf8(kDesktopTitle), this);
    auto* layout = new QVBoxLayout(group);
    m_notificationsBox = new QCheckBox(QString::fromUtf8(kNotificationsText), group);
    m_startAtLoginBox = new QCheckBox(QString::fromUtf8(kStartAtLoginText), group);
    layout->addWidget(m_notificationsBox);
    layout->addWidget(m_startAtLoginBox);
    // Inserting at the index of the button row pushes that row down by one, which places the group
    // directly above it.
    m_ui.dialogLayout->insertWidget(m_ui.dialogLayout->indexOf(m_ui.buttonsLayout), group);
    m_notificationsBox->setChecked(CDesktopPreferences::NotificationsOn(m_app.Preferences()));
    auto entry = platform::AutostartEntry::ForUser();
    // Without an autostart entry for this user the box is disabled and unticked, and ApplyDesktop
    // then leaves start at login alone.
    m_startAtLoginBox->setEnabled(entry.has_value());
    m_startAtLoginBox->setChecked(entry && entry->Exists());
}

void CPrefs::ApplyDesktop() {
    CDesktopPreferences::SetNotifications(m_app.Preferences(), m_notificationsBox->isChecked());
    auto entry = platform::AutostartEntry::ForUser();
    // Only a changed choice touches the entry: a ticked box with an entry already present does not
    // rewrite it.
    if (!entry || entry->Exists() == m_startAtLoginBox->isChecked()) {
        return;
    }
    // The entry starts this very program by its full path: its folder need not be on PATH.
    bool done = m_startAtLoginBox->isChecked()
                    ? entry->Write(QCoreApplication::applicationFilePath().toStdString())
                    : entry->Remove();
    if (!done) {
        m_app.Messages().showMessage(kAutostartMessage, MessageService::Buttons::Ok);
        // The box goes back to what is really there, so it does not show a choice that failed.
        m_startAtLoginBox->setChecked(entry->Exists());
    }
}

void CPrefs::OnInitDialog() {
    TakeValues(CPreferences(m_app.Preferences()).Load());
    // TakeValues has just pointed m_unitsButton at one of the two unit buttons; before that it is
    // null.
    m_unitsButton->setChecked(true);
    m_country = CountryFromRegDomain();
    UpdateScanButtons();
    ShowMembers();
}

void CPrefs::TakeValues(const PreferenceValues& values) {
    m_interval = values.intervalSeconds;
    m_active = values.activeScan;
    m_powerSave = values.powerSave;
    m_scanBand = values.scanBand;
    m_unitsButton = values.showDbm ? m_ui.dbmButton : m_ui.percentButton;
}

// Turns the known domain code into a position in the country list: kEtsi, for instance, gives 2.
// No known code and a code outside the table both give 0, the same result as kFcc, so callers
// cannot tell these cases apart.
int CPrefs::CountryFromRegDomain() {
    std::optional<uint32_t> code = m_app.KnownRegDomain();
    if (!code) {
        return 0;
    }
    for (size_t i = 0; i < kCountryDomains.size(); ++i) {
        if (kCountryDomains[i] == *code) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void CPrefs::UpdateScanButtons() {
    m_ui.activeButton->setChecked(m_active);
    m_ui.passiveButton->setChecked(!m_active);
}

// The scan band and power-save values are list positions, so reordering the entries of those combo
// boxes would change the meaning of values already stored. The country list must likewise keep the
// order of kCountryDomains.
void CPrefs::ShowMembers() {
    m_ui.scanBandCombo->setCurrentIndex(m_scanBand);
    m_ui.powerSaveCombo->setCurrentIndex(m_powerSave);
    m_ui.intervalEdit->setText(QString::number(m_interval));
    m_ui.countryCombo->setCurrentIndex(m_country);
}

bool CPrefs::TakeControls() {
    bool isNumber = false;
    // Surrounding blanks are accepted, so " 20 " gives 20; empty text, "7.5" or a number too large
    // for an int clears isNumber.
    int entered = m_ui.intervalEdit->text().trimmed().toInt(&isNumber);
    if (!isNumber) {
        RefuseInterval(kIntervalNumberMessage);
        return false;
    }
    // Both bounds are allowed: 5 and 100 pass, 4 and 101 are refused.
    if (entered < CPreferences::kMinIntervalSeconds ||
        entered > CPreferences::kMaxIntervalSeconds) {
        RefuseInterval(kIntervalRangeMessage);
        return false;
    }
    // Members change only from here on, after both checks, so a refused interval leaves all of
    // them untouched.
    m_interval = entered;
    m_scanBand = m_ui.scanBandCombo->currentIndex();
    m_powerSave = m_ui.powerSaveCombo->currentIndex();
    m_country = m_ui.countryCombo->currentIndex();
    return true;
}

void CPrefs::RefuseInterval(const char* message) {
    m_app.Messages().showMessage(message, MessageService::Buttons::Ok);
    // With the focus set and the whole text selected, the next key typed replaces the refused
    // entry.
    m_ui.intervalEdit->setFocus();
    m_ui.intervalEdit->selectAll();
}

bool CPrefs::Apply() {
    // Nothing is stored, the desktop's choices included, until every value is valid.
    if (!TakeControls()) {
        return false;
    }
    PreferenceValues values;
    values.intervalSeconds = m_interval;
    // The unit comes from the button itself, because clicks do not update m_unitsButton.
    values.showDbm = m_ui.dbmButton->isChecked();
    values.activeScan = m_active;
    values.scanBand = m_scanBand;
    values.powerSave = m_powerSave;
    // Write failures are not reported: the next read gives the default.
    m_interval = CPreferences(m_app.Preferences()).Apply(values, m_app.Poller()).intervalSeconds;
    ApplyDesktop();
    // The list is refreshed after the values are stored, so it can pick up the new ones; a hidden
    // or absent window is skipped.
    if (m_mainWindow != nullptr && m_mainWindow->IsSiteWindowVisible()) {
        m_mainWindow->RefreshSiteWindow();
    }
    return true;
}

// The country has no default here, so ShowMembers puts back the one held in m_country.
void CPrefs::OnDefaults() {
    TakeValues(CPreferences::Defaults());
    m_ui.percentButton->setChecked(!CPreferences::Defaults().showDbm);
    m_ui.dbmButton->setChecked(CPreferences::Defaults().showDbm);
    // Start at login is the user's entry, not a value with a default: it stays as it is.
    m_notificationsBox->setChecked(true);
    UpdateScanButtons();
    ShowMembers();
}

void CPrefs::accept() {
    // The dialog closes only once the controls are valid.
    if (Apply()) {
        QDialog::accept();
    }
}
