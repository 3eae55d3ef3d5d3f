// The command line at the program's edges: --help and --version answered
// before anything starts, the screen sizes a skin serves, and the host
// paths the user names taken as the program's own paths, or refused with
// both paths named when they lie outside its data folder.
#include "program/root/CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/startup/StartupOptions.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "platform/FileSystem.h"
#include "platform/testing/WorkIn.h"

namespace program {
namespace {

using os::testing::toUtf8;
using platform::testing::WorkIn;

// Each row pairs the arguments with the text the answer must begin with. An empty expectation
// demands an empty answer, so -helpme, which only begins like a question, must not count as one.
// With -Version before --help, the version is expected and not the usage text.
TEST(CommandLine, HelpAndVersionAreAnsweredWhereverTheyStandAmongTheOptions) {
    const struct {
        std::vector<std::string> arguments;
        const char* startsWith;  // empty: the program runs
    } cases[] = {
        {{"--help"}, "Usage: orvalis"},
        {{"-h"}, "Usage: orvalis"},
        {{"-sandbox", "-HELP"}, "Usage: orvalis"},
        {{"--version"}, "orvalis 1.0.0\n"},
        {{"-Version", "--help"}, "orvalis 1.0.0\n"},
        {{}, ""},
        {{"map.ym7", "-sandbox"}, ""},
        // The argument of an option, and what follows "--", are no options.
        {{"-personalDir", "--help"}, ""},
        {{"-Language", "-h"}, ""},
        {{"--", "--version"}, ""},
        {{"-helpme"}, ""},
    };
    for (const auto& c : cases) {
        const std::string answer = informationRequested(c.arguments);
        // An empty list has no first argument to name, and element 0 of it must not be read.
        SCOPED_TRACE(c.arguments.empty() ? std::string("<none>") : c.arguments[0]);
        if (*c.startsWith == '\0') {
            EXPECT_EQ(answer, "");
        } else {
            // With a start of 0, rfind can match only at position 0, so this asks whether the
            // answer begins with the expected text. A match further in does not count.
            EXPECT_EQ(answer.rfind(c.startsWith, 0), 0u) << answer;
        }
    }
    // The help names every option a user can act on.
    const std::string help = informationRequested({"--help"});
    for (const char* option :
         {"-personalDir", "-sandbox", "-StartInBG", "-SuppressMessages", "-Language", "-HideActive", "-mute",
          "-wndposition", "--version", "ORVALIS_ROOT", "ORVALIS_SCREEN", "ORVALIS_AUDIO_RECORD"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The limits go by the longer and the shorter side, not by their order: 320x240 and 240x320 both
// pass, 319x240 fails on the long side and 320x239 on the short one. 4096 is still taken, 4097 is
// not. A well-formed size out of range and a text that is no size give different messages.
TEST(CommandLine, OnlyScreensASkinServesAreTaken) {
    const struct {
        const char* value;
        const char* problem;  // empty: taken
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"800x480", ""},
        {"480x800", ""},
        {"320x240", ""},
        {"240x320", ""},
        {"4096x4096", ""},
        {"1x1", "cannot serve"},
        {"16384x16384", "cannot serve"},
        {"319x240", "cannot serve"},
        {"320x239", "cannot serve"},
        {"4097x480", "cannot serve"},
        {"big", "not a screen size"},
        {"800x", "not a screen size"},
        {"800x480x32", "not a screen size"},
        {"-800x480", "not a screen size"},
    };
    for (const auto& c : cases) {
        const std::string problem = screenSettingProblem(c.value);
        SCOPED_TRACE(c.value == nullptr ? "<unset>" : c.value);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            // A row with a null value must expect no problem, because this branch appends the
            // value to a string, which a null pointer must not reach.
            EXPECT_NE(problem.find(std::string("ORVALIS_SCREEN=") + c.value), std::string::npos) << problem;
        }
    }
}

os::Vector<os::String> list(const std::vector<std::u16string>& items) {
    os::Vector<os::String> out;
    for (const std::u16string& item : items) out.pushBack(os::String(item.c_str()));
    return out;
}

TEST(CommandLine, HostPathsBecomeTheProgramsOwnUnderTheRootAndAreRefusedOutsideIt) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("maps");
    // Read only after the temporary root exists, since the absolute path and the refusals below
    // are built from it.
    const std::string host = platform::deviceRoot();
    WorkIn work(root.hostOf("maps"));
    // The relative rows depend on the working folder, so the test stops here if it could not be
    // entered.
    ASSERT_TRUE(work.ok());
    const struct {
        std::vector<std::u16string> arguments;
        const char* personalDir;  // null: not given
        const char* mapPath;
    } taken[] = {
        {{u"x.ym7"}, nullptr, "\\maps\\x.ym7"},
        {{u"../maps/x.ym7"}, nullptr, "\\maps\\x.ym7"},
        {{u"\\Maps\\x.ym7"}, nullptr, "\\Maps\\x.ym7"},
        {{u"-personalDir", u"mine", u"x.ym7"}, "\\maps\\mine", "\\maps\\x.ym7"},
        {{u"-personalDir", u"\\Mine"}, "\\Mine", ""},
        {{}, nullptr, ""},
    };
    for (const auto& c : taken) {
        // takeHostPaths rewrites the options in place, so each row starts from new ones.
        app::StartupOptions options(list(c.arguments));
        std::string error;
        EXPECT_TRUE(takeHostPaths(options, error)) << error;
        EXPECT_EQ(toUtf8(options.mapPath()), c.mapPath);
        // Null leaves the personal folder unchecked; it does not demand an empty one.
        if (c.personalDir != nullptr) {
            EXPECT_EQ(toUtf8(options.personalDir()), c.personalDir);
        }
    }
    // The absolute form of a path under the root is taken the same way.
    {
        // Each byte of the root's path becomes one UTF-16 unit here, which requires the temporary
        // root to have a plain ASCII path.
        const std::u16string absolute = u"" + std::u16string(host.begin(), host.end()) + u"/maps/x.ym7";
        app::StartupOptions options(list({absolute}));
        std::string error;
        EXPECT_TRUE(takeHostPaths(options, error)) << error;
        EXPECT_EQ(toUtf8(options.mapPath()), "\\maps\\x.ym7");
    }
    // The last row starts in maps below the root: the first step up reaches the root itself and
    // the second leaves it.
    const std::vector<std::u16string> refused[] = {
        {u"/home/u/maps/x.ym7"},
        {u"-personalDir", u"/home/u/mine"},
        {u"../../outside.ym7"},
    };
    for (const auto& arguments : refused) {
        app::StartupOptions options(list(arguments));
        std::string error;
        EXPECT_FALSE(takeHostPaths(options, error));
        EXPECT_NE(error.find(" lies outside the program's data folder " + host), std::string::npos) << error;
        // A backslash would mean that the message shows a path in the program's own form instead
        // of the host's.
        EXPECT_EQ(error.find('\\'), std::string::npos) << error;
    }
}

TEST(CommandLine, TheProgramsPathsAreToldAsHostPaths) {
    os::testing::TempDeviceRoot root;
    // The path keeps its spaces and parentheses; only the separators change and the root goes in
    // front.
    EXPECT_EQ(hostPathOf(u"\\Program\\License Agreement (en).txt"),
              platform::deviceRoot() + "/Program/License Agreement (en).txt");
}

}  // namespace
}  // namespace program
