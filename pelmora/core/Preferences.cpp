/*
 * Converts between the stored 32-bit values and PreferenceValues. The object keeps only a
 * reference to the profile, so Load shows what the store holds at that moment. The interval is
 * stored in milliseconds and handled in seconds.
 */
#include "Preferences.h"

#include <algorithm>

#include "AppProfile.h"
#include "Poll.h"

CPreferences::CPreferences(AppProfile& profile) : m_profile(profile) {}

PreferenceValues CPreferences::Load() const {
    PreferenceValues values;
    // Whole-number division drops the remainder, so a stored 7500 loads as 7.
    values.intervalSeconds = static_cast<int>(
        m_profile.getInt("", kPollingInterval, kDefaultIntervalMs) / kMillisecondsPerSecond);
    values.showDbm = m_profile.getInt("", kDbmPercent, 0) != 0;
    values.activeScan = m_profile.getInt("", kActive, 0) != 0;
    values.scanBand = static_cast<int>(m_profile.getInt("", kScanBand, 0));
    values.powerSave = static_cast<int>(m_profile.getInt("", kPowerSave, 0));
    return values;
}

// An empty store loads with active scanning off, so these values differ from that result in one
// field.
PreferenceValues CPreferences::Defaults() {
    PreferenceValues values;
    values.activeScan = true;
    return values;
}

PreferenceValues CPreferences::Apply(const PreferenceValues& values, CPoll* poller) {
    PreferenceValues stored = values;
    // An interval of 3 becomes 5 and is stored as 5000; the poller and the caller get 5 too.
    stored.intervalSeconds = std::max(values.intervalSeconds, kMinIntervalSeconds);
    m_profile.writeInt("", kPollingInterval,
                       static_cast<uint32_t>(stored.intervalSeconds * kMillisecondsPerSecond));
    m_profile.writeInt("", kActive, stored.activeScan ? 1 : 0);
    m_profile.writeInt("", kPowerSave, static_cast<uint32_t>(stored.powerSave));
    m_profile.writeInt("", kScanBand, static_cast<uint32_t>(stored.scanBand));
    m_profile.writeInt("", kDbmPercent, stored.showDbm ? 1 : 0);
    if (poller != nullptr) {
        poller->SetInterval(stored.intervalSeconds);
    }
    return stored;
}

uint32_t CPreferences::Utilization() const {
    return m_profile.getInt("", kUtilization, kDefaultUtilization);
}
