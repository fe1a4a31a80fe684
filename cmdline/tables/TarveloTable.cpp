// The command table of tarvelo, the command-line front end.
#include <span>

#include "OptionWords.h"
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// The words of a profile setting as a completion offers them.
std::vector<std::string> choicesOf(std::span<const OptionWord> table) {
    std::vector<std::string> choices;
    for (std::string_view word : WordsOf(table)) {
        // The conversion from std::string_view to std::string is explicit, so emplace_back builds
        // the string in place where push_back(word) would not compile. Each choice owns its text,
        // and the order is that of the table.
        choices.emplace_back(word);
    }
    return choices;
}

// "a, b or c".
std::string listOf(std::span<const OptionWord> table) {
    // Takes its words from the same WordsOf call as choicesOf, so the help text of a setting and
    // its choices hold the same words in the same order. A word added to a table reaches both
    // without a change here.
    return JoinWords(WordsOf(table), " or ");
}

// Builds the --json flag for the commands whose help fits one sentence; what is the noun put into
// it, so "the rows" gives "print the rows as JSON: ...". It has to be a std::string, since two
// literals cannot be joined with +. monitorCommand and profilesCommand write their own entry
// because their JSON is described differently. No valueName is set: in these tables an option that
// takes a value names it there, and a flag leaves it out.
OptionDef jsonOption(const std::string& what) {
    return {.name = "json",
            .help = "print " + what +
                    " as JSON: typed values, schema 1, every key in\n"
                    "docs/json.md, whatever the preferences"};
}

// Each of the functions from here to helpCommand returns one finished entry by value, and
// makeTarvelo puts them together. They only describe a command; nothing is run or read from the
// adapter while the table is built.
CommandDef statusCommand() {
    // Designated initializers must follow the order in which CommandDef declares its members, so a
    // member added to an entry has to go in its place: name, arguments, summary, synopsis,
    // description, options, words. Line breaks in the texts are set by hand. A description ends
    // with a newline, while a summary and an option's help do not; a new entry should keep to
    // that.
    return {.name = "status",
            .summary = "the state of the connection (the General page)",
            .synopsis = {"[--json]"},
            .description =
                "Shows the state of the connection, as the General page does: network name, mode,\n"
                "channel and frequency, rates, security, power save, counters, radio status and\n"
                "link quality. The link quality needs the associated station in the adapter's\n"
                "scan results; when they lack it, a scan is run first. With --json the page's\n"
                "texts are kept under \"text\" beside the driver's typed values.\n",
            .options = {jsonOption("the fields")}};
}

// "the fields" is passed here as in statusCommand and aboutCommand, because the output is one set
// of named values; scanCommand, which lists, passes "the rows".
CommandDef statsCommand() {
    return {
        .name = "stats",
        .summary = "signal, signal-to-noise ratio and throughput (the Statistics page)",
        .synopsis = {"[--json]"},
        .description =
            "Shows what the Statistics page shows: signal strength, signal-to-noise ratio,\n"
            "network rate, and the receive and transmit throughput, measured over one second.\n",
        .options = {jsonOption("the fields")}};
}

// The only option is a flag and the command takes no plain argument, so neither choices nor words
// are set.
CommandDef aboutCommand() {
    return {.name = "about",
            .summary = "the device and the versions (the About page)",
            .synopsis = {"[--json]"},
            .description =
                "Shows what the About page shows: the device, its regulatory domain, the driver,\n"
                "firmware and NVM versions, its MAC address, and the utility's version.\n",
            .options = {jsonOption("the fields")}};
}

// The values of --view and --sort are written out by hand, unlike the profile settings, which come
// from the word tables. A new sort key therefore has to be added in four places of this entry: the
// synopsis, the description, the option's help and its choices.
CommandDef scanCommand() {
    return {
        .name = "scan",
        .summary = "scan and list the networks or access points",
        .synopsis = {"[--view net|ap] [--sort signal|name|channel] [--json]"},
        .description =
            "Starts a scan, waits until the adapter has finished it and lists what it found as\n"
            "the Available Networks window does: one row per network name, the strongest\n"
            "station of each (net), or one row per access point (ap). The associated station\n"
            "is marked with '*'. Rows come strongest first (by signal, then name); --sort name\n"
            "orders by network name, --sort channel by channel, each then by signal. --view\n"
            "and --sort hold for this run only: without --view the window's view is used, and\n"
            "neither is saved.\n",
        .options = {{.name = "view",
                     .valueName = "net|ap",
                     .help = "one row per network or per access point, for this run only",
                     .choices = {"net", "ap"}},
                    {.name = "sort",
                     .valueName = "KEY",
                     .help = "sort the rows by signal, name or channel",
                     .choices = {"signal", "name", "channel"}},
                    jsonOption("the rows")}};
}

// The three synopsis lines are alternatives: a WEP network, an open, WPA2 or WPA3 network, and a
// stored profile. The options form one flat list, so which of them go together is told only by the
// synopsis and the description. Keys and passphrases are named by a file or "-", which keeps them
// out of the command line, where other processes could read them.
CommandDef connectCommand() {
    // The key index is a closed set and is given as choices, 1 to 4, the same upper limit as
    // wepkey::kMaxKeyIndex. The range of --timeout, 1 to 3600, stands in the help text alone; no
    // member of the entry holds it as a number. The 10 or 26 hexadecimal digits of a WEP key are
    // two per byte, which gives the 5-byte and 13-byte keys of the driver's wepkey layout.
    return {
        .name = "connect",
        .summary = "connect to a network or with a profile",
        .synopsis = {"--ssid NAME [--key-index N --wep-key-file FILE] [--timeout S]",
                     "--ssid NAME [--hidden] [--passphrase-file FILE] [--timeout S]",
                     "--profile NAME [--timeout S]"},
        .description =
            "--ssid scans and connects to the strongest station of the network NAME, as the\n"
            "Available Networks window's Connect does: the network's profile is replaced by\n"
            "one made from the station, keeping its place in the automatic selection. A WEP\n"
            "network needs its key (--key-index and --wep-key-file), a WPA2 or WPA3 network\n"
            "its passphrase (--passphrase-file); without it the exit status is 2. A network\n"
            "the scan reports as WPA (TKIP) is refused with exit status 1. --hidden joins a\n"
            "network the scan does not list, by its name: open, or WPA2/WPA3 with\n"
            "--passphrase-file.\n"
            "--profile connects with the profile NAME, as the Profiles page's Connect does.\n"
            "Then waits at most S seconds for the adapter to associate. When it does not (a\n"
            "wrong key, a network out of reach), --ssid puts the profiles back as they were\n"
            "and the exit status is 1, with the reason the adapter gives (\"The passphrase for\n"
            "NAME was not accepted\"). Works while pelmora runs, which shows the new profile.\n"
            "A connect ends the pause of the automatic selection that 'tarvelo disconnect'\n"
            "began.\n",
        .options = {{.name = "ssid", .valueName = "NAME", .help = "the network to connect to"},
                    {.name = "profile", .valueName = "NAME", .help = "the profile to connect with"},
                    {.name = "key-index",
                     .valueName = "N",
                     .help = "the WEP key to use, 1 to 4 (the security page's Key1: to Key4:)",
                     .choices = {"1", "2", "3", "4"}},
                    {.name = "wep-key-file",
                     .valueName = "FILE",
                     .help = "a file holding the 10 or 26 hexadecimal digits of the key,\n"
                             "or - for standard input"},
                    {.name = "passphrase-file",
                     .valueName = "FILE",
                     .help = "a file holding the passphrase of a WPA2 or WPA3 network, one\n"
                             "line, or - for standard input (a terminal is asked without echo)"},
                    {.name = "hidden",
                     .help = "the network is hidden: join it by name without looking for it\n"
                             "in the scan"},
                    {.name = "timeout",
                     .valueName = "S",
                     .help = "wait at most S seconds for the association, 1 to 3600\n"
                             "(default 15)"}}};
}

// Sets no options at all, so there is no --json here. The pause it describes outlives the run
// because it is stored with the settings, and it is the counterpart of the last sentence in
// connectCommand's description; a change to the behaviour has to be made in both texts.
CommandDef disconnectCommand() {
    return {.name = "disconnect",
            .summary = "leave the network; the automatic selection pauses until the next connect",
            .synopsis = {""},
            .description =
                "Puts the adapter in the \"Disconnect\" network mode: it leaves the network it is\n"
                "in. The automatic selection (pelmora's, or one started later) is paused, so that\n"
                "no profile connects again by itself, until the next connect: 'tarvelo connect'\n"
                "or the Connect of pelmora's windows. The pause is stored with the settings and\n"
                "seen by both programs.\n"};
}

// The event names are padded so that their explanations start in one column: two spaces, the name,
// then spaces up to column 20. "profiles-changed" with its 16 letters is the longest and leaves
// the two spaces of the gap (2 + 16 + 2), so a longer name would mean moving every line of the
// list.
CommandDef monitorCommand() {
    // The --json entry is written out because the output is a stream, one object per line, and not
    // a single document as jsonOption's text suggests. The upper limit of --interval, 86400
    // seconds, is one day (24 * 3600).
    return {
        .name = "monitor",
        .summary = "follow the adapter: one line per change, and samples",
        .synopsis = {"[--json] [--interval SECONDS]"},
        .description =
            "Follows the adapter until interrupted (Ctrl+C or SIGTERM). The first line is the\n"
            "current state; then one line per change, at most a second or two after it:\n"
            "  associated        the adapter joined a network\n"
            "  disconnected      the adapter left its network\n"
            "  roamed            the adapter moved to another access point of the same network\n"
            "  adapter-gone      the adapter stopped answering or was unplugged\n"
            "  adapter-back      the adapter answers again\n"
            "  scan-done         a scan (started by any program) ended\n"
            "  profiles-changed  the stored profiles changed (by pelmora or another tarvelo)\n"
            "and a sample line (signal, link quality, signal-to-noise ratio, rate and\n"
            "throughput) every SECONDS while the adapter is there. Plain lines start with the\n"
            "local time.\n",
        .options = {{.name = "interval",
                     .valueName = "SECONDS",
                     .help = "the time between two samples, 1 to 86400 (default 10)"},
                    {.name = "json",
                     .help = "one JSON object per line, with the keys of 'status --json' and\n"
                             "'stats --json' (docs/json.md)"}}};
}

// One entry covers all the actions on profiles, since the table has no level below a command. The
// options are therefore shared by every action, and only the synopsis tells that --show-keys
// belongs to show and the settings to add and edit. The description defines SETTINGS as all
// options but --json and --show-keys, so another option that is not a setting needs that sentence
// changed too.
CommandDef profilesCommand() {
    // For mode, phy, power-save and security, listOf and choicesOf read the same table, so the
    // help cannot name a word that the choices lack. The two limits of a network name differ once
    // a character takes more than one byte: 20 letters of two bytes each are within 32 characters
    // but take 40 bytes, which is too long for the adapter. "auto" is both an action among the
    // words and an option that add and edit take.
    return {
        .name = "profiles",
        .summary = "list and change the connection profiles",
        .synopsis = {"[--json]", "show NAME [--show-keys] [--json]",
                     "add --name NAME --ssid SSID [SETTINGS]",
                     "edit NAME [--name NEW] [--ssid SSID] [SETTINGS]",
                     "remove|duplicate|up|down NAME", "auto NAME [on|off]"},
        .description =
            "Lists the profiles (the automatic selection in priority order, then the others) and\n"
            "changes them as the Profiles page does. up and down move a member of the automatic\n"
            "selection; auto adds a profile to it or takes it out (without on|off: toggles).\n"
            "SETTINGS are the options below other than --json and --show-keys.\n"
            "\n"
            "A name has 1 to 19 characters, a network name 1 to 32 characters that take at most\n"
            "32 bytes in UTF-8 (the adapter's limit). The channel of an ad hoc network must be\n"
            "one the adapter's regulatory domain allows. A WPA2, WPA3 or WPA2/WPA3 profile\n"
            "needs its passphrase (8 to 63 printable ASCII characters, or 64 hexadecimal\n"
            "digits), read from --passphrase-file, never from the command line. Keys and\n"
            "passphrases are never shown unless\n"
            "--show-keys is given. A change works while pelmora runs too: it is made on the\n"
            "profiles as stored at that moment, and pelmora shows it within a second.\n",
        .options = {{.name = "json",
                     .help = "print the list or the profile as JSON (schema 1, docs/json.md)"},
                    {.name = "show-keys", .help = "show the WEP keys and the passphrase"},
                    {.name = "name", .valueName = "NAME", .help = "the profile's name"},
                    {.name = "ssid", .valueName = "SSID", .help = "the network name"},
                    {.name = "mode",
                     .valueName = "MODE",
                     .help = listOf(NetworkModeWords),
                     .choices = choicesOf(NetworkModeWords)},
                    {.name = "phy",
                     .valueName = "PHY",
                     .help = "the PHY mode of an ad hoc network: " + listOf(PhyTypeWords),
                     .choices = choicesOf(PhyTypeWords)},
                    {.name = "channel",
                     .valueName = "N",
                     .help = "the channel of an ad hoc network"},
                    {.name = "power-save",
                     .valueName = "LEVEL",
                     .help = listOf(ProfilePowerSaveWords),
                     .choices = choicesOf(ProfilePowerSaveWords)},
                    {.name = "security",
                     .valueName = "TYPE",
                     .help = listOf(ProfileSecurityWords),
                     .choices = choicesOf(ProfileSecurityWords)},
                    {.name = "key-index",
                     .valueName = "N",
                     .help = "with --wep-key-file: sets key N (1 to 4) and makes it the active\n"
                             "key",
                     .choices = {"1", "2", "3", "4"}},
                    {.name = "wep-key-file",
                     .valueName = "FILE",
                     .help = "the 10 or 26 hexadecimal digits of the key (- for standard input)"},
                    {.name = "passphrase-file",
                     .valueName = "FILE",
                     .help = "the passphrase of a WPA profile, one line (- for standard input;\n"
                             "a terminal is asked without echo)"},
                    {.name = "auto",
                     .valueName = "on|off",
                     .help = "membership of the automatic selection",
                     .choices = {"on", "off"}}},
        .words = {"list", "show", "add", "edit", "remove", "duplicate", "up", "down", "auto"}};
}

// The names of the preferences stand twice, in the description and among the words, and have to be
// kept in step. "utilization" is among the words although it is read only, because get can still
// name it.
CommandDef prefsCommand() {
    // Adjacent literals are joined before any + is applied, so the JoinWords results split the
    // description into three pieces of text. The piece after the scan bands starts with the
    // newline that ends their line, and its padding puts the power-save words in the same column
    // as the rest (2 + 10 + 4 = 16).
    return {.name = "prefs",
            .summary = "show and change the preferences",
            .synopsis = {"[--json]", "get NAME [--json]", "set NAME VALUE"},
            .description =
                "The preferences, as the Preferences dialog keeps them:\n"
                "  interval      statistics update interval in seconds, 5 to 100\n"
                "  signal-unit   dbm or percent\n"
                "  scan-mode     active or passive\n"
                "  scan-band     " +
                JoinWords(ScanBandWords, " or ") + "\n  power-save    " +
                JoinWords(PowerSaveWords, " or ") +
                " (on battery)\n"
                "  utilization   the divisor of the full-utilisation rate (read only)\n",
            .options = {jsonOption("the values")},
            .words = {"get", "set", "interval", "signal-unit", "scan-mode", "scan-band",
                      "power-save", "utilization"}};
}

// Takes no adapter name: the synopsis offers only --json, and the description covers all
// registered adapters in one run.
CommandDef adaptersCommand() {
    return {.name = "adapters",
            .summary = "list the registered adapters and probe each through the library",
            .synopsis = {"[--json]"},
            .description =
                "Lists the registered adapters, opens each through the library and shows the\n"
                "result of one request, then shows which adapter a search opens.\n",
            .options = {jsonOption("the results")}};
}

// Collects the names of the commands it is given as its own words, so the list needs no upkeep
// when a command is added. It must be called once the other commands are in place; one added later
// would be missing from the words.
CommandDef helpCommand(const std::vector<CommandDef>& commands) {
    CommandDef help{
        .name = "help",
        .arguments = "[COMMAND]",
        .summary = "describe a command, or the program",
        .synopsis = {"[COMMAND]"},
        .description = "Prints the help of COMMAND, as 'tarvelo COMMAND --help' does.\n"};
    for (const CommandDef& command : commands) {
        // The name is copied, so the finished entry holds nothing that points into the vector and
        // stays valid when the vector grows.
        help.words.push_back(command.name);
    }
    return help;
}

// Assembles the whole table in two steps, because the help entry is derived from the other
// commands and so cannot stand in the same initializer.
ProgramDef makeTarvelo() {
    // main describes the program itself and has no name or summary of its own, as the program
    // holds those. A new command needs its function above and a call in the commands list, whose
    // order is the order of the table.
    ProgramDef program{
        .name = "tarvelo",
        .summary = "configure and monitor the wireless adapter from the command line",
        .main = {.synopsis = {"COMMAND [OPTION]..."},
                 .description =
                     "The Tarvelo Utility's model on the command line: the pages of the window,\n"
                     "the available networks, the profiles and the preferences.\n",
                 .sections =
                     {{"Environment",
                       "  W32N50_ADAPTERS   adapter folder (default $XDG_RUNTIME_DIR/w32n50,\n"
                       "                    else /tmp/w32n50-UID)\n"
                       "  XDG_CONFIG_HOME   preferences and profiles in\n"
                       "                    Tarvelo/registry.reg below it (default ~/.config)\n"},
                      {"Exit status",
                       "0 on success, 1 when the adapter or the driver fails or a setting or\n"
                       "the output cannot be written (a full disk, the file size limit), 2 for\n"
                       "a usage error.\n"}}},
        .commands = {statusCommand(), statsCommand(), aboutCommand(), scanCommand(),
                     connectCommand(), disconnectCommand(), monitorCommand(), profilesCommand(),
                     prefsCommand(), adaptersCommand()},
        .commandsFooter =
            "'tarvelo COMMAND --help' or 'tarvelo help COMMAND' describes a command.\n"
            "The showing and listing commands take --json: typed values, schema 1, every key\n"
            "in docs/json.md.\n"};
    // The argument is complete before push_back changes the vector, so reading program.commands
    // here is sound even if the push moves the elements. With the ten commands above, help gets
    // ten words, "status" to "adapters", without its own name, and becomes the eleventh and last
    // entry.
    program.commands.push_back(helpCommand(program.commands));
    return program;
}

}  // namespace

const ProgramDef& tarveloProgram() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and every caller sees the same object. The language makes this first initialization
    // happen once even with several threads, and a table that nobody asks for is not built.
    static const ProgramDef program = makeTarvelo();
    return program;
}

}  // namespace cmdline
