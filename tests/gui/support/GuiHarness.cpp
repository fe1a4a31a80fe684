/*
 * Builds the application core for a window test and prepares what it will find there. The harness
 * points the adapter and XDG variables at its own folders, closes the process-wide link and only
 * then creates the application from services(). The free functions supply the rest: replies
 * scripted into a fake driver, profiles seeded into the memory store, keystrokes and pictures.
 * Environment and link belong to the whole process, so two harnesses alive at once would disturb
 * each other.
 */
#include "GuiHarness.h"

#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "contract/DriverVars.h"
#include "contract/ScanTable.h"
#include "platform/LittleEndian.h"

namespace guitest {

// Returns at once without looking at the buttons, so a test must set `answer` to one that suits
// the question before it is asked.
MessageService::Answer RecordingMessages::showMessage(const std::string& text, Buttons) {
    texts.push_back(text);
    return answer;
}

// Least significant byte first: 2 becomes 02 00 00 00.
std::vector<uint8_t> le32(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    platform::storeLe32(bytes.data(), value);
    return bytes;
}

// Tells the same association twice, through the single-variable replies and as the one entry of a
// scan list, so that both sources agree.
void scriptAssociation(testsupport::FakeDriver& driver, const ScriptedAssociation& association) {
    using testsupport::CodeScript;
    std::vector<uint8_t> ssid(association.ssid.begin(), association.ssid.end());
    // One length byte, then the characters without a terminator: "Harbour" gives 7 and seven
    // letters, eight bytes in all. The name must stay within 255 bytes for the length to fit.
    std::vector<uint8_t> ssidRecord = {static_cast<uint8_t>(ssid.size())};
    ssidRecord.insert(ssidRecord.end(), ssid.begin(), ssid.end());
    driver.scriptCode(VAR_LINK_STATE,
                      CodeScript::replying({{varlayout::linkstate::kAssociated, {1}}}));
    driver.scriptCode(VAR_GET_BSSID,
                      CodeScript::replying({{varlayout::mac::kAddress, association.bssid}}));
    driver.scriptCode(VAR_GET_CHANNEL,
                      CodeScript::replying({{varlayout::channel::kNumber, {association.channel}}}));
    driver.scriptCode(VAR_GET_PHY_TYPE,
                      CodeScript::replying({{varlayout::phy::kType, le32(association.phyType)}}));
    driver.scriptCode(VAR_GET_SSID, CodeScript::replying({{varlayout::ssid::kLength, ssidRecord}}));

    contract::ScanEntry heard;
    // Reads as many bytes as the entry's field holds, so the scripted bssid must not be shorter
    // than that.
    std::copy_n(association.bssid.begin(), heard.bssid.size(), heard.bssid.begin());
    heard.ssid = association.ssid;
    heard.phyType = association.phyType;
    heard.channel = association.channel;
    heard.signalDbm = association.signalDbm;
    // The encoder works on a whole record, while the script below sends only the part from kValue
    // on; the bytes before it stay as the request brought them.
    std::vector<uint8_t> table(varlayout::kRecordSize);
    contract::ScanTable::encode(false, std::span(&heard, 1), {},
                                contract::ScanTable::WritableRecord(table.data(), table.size()));
    driver.scriptCode(VAR_SCAN_LIST,
                      CodeScript::replying({{varlayout::kValue,
                                             std::vector<uint8_t>(table.begin() + varlayout::kValue,
                                                                  table.end())}}));
}

void seedProfiles(testsupport::MemoryProfileStore& store,
                  const std::vector<SeedProfile>& profiles) {
    // The count goes into the unnamed section and the sections are numbered from 0: two profiles
    // give a count of 2, "Profile 0" and "Profile 1".
    store.writeInt("", "NumOfProfiles", static_cast<uint32_t>(profiles.size()));
    for (size_t i = 0; i < profiles.size(); ++i) {
        const SeedProfile& profile = profiles[i];
        std::string section = "Profile " + std::to_string(i);
        store.writeString(section, "ProfName", profile.name);
        store.writeString(section, "NetName", profile.netName);
        store.writeInt(section, "NetMode", profile.infrastructure ? 1 : 0);
        store.writeInt(section, "PSType", static_cast<uint32_t>(profile.psType));
        store.writeInt(section, "PhyType", static_cast<uint32_t>(profile.phyType));
        store.writeInt(section, "PhyChnl", static_cast<uint32_t>(profile.phyChnl));
        store.writeInt(section, "SecType", static_cast<uint32_t>(profile.secType));
        // Priority 0 is already a member of the automatic selection. A priority of -1 stores
        // AutoSelect 0 and, through the unsigned conversion, Priority 0xFFFFFFFF.
        store.writeInt(section, "AutoSelect", profile.priority >= 0 ? 1 : 0);
        store.writeInt(section, "Priority", static_cast<uint32_t>(profile.priority));
    }
}

// The cursor goes behind the last letter or digit shown, because mask separators and blanks also
// count as positions. With "12-3_" the last match is index 3, so typing starts at 4; an empty
// field starts at 0.
void typeKey(QLineEdit& edit, const QString& text) {
    const QString shown = edit.displayText();
    int after = 0;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].isLetterOrNumber()) {
            after = i + 1;
        }
    }
    edit.setFocus();
    edit.setCursorPosition(after);
    QTest::keyClicks(&edit, text);
}

void keepPicture(QWidget& widget, const char* name) {
    const char* dir = std::getenv("TARVELO_SCREENSHOT_DIR");
    if (dir != nullptr) {
        widget.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name));
    }
}

// Replaces only the link-state script. Address, channel and SSID replies scripted earlier stay in
// force.
void scriptNotAssociated(testsupport::FakeDriver& driver) {
    driver.scriptCode(VAR_LINK_STATE, testsupport::CodeScript::replying({{8, {0}}}));
}

GuiHarness::GuiHarness() : GuiHarness(Options{}) {}

// The variables are overwritten even when set, since an earlier harness in the same process leaves
// its own folders in them. They must be in place before the application is created.
GuiHarness::GuiHarness(Options options) : m_options(options) {
    ::setenv("W32N50_ADAPTERS", m_adapters.path().c_str(), 1);
    ::setenv("W32N50_TIMEOUT_MS", "1000", 1);
    ::setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", m_home.file("data").c_str(), 1);
    // The library's link is process-wide: start every test from a closed link.
    mivo_disconnect();
    m_app = std::make_unique<CPelmoraApp>(services());
}

GuiHarness::~GuiHarness() {
    // The application goes first, while the library, store and messages it was given still exist;
    // the link is closed once nothing of the application can use it.
    m_app.reset();
    mivo_disconnect();
}

CPelmoraApp::Services GuiHarness::services() {
    // With a message service from the options, m_messages receives nothing and messages().texts
    // stays empty.
    MessageService& messages = m_options.messages != nullptr ? *m_options.messages : m_messages;
    CPelmoraApp::Services services{m_library, m_store, m_protector, messages, {}};
    services.pollTiming = m_options.pollTiming;
    services.runPoller = m_options.runPoller;
    services.scanAtStart = false;
    return services;
}

// The caller owns the adapter: its NAME.sock is removed from the private folder when the returned
// driver is destroyed.
std::unique_ptr<testsupport::FakeDriver> GuiHarness::plugFakeAdapter(const std::string& name) {
    return std::make_unique<testsupport::FakeDriver>(m_adapters.path(), name,
                                                     testsupport::FakeReply::Normal);
}

}  // namespace guitest
