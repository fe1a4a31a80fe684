// The Profiles page's operations and the editor's checks: reordering and membership of the
// automatic selection, the name, network name and key checks with their messages, and connecting
// with a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AutoSelectPause.h"
#include "ModelTestWorld.h"
#include "ProfileActions.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "contract/DriverVars.h"

using testsupport::ModelTestWorld;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

class ProfileActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // managers without checking for null.
        ASSERT_TRUE(world.app.Start());
        // This is a global and outlives the fixture, so it is reset before and after each test to
        // keep one test's ad hoc connection out of the next.
        g_adHocConnected = false;
        for (const char* name : {"A", "B", "C"}) {
            add(name, true);
        }
        add("Other", false);
        // Writes the four profiles to the store, where A, B, C and Other take the sections
        // "Profile 0" to "Profile 3" that the tests look up.
        profiles().SaveAll();
    }
    void TearDown() override { g_adHocConnected = false; }

    CProfileMngr& profiles() { return *world.app.ProfileManager(); }
    void add(const std::string& name, bool member) {
        // AddProfile picks a name of its own and returns it; the profile then gets the test's
        // name, and only after that is it looked up by it.
        std::string made = profiles().AddProfile(nullptr);
        ASSERT_TRUE(profiles().Rename(made, name));
        CProfile* profile = profiles().FindProfile(name);
        profile->NetName = "Net " + name;
        profile->NetMode = true;
        profile->AutoSelect = member;
        // A member takes the number AdjustPriorities returns, which puts A, B and C at 0, 1 and 2
        // in the order they are added. The value -1 marks a profile outside the automatic
        // selection.
        profile->Priority = member ? profiles().AdjustPriorities(-1) : -1;
    }
    int priority(const std::string& name) { return profiles().FindProfile(name)->Priority; }
    std::vector<std::string> messages() { return world.messages.texts(); }
    // Fills an edit with the profile's present values, so that a test changes just the fields it
    // is about and the others cannot cause a refusal.
    ProfileGeneralEdit generalOf(const std::string& name) {
        CProfile* profile = profiles().FindProfile(name);
        ProfileGeneralEdit edit;
        edit.profileName = profile->ProfName;
        edit.netName = profile->NetName;
        edit.autoMember = profile->AutoSelect;
        edit.infrastructure = profile->NetMode;
        return edit;
    }

    ModelTestWorld world;
    CProfileActions actions{world.app};
};

TEST_F(ProfileActionsTest, MovingUpSwapsWithTheMemberBefore) {
    EXPECT_TRUE(actions.MoveUp("B"));
    EXPECT_EQ(priority("B"), 0);
    EXPECT_EQ(priority("A"), 1);
    EXPECT_EQ(priority("C"), 2);
    // B keeps its section, "Profile 1", and only the number inside it changes to 0: the order of
    // the selection lives in Priority, not in the section names.
    EXPECT_EQ(world.store.getInt("Profile 1", "Priority", 9), 0u);

    EXPECT_TRUE(actions.MoveUp("B"));  // already first: nothing moves, still saved
    EXPECT_EQ(priority("B"), 0);

    // The two ends answer differently: moving the first member up returns true, moving the last
    // one down returns false. The result therefore does not tell whether something moved.
    EXPECT_FALSE(actions.MoveDown("C"));  // already last
    EXPECT_EQ(priority("C"), 2);
    EXPECT_FALSE(actions.MoveUp("Other"));
}

TEST_F(ProfileActionsTest, LeavingTheSelectionClosesTheGap) {
    // B leaves from 1, so C drops from 2 to 1 and two members remain. Priorities stay gapless from
    // 0, and Other, joining next, gets 2, the number of members before it.
    ASSERT_TRUE(actions.ToggleAutoSelect("B"));
    EXPECT_FALSE(profiles().FindProfile("B")->AutoSelect);
    EXPECT_EQ(priority("B"), -1);
    EXPECT_EQ(priority("A"), 0);
    EXPECT_EQ(priority("C"), 1);
    EXPECT_EQ(profiles().GetAutoCount(), 2);

    ASSERT_TRUE(actions.SetAutoSelect("Other", true));
    EXPECT_EQ(priority("Other"), 2);
}

TEST_F(ProfileActionsTest, DeletingAMemberMovesTheLaterOnesUp) {
    // A held 0, so B goes from 1 to 0 and C from 2 to 1. The profile's section must leave the
    // store as well.
    ASSERT_TRUE(actions.Delete("A"));
    EXPECT_EQ(profiles().FindProfile("A"), nullptr);
    EXPECT_EQ(priority("B"), 0);
    EXPECT_EQ(priority("C"), 1);
    EXPECT_FALSE(world.store.sectionExists("Profile 0"));
}

const std::string kAccented = "\xC3\xA9";  // one character, two bytes

std::string repeated(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

struct GeneralCase {
    const char* name;
    std::string profileName;
    std::string netName;
    // A string table id, loaded to get the expected text; 0 is tested for first and not loaded.
    int message;  // 0: accepted
};

class GeneralChecks : public ProfileActionsTest,
                      public ::testing::WithParamInterface<GeneralCase> {};

TEST_P(GeneralChecks, NameAndNetworkNameLengths) {
    const GeneralCase& c = GetParam();
    ProfileGeneralEdit edit = generalOf("Other");
    edit.profileName = c.profileName;
    edit.netName = c.netName;
    // Passed by reference: after a rename ApplyGeneral leaves the new name in it, which is why the
    // lookup below uses this variable and not "Other".
    std::string name = "Other";

    bool accepted = actions.ApplyGeneral(name, edit);

    EXPECT_EQ(accepted, c.message == 0);
    if (c.message == 0) {
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(profiles().FindProfile(name)->NetName, c.netName);
    } else {
        EXPECT_EQ(messages(), (std::vector<std::string>{StringTable::Load(c.message)}));
    }
}

// Each limit is tried on both sides. Nineteen accented letters are 38 bytes and pass as a profile
// name, and Mixed19 has 1 + 17 + 1 = 19 characters in 1 + 34 + 3 = 38 bytes. For the network name
// bytes decide: 16 accented letters make 32 and pass, 17 make 34 and are refused.
INSTANTIATE_TEST_SUITE_P(
    Lengths, GeneralChecks,
    ::testing::Values(GeneralCase{"Name19", std::string(19, 'n'), "Net", 0},
                      GeneralCase{"Name20", std::string(20, 'n'), "Net", 111},
                      GeneralCase{"NameEmpty", "", "Net", 111},
                      GeneralCase{"Ssid32", "Other", std::string(32, 's'), 0},
                      GeneralCase{"Ssid33", "Other", std::string(33, 's'), 112},
                      GeneralCase{"SsidEmpty", "Other", "", 112},
                      // Characters count, not bytes; the SSID field
                      // still holds 32 bytes.
                      GeneralCase{"Accented19", repeated(kAccented, 19), "Net", 0},
                      GeneralCase{"Accented20", repeated(kAccented, 20), "Net", 111},
                      GeneralCase{"Mixed19", "n" + repeated(kAccented, 17) + "\xE2\x82\xAC", "Net",
                                  0},
                      GeneralCase{"SsidAccented16", "Other", repeated(kAccented, 16), 0},
                      GeneralCase{"SsidAccented17", "Other", repeated(kAccented, 17), 112}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileActionsTest, RenameStaysWhenTheNetworkNameIsRefused) {
    ProfileGeneralEdit edit = generalOf("Other");
    edit.profileName = "Renamed";
    edit.netName = "";
    std::string name = "Other";

    // The profile name is applied and saved before the network name is checked. A false result can
    // thus come with a profile that is already renamed, and the caller has to go on with the
    // updated name.
    EXPECT_FALSE(actions.ApplyGeneral(name, edit));

    EXPECT_EQ(name, "Renamed");
    EXPECT_NE(profiles().FindProfile("Renamed"), nullptr);
    EXPECT_EQ(world.store.getString("Profile 3", "ProfName", ""), "Renamed");
}

TEST_F(ProfileActionsTest, WepNeedsACheckedCompleteKey) {
    ProfileSecurityEdit edit;
    edit.secType = 1;
    // Ten hex digits are 40 bits, the short WEP key, which length choice 0 stands for. Choice 1 is
    // the 128-bit key of 26 digits, so the same text is refused under it.
    edit.keys[1] = "1A2B3C4D5E";
    edit.keyLengths[1] = 0;
    EXPECT_FALSE(actions.ApplySecurity("A", edit));  // no key checked

    edit.activeKey = 1;
    edit.keyLengths[1] = 1;
    EXPECT_FALSE(actions.ApplySecurity("A", edit));  // 10 digits are not a 128-bit key
    // No key checked is message 110; a key of the wrong length is told what a key is.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{StringTable::Load(string_id::kDefineSecurityKey),
                                        CProfileEditCheck::KeyLengthMessage(1)}));
    // Both refusals must have left the stored profile as it was.
    EXPECT_EQ(profiles().FindProfile("A")->SecType, 0);

    edit.keyLengths[1] = 0;
    EXPECT_TRUE(actions.ApplySecurity("A", edit));
    EXPECT_EQ(profiles().FindProfile("A")->ActiveSecKey, 1);

    // A value-built edit asks for no security, so it passes without a key.
    ProfileSecurityEdit open;
    EXPECT_TRUE(actions.ApplySecurity("B", open));
}

// A profile that takes its keys from 802.1X needs none of its own for WEP.
TEST_F(ProfileActionsTest, WepOver8021xNeedsNoKey) {
    // Set on the profile, not on the edit: ApplySecurity has to combine the edit with what the
    // profile already says.
    profiles().FindProfile("A")->Use802_1 = true;
    ProfileSecurityEdit edit;
    edit.secType = 1;

    EXPECT_TRUE(actions.ApplySecurity("A", edit));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(profiles().FindProfile("A")->SecType, 1);
}

TEST_F(ProfileActionsTest, CancelledNewProfileLeavesNothing) {
    std::string name = actions.NewProfile();
    ASSERT_FALSE(name.empty());
    // The second argument tells that the editor was cancelled. With true the profile made by
    // NewProfile is removed again; with false, as for the duplicate below, it stays.
    actions.FinishNewProfile(name, true);
    EXPECT_EQ(profiles().FindProfile(name), nullptr);
    EXPECT_FALSE(world.store.sectionExists(name));
}

TEST_F(ProfileActionsTest, DuplicateOfAMemberJoinsAtTheEnd) {
    std::string copy = actions.Duplicate("A");
    ASSERT_FALSE(copy.empty());
    actions.FinishNewProfile(copy, false);
    // A, B and C hold 0 to 2, so the copy gets 3; Other is no member and does not count.
    EXPECT_EQ(priority(copy), 3);
    EXPECT_EQ(profiles().FindProfile(copy)->NetName, "Net A");
}

TEST_F(ProfileActionsTest, ConnectRecordsTheConnectionAndAsksForARefresh) {
    ASSERT_TRUE(actions.Connect("A"));
    // A hold number other than 0 means the automatic selection is held back, so that it does not
    // replace the connection the user has just chosen.
    EXPECT_NE(CAutoSelectPause::HoldNumber(world.store), 0u) << "the selection stands back";
    EXPECT_EQ(world.app.m_connectCountdown, 2);
    EXPECT_TRUE(world.app.m_refreshPending);
    EXPECT_EQ(world.app.Stations()->ConnectedKey(), "Net A;1");
    EXPECT_EQ(profiles().GetCurrent(), nullptr);  // infrastructure: no current profile

    // With NetMode false the profile is an ad hoc one, and connecting with it must make it the
    // current profile, unlike the infrastructure case above.
    profiles().FindProfile("B")->NetMode = false;
    ASSERT_TRUE(actions.Connect("B"));
    EXPECT_EQ(profiles().GetCurrent(), profiles().FindProfile("B"));
}

TEST_F(ProfileActionsTest, RefusedConnectShowsMessage120) {
    // The refusal comes as a status of 3 in the reply to the request that sets the network name,
    // so Connect has to look at the status.
    world.driver.answer(VAR_SET_SSID, Answer::withStatus(3));
    EXPECT_FALSE(actions.Connect("A"));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{StringTable::Load(string_id::kProfileConnectError)}));
    // A refused connect leaves no trace: no station is recorded as connected and the hold on the
    // automatic selection is 0.
    EXPECT_EQ(world.app.Stations()->ConnectedKey(), "");
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), 0u) << "the selection goes on";
}

}  // namespace
