// Driver variables and their lists against a scripted library: exchange order, failures,
// the connection gate, bound controls and value ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CommVarList.h"
#include "DriverLink.h"
#include "RecordFields.h"
#include "RecordingControls.h"
#include "ScriptedDriverLibrary.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "platform/DebugOutput.h"

using testsupport::RecordingContainer;
using testsupport::ScriptedDriverLibrary;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

constexpr int kSsidControl = 1064;
constexpr int kChannelControl = 1066;

// Scripts a reply holding a length byte and the text without a terminator. The string is captured
// by value because the reply runs after this function has returned.
std::function<void(OidRequest&)> replySsid(const std::string& ssid) {
    return [ssid](OidRequest& request) {
        uint8_t* bytes = record::bytes(request);
        bytes[varlayout::ssid::kLength] = static_cast<uint8_t>(ssid.size());
        std::memcpy(bytes + varlayout::ssid::kText, ssid.data(), ssid.size());
    };
}

// Stores the value in little-endian order whatever the host, at an offset counted from the start
// of the record bytes.
std::function<void(OidRequest&)> replyU32(size_t offset, uint32_t value) {
    return [offset, value](OidRequest& request) {
        platform::storeLe32(record::bytes(request) + offset, value);
    };
}

// Changes a single byte and leaves the rest of the record as it arrived.
std::function<void(OidRequest&)> replyChannel(uint8_t channel) {
    return [channel](OidRequest& request) { record::bytes(request)[16] = channel; };
}

// Starts each test with an open link, so ExecAll passes the connection gate without a search and
// the tests see just the exchanges.
class CommVarListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.Connect());
        // Drops the fixture's own connect from the count, leaving later ones to the test.
        driver.connectCalls = 0;
    }

    // The link is built on the driver, so the driver is declared first and destroyed after it.
    ScriptedDriverLibrary driver;
    CDriverLink link{driver};
    RecordingContainer page;
};

}  // namespace

TEST_F(CommVarListTest, BoundVariableShowsTheDriverValueAsSoonAsItExists) {
    driver.answer(VAR_GET_SSID, Answer::replying(replySsid("Harbour")));
    // Asking for the control puts it on the page. This has to come before AddControl, which looks
    // the control up as it binds the variable.
    page.control(kSsidControl);
    CCommVarList list(link, &page);

    // Adding a bound variable reads and displays it at once, with no ExecAll: one get code goes
    // out and the text appears.
    CCommVar* ssid = list.AddControl(kSsidControl, VAR_GET_SSID, VAR_SET_SSID, FormatSsid);

    ASSERT_NE(ssid, nullptr);
    EXPECT_TRUE(ssid->IsOk());
    EXPECT_EQ(page.control(kSsidControl).text, "Harbour");
    EXPECT_EQ(driver.sentCodes(), std::vector<uint32_t>{VAR_GET_SSID});

    driver.answer(VAR_GET_SSID, Answer::replying(replySsid("Lighthouse")));
    // The first argument chooses sending over receiving, the second whether bound controls are
    // updated. Here the value changes to Lighthouse while the control still shows Harbour.
    ASSERT_TRUE(list.ExecAll(false, false));
    EXPECT_EQ(ssid->Value(), "Lighthouse");
    EXPECT_EQ(page.control(kSsidControl).text, "Harbour") << "read without display";
    ASSERT_TRUE(list.ExecAll(false, true));
    EXPECT_EQ(page.control(kSsidControl).text, "Lighthouse");
}

TEST_F(CommVarListTest, ControlsAreBoundOnlyThroughTheParent) {
    driver.answer(VAR_GET_SSID, Answer::replying(replySsid("Harbour")));
    page.control(kSsidControl);
    CCommVarList withoutParent(link, nullptr);
    CCommVarList withParent(link, &page);

    CCommVar* unbound = withoutParent.AddControl(kSsidControl, VAR_GET_SSID, 0, FormatSsid);
    // This id was not put on the page, so the variable is created and read but has no control to
    // update.
    CCommVar* missing = withParent.AddControl(kChannelControl, VAR_GET_SSID, 0, FormatSsid);

    EXPECT_EQ(page.control(kSsidControl).updates, 0);
    EXPECT_EQ(unbound->Value(), "Harbour") << "still read, only not shown";
    EXPECT_EQ(missing->Value(), "Harbour");
    EXPECT_EQ(driver.sent.size(), 2u);
}

// In the first two kinds the exchange itself fails; in Status3 the exchange succeeds and the
// record comes back with a bad status.
enum class Failure { LibraryResult, Exception, Status3 };

class FirstVariableFails : public CommVarListTest, public ::testing::WithParamInterface<Failure> {};

// Runs the list once with good answers to have known values, then makes the first variable fail
// and checks that the second was neither exchanged nor altered.
TEST_P(FirstVariableFails, LaterVariablesAreLeftAsTheyWere) {
    CCommVarList list(link, nullptr);
    CCommVar* ssid = list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    CCommVar* channel = list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair);
    driver.answer(VAR_GET_SSID, Answer::replying(replySsid("Before")));
    driver.answer(VAR_GET_CHANNEL, Answer::replying(replyChannel(6)));
    ASSERT_TRUE(list.ExecAll(false, false));
    // A copy, not a pointer, because the record in the variable could change during the second
    // run.
    OidRequest channelRecordBefore = *channel->GetRecord(0);
    // Forgets the good run, so the codes checked below come from the failing one.
    driver.sent.clear();

    // All three kinds carry the new text, so the value left in ssid afterwards tells whether the
    // record was decoded.
    Answer failing = Answer::replying(replySsid("After"));
    switch (GetParam()) {
        case Failure::LibraryResult:
            failing.result = MIVO_ERR_EXCHANGE;
            break;
        case Failure::Exception:
            failing.raise = true;
            break;
        case Failure::Status3:
            failing.status = 3;
            break;
    }
    driver.answer(VAR_GET_SSID, failing);
    // Should not be asked for. If it were, the channel would read "11 0" in place of "6 0".
    driver.answer(VAR_GET_CHANNEL, Answer::replying(replyChannel(11)));

    EXPECT_FALSE(list.ExecAll(false, false));
    EXPECT_FALSE(ssid->IsOk());
    EXPECT_EQ(driver.sentCodes(), std::vector<uint32_t>{VAR_GET_SSID});
    EXPECT_EQ(channel->Value(), "6 0");
    // Comparing whole records also catches a code or status written before the exchange was
    // skipped.
    EXPECT_EQ(std::memcmp(channel->GetRecord(0), &channelRecordBefore, sizeof(OidRequest)), 0);
    EXPECT_EQ(ssid->Value(), GetParam() == Failure::Status3 ? "After" : "Before")
        << "a record that came back is decoded whatever its status";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstVariableFails,
                         ::testing::Values(Failure::LibraryResult, Failure::Exception,
                                           Failure::Status3),
                         [](const auto& param) {
                             // The texts become part of the test names, where gtest accepts only
                             // letters, digits and underscores.
                             switch (param.param) {
                                 case Failure::LibraryResult:
                                     return "LibraryResult";
                                 case Failure::Exception:
                                     return "Exception";
                                 case Failure::Status3:
                                     return "Status3";
                             }
                             return "";
                         });

// One variable with two records. A bad status in the first marks the variable as failed, yet the
// second is still exchanged and the value is formatted from both.
TEST_F(CommVarListTest, BadStatusFailsTheVariableButItsLaterRecordsAreStillExchanged) {
    const VarCodePair codes[] = {{VAR_GET_CHANNEL, VAR_SET_CHANNEL},
                                 {VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE}};
    // The second argument is the status the record comes back with; the library call itself
    // succeeds.
    driver.answer(VAR_GET_CHANNEL, Answer::replying(replyChannel(36), 3));
    driver.answer(VAR_GET_PHY_TYPE, Answer::replying(replyU32(8, 0)));
    page.control(kChannelControl);
    CCommVarList list(link, &page);

    CCommVar* frequency = list.AddControlMulti(kChannelControl, codes, FormatChannelFrequency);

    ASSERT_NE(frequency, nullptr);
    EXPECT_FALSE(frequency->IsOk());
    EXPECT_EQ(driver.sentCodes(), (std::vector<uint32_t>{VAR_GET_CHANNEL, VAR_GET_PHY_TYPE}));
    // Channel 36 lies at 5000 + 5 x 36 = 5180 MHz. It is displayed although the variable counts as
    // failed.
    EXPECT_EQ(page.control(kChannelControl).text, "36 / 5.180 GHz - 802.11a");
    // The scripted status still applies, so a further run fails too and passes the failure up
    // through the list.
    EXPECT_FALSE(list.ExecAll(false, true));
}

// The counterpart of the bad status: when the library call fails, the variable's remaining records
// are not exchanged and nothing is decoded or displayed.
TEST_F(CommVarListTest, LibraryFailureStopsTheRecordsAndLeavesTheControlAlone) {
    const VarCodePair codes[] = {{VAR_GET_CHANNEL, VAR_SET_CHANNEL},
                                 {VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE}};
    driver.answer(VAR_GET_CHANNEL, Answer::replying(replyChannel(6)));
    driver.answer(VAR_GET_PHY_TYPE, Answer::replying(replyU32(8, 2)));
    page.control(kChannelControl);
    CCommVarList list(link, &page);
    list.AddControlMulti(kChannelControl, codes, FormatChannelFrequency);
    // Channel 6 lies at 2407 + 5 x 6 = 2437 MHz. This text is the state that the failing run must
    // leave in place.
    ASSERT_EQ(page.control(kChannelControl).text, "6 / 2.437 GHz - 802.11g");
    driver.sent.clear();

    driver.answer(VAR_GET_CHANNEL, Answer::failing(MIVO_ERR_EXCHANGE));
    EXPECT_FALSE(list.ExecAll(false, true));

    EXPECT_EQ(driver.sentCodes(), std::vector<uint32_t>{VAR_GET_CHANNEL});
    // The one update dates from AddControlMulti. Counting catches a rewrite with the same text,
    // which comparing the text would miss.
    EXPECT_EQ(page.control(kChannelControl).updates, 1);
    EXPECT_EQ(page.control(kChannelControl).text, "6 / 2.437 GHz - 802.11g");
}

// When sending, the strings are the input: each formatter encodes its string into the record
// before the exchange. A formatter can depend on the code in the record, so the set code has to be
// there first.
TEST_F(CommVarListTest, ConnectListGoesOutInOrderWithEachSetCodeWrittenBeforeEncoding) {
    // The list works on these strings through pointers, so they are declared before it and outlive
    // it.
    std::string mode = "Infrastructure", option = "2", name = "Harbour", security = "WEP",
                key = "1 10 abcdef0123";
    CCommVarList list(link, nullptr);
    list.AddBuffer(VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE, FormatNetworkMode, &mode);
    list.AddBuffer(VAR_GET_CONNECT_OPTION, VAR_SET_CONNECT_OPTION, FormatNumber, &option);
    list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &name);
    list.AddBuffer(VAR_GET_SECURITY, VAR_SET_SECURITY, FormatSecurity, &security);
    list.AddBuffer(VAR_WEP_KEY, VAR_WEP_KEY, FormatWepKey, &key);

    ASSERT_TRUE(list.ExecAll(true, false));

    EXPECT_EQ(driver.sentCodes(),
              (std::vector<uint32_t>{VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION, VAR_SET_SSID,
                                     VAR_SET_SECURITY, VAR_WEP_KEY}));
    // Sent records keep list order, so each index matches an AddBuffer call above. The values
    // start at byte 8: Infrastructure is encoded as 1, the text "2" as 2, Harbour as its length 7
    // and WEP as 1.
    EXPECT_EQ(record::loadU32<8>(*driver.sent[0]), 1u);
    EXPECT_EQ(record::loadU32<8>(*driver.sent[1]), 2u) << "encoded only if it saw the set code";
    EXPECT_EQ(record::loadU8<8>(*driver.sent[2]), 7u);
    EXPECT_EQ(record::loadU32<8>(*driver.sent[3]), 1u);
    // The ten hex digits abcdef0123 become five bytes, found from byte 16 of the record.
    const uint8_t expectedKey[] = {0xAB, 0xCD, 0xEF, 0x01, 0x23};
    EXPECT_EQ(std::memcmp(record::bytes(*driver.sent[4]) + 16, expectedKey, sizeof expectedKey), 0);
}

// The parameter is the direction handed to ExecAll: true sends, false receives.
class ExchangeRaises : public CommVarListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExchangeRaises, TheVariableFailsWithItsTrace) {
    bool send = GetParam();
    std::vector<std::string> trace;
    // The sink writes to the local trace by reference, so the previous sink has to be put back
    // before this function ends. The check in between is an EXPECT, which lets the test go on to
    // that step even when it fails.
    auto previous =
        platform::setDebugSink([&trace](std::string_view text) { trace.emplace_back(text); });
    driver.answer(VAR_SNR, Answer::raising());
    CCommVarList list(link, nullptr);
    CCommVar* snr = list.AddBuffer(VAR_SNR, VAR_SNR, FormatNumber);

    EXPECT_FALSE(list.ExecAll(send, false));
    platform::setDebugSink(previous);

    EXPECT_FALSE(snr->IsOk());
    // Comparing the whole vector also requires that the exception is traced once, not once per
    // layer.
    EXPECT_EQ(trace, std::vector<std::string>{send ? "DriverSend Exception Occured"
                                                   : "DriverRecv Exception Occured"});
}

INSTANTIATE_TEST_SUITE_P(SendAndReceive, ExchangeRaises, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Send" : "Receive"; });

// connectResult and connectRaises script the library's answer to a search, and the expected values
// hold for each single ExecAll, whether sending or receiving.
struct GateCase {
    const char* name;
    bool startConnected;
    int connectResult;
    bool connectRaises;
    int expectedConnectCalls;
    bool expectedSent;
};

// gtest finds this by overload and prints the case name in failures, not the raw bytes of the
// struct.
void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectionGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(ConnectionGate, ConnectsThroughTheLinkOnlyWhenClosed) {
    const GateCase& c = GetParam();
    ScriptedDriverLibrary driver;
    CDriverLink link(driver);
    // Opened while the library still answers with success; the case's own result is scripted
    // afterwards, as it could prevent this connect.
    if (c.startConnected) {
        ASSERT_TRUE(link.Connect());
    }
    driver.connectCalls = 0;
    driver.connectResult = c.connectResult;
    driver.connectRaises = c.connectRaises;
    CCommVarList list(link, nullptr);
    list.AddBuffer(VAR_LINK_STATE, 0);
    // Neither variable has a formatter, which does not stop the exchange. Both are expected to go
    // out in either direction, including the one with 0 as its set code.
    list.AddBuffer(VAR_HW_STATUS, VAR_HW_STATUS);

    for (bool send : {false, true}) {
        // A successful first pass leaves the link open, so it is closed again for the sending pass
        // to meet the same gate.
        if (!c.startConnected) {
            link.Disconnect();
        }
        // Cleared on each pass, since the expected counts are per ExecAll.
        driver.connectCalls = 0;
        driver.sent.clear();
        EXPECT_EQ(list.ExecAll(send, false), c.expectedSent) << (send ? "send" : "receive");
        EXPECT_EQ(driver.connectCalls, c.expectedConnectCalls);
        EXPECT_EQ(driver.sent.size(), c.expectedSent ? 2u : 0u);
        EXPECT_EQ(list.GetVar(0)->IsOk(), c.expectedSent);
    }
}

// Open scripts a failing search on purpose: the list can succeed only if it does not search. The
// three closed cases search once each, and nothing is sent unless that search succeeds.
INSTANTIATE_TEST_SUITE_P(
    States, ConnectionGate,
    ::testing::Values(GateCase{"Open", true, MIVO_ERR_NO_ADAPTER, false, 0, true},
                      GateCase{"ClosedAdapterBack", false, MIVO_OK, false, 1, true},
                      GateCase{"ClosedAdapterAway", false, MIVO_ERR_NO_ADAPTER, false, 1, false},
                      GateCase{"ClosedConnectRaises", false, MIVO_OK, true, 1, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The link has not been opened, so AddControl meets a closed gate during its first read. The
// variable is still returned, marked as failed.
TEST(CommVarListUnreachable, BoundVariableCreatedWhileUnreachableLeavesItsControl) {
    ScriptedDriverLibrary driver;
    driver.connectResult = MIVO_ERR_NO_ADAPTER;
    CDriverLink link(driver);
    RecordingContainer page;
    // A text set beforehand shows whether the failed read blanks the control.
    page.control(kSsidControl).text = "Not Connected";
    CCommVarList list(link, &page);

    CCommVar* ssid = list.AddControl(kSsidControl, VAR_GET_SSID, VAR_SET_SSID, FormatSsid);

    EXPECT_FALSE(ssid->IsOk());
    EXPECT_TRUE(driver.sent.empty());
    EXPECT_EQ(page.control(kSsidControl).text, "Not Connected");
    EXPECT_EQ(page.control(kSsidControl).updates, 0);
}

// Indexes run from 0 to Count() - 1, and both sides of that range give null. After Clear the
// numbering starts again at 0.
TEST_F(CommVarListTest, GetVarAndClearKeepTheIndexSequence) {
    CCommVarList list(link, nullptr);
    CCommVar* first = list.AddBuffer(VAR_COUNTERS, VAR_COUNTERS);
    CCommVar* second = list.AddBuffer(VAR_SNR, VAR_SNR);

    EXPECT_EQ(list.GetVar(0), first);
    EXPECT_EQ(list.GetVar(1), second);
    EXPECT_EQ(list.GetVar(2), nullptr) << "index equal to the number of variables";
    EXPECT_EQ(list.GetVar(-1), nullptr);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetVar(0), nullptr);
    EXPECT_TRUE(list.ExecAll(false, false)) << "an empty list has nothing to fail";
    CCommVar* again = list.AddBuffer(VAR_LINK_STATE, 0);
    EXPECT_EQ(list.GetVar(0), again);
}

TEST_F(CommVarListTest, RawReadsComeFromTheRecordAfterTheExchange) {
    // Without a formatter the number is not turned into text, so the caller reads it from the
    // record at the same offset, 52.
    driver.answer(VAR_COUNTERS, Answer::replying(replyU32(52, 123456)));
    CCommVarList list(link, nullptr);
    CCommVar* counters = list.AddBuffer(VAR_COUNTERS, VAR_COUNTERS);

    ASSERT_TRUE(list.ExecAll(false, false));

    ASSERT_NE(counters->GetRecord(0), nullptr);
    EXPECT_EQ(record::loadU32<52>(*counters->GetRecord(0)), 123456u);
    // A variable made by AddBuffer has one record, so index 0 is the only one that yields a
    // pointer.
    EXPECT_EQ(counters->GetRecord(1), nullptr);
    EXPECT_EQ(counters->GetRecord(-1), nullptr);
}

TEST_F(CommVarListTest, CallersValueOutlivesTheListAndOwnedValuesAreSeparate) {
    driver.answer(VAR_GET_SSID, Answer::replying(replySsid("Harbour")));
    // Held by a unique_ptr, so a list that also deleted the string would cause a double delete.
    auto callersText = std::make_unique<std::string>("old");
    {
        CCommVarList list(link, nullptr);
        // Given a pointer, the variable decodes straight into the caller's string; without one it
        // uses a string of its own, as the next two do.
        CCommVar* borrowed = list.AddBuffer(VAR_GET_SSID, 0, FormatSsid, callersText.get());
        CCommVar* ownedA = list.AddBuffer(VAR_GET_SSID, 0, FormatSsid);
        CCommVar* ownedB = list.AddBuffer(VAR_LINK_STATE, 0);
        // This variable has no formatter, so the exchange leaves its value as set here.
        ownedB->Value() = "untouched";
        ASSERT_TRUE(list.ExecAll(false, false));
        EXPECT_EQ(&borrowed->Value(), callersText.get());
        EXPECT_EQ(ownedA->Value(), "Harbour");
        EXPECT_EQ(ownedB->Value(), "untouched");
    }
    EXPECT_EQ(*callersText, "Harbour") << "still the caller's after the list is gone";
}

// The count is checked before anything is stored or sent: six records and none both give null, an
// unchanged list and no exchange.
TEST_F(CommVarListTest, MultiRecordCountsOutsideOneToFiveAddNothing) {
    std::vector<VarCodePair> six(6, VarCodePair{VAR_SNR, VAR_SNR});
    CCommVarList list(link, &page);

    EXPECT_EQ(list.AddControlMulti(kChannelControl, six, FormatNumber), nullptr);
    EXPECT_EQ(list.AddControlMulti(kChannelControl, {}, FormatNumber), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(driver.sent.empty());

    std::vector<VarCodePair> five(5, VarCodePair{VAR_SNR, VAR_SNR});
    // Five is the largest count accepted. The control is not on the page, yet all five records are
    // read at once.
    CCommVar* full = list.AddControlMulti(kChannelControl, five, FormatNumber);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->RecordCount(), 5);
    EXPECT_EQ(driver.sent.size(), 5u);
}
