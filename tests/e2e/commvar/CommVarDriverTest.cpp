// Driver variables over the real driver-link library, against scripted drivers and the
// simulated adapter process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommVarList.h"
#include "DriverLink.h"
#include "FakeDriver.h"
#include "RecordFields.h"
#include "RecordingControls.h"
#include "TestSupport.h"
#include "TorvaneLibrary.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "platform/IoctlFrame.h"

using testsupport::CodeScript;
using testsupport::FakeDriver;
using testsupport::FakeReply;
using testsupport::RecordingContainer;
using testsupport::SimProcess;

namespace {

// Runs variable lists through a real driver link and checks them from up to three sides: the value
// and state a variable keeps, the text in a recorded page control, and the requests that reached
// the driver. The driver is found through a folder named in the environment, where a test starts
// either a FakeDriver with a scripted reply per request code or a SimProcess. A scripted reply is
// a list of byte offsets and the bytes to put there. The connection is shared by the process, so
// the fixture drops it before and after each test.
constexpr int kSsidControl = 1064;
constexpr int kChannelControl = 1066;
// Sent with a reply that still carries data, unlike CodeScript::refused(), after which the
// variable keeps its old value.
constexpr uint32_t kStatusRefused = 3;

std::vector<uint8_t> le32(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    platform::storeLe32(bytes.data(), value);
    return bytes;
}

// One length byte, then the characters with no terminator: Harbour becomes 7 and its seven
// letters, 8 bytes in all. The length must fit a byte, so the text may have at most 255
// characters.
std::vector<uint8_t> ssidBytes(const std::string& ssid) {
    std::vector<uint8_t> bytes(1 + ssid.size());
    bytes[0] = static_cast<uint8_t>(ssid.size());
    std::copy(ssid.begin(), ssid.end(), bytes.begin() + 1);
    return bytes;
}

uint32_t u32At(const std::vector<uint8_t>& record, size_t offset) {
    return platform::loadLe32(record.data() + offset);
}

class CommVarDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "1000", 1);
        mivo_disconnect();
    }
    void TearDown() override { mivo_disconnect(); }

    // The request code is the first word of a record; a later match replaces an earlier one. The
    // result is empty when none matched, so a caller that indexes it must know the request was
    // sent.
    std::vector<uint8_t> lastRecordWithCode(const FakeDriver& driver, uint32_t code) {
        std::vector<uint8_t> last;
        for (auto& record : driver.receivedRecords()) {
            if (u32At(record, 0) == code) {
                last = record;
            }
        }
        return last;
    }

    testsupport::TempDir dir;
    TorvaneLibrary library;
    // Constructed from library, so it must be declared after it: members are built in this order
    // and destroyed in reverse.
    CDriverLink link{library};
    RecordingContainer page;
};

}  // namespace

TEST_F(CommVarDriver, FirstFailingVariableLeavesTheLaterOnesUntouched) {
    FakeDriver driver(dir.path(), "fake", FakeReply::Normal);
    driver.scriptCode(VAR_GET_SSID, CodeScript::replying({{8, ssidBytes("Harbour")}}));
    driver.scriptCode(VAR_GET_CHANNEL, CodeScript::replying({{16, {6}}}));
    ASSERT_TRUE(link.Connect());
    CCommVarList list(link, nullptr);
    CCommVar* ssid = list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    CCommVar* channel = list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair);
    ASSERT_TRUE(list.ExecAll(false, false));
    ASSERT_EQ(channel->Value(), "6 0");
    // A copy, since GetRecord points at the variable's own record; the count below is likewise
    // taken now because the first pass already queried the channel.
    OidRequest channelBefore = *channel->GetRecord(0);
    int channelQueries = driver.requestsWithCode(VAR_GET_CHANNEL);

    driver.scriptCode(VAR_GET_SSID, CodeScript::refused());
    // Were the channel asked again, its value would turn into "11 0" and give the query away.
    driver.scriptCode(VAR_GET_CHANNEL, CodeScript::replying({{16, {11}}}));
    EXPECT_FALSE(list.ExecAll(false, false));

    EXPECT_FALSE(ssid->IsOk());
    EXPECT_EQ(ssid->Value(), "Harbour") << "a refused exchange hands nothing back";
    EXPECT_EQ(driver.requestsWithCode(VAR_GET_CHANNEL), channelQueries);
    EXPECT_EQ(channel->Value(), "6 0");
    EXPECT_EQ(std::memcmp(channel->GetRecord(0), &channelBefore, sizeof(OidRequest)), 0);
}

TEST_F(CommVarDriver, RecordWithStatus3IsStillDecodedAndShownButTheListFails) {
    FakeDriver driver(dir.path(), "fake", FakeReply::Normal);
    driver.scriptCode(VAR_GET_SSID,
                      CodeScript::replying({{8, ssidBytes("Lighthouse")}}, kStatusRefused));
    page.control(kSsidControl).text = "Not Connected";
    CCommVarList list(link, &page);

    CCommVar* ssid = list.AddControl(kSsidControl, VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    list.AddBuffer(VAR_HW_STATUS, VAR_HW_STATUS, FormatHwStatus);

    EXPECT_FALSE(ssid->IsOk());
    EXPECT_EQ(page.control(kSsidControl).text, "Lighthouse");
    EXPECT_FALSE(list.ExecAll(false, true));
    // One update from AddControl, which runs an exchange of its own, and one from ExecAll.
    // AddBuffer runs none, so the status count below stays 0.
    EXPECT_EQ(page.control(kSsidControl).updates, 2);
    EXPECT_EQ(driver.requestsWithCode(VAR_HW_STATUS), 0);
}

TEST_F(CommVarDriver, ChannelQueryAlwaysGoesOutWith12AtOffset8) {
    FakeDriver driver(dir.path(), "fake", FakeReply::Normal);
    // The driver's reply overwrites the tag; the next query must put it back.
    driver.scriptCode(VAR_GET_CHANNEL,
                      CodeScript::replying({{8, le32(99)}, {16, {36}}, {20, le32(1)}}));
    page.control(kChannelControl);
    CCommVarList list(link, &page);

    CCommVar* channel =
        list.AddControl(kChannelControl, VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair);
    ASSERT_TRUE(channel->IsOk());
    // Proves the reply did overwrite the 12 in the record; without that, the check on the second
    // query would show nothing.
    EXPECT_EQ(record::loadU32<8>(*channel->GetRecord(0)), 99u);
    ASSERT_TRUE(list.ExecAll(false, true));

    auto queries = driver.receivedRecords();
    int channelQueries = 0;
    for (const auto& request : queries) {
        if (u32At(request, 0) == VAR_GET_CHANNEL) {
            ++channelQueries;
            EXPECT_EQ(u32At(request, 8), 12u);
        }
    }
    EXPECT_EQ(channelQueries, 2);
    EXPECT_EQ(page.control(kChannelControl).text, "36 1");
    EXPECT_EQ(lastRecordWithCode(driver, VAR_GET_CHANNEL)[16], 36)
        << "the record is not cleared between exchanges";
}

TEST_F(CommVarDriver, SetGoesOutEncodedAndTheSimulatorReadsItBack) {
    SimProcess sim(dir.path(), {"sim0"}, {"sim0"});
    ASSERT_TRUE(sim.ready());
    std::string ssidText = "Harbour";
    CCommVarList write(link, nullptr);
    write.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &ssidText);
    ASSERT_TRUE(write.ExecAll(true, false));

    // A second list has a record of its own, so the name can only come from the simulator and not
    // from what write kept.
    CCommVarList read(link, nullptr);
    CCommVar* ssid = read.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    ASSERT_TRUE(read.ExecAll(false, false));
    EXPECT_EQ(ssid->Value(), "Harbour");
}

TEST_F(CommVarDriver, GateFailsCleanlyWhileTheAdapterIsAwayAndReconnectsWhenItIsBack) {
    CCommVarList list(link, nullptr);
    CCommVar* versions = list.AddBuffer(VAR_VERSIONS, VAR_VERSIONS, FormatDriverVersion);

    EXPECT_FALSE(list.ExecAll(false, false)) << "no adapter at all";
    EXPECT_FALSE(link.IsConnected());

    auto sim = std::make_unique<SimProcess>(dir.path(), std::vector<std::string>{"sim0"},
                                            std::vector<std::string>{"sim0"});
    ASSERT_TRUE(sim->ready());
    EXPECT_TRUE(list.ExecAll(false, false)) << "the gate connects once the adapter is there";
    EXPECT_TRUE(link.IsConnected());

    // Ends the old process before the next one starts; assigning the new one straight to sim would
    // start it while the old still ran.
    sim.reset();  // unplugged
    EXPECT_FALSE(list.ExecAll(false, false));
    EXPECT_FALSE(versions->IsOk());

    sim = std::make_unique<SimProcess>(dir.path(), std::vector<std::string>{"sim0"},
                                       std::vector<std::string>{"sim0"});
    ASSERT_TRUE(sim->ready());
    EXPECT_TRUE(list.ExecAll(false, false)) << "plugged back in";
    EXPECT_TRUE(versions->IsOk());
}

TEST_F(CommVarDriver, NoRequestReachesAnAdapterWhenTheGateCannotConnect) {
    FakeDriver driver(dir.path(), "fake", FakeReply::Normal);
    driver.scriptCode(platform::ioctl::kAdapterCheckCode, CodeScript::refused());
    page.control(kSsidControl).text = "Not Connected";
    CCommVarList list(link, &page);

    CCommVar* ssid = list.AddControl(kSsidControl, VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    std::string name = "Harbour";
    list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &name);

    EXPECT_FALSE(ssid->IsOk());
    EXPECT_FALSE(list.ExecAll(true, false));
    // One search for AddControl and one for ExecAll; at least, because a single search may check
    // more than once.
    EXPECT_GE(driver.requestsWithCode(platform::ioctl::kAdapterCheckCode), 2)
        << "the gate searched before each exchange";
    EXPECT_EQ(driver.requestsWithCode(VAR_GET_SSID), 0);
    EXPECT_EQ(driver.requestsWithCode(VAR_SET_SSID), 0);
    EXPECT_EQ(page.control(kSsidControl).text, "Not Connected");
}
