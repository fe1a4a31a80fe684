// The recording file, the replay of a recorded conversation, and reply decoding that refuses
// messages which are not what they claim.
#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <cstdio>

#include "NetlinkMessageKit.h"
#include "NetlinkRecording.h"
#include "Nl80211Replies.h"
#include "Nl80211Requests.h"
#include "RecordingTransport.h"
#include "ReplayTransport.h"

namespace {

using namespace nltest;
using nl80211::NetlinkExchange;
using nl80211::NetlinkRecording;
using nl80211::Nl80211Replies;
using nl80211::Recording;
using nl80211::ReplayTransport;

const nl80211::Nl80211Requests kRequests(kFamily);

TEST(NetlinkRecording, WhatTheRecorderWritesTheReplayServes) {
    ScriptedTransport card;
    Bytes scanReply = bssReply({{1, 2, 3, 4, 5, 6}, 2412, 1, -40, ssidElement("A"), {}});
    card.answer(NL80211_CMD_GET_SCAN, {scanReply, scanReply});
    card.answer(NL80211_CMD_CONNECT, {}, -EALREADY);

    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    {
        nl80211::RecordingTransport recorder(card, file);
        EXPECT_EQ(recorder.familyId(), kFamily);
        recorder.exchange(kRequests.getScan(kIfindex));
        recorder.exchange(kRequests.connect(kIfindex, {}));
    }
    std::fclose(file);
    std::string recorded(text, size);
    std::free(text);

    auto load = NetlinkRecording::parse(recorded);
    ASSERT_TRUE(load.recording) << load.error;
    ReplayTransport replay(std::move(*load.recording));
    EXPECT_EQ(replay.familyId(), kFamily);
    NetlinkExchange scan = replay.exchange(kRequests.getScan(kIfindex));
    EXPECT_EQ(scan.error, 0);
    EXPECT_EQ(scan.replies, (std::vector<Bytes>{scanReply, scanReply}));
    EXPECT_EQ(replay.exchange(kRequests.connect(kIfindex, {})).error, -EALREADY);
}

TEST(NetlinkRecording, HostileTextIsRefusedWithItsLine) {
    std::string request = "> " + std::string("1400000005000503000000000000000005010000");
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "the recording is empty"},
        {"wrong magic", "hello\n", "line 1: not an nl80211 recording"},
        {"no family", "tarvelo-nl80211-recording 1\n", "line 1: no 'family' line"},
        {"family twice", "tarvelo-nl80211-recording 1\nfamily 28\nfamily 28\n", "line 3: a second"},
        {"family out of range", "tarvelo-nl80211-recording 1\nfamily 70000\n",
         "line 2: the family"},
        {"odd hex", "tarvelo-nl80211-recording 1\nfamily 28\n> 123\n", "line 3: not an even"},
        {"not hex", "tarvelo-nl80211-recording 1\nfamily 28\n> zz\n", "line 3: not an even"},
        {"length field lies",
         "tarvelo-nl80211-recording 1\nfamily 28\n> 1500000005000503000000000000000005010000\n",
         "line 3: not a whole netlink message"},
        {"too short for a header", "tarvelo-nl80211-recording 1\nfamily 28\n> 0400\n",
         "line 3: not a whole netlink message"},
        {"reply outside", "tarvelo-nl80211-recording 1\nfamily 28\n< " + request.substr(2) + "\n",
         "line 3: a reply outside"},
        {"unterminated", "tarvelo-nl80211-recording 1\nfamily 28\n" + request + "\n",
         "line 3: the last exchange has no '=' line"},
        {"positive error", "tarvelo-nl80211-recording 1\nfamily 28\n" + request + "\n= 5\n",
         "line 4: the ending error"},
        {"unknown line", "tarvelo-nl80211-recording 1\nfamily 28\n? x\n", "line 3: expected"},
        {"overlong line",
         "tarvelo-nl80211-recording 1\nfamily 28\n> " + std::string(140000, '0') + "\n",
         "line 3: line too long"},
    };
    for (const Case& c : cases) {
        auto load = NetlinkRecording::parse(c.text);
        EXPECT_FALSE(load.recording) << c.name;
        EXPECT_EQ(load.error.rfind(c.error, 0), 0u) << c.name << ": " << load.error;
    }
    auto fine = NetlinkRecording::parse("tarvelo-nl80211-recording 1\n# a note\nfamily none\n\n" +
                                        request + "\n= -2\n");
    ASSERT_TRUE(fine.recording) << fine.error;
    EXPECT_FALSE(fine.recording->family);
    EXPECT_EQ(fine.recording->exchanges.at(0).result.error, -2);
}

// A conversation: the card idle, a scan, a connect, then a disconnect.
Recording conversation() {
    auto exchange = [](Bytes request, std::vector<Bytes> replies, int error = 0) {
        return nl80211::RecordedExchange{std::move(request), {error, std::move(replies)}};
    };
    Bytes idle = interfaceReply("wlan0", NL80211_IFTYPE_STATION);
    Bytes joined = interfaceReply("wlan0", NL80211_IFTYPE_STATION, "Home", 2437);
    Recording recording;
    recording.family = kFamily;
    recording.exchanges = {
        exchange(kRequests.dumpInterfaces(), {idle}),
        exchange(kRequests.triggerScan(kIfindex), {}),
        exchange(kRequests.getScan(kIfindex),
                 {bssReply({{1}, 2437, 1, -40, ssidElement("Home"), {}})}),
        exchange(kRequests.connect(kIfindex, {}), {}),
        exchange(kRequests.dumpInterfaces(), {joined}),
        exchange(kRequests.disconnect(kIfindex), {}),
        exchange(kRequests.dumpInterfaces(), {idle}),
    };
    return recording;
}

TEST(ReplayTransport, QueriesAreAnsweredFromTheSectionTheChangesReached) {
    ReplayTransport replay(conversation());
    auto ssidNow = [&] {
        auto result = replay.exchange(kRequests.dumpInterfaces());
        return result.replies.empty() ? std::string("?")
                                      : Nl80211Replies::interface(result.replies[0])->ssid;
    };
    EXPECT_EQ(ssidNow(), "");
    EXPECT_EQ(ssidNow(), "");
    // A command the section has not heard yet is answered as it was last.
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).error, -EOPNOTSUPP);
    EXPECT_EQ(replay.exchange(kRequests.triggerScan(kIfindex)).error, 0);
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).replies.size(), 1u);
    // A change out of turn repeats its last answer and moves nothing.
    EXPECT_EQ(replay.exchange(kRequests.triggerScan(kIfindex)).error, 0);
    EXPECT_EQ(replay.exchange(kRequests.disconnect(kIfindex)).error, -EOPNOTSUPP);
    EXPECT_EQ(ssidNow(), "");
    EXPECT_EQ(replay.exchange(kRequests.connect(kIfindex, {})).error, 0);
    EXPECT_EQ(ssidNow(), "Home");
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).replies.size(), 1u);
    EXPECT_EQ(replay.exchange(kRequests.disconnect(kIfindex)).error, 0);
    EXPECT_EQ(ssidNow(), "");
    EXPECT_EQ(replay.exchange(Bytes{1, 2, 3}).error, -EINVAL);
}

TEST(Nl80211Replies, MessagesThatAreNotWhatTheyClaimDecodeToNothing) {
    Bytes good = stationReply(-50, 1, 2, 3, 4);
    ASSERT_TRUE(Nl80211Replies::station(good));
    EXPECT_EQ(Nl80211Replies::station(good)->signalDbm, -50);

    Bytes cut(good.begin(), good.end() - 8);
    EXPECT_FALSE(Nl80211Replies::station(cut));
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(Nl80211Replies::station(longer));
    Bytes errorType = good;
    errorType[4] = NLMSG_ERROR;
    EXPECT_FALSE(Nl80211Replies::station(errorType));
    // Station data where a BSS was expected.
    EXPECT_FALSE(Nl80211Replies::bss(good));
    EXPECT_FALSE(Nl80211Replies::interface(Bytes(16, 0)));

    // An attribute whose length runs past the message: the attribute walk stops at it.
    Bytes lying = interfaceReply("wlan0", NL80211_IFTYPE_STATION);
    lying[NLMSG_HDRLEN + GENL_HDRLEN] = 0xF0;
    EXPECT_FALSE(Nl80211Replies::interface(lying));

    // A u32 attribute carrying one byte is not read as four.
    Bytes shortPs = powerSaveReply(true);
    shortPs[NLMSG_HDRLEN + GENL_HDRLEN] = 5;
    EXPECT_FALSE(Nl80211Replies::powerSaveEnabled(shortPs));
}

}  // namespace
