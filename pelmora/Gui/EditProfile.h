#pragma once
// The profile editor: a modal sheet whose title decides its pages. "Enter Security Parameters"
// gives the security page alone; any other title gives General then Security, and "Edit
// Connection Parameters" also sets g_editingConnection. OK and Apply run the apply of every page
// shown so far, in page order, and stop at the first that refuses.
#include <QDialog>

class CEditProfileGen;
class CEditProfileSec;
class CPelmoraApp;
class PropertyPage;
class QPushButton;
class QTabWidget;

class CEditProfile : public QDialog {
    Q_OBJECT

public:
    CEditProfile(CPelmoraApp& app, const QString& title, QWidget* parent = nullptr,
                 int firstPage = 0);
    ~CEditProfile() override;

    // Null in the security-only sheet.
    CEditProfileGen* General() { return m_general; }
    CEditProfileSec& Security() { return *m_security; }
    QTabWidget& Pages() { return *m_pages; }
    QPushButton& OkButton() { return *m_okButton; }
    QPushButton& CancelButton() { return *m_cancelButton; }
    QPushButton& ApplyButton() { return *m_applyButton; }

    // Enables Apply.
    void SetModified();
    void SetActivePage(PropertyPage* page);
    // True when every shown page accepted.
    bool OnApply();

public Q_SLOTS:
    void accept() override;

private:
    void AddPage(PropertyPage* page);
    void OnPageChanged(int index);
    void OnApplyButton();

    CEditProfileGen* m_general = nullptr;
    CEditProfileSec* m_security = nullptr;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};
