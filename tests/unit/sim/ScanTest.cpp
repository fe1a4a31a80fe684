// The scan cycle as the scan-list variable shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ScanEngine.h"
#include "ScanTableEncoder.h"
#include "SimTestKit.h"

using namespace simtest;
using sim::VarCode;
using namespace std::chrono_literals;

namespace {

constexpr size_t kValue = 8;
constexpr size_t kFirstCount = kValue + 1;
constexpr size_t kFirstBlock = kValue + 4;
constexpr size_t kSecondCount = kValue + 7684;
constexpr size_t kSecondBlock = kValue + 7688;
constexpr size_t kEntrySize = 384;

struct Entry {
    std::string bssid;
    std::string ssid;
    uint32_t phy;
    int channel;
    uint8_t privacy;
    int32_t signal;
    uint8_t securityKind;
};

// Reads the entries back at the offsets the utility reads.
std::map<std::string, Entry> entriesOf(const Record& table, size_t countOffset,
                                       size_t blockOffset) {
    std::map<std::string, Entry> entries;
    for (size_t i = 0; i < table[countOffset]; ++i) {
        const uint8_t* e = table.data() + blockOffset + i * kEntrySize;
        char bssid[18];
        std::snprintf(bssid, sizeof bssid, "%02X:%02X:%02X:%02X:%02X:%02X", e[2], e[3], e[4], e[5],
                      e[6], e[7]);
        Entry entry{bssid,
                    std::string(reinterpret_cast<const char*>(e + 54), e[53]),
                    u32At(table, blockOffset + i * kEntrySize + 88),
                    e[96],
                    e[99],
                    s32At(table, blockOffset + i * kEntrySize + 104),
                    e[100]};
        entries[entry.bssid] = entry;
    }
    return entries;
}

}  // namespace

TEST(Scan, TheTableFillsWhileTheStateIs1AndHoldsEveryAudibleCellAfterwards) {
    SimDriver driver;
    ASSERT_EQ(driver.statusOf(VarCode::StartScan), 2u);

    Record early = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(u32At(early, 4), 2u);
    EXPECT_EQ(early[kValue], 1) << "scanning";

    driver.advance(500ms);  // the sweep has passed channels 1 to 6 of the 24 FCC channels
    Record middle = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(middle[kValue], 1);
    auto heardSoFar = entriesOf(middle, kFirstCount, kFirstBlock);
    EXPECT_EQ(heardSoFar.size(), 3u) << "Harbour on 1 and 6, Quayside on 3";
    for (const auto& [bssid, entry] : heardSoFar) {
        EXPECT_LE(entry.channel, 6) << bssid;
    }

    driver.advance(1500ms);
    Record done = driver.exchange(VarCode::ScanList);
    EXPECT_NE(done[kValue], 1) << "finished";
    auto infrastructure = entriesOf(done, kFirstCount, kFirstBlock);
    auto adHoc = entriesOf(done, kSecondCount, kSecondBlock);
    ASSERT_EQ(infrastructure.size(), 5u) << "not Faint (too weak), not Alps (channel 13)";
    ASSERT_EQ(adHoc.size(), 1u);

    const Entry& harbour = infrastructure.at("00:1B:2C:10:01:01");
    EXPECT_EQ(harbour.ssid, "Harbour");
    EXPECT_EQ(harbour.phy, 2u);
    EXPECT_EQ(harbour.channel, 1);
    EXPECT_EQ(harbour.privacy, 0);
    EXPECT_EQ(harbour.signal, -52);
    EXPECT_EQ(harbour.securityKind, 1) << "open";
    const Entry& quayside = infrastructure.at("00:1B:2C:10:03:04");
    EXPECT_EQ(quayside.phy, 1u);
    EXPECT_NE(quayside.privacy, 0);
    EXPECT_EQ(quayside.securityKind, 2) << "WEP";
    const Entry& lighthouse = infrastructure.at("00:1B:2C:10:24:05");
    EXPECT_EQ(lighthouse.channel, 36);
    EXPECT_EQ(lighthouse.phy, 0u);
    EXPECT_NE(lighthouse.privacy, 0);
    EXPECT_EQ(lighthouse.securityKind, 3) << "a TKIP cell is WPA, not WEP";
    const Entry& boathouse = adHoc.at("02:1B:2C:10:0B:06");
    EXPECT_EQ(boathouse.ssid, "Boathouse");
    EXPECT_EQ(boathouse.signal, -80);
    EXPECT_EQ(boathouse.securityKind, 1);

    driver.advance(10s);
    EXPECT_EQ(driver.exchange(VarCode::ScanList), done) << "results stay until the next scan";
}

// Each kind lands in its entry's byte 100 as its wire value, in both blocks.
TEST(Scan, TheEncoderWritesEachSecurityKind) {
    using sim::ScanSecurity;
    const std::vector<std::pair<ScanSecurity, uint8_t>> kinds = {
        {ScanSecurity::NotGiven, 0}, {ScanSecurity::Open, 1}, {ScanSecurity::Wep, 2},
        {ScanSecurity::Wpa, 3},      {ScanSecurity::Wpa2, 4}, {ScanSecurity::Wpa3, 5},
    };
    std::vector<sim::ScanResult> results;
    for (const auto& [kind, wire] : kinds) {
        sim::ScanResult result;
        result.ssid = "Net" + std::to_string(wire);
        result.privacy = kind != ScanSecurity::Open && kind != ScanSecurity::NotGiven;
        result.security = kind;
        results.push_back(result);
    }
    using E = sim::ScanTableEncoder;
    std::vector<uint8_t> table(E::kTableSize, 0xEE);
    E::encode(false, results, results, table.data());
    for (size_t block : {E::kFirstBlockOffset, E::kSecondBlockOffset}) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            const uint8_t* entry = table.data() + block + i * E::kEntrySize;
            EXPECT_EQ(entry[E::kSecurityKindOffset], kinds[i].second) << block << " entry " << i;
            EXPECT_EQ(entry[E::kPrivacyOffset], results[i].privacy ? 1 : 0) << i;
        }
    }
}

TEST(Scan, AStartDuringAScanKeepsItAndAStartAfterwardsBeginsAfresh) {
    SimDriver driver;
    driver.exchange(VarCode::StartScan);
    driver.advance(1000ms);
    size_t heard = driver.exchange(VarCode::ScanList)[kFirstCount];
    ASSERT_GT(heard, 0u);
    driver.exchange(VarCode::StartScan);
    EXPECT_EQ(driver.exchange(VarCode::ScanList)[kFirstCount], heard);

    driver.advance(1000ms);
    ASSERT_NE(driver.exchange(VarCode::ScanList)[kValue], 1);
    ASSERT_TRUE(driver.adapter->setCellPresent("harbour-1", false));
    driver.exchange(VarCode::StartScan);
    Record restarted = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(restarted[kValue], 1);
    EXPECT_EQ(restarted[kFirstCount], 0);
    driver.advance(2000ms);
    auto entries = entriesOf(driver.exchange(VarCode::ScanList), kFirstCount, kFirstBlock);
    EXPECT_EQ(entries.count("00:1B:2C:10:01:01"), 0u) << "a hidden access point is not heard";
}

TEST(Scan, NeverMoreThan20PerBlockAndTheStrongestAreKept) {
    sim::Scenario crowded = steadyWorld();
    crowded.cells.clear();
    for (int i = 0; i < 25; ++i) {
        sim::CellSpec cell;
        cell.id = "ap" + std::to_string(i);
        cell.ssid = "Crowd";
        cell.bssid = {0x00, 0x1B, 0x2C, 0x50, 0x00, static_cast<uint8_t>(i)};
        cell.channel = 1 + i % 11;
        cell.signalDbm = -40 - i;
        cell.driftDb = 0;
        crowded.cells.push_back(cell);
    }
    SimDriver driver(crowded);
    driver.exchange(VarCode::StartScan);
    driver.advance(2000ms);
    Record table = driver.exchange(VarCode::ScanList);
    auto entries = entriesOf(table, kFirstCount, kFirstBlock);
    ASSERT_EQ(table[kFirstCount], 20);
    for (const auto& [bssid, entry] : entries) {
        EXPECT_GE(entry.signal, -59) << bssid;
    }
}

TEST(Scan, HardwareThatIsNotReadyRefusesToScan) {
    SimDriver driver;
    driver.adapter->setHardwareReady(false);
    EXPECT_EQ(driver.statusOf(VarCode::StartScan), 3u);
    EXPECT_EQ(u32At(driver.exchange(VarCode::HardwareStatus), 8), 0u);
}
