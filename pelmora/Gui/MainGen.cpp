/*
 * Builds the General page with its picture and passes initialising, refreshing and the
 * not-connected display on to the page variables, which work on the widgets through the control
 * container.
 */
#include "MainGen.h"

#include "GuiResources.h"

CMainGen::CMainGen(CPelmoraApp& app, QWidget* parent)
    : PropertyPage(parent), m_controls(this), m_vars(app, m_controls) {
    m_ui.setupUi(this);
    m_ui.radioPicture->setPixmap(ResourcePixmap(kProgramIcon));
}

CMainGen::~CMainGen() = default;

void CMainGen::OnInitDialog() {
    m_vars.Initialise();
}

void CMainGen::OnSetActive() {
    Refresh();
}

void CMainGen::Refresh() {
    m_vars.Refresh();
}

void CMainGen::ShowNotConnected() {
    m_vars.ShowNotConnected();
}
