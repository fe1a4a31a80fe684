// The scan cycle as the scan-list variable shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SimTestKit.h"
#include "contract/ScanTable.h"

using namespace simtest;
using contract::ScanEntry;
using contract::ScanTable;
using contract::SecurityKind;
using contract::VarCode;
using namespace std::chrono_literals;

namespace {

// Byte offsets into a record. The tests index the record with them directly, so the state and the
// count are compared as single bytes, not as 32-bit words.
constexpr size_t kState = varlayout::scanlist::kState;
constexpr size_t kFirstCount = varlayout::scanlist::kFirstCount;

// The entries of one block by BSSID, read back as the utility reads them.
std::map<std::string, ScanEntry> entriesOf(const Record& table, ScanTable::Block block) {
    // Keyed by BSSID, not by SSID, because the three Harbour cells share one name. Two entries
    // with the same BSSID would fold into one, so the size of the map is the number of distinct
    // cells.
    std::map<std::string, ScanEntry> entries;
    for (const ScanEntry& entry : ScanTable(table).entries(block)) {
        entries[sim::formatMacAddress(entry.bssid)] = entry;
    }
    return entries;
}

}  // namespace

// One scan of 2 s is sampled at 0, 500 and 2000 ms, then once more 10 s later. The clock moves
// only through advance, so each sample falls at an exact point of the sweep.
TEST(Scan, TheTableFillsWhileTheStateIs1AndHoldsEveryAudibleCellAfterwards) {
    SimDriver driver;
    ASSERT_EQ(driver.statusOf(VarCode::StartScan), 2u);

    Record early = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(u32At(early, 4), 2u);
    EXPECT_EQ(early[kState], 1) << "scanning";

    // The scan lasts 2000 ms, so 500 ms is a quarter of it, and a quarter of 24 channels is 6.
    // Harbour on 11 and Lighthouse on 36 are still ahead; Faint on 4 has been passed but is too
    // weak to be listed.
    driver.advance(500ms);  // the sweep has passed channels 1 to 6 of the 24 FCC channels
    Record middle = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(middle[kState], 1);
    auto heardSoFar = entriesOf(middle, ScanTable::Block::AccessPoints);
    EXPECT_EQ(heardSoFar.size(), 3u) << "Harbour on 1 and 6, Quayside on 3";
    for (const auto& [bssid, entry] : heardSoFar) {
        EXPECT_LE(entry.channel, 6) << bssid;
    }

    // 500 + 1500 ms is exactly the scan duration, so this also pins that a scan counts as finished
    // at its last millisecond and not one later.
    driver.advance(1500ms);
    Record done = driver.exchange(VarCode::ScanList);
    EXPECT_NE(done[kState], 1) << "finished";
    auto infrastructure = entriesOf(done, ScanTable::Block::AccessPoints);
    auto adHoc = entriesOf(done, ScanTable::Block::AdHoc);
    // Of the eight cells of the steady world, Faint and Alps drop out and Boathouse belongs to the
    // ad hoc block, which leaves five here.
    ASSERT_EQ(infrastructure.size(), 5u) << "not Faint (too weak), not Alps (channel 13)";
    ASSERT_EQ(adHoc.size(), 1u);

    // The fifth byte of a test BSSID is the channel in hexadecimal and the sixth the number of the
    // cell: 24:05 below is channel 36, cell 5.
    const ScanEntry& harbour = infrastructure.at("00:1B:2C:10:01:01");
    EXPECT_EQ(harbour.ssid, "Harbour");
    EXPECT_EQ(harbour.phyType, 2u);
    EXPECT_EQ(harbour.channel, 1);
    EXPECT_FALSE(harbour.privacy);
    EXPECT_EQ(harbour.signalDbm, -52);
    EXPECT_EQ(harbour.security, SecurityKind::Open);
    const ScanEntry& quayside = infrastructure.at("00:1B:2C:10:03:04");
    EXPECT_EQ(quayside.phyType, 1u);
    EXPECT_TRUE(quayside.privacy);
    EXPECT_EQ(quayside.security, SecurityKind::Wep);
    const ScanEntry& lighthouse = infrastructure.at("00:1B:2C:10:24:05");
    EXPECT_EQ(lighthouse.channel, 36);
    EXPECT_EQ(lighthouse.phyType, 0u);
    EXPECT_TRUE(lighthouse.privacy);
    EXPECT_EQ(lighthouse.security, SecurityKind::Wpa) << "a TKIP cell is WPA, not WEP";
    const ScanEntry& boathouse = adHoc.at("02:1B:2C:10:0B:06");
    EXPECT_EQ(boathouse.ssid, "Boathouse");
    EXPECT_EQ(boathouse.signalDbm, -80);
    EXPECT_EQ(boathouse.security, SecurityKind::Open);

    // The whole record is compared, not just the counts. That works because the cells have no
    // drift, so a repeated read has no reason to differ.
    driver.advance(10s);
    EXPECT_EQ(driver.exchange(VarCode::ScanList), done) << "results stay until the next scan";
}

TEST(Scan, AStartDuringAScanKeepsItAndAStartAfterwardsBeginsAfresh) {
    SimDriver driver;
    driver.exchange(VarCode::StartScan);
    driver.advance(1000ms);
    // At half of the sweep the count must be above zero; otherwise the comparison after the second
    // start would also hold for a scan that had begun again from nothing.
    size_t heard = driver.exchange(VarCode::ScanList)[kFirstCount];
    ASSERT_GT(heard, 0u);
    driver.exchange(VarCode::StartScan);
    EXPECT_EQ(driver.exchange(VarCode::ScanList)[kFirstCount], heard);

    // This completes 2000 ms since the first start. Had the second start restarted the sweep, 1000
    // ms would still be left and the state would still be 1.
    driver.advance(1000ms);
    ASSERT_NE(driver.exchange(VarCode::ScanList)[kState], 1);
    // The cell is named by its id, since its SSID is shared. It goes away while no scan runs, so
    // only the next sweep can notice.
    ASSERT_TRUE(driver.adapter->setCellPresent("harbour-1", false));
    driver.exchange(VarCode::StartScan);
    // The clock has not moved since the start, so the zero count shows that the old results are
    // dropped at once and not replaced one by one.
    Record restarted = driver.exchange(VarCode::ScanList);
    EXPECT_EQ(restarted[kState], 1);
    EXPECT_EQ(restarted[kFirstCount], 0);
    driver.advance(2000ms);
    auto entries = entriesOf(driver.exchange(VarCode::ScanList), ScanTable::Block::AccessPoints);
    EXPECT_EQ(entries.count("00:1B:2C:10:01:01"), 0u) << "a hidden access point is not heard";
}

TEST(Scan, NeverMoreThan20PerBlockAndTheStrongestAreKept) {
    // Timing and adapter settings come from the steady world; only the cells are replaced.
    sim::Scenario crowded = steadyWorld();
    crowded.cells.clear();
    for (int i = 0; i < 25; ++i) {
        sim::CellSpec cell;
        cell.id = "ap" + std::to_string(i);
        cell.ssid = "Crowd";
        // The last byte keeps the 25 BSSIDs distinct.
        cell.bssid = {0x00, 0x1B, 0x2C, 0x50, 0x00, static_cast<uint8_t>(i)};
        cell.channel = 1 + i % 11;
        // Signals run from -40 down to -64 dBm in steps of one. The strongest 20 are i = 0 to 19,
        // so the weakest one kept has -40 - 19 = -59, the bound checked below.
        cell.signalDbm = -40 - i;
        cell.driftDb = 0;
        crowded.cells.push_back(cell);
    }
    SimDriver driver(crowded);
    driver.exchange(VarCode::StartScan);
    driver.advance(2000ms);
    Record table = driver.exchange(VarCode::ScanList);
    auto entries = entriesOf(table, ScanTable::Block::AccessPoints);
    ASSERT_EQ(table[kFirstCount], 20);
    for (const auto& [bssid, entry] : entries) {
        EXPECT_GE(entry.signalDbm, -59) << bssid;
    }
}

// The request is still answered: the refusal is status 3 in the reply, where an accepted start
// gives 2.
TEST(Scan, HardwareThatIsNotReadyRefusesToScan) {
    SimDriver driver;
    driver.adapter->setHardwareReady(false);
    EXPECT_EQ(driver.statusOf(VarCode::StartScan), 3u);
    EXPECT_EQ(u32At(driver.exchange(VarCode::HardwareStatus), 8), 0u);
}
