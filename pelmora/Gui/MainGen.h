/*
 * Declares a page whose contents are kept by its variables object, working through a container
 * over the page's widgets.
 */
#pragma once
// The General page: the state of the current connection.
#include "GeneralPageVars.h"
#include "PropertyPage.h"
#include "WidgetControlContainer.h"
#include "ui_MainGen.h"

class CPelmoraApp;

class CMainGen : public PropertyPage {
    Q_OBJECT

public:
    explicit CMainGen(CPelmoraApp& app, QWidget* parent = nullptr);
    ~CMainGen() override;

    void Refresh();
    void ShowNotConnected();
    WidgetControlContainer& Controls() { return m_controls; }

protected:
    void OnInitDialog() override;
    void OnSetActive() override;

private:
    Ui::MainGen m_ui;
    // Stays ahead of m_vars, whose constructor receives it: members are built in the order of
    // declaration.
    WidgetControlContainer m_controls;
    CGeneralPageVars m_vars;
};
