#pragma once
// A page of the main window's sheet. The sheet initialises a page when it is first shown and
// tells it when it becomes, and stops being, the active page.
#include <QWidget>

class PropertyPage : public QWidget {
    Q_OBJECT

public:
    explicit PropertyPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // First activation runs OnInitDialog once, then every activation runs OnSetActive.
    void Activate() {
        Initialise();
        OnSetActive();
    }
    // The page's first initialisation; later calls do nothing.
    void Initialise() {
        if (!m_initialised) {
            m_initialised = true;
            OnInitDialog();
        }
    }
    void Deactivate() { OnKillActive(); }
    bool IsInitialised() const { return m_initialised; }

protected:
    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}

private:
    bool m_initialised = false;
};
