/*
 * Builds the About page's widgets and leaves their contents to the page variables, which are
 * initialised once with the dialog and refreshed at each activation.
 */
#include "MainAbout.h"

CMainAbout::CMainAbout(CPelmoraApp& app, QWidget* parent)
    : PropertyPage(parent), m_controls(this), m_vars(app, m_controls) {
    m_ui.setupUi(this);
}

CMainAbout::~CMainAbout() = default;

void CMainAbout::OnInitDialog() {
    m_vars.Initialise();
}

void CMainAbout::OnSetActive() {
    Refresh();
}

void CMainAbout::Refresh() {
    m_vars.Refresh();
}
