/*
 * Moves one profile between its fields in memory and its section of the store. Keys and the
 * passphrase pass through the context's protector and are kept as binary values, though plain text
 * is still accepted on reading. m_clearStoredKey links the two directions: Load raises it when a
 * secret was found as text, and Save and ProtectStoredKeys drop it once the secrets they handled
 * are protected. Both writers collect their changes in a batch that takes effect through its
 * commit at the end.
 */
#include "Profile.h"

#include <cstdint>

#include "ProfileStoreBatch.h"
#include "platform/DebugOutput.h"
#include "platform/SecretMemory.h"

namespace {

constexpr const char* kProfName = "ProfName";
constexpr const char* kNetName = "NetName";
constexpr const char* kNetMode = "NetMode";
constexpr const char* kPSType = "PSType";
constexpr const char* kPhyType = "PhyType";
constexpr const char* kPhyChnl = "PhyChnl";
constexpr const char* kSecType = "SecType";
constexpr const char* kActiveSecKey = "ActiveSecKey";
constexpr const char* kSecKey = "Sec Key";
constexpr const char* kSecKeyLen = "Sec Key Len";
constexpr const char* kAutoSelect = "AutoSelect";
constexpr const char* kMaxFragment = "MaxFragment";
constexpr const char* kRTSThreshold = "RTSThreshold";
constexpr const char* kUseFragmentation = "UseFragmentation";
constexpr const char* kUseRTS = "UseRTS";
constexpr const char* kShortPreamble = "ShortPreamble";
constexpr const char* kMaxTxPower = "MaxTxPower";
constexpr const char* kMaxNetRate = "MaxNetRate";
constexpr const char* kWrLessMode = "WrLessMode";
constexpr const char* kUse802_1 = "Use802_1";
constexpr const char* kPriority = "Priority";
// Beside the older values, which older programs read alone: a WPA profile keeps SecType 0.
constexpr const char* kWpaSecurity = "WpaSecurity";
constexpr const char* kPassphrase = "Passphrase";
// Given to getInt as the default, to tell a missing value from a stored one. A stored -1 has the
// same bits, so the test suits only entries that do not hold -1.
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// "%s %d": the name, a blank, the index.
std::string indexedName(const char* name, int index) {
    return std::string(name) + " " + std::to_string(index);
}

// DWORDs hold ints in two's complement: -1 is stored as 0xffffffff.
uint32_t toDword(int value) {
    return static_cast<uint32_t>(value);
}
int fromDword(uint32_t value) {
    return static_cast<int32_t>(value);
}

}  // namespace

CProfile::CProfile(ProfileContext& context) : m_context(&context) {}

// With `load` false the fields keep their initial values, but the section is set, so a later Save
// writes there.
CProfile::CProfile(ProfileContext& context, std::string section, bool load)
    : m_section(std::move(section)), m_context(&context) {
    if (load) {
        Load();
    }
}

// Copies the fields but not the section, so the new profile is not tied to the place where the
// source is stored. Priority is set last, so the copy starts as kNotMember whatever the source
// holds. A null source leaves the initial values.
CProfile::CProfile(ProfileContext& context, const CProfile* source) : m_context(&context) {
    if (source != nullptr) {
        static_cast<ProfileFields&>(*this) = *source;
        Priority = kNotMember;
    }
}

CProfile::~CProfile() = default;

void CProfile::Load() {
    ProfileStore& store = m_context->store();
    ProfileStoreBatch snapshot(store);  // all values from one version of the store
    // The default takes the same trip through a DWORD as a stored value, so a negative default
    // comes back unchanged.
    auto readInt = [&](const char* name, int defaultValue) {
        return fromDword(store.getInt(m_section, name, toDword(defaultValue)));
    };
    auto readBool = [&](const char* name) { return store.getInt(m_section, name, 0) != 0; };

    ProfName = store.getString(m_section, kProfName, "");
    NetName = store.getString(m_section, kNetName, "");
    NetMode = readBool(kNetMode);
    PSType = readInt(kPSType, 0);
    PhyType = readInt(kPhyType, kDefaultPhyType);
    PhyChnl = readInt(kPhyChnl, 0);
    SecType = readInt(kSecType, 0);
    ActiveSecKey = readInt(kActiveSecKey, kNoKey);
    // Must come before the keys and the passphrase are read: their loaders only ever raise the
    // flag, and a later reset would lose what they found.
    m_clearStoredKey = false;
    for (int index = 0; index < kKeyCount; ++index) {
        LoadKey(index);
        SecKeyLen[index] = readInt(indexedName(kSecKeyLen, index).c_str(), 0);
    }
    AutoSelect = readBool(kAutoSelect);
    MaxFragment = readInt(kMaxFragment, 0);
    RTSThreshold = readInt(kRTSThreshold, 0);
    UseFragmentation = readBool(kUseFragmentation);
    UseRTS = readBool(kUseRTS);
    ShortPreamble = readBool(kShortPreamble);
    MaxTxPower = readInt(kMaxTxPower, 0);
    MaxNetRate = readInt(kMaxNetRate, kDefaultMaxNetRate);
    WrLessMode = readInt(kWrLessMode, 0);
    Use802_1 = readBool(kUse802_1);
    Priority = readInt(kPriority, 0);
    WpaSecurity = readInt(kWpaSecurity, kWpaNone);
    // Relies on kWpaNone and kWpa2Wpa3 being the two ends of the range; a stored number outside it
    // counts as no WPA.
    if (WpaSecurity < kWpaNone || WpaSecurity > kWpa2Wpa3) {
        WpaSecurity = kWpaNone;
    }
    LoadPassphrase();
}

void CProfile::LoadPassphrase() {
    ProfileStore& store = m_context->store();
    // The old passphrase has to go first, because the failure path below returns without assigning
    // a new one.
    platform::wipeSecret(Passphrase);
    if (auto blob = store.getBinary(m_section, kPassphrase)) {
        auto text = m_context->protector().unprotect(*blob);
        if (!text) {
            platform::debugPrintf(
                "\nThe passphrase of section \"%s\" cannot be unprotected; it loads empty",
                m_section.c_str());
            return;
        }
        Passphrase = *text;
        platform::wipeSecret(*text);
        return;
    }
    // A hand-made store may hold it as text; the next save stores it protected.
    Passphrase = store.getString(m_section, kPassphrase, "");
    // Keeps a flag already raised by one of the keys; an empty passphrase leaves nothing to
    // protect and does not raise it.
    m_clearStoredKey = m_clearStoredKey || !Passphrase.empty();
}

// A binary value takes precedence; the text form is read only when there is none. A blob that
// cannot be unprotected does not fall back to text.
void CProfile::LoadKey(int index) {
    ProfileStore& store = m_context->store();
    std::string name = indexedName(kSecKey, index);
    if (auto blob = store.getBinary(m_section, name)) {
        auto text = m_context->protector().unprotect(*blob);
        if (!text) {
            platform::debugPrintf(
                "\nKey %d of section \"%s\" cannot be unprotected; it loads empty", index,
                m_section.c_str());
        }
        // Assigned on failure too, so that a reload cannot leave the previous key in place.
        // value_or copies the text, which is why the unprotected original is wiped separately.
        SecKey[index] = text.value_or(std::string());
        if (text) {
            platform::wipeSecret(*text);
        }
    } else {
        // Earlier installations stored the key text itself; the next save stores it protected.
        SecKey[index] = store.getString(m_section, name, "");
        // One text key is enough: with key 0 stored as text and key 1 as a blob, the flag stays
        // true after both are read.
        m_clearStoredKey = m_clearStoredKey || !SecKey[index].empty();
    }
}

void CProfile::Save(bool withCount) {
    ProfileStore& store = m_context->store();
    ProfileStoreBatch batch(store);
    auto writeInt = [&](const char* name, int value) {
        store.writeInt(m_section, name, toDword(value));
    };
    auto writeBool = [&](const char* name, bool value) { writeInt(name, value ? 1 : 0); };

    store.writeString(m_section, kProfName, ProfName);
    store.writeString(m_section, kNetName, NetName);
    writeBool(kNetMode, NetMode);
    writeInt(kPSType, PSType);
    writeInt(kPhyType, PhyType);
    writeInt(kPhyChnl, PhyChnl);
    writeInt(kSecType, SecType);
    writeInt(kActiveSecKey, ActiveSecKey);
    bool keysProtected = true;
    for (int index = 0; index < kKeyCount; ++index) {
        // SaveKey stands on the left so that it runs for every index; the other way round, a
        // failure at key 0 would leave keys 1 and up unwritten.
        keysProtected = SaveKey(index) && keysProtected;
        writeInt(indexedName(kSecKeyLen, index).c_str(), SecKeyLen[index]);
    }
    writeBool(kAutoSelect, AutoSelect);
    writeInt(kMaxFragment, MaxFragment);
    writeInt(kRTSThreshold, RTSThreshold);
    writeBool(kUseFragmentation, UseFragmentation);
    writeBool(kUseRTS, UseRTS);
    writeBool(kShortPreamble, ShortPreamble);
    writeInt(kMaxTxPower, MaxTxPower);
    writeInt(kMaxNetRate, MaxNetRate);
    writeInt(kWrLessMode, WrLessMode);
    writeBool(kUse802_1, Use802_1);
    writeInt(kPriority, Priority);
    // A profile that never used WPA is written as older programs wrote it.
    if (JoinsWithWpa() || store.getInt(m_section, kWpaSecurity, kAbsent) != kAbsent) {
        // Also reached when the profile no longer joins with WPA but the entry exists, so that the
        // old mode in the store is overwritten instead of coming back at the next Load.
        writeInt(kWpaSecurity, WpaSecurity);
        keysProtected = SavePassphrase() && keysProtected;
    }
    // Saving can only drop the flag, never raise it; one secret that could not be protected keeps
    // it as it was.
    m_clearStoredKey = m_clearStoredKey && !keysProtected;
    if (withCount) {
        // Written before the commit, so the count belongs to the same batch as the profile's
        // values.
        store.writeInt("", profile_values::kNumOfProfiles, toDword(m_context->profileCount()));
    }
    batch.commit();
}

// An empty key is written as empty text without calling the protector, and counts as protected
// because there is nothing to hide.
bool CProfile::SaveKey(int index) {
    if (SecKey[index].empty()) {
        m_context->store().writeString(m_section, indexedName(kSecKey, index), "");
        return true;
    }
    return WriteProtectedKey(index, SecKey[index]);
}

bool CProfile::SavePassphrase() {
    ProfileStore& store = m_context->store();
    if (Passphrase.empty()) {
        store.writeString(m_section, kPassphrase, "");
        return true;
    }
    return WriteProtectedPassphrase(Passphrase);
}

// Takes the text as an argument because SavePassphrase passes the field while ProtectStoredKeys
// passes what it read from the store. On failure the stored entry is not touched, and the false
// result keeps m_clearStoredKey from being dropped.
bool CProfile::WriteProtectedPassphrase(const std::string& text) {
    auto blob = m_context->protector().protect(text);
    if (!blob) {
        platform::debugPrintf(
            "\nThe passphrase of section \"%s\" cannot be protected; it is not saved",
            m_section.c_str());
        return false;
    }
    m_context->store().writeBinary(m_section, kPassphrase, *blob);
    return true;
}

bool CProfile::WriteProtectedKey(int index, const std::string& text) {
    auto blob = m_context->protector().protect(text);
    if (!blob) {
        // Never fall back to the clear text: the stored value stays as it was.
        platform::debugPrintf("\nKey %d of section \"%s\" cannot be protected; it is not saved",
                              index, m_section.c_str());
        return false;
    }
    m_context->store().writeBinary(m_section, indexedName(kSecKey, index), *blob);
    return true;
}

// Works on the stored values and not on the fields, so it replaces text secrets with blobs without
// saving other edits held in memory.
void CProfile::ProtectStoredKeys() {
    ProfileStore& store = m_context->store();
    ProfileStoreBatch batch(store);
    bool keysProtected = true;
    for (int index = 0; index < kKeyCount; ++index) {
        std::string name = indexedName(kSecKey, index);
        // Already a blob, so a repeated call rewrites only what is still text.
        if (store.getBinary(m_section, name)) {
            continue;
        }
        std::string text = store.getString(m_section, name, "");
        if (!text.empty()) {
            keysProtected = WriteProtectedKey(index, text) && keysProtected;
        }
        // Reached whether or not the key could be protected, so the clear copy does not outlive
        // its turn in the loop.
        platform::wipeSecret(text);
    }
    // The passphrase follows the same rule as the keys, whatever WpaSecurity holds.
    if (!store.getBinary(m_section, kPassphrase)) {
        std::string text = store.getString(m_section, kPassphrase, "");
        if (!text.empty()) {
            keysProtected = WriteProtectedPassphrase(text) && keysProtected;
        }
        platform::wipeSecret(text);
    }
    // The commit comes first in the condition so that it runs even after a failure: if key 0 was
    // protected and key 1 was not, key 0's blob is still committed, but the flag stays up.
    if (batch.commit() && keysProtected) {
        m_clearStoredKey = false;
    }
}

// Blanks the name in the store only; ProfName keeps its value, so a later Save writes it back.
void CProfile::ClearName() {
    m_context->store().writeString(m_section, kProfName, "");
}
