// The application's link: how library results and exceptions become the connected flag and
// exchange results.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DriverLink.h"
#include "ScriptedDriverLibrary.h"
#include "contract/DriverVars.h"

using testsupport::ScriptedDriverLibrary;

namespace {

// result and raises script the second search; connected is what both the return value and the flag
// should then say.
struct ConnectCase {
    const char* name;
    int result;
    bool raises;
    bool connected;
};

void PrintTo(const ConnectCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkConnect : public ::testing::TestWithParam<ConnectCase> {};

// Moves an open link through a second search, so the two failing cases prove that the old true
// flag is cleared and not merely left at its initial false.
TEST_P(LinkConnect, ConnectedFlagFollowsTheSearch) {
    const ConnectCase& c = GetParam();
    ScriptedDriverLibrary driver;
    CDriverLink link(driver);
    // Has to come before the case's result is scripted, as it relies on the library's default
    // success.
    ASSERT_TRUE(link.Connect()) << "start from an open link, so a failure must clear the flag";
    driver.connectResult = c.result;
    driver.connectRaises = c.raises;

    EXPECT_EQ(link.Connect(), c.connected);
    EXPECT_EQ(link.IsConnected(), c.connected);
    // Two searches are recorded, so Connect asks the library even when the link is open. Skipping
    // a needless search is left to the caller, as CCommVarList does.
    EXPECT_EQ(driver.connectNames, (std::vector<std::string>{"SEARCH", "SEARCH"}));
}

INSTANTIATE_TEST_SUITE_P(Results, LinkConnect,
                         ::testing::Values(ConnectCase{"Found", MIVO_OK, false, true},
                                           ConnectCase{"NoAdapter", MIVO_ERR_NO_ADAPTER, false,
                                                       false},
                                           ConnectCase{"Raises", MIVO_OK, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

struct ExecCase {
    const char* name;
    // An empty Answer, as in the Done row, stands for a successful exchange.
    ScriptedDriverLibrary::Answer answer;
    ExecResult expected;
};

void PrintTo(const ExecCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkExec : public ::testing::TestWithParam<ExecCase> {};

// Keeps an error result and an exception apart, which lets the variable list write its trace for
// exceptions.
TEST_P(LinkExec, LibraryOutcomeBecomesOneResult) {
    ScriptedDriverLibrary driver;
    driver.answer(VAR_GET_SSID, GetParam().answer);
    // Connect is not called here, yet the request reaches the library: ExecOid does not check the
    // connected flag, so the gate belongs to its callers.
    CDriverLink link(driver);
    OidRequest request{};
    // Zeroed first, so that the code is the only field set; it selects the scripted answer.
    request.code = VAR_GET_SSID;

    EXPECT_EQ(link.ExecOid(request), GetParam().expected);
    // A failed or raised exchange is not retried.
    EXPECT_EQ(driver.sent.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LinkExec,
    ::testing::Values(ExecCase{"Done", {}, ExecResult::Done},
                      ExecCase{"Failed", ScriptedDriverLibrary::Answer::failing(MIVO_ERR_EXCHANGE),
                               ExecResult::Failed},
                      ExecCase{"Raised", ScriptedDriverLibrary::Answer::raising(),
                               ExecResult::Raised}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// False is returned in all the cases tried here: not open, closed with an exception, and already
// closed. The result therefore says nothing about whether closing worked.
TEST(DriverLink, DisconnectClosesOnlyAnOpenLinkAndAlwaysReturnsFalse) {
    ScriptedDriverLibrary driver;
    CDriverLink link(driver);

    EXPECT_FALSE(link.Disconnect());
    EXPECT_EQ(driver.disconnectCalls, 0) << "never opened";

    ASSERT_TRUE(link.Connect());
    // The flag has to be cleared despite the exception; otherwise the link would pass for open and
    // the next Disconnect would call the library again.
    driver.disconnectRaises = true;
    EXPECT_FALSE(link.Disconnect());
    EXPECT_EQ(driver.disconnectCalls, 1);
    EXPECT_FALSE(link.IsConnected()) << "closed even when the library raised";

    EXPECT_FALSE(link.Disconnect());
    EXPECT_EQ(driver.disconnectCalls, 1);
}
