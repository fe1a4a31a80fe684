/*
 * Runs the operations on the stored profiles and turns their results into exit statuses. The words
 * are parsed and the operation's name is checked before a session is opened; a listing then goes
 * straight to the list printer and the rest through runOperation. Listing and showing read without
 * owning the profiles, while the other operations run inside the session's ChangeProfiles. A
 * confirmation travels back in a string, printed only after the session reports no failed save.
 * Wrong usage leaves as a UsageError or as kExitUsage.
 */
#include "ProfilesCommand.h"

#include <optional>
#include <set>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "ProfileActions.h"
#include "ProfileEditOptions.h"
#include "ProfileMngr.h"
#include "ProfilesShow.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

// A word added here also needs a branch in runOperation, or it ends in the throw at the end of
// that function.
const std::set<std::string> kOperations = {"list",      "show", "add",  "edit", "remove",
                                           "duplicate", "up",   "down", "auto"};

// The options that take a value. The parser gets this one set whatever the operation is, so it
// cannot tell an option meant for add from one meant for show.
const std::set<std::string> kSettingOptions = {
    "name",       "ssid",     "mode",      "phy",          "channel",
    "power-save", "security", "key-index", "wep-key-file", "passphrase-file",
    "auto"};

int noProfile(const std::string& name, FILE* err) {
    std::fprintf(err, "tarvelo: no profile named %s\n", platform::printableText(name).c_str());
    return kExitUsage;
}

// The operations put their confirmation ("Added profile X") in `done`: it is printed only once
// the change is known to be saved, since a failed save must not read as a success.
int addProfile(CPelmoraApp& app, const CliArgs& options, FILE* in, std::string& done, FILE* err) {
    // Only add demands these two: edit starts from a profile that already has both.
    if (!options.value("name") || !options.value("ssid")) {
        throw UsageError("a new profile needs --name and --ssid");
    }
    CProfileActions actions(app);
    CProfileMngr& profiles = *app.ProfileManager();
    // A temporary profile that is never handed to the manager. It is only the base the options are
    // laid over, marked as outside the automatic selection before editsFor reads it.
    CProfile defaults(app.Profiles());
    defaults.Priority = ProfileFields::kNotMember;
    ProfileEdits edits = editsFor(defaults, options, in);
    // Both checks come before NewProfile, so a refused setting leaves no half-made profile to take
    // away.
    if (!checkEdits(edits, err) || !checkChannel(app, edits, options, err)) {
        return kExitUsage;
    }
    std::string name = actions.NewProfile();
    if (name.empty()) {
        return kExitFailure;
    }
    // The new profile exists by now, so a refusal has to be closed with FinishNewProfile(name,
    // true) and a success with false. The security part is not tried once the general part is
    // refused.
    if (!actions.ApplyGeneral(name, edits.general) ||
        !actions.ApplySecurity(name, edits.security)) {
        actions.FinishNewProfile(name, true);
        return kExitUsage;
    }
    actions.FinishNewProfile(name, false);
    const CProfile* added = profiles.FindProfile(name);
    done = "Added profile " + (added != nullptr ? added->ProfName : std::string()) + "\n";
    return kExitOk;
}

int editProfile(CPelmoraApp& app, const std::string& name, const CliArgs& options, FILE* in,
                std::string& done, FILE* err) {
    CProfile* profile = app.ProfileManager()->FindProfile(name);
    if (profile == nullptr) {
        return noProfile(name, err);
    }
    ProfileEdits edits = editsFor(*profile, options, in);
    if (!checkEdits(edits, err) || !checkChannel(app, edits, options, err)) {
        return kExitUsage;
    }
    // FinishEdit is told the membership and priority from before the edit, so both must be read
    // before ApplyGeneral gets the new settings.
    bool wasMember = profile->AutoSelect;
    int oldPriority = profile->Priority;
    CProfileActions actions(app);
    std::string current = name;
    if (!actions.ApplyGeneral(current, edits.general) ||
        !actions.ApplySecurity(current, edits.security)) {
        return kExitUsage;
    }
    actions.FinishEdit(current, wasMember, oldPriority);
    done = "Saved profile " + current + "\n";
    return kExitOk;
}

// The operations on the automatic selection: up, down and auto.
int changeSelection(CProfileActions& actions, const CProfile& profile, const std::string& operation,
                    const CliArgs& options, FILE* err) {
    const std::string& name = options.positional()[1];
    if (operation == "auto") {
        // "auto home" toggles the membership and "auto home on" sets it. onOff throws for another
        // word before SetAutoSelect is entered.
        if (options.positional().size() == 3) {
            actions.SetAutoSelect(name, onOff(options.positional()[2], "auto"));
        } else {
            actions.ToggleAutoSelect(name);
        }
        return kExitOk;
    }
    // Only members have a place that can move, so up and down are refused for the others.
    if (!profile.AutoSelect) {
        std::fprintf(err, "tarvelo: %s is not in the automatic selection\n",
                     platform::printableText(name).c_str());
        return kExitUsage;
    }
    if (operation == "up") {
        actions.MoveUp(name);
    } else {
        actions.MoveDown(name);
    }
    return kExitOk;
}

// add is handled first because it names no existing profile. edit looks its profile up itself, as
// it needs one it may change; the operations after it share the lookup here. Those that leave
// `done` empty succeed without a message.
int runOperation(CPelmoraApp& app, const std::string& operation, const CliArgs& options, FILE* in,
                 FILE* out, std::string& done, FILE* err) {
    CProfileActions actions(app);
    if (operation == "add") {
        options.expectPositional(1, 1);
        return addProfile(app, options, in, done, err);
    }
    // The operation itself counts as a word: "show home" is two, "auto home off" three.
    options.expectPositional(2, operation == "auto" ? 3 : 2);
    const std::string& name = options.positional()[1];
    if (operation == "edit") {
        return editProfile(app, name, options, in, done, err);
    }
    const CProfile* profile = app.ProfileManager()->FindProfile(name);
    if (profile == nullptr) {
        return noProfile(name, err);
    }
    if (operation == "show") {
        return showProfile(*profile, options.has("show-keys"), options.has("json"), out);
    }
    if (operation == "remove") {
        actions.Delete(name);
        return kExitOk;
    }
    // The copy is finished the same way as a profile added with success.
    if (operation == "duplicate") {
        std::string copy = actions.Duplicate(name);
        if (copy.empty()) {
            return kExitFailure;
        }
        actions.FinishNewProfile(copy, false);
        done = "Added profile " + copy + "\n";
        return kExitOk;
    }
    if (operation == "up" || operation == "down" || operation == "auto") {
        return changeSelection(actions, *profile, operation, options, err);
    }
    throw UsageError("unknown profiles operation '" + operation + "'");
}

}  // namespace

int runProfilesCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err) {
    std::set<std::string> flags = {"json", "show-keys"};
    CliArgs options(args, flags, kSettingOptions);
    std::string operation = options.positional().empty() ? "list" : options.positional()[0];
    if (kOperations.count(operation) == 0) {
        throw UsageError("unknown profiles operation '" + operation + "'");
    }
    if (operation == "list") {
        options.expectPositional(0, 1);
    }
    bool reading = operation == "list" || operation == "show";
    // Declared before the main section, so the section is released before the session is destroyed
    // on every return.
    std::optional<CliSession> session;
    if (!openSession(session, {.ownsProfiles = !reading}, err, false)) {
        return kExitFailure;
    }
    CliSession::MainSection main(session->app());
    if (operation == "list") {
        return listProfiles(*session->app().ProfileManager(), options.has("json"), out);
    }
    std::string done;
    auto operate = [&] {
        return runOperation(session->app(), operation, options, in, out, done, err);
    };
    // A change is made on the profiles as stored now, by pelmora or another command included.
    int status = reading ? operate() : session->ChangeProfiles(operate);
    // A failed save turns a success into a failure, but an operation that had already failed keeps
    // its own status. The confirmation is dropped in both cases.
    if (session->saveFailed()) {
        return status == kExitOk ? kExitFailure : status;
    }
    std::fputs(done.c_str(), out);
    return status;
}

}  // namespace cli
