/*
 * Checks registry keys, file type registration and the orientation query against a store kept in
 * registry.dat under a temporary device root. The registry cases seed the store through keys or as
 * raw text, run the code, then read the result back, mostly through freshly opened keys. The store
 * holds its contents in memory between calls, so a case that replaces the file, or wants to see
 * what was really saved, discards that cache first. The orientation case needs no store: it steers
 * a reporter function through two globals.
 */
#include "base/system/Registry.h"

#include <gtest/gtest.h>

#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/DisplayOrientation.h"
#include "platform/RegistryStore.h"

namespace os {
namespace {

using Key = Registry::Key;

// The store's cache outlives a single test while root_ is new for each one, so the cache is
// dropped on both sides. SetUp runs after root_ is built and TearDown before it is destroyed, so
// both discards happen while the folder exists.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { platform::regDiscardCache(); }
    void TearDown() override { platform::regDiscardCache(); }

    // The default value of a key, "<missing>" when the key or value is not there.
    static std::u16string defaultOf(Registry::Handle root, const char16_t* path) {
        // Opened, not created: asking for a value must not bring its key into being, or the checks
        // for absent keys would spoil themselves.
        Key key(root, path);
        char16_t text[300];
        // A stored empty text reads with code 0 and comes back as an empty string, distinct from
        // the marker. A text of 300 or more characters has no room for its terminator and also
        // gives the marker.
        if (!key.isOpen() || key.readString(nullptr, text, 300) != 0) return u"<missing>";
        return text;
    }

    testing::TempDeviceRoot root_;
};

TEST_F(RegistryTest, ValuesRoundTripAndSurviveAFreshStart) {
    {
        // The key lives in its own scope so that it is closed before the cache is discarded below.
        Key key;
        ASSERT_EQ(0u, key.create(Registry::CurrentUser, u"ControlPanel\\Notifications\\ShellOverrides"));
        EXPECT_EQ(0u, key.writeDword(u"Mode", 3));
        // Letters outside ASCII, quotes and a backslash: the store is a text file with quoted
        // names, and these must come through it unchanged.
        EXPECT_EQ(0u, key.writeString(u"Name", u"Gr\u00FC\u00DFe \"quoted\" \\ back"));
        EXPECT_EQ(0u, key.writeString(u"Empty", u""));
        EXPECT_EQ(0u, key.writeString(u"Null", nullptr));
        EXPECT_EQ(0u, key.writeString(nullptr, u"default"));
        // Replaces the 3 written above, so the reread below expects 7.
        EXPECT_EQ(0u, key.writeDword(u"mode", 7));  // the same value: names ignore case
    }
    // The writes reached the file without any flush call, and the temporary file used for writing
    // is gone again.
    EXPECT_TRUE(root_.existsOnHost("registry.dat"));
    EXPECT_FALSE(root_.existsOnHost("registry.dat.tmp"));

    platform::regDiscardCache();  // what the next run of the program finds
    Key key(Registry::CurrentUser, u"CONTROLPANEL\\notifications\\ShellOverrides");
    ASSERT_TRUE(key.isOpen());
    std::uint32_t mode = 0;
    EXPECT_EQ(0u, key.readDword(u"Mode", mode));
    EXPECT_EQ(7u, mode);
    char16_t text[64];
    EXPECT_EQ(0u, key.readString(u"name", text, 64));
    EXPECT_EQ(std::u16string(u"Gr\u00FC\u00DFe \"quoted\" \\ back"), text);
    for (const char16_t* name : {u"Empty", u"Null"}) {
        std::uint32_t type = 0, size = 0;
        // Asked through the platform call, because readString reports neither type nor size. A
        // null data pointer requests just those two.
        EXPECT_EQ(0u, platform::regQueryValue(key.handle(), name, &type, nullptr, &size));
        EXPECT_EQ(Registry::TypeSz, type);
        EXPECT_EQ(2u, size);  // an empty REG_SZ: the terminator alone
    }
    EXPECT_EQ(0u, key.readString(nullptr, text, 64));
    EXPECT_EQ(std::u16string(u"default"), text);
    // The keys above a created key exist too.
    EXPECT_TRUE(Key(Registry::CurrentUser, u"ControlPanel").isOpen());
}

TEST_F(RegistryTest, WritingTheValueAlreadyStoredLeavesTheFileAlone) {
    Key key;
    ASSERT_EQ(0u, key.create(Registry::ClassesRoot, u"imgfile\\Shell\\Open\\Command"));
    ASSERT_EQ(0u, key.writeString(nullptr, u"\"\\orvalis.exe\" \"%1\""));
    ASSERT_EQ(0u, key.writeDword(u"Mode", 3));
    // A folder now occupies the name of the temporary file, so any attempt to save fails. A result
    // of 0 below therefore means that no save was tried.
    root_.makeFolder("registry.dat.tmp");  // from here on the store cannot be written
    EXPECT_EQ(0u, key.writeString(nullptr, u"\"\\orvalis.exe\" \"%1\""));
    EXPECT_EQ(0u, key.writeDword(u"Mode", 3));
    // A changed value does need the file. This failure proves that the folder really blocks
    // writing; without it the two zeros above would show nothing.
    EXPECT_EQ(platform::kRegErrorBadDatabase, key.writeDword(u"Mode", 4));
    EXPECT_EQ(platform::kRegErrorBadDatabase, key.writeString(u"Mode", u"3"));  // another type
}

TEST_F(RegistryTest, FailuresAreCodes) {
    Key missing(Registry::LocalMachine, u"Drivers\\Nothing");
    EXPECT_FALSE(missing.isOpen());
    std::uint32_t value = 99;
    // The failed open left the handle at 0, and the read reports 6 for that, not the 2 of the open
    // itself. The 99 shows that readDword leaves the caller's variable alone on an error.
    EXPECT_EQ(6u, missing.readDword(u"x", value));  // reads on a failed open fail by themselves
    EXPECT_EQ(99u, value);
    EXPECT_EQ(2u, missing.open(Registry::LocalMachine, u"Drivers\\Nothing"));

    Key key;
    ASSERT_EQ(0u, key.create(Registry::LocalMachine, u"Drivers\\Serial"));
    EXPECT_EQ(2u, key.readDword(u"Absent", value));
    key.writeString(u"Long", u"abcdefgh");
    char16_t text[8];
    // Eight characters and a terminator take 18 bytes, and the buffer offers 16.
    EXPECT_EQ(Registry::ErrorMoreData, key.readString(u"Long", text, 8));  // no room for the terminator
    // On failure readString empties the buffer, so a caller who ignores the code still finds a
    // terminated text.
    EXPECT_EQ(0, text[0]);
    // The 18 stored bytes do not fit into the 4 that readDword offers.
    EXPECT_EQ(Registry::ErrorMoreData, key.readDword(u"Long", value));
    // A stored text without its terminator still reads back terminated.
    ASSERT_EQ(0u, platform::regSetValue(key.handle(), u"Bare", Registry::TypeSz, u"xyz", 6));
    // Filled with a visible character so that the terminator after xyz can only come from
    // readString: 6 bytes are 3 units, so it sets text[3] to 0.
    for (char16_t& c : text) c = u'#';
    EXPECT_EQ(0u, key.readString(u"Bare", text, 8));
    EXPECT_EQ(std::u16string(u"xyz"), text);
    // With a capacity of 3 the text fills the buffer exactly and its last unit is z, not 0, so
    // readString refuses it instead of returning it without an end.
    EXPECT_EQ(Registry::ErrorMoreData, key.readString(u"Bare", text, 3));
}

TEST_F(RegistryTest, ADamagedStoreLineLosesOnlyItself) {
    // Written while the cache is still empty, so the first key opened below loads this text.
    root_.writeFile("registry.dat",
                    "Orvalis registry 1\n"
                    "[HKEY_CURRENT_USER\\A]\n"
                    "\"one\"=4:01000000\n"
                    "\"bad\"=4:0100000\n"  // odd number of digits
                    "\"also bad\"=x:00\n"
                    "\"unterminated=4:00000000\n"
                    "[NOT_A_ROOT\\B]\n"
                    "\"lost\"=4:02000000\n"
                    "[HKEY_CURRENT_USER\\C]\r\n"
                    "@=4:05000000\r\n");
    Key a(Registry::CurrentUser, u"A");
    std::uint32_t value = 0;
    EXPECT_EQ(0u, a.readDword(u"one", value));
    // The digits 01000000 are the value's bytes, lowest first, hence 1.
    EXPECT_EQ(1u, value);
    // A line that cannot be parsed leaves no trace: its value reports 2, like one that was never
    // stored.
    EXPECT_EQ(2u, a.readDword(u"bad", value));
    EXPECT_EQ(2u, a.readDword(u"also bad", value));
    // This section follows one with an unknown root and ends its lines with CR LF; neither may
    // keep it from being read. The @ stands for the default value.
    Key c(Registry::CurrentUser, u"C");
    EXPECT_EQ(0u, c.readDword(nullptr, value));
    EXPECT_EQ(5u, value);
    // A change writes the readable part back.
    a.writeDword(u"two", 2);
    // Forces a reload from the file just rewritten, so finding "one" again shows that the intact
    // line was carried over.
    platform::regDiscardCache();
    Key again(Registry::CurrentUser, u"A");
    EXPECT_EQ(0u, again.readDword(u"one", value));
    EXPECT_EQ(0u, again.readDword(u"two", value));
    EXPECT_EQ(2u, value);
}

TEST_F(RegistryTest, AnExistingClassAndDescriptionAreKept) {
    {
        Key ext, cls;
        ext.create(Registry::ClassesRoot, u".ym7");
        ext.writeString(nullptr, u"atlasviewer");
        cls.create(Registry::ClassesRoot, u"atlasviewer");
        cls.writeString(nullptr, u"Atlas of another viewer");
    }
    FileAssociations association(u".ym7", u"ym7file", u"Orvalis atlas", u"\\orvalis.exe", 2);
    association.setProgramPath(u"\\orvalis.exe");
    EXPECT_TRUE(association.registerFileType());
    // The record now names the class found in the registry, not the ym7file that was asked for.
    EXPECT_EQ(String(u"atlasviewer"), association.record().typeName);

    EXPECT_EQ(u"atlasviewer", defaultOf(Registry::ClassesRoot, u".ym7"));
    EXPECT_EQ(u"Atlas of another viewer", defaultOf(Registry::ClassesRoot, u"atlasviewer"));
    // The class had a description but no command and no icon, so only those two are filled in.
    // Index 2 appears as -2 because the format puts a minus sign before it.
    EXPECT_EQ(u"\"\\orvalis.exe\" \"%1\"",
              defaultOf(Registry::ClassesRoot, u"atlasviewer\\Shell\\Open\\Command"));
    EXPECT_EQ(u"\\orvalis.exe,-2", defaultOf(Registry::ClassesRoot, u"atlasviewer\\DefaultIcon"));
    // The class name is settled before the class key is created, so the name asked for never
    // becomes a key.
    EXPECT_FALSE(Key(Registry::ClassesRoot, u"ym7file").isOpen());
}

TEST_F(RegistryTest, AnotherProgramsOpenCommandIsKeptAndOursFollowsTheProgram) {
    const struct {
        const char16_t* className;  // the class the extension names beforehand
        const char16_t* command;    // its open command beforehand, null: none
        const char16_t* expected;
    } cases[] = {
        {u"atlasviewer", u"\"\\Apps\\viewer.exe\" \"%1\"", u"\"\\Apps\\viewer.exe\" \"%1\""},
        {u"atlasviewer", u"", u"\"\\New\\orvalis.exe\" \"%1\""},
        {u"atlasviewer", nullptr, u"\"\\New\\orvalis.exe\" \"%1\""},
        // Our own class, named in another case, follows the program to its new folder.
        {u"YM7FILE", u"\"\\Old\\orvalis.exe\" \"%1\"", u"\"\\New\\orvalis.exe\" \"%1\""},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        platform::regDiscardCache();
        // Emptying the file after dropping the cache removes the keys of the previous row.
        root_.writeFile("registry.dat", "");
        const std::u16string commandPath = std::u16string(c.className) + u"\\Shell\\Open\\Command";
        {
            Key ext, command;
            ext.create(Registry::ClassesRoot, u".ym7");
            ext.writeString(nullptr, c.className);
            // The key is created in every row, even when no command is written. That separates a
            // key without a value (third row) from one with an empty value (second row);
            // registration must treat both as having no command.
            command.create(Registry::ClassesRoot, commandPath.c_str());
            if (c.command) command.writeString(nullptr, c.command);
        }
        FileAssociations association(u".ym7", u"ym7file", u"Orvalis atlas", u"\\New\\orvalis.exe", 0);
        association.setProgramPath(u"\\New\\orvalis.exe");
        EXPECT_TRUE(association.registerFileType());
        EXPECT_EQ(std::u16string(c.expected), defaultOf(Registry::ClassesRoot, commandPath.c_str()));
        // An extension that already names a class is not written again, so even YM7FILE keeps its
        // capitals.
        EXPECT_EQ(std::u16string(c.className), defaultOf(Registry::ClassesRoot, u".ym7"));
        // The same association again, as at the next start of a running
        // program: the other class is still not ours.
        {
            Key command;
            command.create(Registry::ClassesRoot, commandPath.c_str());
            // Restores the row's starting command. In the null row nothing is written, so the
            // command from the first registration stays and already matches the expected text.
            if (c.command) command.writeString(nullptr, c.command);
        }
        // By now record().typeName holds the class that was found. Comparing with that instead of
        // the name first asked for would make atlasviewer look like our own, and the viewer's
        // command in the first row would be overwritten.
        EXPECT_TRUE(association.registerFileType());
        EXPECT_EQ(std::u16string(c.expected), defaultOf(Registry::ClassesRoot, commandPath.c_str()));
    }
}

// A class name is a single key.  One with a backslash would lead the writes
// into other keys, and one of backslashes alone to the root itself.
TEST_F(RegistryTest, AClassNameWithABackslashIsLeftAlone) {
    const char16_t* const classNames[] = {u"\\", u"\\\\", u"viewer\\Shell", u"\\ym2file"};
    for (const char16_t* className : classNames) {
        SCOPED_TRACE(std::string(className, className + std::char_traits<char16_t>::length(className)));
        platform::regDiscardCache();
        root_.writeFile("registry.dat", "");
        {
            Key ext;
            ext.create(Registry::ClassesRoot, u".ym2");
            ext.writeString(nullptr, className);
        }
        FileAssociations association(u".ym2", u"ym2file", u"Orvalis map", u"\\orvalis.exe", 0);
        association.setProgramPath(u"\\orvalis.exe");
        // The refusal comes before the class key is created, so nothing has been written at this
        // point.
        EXPECT_FALSE(association.registerFileType());
        EXPECT_EQ(std::u16string(className), defaultOf(Registry::ClassesRoot, u".ym2"));
        const std::u16string base = className;
        // Looks in both places where stray writes could land: below the class name taken as a
        // path, and directly under the root.
        for (const std::u16string& path :
             {base + u"\\Shell\\Open\\Command", base + u"\\DefaultIcon",
              std::u16string(u"Shell\\Open\\Command"), std::u16string(u"DefaultIcon")})
            EXPECT_FALSE(Key(Registry::ClassesRoot, path.c_str()).isOpen())
                << std::string(path.begin(), path.end());
    }
}

TEST_F(RegistryTest, DefaultIconIsRewrittenOnlyWhenEmptyOrOfTheProgramsOwnFile) {
    // The existing value is cut at its first comma and only the part after the last backslash is
    // compared, ignoring case. So \Storage Card\ORVALIS.EXE,-7 counts as ours, while
    // orvalis.exe.bak is a different name, since the whole name must match.
    const struct {
        const char16_t* existing;  // null: no value
        const char16_t* expected;
    } cases[] = {
        {nullptr, u"\\Apps\\orvalis.exe,-1"},
        {u"", u"\\Apps\\orvalis.exe,-1"},
        // The program moved: the same file name in another folder and case.
        {u"\\Storage Card\\ORVALIS.EXE,-7", u"\\Apps\\orvalis.exe,-1"},
        {u"orvalis.exe", u"\\Apps\\orvalis.exe,-1"},
        // Another program's icon stays.
        {u"\\Apps\\viewer.exe,-1", u"\\Apps\\viewer.exe,-1"},
        {u"\\orvalis.exe.bak,-1", u"\\orvalis.exe.bak,-1"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        platform::regDiscardCache();
        root_.writeFile("registry.dat", "");
        // In the null row not even the key exists beforehand, so registration has to create it.
        if (c.existing) {
            Key icon;
            icon.create(Registry::ClassesRoot, u"ytxfile\\DefaultIcon");
            icon.writeString(nullptr, c.existing);
        }
        FileAssociations association(u".ytx", u"ytxfile", u"", u"\\Apps\\orvalis.exe", 1);
        association.setProgramPath(u"\\Apps\\orvalis.exe");
        EXPECT_TRUE(association.registerFileType());
        EXPECT_EQ(std::u16string(c.expected), defaultOf(Registry::ClassesRoot, u"ytxfile\\DefaultIcon"));
        // An empty description leaves the class's default value alone.
        EXPECT_EQ(u"<missing>", defaultOf(Registry::ClassesRoot, u"ytxfile"));
    }
}

// Values too long for the buffers are still another program's: none is
// replaced, and an extension whose class name cannot be read is left alone.
TEST_F(RegistryTest, ValuesTooLongToReadAreNotTakenOver) {
    // Longer than the 256 units that registerFileType reserves for a class name.
    const std::u16string longClass(300, u'c');
    // 405 characters, too long for the 270 units of the icon buffer. The description and command
    // are only probed with a 2-unit buffer, where "too long" counts as present.
    const std::u16string longText = u"\\" + std::u16string(400, u'v') + u".exe";
    {
        Key ext;
        ext.create(Registry::ClassesRoot, u".img");
        ext.writeString(nullptr, longClass.c_str());
        Key other, cls, command, icon;
        other.create(Registry::ClassesRoot, u".ytx");
        other.writeString(nullptr, u"textmaps");
        cls.create(Registry::ClassesRoot, u"textmaps");
        cls.writeString(nullptr, longText.c_str());
        command.create(Registry::ClassesRoot, u"textmaps\\Shell\\Open\\Command");
        command.writeString(nullptr, longText.c_str());
        icon.create(Registry::ClassesRoot, u"textmaps\\DefaultIcon");
        icon.writeString(nullptr, longText.c_str());
    }
    FileAssociations img(u".img", u"imgfile", u"IMG map", u"\\orvalis.exe", 0);
    img.setProgramPath(u"\\orvalis.exe");
    // An unreadable class name ends the registration at once, before any class key is made.
    EXPECT_FALSE(img.registerFileType());
    Key ext(Registry::ClassesRoot, u".img");
    char16_t name[400];
    ASSERT_EQ(0u, ext.readString(nullptr, name, 400));
    EXPECT_EQ(longClass, std::u16string(name));
    EXPECT_FALSE(Key(Registry::ClassesRoot, u"imgfile").isOpen());

    FileAssociations ytx(u".ytx", u"ytxfile", u"Orvalis map", u"\\orvalis.exe", 0);
    ytx.setProgramPath(u"\\orvalis.exe");
    // Here the class name itself is readable, so registration succeeds and merely skips the three
    // long values.
    EXPECT_TRUE(ytx.registerFileType());
    for (const char16_t* path : {u"textmaps", u"textmaps\\Shell\\Open\\Command", u"textmaps\\DefaultIcon"}) {
        Key key(Registry::ClassesRoot, path);
        char16_t text[500];
        ASSERT_EQ(0u, key.readString(nullptr, text, 500));
        // The message takes the first eight characters, the length of the shortest path in the
        // list, so the range stays inside each of them.
        EXPECT_EQ(longText, std::u16string(text)) << std::string(path, path + 8);
    }
}

TEST_F(RegistryTest, IconIndexMinusOneLeavesTheIcon) {
    FileAssociations association(u".img", u"imgfile", u"map", u"\\orvalis.exe", -1);
    EXPECT_TRUE(association.registerFileType());
    EXPECT_FALSE(Key(Registry::ClassesRoot, u"imgfile\\DefaultIcon").isOpen());
    // No program path was set, so the first pair of quotes is empty. The command is written all
    // the same, independent of the icon.
    EXPECT_EQ(u"\"\" \"%1\"", defaultOf(Registry::ClassesRoot, u"imgfile\\Shell\\Open\\Command"));
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsTheRegistration) {
    root_.makeFolder("registry.dat.tmp");  // the temporary file cannot be made
    FileAssociations association(u".img", u"imgfile", u"map", u"\\orvalis.exe", 0);
    // Creating the extension key already fails here, and registration stops at that first step.
    EXPECT_FALSE(association.registerFileType());
    EXPECT_FALSE(Key(Registry::ClassesRoot, u".img").isOpen());  // not even in memory
}

// The reporter is a plain function without a context argument, so the test passes it its answers
// through these globals.
int g_reported = 0;
bool g_canTell = true;
bool reportFixed(std::uint32_t& orientation) {
    orientation = static_cast<std::uint32_t>(g_reported);
    return g_canTell;
}

TEST(ScreenOrientation, CodesFromTheDisplay) {
    EXPECT_EQ(0u, screenOrientation());  // no window layer: upright
    platform::setOrientationReporter(&reportFixed);
    // 3 and 8 are answers outside the accepted codes and become 5. The last row reports a valid 1
    // but says it cannot tell, which must also give 5.
    const struct {
        int reported;
        bool canTell;
        std::uint32_t expected;
    } cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {4, true, 4},
                 {3, true, 5}, {8, true, 5}, {1, false, 5}};
    for (const auto& c : cases) {
        g_reported = c.reported;
        g_canTell = c.canTell;
        EXPECT_EQ(c.expected, screenOrientation()) << c.reported << " " << c.canTell;
    }
    // The reporter is set for the whole process; left in place it would go on answering for tests
    // that run later.
    platform::setOrientationReporter(nullptr);
    EXPECT_EQ(0u, screenOrientation());

    platform::DisplayMode wrongSize;
    // A structure whose size differs from the expected one is refused, which is why
    // screenOrientation fills in mode.size before its call.
    wrongSize.size = 148;
    wrongSize.fields = platform::kDisplayFieldOrientation;
    EXPECT_EQ(platform::kDisplayChangeBadMode,
              platform::changeDisplaySettings(wrongSize, platform::kDisplayTestOnly));
}

}  // namespace
}  // namespace os
