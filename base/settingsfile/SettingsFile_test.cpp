/*
 * Runs the settings store end to end against a temporary folder and compares the files on the host
 * byte by byte. A test usually puts files into the folder, registers settings with a
 * SettingsRegistry, opens it and changes values; unless a batch or a deferred setting holds it
 * back, a change is saved at once, so the file can be checked on the next line. Settings
 * registered before open are filled by the load, later ones by a lookup when they are first read.
 * Listener calls and error reports pass through a FakeApplication, where queued notifications wait
 * until deliver() is called. Tests of failing opens swap the process-wide file calls for one scope
 * and steer them through the globals gDeniedName and gWriteError.
 */
#include "base/settingsfile/SettingsFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/FileCalls.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Copies up to the first NUL, since it goes through c_str(). Comparing std::u16string values makes
// the assertions compare contents instead of pointers.
std::u16string u16(const String& s) { return std::u16string(s.c_str()); }

// The device path of the folder the tests reach on the host as "cfg/": the store is given this
// name, while put and file use the host name of the same place.
const Path kFolder(u"\\cfg");

// Gives each test a device root of its own, so files of one test cannot reach another. Tests that
// loop over cases make a further TempDeviceRoot per case, which then stands in for root_ while it
// lives; such tests must use that local root and not file() or put().
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("cfg"); }

    std::string file(const std::string& name) const { return root_.readFile("cfg/" + name); }
    void put(const std::string& name, const std::string& bytes) const {
        root_.writeFile("cfg/" + name, bytes);
    }
    // The cast is unchecked and the pointer is dereferenced, so call this only after registry.open
    // has set up the storage.
    SettingsFile& storage(SettingsRegistry& registry) {
        return *static_cast<SettingsFile*>(registry.storage());
    }

    testing::TempDeviceRoot root_;
};

// A listener that counts what it is told and keeps the last list.
struct Counter : SettingListener {
    // Counts deliveries, not settings: one call that carries two changed settings adds one.
    int calls = 0;
    std::vector<Setting*> last;
    void settingsChanged(const List<Setting*>& settings) override {
        ++calls;
        // Replaces the former list, so last shows just the newest delivery and nothing gathered
        // over several.
        last.assign(settings.begin(), settings.end());
    }
};

TEST_F(SettingsFileTest, OpenLatestPicksTheHighestVersionNotAboveTheRequestedOne) {
    struct Case {
        std::vector<std::string> files;
        std::uint32_t expected;
        const char16_t* mainPath;
    };
    // The request is version 8 in each case. With 3, 9 and 8 present the 9 is above the request,
    // so 8 wins; with 3 and 9 only, 3 is taken. A plain "settings.ini" alone means version 0 with
    // no main path. "settings.000.ini" does not count as such a store: like an empty folder, it
    // leads to a fresh store under the requested number.
    const Case cases[] = {
        {{"settings.003.ini", "settings.9.ini", "settings.008.ini"}, 8, u"\\cfg\\settings.008.ini"},
        {{"settings.003.ini", "settings.9.ini"}, 3, u"\\cfg\\settings.003.ini"},
        {{"settings.ini"}, 0, u""},
        {{"settings.000.ini"}, 8, u"\\cfg\\settings.008.ini"},
        {{}, 8, u"\\cfg\\settings.008.ini"},
    };
    for (const Case& c : cases) {
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        // The files are empty because the choice rests on their names alone.
        for (const std::string& f : c.files) root.writeFile("cfg/" + f, "");
        SettingsRegistry registry;
        std::unique_ptr<SettingsFile> s(SettingsFile::openLatest(kFolder, 8, registry));
        // The label needs the check for an empty list, since the last case has no files and
        // files[0] would read past the end.
        EXPECT_EQ(s->version(), c.expected) << (c.files.empty() ? "" : c.files[0]);
        EXPECT_EQ(u16(s->mainPath().text()), c.mainPath);
        // A version-0 store has no backup or copy name until upgradeVersion gives it one, so code
        // that uses these paths must expect empty ones.
        if (c.expected == 0) {
            EXPECT_TRUE(s->backupPath().isEmpty());
            EXPECT_TRUE(s->copyPath().isEmpty());
        } else {
            // The copy's name takes the version that was found and not the requested one: the
            // second case expects "settingscopy.003.ini" though 8 was asked for.
            EXPECT_EQ(u16(s->copyPath().text()),
                      u16(String::format(u"\\cfg\\settingscopy.%03u.ini", c.expected)));
        }
    }
}

TEST_F(SettingsFileTest, OpenLatestReplacesAFileStandingWhereTheFolderGoes) {
    root_.writeFile("data", "x");
    SettingsRegistry registry;
    // A plain file already stands at this path, and it must give way to a folder, or no settings
    // file could be created below it.
    std::unique_ptr<SettingsFile> s(SettingsFile::openLatest(Path(u"\\data"), 8, registry));
    EXPECT_TRUE(File::isDirectory(Path(u"\\data")));
    // Neither "\\new" nor "\\new\\sub" exists yet, so the missing parent has to be made as well.
    std::unique_ptr<SettingsFile> nested(SettingsFile::openLatest(Path(u"\\new\\sub"), 8, registry));
    EXPECT_TRUE(File::isDirectory(Path(u"\\new\\sub")));
}

TEST_F(SettingsFileTest, OnlyChangedValuesAreWrittenAndUnknownKeysSurviveUntilTheUpgradeEnds) {
    // Holds one line that a setting claims, one whose key nobody registers and one without "=".
    // The last two must come through a save unchanged, and the claimed line stands last to show
    // that the writer sets its own order.
    put("settings.008.ini", "Zeta = kept\r\nnot a setting line\r\nAlpha = 5\r\n");
    SettingsRegistry registry;
    EnumSetting alpha(registry, u"Alpha", 1);
    EnumSetting beta(registry, u"Beta", 2);
    StringSetting gamma(registry, u"Gamma", u"g");
    BoolSetting delta(registry, u"Delta", false);
    registry.open(kFolder, 8);
    EXPECT_EQ(alpha.get(), 5);
    EXPECT_EQ(beta.get(), 2);

    delta.set(true);
    // Lines of settings come first, then the retained lines in the order they were read. Beta and
    // Gamma are absent because they still hold their defaults.
    EXPECT_EQ(file("settings.008.ini"), "Alpha = 5\r\nDelta = 1\r\nZeta = kept\r\nnot a setting line\r\n");

    alpha.set(1);  // back to its default: the line disappears
    gamma.set(String(u"text"));
    // Delta stands before Gamma although it was registered after it: the lookups of the load leave
    // the registry's list sorted by key, and the writer follows that list.
    EXPECT_EQ(file("settings.008.ini"), "Delta = 1\r\nGamma = text\r\nZeta = kept\r\nnot a setting line\r\n");
    // The temporary file is renamed over the main file, so none may be left once a save has
    // succeeded.
    EXPECT_FALSE(root_.existsOnHost("cfg/settings.008.ini.tmp"));

    // Forgetting the retained lines also rewrites the file at once; no further change of a setting
    // is needed to get rid of them.
    storage(registry).dropRetainedEntries();
    EXPECT_EQ(file("settings.008.ini"), "Delta = 1\r\nGamma = text\r\n");
}

TEST_F(SettingsFileTest, ValuesOfEveryKindRoundTrip) {
    {
        // The inner block ends the first registry with its settings, so the values read further
        // down can come only from the file.
        SettingsRegistry registry;
        registry.open(kFolder, 8);
        UInt64Setting big(registry, u"Big");
        BinarySetting bytes(registry, u"Bytes");
        PathSetting path(registry, u"Path", u"\\default");
        StringListSetting list(registry, u"List");
        // The largest 64-bit value, 2^64 - 1, which a detour over a signed or floating type would
        // not bring back.
        big.set(18446744073709551615ull);
        // Each byte becomes two letters counted from 'A', low half first: 0x1F gives 15 and 1, so
        // "PB"; 0x00 gives "AA"; 0xA5 gives 5 and 10, so "FK". The zero in the middle shows that
        // the length does not depend on a terminator.
        const std::uint8_t raw[] = {0x1F, 0x00, 0xA5};
        bytes.set(ByteBuffer(3, raw));
        // The percent sign must be written as "%25", while the blanks inside the path stay as they
        // are, because only a blank at either end would be lost to trimming.
        path.set(Path(u"\\Storage Card\\100% maps"));
        list.setAt(0, String(u"first"));
        // Index 3 leaves a gap at 1 and 2, for which no line is written. The ']' in the value
        // needs no escape: the tag has already ended at the first one.
        list.setAt(3, String(u"a]b"));
    }
    // No lookup ran since the registrations, so the list is still in
    // registration order.
    EXPECT_EQ(file("settings.008.ini"),
              "Big = 18446744073709551615\r\nBytes = PBAAFK\r\nPath = \\Storage Card\\100%25 maps\r\n"
              "List = [0] first\r\nList = [3] a]b\r\n");
    SettingsRegistry registry;
    // Opened before any setting exists, so the load finds no owner for the lines and keeps them as
    // retained lines until the settings below ask for them.
    registry.open(kFolder, 8);
    UInt64Setting big(registry, u"Big");
    BinarySetting bytes(registry, u"Bytes");
    PathSetting path(registry, u"Path", u"\\default");
    StringListSetting list(registry, u"List");
    // Registered after the file was read: each get runs a lookup pass.
    EXPECT_EQ(big.get(), 18446744073709551615ull);
    const ByteBuffer b = bytes.get();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.byteAt(0), 0x1F);
    EXPECT_EQ(b.byteAt(2), 0xA5);
    EXPECT_EQ(u16(path.get().text()), u"\\Storage Card\\100% maps");
    // The count is the highest index plus one, so tags 0 and 3 give 4, and the elements in between
    // read as empty strings.
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(u16(list.getAt(0)), u"first");
    EXPECT_EQ(u16(list.getAt(3)), u"a]b");
    EXPECT_EQ(u16(list.getAt(1)), u"");
}

TEST_F(SettingsFileTest, NumbersTextsAndTagsAreWrittenInTheirExactForms) {
    {
        SettingsRegistry registry;
        registry.open(kFolder, 8);
        // The defaults of 5 for this and the next setting make sure that the extreme value and the
        // zero both differ from the default; a value equal to its default would leave no line.
        EnumSetting lowest(registry, u"M", 5);
        EnumSetting zero(registry, u"Z", 5);
        IntSetting highest(registry, u"U");
        UInt64Setting one(registry, u"One");
        StringSetting text(registry, u"S");
        IntMapSetting counts(registry, u"Map");
        BinarySetting empty(registry, u"Y");
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign
        // would be applied only after the literal had been given its type.
        lowest.set(-2147483647 - 1);
        zero.set(0);
        // The unsigned value is stored through the signed 32-bit form, so 4294967295 appears in
        // the file as -1.
        highest.set(4294967295u);
        one.set(1);
        // The blank at the start, the percent sign and the tab each need an escape, which gives
        // "%20a%25%09b".
        text.set(String(u" a%\tb"));
        // The tag needs more care than a value: its ']' would end the tag early and becomes "%5D",
        // the blank at its end becomes "%20", and the blank in the middle stays.
        counts.set(String(u"x] y "), -7);
        const std::uint8_t raw[] = {0xF0};
        empty.set(ByteBuffer(1, raw));
    }
    EXPECT_EQ(file("settings.008.ini"),
              "M = -2147483648\r\nZ = 0\r\nU = -1\r\nOne = 1\r\nS = %20a%25%09b\r\nMap = [x%5D y%20] -7\r\n"
              "Y = AP\r\n");
}

TEST_F(SettingsFileTest, MalformedListLinesGiveNoElementAndStayBounded) {
    // The index 4000000 must be refused before it sizes the list, or one bad line could make it
    // allocate millions of elements. The empty, unclosed, missing and non-numeric tags give no
    // element either, which leaves "[2] ok" as the sole good line.
    put("settings.008.ini",
        "L = [4000000] huge\r\nL = [] empty tag\r\nL = [1 unclosed\r\nL = untagged\r\nL = [x] word\r\n"
        "L = [2] ok\r\nN = twelve\r\nN = 12abc\r\n");
    SettingsRegistry registry;
    StringListSetting list(registry, u"L");
    EnumSetting number(registry, u"N", 5);
    registry.open(kFolder, 8);
    // Three elements from the single index 2: positions 0 and 1 exist but are empty.
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(u16(list.getAt(2)), u"ok");
    EXPECT_EQ(u16(list.getAt(1)), u"");
    // Neither line is a number: the default stays.
    EXPECT_EQ(number.get(), 5);
}

TEST_F(SettingsFileTest, ALineBreakInATextValueCannotInjectAnotherSetting) {
    // If it were written raw, the line break would turn the middle of this name into a line of its
    // own that sets OptionDistanceUnit to 2.
    const char16_t* hostile = u"x\r\nOptionDistanceUnit = 2\r\n [y] ";
    {
        SettingsRegistry registry;
        registry.open(kFolder, 8);
        StringSetting name(registry, u"Name");
        EnumSetting unit(registry, u"OptionDistanceUnit");
        name.set(String(hostile));
    }
    const std::string bytes = file("settings.008.ini");
    // CR and LF become "%0D" and "%0A", so the value stays on one line. The blank before "[y]" is
    // inside the text and stays; the one at the end becomes "%20".
    EXPECT_EQ(bytes, "Name = x%0D%0AOptionDistanceUnit = 2%0D%0A [y]%20\r\n");

    SettingsRegistry registry;
    StringSetting name(registry, u"Name");
    EnumSetting unit(registry, u"OptionDistanceUnit");
    registry.open(kFolder, 8);
    // Both halves matter: the text comes back exactly, and the other setting still has its
    // default, so the escape neither loses data nor lets a second line through.
    EXPECT_EQ(u16(name.get()), hostile);
    EXPECT_EQ(unit.get(), 0);
}

TEST_F(SettingsFileTest, EscapedFormsDecodeAndLoneMarksStayLiteral) {
    struct Case {
        const char16_t* text;
        const char16_t* escaped;
    };
    const Case cases[] = {
        {u"plain", u"plain"},
        {u" both ", u"%20both%20"},
        {u"50%", u"50%25"},
        {u"tab\there", u"tab%09here"},
    };
    // Each pair is checked in both directions, so a change to one of the two functions alone shows
    // up here.
    for (const Case& c : cases) {
        EXPECT_EQ(u16(SettingsFile::escapeValue(String(c.text))), c.escaped);
        EXPECT_EQ(u16(SettingsFile::unescapeValue(String(c.escaped))), c.text);
    }
    // Values written before escaping existed keep reading as they were: only
    // the forms the writer makes are decoded.
    const char16_t* legacy[] = {u"%d.%m.%Y 50%", u"http://host/a%20b?c=%2F%3a", u"%41%7e%0d%0a", u"x%2",
                                u"%E4%C3"};
    // The decoder takes only what the writer can produce. "%2F", "%41" and "%E4" stand for
    // characters that are never escaped in a value, "%7e" and "%0d" use lower-case digits, "%2" is
    // cut short, and the "%20" in the address is not at an end of the text.
    for (const char16_t* text : legacy) EXPECT_EQ(u16(SettingsFile::unescapeValue(String(text))), text);
    // Whatever the text, escaping and decoding give it back.
    const char16_t* tricky[] = {u"  ", u" %20 ", u"%2520", u"a\r\n b", u"\x7F%", u"%", u" a b "};
    // Decoding must be a single pass. "%2520" is escaped to "%252520"; one pass turns the first
    // "%25" back into "%" and leaves "2520" alone, whereas a second pass would spoil the text.
    for (const char16_t* text : tricky) {
        EXPECT_EQ(u16(SettingsFile::unescapeValue(SettingsFile::escapeValue(String(text)))), text);
    }
}

// Saves replace the main file and then the copy, padded to its old length:
// a main file that lost its lines gives way to the copy, and a save of
// nothing but defaults leaves a copy that loads nothing either.
TEST_F(SettingsFileTest, AnEmptyMainFileLoadsTheCopyWhichKeepsItsLengthPadded) {
    {
        // The settings are registered after open on an empty folder, and each set writes the main
        // file and then the copy, so three saves run in this block.
        SettingsRegistry registry;
        registry.open(kFolder, 8);
        StringSetting a(registry, u"A");
        StringSetting b(registry, u"B");
        a.set(String(u"long value that makes the file longer"));
        b.set(String(u"bee"));
        a.set(String());  // shortens the main file
    }
    EXPECT_EQ(file("settings.008.ini"), "B = bee\r\n");
    const std::string copy = file("settingscopy.008.ini");
    // "B = bee" with its line end is 9 bytes. The copy is longer because it keeps the length it
    // had while A's long value was in it.
    EXPECT_GT(copy.size(), 9u);
    EXPECT_EQ(copy.substr(0, 9), "B = bee\r\n");
    // From byte 9 on there must be nothing but blanks: a remainder of the old, longer text would
    // be read as settings if the copy ever stood in for the main file.
    EXPECT_EQ(copy.find_first_not_of(' ', 9), std::string::npos);

    // Stands for a main file that lost its contents while the copy stayed good.
    put("settings.008.ini", "");
    {
        SettingsRegistry registry;
        StringSetting b(registry, u"B");
        registry.open(kFolder, 8);
        EXPECT_EQ(u16(b.get()), u"bee");
        // Nothing has changed since the load, yet an explicit save must still write the recovered
        // value back to the main file.
        ASSERT_TRUE(storage(registry).save());
        EXPECT_EQ(file("settings.008.ini"), "B = bee\r\n");
        // Back to nothing but defaults.
        b.set(String());
    }
    EXPECT_EQ(file("settings.008.ini"), "");
    // A save with no lines still overwrites the old text of the copy with blanks over its full
    // length. If it left the copy alone, the next start would bring back "B = bee".
    EXPECT_EQ(file("settingscopy.008.ini"), std::string(copy.size(), ' '));

    // That blank copy is the store: an older backup stays out.
    put("settings.008.bck", "B = old\r\n");
    // The main file is empty again, so this start goes on to the copy. The copy is blank but
    // intact, which counts as a store of defaults; "B = old" from the backup would undo the user's
    // last change.
    SettingsRegistry registry;
    StringSetting b(registry, u"B");
    registry.open(kFolder, 8);
    EXPECT_EQ(u16(b.get()), u"");
}

// A key taken out of the file stays out: its line must not wait among the
// retained lines for the next save.
TEST_F(SettingsFileTest, ARemovedKeyDoesNotComeBackWithTheNextSave) {
    put("settings.008.ini", "A = 3\r\nB = 4\r\nP.x = 1\r\nP.y = 2\r\n");
    SettingsRegistry registry;
    EnumSetting b(registry, u"B");
    registry.open(kFolder, 8);
    // Held by pointer so that the setting can be destroyed in the middle of the test. It is
    // registered after open, so its line is still among the retained ones.
    auto a = std::make_unique<EnumSetting>(registry, u"A");
    auto x = std::make_unique<EnumSetting>(registry, u"P.x");
    // The read makes the setting take its line from the retained ones. P.x is left unread, so the
    // removals below meet both states: a value already taken over and a line still waiting.
    ASSERT_EQ(a->get(), 3);
    ASSERT_TRUE(storage(registry).removeKey(String(u"A")));
    // P.y has no setting at all and exists only as a retained line; it has to go by its prefix
    // just like the registered P.x.
    ASSERT_TRUE(storage(registry).removeKeysWithPrefix(String(u"P.")));
    EXPECT_EQ(file("settings.008.ini"), "B = 4\r\n");
    // A second, ordinary save shows that the keys are gone from memory too and not merely from the
    // file written by the removal.
    b.set(5);
    EXPECT_EQ(file("settings.008.ini"), "B = 5\r\n");
    // The settings left the registry with their keys; they go quietly.
    a.reset();
    x.reset();
    b.set(6);
    EXPECT_EQ(file("settings.008.ini"), "B = 6\r\n");
}

TEST_F(SettingsFileTest, ANotPersistedSettingNeitherWritesNorKeepsItsValue) {
    put("settings.008.ini", "A = 3\r\nB = 4\r\n");
    SettingsRegistry registry;
    EnumSetting b(registry, u"B");
    registry.open(kFolder, 8);
    {
        // Registered after the load, so get has to fetch A's line from the retained ones before
        // the setting is marked as not persisted.
        EnumSetting a(registry, u"A");
        EXPECT_EQ(a.get(), 3);
        a.setNotPersisted(true);
        b.set(5);  // saves the file without A
        EXPECT_EQ(file("settings.008.ini"), "B = 5\r\n");
    }
    // Leaving the registry does not bring A's line back either.
    b.set(6);
    EXPECT_EQ(file("settings.008.ini"), "B = 6\r\n");
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileWholeAndReportsAFatalError) {
    // A setting whose line cannot be produced: the save ends half-way.
    struct Failing : EnumSetting {
        using EnumSetting::EnumSetting;
        bool fail = false;
        // Stands in for any failure while the text is being put together. A is ahead of B in the
        // list, so A's line is already made when this throws.
        bool save(SettingsStorage& storage, String& line, bool force) override {
            if (fail) throw IOException(u"disk full");
            return EnumSetting::save(storage, line, force);
        }
    };
    put("settings.008.ini", "A = 3\r\nZ = 9\r\n");
    // Catches the error report that a failed save hands to the application, so the test can read
    // it instead of the process ending.
    testing::FakeApplication app;
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    Failing b(registry, u"B");
    registry.open(kFolder, 8);
    // Set only after open, so the load and the set-up run undisturbed and a.set(4) meets the
    // failure.
    b.fail = true;
    a.set(4);
    // The old file is untouched down to the retained Z line, because the text never got as far as
    // replacing it.
    EXPECT_EQ(file("settings.008.ini"), "A = 3\r\nZ = 9\r\n");
    EXPECT_FALSE(root_.existsOnHost("cfg/settings.008.ini.tmp"));
    std::unique_ptr<ErrorMessageReport> report = app.takeErrorMessage();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->fatal);
    // Said with the folder where the user finds the file.
    EXPECT_EQ(toUtf8String(*report->message),
              "The settings cannot be saved in the folder \"" + root_.hostOf("cfg") + "\": disk full.");

    // A failed save does not block later ones, unlike a store that could not be read: the next
    // change writes the file and takes along whatever the failed save left out.
    b.fail = false;
    a.set(5);
    EXPECT_EQ(file("settings.008.ini"), "A = 5\r\nZ = 9\r\n");
}

TEST_F(SettingsFileTest, LoadingTellsListenersOfChangesAndKeepsDirtyValues) {
    testing::FakeApplication app;
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    EnumSetting b(registry, u"B");
    Counter counter;
    // Listeners can subscribe once the registry is open; the file then
    // appears and is loaded again.
    registry.open(kFolder, 8);
    registry.addListener(&counter, a);
    put("settings.008.ini", "A = 7\r\nB = 8\r\n");
    // Source and main file are the same here, so the call serves to load the file again after it
    // was put there behind the store's back.
    EXPECT_TRUE(storage(registry).restoreFrom(Path(u"\\cfg\\settings.008.ini")));
    // Notifications are queued for the application, so a listener hears nothing until they are
    // delivered.
    app.deliver();
    EXPECT_EQ(counter.calls, 1);
    // B changed as well, but the counter subscribed to A alone and must not be handed B.
    EXPECT_EQ(counter.last, std::vector<Setting*>{&a});
    EXPECT_EQ(a.get(), 7);

    put("settings.008.ini", "A = 1\r\nB = 2\r\n");
    a.set(9);  // writes the file; A is clean again
    app.deliver();
    EXPECT_EQ(counter.calls, 2);
    // Made as a separate profile because a.set(9) has just written the main file anew, with B
    // still at 8.
    put("prof.008.opt", "A = 1\r\nB = 2\r\n");
    registry.beginUpdate();
    a.set(10);  // inside a batch: modified until saved
    EXPECT_TRUE(a.isModified());
    // The profile holds A = 1, but A was changed in the open batch and is not saved yet, so the
    // load leaves it at 10; B has no pending change and takes the 2.
    EXPECT_TRUE(storage(registry).loadProfile(String(u"prof")));
    EXPECT_EQ(a.get(), 10);
    EXPECT_EQ(b.get(), 2);
    registry.endUpdate();
    EXPECT_EQ(file("settings.008.ini"), "A = 10\r\nB = 2\r\n");

    // Silence affects the notification only: the value 11 is still set, but the counter does not
    // hear of it.
    registry.changeNotifier()->setSilent(true);
    a.set(11);
    registry.changeNotifier()->setSilent(false);
    app.deliver();
    EXPECT_EQ(counter.calls, 3);  // 9 and 10 were told, 11 was not
    // The counter is declared after the registry and is therefore destroyed first, so it has to be
    // unsubscribed before the test ends.
    registry.removeListener(&counter, a);
}

TEST_F(SettingsFileTest, NestedUpdatesSaveOnceWhenTheOutermostGuardEnds) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    const std::uint32_t before = s.saveCount();
    {
        // beginUpdate returns the new depth. The guard below only ends an update and does not
        // begin one, which is why the next beginUpdate gives 2 and not 3.
        EXPECT_EQ(registry.beginUpdate(), 1);
        SettingsUpdateGuard outer(registry);
        EXPECT_EQ(registry.beginUpdate(), 2);
        {
            SettingsUpdateGuard inner(registry);
            a.set(1);
            a.set(2);
        }
        // The inner guard took the depth from 2 to 1, which is not the end of the batch, so no
        // save may have run yet.
        EXPECT_EQ(registry.updateCount(), 1);
        EXPECT_EQ(s.saveCount(), before);
    }
    EXPECT_EQ(registry.updateCount(), 0);
    // Two changes, one save: the store is written when the depth reaches 0 and holds the last
    // value.
    EXPECT_EQ(s.saveCount(), before + 1);
    EXPECT_EQ(file("settings.008.ini"), "A = 2\r\n");
}

TEST_F(SettingsFileTest, ListenersAddedThroughTheRegistryHearTheirSettingsUntilRemoved) {
    testing::FakeApplication app;
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    EnumSetting b(registry, u"B");
    registry.open(kFolder, 8);
    Counter counter;
    registry.addListener(&counter, a);
    registry.addListener(&counter, b);
    a.set(1);
    app.deliver();
    EXPECT_EQ(counter.last, std::vector<Setting*>{&a});
    b.set(1);
    app.deliver();
    EXPECT_EQ(counter.last, std::vector<Setting*>{&b});
    EXPECT_EQ(counter.calls, 2);

    // Only the subscription to A goes; B's stays until removeListenerFromAll, so one listener can
    // follow several settings and drop them one by one.
    registry.removeListener(&counter, a);
    a.set(2);
    app.deliver();
    EXPECT_EQ(counter.calls, 2);
    b.set(2);
    app.deliver();
    EXPECT_EQ(counter.calls, 3);
    // Takes the listener off whatever it still follows, so the caller need not remember which
    // settings those were.
    registry.removeListenerFromAll(&counter);
    b.set(3);
    app.deliver();
    EXPECT_EQ(counter.calls, 3);
}

TEST_F(SettingsFileTest, RunSilentlyTellsNobodyOfTheSilentStepButTellsOfTheLoudOne) {
    struct Action : SettingsTwoStepAction {
        EnumSetting& setting;
        std::vector<std::string> steps;
        bool fail = false;
        explicit Action(EnumSetting& s) : setting(s) {}
        void silentStep() override {
            steps.push_back("silent");
            // The steps add different amounts, 1 and 10, so the final value shows which of them
            // ran: both give 11.
            setting.set(setting.get() + 1);
            // Thrown after the value has changed, so a silent change is already in place when the
            // step is cut off.
            if (fail) throw IOException(u"sync failed");
        }
        void loudStep() override {
            steps.push_back("loud");
            setting.set(setting.get() + 10);
        }
    };
    testing::FakeApplication app;
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    Counter counter;
    registry.addListener(&counter, a);
    Action action(a);
    registry.runSilently(action);
    EXPECT_EQ(action.steps, (std::vector<std::string>{"silent", "loud"}));
    EXPECT_EQ(a.get(), 11);  // both changes were made and stored
    EXPECT_EQ(file("settings.008.ini"), "A = 11\r\n");
    app.deliver();
    EXPECT_EQ(counter.calls, 1);  // only the loud one was told

    action.fail = true;
    // The exception reaches the caller, but the silence must end on this path too. If it stayed
    // on, the change to 0 below would go unheard, and so would every later one.
    EXPECT_THROW(registry.runSilently(action), IOException);
    app.deliver();
    // The failed step raised A from 11 to 12 without a notification, and the loud step did not
    // follow.
    EXPECT_EQ(counter.calls, 1);
    a.set(0);
    app.deliver();
    EXPECT_EQ(counter.calls, 2);
    registry.removeListenerFromAll(&counter);
}

// In a child process: destroying the process-wide registry would leave the
// built-in base keys of this process without one.
TEST_F(SettingsFileTest, DestroyingTheProcessRegistrySavesItAndLeavesLaterSettingsAlone) {
    // Handed to EXPECT_EXIT below, which runs it in a child process and compares the exit code.
    // The reference to the registry must not be used once destroyInstance has run.
    auto run = [this] {
        auto kept = std::make_unique<EnumSetting>(SettingsRegistry::instance(), u"Kept");
        SettingsRegistry& registry = SettingsRegistry::instance();
        EXPECT_EQ(&registry, &SettingsRegistry::instance());
        registry.open(kFolder, 8);
        registry.beginUpdate();
        kept->set(4);  // inside a batch: not written yet
        // The zero proves that the line checked below was written by the destruction and not by
        // the change itself.
        EXPECT_EQ(storage(registry).saveCount(), 0u);

        SettingsRegistry::destroyInstance();
        EXPECT_EQ(file("settings.008.ini"), "Kept = 4\r\n");
        // The setting outlives its registry, so the registry has to clear the setting's pointer to
        // it; otherwise the setting's destructor would reach into freed memory.
        EXPECT_EQ(kept->registry(), nullptr);
        kept.reset();  // no registry left to leave
        // instance() makes a new, empty registry after the old one is gone, so a lookup still
        // works and finds nothing.
        EXPECT_EQ(SettingsRegistry::instance().findSetting(String(u"Kept")), nullptr);
        SettingsRegistry::destroyInstance();
        SettingsRegistry::destroyInstance();  // without a registry: nothing to do
        // Failed expectations in the child do not reach the parent, so they are turned into the
        // exit code. _Exit skips the destructors of static objects, which keeps them from touching
        // the destroyed registry.
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsFileTest, SaveSoonSavesAtMostOncePerFiveMinutes) {
    // The clock moves only when the test sets it. It must be in place before the registry opens,
    // because the waiting time is counted from tick 1000, when the store is made.
    ManualTickSource ticks(1000);
    ScopedTickSource scoped(ticks);
    SettingsRegistry registry;
    // The last argument marks the setting as deferred: its changes wait until a save is due
    // instead of causing one each time.
    EnumSetting lazy(registry, u"Lazy", 0, true);
    EXPECT_TRUE(lazy.deferredSave());
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    lazy.set(1);
    EXPECT_EQ(s.saveCount(), 0u);
    // One millisecond short of the five minutes (300000 ms), so the second change still waits.
    ticks.set(1000 + 299999);
    lazy.set(2);
    EXPECT_EQ(s.saveCount(), 0u);
    ticks.set(1000 + 300000);
    lazy.set(3);
    // At exactly 300000 ms the save is due. The single save covers all three changes, and the file
    // shows just the last value.
    EXPECT_EQ(s.saveCount(), 1u);
    EXPECT_EQ(file("settings.008.ini"), "Lazy = 3\r\n");
}

TEST_F(SettingsFileTest, SaveExceptPrefixDropsKeysFromTheFileAndTheRegistry) {
    // Map.Left gets a setting, Map.Pending does not and stays a retained line; the prefix has to
    // catch both.
    put("settings.008.ini", "Map.Left = 1\r\nMap.Pending = 4\r\nOther = 2\r\n");
    SettingsRegistry registry;
    auto left = std::make_unique<EnumSetting>(registry, u"Map.Left");
    EnumSetting other(registry, u"Other");
    registry.open(kFolder, 8);
    EXPECT_TRUE(storage(registry).removeKeysWithPrefix(String(u"Map.")));
    EXPECT_EQ(file("settings.008.ini"), "Other = 2\r\n");
    // The setting object still exists, but the registry no longer knows it, so a later save cannot
    // write its line again.
    EXPECT_EQ(registry.findSetting(String(u"Map.Left")), nullptr);
    // Other is what remains; the removal by prefix must not take settings beyond it.
    EXPECT_EQ(registry.settingCount(), 1u);
}

TEST_F(SettingsFileTest, SetVersionMovesMainAndBackupButKeepsTheCopyName) {
    put("settings.005.ini", "A = 3\r\n");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    ASSERT_EQ(s.version(), 5u);
    // The store was opened as version 5 because that is the highest file present. Raising the
    // version writes the values under the new name at once.
    EXPECT_TRUE(s.upgradeVersion(8));
    EXPECT_EQ(file("settings.008.ini"), "A = 3\r\n");
    EXPECT_EQ(u16(s.backupPath().text()), u"\\cfg\\settings.008.bck");
    // The copy goes on under the name it was opened with, so code that looks for it must ask
    // copyPath() and not build the name from version().
    EXPECT_EQ(u16(s.copyPath().text()), u"\\cfg\\settingscopy.005.ini");
    // The store already has version 8, so there is nothing to raise and the answer is false.
    EXPECT_FALSE(s.upgradeVersion(8));
}

TEST_F(SettingsFileTest, ProfilesAreListedRenamedAcrossVersionsAndDeletedByExactName) {
    put("home.005.opt", "A = 5\r\n");
    put("home.008.opt", "A = 8\r\n");
    put("homework.008.opt", "A = 1\r\n");
    put("settings.008.ini", "");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);

    // Of the two versions of "home", the one for the store's version 8 is carried over, and the
    // older file is removed as well. Left behind, it would keep the old name in the list of
    // profiles.
    EXPECT_TRUE(s.renameProfile(String(u"home"), String(u"away")));
    EXPECT_EQ(file("away.008.opt"), "A = 8\r\n");
    EXPECT_FALSE(root_.existsOnHost("cfg/home.005.opt"));
    EXPECT_FALSE(root_.existsOnHost("cfg/home.008.opt"));
    // "homework" begins with "home", so the profile's files must be matched by the whole name up
    // to the version number and not by a prefix.
    EXPECT_EQ(file("homework.008.opt"), "A = 1\r\n");

    a.set(4);
    EXPECT_TRUE(s.saveProfile(String(u"car")));
    EXPECT_EQ(file("car.008.opt"), "A = 4\r\n");
    Vector<String> names;
    ASSERT_TRUE(s.listProfiles(names));
    // Each profile appears once whatever its number of version files, and the names come in
    // alphabetical order.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(u16(names[0]), u"away");
    EXPECT_EQ(u16(names[1]), u"car");
    EXPECT_EQ(u16(names[2]), u"homework");

    EXPECT_TRUE(s.loadProfile(String(u"away")));
    EXPECT_EQ(a.get(), 8);
    EXPECT_TRUE(s.deleteProfile(String(u"away")));
    EXPECT_FALSE(root_.existsOnHost("cfg/away.008.opt"));
    EXPECT_TRUE(root_.existsOnHost("cfg/car.008.opt"));
    // A profile without files is reported as false, so a caller can tell it from a deletion that
    // did something.
    EXPECT_FALSE(s.deleteProfile(String(u"away")));
}

TEST_F(SettingsFileTest, OtherVersionsOfAProfileGoAndTheKeptOneStays) {
    put("walk.005.opt", "A = 5\r\n");
    put("walk.008.opt", "A = 8\r\n");
    put("walk.009.opt", "A = 9\r\n");
    put("walker.009.opt", "A = 1\r\n");
    put("settings.008.ini", "");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);

    // The versions 5 and 9 go, which makes 2; both older and newer files count as other ones.
    // "walker.009.opt" shares just the first letters and stays.
    EXPECT_EQ(s.removeOtherProfileVersions(String(u"walk"), 8), 2);
    EXPECT_EQ(file("walk.008.opt"), "A = 8\r\n");
    EXPECT_FALSE(root_.existsOnHost("cfg/walk.005.opt"));
    EXPECT_FALSE(root_.existsOnHost("cfg/walk.009.opt"));
    EXPECT_EQ(file("walker.009.opt"), "A = 1\r\n");
    // Zero means that nothing was left to delete, which differs from the -1 for a failure or a
    // refused name.
    EXPECT_EQ(s.removeOtherProfileVersions(String(u"walk"), 8), 0);
    // As a file pattern this would match "walk" and "walker" alike, so the name check has to stop
    // it before any folder is searched.
    EXPECT_EQ(s.removeOtherProfileVersions(String(u"wa*"), 8), -1);
}

TEST_F(SettingsFileTest, RenamingOntoAProfileLeavesOnlyTheMovedCopy) {
    put("home.008.opt", "A = 8\r\n");
    put("away.009.opt", "A = 9\r\n");
    put("away.008.opt", "A = 7\r\n");
    put("settings.008.ini", "");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);

    // The target name already has versions 8 and 9. Replacing just version 8 would leave a file of
    // the old "away" beside the moved profile under the same name.
    EXPECT_TRUE(s.renameProfile(String(u"home"), String(u"away")));
    EXPECT_EQ(file("away.008.opt"), "A = 8\r\n");
    EXPECT_FALSE(root_.existsOnHost("cfg/away.009.opt"));
    EXPECT_TRUE(s.loadProfile(String(u"away")));
    EXPECT_EQ(a.get(), 8);
}

TEST_F(SettingsFileTest, AProfileThatCannotBeWrittenKeepsItsOldFile) {
    // A folder where the main file belongs: neither the save nor the copy of
    // the main file can succeed.
    put("car.008.opt", "A = 1\r\n");
    root_.makeFolder("cfg/settings.008.ini");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    a.set(4);
    // The old profile may be replaced only once a complete new file is at hand; deleting it first
    // would lose it here, since there is no main file to copy.
    EXPECT_FALSE(storage(registry).saveProfile(String(u"car")));
    EXPECT_EQ(file("car.008.opt"), "A = 1\r\n");
    EXPECT_FALSE(root_.existsOnHost("cfg/car.008.opt.tmp"));
}

TEST_F(SettingsFileTest, AnUnknownProfileRestoresTheBackup) {
    put("settings.008.ini", "");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    EnumSetting b(registry, u"B");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    a.set(1);
    ASSERT_TRUE(s.backup());
    EXPECT_EQ(file("settings.008.bck"), "A = 1\r\n");
    a.set(2);
    b.set(3);
    // Changed by hand so that the backup differs from everything the store has in memory: a 7 can
    // come only from this file.
    put("settings.008.bck", "A = 7\r\n");
    // No profile has this name, so the call falls back to the backup and still succeeds.
    EXPECT_TRUE(s.loadProfileOrBackup(String(u"nope")));
    EXPECT_EQ(file("settings.008.ini"), "A = 7\r\n");
    EXPECT_EQ(a.get(), 7);
    EXPECT_EQ(b.get(), 3);  // missing from the restored file: kept
    EXPECT_FALSE(root_.existsOnHost("cfg/settings.008.ini.tmp"));
}

TEST_F(SettingsFileTest, BadProfileNamesAreRefusedBeforeTheyBecomePaths) {
    root_.makeFolder("outside");
    // A profile file one level above the settings folder, which the name "..\\victim" would reach
    // if it were joined to the folder unchecked.
    root_.writeFile("victim.008.opt", "A = 1\r\n");
    put("settings.008.ini", "");
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    const char16_t* bad[] = {u"",    u"..\\victim", u"..",     u"a/b",     u"*",      u"h?me", u"a\nb",
                             u"c:x", u" lead",      u"trail.", u"a..b",    u".",      u"a\\b", u"\\",
                             u"/",   u"tab\there",  u"\x01",   u"esc\x1B", u"del\x7F"};
    std::vector<String> names;
    for (const char16_t* name : bad) names.emplace_back(name);
    // A NUL inside the name must not cut it short into a plain name.
    names.emplace_back(u"car\0\\..\\victim", 14);
    // A name far beyond the limit, besides the two at the limit itself that are checked at the
    // end.
    names.emplace_back(std::u16string(4096, u'a').c_str());
    for (const String& name : names) {
        // Shows the length and the first unit as numbers, because several of the names hold
        // control characters that would garble the output.
        SCOPED_TRACE(::testing::Message() << "name of " << name.length() << " units starting "
                                          << (name.isEmpty() ? 0 : int(*name.charAt(0))));
        EXPECT_FALSE(SettingsFile::isValidProfileName(name));
        EXPECT_FALSE(s.saveProfile(name));
        EXPECT_FALSE(s.deleteProfile(name));
        EXPECT_FALSE(s.loadProfile(name));
        // Renaming takes two names, and each has to be checked by itself: once the bad one is the
        // target, once the source.
        EXPECT_FALSE(s.renameProfile(String(u"ok"), name));
        EXPECT_FALSE(s.renameProfile(name, String(u"ok")));
    }
    // Nothing was made: only the main file stands in the folder.
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(root_.hostOf("cfg")))
        made.insert(entry.path().filename().string());
    EXPECT_EQ(made, std::set<std::string>{"settings.008.ini"});
    // 65 units is one too many, while 64 is still allowed. "My car 2.0" shows that inner blanks
    // and single dots are fine.
    EXPECT_FALSE(SettingsFile::isValidProfileName(String(std::u16string(65, u'a').c_str())));
    EXPECT_TRUE(SettingsFile::isValidProfileName(String(std::u16string(64, u'a').c_str())));
    EXPECT_TRUE(SettingsFile::isValidProfileName(String(u"My car 2.0")));
    EXPECT_TRUE(root_.existsOnHost("victim.008.opt"));
}

TEST_F(SettingsFileTest, LegacyStorageWritesNothingUntilItsVersionIsRaised) {
    // The name without a number makes this a version-0 store even though version 8 is requested.
    put("settings.ini", "");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    ASSERT_EQ(s.version(), 0u);
    // The value changes in memory, but a store of version 0 has no file to write to.
    a.set(2);
    EXPECT_FALSE(root_.existsOnHost("cfg/settings.000.ini"));
    // The change made while nothing could be written is not lost: the upgrade supplies the file
    // names and saves it.
    EXPECT_TRUE(s.upgradeVersion(8));
    s.dropRetainedEntries();
    EXPECT_EQ(file("settings.008.ini"), "A = 2\r\n");
}

// The file layer's open replaced for one scope.
class ScopedOpen {
public:
    // Starts from the system's table and replaces open alone, so reading, renaming and deleting
    // keep working as usual.
    explicit ScopedOpen(decltype(FileCalls::open) open) {
        FileCalls calls = systemFileCalls();
        calls.open = open;
        setFileCalls(&calls);
    }
    // Resets with null and not to whatever table was set before, so two of these scopes must not
    // overlap.
    ~ScopedOpen() { setFileCalls(nullptr); }
    // Not copyable, since the destruction of a copy would undo the replacement while the other
    // object still relies on it.
    ScopedOpen(const ScopedOpen&) = delete;
    ScopedOpen& operator=(const ScopedOpen&) = delete;
};

// --- A store that cannot be read ---------------------------------------------

// Opening a file whose name ends with gDeniedName for reading fails as a
// file of mode 000 does for a user who is not root; writes pass.
std::string gDeniedName;

int openDenyingReads(const char* devicePath, int flags, int mode) {
    const std::string path(devicePath);
    // The access mode is a field of flags and not a bit (O_RDONLY is 0), so it has to be masked
    // out and compared. The length check comes first because the subtraction is unsigned and would
    // wrap around for a shorter path. Matching the end keeps "settingscopy.008.ini" apart from
    // "settings.008.ini".
    if ((flags & O_ACCMODE) == O_RDONLY && path.size() >= gDeniedName.size() &&
        path.compare(path.size() - gDeniedName.size(), gDeniedName.size(), gDeniedName) == 0) {
        // The caller learns the reason from the last file error, so it must be set before the -1
        // is returned.
        platform::setLastFileError(platform::kErrorAccessDenied);
        return -1;
    }
    // Goes to the system's table directly; calling through the installed one would lead back to
    // this function.
    return systemFileCalls().open(devicePath, flags, mode);
}

struct DeniedReads : ScopedOpen {
    // The replacement is installed by the base class before the name is set. That order does no
    // harm because no file is opened in between.
    explicit DeniedReads(const std::string& name) : ScopedOpen(openDenyingReads) { gDeniedName = name; }
};

TEST_F(SettingsFileTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* what;
        const char* denied;  // file whose reads fail, or null
        bool mainIsAFolder;
        const char* reason;
    };
    // Three ways in which a file exists but gives no contents. A missing or damaged main file
    // would send the load to the copy; these must not, although a good copy and a good backup are
    // there.
    const Case cases[] = {
        {"main file unreadable", "settings.008.ini", false, "access is denied"},
        {"credentials unreadable", "credentials.ini", false, "access is denied"},
        {"a folder for the main file", nullptr, true, "a folder stands in its place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        const std::string main = "A = 3\r\nT = kept\r\nZ = other\r\n";
        if (c.mainIsAFolder) {
            root.makeFolder("cfg/settings.008.ini");
        } else {
            root.writeFile("cfg/settings.008.ini", main);
        }
        root.writeFile("cfg/credentials.ini", "Token = t\r\n");
        root.writeFile("cfg/settingscopy.008.ini", main + "     ");
        root.writeFile("cfg/settings.008.bck", main);
        root.writeFile("cfg/car.008.opt", "A = 9\r\n");
        testing::FakeApplication app;
        SettingsRegistry registry;
        EnumSetting a(registry, u"A", 1);
        StringSetting t(registry, u"T", u"d");
        StringSetting token(registry, u"Token");
        // Marked before open, so the load treats the key as a secret and the credentials file
        // matters to the store.
        token.setSecret(true);
        {
            // Reads are denied during the load alone. Afterwards the files could be read again,
            // and the store must still refuse to write for the rest of the run.
            std::unique_ptr<DeniedReads> denied(c.denied ? new DeniedReads(c.denied) : nullptr);
            registry.open(kFolder, 8);
        }
        std::unique_ptr<ErrorMessageReport> report = app.takeErrorMessage();
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->fatal);
        // In the folder case no file is denied, but the message still has to name the main file's
        // place.
        const std::string name = c.denied ? c.denied : "settings.008.ini";
        const std::string message = toUtf8String(*report->message);
        // The message must hold the full host path of the file at fault, so that the user can find
        // it.
        EXPECT_NE(message.find(root.hostOf("cfg/" + name)), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;

        // The run goes on; nothing it does reaches the files.
        a.set(4);
        token.set(String(u"new"));
        SettingsFile& s = storage(registry);
        // Each operation that would write, delete or replace something has to refuse by itself,
        // since any one of them could destroy a file that holds data the program has not seen.
        EXPECT_FALSE(s.save());
        EXPECT_FALSE(s.backup());
        EXPECT_FALSE(s.removeKey(String(u"Z")));
        EXPECT_FALSE(s.saveProfile(String(u"bus")));
        EXPECT_FALSE(s.deleteStore());
        EXPECT_FALSE(registry.loadProfile(String(u"car")));
        // Closing normally saves pending changes. A was set to 4 and the token to a new value, so
        // this is one more path on which the files could be overwritten.
        registry.close();
        if (c.mainIsAFolder) {
            EXPECT_TRUE(File::isDirectory(Path(u"\\cfg\\settings.008.ini")));
        } else {
            EXPECT_EQ(root.readFile("cfg/settings.008.ini"), main);
        }
        EXPECT_EQ(root.readFile("cfg/credentials.ini"), "Token = t\r\n");
        EXPECT_EQ(root.readFile("cfg/settingscopy.008.ini"), main + "     ");
        EXPECT_EQ(root.readFile("cfg/settings.008.bck"), main);
        EXPECT_EQ(root.readFile("cfg/car.008.opt"), "A = 9\r\n");
        EXPECT_FALSE(root.existsOnHost("cfg/bus.008.opt"));
    }
}

// --- A folder that cannot be written --------------------------------------------

// Opening any file for writing fails with gWriteError, as a folder the user
// may not write to, or a read-only file system, makes it fail.
std::uint32_t gWriteError = 0;

int openRefusingWrites(const char* devicePath, int flags, int mode) {
    // Refuses write-only and read-write opens alike; opens for reading go on, so the store can
    // still be loaded and compared.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        platform::setLastFileError(gWriteError);
        return -1;
    }
    return systemFileCalls().open(devicePath, flags, mode);
}

struct RefusedWrites : ScopedOpen {
    explicit RefusedWrites(std::uint32_t error) : ScopedOpen(openRefusingWrites) { gWriteError = error; }
};

// A save that cannot write tells which folder on the host and why, not the
// program's inner path of its temporary file and a bare error code, and
// leaves the files as they were.
TEST_F(SettingsFileTest, ASaveThatCannotWriteNamesTheHostFolderAndWhy) {
    struct Case {
        const char* what;
        std::uint32_t refused;  // 0: the folder's mode makes the writes fail
        const char* reason;
    };
    // The first case uses a real folder without write permission, the others a refused open. Each
    // error must come out in words of its own.
    const Case cases[] = {
        {"a folder the user may not write to", 0, "access is denied"},
        {"writes refused", platform::kErrorAccessDenied, "access is denied"},
        {"a read-only file system", platform::kErrorWriteProtect, "the file system is read-only"},
        {"a full disk", platform::kErrorDiskFull, "the disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root passes over a folder's mode.
        if (c.refused == 0 && geteuid() == 0) continue;
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        const std::string main = "A = 3\r\n";
        root.writeFile("cfg/settings.008.ini", main);
        testing::FakeApplication app;
        SettingsRegistry registry;
        EnumSetting a(registry, u"A", 1);
        registry.open(kFolder, 8);
        ASSERT_EQ(a.get(), 3);
        {
            // Made after the registry has loaded, so it is the save that fails and not the opening
            // of the store.
            std::unique_ptr<RefusedWrites> refused(c.refused ? new RefusedWrites(c.refused) : nullptr);
            if (!c.refused) {
                ASSERT_EQ(chmod(root.hostOf("cfg").c_str(), 0555), 0);
            }
            EXPECT_FALSE(storage(registry).save());
            // Permission is given back at once, so the temporary root can be cleaned up and the
            // check of the main file runs under normal conditions.
            if (!c.refused) chmod(root.hostOf("cfg").c_str(), 0755);
        }
        std::unique_ptr<ErrorMessageReport> report = app.takeErrorMessage();
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->fatal);
        const std::string message = toUtf8String(*report->message);
        EXPECT_NE(message.find("\"" + root.hostOf("cfg") + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // Neither the device path nor a raw error code may appear: both mean nothing to a user who
        // looks at the host's folders.
        EXPECT_EQ(message.find("\\cfg"), std::string::npos) << message;
        EXPECT_EQ(message.find("errorcode"), std::string::npos) << message;
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), main);
    }
}

// A file where the settings folder belongs is taken away when the store
// opens (nothing of the store can be in it); one where a folder above it
// belongs cannot be, and the save says so.
TEST_F(SettingsFileTest, ASaveBelowAFileNamesTheFolderThatCannotBeMade) {
    root_.writeFile("above", "not a folder");
    testing::FakeApplication app;
    SettingsRegistry registry;
    EnumSetting a(registry, u"A", 1);
    // The parent of the folder is a plain file, so the folder cannot be created. The opening goes
    // through all the same, and the failure shows with the first save.
    registry.open(Path(u"\\above\\cfg"), 8);
    a.set(2);
    std::unique_ptr<ErrorMessageReport> report = app.takeErrorMessage();
    ASSERT_NE(report, nullptr);
    const std::string message = toUtf8String(*report->message);
    // Two paths are expected: the folder that was wanted, and the file above it that stands in the
    // way.
    EXPECT_NE(message.find("\"" + root_.hostOf("above/cfg") + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + root_.hostOf("above") + "\" is a file, not a folder"), std::string::npos)
        << message;
    EXPECT_EQ(root_.readFile("above"), "not a folder");
}

// A main file that is damaged, missing or empty gives way to the copy, and
// a copy that is missing or damaged too, to the backup; what was recovered
// is then saved to both the main file and the copy.  A start that found
// nothing to load must not replace a good backup with its defaults.
TEST_F(SettingsFileTest, ALostMainFileIsRecoveredFromTheCopyElseTheBackup) {
    std::string random(600, '\0');
    // A fixed seed gives the same bytes in each run, because the sequence of this generator is
    // laid down by the C++ standard.
    std::mt19937 generator(8);
    for (char& c : random) c = static_cast<char>(generator() & 0xFF);
    const std::string nuls(40, '\0');
    const std::string goodCopy = "A = 9\r\nY = y\r\n  ";
    struct Case {
        const char* what;
        std::string main;  // "-": no such file
        std::string copy;  // "-": no such file
        std::int32_t loaded;
        bool backupKept;
    };
    // The loaded number tells which file was used: 5 is the main file, 9 the copy, 7 the backup
    // and 1 the default. In the case with a blank copy nothing is missing as such, so the backup
    // is not loaded, but it must not be replaced by defaults either.
    const Case cases[] = {
        {"NUL bytes from a power loss", nuls, goodCopy, 9, false},
        {"random bytes", random, goodCopy, 9, false},
        {"no main file", "-", goodCopy, 9, false},
        {"an empty main file", "", goodCopy, 9, false},
        {"only blanks", " \r\n\r\n", goodCopy, 9, false},
        {"NUL bytes and no copy", nuls, "-", 7, false},
        {"an empty main file and a damaged copy", "", random, 7, false},
        {"nothing but the backup", "-", "-", 7, false},
        // The copy of a main file saved with nothing but defaults.
        {"no main file and a blank copy", "-", "      ", 1, true},
        {"a main file with lines", "A = 5\r\n", goodCopy, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        if (c.main != "-") root.writeFile("cfg/settings.008.ini", c.main);
        if (c.copy != "-") root.writeFile("cfg/settingscopy.008.ini", c.copy);
        root.writeFile("cfg/settings.008.bck", "A = 7\r\nZ = z\r\n");
        SettingsRegistry registry;
        EnumSetting a(registry, u"A", 1);
        registry.open(kFolder, 8);
        EXPECT_EQ(a.get(), c.loaded);
        EXPECT_TRUE(storage(registry).backup());
        const std::string main = root.readFile("cfg/settings.008.ini");
        if (c.loaded != 1) {
            // rfind with position 0 can match only at the very start, so this asks whether the
            // main file begins with A's recovered line.
            EXPECT_EQ(main.rfind("A = " + std::to_string(c.loaded) + "\r\n", 0), 0u) << main;
            // Keys no setting claims come along from the file that stood in.
            if (c.loaded == 9) {
                EXPECT_NE(main.find("Y = y\r\n"), std::string::npos) << main;
            }
            if (c.loaded == 7) {
                EXPECT_NE(main.find("Z = z\r\n"), std::string::npos) << main;
            }
            // The copy may be padded with blanks, so it is compared just over the length of the
            // main file.
            EXPECT_EQ(root.readFile("cfg/settingscopy.008.ini").substr(0, main.size()), main);
        }
        if (c.backupKept) {
            // backup() returned true above although it left the file alone: a start that found
            // nothing to load does not count as a failure, but it keeps the old backup.
            EXPECT_EQ(root.readFile("cfg/settings.008.bck"), "A = 7\r\nZ = z\r\n");
        } else {
            EXPECT_EQ(root.readFile("cfg/settings.008.bck"), main);
        }
    }
}

// A copy that could not be read when the main file was lost may be the only
// good file left: the saves of a start that loaded defaults in its place
// leave it as it is.
TEST_F(SettingsFileTest, ACopyThatCouldNotBeReadIsNotWrittenOver) {
    put("settings.008.ini", "");
    put("settingscopy.008.ini", "A = 9\r\n");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A", 1);
    {
        // Only the copy is denied. The empty main file reads well and holds no line, so the load
        // turns to the copy and fails there.
        DeniedReads denied("settingscopy.008.ini");
        registry.open(kFolder, 8);
    }
    EXPECT_EQ(a.get(), 1);
    a.set(2);
    EXPECT_TRUE(storage(registry).backup());
    // In contrast to an unreadable main file, the store stays writable: the new value reaches the
    // main file, and just the copy is spared.
    EXPECT_EQ(file("settings.008.ini"), "A = 2\r\n");
    EXPECT_EQ(file("settingscopy.008.ini"), "A = 9\r\n");
}

// --- Numbers ---------------------------------------------------------------------

TEST_F(SettingsFileTest, NumbersAreReadOnlyWhenTheWholeTextIsANumberInRange) {
    struct Case {
        const char* text;
        bool isInt;            // else a 64-bit unsigned value
        const char* expected;  // null: the default stays
    };
    // The limits are tested on both sides: 2147483647 and -2147483648 are read, one step further
    // is not. A sign is accepted for the signed kind, a "-1" for the unsigned kind is not, and a
    // number followed by other text is refused whole instead of being read up to the first letter.
    const Case cases[] = {
        {"12", true, "12"},
        {"-2147483648", true, "-2147483648"},
        {"2147483647", true, "2147483647"},
        {"+7", true, "7"},
        {"12abc", true, nullptr},
        {"2147483648", true, nullptr},
        {"-2147483649", true, nullptr},
        {"99999999999", true, nullptr},
        {"1e3", true, nullptr},
        {"-", true, nullptr},
        {"0x10", true, nullptr},
        {"18446744073709551615", false, "18446744073709551615"},
        {"18446744073709551616", false, nullptr},
        {"-1", false, nullptr},
        {"12abc", false, nullptr},
        {"1 2", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        // Writes the line under the key of the kind being tested, so the other setting keeps its
        // 42.
        root.writeFile("cfg/settings.008.ini", std::string(c.isInt ? "N" : "U") + " = " + c.text + "\r\n");
        SettingsRegistry registry;
        EnumSetting n(registry, u"N", 42);
        UInt64Setting u(registry, u"U", 42);
        registry.open(kFolder, 8);
        const std::string got = c.isInt ? std::to_string(n.get()) : std::to_string(u.get());
        EXPECT_EQ(got, c.expected ? c.expected : "42");
    }
}

// --- Long values -------------------------------------------------------------------

TEST_F(SettingsFileTest, AFourMegabyteValueReadsWhole) {
    std::string value(4u << 20, 'v');
    // Every 4096th byte gets a letter that runs from a to z, so the long value is not one uniform
    // run.
    for (std::size_t i = 0; i < value.size(); i += 4096) value[i] = 'a' + static_cast<char>(i / 4096 % 26);
    value.replace(1000, 3, "%25");       // an escape: the value is unescaped too
    value.replace(2000, 2, "\xC3\xA4");  // a two-byte character
    put("settings.008.ini", "Long = " + value + "\r\nAfter = 1\r\n");
    SettingsRegistry registry;
    StringSetting text(registry, u"Long");
    EnumSetting after(registry, u"After");
    registry.open(kFolder, 8);
    const String got = text.get();
    // Two bytes fewer for "%25", which becomes one character, and one fewer for the two-byte
    // character: 4194304 - 3 = 4194301 units.
    ASSERT_EQ(got.length(), value.size() - 2 - 1);
    EXPECT_EQ(*got.charAt(1000), u'%');
    EXPECT_EQ(*got.charAt(1001), u'v');
    // The byte offset was 2000; the escape before it has shrunk by 2, so the character is found at
    // 1998.
    EXPECT_EQ(*got.charAt(1998), u'\u00E4');
    EXPECT_EQ(*got.charAt(got.length() - 1), u'v');
    // The line after the long one has to be read too, which shows that the reader found the right
    // end of the value.
    EXPECT_EQ(after.get(), 1);
}

// --- Profiles of version 0 ----------------------------------------------------------

std::string utf16Le(const std::u16string& text, bool mark) {
    // The mark is optional here because the reader takes text without one as little-endian. The
    // unit 0x00FC becomes the bytes FC 00.
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string utf16Be(const std::u16string& text) {
    // The mark is always written, as it is what tells this byte order from the other; the unit
    // 0x00FC becomes 00 FC.
    std::string out("\xFE\xFF");
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

TEST_F(SettingsFileTest, AProfileOfVersionZeroIsReadAsUtf16Text) {
    const std::u16string text = u"A = 5\r\nT = gr\u00FC\u00DFe\r\nL = [2] two\r\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"little-endian with a mark", utf16Le(text, true)},
        {"little-endian without a mark", utf16Le(text, false)},
        {"big-endian with a mark", utf16Be(text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", "A = 1\r\n");
        root.writeFile("cfg/old.000.opt", c.bytes);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting t(registry, u"T");
        StringListSetting l(registry, u"L");
        registry.open(kFolder, 8);
        ASSERT_TRUE(registry.loadProfile(String(u"old")));
        EXPECT_EQ(a.get(), 5);
        EXPECT_EQ(u16(t.get()), u"gr\u00FC\u00DFe");
        EXPECT_EQ(u16(l.getAt(2)), u"two");
        // The store takes over the version of the loaded profile, so that a migration can bring
        // the old values up to date from there.
        EXPECT_EQ(storage(registry).version(), 0u);
        // The main file keeps its numbered name and is written as UTF-8, in the order of the keys.
        // The literal is split before the "e" because that letter is a hexadecimal digit and would
        // otherwise be read as part of the escape "\x9F".
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"),
                  "A = 5\r\nL = [2] two\r\nT = gr\xC3\xBC\xC3\x9F"
                  "e\r\n");
    }
}

// --- Secrets left in the clear by older files ---------------------------------------

TEST_F(SettingsFileTest, SecretsInOlderFilesMoveToTheCredentialsFile) {
    struct Case {
        const char* what;
        const char* credentials;  // null: none
        const char* main;
        const char16_t* token;
    };
    // The credentials file comes first, then the main file, then the backup. The copy, the older
    // file, the version-0 file and the profiles also hold a token, each with a different text, so
    // a wrong order would show in the value.
    const Case cases[] = {
        {"the store holds none: the newest file's value moves", nullptr, "A = 1\r\n", u"from-backup"},
        {"the credentials file wins", "Token = live\r\n", "A = 1\r\nToken = stale\r\n", u"live"},
        // Read in file order, as any key is: the last line wins.
        {"the main file wins over the backup", nullptr, "Token = first\r\nToken = main\r\nA = 1\r\n",
         u"main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", c.main);
        if (c.credentials) root.writeFile("cfg/credentials.ini", c.credentials);
        root.writeFile("cfg/settings.008.bck", "A = 1\r\nToken = from-backup\r\n");
        root.writeFile("cfg/settingscopy.008.ini", "Token = from-copy\r\nA = 1\r\n      ");
        root.writeFile("cfg/settings.007.ini", "Token = older\r\nA = 1\r\n");
        root.writeFile("cfg/settings.ini", utf16Le(u"Token = legacy\r\nB = 2\r\n", true));
        // Blanks around the key must not hide the line, and the last line has no line end, which
        // must not be added when the one before it is cut out.
        root.writeFile("cfg/car.008.opt", "A = 2\r\n Token = [x] profile \r\nB = 3");
        root.writeFile("cfg/old.000.opt", utf16Le(u"B = 4\r\nToken = old\r\n", true));
        // Not a name the store uses, so it must stay as it is although it holds a matching line.
        root.writeFile("cfg/notes.txt", "Token = not ours\r\n");
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting token(registry, u"Token");
        // Has to come before open: the search for secrets belongs to the first load and looks for
        // keys marked as secret by then.
        token.setSecret(true);
        registry.open(kFolder, 8);
        EXPECT_EQ(u16(token.get()), c.token);
        EXPECT_EQ(root.readFile("cfg/credentials.ini"), "Token = " + toUtf8String(String(c.token)) + "\r\n");
        // Every other byte of the files stays as it was.
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), "A = 1\r\n");
        EXPECT_EQ(root.readFile("cfg/settings.008.bck"), "A = 1\r\n");
        EXPECT_EQ(root.readFile("cfg/settingscopy.008.ini"), "A = 1\r\n      ");
        EXPECT_EQ(root.readFile("cfg/settings.007.ini"), "A = 1\r\n");
        // The version-0 files stay UTF-16 and keep their byte order mark; they are not converted
        // while the secret line is taken out.
        EXPECT_EQ(root.readFile("cfg/settings.ini"), utf16Le(u"B = 2\r\n", true));
        EXPECT_EQ(root.readFile("cfg/car.008.opt"), "A = 2\r\nB = 3");
        EXPECT_EQ(root.readFile("cfg/old.000.opt"), utf16Le(u"B = 4\r\n", true));
        EXPECT_EQ(root.readFile("cfg/notes.txt"), "Token = not ours\r\n");
    }
}

TEST_F(SettingsFileTest, LinesDecodeAlikeWhateverCharactersTheyHold) {
    struct Case {
        std::string bytes;
        const char16_t* value;
    };
    // Blanks and tabs are trimmed at the ends and kept inside. A byte order mark is dropped
    // wherever it stands. A four-byte character and an encoded surrogate each become one U+FFFD, a
    // sequence cut off by the end of the file gives nothing, and a NUL ends the value: of the 16
    // bytes given, "ab" is what counts. Byte 0x7F is kept and does not make the file count as
    // damaged.
    const Case cases[] = {
        {"S = plain text\r\n", u"plain text"},
        {"S =\tx\ty\t\r\n", u"x\ty"},
        // A carriage return counts inside a line, not before its end.
        {"S = a\rb\r\n", u"a\rb"},
        {"S = a\r\r\nT = 1", u"a"},
        {"S = a\r\xEF\xBB\xBF"
         "b",
         u"a\rb"},
        {"S = \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\r\n", u"\u00E9t\u00E9 \u20AC"},
        {"\xEF\xBB\xBFS = a\xEF\xBB\xBF"
         "b",
         u"ab"},
        {"S = x\xF0\x9F\x98\x80y\r\n", u"x\uFFFDy"},
        {"S = x\xED\xA0\x80y", u"x\uFFFDy"},
        {std::string("S = ab\0cd\r\nT = 1", 16), u"ab"},
        {"S = ab\xE2\x82", u"ab"},
        {"S = ~\x7F~\r\n", u"~\x7F~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", c.bytes);
        SettingsRegistry registry;
        StringSetting text(registry, u"S");
        registry.open(kFolder, 8);
        EXPECT_EQ(u16(text.get()), c.value);
    }
}

TEST_F(SettingsFileTest, ASecretKeyInsideAnotherKeyNeitherHidesNorFakesASecretLine) {
    struct Case {
        const char* file;    // the backup's name
        std::string before;  // its bytes
        const char16_t* token;
        std::string after;  // "": as before
    };
    // The key has to match as a whole between line start and "=", with blanks or tabs allowed
    // around it. "TokenType", "MyToken" and the value "Token" must not count. The byte order mark
    // at the start stays when the first line goes, and files with bare line feeds work like the
    // others.
    const Case cases[] = {
        {"settings.008.bck", "TokenType = 3\r\nToken = b1\r\n", u"b1", "TokenType = 3\r\n"},
        {"settings.008.bck", "\xEF\xBB\xBFToken = b2\r\nA = 1\r\n", u"b2",
         "\xEF\xBB\xBF"
         "A = 1\r\n"},
        {"settings.008.bck", "A = 1\r\n\tToken\t= b3", u"b3", "A = 1\r\n"},
        {"settings.008.bck", "A = 1\n  Token= b4\n", u"b4", "A = 1\n"},
        {"settings.008.bck", "MyToken = x\r\nTokenType = y\r\nA = Token\r\n", u"", ""},
        // Found in another case, as every file of the folder is.
        {"SETTINGS.008.BCK", "Token = b5\r\n", u"b5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", "A = 1\r\n");
        root.writeFile(std::string("cfg/") + c.file, c.before);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting token(registry, u"Token");
        token.setSecret(true);
        registry.open(kFolder, 8);
        EXPECT_EQ(u16(token.get()), c.token);
        if (std::u16string(c.token).empty()) {
            // With no secret found, no credentials file may appear, and the backup must not be
            // touched.
            EXPECT_FALSE(std::filesystem::exists(root.hostPath() + "/cfg/credentials.ini"));
            EXPECT_EQ(root.readFile(std::string("cfg/") + c.file), c.before);
        } else {
            EXPECT_EQ(root.readFile("cfg/credentials.ini"),
                      "Token = " + toUtf8String(String(c.token)) + "\r\n");
        }
        if (!c.after.empty()) {
            EXPECT_EQ(root.readFile(std::string("cfg/") + c.file), c.after);
        }
    }
}

TEST(GlobalSettingsTest, BaseSettingsExistInOrderWithTheirDefaults) {
    BaseSettingsView& settings = BaseSettingsView::instance();
    EXPECT_EQ(&settings, &BaseSettingsView::instance());
    EXPECT_EQ(u16(settings.OptionElevationUnit.key()), u"OptionElevationUnit");
    EXPECT_EQ(u16(settings.OptionPositionFormat.key()), u"OptionPositionFormat");
    // Compares the addresses of two members to show that the elevation unit is declared ahead of
    // the position format in the object.
    EXPECT_LT(reinterpret_cast<const char*>(&settings.OptionElevationUnit),
              reinterpret_cast<const char*>(&settings.OptionPositionFormat));
    EXPECT_FALSE(settings.LogCOMPorts.get());
    // The built-in keys belong to the process-wide registry, which is why a test that destroys
    // that registry has to run in a child process.
    EXPECT_NE(SettingsRegistry::instance().findSetting(String(u"LogCOMPorts")), nullptr);
}

// The program's settings object owns the six keys and installs its own view;
// base-library readers then see its values, and taking it out returns them to
// the built-in keys untouched.
TEST(GlobalSettingsTest, InstalledViewReplacesTheBuiltInKeysUntilRemoved) {
    // Taken before the other view is installed, since instance() returns the installed one from
    // then on.
    BaseSettingsView& builtIn = BaseSettingsView::instance();
    // A registry of its own, so these six settings do not meet the built-in ones that have the
    // same keys in the process-wide registry.
    SettingsRegistry registry;
    EnumSetting elevation(registry, u"OptionElevationUnit", 0);
    // Set to 1 where the built-in default is 0, and LogCOMPorts to true where it is false, so a
    // read shows which of the two views answered.
    EnumSetting distance(registry, u"OptionDistanceUnit", 1);
    EnumSetting azimuth(registry, u"OptionAzimuthFormat", 1);
    EnumSetting area(registry, u"OptionAreaUnit", 1);
    EnumSetting position(registry, u"OptionPositionFormat", 0);
    BoolSetting logPorts(registry, u"LogCOMPorts", true);
    // Declared after the settings it is built from, so it is destroyed before them.
    BaseSettingsView view(elevation, distance, azimuth, area, position, logPorts);

    BaseSettingsView::install(&view);
    EXPECT_EQ(&BaseSettingsView::instance(), &view);
    EXPECT_EQ(BaseSettingsView::instance().OptionDistanceUnit.get(), 1);
    EXPECT_TRUE(BaseSettingsView::instance().LogCOMPorts.get());
    // Must run before the view goes out of scope; otherwise instance() would go on handing out an
    // object that no longer exists to all later readers in the process.
    BaseSettingsView::install(nullptr);

    EXPECT_EQ(&BaseSettingsView::instance(), &builtIn);
    EXPECT_EQ(builtIn.OptionDistanceUnit.get(), 0);
    EXPECT_FALSE(builtIn.LogCOMPorts.get());
}

}  // namespace
}  // namespace os
