#include "HalvoxCore.h"

#include "LibraryObjects.h"
#include "platform/MessagePump.h"

namespace {

constexpr char kFirmwareStringsFile[] = "Kavrin_ReportMessages.ini";
constexpr char kModemStructsFile[] = "ModemStructs.xml";
constexpr char kConfigurationFile[] = "Halvox.xml";

}  // namespace

CHalvoxCore& CHalvoxCore::instance() {
    LibraryObjects& objects = libraryObjects();
    if (objects.core == nullptr) {
        objects.core = new CHalvoxCore();
    }
    return *objects.core;
}

CHalvoxCore::CHalvoxCore() : m_link(*libraryObjects().adapterAccess) {}

void CHalvoxCore::startUp() {
    m_firmwareDebugCallback = nullptr;
    m_firmwareStringDebugCallback = nullptr;
    m_modem1Callback = nullptr;
    m_modem2Callback = nullptr;
    m_disconnectCallback = nullptr;
    m_connectCallback = nullptr;
    m_traceTimerId = 0;
    // Names without a folder: the INI file comes from the Windows directory, the XML files
    // from the current directory of the process.
    m_firmwareStrings.load(kFirmwareStringsFile);
    m_modemStructs.load(kModemStructsFile, *libraryObjects().xmlPool);
    m_config.refresh(kConfigurationFile, *libraryObjects().xmlPool);
    m_remoteConsole.configure(findRemoteConsoleInHalvoxXml(kConfigurationFile));
}

CHalvoxCore::~CHalvoxCore() {
    // The timer's procedure lives in this library, which is going away.
    if (m_traceTimerId != 0) {
        platform::killTimer(m_traceTimerId);
    }
}
