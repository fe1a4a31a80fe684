// The user's autostart entry: where it goes, and that writing and removing it do so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "platform/AutostartEntry.h"

using platform::AutostartEntry;

namespace {

// Sets or clears a variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace

TEST(AutostartEntry, LivesInTheUsersAutostartFolder) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* expected;  // null: no folder
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/autostart/tarvelo-utility.desktop"},
        {nullptr, "/home/u", "/home/u/.config/autostart/tarvelo-utility.desktop"},
        {"relative", "/home/u", "/home/u/.config/autostart/tarvelo-utility.desktop"},
        {"", "/home/u", "/home/u/.config/autostart/tarvelo-utility.desktop"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.configHome);
        ScopedVariable home("HOME", c.home);
        auto entry = AutostartEntry::ForUser();
        if (c.expected == nullptr) {
            EXPECT_FALSE(entry);
        } else {
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->Path(), c.expected);
        }
    }
}

TEST(AutostartEntry, WriteCreatesTheFolderAndRemoveTakesTheEntryAway) {
    testsupport::TempDir dir;
    AutostartEntry entry(dir.file("config/autostart"));
    EXPECT_FALSE(entry.Exists());
    ASSERT_TRUE(entry.Write("/opt/tarvelo/bin/pelmora"));
    ASSERT_TRUE(entry.Exists());
    std::ifstream file(entry.Path());
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), AutostartEntry::Content("/opt/tarvelo/bin/pelmora"));
    EXPECT_NE(content.str().find("\nExec=/opt/tarvelo/bin/pelmora\n"), std::string::npos);
    EXPECT_EQ(content.str().rfind("[Desktop Entry]\n", 0), 0U);

    EXPECT_TRUE(entry.Remove());
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(entry.Remove()) << "nothing left to remove is no failure";
}

// The entry names the program by its full path, written as the desktop entry rules read it
// back: quoted when the path holds characters the Exec key reserves, with '%' doubled and the
// backslashes of the quoting doubled again; a path no entry can hold writes none.
TEST(AutostartEntry, ExecNamesTheProgramsFullPath) {
    struct Case {
        std::string program;
        const char* exec;  // null: no entry
    };
    const Case cases[] = {
        {"/usr/bin/pelmora", "/usr/bin/pelmora"},
        {"/home/u/my apps/bin/pelmora", "\"/home/u/my apps/bin/pelmora\""},
        {"/srv/a$b/pelmora", "\"/srv/a\\\\$b/pelmora\""},
        {"/srv/100%/pelmora", "/srv/100%%/pelmora"},
        {"/srv/\xC3\xA9t\xC3\xA9/pelmora", "/srv/\xC3\xA9t\xC3\xA9/pelmora"},
        {"pelmora", nullptr},
        {"", nullptr},
        {"/srv/two\nlines/pelmora", nullptr},
        {"/srv/\xFF/pelmora", nullptr},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto content = AutostartEntry::Content(c.program);
        AutostartEntry entry(dir.file("autostart"));
        if (c.exec == nullptr) {
            EXPECT_FALSE(content) << c.program;
            EXPECT_FALSE(entry.Write(c.program)) << c.program;
            EXPECT_FALSE(entry.Exists()) << c.program;
            continue;
        }
        ASSERT_TRUE(content) << c.program;
        EXPECT_NE(content->find("\nExec=" + std::string(c.exec) + "\n"), std::string::npos)
            << *content;
    }
}

TEST(AutostartEntry, WriteFailsWhereNoFolderCanBe) {
    testsupport::TempDir dir;
    std::ofstream(dir.file("plain-file")) << "x";
    AutostartEntry entry(dir.file("plain-file/autostart"));
    EXPECT_FALSE(entry.Write("/usr/bin/pelmora"));
    EXPECT_FALSE(entry.Exists());
}
