#include "MonitorCommand.h"

#include <signal.h>
#include <stdio_ext.h>
#include <time.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "JsonValues.h"
#include "LinkEventDetector.h"
#include "ProfilesWatch.h"
#include "RecordFields.h"
#include "StationMngr.h"
#include "StatsReport.h"
#include "StatusReport.h"
#include "contract/ScanTable.h"
#include "platform/PrintableText.h"
#include "platform/StopSignals.h"

namespace cli {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A change shows within two looks at most.
constexpr auto kLookPeriod = std::chrono::seconds(1);
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kMaxIntervalSeconds = 86400;

// Typed fields without the page texts: a line per event stays short.
json withoutTexts(json fields) {
    fields.erase("schema");
    fields.erase("text");
    return fields;
}

std::string shown(const json& value, const char* unit = "") {
    if (value.is_null()) {
        return "-";
    }
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return platform::printableText(text) + unit;
}

class Monitor {
public:
    Monitor(CliSession& session, FILE* out, bool asJson, int intervalSeconds)
        : m_session(session),
          m_out(out),
          m_asJson(asJson),
          m_interval(std::chrono::seconds(intervalSeconds)),
          m_profiles(session.registry()),
          m_events(Look()) {}

    // Until a signal of `stopSignals` arrives or a line cannot be written.
    void Run(const sigset_t& stopSignals) {
        PrintState();
        auto nextSample = Clock::now() + m_interval;
        while (m_writeError == 0 && !WaitForStop(stopSignals, kLookPeriod)) {
            LinkReading now = Look();
            for (LinkEvent event : m_events.Next(now, m_profiles.Changed())) {
                PrintEvent(event);
            }
            if (Clock::now() >= nextSample) {
                PrintSample();
                nextSample += m_interval;
            }
        }
    }

    // The errno of the write that ended the monitor; 0 when none failed.
    int WriteError() const { return m_writeError; }

private:
    // One scan-table read (link, access point, scan state) and one counter sample, so that the
    // stations and the throughput stay as current as the windows keep them.
    LinkReading Look() {
        LinkReading reading;
        CPelmoraApp& app = m_session.app();
        auto scan = CStationMngr::ReadScan(app.Link());
        if (scan->link == LinkState::NoAnswer) {
            return reading;
        }
        app.Stations()->ApplyScan(scan);
        reading.adapterPresent = true;
        reading.associated = scan->link == LinkState::Associated;
        if (scan->tableRead) {
            reading.scanning = contract::ScanTable(record::whole(scan->table)).scanning();
        }
        if (reading.associated) {
            reading.ssid = m_session.CurrentNetName();
            reading.bssid = colonMac(scan->association.bssid);
        }
        app.Poller()->SampleNow();
        return reading;
    }

    static bool WaitForStop(const sigset_t& stopSignals, std::chrono::seconds period) {
        timespec timeout{static_cast<time_t>(period.count()), 0};
        return ::sigtimedwait(&stopSignals, nullptr, &timeout) > 0;
    }

    void PrintState() {
        json fields = {{"adapterPresent", m_events.Last().adapterPresent}};
        if (m_events.Last().adapterPresent) {
            if (auto report = readStatusReport(m_session)) {
                fields.update(withoutTexts(statusJson(*report)));
            }
        }
        Print("state", fields, StateText(fields));
    }

    void PrintEvent(LinkEvent event) {
        const LinkReading& now = m_events.Last();
        json fields = json::object();
        std::string text;
        if (event == LinkEvent::Associated || event == LinkEvent::Roamed) {
            fields = {{"ssid", now.ssid}, {"bssid", now.bssid}};
            text = event == LinkEvent::Associated
                       ? " with " + shown(fields["ssid"]) + " (" + now.bssid + ")"
                       : " to " + now.bssid + " (" + shown(fields["ssid"]) + ")";
        }
        Print(linkEventName(event), fields, text);
    }

    // Nothing to sample while the adapter is away.
    void PrintSample() {
        if (!m_events.Last().adapterPresent) {
            return;
        }
        auto report = readStatsFromLastSamples(m_session);
        if (!report) {
            return;
        }
        json fields = withoutTexts(statsJson(*report));
        std::string text = " signal " + shown(fields["signalDbm"], " dBm") + ", quality " +
                           shown(fields["linkQualityPercent"], "%") + ", SNR " +
                           shown(fields["snrDb"], " dB") + ", rate " +
                           shown(fields["networkRateMbps"], " Mbps") + ", receiving " +
                           shown(fields["receiveKBps"], " KB/s") + ", sending " +
                           shown(fields["transmitKBps"], " KB/s");
        Print("sample", fields, text);
    }

    static std::string StateText(const json& fields) {
        if (!fields["adapterPresent"].get<bool>()) {
            return " no adapter";
        }
        if (!fields.value("associated", false)) {
            return " not associated";
        }
        return " associated with " + shown(fields["ssid"]) + " (" + shown(fields["bssid"]) +
               "), channel " + shown(fields["channel"]) + ", signal " +
               shown(fields["signalDbm"], " dBm");
    }

    void Print(const char* event, const json& fields, const std::string& text) {
        errno = 0;
        if (m_asJson) {
            json line = {{"schema", kJsonSchema}, {"event", event}, {"time", utcTimeText()}};
            line.update(fields);
            std::fprintf(m_out, "%s\n",
                         line.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        } else {
            std::fprintf(m_out, "%s %s%s\n", localTimeText().c_str(), event, text.c_str());
        }
        // A full disk or the file size limit: lines that go nowhere are not worth watching for.
        if ((std::fflush(m_out) != 0 || std::ferror(m_out) != 0) && m_writeError == 0) {
            m_writeError = errno != 0 ? errno : EIO;
        }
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
    LinkEventDetector m_events;
    int m_writeError = 0;
};

}  // namespace

int runMonitorCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {"interval"});
    options.expectPositional(0, 0);
    int interval =
        options.intValue("interval", 1, kMaxIntervalSeconds).value_or(kDefaultIntervalSeconds);
    // Blocked before any thread starts, so that every thread leaves them to the wait below and
    // an interrupt ends the monitor cleanly, within a look.
    sigset_t stopSignals = platform::blockStopSignals();
    std::optional<CliSession> session;
    // An adapter that is not there yet is followed until it comes.
    if (!openSession(session, {}, err, false)) {
        return kExitFailure;
    }
    session->app().Poller()->Begin();
    Monitor monitor(*session, out, options.has("json"), interval);
    monitor.Run(stopSignals);
    if (int error = monitor.WriteError()) {
        std::fprintf(err, "tarvelo: cannot write the output: %s\n", std::strerror(error));
        // Said here; what is left of the output is dropped, so it is not said again at exit.
        __fpurge(out);
        std::clearerr(out);
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace cli
