#include "MonitorCommand.h"

#include <signal.h>
#include <time.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "MonitorEvents.h"
#include "ProfilesWatch.h"
#include "StationMngr.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A change shows within two looks at most.
constexpr auto kLookPeriod = std::chrono::seconds(1);
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kMaxIntervalSeconds = 86400;

constexpr const char* kHelp =
    "Usage: tarvelo monitor [--json] [--interval SECONDS]\n"
    "\n"
    "Follows the adapter until interrupted (Ctrl+C or SIGTERM). The first line is the current\n"
    "state; then one line per change, at most a second or two after it:\n"
    "  associated        the adapter joined a network\n"
    "  disconnected      the adapter left its network\n"
    "  roamed            the adapter moved to another access point of the same network\n"
    "  adapter-gone      the adapter stopped answering or was unplugged\n"
    "  adapter-back      the adapter answers again\n"
    "  scan-done         a scan (started by any program) ended\n"
    "  profiles-changed  the stored profiles changed (by pelmora or another tarvelo)\n"
    "and a sample line (signal, link quality, throughput) every SECONDS (default 10).\n"
    "Plain lines start with the local time; --json writes one JSON object per line\n"
    "(docs/json.md).\n";

class Monitor {
public:
    Monitor(CliSession& session, FILE* out, bool asJson, int intervalSeconds)
        : m_session(session),
          m_out(out),
          m_asJson(asJson),
          m_interval(std::chrono::seconds(intervalSeconds)),
          m_profiles(session.registry()),
          m_events(Look()) {}

    // Until a signal of `stopSignals` arrives.
    void Run(const sigset_t& stopSignals) {
        PrintState();
        auto nextSample = Clock::now() + m_interval;
        while (!WaitForStop(stopSignals, kLookPeriod)) {
            MonitorReading now = Look();
            for (MonitorEvent event : m_events.Next(now, m_profiles.Changed())) {
                PrintEvent(event);
            }
            if (Clock::now() >= nextSample) {
                PrintSample();
                nextSample += m_interval;
            }
        }
    }

private:
    MonitorReading Look() {
        MonitorReading reading;
        auto scan = CStationMngr::ReadScan(m_session.app().Link());
        if (scan->link == LinkState::NoAnswer) {
            return reading;
        }
        reading.adapterPresent = true;
        reading.associated = scan->link == LinkState::Associated;
        if (scan->tableRead) {
            reading.scanning = ScanTable(scan->table).Scanning();
        }
        if (reading.associated) {
            reading.ssid = m_session.CurrentNetName();
            reading.bssid = bssidText(scan->association.bssid);
        }
        // Per second, so that the sample's throughput is the poller's own.
        m_session.app().Poller()->SampleNow();
        return reading;
    }

    static bool WaitForStop(const sigset_t& stopSignals, std::chrono::seconds period) {
        timespec timeout{static_cast<time_t>(period.count()), 0};
        return ::sigtimedwait(&stopSignals, nullptr, &timeout) > 0;
    }

    void PrintState() { Print("state", LinkFields(m_events.Last())); }

    void PrintEvent(MonitorEvent event) {
        json fields = json::object();
        if (event == MonitorEvent::Associated || event == MonitorEvent::Roamed) {
            fields = LinkFields(m_events.Last());
        }
        Print(monitorEventName(event), fields);
    }

    void PrintSample() {
        CPelmoraApp& app = m_session.app();
        json fields = {{"receiveKBps", app.LastReceiveRate()},
                       {"transmitKBps", app.LastTransmitRate()}};
        Print("sample", fields);
    }

    static json LinkFields(const MonitorReading& reading) {
        json fields = {{"adapterPresent", reading.adapterPresent},
                       {"associated", reading.associated}};
        fields["ssid"] = reading.associated ? json(reading.ssid) : json(nullptr);
        fields["bssid"] = reading.associated ? json(reading.bssid) : json(nullptr);
        return fields;
    }

    void Print(const char* event, const json& fields) {
        if (m_asJson) {
            json line = {{"schema", 1}, {"event", event}, {"time", utcTimeText()}};
            line.update(fields);
            std::fprintf(m_out, "%s\n",
                         line.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        } else {
            std::fprintf(m_out, "%s %s%s\n", localTimeText().c_str(), event,
                         plainFields(fields).c_str());
        }
        std::fflush(m_out);
    }

    static std::string plainFields(const json& fields) {
        std::string text;
        for (const auto& [key, value] : fields.items()) {
            std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
            text += " " + key + "=" + platform::printableText(shown);
        }
        return text;
    }

    static std::string bssidText(const std::array<uint8_t, 6>& bssid) {
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1],
                      bssid[2], bssid[3], bssid[4], bssid[5]);
        return text;
    }

    static std::string timeText(bool utc) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        tm parts{};
        if (utc) {
            ::gmtime_r(&now.tv_sec, &parts);
        } else {
            ::localtime_r(&now.tv_sec, &parts);
        }
        char text[32];
        std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &parts);
        char withMillis[48];
        constexpr long kNanosPerMilli = 1000000;
        std::snprintf(withMillis, sizeof withMillis, utc ? "%s.%03ldZ" : "%s.%03ld", text,
                      now.tv_nsec / kNanosPerMilli);
        return withMillis;
    }
    static std::string utcTimeText() { return timeText(true); }
    static std::string localTimeText() { return timeText(false); }

    CliSession& m_session;
    FILE* m_out;
    bool m_asJson;
    std::chrono::seconds m_interval;
    ProfilesWatch m_profiles;
    MonitorEvents m_events;
};

}  // namespace

int runMonitorCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {"interval"});
    if (options.has("help")) {
        std::fputs(kHelp, out);
        return kExitOk;
    }
    options.expectPositional(0, 0);
    int interval =
        options.intValue("interval", 1, kMaxIntervalSeconds).value_or(kDefaultIntervalSeconds);
    // Blocked before any thread starts, so that every thread leaves them to the wait below and
    // an interrupt ends the monitor cleanly, within a look.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::optional<CliSession> session;
    // An adapter that is not there yet is followed until it comes.
    if (!openSession(session, {}, err, false)) {
        return kExitFailure;
    }
    session->app().Poller()->Begin();
    Monitor(*session, out, options.has("json"), interval).Run(stopSignals);
    return kExitOk;
}

}  // namespace cli
