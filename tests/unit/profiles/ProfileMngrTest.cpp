/*
 * Writes profile sections into a registry-style store, runs the profile manager over them, and
 * compares its lists, its messages and the stored values. Order matters: a manager loads in its
 * constructor, so the store has to be filled first, and it saves again when destroyed. A second
 * manager over the same store therefore shows what the next program start would see. Later tests
 * open a second store object on the same file to play another process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "ProfileMngr.h"
#include "ProfileTestWorld.h"

using platform::RegistryValue;

namespace {

// The index picks the section, "Profile 3" for 3, and is independent of the profile's name. Unless
// autoSelect is set, the manager loads the priority as -1, whatever is stored.
struct StoredProfile {
    int index;
    std::string name;
    bool autoSelect = false;
    int priority = 0;
    std::string netName = "Net";
};

// Eight hexadecimal digits as the import text needs them, 11 becoming "0000000b". A 32-bit value
// never needs more, so nine bytes hold it with its terminator.
std::string dword(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

}  // namespace

class ProfileMngrTest : public ProfileTestWorld {
protected:
    // The count is passed apart from the list so that a test can make the two disagree, and
    // nullopt leaves the value out. Names go into the text unescaped, so they must hold no quotes
    // or backslashes. The polling interval is there for later tests to prove that the
    // application's own key survived a deletion.
    void storeProfiles(std::optional<uint32_t> count, const std::vector<StoredProfile>& profiles) {
        std::string blocks =
            block("", "\"Polling Interval\"=dword:00001388\n" +
                          (count ? "\"NumOfProfiles\"=dword:" + dword(*count) + "\n" : ""));
        for (const StoredProfile& p : profiles) {
            blocks += block("Profile " + std::to_string(p.index),
                            "\"ProfName\"=\"" + p.name + "\"\n\"NetName\"=\"" + p.netName +
                                "\"\n\"AutoSelect\"=dword:" + dword(p.autoSelect) +
                                "\n\"Priority\"=dword:" + dword(static_cast<uint32_t>(p.priority)) +
                                "\n");
        }
        import(blocks);
    }

    // The lambda reads the fixture's member at each call, so a test may set the connected station
    // after the manager exists. The pointer lets a test destroy the manager early and so trigger
    // its exit save.
    std::unique_ptr<CProfileMngr> makeManager() {
        return std::make_unique<CProfileMngr>(context, messages, [this] { return connected; });
    }

    // Collects sections, not names, because a renamed profile keeps its section and the two can
    // differ.
    static std::set<std::string> loadedSections(const CProfileMngr& manager) {
        std::set<std::string> sections;
        for (const auto& entry : manager.Profiles()) {
            sections.insert(entry.second->m_section);
        }
        return sections;
    }

    // What the manager's callback reports as the connected station; null means there is none.
    CProfile* connected = nullptr;
};

// A stored count, the sections really present, and those the load is expected to find.
struct ProbeCase {
    const char* label;
    std::optional<uint32_t> count;
    std::vector<int> sections;
    std::set<std::string> loaded;
};

void PrintTo(const ProbeCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class ProfileMngrProbe : public ProfileMngrTest, public ::testing::WithParamInterface<ProbeCase> {};

// Counts from 100 up are taken as damaged and must give exactly one message that quotes the
// number.
TEST_P(ProfileMngrProbe, LoadsTheSectionsTheProbeReaches) {
    std::vector<StoredProfile> profiles;
    for (int index : GetParam().sections) {
        profiles.push_back({index, "P" + std::to_string(index)});
    }
    storeProfiles(GetParam().count, profiles);
    // The temporary manager is destroyed at the end of this statement, so its exit save has
    // already run when the messages are counted and must not have added one.
    EXPECT_EQ(loadedSections(*makeManager()), GetParam().loaded);
    bool countDamaged = GetParam().count && *GetParam().count >= 100;
    EXPECT_EQ(messages.texts.size(), countDamaged ? 1u : 0u);
    // The count check above does not stop the test, so an empty list has to be ruled out before
    // its first entry is read.
    if (countDamaged && !messages.texts.empty()) {
        EXPECT_NE(
            messages.texts[0].find("(" + std::to_string(*GetParam().count) + ") is not valid"),
            std::string::npos)
            << messages.texts[0];
    }
}

// The probe walks the indices upwards and gives up after 100 minus the count misses. With a count
// of 2 that is 98: sections 0 and 98 leave 97 gaps between them and both load, while 0 and 99
// leave 98, which ends the walk before 99. Sections found beyond the stated count still load.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileMngrProbe,
    ::testing::Values(
        ProbeCase{"ZeroCountLoadsNothing", 0, {0, 1}, {}},
        ProbeCase{"NoCountLoadsNothing", std::nullopt, {0, 1}, {}},
        ProbeCase{"SparseSectionsAreFound", 3, {0, 4, 9}, {"Profile 0", "Profile 4", "Profile 9"}},
        ProbeCase{"LastIndexWithinTheMisses", 2, {0, 98}, {"Profile 0", "Profile 98"}},
        ProbeCase{"FirstIndexBeyondTheMisses", 2, {0, 99}, {"Profile 0"}},
        // A count no save writes is damaged: the widest probe (one profile, 99 misses) runs.
        ProbeCase{"HundredFindsTheSectionsPresent",
                  100,
                  {0, 1, 2},
                  {"Profile 0", "Profile 1", "Profile 2"}},
        ProbeCase{
            "HugeCountFindsTheSectionsPresent", 0xffffffff, {3, 98}, {"Profile 3", "Profile 98"}},
        ProbeCase{"DamagedCountStillStopsAtTheMisses", 100, {0, 100}, {"Profile 0"}}),
    [](const auto& testCase) { return testCase.param.label; });

// Stored order is C, A, B, but the priorities decide. D is no member, so its stored 5 is loaded as
// -1 and takes no slot.
TEST_F(ProfileMngrTest, AutoSelectionTriesMembersInPriorityOrderAndWraps) {
    storeProfiles(4, {{0, "C", true, 2}, {1, "A", true, 0}, {2, "B", true, 1}, {3, "D", false, 5}});
    auto manager = makeManager();
    EXPECT_EQ(manager->GetAutoCount(), 3);
    EXPECT_EQ(manager->FindProfile("D")->Priority, -1);

    std::string order;
    for (int i = 0; i < 4; ++i) {
        order += manager->NextAutoProfile()->ProfName;
    }
    EXPECT_EQ(order, "ABCA");
    manager->SetCurrent(manager->FindProfile("B"), true);
    // Four calls over three members went once round and one further, so B at slot 1 is next.
    EXPECT_EQ(manager->GetCursor(), 1) << "a profile given keeps the cursor";
    // Clearing the current profile puts the cursor back to the start; had it stayed at 1, the next
    // profile would be B.
    manager->SetCurrent(nullptr, true);
    EXPECT_EQ(manager->NextAutoProfile()->ProfName, "A");
}

// Passing slot 1 closes it: C moves from 2 to 1, A below it stays, and the count drops to 2.
// Passing -1 opens a slot at the end and returns its index, 2, as the count goes back to 3.
TEST_F(ProfileMngrTest, AdjustPrioritiesClosesAndOpensSlots) {
    storeProfiles(3, {{0, "A", true, 0}, {1, "B", true, 1}, {2, "C", true, 2}});
    auto manager = makeManager();
    EXPECT_EQ(manager->AdjustPriorities(1), 2);
    EXPECT_EQ(manager->FindProfile("C")->Priority, 1);
    EXPECT_EQ(manager->FindProfile("A")->Priority, 0);
    EXPECT_EQ(manager->GetAutoCount(), 2);
    EXPECT_EQ(manager->AdjustPriorities(-1), 2);
    EXPECT_EQ(manager->GetAutoCount(), 3);
}

// A new name must be free both as a name and as a section. Here 0 and 2 are taken as sections and
// "Profile 1" as a name, so 3 is the first that fits. Taking 1 would give two profiles the same
// name.
TEST_F(ProfileMngrTest, AddProfileNeverTakesTheSectionOfARenamedProfile) {
    storeProfiles(2, {{0, "Home"}, {2, "Profile 1"}});
    auto manager = makeManager();
    EXPECT_EQ(manager->AddProfile(nullptr), "Profile 3");
    CProfile* added = manager->FindProfile("Profile 3");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_section, "Profile 3");
    EXPECT_EQ(added->Priority, -1);
    EXPECT_FALSE(store.keyExists(sectionPath("Profile 3"))) << "the caller saves it";

    manager->FindProfile("Home")->MaxTxPower = 2;
    // Given a profile, AddProfile copies its settings under a new name, and GetNewName then
    // repeats the name last handed out.
    EXPECT_EQ(manager->AddProfile(manager->FindProfile("Home")), "Profile 4");
    EXPECT_EQ(manager->FindProfile("Profile 4")->MaxTxPower, 2);
    EXPECT_EQ(manager->GetNewName(), "Profile 4");
}

TEST_F(ProfileMngrTest, AddProfileNeverTakesASectionThatTheProbeDidNotReach) {
    // 98 allows two misses: indices 1 and 2 use them up, so "Profile 3" is never loaded.
    storeProfiles(98, {{0, "Home"}, {3, "Unreached"}});
    auto manager = makeManager();
    ASSERT_EQ(loadedSections(*manager), std::set<std::string>{"Profile 0"});
    std::vector<std::string> added;
    for (int i = 0; i < 3; ++i) {
        added.push_back(manager->AddProfile(nullptr));
    }
    // Number 3 is skipped although no loaded profile uses it: the store has to be asked too, or
    // the save below would overwrite the section that was never loaded.
    EXPECT_EQ(added, (std::vector<std::string>{"Profile 1", "Profile 2", "Profile 4"}));
    manager->SaveAll();
    EXPECT_EQ(*stored("Profile 3", "ProfName"), RegistryValue::fromString("Unreached"));
}

// The two reserved names are answered from the edit station and the callback and never from the
// profile list, so a stored profile called "EditStation" cannot be reached by that name.
TEST_F(ProfileMngrTest, ReservedNamesFindTheStationsNotProfilesSoNamed) {
    storeProfiles(3, {{0, "EditStation", false, 0, "X"},
                      {1, "B", false, 0, "Shared"},
                      {2, "A", false, 0, "Shared"}});
    auto manager = makeManager();
    EXPECT_EQ(manager->FindProfile("EditStation"), nullptr);
    CProfile station(context, "", true);
    manager->SetEditStation(&station);
    EXPECT_EQ(manager->FindProfile("EditStation"), &station);
    EXPECT_EQ(manager->FindProfile("ConnectedStation"), nullptr);
    connected = &station;
    EXPECT_EQ(manager->FindProfile("ConnectedStation"), &station);
    // Two profiles share this network name. The answer is the first by profile name, A, though B
    // has the lower section.
    EXPECT_EQ(manager->FindBySSID("Shared")->ProfName, "A");
    EXPECT_EQ(manager->FindBySSID("None"), nullptr);
}

// Removing the current member has to clear the current profile, put the cursor back to 0 and close
// the gap in the priorities, moving B from 1 to 0. The import key goes with its subkey, while the
// application's own values stay.
TEST_F(ProfileMngrTest, RemovingAMemberDeletesItsSectionAndTheImportKeyInOneCommit) {
    storeProfiles(3, {{0, "A", true, 0}, {1, "B", true, 1}, {2, "C", false, 0}});
    import(block("Import\\Sub", "\"X\"=dword:00000001\n"));
    auto manager = makeManager();
    manager->SetCurrent(manager->FindProfile("A"), false);
    manager->NextAutoProfile();

    // Created after the setup so that only the removal's writes are counted. One commit means the
    // file never shows the removal half done.
    CommitCounter counter(dir.path());
    manager->RemoveProfile("A", true, true);
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_FALSE(store.keyExists(sectionPath("Profile 0")));
    EXPECT_FALSE(store.keyExists(sectionPath("Import")));
    EXPECT_NE(stored("", "Polling Interval"), nullptr);
    EXPECT_EQ(manager->GetCurrent(), nullptr);
    EXPECT_EQ(manager->GetCursor(), 0);
    EXPECT_EQ(manager->FindProfile("B")->Priority, 0);
    EXPECT_EQ(manager->GetAutoCount(), 1);
    EXPECT_TRUE(messages.texts.empty());

    // An unknown name is ignored and leaves the two remaining profiles alone.
    manager->RemoveProfile("Nobody", true, true);
    EXPECT_EQ(manager->GetCount(), 2);
}

// A profile outside the selection has priority -1, the very value that makes AdjustPriorities open
// a slot. Were it passed on, the count would become 3 and the third call would find no profile.
TEST_F(ProfileMngrTest, RemovingAProfileOutsideTheSelectionOpensNoEmptySlot) {
    storeProfiles(3, {{0, "A", true, 0}, {1, "B", true, 1}, {2, "C", false, 0}});
    auto manager = makeManager();
    manager->RemoveProfile("C", true, true);
    EXPECT_EQ(manager->GetAutoCount(), 2);
    std::string order;
    for (int i = 0; i < 3; ++i) {
        CProfile* next = manager->NextAutoProfile();
        // The dash makes an empty slot show up in the compared string instead of dereferencing
        // null.
        order += next ? next->ProfName : "-";
    }
    EXPECT_EQ(order, "ABA");
}

// A new profile exists in memory only until it is saved, so dropping it must neither write nor
// complain, and its number can be given out again.
TEST_F(ProfileMngrTest, ACancelledNewProfileLeavesNoSectionBehind) {
    storeProfiles(1, {{0, "A"}});
    auto manager = makeManager();
    std::string name = manager->AddProfile(nullptr);
    manager->RemoveProfile(name, false, true);
    EXPECT_EQ(manager->FindProfile(name), nullptr);
    EXPECT_FALSE(store.keyExists(sectionPath(name)));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(manager->AddProfile(nullptr), name) << "its section is free again";
}

// Only the stored name changes; the section stays, so nothing has to be moved. A taken name is
// refused with one message that quotes it, and both profiles keep their names and sections.
TEST_F(ProfileMngrTest, RenameSavesUnderTheSameSectionAndRefusesATakenName) {
    storeProfiles(2, {{0, "A"}, {1, "B"}});
    auto manager = makeManager();
    ASSERT_TRUE(manager->Rename("A", "Home"));
    EXPECT_EQ(manager->FindProfile("A"), nullptr);
    EXPECT_EQ(manager->FindProfile("Home")->m_section, "Profile 0");
    EXPECT_EQ(*stored("Profile 0", "ProfName"), RegistryValue::fromString("Home"));
    EXPECT_EQ(*stored("", "NumOfProfiles"), RegistryValue::fromDword(2));

    EXPECT_FALSE(manager->Rename("Home", "B"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("\"B\""), std::string::npos);
    EXPECT_EQ(manager->FindProfile("B")->m_section, "Profile 1");
    EXPECT_EQ(manager->FindProfile("Home")->m_section, "Profile 0");
    EXPECT_EQ(*stored("Profile 0", "ProfName"), RegistryValue::fromString("Home"));
    EXPECT_FALSE(manager->Rename("Nobody", "C"));
}

// 99 is the limit because a stored count of 100 would be read as damaged at the next start. The
// refused call returns an empty name, shows a message and leaves the last new name as it was.
TEST_F(ProfileMngrTest, TheHundredthProfileIsRefusedSoNoneVanishesAtTheNextStart) {
    std::vector<StoredProfile> profiles;
    for (int i = 0; i < 98; ++i) {
        profiles.push_back({i, "P" + std::to_string(i)});
    }
    storeProfiles(98, profiles);
    {
        auto manager = makeManager();
        EXPECT_EQ(manager->AddProfile(nullptr), "Profile 98");
        EXPECT_EQ(manager->AddProfile(nullptr), "");
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("99"), std::string::npos);
        EXPECT_EQ(manager->GetCount(), 99);
        EXPECT_EQ(manager->GetNewName(), "Profile 98");
    }
    // The scope above ended the first manager, whose exit save wrote all 99 profiles; this one
    // must find every one of them again.
    EXPECT_EQ(makeManager()->GetCount(), 99);
}

// Section 1 is free, so the copy of A becomes "Profile 1". It carries A's key but does not join
// the automatic selection, which is why the count of members is still 2 after the reload.
TEST_F(ProfileMngrTest, SaveAllCommitsOnceAndTheNextStartLoadsTheSame) {
    storeProfiles(2, {{0, "A", true, 0}, {3, "B", true, 1}});
    auto manager = makeManager();
    manager->FindProfile("A")->SecKey[0] = "0A1B2C3D4E";
    manager->FindProfile("B")->PhyChnl = 11;
    manager->AddProfile(manager->FindProfile("A"));
    CommitCounter counter(dir.path());
    manager->SaveAll();
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_EQ(*stored("", "NumOfProfiles"), RegistryValue::fromDword(3));

    // Changed after SaveAll, so the 6 can reach the store only through the exit save.
    manager->FindProfile("B")->PhyChnl = 6;
    manager.reset();  // saves on the way out
    auto reloaded = makeManager();
    ASSERT_EQ(reloaded->GetCount(), 3);
    EXPECT_EQ(reloaded->FindProfile("A")->SecKey[0], "0A1B2C3D4E");
    EXPECT_EQ(reloaded->FindProfile("Profile 1")->SecKey[0], "0A1B2C3D4E");
    EXPECT_EQ(reloaded->FindProfile("B")->PhyChnl, 6);
    EXPECT_EQ(reloaded->GetAutoCount(), 2);
}

// A profile whose key the store holds as text (an older program's, or a hand-edited file) is
// stored protected by the first save after the load, whatever that save changes.
struct ClearKeySave {
    const char* label;
    // The edit made between load and save; the first row makes none, so the save has to notice the
    // clear key by itself.
    std::function<void(CProfileMngr&)> change;
};

void PrintTo(const ClearKeySave& testCase, std::ostream* out) {
    *out << testCase.label;
}

class ProfileMngrClearKey : public ProfileMngrTest,
                            public ::testing::WithParamInterface<ClearKeySave> {};

// Checks the stored type and also searches the whole file for the digits, so a leftover text copy
// anywhere would fail. The reload proves that the protected form still gives the same key.
TEST_P(ProfileMngrClearKey, TheFirstSaveStoresItProtected) {
    const std::string key = "0A1B2C3D4E";
    storeProfiles(2, {{0, "Old"}, {1, "Other"}});
    import(block("Profile 0", "\"Sec Key 2\"=\"" + key + "\"\n"));
    auto manager = makeManager();
    ASSERT_EQ(manager->FindProfile("Old")->SecKey[2], key);
    GetParam().change(*manager);
    manager->SaveAll();

    EXPECT_EQ(stored("Profile 0", "Sec Key 2")->type, platform::RegistryValueType::Binary);
    EXPECT_EQ(fileText().find(key), std::string::npos) << fileText();
    auto reloaded = makeManager();
    EXPECT_EQ(reloaded->FindProfile("Old")->SecKey[2], key);
    EXPECT_FALSE(reloaded->FindProfile("Old")->HasClearStoredKey());
}

INSTANTIATE_TEST_SUITE_P(
    ProfileMngr, ProfileMngrClearKey,
    ::testing::Values(ClearKeySave{"nothing", [](CProfileMngr&) {}},
                      ClearKeySave{"another profile",
                                   [](CProfileMngr& m) { m.FindProfile("Other")->PhyChnl = 6; }},
                      ClearKeySave{"the profile itself",
                                   [](CProfileMngr& m) { m.FindProfile("Old")->PhyChnl = 6; }}),
    [](const auto& testCase) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces in
        // the labels are replaced.
        std::string name = testCase.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Another process (its own store over the same file) changes the profiles while this manager
// runs: this manager's saves, its exit save included, write what it changed and nothing of its
// stale copy of the rest; a reload shows theirs and keeps the current profile by name.
class ProfileMngrSideBySide : public ProfileMngrTest {
protected:
    // Runs to the end before it returns, so the other side's changes are in the file before the
    // test goes on. The second store shares no memory with the fixture's, only the file. The key
    // protector is the same one, so keys protected by one side can be read by the other.
    void changeElsewhere(const std::function<void(CProfileMngr&)>& change) {
        platform::RegistryStore otherStore(store.filePath());
        RegistryAppProfile otherProfile(otherStore, messages);
        ProfileContext otherContext(otherProfile, protector);
        CProfileMngr other(otherContext, messages);
        change(other);
        other.SaveAll();
    }
};

// This manager still holds C and the old B in memory when it saves. Writing out its full list
// would bring C back and undo B's new network name; only A's channel may be written.
TEST_F(ProfileMngrSideBySide, SavesOnlyItsOwnChangesOverAnotherProcesssChanges) {
    storeProfiles(3, {{0, "A", true, 0}, {1, "B"}, {2, "C"}});
    auto manager = makeManager();
    changeElsewhere([](CProfileMngr& other) {
        other.FindProfile("B")->NetName = "Elsewhere";
        other.RemoveProfile("C", true, true);
        std::string added = other.AddProfile(nullptr);
        // A failed assertion here leaves only the lambda, not the test, which then goes on to fail
        // on the missing name.
        ASSERT_TRUE(other.Rename(added, "D"));
    });
    manager->FindProfile("A")->PhyChnl = 11;
    manager->SaveAll();
    // The exit save runs over the same stale copy and has to be just as sparing as the explicit
    // one.
    manager.reset();

    auto fresh = makeManager();
    std::set<std::string> names;
    for (const auto& [name, profile] : fresh->Profiles()) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "D"}));
    EXPECT_EQ(fresh->FindProfile("A")->PhyChnl, 11);
    EXPECT_EQ(fresh->FindProfile("B")->NetName, "Elsewhere");
    EXPECT_EQ(*stored("", "NumOfProfiles"), RegistryValue::fromDword(3));
}

// Protecting a key loaded in clear writes the key alone: another process's change of the same
// profile since the load stays.
TEST_F(ProfileMngrSideBySide, ProtectingAClearKeyKeepsTheirChangesOfThatProfile) {
    storeProfiles(1, {{0, "Old"}});
    import(block("Profile 0", "\"Sec Key 0\"=\"1A2B3C4D5E\"\n"));
    auto manager = makeManager();
    {
        // Writes the single value without a manager, because a manager's own save would already
        // protect the key and leave this test nothing to check.
        platform::RegistryStore otherStore(store.filePath());
        RegistryAppProfile otherProfile(otherStore, messages);
        otherProfile.writeString("Profile 0", "NetName", "Elsewhere");
    }
    manager->SaveAll();
    EXPECT_EQ(stored("Profile 0", "Sec Key 0")->type, platform::RegistryValueType::Binary);
    // This manager loaded "Net" before the change, so writing the whole profile along with the key
    // would put that back.
    EXPECT_EQ(*stored("Profile 0", "NetName"), RegistryValue::fromString("Elsewhere"));
}

TEST_F(ProfileMngrSideBySide, ReloadShowsTheirChangesAndKeepsOwnAndTheCurrentProfile) {
    storeProfiles(2, {{0, "A", true, 0}, {1, "B", true, 1}});
    auto manager = makeManager();
    manager->SetCurrent(manager->FindProfile("A"), false);
    manager->FindProfile("B")->PhyChnl = 6;  // not saved yet
    // Shows there is no outside change yet, so the later true can come only from the other side's
    // save.
    EXPECT_FALSE(appProfile.takeOutsideChange());
    changeElsewhere([](CProfileMngr& other) {
        other.FindProfile("A")->NetName = "Moved";
        std::string added = other.AddProfile(nullptr);
        ASSERT_TRUE(other.Rename(added, "D"));
    });
    ASSERT_TRUE(appProfile.takeOutsideChange());

    manager->Reload();
    ASSERT_NE(manager->FindProfile("D"), nullptr);
    ASSERT_NE(manager->GetCurrent(), nullptr);
    // Looked up anew by name and compared with the current profile: both must be the same reloaded
    // object, with the other side's network name in it.
    EXPECT_EQ(manager->GetCurrent(), manager->FindProfile("A"));
    EXPECT_EQ(manager->GetCurrent()->NetName, "Moved");
    // B's unsaved channel survives the reload, while A takes the value from the store.
    EXPECT_EQ(manager->FindProfile("B")->PhyChnl, 6);
    EXPECT_FALSE(appProfile.takeOutsideChange()) << "its own save is no outside change";
}

// The edit station has an empty section, whose path is the application's own key. Deleting by that
// path would take the settings and all profiles with it, so the call must refuse.
TEST_F(ProfileMngrTest, DeleteProfileKeyNeverDeletesTheApplicationKey) {
    storeProfiles(1, {{0, "A"}});
    auto manager = makeManager();
    EXPECT_FALSE(manager->DeleteProfileKey("Nobody"));
    CProfile station(context, "", true);
    manager->SetEditStation(&station);
    EXPECT_FALSE(manager->DeleteProfileKey("EditStation"));
    EXPECT_NE(stored("", "Polling Interval"), nullptr);

    EXPECT_TRUE(manager->DeleteProfileKey("A"));
    EXPECT_FALSE(store.keyExists(sectionPath("Profile 0")));
    EXPECT_NE(manager->FindProfile("A"), nullptr) << "only the key goes";
}

// These are globals and not part of a manager, so the test holds only while no earlier test in the
// same process leaves them set.
TEST_F(ProfileMngrTest, SharedEditStateStartsEmpty) {
    EXPECT_EQ(g_editProfileName, "");
    EXPECT_FALSE(g_editingConnection);
}
