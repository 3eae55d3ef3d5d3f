/*
 * Checks the desktop entry in three respects: its text, how it is installed into a folder, and
 * which folder the environment selects. The text cases pass through the desktop's own validator
 * where that is installed. The install cases work on real files in a scratch folder and compare
 * contents and inode numbers, so they show whether a file was rewritten as well as what it holds.
 */
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/HostFiles.h"
#include "platform/testing/ScopedEnv.h"
#include "platform/testing/ScratchFolder.h"

namespace platform {
namespace {

using platform::testing::readHostFile;
using platform::testing::ScopedEnv;
using platform::testing::ScratchFolder;

// The desktop's own checker is the judge of the entry, where it is
// installed (the set-up script installs it).
bool desktopValidatorAccepts(const std::string& file, std::string& output) {
    // Without the tool the answer is true and output stays empty, so the tests also pass on a
    // machine that lacks it.
    if (std::system("command -v desktop-file-validate > /dev/null 2>&1") != 0) return true;
    const std::string log = file + ".validate";
    // The single quotes keep a path with spaces in one piece for the shell; the path itself must
    // hold no single quote.
    const int status = std::system(("desktop-file-validate '" + file + "' > '" + log + "' 2>&1").c_str());
    output = readHostFile(log);
    // A validator ended by a signal has no exit code, so WIFEXITED is asked before the code is
    // read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DesktopEntry, TheEntryStartsTheExecutableWithTheLinkForEachScheme) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // The third path shows two layers of escaping: inside the quotes "$" gets a backslash and a
    // backslash is doubled, then the backslashes are doubled again for the file. So "$" becomes
    // two backslashes and "$", one backslash becomes four, and "%" becomes "%%" because a single
    // one starts a field code such as %u.
    const struct {
        const char* executable;
        const char* exec;
    } cases[] = {
        {"/usr/bin/orvalis", "Exec=/usr/bin/orvalis %u\n"},
        {"/opt/my maps/orvalis", "Exec=\"/opt/my maps/orvalis\" %u\n"},
        {"/opt/$x\\y/100%/orvalis", "Exec=\"/opt/\\\\$x\\\\\\\\y/100%%/orvalis\" %u\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const std::string text = desktopEntryText(c.executable);
        EXPECT_NE(text.find(c.exec), std::string::npos) << text;
        EXPECT_NE(text.find("MimeType=x-scheme-handler/geo;x-scheme-handler/google.navigation;"
                            "x-scheme-handler/orvalis.api;\n"),
                  std::string::npos)
            << text;
        const std::string file = scratch.path() + "/check.desktop";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the validator reads it.
        std::ofstream(file) << text;
        std::string output;
        EXPECT_TRUE(desktopValidatorAccepts(file, output)) << output;
    }
}

TEST(DesktopEntry, InstallingWritesTheEntryOnceAndReplacesAStaleOne) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path() + "/share/applications";
    const std::string file = folder + "/orvalis.desktop";
    std::string error;
    ASSERT_TRUE(installDesktopEntry(folder, "/usr/bin/orvalis", error)) << error;
    EXPECT_EQ(readHostFile(file), desktopEntryText("/usr/bin/orvalis"));
    struct stat first {};
    ASSERT_EQ(stat(file.c_str(), &first), 0);

    // The same entry again is left alone.
    ASSERT_TRUE(installDesktopEntry(folder, "/usr/bin/orvalis", error)) << error;
    struct stat again {};
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    // A rewrite goes through a temporary file and a rename, which would give the name a new inode;
    // the same inode shows that nothing was written.
    EXPECT_EQ(again.st_ino, first.st_ino);

    // A moved executable replaces the entry whole.
    ASSERT_TRUE(installDesktopEntry(folder, "/opt/orvalis/bin/orvalis", error)) << error;
    EXPECT_EQ(readHostFile(file), desktopEntryText("/opt/orvalis/bin/orvalis"));
}

TEST(DesktopEntry, AFolderThatCannotBeMadeIsNamedInTheError) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // A plain file in the place of the parent folder makes creating the subfolder fail whatever
    // rights the test runs with.
    const std::string blocker = scratch.path() + "/share";
    std::ofstream(blocker) << "a file where a folder must be";
    std::string error;
    EXPECT_FALSE(installDesktopEntry(blocker + "/applications", "/usr/bin/orvalis", error));
    EXPECT_NE(error.find(blocker + "/applications"), std::string::npos) << error;
}

TEST(DesktopEntry, TheFolderIsTheUsersDataFolders) {
    struct Case {
        const char* data;
        const char* home;
        const char* folder;
    };
    // A relative XDG_DATA_HOME counts as unset, so HOME decides; with no HOME either, the folder
    // is empty.
    const Case cases[] = {
        {"/data/home", "/home/u", "/data/home/applications"},
        {"relative", "/home/u", "/home/u/.local/share/applications"},
        {"relative", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " " + (c.home ? c.home : "(no HOME)"));
        const ScopedEnv data("XDG_DATA_HOME", c.data);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(desktopEntryFolder(), c.folder);
    }
}

}  // namespace
}  // namespace platform
