// The programs' command lines as a user meets them: --version, --help and "help COMMAND"
// printed from the command tables, one usage-error style, and the manual pages and bash
// completions the build generated from the same tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "cmdline/BashCompletion.h"
#include "cmdline/HelpText.h"
#include "cmdline/ManPage.h"
#include "cmdline/Programs.h"

namespace {

using testsupport::ProgramRun;
using testsupport::TempDir;

// Runs the built programs as child processes and holds their exit status, output and errors
// against the text that the cmdline tables give when rendered inside the test. Runs by program
// name go through run to runPath, which passes the fixture's own adapter folder in the environment
// and captures both streams in its work folder. complete takes the same path with bash in place of
// a program, sourcing a generated completion script and reading back what its function offers. The
// generated pages and scripts come from the share folder beside the programs, so both must be
// built first.
class ProgramCommandLine : public ::testing::Test {
protected:
    // The programs this build has: pelmora only with the windows.
    static std::vector<const cmdline::ProgramDef*> builtPrograms() {
        std::vector<const cmdline::ProgramDef*> programs;
        for (const cmdline::ProgramDef* program : cmdline::allPrograms()) {
#ifndef TARVELO_WITH_GUI
            if (program->name == "pelmora") {
                continue;
            }
#endif
            programs.push_back(program);
        }
        return programs;
    }
    static std::string shareDir() {
        return testsupport::binDir() + "/../share";
    }

    ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
        return runPath(testsupport::binDir() + "/" + program, args);
    }
    // Both files are the same for each run, so callers compare the returned ProgramRun and never
    // go back to the files.
    ProgramRun runPath(const std::string& path, const std::vector<std::string>& args) {
        return testsupport::runProgram(path, args, {{"W32N50_ADAPTERS", adapters.path()}},
                                       work.file("out"), work.file("err"));
    }
    // COMPREPLY after the program's completion function ran on `words`, the last being the
    // word under the cursor.
    std::vector<std::string> complete(const cmdline::ProgramDef& program,
                                      const std::vector<std::string>& words) {
        // The script's function is named after the program with hyphens turned into underscores:
        // tarvelo-adapter-sim gives _tarvelo_adapter_sim. If the generator's naming changes, this
        // must follow, or bash finds no function to call.
        std::string function = "_" + program.name;
        for (char& c : function) {
            c = c == '-' ? '_' : c;
        }
        // With bash -c, the first argument after the command string becomes $0 and the rest $@, so
        // the script's path is $0 and the words fill COMP_WORDS. COMP_CWORD counts from zero: for
        // tarvelo and sc, $# is 2 and COMP_CWORD 1, which points at sc.
        std::vector<std::string> args = {
            "-c",
            "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); " + function +
                "; printf '%s\\n' \"${COMPREPLY[@]}\"",
            shareDir() + "/bash-completion/completions/" + program.name};
        args.insert(args.end(), words.begin(), words.end());
        ProgramRun result = runPath("/bin/bash", args);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = result.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            // With COMPREPLY empty, printf still prints one bare newline; dropping empty lines
            // turns that into an empty list and not a list of one empty string.
            if (end > start) {
                lines.push_back(result.out.substr(start, end - start));
            }
        }
        return lines;
    }

    TempDir adapters;
    TempDir work;
};

// Three sources must agree on the help text: the program's own output, helpText linked into this
// test, and the build's generator. A program built from stale tables differs from the other two.
TEST_F(ProgramCommandLine, EveryProgramPrintsItsVersionAndItsTablesHelp) {
    for (const cmdline::ProgramDef* program : builtPrograms()) {
        ProgramRun version = run(program->name, {"--version"});
        EXPECT_EQ(version.status, 0) << program->name;
        EXPECT_EQ(version.out, program->name + " " + TARVELO_PROJECT_VERSION + "\n");

        // The text the build's generator makes, which the manual page is made beside.
        ProgramRun generated = run("tarvelo-cligen", {"help", program->name});
        EXPECT_EQ(generated.status, 0) << program->name;
        for (const char* help : {"--help", "-h"}) {
            ProgramRun shown = run(program->name, {help});
            EXPECT_EQ(shown.status, 0) << program->name;
            EXPECT_EQ(shown.out, cmdline::helpText(*program)) << program->name;
            EXPECT_EQ(shown.out, generated.out) << program->name;
            // rfind from position 0 can match only at the start, so this is a starts-with test.
            EXPECT_EQ(shown.out.rfind("Usage: " + program->name, 0), 0u) << shown.out;
            EXPECT_EQ(shown.err, "") << program->name;
        }
    }
}

TEST_F(ProgramCommandLine, EachCommandHasItsHelpBothWays) {
    for (const cmdline::ProgramDef* program :
         {&cmdline::tarveloProgram(), &cmdline::modemProgram()}) {
        for (const cmdline::CommandDef& command : program->commands) {
            const std::string expected = cmdline::helpText(*program, &command);
            EXPECT_EQ(expected.rfind("Usage: " + program->name + " " + command.name, 0), 0u);
            ProgramRun asOption = run(program->name, {command.name, "--help"});
            EXPECT_EQ(asOption.status, 0) << command.name;
            EXPECT_EQ(asOption.out, expected) << command.name;
            // Only tarvelo is asked through its help command; for the modem program the option
            // form alone is checked. The address comparison relies on tarveloProgram returning the
            // same object on each call.
            if (program == &cmdline::tarveloProgram()) {
                ProgramRun asCommand = run(program->name, {"help", command.name});
                EXPECT_EQ(asCommand.status, 0) << command.name;
                EXPECT_EQ(asCommand.out, expected) << command.name;
            }
        }
    }
    ProgramRun bare = run("tarvelo", {"help"});
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out, cmdline::helpText(cmdline::tarveloProgram()));
}

TEST_F(ProgramCommandLine, UsageErrorsNameTheProgramAndPointToItsHelp) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        // tarvelo's errors take in the command once it is recognised, as in 'tarvelo status',
        // while the peek7 row expects tarvelo-modem alone.
        const char* invoked;  // what the user typed before the options
        const char* message;
    } cases[] = {
        {"tarvelo", {}, "tarvelo", "missing command"},
        {"tarvelo", {"frobnicate"}, "tarvelo", "unknown command 'frobnicate'"},
        {"tarvelo", {"--bogus"}, "tarvelo", "unknown option '--bogus'"},
        {"tarvelo", {"status", "--bogus"}, "tarvelo status", "unknown option '--bogus'"},
        {"tarvelo", {"status", "--json=yes"}, "tarvelo status", "--json takes no value"},
        {"tarvelo", {"scan", "--view"}, "tarvelo scan", "--view needs a value"},
        {"tarvelo",
         {"connect", "--ssid", "Harbour", "--timeout", "0"},
         "tarvelo connect",
         "--timeout takes a number from 1 to 3600"},
        {"tarvelo", {"help", "frobnicate"}, "tarvelo help", "unknown command 'frobnicate'"},
        {"tarvelo-adapter-sim", {"--verbose"}, "tarvelo-adapter-sim", "unknown option '--verbose'"},
        {"tarvelo-adapter-sim", {"-x"}, "tarvelo-adapter-sim", "unknown option '-x'"},
        {"tarvelo-trace",
         {"--period", "0"},
         "tarvelo-trace",
         "--period (milliseconds) takes a number from 1 to 2147483647"},
        {"tarvelo-trace", {"now"}, "tarvelo-trace", "unexpected argument 'now'"},
        {"tarvelo-modem", {}, "tarvelo-modem", "missing command"},
        {"tarvelo-modem", {"frobnicate"}, "tarvelo-modem", "unknown command 'frobnicate'"},
        {"tarvelo-modem",
         {"peek7", "0x"},
         "tarvelo-modem",
         "ADDR must be a number from 0 to 0xffffffff (decimal or 0x hexadecimal)"},
        {"tarvelo-console",
         {"--listen", "nowhere"},
         "tarvelo-console",
         "--listen takes a dotted IPv4 address and a port: nowhere"},
        // A control byte the user typed comes back escaped.
        {"tarvelo-console", {"--\x1b[2J"}, "tarvelo-console", "unknown option '--\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        ProgramRun result = run(c.program, c.args);
        EXPECT_EQ(result.status, 2) << c.invoked << ": " << c.message;
        EXPECT_EQ(result.out, "") << c.invoked;
        // The whole of the errors is compared, so an extra line fails too. For status --bogus that
        // is "tarvelo status: unknown option '--bogus'", then "Try 'tarvelo status --help'." on a
        // second line.
        EXPECT_EQ(result.err, std::string(c.invoked) + ": " + c.message + "\nTry '" + c.invoked +
                                  " --help'.\n");
    }
}

TEST_F(ProgramCommandLine, GeneratedManualPagesAndCompletionsMatchTheTables) {
    // Goes through allPrograms and not builtPrograms: the page and completion of pelmora must be
    // there even in a build without its windows.
    for (const cmdline::ProgramDef* program : cmdline::allPrograms()) {
        const std::string man = shareDir() + "/man/man1/" + program->name + ".1";
        const std::string completion = shareDir() + "/bash-completion/completions/" + program->name;
        EXPECT_EQ(testsupport::readFile(man), cmdline::manPage(*program)) << man;
        EXPECT_EQ(testsupport::readFile(completion), cmdline::bashCompletion(*program))
            << completion;

        // groff reads the page without a warning.
        ProgramRun rendered = runPath("/usr/bin/groff", {"-man", "-Tutf8", "-ww", "-z", man});
        EXPECT_EQ(rendered.status, 0) << man;
        // A groff warning leaves the exit status at 0, so -ww, which turns all warnings on, counts
        // only through this check for empty errors.
        EXPECT_EQ(rendered.err, "") << man;

        // complete -p prints the registration for the name and fails when there is none; && makes
        // a script that does not load fail as well.
        ProgramRun loaded = runPath(
            "/bin/bash", {"-c", "source \"$0\" && complete -p " + program->name, completion});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(loaded.out.rfind("complete -F _", 0), 0u) << loaded.out;
        // The space before and the newline after keep a longer name, such as tarvelo-trace, from
        // passing for tarvelo.
        EXPECT_NE(loaded.out.find(" " + program->name + "\n"), std::string::npos) << loaded.out;
    }
}

TEST_F(ProgramCommandLine, CompletionOffersCommandsOptionsAndChoices) {
    using Words = std::vector<std::string>;
    // An empty last word stands for a cursor after a space, so nothing is filtered out: after
    // --view both net and ap come back. Order counts, since the lists are compared as vectors.
    struct Case {
        const cmdline::ProgramDef& program;
        Words words;
        Words expected;
    } cases[] = {
        {cmdline::tarveloProgram(), {"tarvelo", "sc"}, {"scan"}},
        {cmdline::tarveloProgram(), {"tarvelo", "--v"}, {"--version"}},
        {cmdline::tarveloProgram(), {"tarvelo", "scan", "--view", ""}, {"net", "ap"}},
        {cmdline::tarveloProgram(), {"tarvelo", "scan", "--sort", "n"}, {"name"}},
        {cmdline::tarveloProgram(), {"tarvelo", "scan", "--j"}, {"--json"}},
        {cmdline::tarveloProgram(), {"tarvelo", "monitor", "--i"}, {"--interval"}},
        {cmdline::tarveloProgram(), {"tarvelo", "disconnect", "--"}, {"--help"}},
        {cmdline::tarveloProgram(), {"tarvelo", "profiles", "a"}, {"add", "auto"}},
        {cmdline::tarveloProgram(), {"tarvelo", "profiles", "add", "--phy", ""}, {"b/g", "g", "a"}},
        {cmdline::tarveloProgram(), {"tarvelo", "help", "pr"}, {"profiles", "prefs"}},
        {cmdline::tarveloProgram(), {"tarvelo", "frobnicate", "--"}, {}},
        {cmdline::simProgram(), {"tarvelo-adapter-sim", "--sc"}, {"--scenario"}},
        {cmdline::modemProgram(), {"tarvelo-modem", "eeprom-read", "0", "16", "--o"}, {"--out"}},
        {cmdline::modemProgram(), {"tarvelo-modem", "po"}, {"poke7", "poke9"}},
        {cmdline::consoleProgram(), {"tarvelo-console", "--to"}, {"--token", "--token-file"}},
        {cmdline::traceProgram(), {"tarvelo-trace", "--period", ""}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.program, c.words), c.expected) << ::testing::PrintToString(c.words);
    }
}

}  // namespace
