#pragma once
// The application core as the window tests run it: the real driver-link library over adapters
// in a private folder, preferences in memory, messages answered by the test.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeDriver.h"
#include "GeneralPageVars.h"
#include "MemoryProfileStore.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "PlainDataProtector.h"
#include "TestSupport.h"
#include "TorvaneLibrary.h"

namespace guitest {

// Records every message and gives the answer the test chose.
class RecordingMessages : public MessageService {
public:
    Answer showMessage(const std::string& text, Buttons buttons) override;

    std::vector<std::string> texts;
    Answer answer = Answer::Ok;
};

// What the adapter reports about its association, scripted into a fake driver.
struct ScriptedAssociation {
    std::string ssid = "Harbour";
    std::vector<uint8_t> bssid = {0x00, 0x1B, 0x2C, 0x10, 0x00, 0x06};
    uint8_t channel = 6;
    uint32_t phyType = 2;
    int32_t signalDbm = -76;
};

// Ids the General page empties when it shows the not-connected texts.
inline constexpr int kGeneralEmptiedIds[] = {
    CGeneralPageVars::kNetworkMode, CGeneralPageVars::kChannelFrequency,
    CGeneralPageVars::kMaxRate,     CGeneralPageVars::kSecurity,
    CGeneralPageVars::kPowerSave,   CGeneralPageVars::kReceived,
    CGeneralPageVars::kSent,        CGeneralPageVars::kLinkQuality,
    CGeneralPageVars::kNetworkRate};

void scriptAssociation(testsupport::FakeDriver& driver, const ScriptedAssociation& association);
void scriptNotAssociated(testsupport::FakeDriver& driver);
std::vector<uint8_t> le32(uint32_t value);

// A profile written into the store as "Profile <index in the list>" before the managers load.
struct SeedProfile {
    std::string name;
    std::string netName;
    int priority = -1;  // -1: not a member of the automatic selection
    int secType = 0;
    int phyType = 1;
    int phyChnl = 0;
    int psType = 0;
    bool infrastructure = true;
};

void seedProfiles(testsupport::MemoryProfileStore& store, const std::vector<SeedProfile>& profiles);

// With TARVELO_SCREENSHOT_DIR set, keeps a picture of the shown widget there under `name`.
void keepPicture(QWidget& widget, const char* name);

// Types `text` into a masked key edit after the digits already in it.
void typeKey(QLineEdit& edit, const QString& text);

// Runs `act` on the modal dialog of type Dialog once it is open; `act` must close it.
template <typename Dialog>
void whenModalOpens(std::function<void(Dialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

class GuiHarness {
public:
    struct Options {
        bool runPoller = false;
        CPoll::Timing pollTiming{std::chrono::milliseconds(100), std::chrono::milliseconds(0)};
        // Where the application's messages go instead of the recording ones (the windows' own
        // message boxes, say); the caller keeps it alive.
        MessageService* messages = nullptr;
    };

    GuiHarness();
    explicit GuiHarness(Options options);
    ~GuiHarness();

    const std::string& adapterDir() const { return m_adapters.path(); }
    CPelmoraApp& app() { return *m_app; }
    testsupport::MemoryProfileStore& store() { return m_store; }
    RecordingMessages& messages() { return m_messages; }
    CPelmoraApp::Services services();

    // A fake adapter in the private folder, answering every code with status 2.
    std::unique_ptr<testsupport::FakeDriver> plugFakeAdapter(const std::string& name = "fake");

private:
    testsupport::TempDir m_adapters;
    testsupport::TempDir m_home;
    Options m_options;
    TorvaneLibrary m_library;
    testsupport::MemoryProfileStore m_store;
    testsupport::PlainDataProtector m_protector;
    RecordingMessages m_messages;
    std::unique_ptr<CPelmoraApp> m_app;
};

}  // namespace guitest
