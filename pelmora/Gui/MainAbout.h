#pragma once
// The About page: what the driver reports about the device, and the utility's version.
#include "AboutPageVars.h"
#include "PropertyPage.h"
#include "WidgetControlContainer.h"
#include "ui_MainAbout.h"

class CPelmoraApp;

class CMainAbout : public PropertyPage {
    Q_OBJECT

public:
    // The hidden "&Generate Report" button of MainAbout.ui.
    static constexpr int kGenerateReportButtonId = 1140;

    explicit CMainAbout(CPelmoraApp& app, QWidget* parent = nullptr);
    ~CMainAbout() override;

    void Refresh();
    WidgetControlContainer& Controls() { return m_controls; }

protected:
    void OnInitDialog() override;
    void OnSetActive() override;

private:
    Ui::MainAbout m_ui;
    WidgetControlContainer m_controls;
    CAboutPageVars m_vars;
};
