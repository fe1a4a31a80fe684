// Each station's signal over the scans of the last ten minutes: filled from scan tables, cut to
// the span, capped in stations and in points, and described for a tool tip.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "RecordFields.h"
#include "ScanTableWriter.h"
#include "StationSignalHistory.h"
#include "contract/ScanTable.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;

// This is the clock's epoch, and every later time is an offset from it. No real clock is read, so
// ages come out the same on each run.
const HistoryClock::time_point kStart{};
// The text form of the BSSID that entry() builds with a last byte of 0x06. Stations are looked up
// by this text, so the upper-case hex digits and the dashes have to match exactly.
constexpr const char* kHarbourMac = "00-1B-2C-10-00-06";

// Only the last byte of the BSSID varies, so it alone tells two stations apart: 0x07 is looked up
// as "00-1B-2C-10-00-07". The ssid plays no part in the lookups below.
ScanEntrySpec entry(const std::string& ssid, uint8_t last, int signal) {
    ScanEntrySpec spec;
    spec.ssid = ssid;
    spec.signal = signal;
    spec.bssid = {0x00, 0x1B, 0x2C, 0x10, 0x00, last};
    return spec;
}

// Sends the entries through the binary table and its parser instead of calling Add directly, so
// the tests that use it also cover how a scan record is read. The request starts zeroed, which
// leaves whatever the writer doesn't set at 0.
void addScan(CStationSignalHistory& history, const ScanTableWriter& writer,
             HistoryClock::time_point when) {
    OidRequest request{};
    writer.writeInto(request);
    history.AddScan(contract::ScanTable(record::whole(request)), when);
}

// Gives each index up to 65535 its own address, with the high byte before the low one: 499 becomes
// "02-00-00-00-01-F3". The buffer holds 17 characters and the terminating zero.
std::string macOf(int index) {
    char text[18];
    std::snprintf(text, sizeof text, "02-00-00-00-%.2X-%.2X", index / 256, index % 256);
    return text;
}

// Drops the times and keeps the order, so a comparison also checks that the points run from oldest
// to newest.
std::vector<int> signalsOf(const std::vector<SignalPoint>& points) {
    std::vector<int> signals;
    for (const SignalPoint& point : points) {
        signals.push_back(point.signalDbm);
    }
    return signals;
}

TEST(StationSignalHistory, TakesEachBssidOfAScanOnceFromBothBlocks) {
    CStationSignalHistory history;
    ScanTableWriter scan;
    // Three stations come out of four entries. The second Harbour entry must neither add a point
    // nor replace -71 by -40.
    scan.accessPoint(entry("Harbour", 0x06, -71))
        .accessPoint(entry("Harbour", 0x06, -40))  // the same BSSID again: the first counts
        .accessPoint(entry("Quay", 0x07, -80))
        .adHoc(entry("Cell", 0x08, -65));
    addScan(history, scan, kStart);
    // A second scan naming only Harbour adds a point to that station. Quay and Cell keep their one
    // point each, since missing a scan doesn't remove a station.
    addScan(history, ScanTableWriter().accessPoint(entry("Harbour", 0x06, -69)), kStart + 5s);

    EXPECT_EQ(history.StationCount(), 3u);
    EXPECT_EQ(signalsOf(history.Points(kHarbourMac, kStart + 5s)), (std::vector<int>{-71, -69}));
    EXPECT_EQ(signalsOf(history.Points("00-1B-2C-10-00-07", kStart + 5s)), std::vector<int>{-80});
    EXPECT_EQ(signalsOf(history.Points("00-1B-2C-10-00-08", kStart + 5s)), std::vector<int>{-65});
    EXPECT_TRUE(history.Points("00-1B-2C-10-00-09", kStart + 5s).empty());
}

// The limit itself still counts: seen from minute 15, the points of minutes 5 to 15 remain, which
// makes 11, and the last one is -60 - 15 = -75.
TEST(StationSignalHistory, ForgetsWhatIsOlderThanTenMinutes) {
    CStationSignalHistory history;
    // Heard once at the start and never again, so it's the station that must have disappeared by
    // minute 15.
    history.Add("gone", -50, kStart);
    for (int minute = 0; minute <= 15; ++minute) {
        history.Add(kHarbourMac, -60 - minute, kStart + std::chrono::minutes(minute));
    }
    std::vector<SignalPoint> points = history.Points(kHarbourMac, kStart + 15min);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points.front().when, kStart + 5min);
    EXPECT_EQ(points.back().signalDbm, -75);
    // A station no scan has heard for ten minutes is gone altogether.
    EXPECT_EQ(history.StationCount(), 1u);
}

TEST(StationSignalHistory, AnHourOfScansStaysWithinThePointCap) {
    CStationSignalHistory history;
    // Both ends are included, which gives 3601 readings. The last ten minutes alone would span 601
    // of them, so matching the cap exactly means points inside the span are dropped too, and the
    // newest must not be among them.
    for (auto at = 0s; at <= 1h; at += 1s) {
        history.Add(kHarbourMac, -60, kStart + at);
    }
    std::vector<SignalPoint> points = history.Points(kHarbourMac, kStart + 1h);
    EXPECT_EQ(points.size(), CStationSignalHistory::kMaxPointsPerStation);
    EXPECT_EQ(points.back().when, kStart + 1h);
}

TEST(StationSignalHistory, HundredsOfBssidsKeepTheMostRecentlyHeard) {
    CStationSignalHistory history;
    constexpr int kShown = 500;
    for (int index = 0; index < kShown; ++index) {
        // Stations are heard one millisecond apart, so a higher index means heard more recently.
        // All 500 fit in half a second, so none leaves by age. The signal cycles from -50 to -89
        // and so doesn't follow the order of hearing.
        history.Add(macOf(index), -50 - index % 40, kStart + std::chrono::milliseconds(index));
    }
    EXPECT_EQ(history.StationCount(), CStationSignalHistory::kMaxStations);
    HistoryClock::time_point now = kStart + 1s;
    EXPECT_FALSE(history.Points(macOf(kShown - 1), now).empty());
    // The survivors are the last kMaxStations indices. This is the lowest of them, checked because
    // an eviction that went one too far would remove it first.
    EXPECT_FALSE(
        history.Points(macOf(kShown - static_cast<int>(CStationSignalHistory::kMaxStations)), now)
            .empty());
    EXPECT_TRUE(history.Points(macOf(0), now).empty());
    // Heard again, an early station comes back and pushes out the least recent one.
    std::string leastRecent = macOf(kShown - static_cast<int>(CStationSignalHistory::kMaxStations));
    // The table is full at this point, so adding the station must evict exactly one other: the
    // count stays at the cap and the lowest surviving index goes.
    history.Add(macOf(0), -55, now);
    EXPECT_EQ(history.StationCount(), CStationSignalHistory::kMaxStations);
    EXPECT_FALSE(history.Points(macOf(0), now).empty());
    EXPECT_TRUE(history.Points(leastRecent, now).empty());
}

TEST(StationSignalHistory, DescribesTheSignalForATip) {
    HistoryClock::time_point now = kStart + 10min;
    // No points give an empty text, without even the heading.
    EXPECT_EQ(CStationSignalHistory::Describe({}, now), "");

    std::vector<SignalPoint> points;
    for (int i = 0; i < 8; ++i) {
        // Oldest first, 10 s and 4 dB apart: the first point is -80 at 90 s ago, the eighth -52 at
        // 20 s ago.
        points.push_back({now - std::chrono::seconds(90 - 10 * i), -80 + 4 * i});
    }
    std::string text = CStationSignalHistory::Describe(points, now);
    EXPECT_NE(text.find("Signal over the last 10 minutes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lowest -80 dBm, highest -52 dBm"), std::string::npos) << text;
    // The latest values come first, with their age; only six are listed.
    EXPECT_NE(text.find("\n-52 dBm, 20 s ago\n-56 dBm, 30 s ago"), std::string::npos) << text;
    // The six listed values run from -52 down to -72, so -76 is the first one left out. Searching
    // for -80 would prove nothing, because the summary line holds "-80 dBm," as well.
    EXPECT_EQ(text.find("-76 dBm,"), std::string::npos) << text;
    // Rising signal, rising bars: the weakest bar starts, a stronger one ends the sparkline.
    std::string line = text.substr(text.find('\n') + 1);
    // The sparkline is the second line of the text, between the first and the second line break.
    line = line.substr(0, line.find('\n'));
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(line.rfind("\u2583", 0), 0u) << line;
    // Sizes are in bytes and a bar character takes three in UTF-8, so eight points make 24 bytes.
    // The last bar is therefore the final three bytes.
    EXPECT_EQ(line.size(), 8u * std::string("\u2581").size()) << line;
    EXPECT_NE(line.substr(line.size() - 3), "\u2583") << line;

    // The list starts from the back of the vector, so this point's age of 120 s is the one printed
    // first, split into minutes and seconds.
    points.push_back({now - 2min, 0});
    points.front().when = now - 125s;
    EXPECT_NE(CStationSignalHistory::Describe(points, now).find("2 min 0 s ago"),
              std::string::npos);
}

// INT_MAX minus INT_MIN doesn't fit in an int, so the scaling to bars has to cope with a range
// wider than the type of the values. The values are still printed unchanged in the summary.
TEST(StationSignalHistory, HostileSignalsStayWithinTheBarsAndAWidth) {
    std::vector<SignalPoint> points;
    for (int i = 0; i < 500; ++i) {
        points.push_back({kStart + std::chrono::seconds(i), i % 2 == 0 ? INT_MIN : INT_MAX});
    }
    std::string text = CStationSignalHistory::Describe(points, kStart + 500s);
    std::string line = text.substr(text.find('\n') + 1);
    line = line.substr(0, line.find('\n'));
    // The sparkline stops at 60 bars however many points there are: 500 points give 60 characters,
    // or 180 bytes.
    EXPECT_EQ(line.size(), 60u * std::string("\u2581").size()) << line;
    EXPECT_NE(text.find("lowest -2147483648 dBm, highest 2147483647 dBm"), std::string::npos);
}

}  // namespace
