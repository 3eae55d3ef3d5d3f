/*
 * Feeds token lists to StartupOptions and compares the outcome with what a start with that command
 * line should see. The main test is a table: tokens() builds the input, make() builds the expected
 * Record from the defaults plus a few changes, and recordOf() reads the actual one through the
 * accessors, so a field set by mistake fails a case as surely as one left unset. Smaller tests
 * cover the arguments passed on to a restarted program, the text that says why parsing stopped,
 * and the language setter. The tests share no state; each case parses its own list.
 */
#include "app/startup/StartupOptions.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "base/testing/Printers.h"

namespace app {

namespace {

using os::testing::toUtf8;

// A failed pushBack is reported with EXPECT, since the ASSERT macros return without a value and so
// cannot be used in a function that returns one.
os::Vector<os::String> tokens(const std::vector<const char16_t*>& items) {
    os::Vector<os::String> v;
    for (const char16_t* s : items) EXPECT_TRUE(v.pushBack(os::String(s)));
    return v;
}

// Everything the record holds, in a form that compares and prints whole.
struct Record {
    // These defaults have to equal those of a StartupOptions built from an empty list, because the
    // expected records start from them.
    bool hideActive = false;
    bool personalDirGiven = false;
    bool sandbox = false;
    bool startInBackground = false;
    bool suppressMessages = false;
    bool mute = false;
    std::string personalDir;
    std::string mapPath;
    // Written as a number and not as kNoLanguage, so that a change of the constant makes the
    // default cases fail.
    std::uint16_t language = 0xFFFF;
    bool windowRectGiven = false;
    StartupOptions::WindowRect windowRect;

    // Compares field by field, so a field added to Record is covered without further work once
    // recordOf() fills it.
    bool operator==(const Record&) const = default;
};

// GoogleTest finds this through the namespace of Record and uses it for failure messages. std::hex
// stays set on a stream until it is changed, so std::dec has to follow the language or the window
// numbers would come out in hexadecimal.
void PrintTo(const Record& r, std::ostream* out) {
    *out << "{hideActive " << r.hideActive << ", personalDirGiven " << r.personalDirGiven << ", sandbox "
         << r.sandbox << ", startInBackground " << r.startInBackground << ", suppressMessages "
         << r.suppressMessages << ", mute " << r.mute << ", personalDir \"" << r.personalDir
         << "\", mapPath \"" << r.mapPath << "\", language 0x" << std::hex << r.language << std::dec
         << ", windowRectGiven " << r.windowRectGiven << ", windowRect " << r.windowRect.x << ","
         << r.windowRect.y << "," << r.windowRect.width << "," << r.windowRect.height << "}";
}

// The values are matched to the fields by position. Six bools stand in a row, and swapping two of
// them would still compile, so keep this in step with the order in Record. problem() is left out
// and has its own test.
Record recordOf(const StartupOptions& o) {
    return Record{o.hideActive(),          o.personalDirGiven(), o.sandbox(),
                  o.startInBackground(),   o.suppressMessages(), o.mute(),
                  toUtf8(o.personalDir()), toUtf8(o.mapPath()),  o.language(),
                  o.windowRectGiven(),     o.windowRect()};
}

// Builders for the expected records: defaults plus the fields a case changes.
Record defaults() { return Record{}; }

struct Case {
    const char* name;
    std::vector<const char16_t*> args;
    Record expected;
};

// Takes plain function pointers, to which a lambda converts only when it captures nothing. The
// changes run in the order given, so a later one wins on a shared field.
Record make(std::initializer_list<void (*)(Record&)> changes) {
    Record r;
    for (auto change : changes) change(r);
    return r;
}

TEST(StartupOptions, TokenListsGiveTheRecord) {
    const auto hide = [](Record& r) { r.hideActive = true; };
    const auto sandbox = [](Record& r) { r.sandbox = true; };
    const auto bg = [](Record& r) { r.startInBackground = true; };
    const auto suppress = [](Record& r) { r.suppressMessages = true; };
    const auto mute = [](Record& r) { r.mute = true; };
    // Giving the option sets the flag and the folder together, so a case that expects one has to
    // expect the other.
    const auto storageDir = [](Record& r) {
        r.personalDirGiven = true;
        r.personalDir = "\\Storage Card\\Data";
    };
    // The digits are read as hexadecimal without a prefix: "419" becomes 0x0419, not decimal 419.
    const auto lang419 = [](Record& r) { r.language = 0x0419; };
    const auto lang407 = [](Record& r) { r.language = 0x0407; };
    const auto rect = [](Record& r) {
        r.windowRectGiven = true;
        r.windowRect = {10, 20, 300, 400};
    };

    // The rows pair tokens with the whole record expected. For "1a2b3" the scan gives 0x1A2B3 and
    // the cast to 16 bits keeps 0xA2B3. Where an option is unknown or lacks its argument, parsing
    // returns before it looks at the free arguments, so "map.ym3" is lost even when it stood
    // before the bad option, while "-sandbox" ahead of it keeps its effect.
    const std::vector<Case> cases = {
        {"empty list", {}, defaults()},

        // Every switch, in either dash form and any letter case.
        {"HideActive", {u"-HideActive"}, make({hide})},
        {"hideactive with two dashes", {u"--hideactive"}, make({hide})},
        {"sandbox", {u"-SANDBOX"}, make({sandbox})},
        {"StartInBG", {u"--StartInBG"}, make({bg})},
        {"SuppressMessages", {u"-suppressmessages"}, make({suppress})},
        {"mute", {u"-Mute"}, make({mute})},
        {"all switches",
         {u"-HideActive", u"-sandbox", u"-StartInBG", u"-SuppressMessages", u"-mute"},
         make({hide, sandbox, bg, suppress, mute})},

        // personalDir, as two tokens or split at "=", the value keeping its case.
        {"personalDir next token", {u"-personalDir", u"\\Storage Card\\Data"}, make({storageDir})},
        {"personalDir=value", {u"-personalDir=\\Storage Card\\Data"}, make({storageDir})},
        {"PERSONALDIR=value two dashes", {u"--PERSONALDIR=\\Storage Card\\Data"}, make({storageDir})},
        {"split at the first =", {u"-personalDir=A=B"}, make({[](Record& r) {
             // The first "=" is at index 12 of "-personalDir=A=B"; all after it is the value, the
             // second "=" included.
             r.personalDirGiven = true;
             r.personalDir = "A=B";
         }})},
        {"argument taken whatever it looks like", {u"-personalDir", u"-mute"}, make({[](Record& r) {
             // The token fills the argument slot, so it is a folder name here and mute stays
             // false.
             r.personalDirGiven = true;
             r.personalDir = "-mute";
         }})},
        // The argument slot is filled as given, even when it looks like an option.
        {"dash argument keeps its case", {u"-personalDir", u"-Data"}, make({[](Record& r) {
             // Read as an option this token would have been lower-cased to "-data" and then
             // rejected as unknown.
             r.personalDirGiven = true;
             r.personalDir = "-Data";
         }})},
        {"dash argument keeps its =",
         {u"-personalDir", u"-A=B", u"-mute"},
         make({mute,
               [](Record& r) {
                   // Outside the slot "-A=B" would have been split into "-a" and "B". The "-mute"
                   // after it is a switch again, which shows that the slot closes after one token.
                   r.personalDirGiven = true;
                   r.personalDir = "-A=B";
               }})},
        {"repeated personalDir: last wins",
         {u"-personalDir", u"first", u"-personalDir", u"second"},
         make({[](Record& r) {
             // The option is applied twice and the second folder overwrites the first; a repeat is
             // no error.
             r.personalDirGiven = true;
             r.personalDir = "second";
         }})},

        // Language: hexadecimal, low 16 bits, kept when it does not convert.
        {"Language 419", {u"-Language", u"419"}, make({lang419})},
        {"language lower case", {u"-language", u"407"}, make({lang407})},
        {"LANGUAGE upper case", {u"-LANGUAGE", u"407"}, make({lang407})},
        {"Language two dashes", {u"--Language", u"407"}, make({lang407})},
        {"Language=value", {u"-Language=0C0A"}, make({[](Record& r) { r.language = 0x0C0A; }})},
        {"Language low 16 bits", {u"-Language", u"1a2b3"}, make({[](Record& r) { r.language = 0xA2B3; }})},
        {"Language bad hexadecimal", {u"-Language", u"zz"}, defaults()},
        {"Language negative", {u"-Language", u"-5"}, defaults()},
        {"Language bad keeps earlier value", {u"-Language", u"407", u"-Language", u"zz"}, make({lang407})},
        {"Language repeated: last wins", {u"-Language", u"407", u"-Language", u"419"}, make({lang419})},
        {"Language consumes an option token", {u"-Language", u"-mute"}, defaults()},
        {"Language as last token stops", {u"-sandbox", u"map.ym3", u"-Language"}, make({sandbox})},
        {"Language before -- lacks its argument", {u"-mute", u"-Language", u"--", u"419"}, make({mute})},

        // wndposition: recorded only when all four numbers convert.
        {"wndposition four numbers", {u"-wndposition", u"10,20,300,400"}, make({rect})},
        {"wndposition=value negative", {u"-WNDPOSITION=-5,-6,7,8"}, make({[](Record& r) {
             // The name is lower-cased and the value split off at "=". The value begins with a
             // dash, but it is still taken as the argument and not as an option of its own.
             r.windowRectGiven = true;
             r.windowRect = {-5, -6, 7, 8};
         }})},
        {"wndposition dash argument", {u"-wndposition", u"-5,-6,7,8"}, make({[](Record& r) {
             // The same rectangle given as a separate token: its leading dash does not matter
             // because it stands in the argument slot.
             r.windowRectGiven = true;
             r.windowRect = {-5, -6, 7, 8};
         }})},
        {"wndposition three numbers", {u"-wndposition", u"10,20,300"}, defaults()},
        {"wndposition not numbers", {u"-wndposition", u"a,b,c,d"}, defaults()},
        {"wndposition bad keeps earlier",
         {u"-wndposition", u"10,20,300,400", u"-wndposition", u"1,2"},
         make({rect})},

        // Free arguments: the first is the map path.
        {"map path and switch",
         {u"\\My Maps\\europe.ym7", u"-mute"},
         make({mute, [](Record& r) { r.mapPath = "\\My Maps\\europe.ym7"; }})},
        {"two free arguments", {u"a", u"b"}, make({[](Record& r) { r.mapPath = "a"; }})},
        {"free arguments around options",
         {u"First.ym7", u"-sandbox", u"Second.ym7"},
         make({sandbox, [](Record& r) { r.mapPath = "First.ym7"; }})},
        {"a lone dash is free", {u"-"}, make({[](Record& r) { r.mapPath = "-"; }})},
        {"free argument with = keeps it",
         {u"map=", u"-mute"},
         make({mute, [](Record& r) { r.mapPath = "map="; }})},
        {"-- ends the options",
         {u"-sandbox", u"--", u"-x"},
         make({sandbox, [](Record& r) { r.mapPath = "-x"; }})},
        {"after -- nothing is lower-cased",
         {u"-sandbox", u"--", u"-MyMap.YM7"},
         make({sandbox, [](Record& r) { r.mapPath = "-MyMap.YM7"; }})},
        {"after -- nothing is split", {u"--", u"-a=b"}, make({[](Record& r) { r.mapPath = "-a=b"; }})},
        {"after -- an option name is free", {u"--", u"-Mute", u"-sandbox"}, make({[](Record& r) {
             // The capital M survives and the mute switch stays off. "-sandbox" is a second free
             // argument, and just the first of them is used.
             r.mapPath = "-Mute";
         }})},
        {"free before -- comes first", {u"first", u"--", u"second"}, make({[](Record& r) {
             // Free arguments from both sides of "--" go into one list in the order given, so the
             // one before it is the map path.
             r.mapPath = "first";
         }})},

        // Unknown options stop processing; what came before stays, no map path.
        {"unknown option first", {u"-bogus", u"-sandbox", u"map.ym3"}, defaults()},
        {"unknown option after a switch", {u"-sandbox", u"map.ym3", u"-bogus", u"-mute"}, make({sandbox})},
        {"one-letter form is unknown", {u"-m", u"map.ym3"}, defaults()},
        {"trailing = is not split", {u"-sandbox="}, defaults()},
        {"a split-off -- ends the options", {u"-HideActive=--", u"-S"}, make({[](Record& r) {
             // HideActive takes no argument, so the split-off "--" is read as the end of the
             // options. "-S" therefore keeps its capital and becomes the map path, where it would
             // otherwise be an unknown option.
             r.hideActive = true;
             r.mapPath = "-S";
         }})},
        {"= without a name is unknown", {u"-sandbox", u"-=map.ym3"}, make({sandbox})},
        {"= without a name after two dashes is unknown", {u"--=map.ym3", u"other.ym3"}, defaults()},
        {"prefix of a name is unknown", {u"-Lang", u"419"}, defaults()},
        {"three dashes are unknown", {u"---mute"}, defaults()},
    };

    // The trace puts the name of the row into a failure message, which would otherwise show just
    // the two records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupOptions options(tokens(c.args));
        EXPECT_EQ(recordOf(options), c.expected);
    }
}

// The restart list is built from the record and not copied from the input, so "--suppressmessages"
// comes back in its registered spelling with one dash, and the language, folder and map path are
// dropped.
TEST(StartupOptions, RestartKeepsOnlySuppressMessages) {
    struct RestartCase {
        std::vector<const char16_t*> args;
        std::vector<std::string> expected;
    };
    const std::vector<RestartCase> cases = {
        {{}, {}},
        {{u"-HideActive", u"-sandbox", u"-StartInBG", u"-mute", u"-Language", u"419", u"-personalDir", u"x",
          u"-wndposition", u"1,2,3,4", u"map.ym7"},
         {}},
        {{u"--suppressmessages"}, {"-SuppressMessages"}},
        {{u"-SuppressMessages", u"-sandbox", u"-Language", u"419", u"map.ym7"}, {"-SuppressMessages"}},
    };
    for (const RestartCase& c : cases) {
        const StartupOptions options(tokens(c.args));
        // Starts with two leftover tokens, because restartArguments has to empty the list before
        // it adds anything; the first row would otherwise end with "left" and "over".
        os::Vector<os::String> out = tokens({u"left", u"over"});
        options.restartArguments(out);
        std::vector<std::string> got;
        for (const os::String& s : out) got.push_back(toUtf8(s));
        EXPECT_EQ(got, c.expected);
    }
}

// The program names on standard error what made the walk stop; a command
// line taken whole has nothing to tell.
TEST(StartupOptions, TellsWhichOptionStoppedTheWalk) {
    // Names are expected in lower case because option tokens are lowered before the walk reads
    // them: "--Bogus" is reported as "--bogus". In the second row "-bogus" comes after "--", so it
    // is a free argument and no problem arises.
    const struct {
        std::vector<const char16_t*> args;
        std::string named;  // empty: no problem
    } cases[] = {
        {{u"-sandbox", u"map.ym3"}, ""},
        {{u"--", u"-bogus"}, ""},
        {{u"-sandbox", u"--Bogus", u"-mute"}, "--bogus"},
        {{u"-mute", u"-Language"}, "-language"},
        {{u"-m"}, "-m"},
    };
    for (const auto& c : cases) {
        const StartupOptions options(tokens(c.args));
        const std::string problem = toUtf8(options.problem());
        SCOPED_TRACE(problem);
        // With no problem expected the text must be exactly empty, since a search for an empty
        // name would succeed in any text.
        if (c.named.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            // Looks for the option's name within the message and leaves the wording around it
            // open.
            EXPECT_NE(problem.find(c.named), std::string::npos);
        }
    }
}

// The setter replaces a language that came from the command line, and kNoLanguage is accepted like
// any other value, which takes the record back to "none forced".
TEST(StartupOptions, SetLanguageOverwrites) {
    StartupOptions options(tokens({u"-Language", u"407"}));
    options.setLanguage(0x0419);
    EXPECT_EQ(options.language(), 0x0419);
    options.setLanguage(StartupOptions::kNoLanguage);
    EXPECT_EQ(options.language(), 0xFFFF);
}

}  // namespace

}  // namespace app
