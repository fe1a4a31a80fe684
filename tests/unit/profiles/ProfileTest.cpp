/*
 * Exercises CProfile against a real store file: loading a section, saving it, copying a profile
 * and protecting its keys. A typical test imports registry text or calls fillSettings, saves, then
 * looks at the result through stored(), through the raw file text and through a second CProfile
 * loaded from the same section. The three views matter because a value can reload correctly and
 * still be written with the wrong type or as readable text. Searches for leaked text go through
 * clearForms in most of the secrecy tests, with DebugCapture covering the debug output in two of
 * them.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "Profile.h"
#include "ProfileTestWorld.h"

using platform::RegistryValue;
using platform::RegistryValueType;

namespace {

// Slot 1 is empty on purpose, so the tests also cover a key that is not set. Slot 2 is the only
// key of 26 characters; the other two have 10.
const std::array<std::string, 4> kKeys = {"0A1B2C3D4E", "", "00112233445566778899AABBCC",
                                          "FEDCBA9876"};

// Every setting away from its default.
void fillSettings(ProfileFields& fields) {
    fields.ProfName = "Office";
    fields.NetName = "OfficeNet";
    fields.NetMode = true;
    fields.PSType = 2;
    fields.PhyType = 2;
    fields.PhyChnl = 9;
    fields.SecType = 1;
    fields.ActiveSecKey = 2;
    fields.SecKey = kKeys;
    // Slot 2 gets the one nonzero length, matching the longer key there, so a value written to the
    // wrong slot shows up in the comparison.
    fields.SecKeyLen = {0, 0, 1, 0};
    fields.AutoSelect = true;
    fields.MaxFragment = 1500;
    fields.RTSThreshold = 2347;
    fields.UseFragmentation = true;
    fields.UseRTS = true;
    fields.ShortPreamble = true;
    fields.MaxTxPower = 3;
    fields.MaxNetRate = 5500000;
    fields.WrLessMode = 2;
    fields.Priority = 4;
    // WpaSecurity and Passphrase are not set here; the WPA test sets them itself. Saving these
    // fields into a section without those two values is expected to add neither.
    fields.Use802_1 = true;
}

// The ways a key's text could show in the file: itself and its bytes in hex, with and
// without the separators of a hex: value, in either case, as UTF-8 or UTF-16.
std::vector<std::string> clearForms(const std::string& key) {
    // For the key "0A" the forms are 0A itself, then 30,41 and 3041 and 30,00,41,00, and the last
    // three again from the upper-case format. An empty key would give only empty forms, which a
    // search finds in any text, so callers must leave it out.
    std::vector<std::string> forms = {key};
    for (const char* format : {"%02x", "%02X"}) {
        std::string joined, packed, wide;
        // Unsigned, because a negative char would be widened to an int and print as more than two
        // digits.
        for (unsigned char c : key) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), format, c);
            joined += std::string(joined.empty() ? "" : ",") + hex;
            packed += hex;
            // The 00 is the high byte of a little-endian UTF-16 unit, which is right for ASCII
            // text such as these keys.
            wide += std::string(wide.empty() ? "" : ",") + hex + ",00";
        }
        forms.insert(forms.end(), {joined, packed, wide});
    }
    return forms;
}

}  // namespace

class ProfileTest : public ProfileTestWorld {};

// Three of the values are present but have the wrong type: PhyType is a string, SecType is binary
// and Sec Key 0 is a number. Each must load as its default, just as a missing value does, so
// PhyType ends as 1 and not 2.
TEST_F(ProfileTest, ASectionWithOnlyNamesLoadsTheTableDefaults) {
    import(block("Profile 0",
                 "\"ProfName\"=\"Home\"\n\"NetName\"=\"HomeNet\"\n"
                 "\"PhyType\"=\"2\"\n\"SecType\"=hex:01\n\"Sec Key 0\"=dword:5\n"));
    CProfile profile(context, "Profile 0", true);

    ProfileFields expected;
    expected.ProfName = "Home";
    expected.NetName = "HomeNet";
    // The cast limits the comparison to the settings. The section name is not among them: the copy
    // test finds two profiles equal whose sections are "" and "Profile 7".
    EXPECT_EQ(static_cast<ProfileFields&>(profile), expected);
    // The literal numbers pin the defaults themselves. The comparison above takes its expected
    // values from ProfileFields and would still pass if a default changed there.
    EXPECT_EQ(profile.PhyType, 1);
    EXPECT_EQ(profile.ActiveSecKey, -1);
    EXPECT_EQ(profile.MaxNetRate, 27000000);
    EXPECT_EQ(profile.m_section, "Profile 0");
}

// Starts from a section that holds only NetMode, so one save shows both what happens to an
// existing value and where new ones are placed.
TEST_F(ProfileTest, SaveWritesEveryValueInTheTablesOrderWithItsType) {
    import(block("Profile 3", "\"NetMode\"=dword:00000005\n"));
    CProfile profile(context, "Profile 3", true);
    EXPECT_TRUE(profile.NetMode) << "any nonzero value is true";
    fillSettings(profile);
    profile.Save(false);

    // The snapshot is kept in a local because key points into it. The stored() calls further down
    // replace the fixture's own tree and leave this one alone.
    platform::RegistryTree saved = store.snapshot();
    const platform::RegistryKey* key = saved.findKey(sectionPath("Profile 3"));
    // Has to stop the test, since the loop below dereferences the pointer.
    ASSERT_NE(key, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : key->values()) {
        names.push_back(entry.first);
    }
    // NetMode was already there, so it keeps its place; every other value follows in order.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "NetMode",    "ProfName",      "NetName",      "PSType",
                         "PhyType",    "PhyChnl",       "SecType",      "ActiveSecKey",
                         "Sec Key 0",  "Sec Key Len 0", "Sec Key 1",    "Sec Key Len 1",
                         "Sec Key 2",  "Sec Key Len 2", "Sec Key 3",    "Sec Key Len 3",
                         "AutoSelect", "MaxFragment",   "RTSThreshold", "UseFragmentation",
                         "UseRTS",     "ShortPreamble", "MaxTxPower",   "MaxNetRate",
                         "WrLessMode", "Use802_1",      "Priority"}));
    // The section began with 5, which loaded as true; a true setting is written back as 1.
    EXPECT_EQ(*stored("Profile 3", "NetMode"), RegistryValue::fromDword(1));
    EXPECT_EQ(*stored("Profile 3", "ActiveSecKey"), RegistryValue::fromDword(2));
    EXPECT_EQ(*stored("Profile 3", "Sec Key Len 2"), RegistryValue::fromDword(1));
    EXPECT_EQ(*stored("Profile 3", "ProfName"), RegistryValue::fromString("Office"));
    // An empty key is written as an empty string and not as a protected blob.
    EXPECT_EQ(*stored("Profile 3", "Sec Key 1"), RegistryValue::fromString(""));
    // Only the type is compared, as protecting the same text twice gives different bytes.
    EXPECT_EQ(stored("Profile 3", "Sec Key 2")->type, RegistryValueType::Binary);

    CProfile reloaded(context, "Profile 3", true);
    EXPECT_EQ(static_cast<ProfileFields&>(reloaded), static_cast<ProfileFields&>(profile));
}

TEST_F(ProfileTest, NoKeyTextReachesTheFileOrTheDebugOutputInTheClear) {
    // Set up before the profile so that the output of the save and of the reload are both
    // captured.
    DebugCapture debug;
    CProfile profile(context, "Profile 0", false);
    fillSettings(profile);
    profile.Save(true);
    CProfile reloaded(context, "Profile 0", true);
    // Shows that the keys really were stored. Without this, the searches below would also pass if
    // nothing had been written.
    EXPECT_EQ(reloaded.SecKey, kKeys);

    std::string text = fileText();
    for (const std::string& key : kKeys) {
        // The empty key is skipped because find("") succeeds at position 0 and would fail the
        // check.
        for (const std::string& form : key.empty() ? std::vector<std::string>{} : clearForms(key)) {
            EXPECT_EQ(text.find(form), std::string::npos) << form;
            EXPECT_EQ(debug.text().find(form), std::string::npos) << form;
        }
    }
    // Neither the save nor the load may have put a message in front of the user.
    EXPECT_TRUE(messages.texts.empty());
}

// A network name from a scan is bytes: a NUL or a byte that is not UTF-8 cannot be a quoted
// value, so the name is stored as a hex(1) wide string, which every reader of the file takes.
TEST_F(ProfileTest, ANetworkNameWithANulIsStoredWholeAsAWideString) {
    // The explicit length keeps all six bytes: A, B, NUL, C, D and FF. Built from the literal
    // alone, the string would end at the NUL and hold only "AB".
    const std::string netName("AB\0CD\xFF", 6);
    CProfile profile(context, "Profile 0", false);
    fillSettings(profile);
    profile.NetName = netName;
    profile.Save(false);

    // Each character takes two bytes, low byte first. The NUL in the name is the 00,00 after
    // 42,00, the byte FF becomes the lone surrogate DCFF, written ff,dc, and the last 00,00 ends
    // the string.
    EXPECT_NE(fileText().find("\"NetName\"=hex(1):41,00,42,00,00,00,43,00,44,00,ff,dc,00,00\n"),
              std::string::npos)
        << fileText();
    // A second store on the same path has to parse the file, so this checks what is on disk and
    // not what the first store remembers.
    platform::RegistryStore other(store.filePath());
    EXPECT_EQ(other.readValue(sectionPath("Profile 0"), "NetName"),
              RegistryValue::fromString(netName));
    EXPECT_EQ(CProfile(context, "Profile 0", true).NetName, netName);
}

TEST_F(ProfileTest, AnOlderClearKeyLoadsAndIsStoredProtectedAtTheNextSave) {
    import(block("Profile 0", "\"ProfName\"=\"Old\"\n\"Sec Key 1\"=\"0A1B2C3D4E\"\n"));
    CProfile profile(context, "Profile 0", true);
    // A key held as a plain string is taken as it is, without going through the protector.
    EXPECT_EQ(profile.SecKey[1], "0A1B2C3D4E");

    profile.Save(false);
    // A save rewrites the key even though its text did not change; the type goes from string to
    // binary.
    EXPECT_EQ(stored("Profile 0", "Sec Key 1")->type, RegistryValueType::Binary);
    for (const std::string& form : clearForms("0A1B2C3D4E")) {
        EXPECT_EQ(fileText().find(form), std::string::npos) << form;
    }
    EXPECT_EQ(CProfile(context, "Profile 0", true).SecKey[1], "0A1B2C3D4E");
}

// One way of making a blob that the profile's protector must refuse. The blob is made by a
// function because each test has its own key file, and a truncated blob of its own can only be
// made once that protector exists.
struct UnreadableBlob {
    // Also used as the name of the test case, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::function<std::vector<uint8_t>(platform::UserDataProtector& ours)> make;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of UnreadableBlob. It
// makes failures show the label and not the raw bytes of the struct.
void PrintTo(const UnreadableBlob& testCase, std::ostream* out) {
    *out << testCase.label;
}

// Uses WithParamInterface because ProfileTest already brings in testing::Test; TestWithParam would
// add a second copy of that base.
class ProfileKeyBlob : public ProfileTest, public ::testing::WithParamInterface<UnreadableBlob> {};

TEST_P(ProfileKeyBlob, ThatCannotBeUnprotectedLoadsAsAnEmptyKey) {
    std::vector<uint8_t> blob = GetParam().make(protector);
    {
        platform::RegistryBatch batch;
        // Written straight to the store, past CProfile, which would protect the key properly.
        batch.setValue(sectionPath("Profile 0"), "Sec Key 2", RegistryValue::fromBinary(blob));
        // A healthy value in the same section, to show that a bad key costs only itself and the
        // rest still loads.
        batch.setValue(sectionPath("Profile 0"), "ProfName", RegistryValue::fromString("P"));
        ASSERT_TRUE(store.commit(batch));
    }
    CProfile profile(context, "Profile 0", true);
    EXPECT_EQ(profile.SecKey[2], "");
    EXPECT_EQ(profile.ProfName, "P");
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, ProfileKeyBlob,
    ::testing::Values(UnreadableBlob{"Garbage",
                                     [](auto&) { return std::vector<uint8_t>(60, 0x5a); }},
                      UnreadableBlob{"Empty", [](auto&) { return std::vector<uint8_t>(); }},
                      UnreadableBlob{"OtherUsersKey",
                                     [](auto&) {
                                         // A separate folder gives a separate key file. The blob
                                         // is complete and well formed, and fails only because
                                         // another key sealed it.
                                         testsupport::TempDir elsewhere;
                                         platform::UserDataProtector other(
                                             elsewhere.file("protect.key"));
                                         return *other.protect("0A1B2C3D4E");
                                     }},
                      UnreadableBlob{"Truncated",
                                     [](platform::UserDataProtector& ours) {
                                         // Made with the right key and then cut by one byte, so
                                         // only the length is wrong.
                                         auto blob = *ours.protect("0A1B2C3D4E");
                                         blob.pop_back();
                                         return blob;
                                     }}),
    [](const auto& testCase) { return testCase.param.label; });

// A copy starts with no section and with priority -1, although the source has "Profile 7" and 4.
TEST_F(ProfileTest, ACopyKeepsEverySettingButTheSectionAndThePriority) {
    CProfile source(context, "Profile 7", false);
    fillSettings(source);
    CProfile copy(context, &source);
    EXPECT_EQ(copy.m_section, "");
    EXPECT_EQ(copy.Priority, -1);
    // Evens out the one setting that is meant to differ, so that the next line can compare all the
    // others at once.
    copy.Priority = source.Priority;
    EXPECT_EQ(static_cast<ProfileFields&>(copy), static_cast<ProfileFields&>(source));

    // A null source is allowed and gives a profile with the default settings.
    CProfile fromNothing(context, nullptr);
    EXPECT_EQ(static_cast<ProfileFields&>(fromNothing), ProfileFields{});
}

TEST_F(ProfileTest, ProfileWritesLeaveTheOtherApplicationValuesAlone) {
    // Spelled exactly as the store writes these lines, eight-digit numbers included, because the
    // last check looks for the whole run as one piece of the file text.
    std::string others =
        "\"Polling Interval\"=dword:00002710\n\"dBm-Percent\"=dword:00000001\n"
        "\"ConnectedStation\"=\"Home;6\"\n\"View AP or NET\"=dword:00000001\n";
    import(block("", others + "\"NumOfProfiles\"=dword:00000001\n") +
           block("Profile 0", "\"ProfName\"=\"A\"\n"));
    // Created after the import, whose own commit would otherwise be counted.
    CommitCounter counter(dir.path());
    // Differs from the imported count of 1, so a 5 in the store can only come from the save.
    context.setProfileCounter([] { return 5; });
    CProfile profile(context, "Profile 0", true);

    profile.Save(true);
    // The profile's values and the new NumOfProfiles reach the file together.
    EXPECT_EQ(counter.commits(), 1) << "one profile, one commit";
    EXPECT_EQ(*stored("", "NumOfProfiles"), RegistryValue::fromDword(5));
    // With false, Save must not touch the count: the 9 offered here never appears and the 5 stays.
    context.setProfileCounter([] { return 9; });
    profile.Save(false);
    EXPECT_EQ(*stored("", "NumOfProfiles"), RegistryValue::fromDword(5));
    profile.ClearName();
    // Clearing the name leaves the value in place with empty text; it does not delete it.
    EXPECT_EQ(*stored("Profile 0", "ProfName"), RegistryValue::fromString(""));

    for (const char* name :
         {"Polling Interval", "dBm-Percent", "ConnectedStation", "View AP or NET"}) {
        EXPECT_NE(stored("", name), nullptr) << name;
    }
    EXPECT_NE(fileText().find(others), std::string::npos);
}

// A WPA profile: its kind and passphrase in values of their own, the passphrase protected like
// the keys, SecType none for the programs that read only that.
TEST_F(ProfileTest, AWpaProfileKeepsItsKindAndItsPassphraseProtected) {
    // Has letters such as n, whose byte is 6e or 6E, so the two hex cases in clearForms really
    // differ here.
    const std::string canary = "canary passphrase 7f3a";
    DebugCapture debug;
    CProfile profile(context, "Profile 0", false);
    fillSettings(profile);
    profile.SecType = 0;
    profile.WpaSecurity = ProfileFields::kWpa3;
    profile.Passphrase = canary;
    profile.Save(true);

    // The kind is stored as a number: 0 for kWpaNone, 1 for kWpa2 and 2 for kWpa3, as the checks
    // in this test and the hand-typed passphrase test show.
    EXPECT_EQ(*stored("Profile 0", "WpaSecurity"), RegistryValue::fromDword(2));
    EXPECT_EQ(*stored("Profile 0", "SecType"), RegistryValue::fromDword(0));
    EXPECT_EQ(stored("Profile 0", "Passphrase")->type, RegistryValueType::Binary);
    for (const std::string& form : clearForms(canary)) {
        EXPECT_EQ(fileText().find(form), std::string::npos) << form;
        EXPECT_EQ(debug.text().find(form), std::string::npos) << form;
    }
    CProfile reloaded(context, "Profile 0", true);
    EXPECT_EQ(static_cast<ProfileFields&>(reloaded), static_cast<ProfileFields&>(profile));

    // Back to WEP: the values stay, saying none, and no passphrase is left behind.
    reloaded.WpaSecurity = ProfileFields::kWpaNone;
    reloaded.Passphrase.clear();
    reloaded.Save(false);
    EXPECT_EQ(*stored("Profile 0", "WpaSecurity"), RegistryValue::fromDword(0));
    // A section that already has the two values keeps them, unlike the older store below, which
    // never had them and gains neither.
    EXPECT_EQ(*stored("Profile 0", "Passphrase"), RegistryValue::fromString(""));
}

// A store written before WPA existed loads as it was and is written back with the same values
// and nothing beside them.
TEST_F(ProfileTest, AnOlderStoreIsWrittenBackWithTheSameValuesOnly) {
    std::string values =
        "\"ProfName\"=\"Old\"\n\"NetName\"=\"OldNet\"\n\"NetMode\"=dword:00000001\n"
        "\"SecType\"=dword:00000001\n\"ActiveSecKey\"=dword:00000000\n"
        "\"Sec Key 0\"=\"0A1B2C3D4E\"\n\"Priority\"=dword:00000003\n";
    import(block("Profile 0", values));
    CProfile profile(context, "Profile 0", true);
    EXPECT_EQ(profile.WpaSecurity, ProfileFields::kWpaNone);
    EXPECT_EQ(profile.Passphrase, "");
    EXPECT_EQ(profile.SecKey[0], "0A1B2C3D4E");
    profile.Save(false);

    CProfile reloaded(context, "Profile 0", true);
    // Compares settings and not file text, since saving turns the readable Sec Key 0 into a
    // protected value.
    EXPECT_EQ(static_cast<ProfileFields&>(reloaded), static_cast<ProfileFields&>(profile));
    EXPECT_EQ(stored("Profile 0", "WpaSecurity"), nullptr);
    EXPECT_EQ(stored("Profile 0", "Passphrase"), nullptr);
}

TEST_F(ProfileTest, AClearPassphraseLoadsAndIsStoredProtected) {
    import(block("Profile 0",
                 "\"ProfName\"=\"Hand\"\n\"WpaSecurity\"=dword:00000001\n"
                 "\"Passphrase\"=\"typed by hand\"\n"));
    CProfile profile(context, "Profile 0", true);
    EXPECT_EQ(profile.WpaSecurity, ProfileFields::kWpa2);
    EXPECT_EQ(profile.Passphrase, "typed by hand");
    // The section has no Sec Key values, so the answer here rests on the passphrase alone.
    EXPECT_TRUE(profile.HasClearStoredKey());
    // Converts what is stored without a call to Save. The last line then loads the section again
    // to show that the text survived the change.
    profile.ProtectStoredKeys();
    EXPECT_FALSE(profile.HasClearStoredKey());
    EXPECT_EQ(stored("Profile 0", "Passphrase")->type, RegistryValueType::Binary);
    EXPECT_EQ(fileText().find("typed by hand"), std::string::npos);
    EXPECT_EQ(CProfile(context, "Profile 0", true).Passphrase, "typed by hand");
}
