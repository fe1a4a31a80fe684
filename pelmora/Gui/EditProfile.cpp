/*
 * Builds the tabbed sheet and carries edits from its pages to the profile. The constructor picks
 * the pages from the title and activates the starting one; others are activated as their tabs are
 * chosen. Pages call SetModified to enable Apply. OK and Apply both go through OnApply, which
 * disables Apply again once the pages have accepted.
 */
#include "EditProfile.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "EditProfileGen.h"
#include "EditProfileSec.h"
#include "ProfileMngr.h"
#include "StringTable.h"

namespace {

constexpr char kOkText[] = "OK";
constexpr char kCancelText[] = "Cancel";
constexpr char kApplyText[] = "&Apply";

bool titleBeginsWith(const QString& title, int stringId) {
    return title.startsWith(QString::fromStdString(StringTable::Load(stringId)));
}

}  // namespace

CEditProfile::CEditProfile(CPelmoraApp& app, const QString& title, QWidget* parent, int firstPage)
    : QDialog(parent), m_pages(new QTabWidget(this)) {
    setWindowTitle(title);
    bool securityOnly = titleBeginsWith(title, string_id::kEnterSecurityParameters);
    // Assigned for each new sheet, so a sheet with another title clears it. It has to be set
    // before the General page's OnInitDialog reads it.
    g_editingConnection = titleBeginsWith(title, string_id::kEditConnectionParameters);
    if (!securityOnly) {
        m_general = new CEditProfileGen(app, *this, m_pages);
    }
    m_security = new CEditProfileSec(app, *this, m_pages);

    m_okButton = new QPushButton(QString::fromUtf8(kOkText), this);
    m_cancelButton = new QPushButton(QString::fromUtf8(kCancelText), this);
    m_applyButton = new QPushButton(QString::fromUtf8(kApplyText), this);
    m_okButton->setDefault(true);
    m_applyButton->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_okButton, m_cancelButton, m_applyButton}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &CEditProfile::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CEditProfile::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &CEditProfile::OnApplyButton);

    // The buttons must exist by now: loading a page calls SetModified, which uses m_applyButton.
    if (m_general != nullptr) {
        AddPage(m_general);
    }
    AddPage(m_security);
    m_pages->setCurrentIndex(firstPage);
    // The signal is connected only below, so the starting page is activated by hand.
    OnPageChanged(m_pages->currentIndex());
    connect(m_pages, &QTabWidget::currentChanged, this, &CEditProfile::OnPageChanged);
}

CEditProfile::~CEditProfile() = default;

void CEditProfile::AddPage(PropertyPage* page) {
    // A title such as "Security: (WEP)" gives the tab "Security".
    m_pages->addTab(page, page->windowTitle().section(QLatin1Char(':'), 0, 0));
}

void CEditProfile::OnPageChanged(int index) {
    if (auto* page = qobject_cast<PropertyPage*>(m_pages->widget(index))) {
        page->Activate();
    }
}

void CEditProfile::SetModified() {
    m_applyButton->setEnabled(true);
}

void CEditProfile::SetActivePage(PropertyPage* page) {
    m_pages->setCurrentWidget(page);
}

bool CEditProfile::OnApply() {
    // A page that is not initialised is skipped, since its controls may not show the profile yet.
    // If Security refuses, what General applied stays applied and Apply is not disabled.
    if (m_general != nullptr && m_general->IsInitialised() && !m_general->OnApply()) {
        return false;
    }
    if (m_security->IsInitialised() && !m_security->OnApply()) {
        return false;
    }
    m_applyButton->setEnabled(false);
    return true;
}

void CEditProfile::OnApplyButton() {
    OnApply();
}

void CEditProfile::accept() {
    if (OnApply()) {
        QDialog::accept();
    }
}
