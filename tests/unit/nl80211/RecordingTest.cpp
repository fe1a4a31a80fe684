// The recording file, the replay of a recorded conversation, the keys kept out of both, and
// reply decoding that refuses messages which are not what they claim.
#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "NetlinkMessageKit.h"
#include "NetlinkRecording.h"
#include "Nl80211Replies.h"
#include "Nl80211Requests.h"
#include "RecordFile.h"
#include "RecordingTransport.h"
#include "ReplayTransport.h"
#include "SecretRedaction.h"
#include "TestSupport.h"

namespace {

using namespace nltest;
using nl80211::NetlinkExchange;
using nl80211::NetlinkRecording;
using nl80211::Nl80211Replies;
using nl80211::Recording;
using nl80211::ReplayTransport;

const nl80211::Nl80211Requests kRequests(kFamily);

// What a recorder writes for these exchanges.
std::string recordedText(nl80211::NetlinkTransport& card, const std::vector<Bytes>& requests) {
    // open_memstream fills in text and size when the stream is flushed or closed, so neither is
    // read before the fclose below. The inner block ends the recorder while its stream is still
    // open.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    {
        nl80211::RecordingTransport recorder(card, file);
        recorder.familyId();
        for (const Bytes& request : requests) {
            recorder.exchange(request);
        }
    }
    // Closing brings text and size up to date. The buffer outlives the stream and belongs to the
    // caller, hence the free once it is copied.
    std::fclose(file);
    std::string recorded(text, size);
    std::free(text);
    return recorded;
}

TEST(NetlinkRecording, WhatTheRecorderWritesTheReplayServes) {
    ScriptedTransport card;
    // The same reply is scripted twice so that the replay must return both: a repeated reply in a
    // dump is neither merged nor dropped.
    Bytes scanReply = bssReply({{1, 2, 3, 4, 5, 6}, 2412, 1, -40, ssidElement("A"), {}});
    card.answer(NL80211_CMD_GET_SCAN, {scanReply, scanReply});
    card.answer(NL80211_CMD_CONNECT, {}, -EALREADY);

    std::string recorded =
        recordedText(card, {kRequests.getScan(kIfindex), kRequests.connect(kIfindex, {})});

    auto load = NetlinkRecording::parse(recorded);
    ASSERT_TRUE(load.recording) << load.error;
    // The recording is moved out, so load.recording's contents must not be read after this.
    ReplayTransport replay(std::move(*load.recording));
    EXPECT_EQ(replay.familyId(), kFamily);
    NetlinkExchange scan = replay.exchange(kRequests.getScan(kIfindex));
    EXPECT_EQ(scan.error, 0);
    EXPECT_EQ(scan.replies, (std::vector<Bytes>{scanReply, scanReply}));
    EXPECT_EQ(replay.exchange(kRequests.connect(kIfindex, {})).error, -EALREADY);
}

TEST(NetlinkRecording, HostileTextIsRefusedWithItsLine) {
    // The first four bytes, 14000000, hold the message length in little-endian order: 0x14 is 20,
    // which is the number of bytes in this string. The case with a lying length differs only in
    // starting with 15, which claims 21 bytes.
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
    // Each case must give no recording and an error that starts with the expected text. rfind with
    // position 0 matches at the start only, so the expected text may leave off the end of the
    // message but not its line number.
    for (const Case& c : cases) {
        auto load = NetlinkRecording::parse(c.text);
        EXPECT_FALSE(load.recording) << c.name;
        EXPECT_EQ(load.error.rfind(c.error, 0), 0u) << c.name << ": " << load.error;
    }
    // The accepted counterpart: a note before the family line, an empty line, a family of none and
    // an exchange without replies all parse. The family is then unset, and the ending error is
    // kept as the negative number written.
    auto fine = NetlinkRecording::parse("tarvelo-nl80211-recording 1\n# a note\nfamily none\n\n" +
                                        request + "\n= -2\n");
    ASSERT_TRUE(fine.recording) << fine.error;
    EXPECT_FALSE(fine.recording->family);
    EXPECT_EQ(fine.recording->exchanges.at(0).result.error, -2);
}

// A conversation: the card idle, a scan, a connect, then a disconnect.
Recording conversation() {
    // Puts the request first and the error last, so that a successful exchange can leave the error
    // out.
    auto exchange = [](Bytes request, std::vector<Bytes> replies, int error = 0) {
        return nl80211::RecordedExchange{std::move(request), {error, std::move(replies)}};
    };
    Bytes idle = interfaceReply("wlan0", NL80211_IFTYPE_STATION);
    Bytes joined = interfaceReply("wlan0", NL80211_IFTYPE_STATION, "Home", 2437);
    Recording recording;
    recording.family = kFamily;
    // The three changes, scan, connect and disconnect, cut this list into four sections. The
    // interface dump is idle in the first, missing from the second, joined in the third and idle
    // again in the fourth; the scan results stand in the second alone. The replay test depends on
    // this order.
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
    // Returns "?" when no reply came, which keeps a missing answer apart from the empty SSID of an
    // idle card.
    auto ssidNow = [&] {
        auto result = replay.exchange(kRequests.dumpInterfaces());
        return result.replies.empty() ? std::string("?")
                                      : Nl80211Replies::interface(result.replies[0])->ssid;
    };
    // Asked twice because a query does not use up its answer: within one section the same dump is
    // served again.
    EXPECT_EQ(ssidNow(), "");
    EXPECT_EQ(ssidNow(), "");
    // A command the section has not heard yet is answered as it was last.
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).error, -EOPNOTSUPP);
    // This is the next change in the recording, so it moves the replay into the second section,
    // where the scan results are.
    EXPECT_EQ(replay.exchange(kRequests.triggerScan(kIfindex)).error, 0);
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).replies.size(), 1u);
    // A change out of turn repeats its last answer and moves nothing.
    EXPECT_EQ(replay.exchange(kRequests.triggerScan(kIfindex)).error, 0);
    // The disconnect has not been reached and so has no earlier answer to repeat. It gets
    // -EOPNOTSUPP, and the replay stays where it is.
    EXPECT_EQ(replay.exchange(kRequests.disconnect(kIfindex)).error, -EOPNOTSUPP);
    // The second section holds no interface dump, so the answer comes from the first, which also
    // shows that the refused disconnect moved nothing.
    EXPECT_EQ(ssidNow(), "");
    EXPECT_EQ(replay.exchange(kRequests.connect(kIfindex, {})).error, 0);
    EXPECT_EQ(ssidNow(), "Home");
    // The third section has no scan results of its own; the one reply heard in the second still
    // answers.
    EXPECT_EQ(replay.exchange(kRequests.getScan(kIfindex)).replies.size(), 1u);
    EXPECT_EQ(replay.exchange(kRequests.disconnect(kIfindex)).error, 0);
    EXPECT_EQ(ssidNow(), "");
    // Three bytes cannot hold even the 16-byte netlink header, so the request is refused as
    // invalid instead of being looked up.
    EXPECT_EQ(replay.exchange(Bytes{1, 2, 3}).error, -EINVAL);
}

TEST(Nl80211Replies, MessagesThatAreNotWhatTheyClaimDecodeToNothing) {
    Bytes good = stationReply(-50, 1, 2, 3, 4);
    // The untouched message must decode first; otherwise the refusals below could have some other
    // cause than the damage done to each copy.
    ASSERT_TRUE(Nl80211Replies::station(good));
    EXPECT_EQ(Nl80211Replies::station(good)->signalDbm, -50);

    // The header still states the full length, so the message now claims eight bytes more than it
    // has.
    Bytes cut(good.begin(), good.end() - 8);
    EXPECT_FALSE(Nl80211Replies::station(cut));
    Bytes longer = good;
    // The opposite mismatch: one byte more than the header's length accounts for.
    longer.push_back(0);
    EXPECT_FALSE(Nl80211Replies::station(longer));
    Bytes errorType = good;
    // The message type follows the four-byte length, so byte 4 is its low byte on a little-endian
    // machine.
    errorType[4] = NLMSG_ERROR;
    EXPECT_FALSE(Nl80211Replies::station(errorType));
    // Station data where a BSS was expected.
    EXPECT_FALSE(Nl80211Replies::bss(good));
    // Sixteen zero bytes are as long as a netlink header, but the length field in them says 0.
    EXPECT_FALSE(Nl80211Replies::interface(Bytes(16, 0)));

    // An attribute whose length runs past the message: the attribute walk stops at it.
    Bytes lying = interfaceReply("wlan0", NL80211_IFTYPE_STATION);
    // Offset 16 + 4 = 20 is where the first attribute starts, with the low byte of its length;
    // 0xF0 makes that length at least 240.
    lying[NLMSG_HDRLEN + GENL_HDRLEN] = 0xF0;
    EXPECT_FALSE(Nl80211Replies::interface(lying));

    // A u32 attribute carrying one byte is not read as four.
    Bytes shortPs = powerSaveReply(true);
    // An attribute's length counts its own four-byte header, so 5 leaves one byte of payload.
    shortPs[NLMSG_HDRLEN + GENL_HDRLEN] = 5;
    EXPECT_FALSE(Nl80211Replies::powerSaveEnabled(shortPs));
}

// The keys of these tests: bytes that occur nowhere else in the requests.
const Bytes kKey40 = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// Thirteen bytes are 104 bits, as the five above are 40. Since they are all equal, any four of
// them in a row read b7b7b7b7 in hexadecimal, which the recording test searches for.
const Bytes kKey104(13, 0xB7);

// Builds one request in two forms. The zeroed keys have the same sizes and slots as the real ones,
// so the two encoded messages differ in the key bytes alone and can be compared whole with a
// redacted one.
nl80211::ConnectRequest wepRequest(bool adHoc, bool zeroedKeys = false) {
    nl80211::ConnectRequest request;
    request.adHoc = adHoc;
    request.ssid = "Lab";
    request.frequency = adHoc ? 2462 : 0;
    request.wep = true;
    request.keys[0] = zeroedKeys ? Bytes(kKey40.size(), 0) : kKey40;
    request.keys[2] = zeroedKeys ? Bytes(kKey104.size(), 0) : kKey104;
    request.activeKey = 2;
    return request;
}

// Looks for the secret as one unbroken run of bytes. An empty secret would be found in any message
// that is not empty.
bool holds(const Bytes& message, const Bytes& secret) {
    return std::search(message.begin(), message.end(), secret.begin(), secret.end()) !=
           message.end();
}

// A request with every other kind of secret nl80211 knows, as a bridge might one day send it.
Bytes newKeyRequest(bool zeroed) {
    // Keeps the size whether zeroed or not, so that attribute lengths and offsets agree between
    // the two builds.
    auto secret = [zeroed](size_t size, uint8_t fill) {
        return zeroed ? Bytes(size, 0) : Bytes(size, fill);
    };
    // The message is freed on return, which is why the function hands back a copy of its bytes.
    std::unique_ptr<nl_msg, void (*)(nl_msg*)> message(nlmsg_alloc(), &nlmsg_free);
    nl_msg* m = message.get();
    genlmsg_put(m, 0, 1, kFamily, 0, 0, NL80211_CMD_NEW_KEY, 0);
    nla_put_u32(m, NL80211_ATTR_IFINDEX, kIfindex);
    nla_put_u8(m, NL80211_ATTR_KEY_IDX, 1);
    auto put = [m](int type, const Bytes& bytes) {
        nla_put(m, type, static_cast<int>(bytes.size()), bytes.data());
    };
    put(NL80211_ATTR_KEY_DATA, secret(13, 0xC3));
    // This key sits inside a nested attribute, so redaction has to descend to reach it. The nest's
    // length is written by nla_nest_end and covers what was put before that call.
    nlattr* key = nla_nest_start(m, NL80211_ATTR_KEY);
    put(NL80211_KEY_DATA, secret(5, 0xD4));
    // Not a secret, and the same in both builds: redaction that blanked the whole nest would fail
    // the comparison.
    nla_put_u32(m, NL80211_KEY_CIPHER, 0x000FAC01);
    nla_nest_end(m, key);
    put(NL80211_ATTR_PMK, secret(32, 0xE5));
    put(NL80211_ATTR_SAE_PASSWORD, secret(11, 0xE6));
    nlattr* rekey = nla_nest_start(m, NL80211_ATTR_REKEY_DATA);
    put(NL80211_REKEY_DATA_KEK, secret(16, 0xF6));
    put(NL80211_REKEY_DATA_KCK, secret(16, 0xF7));
    // Stays 0x01 even in the zeroed build, so the counter beside the two keys has to survive
    // redaction.
    put(NL80211_REKEY_DATA_REPLAY_CTR, Bytes(8, 0x01));
    nla_nest_end(m, rekey);
    const nlmsghdr* header = nlmsg_hdr(m);
    const auto* begin = reinterpret_cast<const uint8_t*>(header);
    return Bytes(begin, begin + header->nlmsg_len);
}

// Redacting a request gives the same request built with zeros for its secrets: nothing else
// moves, so a replay still reads it.
TEST(SecretRedaction, ZeroesEverySecretAndNothingElse) {
    struct Case {
        const char* name;
        std::function<Bytes(bool zeroed)> build;
    } cases[] = {
        {"connect", [](bool z) { return kRequests.connect(kIfindex, wepRequest(false, z)); }},
        {"join ibss", [](bool z) { return kRequests.joinIbss(kIfindex, wepRequest(true, z)); }},
        {"new key", newKeyRequest},
    };
    for (const Case& c : cases) {
        Bytes withSecrets = c.build(false);
        Bytes zeroed = c.build(true);
        // If the two builds were equal, the check below would pass even for a redaction that did
        // nothing.
        ASSERT_NE(withSecrets, zeroed) << c.name;
        EXPECT_EQ(nl80211::SecretRedaction::redacted(withSecrets), zeroed) << c.name;
    }
    // With no keys in the request, redaction must return it byte for byte; the three bytes below,
    // too short for a header, also come back unchanged.
    Bytes open = kRequests.connect(kIfindex, {});
    EXPECT_EQ(nl80211::SecretRedaction::redacted(open), open);
    EXPECT_EQ(nl80211::SecretRedaction::redacted(Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
}

TEST(SecretRedaction, AttributesThatDoNotFitAreZeroedToTheEnd) {
    const size_t attributes = NLMSG_HDRLEN + GENL_HDRLEN;
    // 0xFFF0 is 65520, far past the end of the message, and 2 is less than the four bytes of an
    // attribute header. Neither length tells where the next attribute starts, so nothing after it
    // can be told from a key.
    for (uint16_t length : {uint16_t{0xFFF0}, uint16_t{2}}) {
        Bytes lying = kRequests.connect(kIfindex, wepRequest(false));
        std::memcpy(lying.data() + attributes, &length, sizeof(length));
        Bytes redacted = nl80211::SecretRedaction::redacted(lying);
        ASSERT_EQ(redacted.size(), lying.size());
        // The 16-byte netlink header and the 4-byte generic one stay as they were; zeroing starts
        // at the first attribute.
        EXPECT_TRUE(std::equal(lying.begin(), lying.begin() + attributes, redacted.begin()));
        EXPECT_TRUE(std::all_of(redacted.begin() + attributes, redacted.end(),
                                [](uint8_t b) { return b == 0; }))
            << "length " << length;
    }
}

// The card gets the keys; the recording holds zeros in their place and still replays a connect
// that carries them.
TEST(NetlinkRecording, KeysAreRecordedAsZerosAndTheRecordingStillReplays) {
    Bytes idle = interfaceReply("wlan0", NL80211_IFTYPE_STATION);
    Bytes joined = interfaceReply("wlan0", NL80211_IFTYPE_STATION, "Lab", 2412);
    const Bytes connect = kRequests.connect(kIfindex, wepRequest(false));
    const Bytes join = kRequests.joinIbss(kIfindex, wepRequest(true));
    ScriptedTransport card;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    {
        nl80211::RecordingTransport recorder(card, file);
        // The scripted interface answer is changed between the two dumps, so the recording shows
        // the card idle before the connect and joined after it.
        card.answer(NL80211_CMD_GET_INTERFACE, {idle});
        recorder.exchange(kRequests.dumpInterfaces());
        recorder.exchange(connect);
        card.answer(NL80211_CMD_GET_INTERFACE, {joined});
        recorder.exchange(kRequests.dumpInterfaces());
        card.answer(NL80211_CMD_JOIN_IBSS, {}, -EBUSY);
        recorder.exchange(join);
    }
    std::fclose(file);
    std::string recorded(text, size);
    std::free(text);

    EXPECT_EQ(card.sent(NL80211_CMD_CONNECT), std::vector<Bytes>{connect});
    // Shows that the keys really are in the request as plain runs of bytes; without this, their
    // absence from the recording would prove little.
    EXPECT_TRUE(holds(connect, kKey40) && holds(connect, kKey104));
    // Not even part of a key: the recording is hexadecimal, so a four-byte run of it.
    EXPECT_EQ(recorded.find("a1a2a3a4"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("b7b7b7b7"), std::string::npos) << recorded;

    auto load = NetlinkRecording::parse(recorded);
    ASSERT_TRUE(load.recording) << load.error;
    const auto& exchanges = load.recording->exchanges;
    ASSERT_EQ(exchanges.size(), 4u);
    // Exchanges 1 and 3 are the connect and the join. Each must equal the request built with
    // zeroed keys, so nothing but the keys was altered.
    EXPECT_EQ(exchanges[1].request, kRequests.connect(kIfindex, wepRequest(false, true)));
    EXPECT_EQ(exchanges[3].request, kRequests.joinIbss(kIfindex, wepRequest(true, true)));

    ReplayTransport replay(std::move(*load.recording));
    auto ssidNow = [&] {
        auto result = replay.exchange(kRequests.dumpInterfaces());
        return result.replies.empty() ? std::string("?")
                                      : Nl80211Replies::interface(result.replies[0])->ssid;
    };
    EXPECT_EQ(ssidNow(), "");
    // The request carries the real keys while the recording holds zeros, yet it is recognised and
    // moves the replay on to the joined dump.
    EXPECT_EQ(replay.exchange(connect).error, 0);
    EXPECT_EQ(ssidNow(), "Lab");
    EXPECT_EQ(replay.exchange(join).error, -EBUSY);
}

TEST(RecordingTransport, AFailedWriteIsSaidOnceAndTheCardStillAnswers) {
    // Linux's /dev/full can be opened for writing, but writes that reach it fail with ENOSPC.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    ScriptedTransport card;
    card.answer(NL80211_CMD_CONNECT, {}, -EALREADY);
    std::vector<std::string> said;
    {
        nl80211::RecordingTransport recorder(
            card, full, [&](const std::string& text) { said.push_back(text); });
        EXPECT_EQ(recorder.exchange(kRequests.connect(kIfindex, {})).error, -EALREADY);
        EXPECT_EQ(recorder.exchange(kRequests.connect(kIfindex, {})).error, -EALREADY);
    }
    std::fclose(full);
    EXPECT_EQ(card.requests.size(), 2u);
    // Counted after the recorder is gone, so a second message from its destructor would show up
    // too. Two exchanges give one message.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("the recording could not be written (No space left on device)"),
              std::string::npos)
        << said[0];
}

// Uses lstat, so a link is reported on for itself and not its target. The mask drops the file type
// and keeps the permission bits; 0 stands for a path that cannot be examined.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(RecordFile, IsMadeNewForTheUserAloneWhateverTheUmask) {
    testsupport::TempDir dir;
    // With a mask of 0 the mode is exactly what create asks for. The mask belongs to the whole
    // process, so it is put back before any assertion can leave the test.
    mode_t saved = ::umask(0);
    nl80211::RecordFileOpen opened = nl80211::RecordFile::create(dir.file("new.rec"));
    ::umask(saved);
    ASSERT_TRUE(opened.file) << opened.error;
    EXPECT_EQ(modeOf(dir.file("new.rec")), 0600u);
    EXPECT_GE(std::fputs("x", opened.file.get()), 0);
}

TEST(RecordFile, RefusesAnExistingFileOrALinkAndLeavesBothAlone) {
    testsupport::TempDir dir;
    std::ofstream(dir.file("old.rec")) << "an older recording";
    ASSERT_EQ(::symlink(dir.file("old.rec").c_str(), dir.file("to-old").c_str()), 0);
    // This link points to nothing. An ordinary creating open would follow it and make the file
    // absent, which the last check rules out.
    ASSERT_EQ(::symlink(dir.file("absent").c_str(), dir.file("to-absent").c_str()), 0);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"old.rec", "the file exists already"},
                 {"to-old", "it is a symbolic link"},
                 {"to-absent", "it is a symbolic link"}};
    for (const Case& c : cases) {
        nl80211::RecordFileOpen opened = nl80211::RecordFile::create(dir.file(c.name));
        EXPECT_FALSE(opened.file) << c.name;
        EXPECT_EQ(opened.error, "cannot record to " + dir.file(c.name) + ": " + c.why +
                                    " (a recording is written to a new file only)");
    }
    EXPECT_EQ(testsupport::readFile(dir.file("old.rec")), "an older recording");
    // A mode other than 0 means the file is still there under its name.
    EXPECT_NE(modeOf(dir.file("old.rec")), 0u);
    EXPECT_EQ(::access(dir.file("absent").c_str(), F_OK), -1) << "created through the link";
}

}  // namespace
