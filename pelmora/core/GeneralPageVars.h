#pragma once
// The General page's fields without a window: the state of the current connection. The page
// (or the command line) supplies the controls by id; this binds the driver variables to them
// and refreshes them through the application's driver queue: the page keeps its texts while an
// exchange is on its way, and shows the not-connected texts only once the adapter has said so
// or failed to answer.
#include <array>
#include <memory>
#include <span>
#include <string>

#include "ExchangeSlot.h"
#include "PageField.h"
#include "PageRefresh.h"

class CCommVar;
class CCommVarList;
class CPelmoraApp;
class ControlContainer;
enum class LinkState;

class CGeneralPageVars {
public:
    static constexpr int kSsid = 1063;
    static constexpr int kNetworkMode = 1064;
    static constexpr int kChannelFrequency = 1065;
    static constexpr int kMaxRate = 1066;
    static constexpr int kSecurity = 1067;
    static constexpr int kPowerSave = 1068;
    static constexpr int kReceived = 1070;
    static constexpr int kSent = 1071;
    static constexpr int kNetworkRate = 1072;
    static constexpr int kRadioStatus = 1073;
    static constexpr int kLinkQuality = 1074;

    // Every field in the page's order, with the label beside it.
    static std::span<const PageField> Fields();

    CGeneralPageVars(CPelmoraApp& app, ControlContainer& page);
    ~CGeneralPageVars();
    CGeneralPageVars(const CGeneralPageVars&) = delete;
    CGeneralPageVars& operator=(const CGeneralPageVars&) = delete;

    // First initialisation: binds the driver fields (each is read and shown), then shows the
    // not-connected texts until the first refresh.
    void Initialise();
    bool IsInitialised() const { return m_list != nullptr; }
    // Pending while the exchanges run on the driver queue (or an earlier refresh still does).
    PageRefresh Refresh();
    // "Not Connected" and empty fields; the radio status keeps its text.
    void ShowNotConnected();
    // The same, and no radio status either: nothing answers.
    void ShowNoAdapter();

private:
    struct Reading;
    PageRefresh Show(const Reading& reading);
    void SetText(int controlId, const std::string& text);

    CPelmoraApp& m_app;
    ControlContainer& m_page;
    std::shared_ptr<CCommVarList> m_list;
    ExchangeSlot m_slot;
    PageRefresh m_lastRefresh = PageRefresh::NotAssociated;
    // Whether the radio status on the page is the adapter's; false after it stopped answering.
    bool m_radioShown = false;
    CCommVar* m_radio = nullptr;  // owned by m_list
};
