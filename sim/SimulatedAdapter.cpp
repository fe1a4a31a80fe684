/*
 * Runs the simulated radio parts behind one mutex and one model time, now_. Entry points that
 * touch the model take the lock and, where the result depends on time, first walk the model up to
 * the clock in short steps; the private helpers expect the lock to be held already. A step credits
 * traffic, then updates the link, then the scanner, and hands what happened to the trace generator
 * as events. Requests, trace reads and control commands then work on the state so reached.
 */
#include "SimulatedAdapter.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/LittleEndian.h"

namespace sim {

using contract::OidStatus;
namespace {

constexpr size_t kWordBytes = 4;

std::string hexText(const std::vector<uint8_t>& bytes) {
    std::ostringstream text;
    // The cast makes the stream print a number, as it would print a uint8_t as a character. The
    // width lasts for one insertion, so it is set again for each byte: 0x0A 0xFF gives "0aff".
    for (uint8_t byte : bytes) {
        text << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(byte);
    }
    return text.str();
}

const char* phyName(PhyType phy) {
    switch (phy) {
        case PhyType::A:
            return "a";
        case PhyType::B:
            return "b";
        case PhyType::G:
            return "g";
    }
    return "?";
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here.
// startupError_ must stay declared before modem_, which receives it, and the parts before
// variables_, which is built from them. The callback captures this and reads now_, which is set
// only after variables_, so it must not run during construction.
SimulatedAdapter::SimulatedAdapter(const Scenario& scenario, const SimClock& clock,
                                   std::unique_ptr<EepromStore> eeprom, bool answersPrivateRequest)
    : clock_(clock),
      scenario_(scenario),
      answersPrivateRequest_(answersPrivateRequest),
      settings_(scenario.adapter),
      world_(scenario.cells),
      scan_(scenario.timing.scanDuration),
      association_(scenario.timing, scenario.adapter.mac, scenario.adapter.channel),
      counters_(scenario.traffic),
      modem_(scenario.modem, scenario.adapter, std::move(eeprom), startupError_),
      trace_(scenario.trace, clock.now()),
      variables_(parts(),
                 [this](TraceTrigger trigger, uint32_t detail) { notify(trigger, detail); }),
      now_(clock.now()),
      poweredOn_(clock.now()) {}

AdapterParts SimulatedAdapter::parts() {
    return AdapterParts{settings_, world_, scan_, association_, counters_, modem_};
}

TraceContext SimulatedAdapter::traceContext() const {
    const LinkState& link = association_.link();
    TraceContext context;
    context.linkUp = link.up;
    context.channel = link.up ? link.channel : association_.config().channel;
    if (link.up && link.cell) {
        // Signal stays 0 without a link, and also when the link is up without a cell of the world
        // behind it, since there is then no cell to measure.
        context.signalDbm = world_.signalAt(*link.cell, now_).value_or(0);
    }
    context.snrDb = variables_.currentSnr(now_);
    context.txBytes = counters_.txBytes();
    context.rxBytes = counters_.rxBytes();
    context.uptime = now_ - poweredOn_;
    context.cellsHeard = scan_.infrastructure().size() + scan_.adHoc().size();
    return context;
}

void SimulatedAdapter::notify(TraceTrigger trigger, uint32_t detail) {
    // The context is built at the moment of the event, so its messages carry the values that hold
    // right then. The detail travels as messageLength; link and scan events pass 0.
    TraceContext context = traceContext();
    context.messageLength = detail;
    trace_.onEvent(trigger, context);
}

void SimulatedAdapter::step(SimTime to) {
    const LinkState& link = association_.link();
    // Traffic for the interval is credited before now_ moves and before the link is updated, so it
    // uses the link and signal as they stood at the start of the step. After the update, a link
    // just lost would earn nothing for the time it was still up.
    if (link.up && link.cell) {
        if (auto signal = world_.signalAt(*link.cell, now_)) {
            counters_.carry(now_, to, TrafficCounters::qualityOf(*signal));
        }
    }
    now_ = to;
    int sensitivity = settings_.identity.sensitivityDbm;
    for (LinkEvent event : association_.update(now_, world_, settings_.domain, sensitivity)) {
        switch (event) {
            case LinkEvent::Associated:
                notify(TraceTrigger::Associated, 0);
                break;
            case LinkEvent::AssociationFailed:
                notify(TraceTrigger::AssociationFailed, 0);
                break;
            case LinkEvent::LinkLost:
                notify(TraceTrigger::LinkLost, 0);
                break;
        }
    }
    if (scan_.update(now_, world_, settings_.domain, sensitivity)) {
        notify(TraceTrigger::ScanFinished, 0);
    }
}

// Splits the elapsed time into steps of at most 250 ms, so that link changes and fades are seen
// near the time they happen. From 1000 to 1600 it steps to 1250, 1500 and 1600. A time that is not
// later than now_ changes nothing.
void SimulatedAdapter::advanceTo(SimTime now) {
    while (now_ < now) {
        step(std::min(now, now_ + kStep));
    }
}

void SimulatedAdapter::advance() {
    std::lock_guard<std::mutex> guard(mutex_);
    advanceTo(clock_.now());
}

// False means only that this driver does not answer the private request. A request that fails
// still returns true, with its status stored little-endian inside the request buffer.
bool SimulatedAdapter::handleOidRequest(uint8_t* oidRequest) {
    // Checked without the lock because the flag is set at construction and not changed afterwards.
    if (!answersPrivateRequest_) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    ++oidRequests_;
    advanceTo(clock_.now());
    OidStatus status = variables_.handle(oidRequest, now_);
    platform::storeLe32(oidRequest + varlayout::kStatus, static_cast<uint32_t>(status));
    return true;
}

bool SimulatedAdapter::readTrace(uint8_t* buffer, size_t length, size_t& written) {
    std::lock_guard<std::mutex> guard(mutex_);
    advanceTo(clock_.now());
    // Only whole words are delivered: a 10-byte buffer takes two words and reports 8 bytes
    // written. Under 4 bytes nothing is written, and the call still succeeds.
    std::vector<uint32_t> words(length / kWordBytes);
    size_t count = trace_.read(now_, traceContext(), words.data(), words.size());
    for (size_t i = 0; i < count; ++i) {
        platform::storeLe32(buffer + i * kWordBytes, words[i]);
    }
    written = count * kWordBytes;
    return true;
}

bool SimulatedAdapter::setCellPresent(std::string_view cell, bool present) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The time up to now is played out with the old presence first. The link and scanner notice
    // the change on a later step, not within this call.
    advanceTo(clock_.now());
    auto index = world_.find(cell);
    if (!index) {
        return false;
    }
    world_.setPresent(*index, present);
    return true;
}

bool SimulatedAdapter::fadeCell(std::string_view cell, int targetDbm, SimTime over) {
    std::lock_guard<std::mutex> guard(mutex_);
    advanceTo(clock_.now());
    auto index = world_.find(cell);
    if (!index) {
        return false;
    }
    // The fade starts at now_, which is why the model is brought up to the clock beforehand.
    world_.fadeTo(*index, targetDbm, now_, over);
    return true;
}

void SimulatedAdapter::setHardwareReady(bool ready) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Lives in settings_, so powerCycle discards it along with the other settings.
    settings_.identity.hardwareReady = ready;
}

void SimulatedAdapter::powerCycle() {
    std::lock_guard<std::mutex> guard(mutex_);
    advanceTo(clock_.now());
    // Settings, link, scan, counters and registers start again from the scenario. The world, the
    // trace queue and the request count are left alone, so removed or faded cells stay as they are
    // and unread trace words can still be read. Moving poweredOn_ restarts the uptime reported in
    // trace messages.
    settings_ = DeviceSettings(scenario_.adapter);
    scan_.reset();
    association_.reset(scenario_.adapter.channel);
    counters_.reset();
    modem_.resetRegisters();
    poweredOn_ = now_;
}

std::string SimulatedAdapter::describe() {
    std::lock_guard<std::mutex> guard(mutex_);
    advanceTo(clock_.now());
    using json = nlohmann::json;
    const LinkState& link = association_.link();
    const LinkConfig& config = association_.config();
    json state;
    state["timeMs"] = now_.count();
    state["hardwareReady"] = settings_.identity.hardwareReady;
    state["regulatoryDomain"] = settings_.domain.value();
    // ownCell marks a link that is up without a cell of the world. activeKey below is -1 when no
    // key is selected.
    state["link"] = {{"up", link.up},
                     {"ssid", link.ssid},
                     {"bssid", link.up ? formatMacAddress(link.bssid) : ""},
                     {"channel", link.channel},
                     {"phy", phyName(link.phy)},
                     {"ownCell", link.up && !link.cell},
                     {"signalDbm", traceContext().signalDbm},
                     {"snrDb", variables_.currentSnr(now_)}};
    state["config"] = {{"mode", static_cast<uint32_t>(config.mode)},
                       {"ssid", config.ssid},
                       {"channel", config.channel},
                       {"security", static_cast<uint32_t>(config.security)},
                       {"activeKey", config.activeKey ? static_cast<int>(*config.activeKey) : -1},
                       // Whether a passphrase is held, never the passphrase.
                       {"joinSecurity", static_cast<uint32_t>(config.joinKind)},
                       {"passphraseSet", !config.passphrase.empty()},
                       {"outcome", static_cast<uint32_t>(association_.outcome())},
                       {"joining", association_.trying()}};
    state["scan"] = {{"scanning", scan_.scanning()},
                     {"infrastructure", scan_.infrastructure().size()},
                     {"adHoc", scan_.adHoc().size()}};
    state["counters"] = {{"txBytes", counters_.txBytes()},
                         {"rxBytes", counters_.rxBytes()},
                         {"txFrames", counters_.txFrames()},
                         {"rxFrames", counters_.rxFrames()}};
    state["modem"] = {
        {"messages", modem_.messageCount()},
        {"lastMessage",
         modem_.recentMessages().empty() ? "" : hexText(modem_.recentMessages().back())}};
    state["requests"] = oidRequests_;
    state["trace"] = {{"pendingWords", trace_.pendingWords()},
                      {"droppedElements", trace_.droppedElements()}};
    // An indent of -1 keeps the text on one line. The replace handler matters because strings such
    // as an SSID may not be valid UTF-8, and the default handler would throw on them.
    return state.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace sim
