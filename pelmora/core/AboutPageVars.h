#pragma once
// The About page's fields without a window: what the driver reports about the device, and the
// utility's own version.
#include <memory>
#include <span>

#include "ExchangeSlot.h"
#include "PageField.h"
#include "PageRefresh.h"

class CCommVarList;
class CPelmoraApp;
class ControlContainer;

class CAboutPageVars {
public:
    static constexpr int kDeviceName = 1144;
    static constexpr int kRegulatoryDomain = 1145;
    static constexpr int kDriverVersion = 1146;
    static constexpr int kFirmwareVersion = 1147;
    static constexpr int kMacAddress = 1148;
    static constexpr int kNvmVersion = 1149;
    static constexpr int kVersion = 1150;
    static constexpr const char* kDeviceNameText = "Tarvelo Utility";
    static constexpr const char* kVersionText = "2.2.1";

    static std::span<const PageField> Fields();

    CAboutPageVars(CPelmoraApp& app, ControlContainer& page);
    ~CAboutPageVars();
    CAboutPageVars(const CAboutPageVars&) = delete;
    CAboutPageVars& operator=(const CAboutPageVars&) = delete;

    // First initialisation: the template's texts ("Not Connected" in the driver version until
    // a read succeeds), the driver fields bound and read, then the utility's version.
    void Initialise();
    bool IsInitialised() const { return m_list != nullptr; }
    // Reads every driver field again through the driver queue (Pending until it is back); a
    // field the driver refuses leaves the previous texts, an adapter that does not answer
    // leaves the not-connected texts.
    PageRefresh Refresh();
    // "Not Connected" in the driver version, the other driver fields empty.
    void ShowNotConnected();

private:
    void ShowRead();

    CPelmoraApp& m_app;
    ControlContainer& m_page;
    std::shared_ptr<CCommVarList> m_list;
    ExchangeSlot m_slot;
    PageRefresh m_lastRefresh = PageRefresh::DriverFailed;
};
