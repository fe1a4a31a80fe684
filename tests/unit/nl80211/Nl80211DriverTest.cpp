// The card model: each driver variable answered from the card's nl80211 replies, the scan
// table, and the connect sequence carried out as one CONNECT or JOIN_IBSS.
#include <gtest/gtest.h>
#include <linux/nl80211.h>

#include <cstring>
#include <ostream>

#include "DriverTestKit.h"
#include "contract/ScanTable.h"

namespace {

using namespace nltest;
using contract::OidStatus;
using contract::ScanEntry;
using contract::ScanTable;
using contract::VarCode;

// Shared by the scripted cell and the BSSID check, so both must use this constant.
const sim::MacAddress kHomeAp{0x00, 0x1C, 0x10, 0xAA, 0xBB, 0x01};

// The cell most link tests place the card in: SSID "Home", RSN with AKM type 2 (PSK), signal -48
// dBm. The status decides whether the card counts as joined to it; nullopt makes it just a
// neighbour.
Network homeNetwork(uint32_t frequency, std::optional<uint32_t> status) {
    Network network;
    network.bssid = kHomeAp;
    network.frequency = frequency;
    network.capability = 0x0011;
    network.signalDbm = -48;
    // On 2.4 GHz the DS element carries the channel: (2437 - 2407) / 5 = 6. Above 5000 MHz the
    // element is left out, so the channel can only come from the frequency.
    network.elements =
        join({ssidElement("Home"), ratesElement(frequency > 5000 ? kRatesA : kRatesG),
              frequency > 5000 ? Bytes{} : dsElement(static_cast<uint8_t>((frequency - 2407) / 5)),
              rsnElement({2})});
    network.status = status;
    return network;
}

// The text field is read by its length byte, not up to a null, so a wrong length in the answer
// shows up as a wrong string.
std::string ssidOf(const Record& answer) {
    return std::string(reinterpret_cast<const char*>(answer.bytes.data() + varlayout::ssid::kText),
                       answer.bytes[varlayout::ssid::kLength]);
}

// One card situation and the values the driver should report for it. The signal is not listed
// because the test derives it from noise and snr.
struct LinkCase {
    const char* name;
    uint32_t frequency;
    std::optional<int> noise;  // the survey's noise for the channel in use
    uint32_t channel;
    uint32_t phy;
    uint32_t snr;
};

// Scripts the four sources a link is read from (interface, scan, station and survey) and checks
// each link variable against them. A fresh rig per case keeps answers and notices from carrying
// over.
TEST(Nl80211Driver, AnAssociatedCardReportsItsLink) {
    LinkCase cases[] = {
        {"2.4 GHz with survey noise", 2437, -92, 6, 2, 55 - 13},
        {"5 GHz, no DS element", 5180, -90, 36, 0, 53 - 13},
        {"card without survey data", 2412, std::nullopt, 1, 2, 95 - 37},
    };
    for (const LinkCase& c : cases) {
        DriverRig rig;
        rig.transport.answer(
            NL80211_CMD_GET_INTERFACE,
            {interfaceReply("wlan0", NL80211_IFTYPE_STATION, "Home", c.frequency)});
        rig.transport.answer(NL80211_CMD_GET_SCAN,
                             {bssReply(homeNetwork(c.frequency, NL80211_BSS_STATUS_ASSOCIATED))});
        // Works back from the expected SNR to the signal the station reply must carry. With survey
        // noise -92 and SNR 42 that is -50 dBm. Without survey noise the driver is expected to
        // assume -95, so SNR 58 gives -37 dBm.
        int signal = c.noise ? *c.noise + static_cast<int>(c.snr) : -95 + static_cast<int>(c.snr);
        rig.transport.answer(NL80211_CMD_GET_STATION, {stationReply(signal, 100, 200, 5000, 9000)});
        // The first entry is a decoy: another frequency, not in use, noise -80. Taking it would
        // give SNR 30 instead of 42 in the first case. In the last case the entry in use has no
        // noise, and the driver must fall back to -95 rather than borrow the -80.
        rig.transport.answer(NL80211_CMD_GET_SURVEY, {surveyReply(c.frequency + 20, -80, false),
                                                      surveyReply(c.frequency, c.noise, true)});

        EXPECT_EQ(rig.ask(VarCode::LinkState).bytes[varlayout::linkstate::kAssociated], 1)
            << c.name;
        EXPECT_EQ(ssidOf(rig.ask(VarCode::GetSsid)), "Home") << c.name;
        Record bssid = rig.ask(VarCode::GetBssid);
        EXPECT_EQ(std::memcmp(bssid.bytes.data() + varlayout::mac::kAddress, kHomeAp.data(), 6), 0)
            << c.name;
        Record mac = rig.ask(VarCode::GetMacAddress);
        EXPECT_EQ(std::memcmp(mac.bytes.data() + varlayout::mac::kAddress, kCardMac.data(), 6), 0)
            << c.name;
        EXPECT_EQ(rig.ask(VarCode::GetChannel).bytes[varlayout::channel::kNumber], c.channel)
            << c.name;
        EXPECT_EQ(rig.ask(VarCode::GetPhyType).u32(varlayout::kValue), c.phy) << c.name;
        EXPECT_EQ(rig.ask(VarCode::Snr).u32(varlayout::kValue), c.snr) << c.name;
        EXPECT_EQ(rig.ask(VarCode::GetNetworkMode).u32(varlayout::kValue), 1u) << c.name;
        // An RSN cell: the program's WPA kind.
        EXPECT_EQ(rig.ask(VarCode::GetSecurity).u32(varlayout::kValue), 2u) << c.name;
        // An ordinary link gives the user nothing to be told, so even the missing survey noise
        // must pass silently.
        EXPECT_TRUE(rig.notices.empty()) << c.name;
    }
}

// The scan still lists "Home", but with no status attribute. Hearing a cell must not be taken for
// being in it, so SSID and SNR come back empty and zero.
TEST(Nl80211Driver, AnIdleCardHasNoLink) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_INTERFACE,
                         {interfaceReply("wlan0", NL80211_IFTYPE_STATION)});
    rig.transport.answer(NL80211_CMD_GET_SCAN, {bssReply(homeNetwork(2437, std::nullopt))});
    EXPECT_EQ(rig.ask(VarCode::LinkState).bytes[varlayout::linkstate::kAssociated], 0);
    Record bssid = rig.ask(VarCode::GetBssid);
    EXPECT_EQ(bssid.bytes[varlayout::mac::kAddress], 0);
    EXPECT_EQ(rig.ask(VarCode::Snr).u32(varlayout::kValue), 0u);
    EXPECT_EQ(ssidOf(rig.ask(VarCode::GetSsid)), "");
}

// The counters the bridge fills, in the record's order; the unicast parts alone.
struct Counts {
    // countsOf and the expected values fill these by position, so reordering the members silently
    // changes what is compared. The two unicast members are checked against the station's byte
    // counts, not its packet counts.
    uint32_t sent, received, retries, failures, unicastSent, unicastReceived;
    bool operator==(const Counts&) const = default;
};

// Lets gtest print the six numbers when a comparison fails, instead of a raw byte dump.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{" << c.sent << ", " << c.received << ", " << c.retries << ", " << c.failures
               << ", " << c.unicastSent << ", " << c.unicastReceived << "}";
}

Counts countsOf(const Record& record) {
    namespace counters = varlayout::counters;
    // Index 0 of the transmit and receive parts is the unicast one; the remaining parts are not
    // compared.
    return {record.u32(counters::kSent),
            record.u32(counters::kReceived),
            record.u32(counters::kRetries),
            record.u32(counters::kFailures),
            record.u32(counters::kTransmitParts[0]),
            record.u32(counters::kReceiveParts[0])};
}

// The station's own counters keep running, so a reset has to remember their values and subtract
// them later. Before the first reset the raw values are reported.
TEST(Nl80211Driver, CountersCountFromTheLastReset) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_SCAN,
                         {bssReply(homeNetwork(2437, NL80211_BSS_STATUS_ASSOCIATED))});
    rig.transport.answer(NL80211_CMD_GET_STATION, {stationReply(-50, 100, 200, 5000, 9000, 7, 2)});
    EXPECT_EQ(countsOf(rig.ask(VarCode::Counters)), (Counts{100, 200, 7, 2, 5000, 9000}));

    // The reset must come while the first station reply is still scripted, since those values
    // become the baseline. After it, 130 - 100 = 30 sent, 260 - 200 = 60 received, 9 - 7 = 2
    // retries, 2 - 2 = 0 failures, and 3000 and 1000 bytes.
    EXPECT_EQ(rig.ask(VarCode::ResetCounters).status(), OidStatus::Accepted);
    rig.transport.answer(NL80211_CMD_GET_STATION, {stationReply(-50, 130, 260, 8000, 10000, 9, 2)});
    EXPECT_EQ(countsOf(rig.ask(VarCode::Counters)), (Counts{30, 60, 2, 0, 3000, 1000}))
        << "counted from the reset";
}

// Known countries map to their own domain without comment. "00" and "BR" have none, so they fall
// back to 0x10, the same domain as "US", and the notice is what tells the two outcomes apart.
TEST(Nl80211Driver, CountriesMapOntoTheProgramsDomains) {
    struct Case {
        const char* country;
        uint32_t domain;
        bool noticed;
    } cases[] = {{"US", 0x10, false}, {"CA", 0x20, false}, {"DE", 0x30, false}, {"ES", 0x31, false},
                 {"FR", 0x32, false}, {"JP", 0x40, false}, {"00", 0x10, true},  {"BR", 0x10, true}};
    for (const Case& c : cases) {
        DriverRig rig;
        rig.transport.answer(NL80211_CMD_GET_REG, {regulatoryReply(c.country)});
        Record answer = rig.ask(VarCode::RegulatoryDomain);
        EXPECT_EQ(answer.status(), OidStatus::Accepted) << c.country;
        EXPECT_EQ(answer.u32(varlayout::kValue), c.domain) << c.country;
        // Asked a second time so that the count below also proves the notice is not repeated.
        rig.ask(VarCode::RegulatoryDomain);
        EXPECT_EQ(rig.notices.size(), c.noticed ? 1u : 0u) << c.country;
    }
}

ScanTable tableOf(const Record& answer) {
    return ScanTable(ScanTable::Record(answer.bytes.data(), varlayout::kRecordSize));
}

// Of 110 networks every tenth is ad hoc: 11 of those and 99 access points. The access points
// overflow their block of 20 and must be cut by strength, while the ad hoc ones all fit, which
// shows that the two kinds do not compete for the same places.
TEST(Nl80211Driver, AScanOfManyNetworksKeepsTheStrongestTwentyOfEachKind) {
    DriverRig rig;
    std::vector<Bytes> replies;
    for (int i = 0; i < 110; ++i) {
        Network network;
        network.bssid = {
            0x00, 0x1C, 0x10, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        // Spreads the signals over -30 to -99 dBm in an order unrelated to arrival: i = 0, 1, 2
        // give -30, -67, -34. The pattern repeats after 70 networks, so equal signals occur, which
        // is why the checks below allow ties.
        network.signalDbm = -30 - (i * 37) % 70;
        bool adHoc = i % 10 == 0;
        network.capability = adHoc ? 0x0002 : 0x0001;
        network.elements = join({ssidElement("net" + std::to_string(i)), ratesElement(kRatesG),
                                 dsElement(static_cast<uint8_t>(1 + i % 11))});
        replies.push_back(bssReply(network));
    }
    rig.transport.answer(NL80211_CMD_GET_SCAN, replies);
    EXPECT_EQ(rig.ask(VarCode::StartScan).status(), OidStatus::Accepted);
    EXPECT_EQ(rig.transport.sent(NL80211_CMD_TRIGGER_SCAN).size(), 1u);

    // Right after the trigger the list must report scanning, even though the transport already has
    // the results.
    Record during = rig.ask(VarCode::ScanList);
    EXPECT_EQ(during.bytes[varlayout::scanlist::kState], varlayout::scanlist::kStateScanning);
    // The driver runs on the rig's clock, so moving it forward ends the scan without a real wait.
    rig.now += std::chrono::seconds(5);
    Record answer = rig.ask(VarCode::ScanList);
    EXPECT_EQ(answer.bytes[varlayout::scanlist::kState], varlayout::scanlist::kStateIdle);

    auto infrastructure = tableOf(answer).entries(ScanTable::Block::AccessPoints);
    auto adHoc = tableOf(answer).entries(ScanTable::Block::AdHoc);
    // These are assertions, not expectations, because back() and front() below need non-empty
    // lists.
    ASSERT_EQ(infrastructure.size(), 20u);
    ASSERT_EQ(adHoc.size(), 11u);
    for (size_t i = 1; i < infrastructure.size(); ++i) {
        EXPECT_GE(infrastructure[i - 1].signalDbm, infrastructure[i].signalDbm);
    }
    // No network left out is stronger than the weakest kept.
    int strongestLeftOut = -200;
    // Recomputes each signal with the formula used to build the replies, so the two must stay the
    // same. Ad hoc networks are skipped because they belong to the other block. The start value of
    // -200 lies below every generated signal.
    for (int i = 0; i < 110; ++i) {
        int signal = -30 - (i * 37) % 70;
        bool kept =
            std::any_of(infrastructure.begin(), infrastructure.end(),
                        [&](const ScanEntry& e) { return e.ssid == "net" + std::to_string(i); });
        if (i % 10 != 0 && !kept) {
            strongestLeftOut = std::max(strongestLeftOut, signal);
        }
    }
    EXPECT_LE(strongestLeftOut, infrastructure.back().signalDbm);
    // The generated networks carry neither an RSN nor a WPA element, so they must be listed as
    // open.
    EXPECT_EQ(adHoc.front().security, contract::SecurityKind::Open);
}

// The attributes of the one request of `command` the card got.
std::map<int, Bytes> onlyRequest(const DriverRig& rig, uint8_t command) {
    auto sent = rig.transport.sent(command);
    // A wrong count is reported but does not stop the test. With no request the map is empty, and
    // a caller's lookup then gives empty bytes instead of reading past the end.
    EXPECT_EQ(sent.size(), 1u) << int(command);
    return sent.empty() ? std::map<int, Bytes>{} : attributesOf(sent.front());
}

// Reads the payload in host byte order, as netlink stores integers. The copy is limited to the
// bytes present: an empty payload, such as a missing attribute, gives 0.
uint32_t u32Of(const Bytes& payload) {
    uint32_t value = 0;
    std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof(value)));
    return value;
}

// What the program sends for a connect: mode, option, SSID, (channel,) security, (key).
void sendConnect(DriverRig& rig, uint32_t mode, const std::string& ssid, int channel,
                 uint32_t security, const Bytes& key = {}, uint8_t keyIndex = 0) {
    // The steps have to go out in this order, because the driver gathers them and connects once
    // the sequence is complete. Each step is expected to be accepted on its own, so a failure
    // points at the step that caused it. In these tests mode 1 is infrastructure and mode 2 ad
    // hoc.
    EXPECT_EQ(rig.ask(Record(VarCode::SetNetworkMode).u32(varlayout::kValue, mode)).status(),
              OidStatus::Accepted);
    EXPECT_EQ(rig.ask(Record(VarCode::SetConnectOption).u32(varlayout::kValue, 2)).status(),
              OidStatus::Accepted);
    Record name(VarCode::SetSsid);
    // The text is not terminated, so the length byte has to be set along with it.
    name.bytes[varlayout::ssid::kLength] = static_cast<uint8_t>(ssid.size());
    std::memcpy(name.data() + varlayout::ssid::kText, ssid.data(), ssid.size());
    EXPECT_EQ(rig.ask(name).status(), OidStatus::Accepted);
    // Channel 0 means the caller picks none and the step is skipped, as the infrastructure
    // connects here do.
    if (channel != 0) {
        Record pick(VarCode::SetChannel);
        pick.u32(varlayout::channel::kRequestTag, 12);
        pick.bytes[varlayout::channel::kNumber] = static_cast<uint8_t>(channel);
        EXPECT_EQ(rig.ask(pick).status(), OidStatus::Accepted);
    }
    EXPECT_EQ(rig.ask(Record(VarCode::SetSecurity).u32(varlayout::kValue, security)).status(),
              OidStatus::Accepted);
    // The key follows the security kind. For WEP the connect therefore cannot be sent at the
    // security step, as it would lack its key.
    if (!key.empty()) {
        Record wep(VarCode::WepKey);
        wep.bytes[varlayout::wepkey::kBlock + varlayout::wepkey::kIndex] = keyIndex;
        wep.bytes[varlayout::wepkey::kBlock + varlayout::wepkey::kLength] =
            static_cast<uint8_t>(key.size());
        // The kind must agree with the key length: 1 for a 5-byte key, 2 for any other, such as
        // the 13-byte key used below.
        wep.u32(varlayout::wepkey::kBlock + varlayout::wepkey::kKind, key.size() == 5 ? 1 : 2);
        std::memcpy(wep.data() + varlayout::wepkey::kBlock + varlayout::wepkey::kKey, key.data(),
                    key.size());
        EXPECT_EQ(rig.ask(wep).status(), OidStatus::Accepted);
    }
}

// The five or so settings must collapse into a single CONNECT. An open network carries neither the
// privacy flag nor keys, and a card already in station mode must not have its interface type set
// again.
TEST(Nl80211Driver, AnOpenConnectBecomesOneConnect) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_INTERFACE,
                         {interfaceReply("wlan0", NL80211_IFTYPE_STATION)});
    sendConnect(rig, 1, "Cafe", 0, 0);
    auto connect = onlyRequest(rig, NL80211_CMD_CONNECT);
    EXPECT_EQ(connect[NL80211_ATTR_SSID], Bytes({'C', 'a', 'f', 'e'}));
    EXPECT_EQ(u32Of(connect[NL80211_ATTR_IFINDEX]), kIfindex);
    EXPECT_EQ(connect.count(NL80211_ATTR_PRIVACY), 0u);
    EXPECT_EQ(connect.count(NL80211_ATTR_KEYS), 0u);
    EXPECT_TRUE(rig.transport.sent(NL80211_CMD_SET_INTERFACE).empty());
    EXPECT_TRUE(rig.transport.sent(NL80211_CMD_JOIN_IBSS).empty());
}

// The 13-byte key selects the WEP-104 cipher suite, 00-0F-AC type 5. The index 2 given by the
// program must reach the kernel unchanged, and the key must be marked as the default.
TEST(Nl80211Driver, AWepConnectCarriesItsKeyAsTheDefault) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_INTERFACE,
                         {interfaceReply("wlan0", NL80211_IFTYPE_STATION)});
    const Bytes key = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                       0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0};
    sendConnect(rig, 1, "Lab", 0, 1, key, 2);
    auto connect = onlyRequest(rig, NL80211_CMD_CONNECT);
    EXPECT_EQ(connect.count(NL80211_ATTR_PRIVACY), 1u);
    // Two levels to unpack: the KEYS attribute holds one nest per key, and each nest holds that
    // key's own attributes. The type number of the outer nest is not checked, hence the use of
    // begin().
    auto keys = nestedAttributes(connect[NL80211_ATTR_KEYS]);
    ASSERT_EQ(keys.size(), 1u);
    auto entry = nestedAttributes(keys.begin()->second);
    EXPECT_EQ(entry[NL80211_KEY_IDX], Bytes({2}));
    EXPECT_EQ(entry[NL80211_KEY_DATA], key);
    EXPECT_EQ(u32Of(entry[NL80211_KEY_CIPHER]), 0x000FAC05u);
    EXPECT_EQ(entry.count(NL80211_KEY_DEFAULT), 1u);
}

// The card reports station mode, so the driver has to switch the interface type before it can join
// an IBSS. No CONNECT may be sent as well.
TEST(Nl80211Driver, AnAdHocConnectSwitchesTheInterfaceAndJoinsOnItsChannel) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_INTERFACE,
                         {interfaceReply("wlan0", NL80211_IFTYPE_STATION)});
    sendConnect(rig, 2, "Peers", 11, 0);
    auto type = onlyRequest(rig, NL80211_CMD_SET_INTERFACE);
    EXPECT_EQ(u32Of(type[NL80211_ATTR_IFTYPE]), static_cast<uint32_t>(NL80211_IFTYPE_ADHOC));
    auto join = onlyRequest(rig, NL80211_CMD_JOIN_IBSS);
    EXPECT_EQ(join[NL80211_ATTR_SSID], Bytes({'P', 'e', 'e', 'r', 's'}));
    // Channel 11 as a frequency: 2407 + 11 * 5 = 2462 MHz.
    EXPECT_EQ(u32Of(join[NL80211_ATTR_WIPHY_FREQ]), 2462u);
    EXPECT_TRUE(rig.transport.sent(NL80211_CMD_CONNECT).empty());
}

// After choosing WEP the driver waits for a key that may never come, so nothing is sent yet. The
// next request outside the sequence shows that no key will follow and releases the connect, still
// marked as private.
TEST(Nl80211Driver, WepWithoutAKeyConnectsWhenTheSequenceEnds) {
    DriverRig rig;
    sendConnect(rig, 1, "Lab", 0, 1);
    EXPECT_TRUE(rig.transport.sent(NL80211_CMD_CONNECT).empty());
    // Any answer is ignored here; the request is made only to end the sequence.
    rig.ask(VarCode::LinkState);
    auto connect = onlyRequest(rig, NL80211_CMD_CONNECT);
    EXPECT_EQ(connect.count(NL80211_ATTR_PRIVACY), 1u);
}

// Network mode 5 is the program's way to disconnect. Which command that becomes depends on the
// status of the current cell: an associated card sends DISCONNECT, a joined IBSS is left with
// LEAVE_IBSS.
TEST(Nl80211Driver, DisconnectLeavesTheCellItIsIn) {
    struct Case {
        uint32_t status;
        uint8_t expected;
    } cases[] = {{NL80211_BSS_STATUS_ASSOCIATED, NL80211_CMD_DISCONNECT},
                 {NL80211_BSS_STATUS_IBSS_JOINED, NL80211_CMD_LEAVE_IBSS}};
    for (const Case& c : cases) {
        DriverRig rig;
        rig.transport.answer(NL80211_CMD_GET_SCAN, {bssReply(homeNetwork(2437, c.status))});
        Record mode = Record(VarCode::SetNetworkMode).u32(varlayout::kValue, 5);
        EXPECT_EQ(rig.ask(mode).status(), OidStatus::Accepted);
        EXPECT_EQ(rig.transport.sent(c.expected).size(), 1u);
        EXPECT_TRUE(rig.transport.sent(NL80211_CMD_CONNECT).empty());
    }
}

// The earlier sets are only stored, so a refusal by the kernel can first be reported by the set
// that triggers the CONNECT, here the security kind. The user gets one notice about it.
TEST(Nl80211Driver, ARefusedConnectFailsTheSetThatCompletedIt) {
    DriverRig rig;
    // No replies, just the negative errno that the exchange returns.
    rig.transport.answer(NL80211_CMD_CONNECT, {}, -EALREADY);
    rig.ask(Record(VarCode::SetNetworkMode).u32(varlayout::kValue, 1));
    Record name(VarCode::SetSsid);
    name.bytes[varlayout::ssid::kLength] = 1;
    name.bytes[varlayout::ssid::kText] = 'x';
    rig.ask(name);
    EXPECT_EQ(rig.ask(Record(VarCode::SetSecurity).u32(varlayout::kValue, 0)).status(),
              OidStatus::InvalidValue);
    EXPECT_EQ(rig.notices.size(), 1u);
}

// Each setter is refused before anything reaches the card, yet five refusals produce a single
// notice. Reading the link state has to keep working.
TEST(Nl80211Driver, ReadOnlyRefusesEveryChangeAndSaysSoOnce) {
    nl80211::DriverSettings settings;
    settings.readOnly = true;
    DriverRig rig(settings);
    rig.transport.answer(NL80211_CMD_GET_SCAN,
                         {bssReply(homeNetwork(2437, NL80211_BSS_STATUS_ASSOCIATED))});
    for (VarCode code : {VarCode::SetNetworkMode, VarCode::SetSsid, VarCode::StartScan,
                         VarCode::SetPowerSave, VarCode::SetSecurity}) {
        EXPECT_EQ(rig.ask(Record(code).u32(varlayout::kValue, 1)).status(),
                  OidStatus::InvalidValue);
    }
    EXPECT_EQ(rig.ask(VarCode::LinkState).status(), OidStatus::Accepted);
    EXPECT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.transport.sent(NL80211_CMD_TRIGGER_SCAN).size(), 0u);
    EXPECT_EQ(rig.transport.sent(NL80211_CMD_CONNECT).size(), 0u);
}

// A network manager in charge of the card does not block the program: both connects are sent. The
// notice appears only at the first one and has to name the actual interface, so that the command
// can be used as it stands.
TEST(Nl80211Driver, AManagedCardSaysOnceHowToReleaseIt) {
    nl80211::DriverSettings settings;
    settings.networkManager = "NetworkManager";
    DriverRig rig(settings);
    sendConnect(rig, 1, "Cafe", 0, 0);
    sendConnect(rig, 1, "Cafe", 0, 0);
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_NE(rig.notices[0].find("nmcli device set wlan0 managed no"), std::string::npos);
    EXPECT_EQ(rig.transport.sent(NL80211_CMD_CONNECT).size(), 2u);
}

// Separates two kinds of refusal: a code the driver knows but cannot serve gives InvalidValue,
// while a code outside the contract gives UnknownCode.
TEST(Nl80211Driver, VariablesWithoutALinuxSourceAreRefused) {
    DriverRig rig;
    for (VarCode code :
         {VarCode::ModemRegisterRead, VarCode::ModemRegisterWrite, VarCode::EepromRead,
          VarCode::EepromWrite, VarCode::ModemMessage, VarCode::SetMacAddress}) {
        EXPECT_EQ(rig.ask(code).status(), OidStatus::InvalidValue) << static_cast<uint32_t>(code);
    }
    // SetSecurity itself is supported, as the connect tests show; it is the value 2 that is
    // refused.
    EXPECT_EQ(rig.ask(Record(VarCode::SetSecurity).u32(varlayout::kValue, 2)).status(),
              OidStatus::InvalidValue);
    Record unknown(VarCode::Versions);
    // The record is made with a valid code, which is then overwritten, because the constructor
    // takes a VarCode.
    unknown.u32(varlayout::kCode, 0x12345);
    EXPECT_EQ(rig.ask(unknown).status(), OidStatus::UnknownCode);
    size_t written = 0;
    uint8_t trace[16];
    EXPECT_FALSE(rig.driver().readTrace(trace, sizeof(trace), written));
}

// Joining WPA networks needs a supplicant: a WPA kind and a passphrase are refused (saying so
// once), the passphrase is never given back, the legacy kind is taken, and the outcome tells
// whether the card is in a cell.
TEST(Nl80211Driver, WpaJoinsAreRefusedAndThePassphraseIsNotEchoed) {
    DriverRig rig;
    for (uint32_t kind :
         {varlayout::joinsecurity::kWpa2Personal, varlayout::joinsecurity::kWpa3Personal,
          varlayout::joinsecurity::kWpa2Wpa3Personal}) {
        EXPECT_EQ(rig.ask(Record(VarCode::SetJoinSecurity).u32(varlayout::kValue, kind)).status(),
                  OidStatus::InvalidValue);
    }
    // No kind is written into this record, which stands for the legacy kind and must be accepted.
    EXPECT_EQ(rig.ask(Record(VarCode::SetJoinSecurity)).status(), OidStatus::Accepted);
    Record passphrase(VarCode::SetPassphrase);
    const std::string secret = "canary-passphrase";
    passphrase.bytes[varlayout::passphrase::kLength] = static_cast<uint8_t>(secret.size());
    std::memcpy(passphrase.data() + varlayout::passphrase::kText, secret.data(), secret.size());
    Record answer = rig.ask(passphrase);
    EXPECT_EQ(answer.status(), OidStatus::InvalidValue);
    // Searches the whole answer rather than the passphrase field alone, so an echo at any other
    // offset is caught too.
    EXPECT_EQ(std::string(answer.bytes.begin(), answer.bytes.end()).find("canary"),
              std::string::npos);
    // Three refused kinds and one refused passphrase add up to four refusals, but only one notice.
    EXPECT_EQ(rig.notices.size(), 1u);
    EXPECT_TRUE(rig.transport.sent(NL80211_CMD_CONNECT).empty());

    // This rig has no scan reply, so there is no cell to report. A second rig with an associated
    // cell supplies the opposite outcome.
    Record idle = rig.ask(VarCode::GetAssociationOutcome);
    EXPECT_EQ(idle.status(), OidStatus::Accepted);
    EXPECT_EQ(idle.u32(varlayout::assocoutcome::kOutcome), varlayout::assocoutcome::kNone);
    DriverRig associated;
    associated.transport.answer(NL80211_CMD_GET_SCAN,
                                {bssReply(homeNetwork(2437, NL80211_BSS_STATUS_ASSOCIATED))});
    EXPECT_EQ(associated.ask(VarCode::GetAssociationOutcome).u32(varlayout::assocoutcome::kOutcome),
              varlayout::assocoutcome::kAssociated);
}

// Checks power save in both directions, then the values that come from the host rather than from
// netlink: version strings and the radio block.
TEST(Nl80211Driver, PowerSaveAndHostFacts) {
    DriverRig rig;
    rig.transport.answer(NL80211_CMD_GET_POWER_SAVE, {powerSaveReply(false)});
    EXPECT_EQ(rig.ask(VarCode::GetPowerSave).u32(varlayout::kValue), 0u);
    EXPECT_EQ(rig.ask(Record(VarCode::SetPowerSave).u32(varlayout::kValue, 1)).status(),
              OidStatus::Accepted);
    auto set = onlyRequest(rig, NL80211_CMD_SET_POWER_SAVE);
    EXPECT_EQ(u32Of(set[NL80211_ATTR_PS_STATE]), static_cast<uint32_t>(NL80211_PS_ENABLED));
    // The scripted transport does not react to a SET, so the new state has to be scripted before
    // it can be read back.
    rig.transport.answer(NL80211_CMD_GET_POWER_SAVE, {powerSaveReply(true)});
    EXPECT_EQ(rig.ask(VarCode::GetPowerSave).u32(varlayout::kValue), 1u);

    rig.host.versions =
        nl80211::DriverVersions{"iwlwifi", "6.1.0-13-amd64", "72.daa05125.0 cc-a0-72.ucode"};
    // The driver version is taken from the kernel release: "6.1.0-13-amd64" gives 6, 1 and 0 in
    // three consecutive 32-bit words, with the suffix ignored. The leading 72 of the firmware
    // string goes into the upper 16 bits.
    Record versions = rig.ask(VarCode::Versions);
    EXPECT_EQ(versions.u32(varlayout::versions::kDriverA), 6u);
    EXPECT_EQ(versions.u32(varlayout::versions::kDriverA + 4), 1u);
    EXPECT_EQ(versions.u32(varlayout::versions::kDriverA + 8), 0u);
    EXPECT_EQ(versions.u32(varlayout::versions::kFirmwareFirst), 72u << 16);

    // The status is inverted with respect to the host flag: a blocked radio reads 0, a usable one
    // 1. Changing the flag back shows that it is read afresh for each request.
    rig.host.blocked = true;
    EXPECT_EQ(rig.ask(VarCode::HardwareStatus).u32(varlayout::kValue), 0u);
    rig.host.blocked = false;
    EXPECT_EQ(rig.ask(VarCode::HardwareStatus).u32(varlayout::kValue), 1u);
}

}  // namespace
