/*
 * Keeps the profiles in memory, keyed by name, and in step with their numbered sections in the
 * store. Loading probes the section numbers and keeps an image of each profile's fields; SaveAll
 * compares against these images and writes the profiles that differ. The automatic selection is a
 * row of slots: m_autoCount is their number, a member's Priority is its slot, and m_cursor goes
 * round them. Section names in m_knownSections count as taken, so that a new profile does not
 * overwrite an existing section. Loading replaces every CProfile in the map, so pointers to them
 * do not outlive it.
 */
#include "ProfileMngr.h"

#include <algorithm>
#include <stdexcept>

#include "ProfileStoreBatch.h"
#include "platform/DebugOutput.h"

std::string g_editProfileName;
bool g_editingConnection = false;

namespace {

constexpr const char* kSectionPrefix = "Profile ";
constexpr const char* kImportSection = "Import";
// The probe at start stops once "NumOfProfiles" plus the missing indices reaches this.
constexpr uint32_t kProbeCountLimit = 100;
// Slots beyond the 16-bit cursor's reach cannot be tried; a stored priority is capped to them.
constexpr int kMaxAutoPriority = INT16_MAX - 1;
constexpr const char* kUnknownRegistryError =
    "Unknown error while performing profile registry operation";

std::string sectionName(int index) {
    return kSectionPrefix + std::to_string(index);
}

// The n of a "Profile %d" section name, or -1.
int sectionIndex(const std::string& section) {
    std::string_view prefix(kSectionPrefix);
    if (section.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    std::string digits = section.substr(prefix.size());
    // The length limit keeps std::stoi within int, and a leading zero is refused because
    // sectionName never writes one: "Profile 7" gives 7, "Profile 07" gives -1.
    if (digits.empty() || digits.size() > std::to_string(INT16_MAX).size() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (digits.size() > 1 && digits.front() == '0')) {
        return -1;
    }
    return std::stoi(digits);
}

}  // namespace

CProfileMngr::CProfileMngr(ProfileContext& context, MessageService& messages,
                           std::function<CProfile*()> connectedStation, bool saveAtExit)
    : m_context(context),
      m_messages(messages),
      m_connectedStation(std::move(connectedStation)),
      m_saveAtExit(saveAtExit) {
    m_context.setProfileCounter([this] { return GetCount(); });
    LoadProfiles();
}

CProfileMngr::~CProfileMngr() {
    if (m_saveAtExit) {
        SaveAll();
    }
    // The counter captures this manager and the context outlives it, so it is removed here.
    m_context.setProfileCounter({});
}

void CProfileMngr::LoadProfiles() {
    m_profiles.clear();
    m_knownSections.clear();
    m_storedImages.clear();
    m_current = nullptr;
    m_autoCount = 0;
    ProfileStore& store = m_context.store();
    ProfileStoreBatch snapshot(store);  // every profile from the same version of the store
    uint32_t count = store.getInt("", profile_values::kNumOfProfiles, 0);
    if (count == 0) {
        return;
    }
    if (count >= kProbeCountLimit) {
        // A count no save writes: taken as damaged, so the widest probe finds the sections
        // present instead of none, and no new profile is given one of theirs.
        ShowMessage("The stored number of profiles (" + std::to_string(count) +
                    ") is not valid; the profiles present were looked for and loaded.");
        count = 1;
    }
    bool memberSeen = false;
    // The count rises only on a miss, so the probe ends after 100 minus the stored count misses.
    // With 3 stored and sections 0, 1 and 4 present it allows 97 misses and ends after index 99.
    for (int index = 0; count < kProbeCountLimit; ++index) {
        std::string section = sectionName(index);
        if (!store.sectionExists(section)) {
            ++count;  // a gap left by a deletion uses up one of the allowed misses
            continue;
        }
        auto profile = std::make_unique<CProfile>(m_context, section, true);
        if (profile->AutoSelect) {
            // m_autoCount holds the highest priority until the loop ends, then one is added:
            // priorities 0 and 2 give 3, with slot 1 empty. memberSeen tells a single member at
            // slot 0 from no member.
            m_autoCount = std::max(m_autoCount, std::min(profile->Priority, kMaxAutoPriority));
            memberSeen = true;
        } else {
            profile->Priority = ProfileFields::kNotMember;
        }
        m_knownSections.insert(section);
        // The image is taken after Priority is set, so a non-member is not seen as changed, and
        // before the profile is moved into the map.
        m_storedImages.insert_or_assign(section, static_cast<const ProfileFields&>(*profile));
        std::string name = profile->ProfName;
        // On a duplicate name the later section replaces the earlier one in memory; the earlier
        // section stays in the store and its number stays taken.
        if (!m_profiles.insert_or_assign(name, std::move(profile)).second) {
            platform::debugPrintf("\nTwo sections hold the profile name \"%s\"; %s is kept",
                                  name.c_str(), section.c_str());
        }
    }
    if (memberSeen) {
        ++m_autoCount;
    }
}

void CProfileMngr::SaveAll() {
    ProfileStore& store = m_context.store();
    ProfileStoreBatch batch(store);
    for (auto& entry : m_profiles) {
        CProfile& profile = *entry.second;
        const ProfileFields& fields = profile;
        auto image = m_storedImages.find(profile.m_section);
        // Skipping unchanged profiles keeps this save from overwriting values another process has
        // stored in their sections since the load.
        if (image != m_storedImages.end() && image->second == fields) {
            // Unchanged, but a key loaded in clear is stored protected by this save.
            if (profile.HasClearStoredKey()) {
                profile.ProtectStoredKeys();
            }
            continue;
        }
        profile.Save(false);
        m_storedImages.insert_or_assign(profile.m_section, fields);
    }
    // The sections are counted in the store, not the profiles in memory, because a section hidden
    // by a duplicate name must count in the next probe too.
    uint32_t count = StoredSectionCount();
    if (store.getInt("", profile_values::kNumOfProfiles, 0) != count) {
        store.writeInt("", profile_values::kNumOfProfiles, count);
    }
    batch.commit();
}

uint32_t CProfileMngr::StoredSectionCount() {
    ProfileStore& store = m_context.store();
    uint32_t count = 0;
    for (uint32_t index = 0; index < kProbeCountLimit; ++index) {
        if (store.sectionExists(sectionName(static_cast<int>(index)))) {
            ++count;
        }
    }
    return count;
}

// Changes in memory are saved first, since loading discards every profile. The current one is
// found again by name because its old object is gone.
void CProfileMngr::Reload() {
    std::string current = m_current != nullptr ? m_current->ProfName : std::string();
    SaveAll();
    LoadProfiles();
    auto found = m_profiles.find(current);
    m_current = found == m_profiles.end() ? nullptr : found->second.get();
    if (m_cursor >= m_autoCount) {
        m_cursor = 0;
    }
}

CProfile* CProfileMngr::FindProfile(const std::string& name) {
    if (name == kEditStationName) {
        return m_editStation;
    }
    if (name == kConnectedStationName) {
        return m_connectedStation ? m_connectedStation() : nullptr;
    }
    auto found = m_profiles.find(name);
    return found == m_profiles.end() ? nullptr : found->second.get();
}

CProfile* CProfileMngr::FindBySSID(const std::string& netName) {
    for (auto& entry : m_profiles) {
        if (entry.second->NetName == netName) {
            return entry.second.get();
        }
    }
    return nullptr;
}

// Non-members share priority -1, so callers pass 0 or more; an empty slot gives null.
CProfile* CProfileMngr::FindByPriority(int priority) {
    for (auto& entry : m_profiles) {
        if (entry.second->Priority == priority) {
            return entry.second.get();
        }
    }
    return nullptr;
}

bool CProfileMngr::IsNameTaken(const std::string& name) const {
    // A section on disk that the probe did not reach is taken as well: never overwritten.
    if (m_knownSections.count(name) != 0 || m_context.store().sectionExists(name)) {
        return true;
    }
    // A new profile uses one text as name and section, so both are compared: a profile renamed
    // "Profile 1" blocks that number even when its section is another.
    return std::any_of(m_profiles.begin(), m_profiles.end(), [&](const auto& entry) {
        return entry.second->ProfName == name || entry.second->m_section == name;
    });
}

const std::string& CProfileMngr::GenerateNewName() {
    int number = 0;
    while (IsNameTaken(sectionName(number))) {
        ++number;
    }
    m_newName = sectionName(number);
    return m_newName;
}

// Guards against adding a section the next load would miss. With a count of 2, sections 0 and 98
// are both reached, as 97 misses bring the count to 99; with 0 and 99 the 98th miss makes it 100
// and the probe ends.
bool CProfileMngr::NextStartFindsAllWith(const std::string& newSection) const {
    std::set<int> indices;
    for (const std::string& section : m_knownSections) {
        if (int index = sectionIndex(section); index >= 0) {
            indices.insert(index);
        }
    }
    indices.insert(sectionIndex(newSection));
    // The probe of LoadProfiles, run on the sections there would be.
    uint32_t count = static_cast<uint32_t>(GetCount()) + 1;
    size_t found = 0;
    for (int index = 0; count < kProbeCountLimit && found < indices.size(); ++index) {
        if (indices.count(index) != 0) {
            ++found;
        } else {
            ++count;
        }
    }
    return found == indices.size();
}

std::string CProfileMngr::AddProfile(const CProfile* source) {
    std::string previousName = m_newName;
    GenerateNewName();
    if (sectionIndex(m_newName) < 0 || !NextStartFindsAllWith(m_newName)) {
        m_newName = previousName;
        ShowMessage("No more profiles can be added: at most " + std::to_string(kMaxProfiles) +
                    " profiles can be kept.");
        return {};
    }
    // A copy starts with no section and priority -1; without a source the profile loads from a
    // section that does not exist yet and so gets the defaults. Nothing is written until a save.
    auto profile = source != nullptr ? std::make_unique<CProfile>(m_context, source)
                                     : std::make_unique<CProfile>(m_context, m_newName, true);
    if (source == nullptr && !profile->AutoSelect) {
        profile->Priority = ProfileFields::kNotMember;
    }
    profile->ProfName = m_newName;
    profile->m_section = m_newName;
    m_knownSections.insert(m_newName);
    m_profiles[m_newName] = std::move(profile);
    return m_newName;
}

void CProfileMngr::RemoveProfile(const std::string& name, bool adjustPriorities, bool deleteKey) {
    auto found = m_profiles.find(name);
    if (found == m_profiles.end()) {
        return;
    }
    CProfile& profile = *found->second;
    int priority = profile.Priority;
    bool member = profile.AutoSelect && priority >= 0;
    if (m_current == &profile ||
        (m_current != nullptr && m_current->ProfName == profile.ProfName)) {
        SetCurrent(nullptr, true);
    }
    if (deleteKey) {
        ProfileStore& store = m_context.store();
        ProfileStoreBatch batch(store);  // the cleared name and the deletion commit together
        profile.ClearName();
        bool staged = DeleteSectionOf(profile);
        if (!batch.commit()) {
            ShowMessage(store.lastErrorText());
        } else if (staged) {
            // Forgotten only after the commit succeeded; otherwise the section may still be there
            // and its number must stay taken.
            m_knownSections.erase(profile.m_section);
            m_storedImages.erase(profile.m_section);
        }
    }
    m_profiles.erase(found);
    // A profile outside the selection holds no slot: adjusting for it would open an empty one.
    if (adjustPriorities && member) {
        AdjustPriorities(priority);
    }
}

bool CProfileMngr::Rename(const std::string& oldName, const std::string& newName) {
    auto found = m_profiles.find(oldName);
    if (found == m_profiles.end()) {
        return false;
    }
    if (newName != oldName && m_profiles.count(newName) != 0) {
        ShowMessage("The profile name \"" + newName +
                    "\" is already used by another profile. Please choose another name.");
        return false;
    }
    // Moving the map node changes the key without moving the CProfile, so m_current and callers'
    // pointers stay valid. The section keeps its name.
    auto node = m_profiles.extract(found);
    node.key() = newName;
    CProfile& profile = *node.mapped();
    m_profiles.insert(std::move(node));
    profile.ProfName = newName;
    profile.Save(true);
    return true;
}

// A negative argument adds a slot and returns it; any other closes that slot. Closing slot 1 of 4
// makes the count 3, then moves the member at 2 to 1 and the one at 3 to 2. Going upward matters:
// downward, two members would hold slot 2 when FindByPriority looks for it.
int CProfileMngr::AdjustPriorities(int priority) {
    if (priority < 0) {
        ++m_autoCount;
        return m_autoCount - 1;
    }
    --m_autoCount;
    for (int slot = priority; slot < m_autoCount; ++slot) {
        if (CProfile* next = FindByPriority(slot + 1)) {
            next->Priority = slot;
        }
    }
    return m_autoCount;
}

// Goes round the slots: with three members the calls give 0, 1, 2, then 0. The cursor moves on
// before the lookup, so an empty slot gives null once and does not stop the round.
CProfile* CProfileMngr::NextAutoProfile() {
    if (m_autoCount == 0) {
        return nullptr;
    }
    int slot = m_cursor;
    m_cursor = static_cast<int16_t>((slot + 1) % m_autoCount);
    return FindByPriority(slot);
}

void CProfileMngr::SetCurrent(CProfile* profile, bool resetCursor) {
    m_current = profile;
    if (profile == nullptr && resetCursor) {
        m_cursor = 0;
    }
}

bool CProfileMngr::DeleteProfileKey(const std::string& name) {
    try {
        CProfile* profile = FindProfile(name);
        if (profile == nullptr) {
            return false;
        }
        bool deleted = DeleteSectionOf(*profile);
        if (deleted) {
            m_knownSections.erase(profile->m_section);
        }
        return deleted;
    } catch (const std::exception&) {
        throw std::runtime_error(kUnknownRegistryError);
    }
}

bool CProfileMngr::DeleteSectionOf(const CProfile& profile) {
    if (profile.m_section.empty()) {
        // The empty section is the application key itself, never a profile's to delete.
        platform::debugPrintf("\n\"%s\" has no section of its own to delete",
                              profile.ProfName.c_str());
        return false;
    }
    ProfileStore& store = m_context.store();
    ProfileStoreBatch batch(store);
    std::string applicationKey = store.applicationKeyPath();
    if (!DeleteKeyTree(applicationKey + "\\" + kImportSection)) {
        return false;
    }
    if (!store.deleteKeyTree(applicationKey + "\\" + profile.m_section)) {
        ShowMessage(store.lastErrorText());
        return false;
    }
    if (!batch.commit()) {
        ShowMessage(store.lastErrorText());
        return false;
    }
    return true;
}

// The section created here is "Import", whatever keyPath names, so the method suits only that key.
bool CProfileMngr::DeleteKeyTree(const std::string& keyPath) {
    ProfileStore& store = m_context.store();
    ProfileStoreBatch batch(store);
    // Creates "Import" when absent, so the deletion below always finds it.
    store.writeInt(kImportSection, profile_values::kNumOfProfiles, 0);
    if (!store.deleteKeyTree(keyPath)) {
        ShowMessage(store.lastErrorText());
        return false;
    }
    if (!batch.commit()) {
        ShowMessage(store.lastErrorText());
        return false;
    }
    return true;
}

void CProfileMngr::ShowMessage(const std::string& text) {
    m_messages.showMessage(text, MessageService::Buttons::Ok);
}
