#pragma once
// The program's preferences: plain 32-bit values under the application key, each read with its
// default at every use. This is what the Preferences dialog and `tarvelo prefs` edit.
#include <cstdint>

class AppProfile;
class CPoll;

struct PreferenceValues {
    int intervalSeconds = 10;
    bool showDbm = false;
    bool activeScan = false;
    int scanBand = 0;   // 0 a/b/g, 1 a, 2 b/g, 3 b
    int powerSave = 0;  // 0 max. performance, 1 good performance, 2 max. power save
    bool operator==(const PreferenceValues&) const = default;
};

class CPreferences {
public:
    static constexpr const char* kPollingInterval = "Polling Interval";
    static constexpr const char* kDbmPercent = "dBm-Percent";
    static constexpr const char* kActive = "Active";
    static constexpr const char* kScanBand = "Scan-Band";
    static constexpr const char* kPowerSave = "Power-Save";
    static constexpr const char* kUtilization = "Utilization";
    static constexpr uint32_t kDefaultIntervalMs = 10000;
    static constexpr uint32_t kDefaultUtilization = 3;
    static constexpr int kMinIntervalSeconds = 5;
    static constexpr int kMaxIntervalSeconds = 100;
    static constexpr int kMillisecondsPerSecond = 1000;
    static constexpr int kScanBandCount = 4;
    static constexpr int kPowerSaveCount = 3;

    explicit CPreferences(AppProfile& profile);

    // What the dialog shows when it opens; absent values give the defaults.
    PreferenceValues Load() const;
    // What "&Defaults" puts into the dialog (active scanning included).
    static PreferenceValues Defaults();
    // Stores the values (an interval below 5 s as 5 s) and tells the poller, when there is one,
    // the new interval. Returns the values as stored.
    PreferenceValues Apply(const PreferenceValues& values, CPoll* poller);
    // The divisor of the full-utilisation rate; nothing in the program writes it.
    uint32_t Utilization() const;

private:
    AppProfile& m_profile;
};
