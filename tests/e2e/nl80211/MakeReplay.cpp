// Writes the conversation the end-to-end tests replay: a card idle among four networks, a scan,
// a connect to HomeNet and a disconnect, each step's queries answered as a real card would.
#include <linux/nl80211.h>

#include <cstdio>

#include "NetlinkMessageKit.h"
#include "NetlinkRecording.h"
#include "Nl80211Requests.h"

namespace {

using namespace nltest;

// Writes a fixed list of request and reply pairs as text to the file named on the command line.
// networks() describes the access points, Writer::queries() turns them and the other answers into
// one full round of queries, and main() puts such a round before and after each of the scan,
// connect and disconnect requests. The associated flag runs through the whole round, so the
// interface, scan, survey and station answers agree on whether the card is joined.
const sim::MacAddress kHomeAp{0x00, 0x1C, 0x10, 0x00, 0x00, 0x01};
constexpr uint32_t kHomeFrequency = 2437;

std::vector<Network> networks(bool associated) {
    Network home{kHomeAp,
                 kHomeFrequency,
                 0x0001,
                 -45,
                 join({ssidElement("HomeNet"), ratesElement(kRatesG), dsElement(6),
                       htCapabilitiesElement()}),
                 std::nullopt};
    // Home carries a status only while joined; the other networks keep nullopt in both states.
    if (associated) {
        home.status = NL80211_BSS_STATUS_ASSOCIATED;
    }
    Network office{{0x00, 0x1C, 0x10, 0x00, 0x00, 0x02},
                   5180,
                   0x0011,
                   -60,
                   join({ssidElement("Office"), ratesElement(kRatesA), rsnElement({2})}),
                   std::nullopt};
    Network lab{{0x00, 0x1C, 0x10, 0x00, 0x00, 0x03},
                2412,
                0x0011,
                -70,
                join({ssidElement("Lab"), ratesElement(kRatesB), dsElement(1)}),
                std::nullopt};
    Network peers{{0x02, 0x1C, 0x10, 0x00, 0x00, 0x04},
                  2462,
                  0x0002,
                  -75,
                  join({ssidElement("Peers"), ratesElement(kRatesB), dsElement(11)}),
                  std::nullopt};
    return {home, office, lab, peers};
}

struct Writer {
    std::FILE* file;
    nl80211::Nl80211Requests requests{kFamily};

    void exchange(const Bytes& request, std::vector<Bytes> replies, int error = 0) {
        std::fputs(
            nl80211::NetlinkRecording::formatExchange(request, {error, std::move(replies)}).c_str(),
            file);
    }

    // What the card answers to every query while in one state.
    void queries(bool associated) {
        exchange(
            requests.dumpInterfaces(),
            {associated ? interfaceReply("wlan0", NL80211_IFTYPE_STATION, "HomeNet", kHomeFrequency)
                        : interfaceReply("wlan0", NL80211_IFTYPE_STATION)});
        std::vector<Bytes> scan;
        for (const Network& network : networks(associated)) {
            scan.push_back(bssReply(network));
        }
        exchange(requests.getScan(kIfindex), scan);
        exchange(requests.getRegulatory(), {regulatoryReply("DE")});
        exchange(requests.getPowerSave(kIfindex), {powerSaveReply(false)});
        // The entry for 2437 follows associated, while the one for 5180, Office's frequency, gets
        // false in both states.
        exchange(requests.getSurvey(kIfindex),
                 {surveyReply(kHomeFrequency, -92, associated), surveyReply(5180, -95, false)});
        if (associated) {
            exchange(requests.getStation(kIfindex, kHomeAp.data()),
                     {stationReply(-45, 1200, 3400, 150000, 2900000, 12, 1)});
        } else {
            // An idle card has no station to report, so the query ends with -ENOENT and no reply
            // message, not with an empty success.
            exchange(requests.getStation(kIfindex, kHomeAp.data()), {}, -ENOENT);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-nl80211-replay OUTPUT\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    Writer writer{file};
    // The header goes in before the first exchange, made for the same kFamily that Writer's
    // requests use.
    std::fputs(nl80211::NetlinkRecording::header(kFamily).c_str(), file);
    writer.queries(false);
    writer.exchange(writer.requests.triggerScan(kIfindex), {});
    writer.queries(false);
    writer.exchange(writer.requests.connect(kIfindex, {}), {});
    writer.queries(true);
    writer.exchange(writer.requests.disconnect(kIfindex), {});
    writer.queries(false);
    // fclose writes out what stdio still buffers, so a full disk may show up only here; its result
    // decides the exit code.
    return std::fclose(file) == 0 ? 0 : 1;
}
