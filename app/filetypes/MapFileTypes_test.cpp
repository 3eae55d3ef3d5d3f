/*
 * Runs the registration and reads the resulting keys back, over an empty store, the program's own
 * older entries, classes of other programs, and a store that refuses writes. Each test has a
 * temporary device root, and the cached registry is dropped before and after it, so no entries
 * carry over from one test to the next.
 */
#include "app/filetypes/MapFileTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/system/Registry.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/RegistryStore.h"

namespace app {
namespace {

using os::Registry;

class MapFileTypesTest : public ::testing::Test {
protected:
    // The root member already exists here and still exists in TearDown, so both discards happen
    // while the temporary root is in place.
    void SetUp() override { platform::regDiscardCache(); }
    void TearDown() override { platform::regDiscardCache(); }

    // The default value of a key under HKEY_CLASSES_ROOT; "<missing>" when
    // the key or the value is not there.
    static std::u16string defaultOf(const std::u16string& path) {
        Registry::Key key(Registry::ClassesRoot, path.c_str());
        char16_t text[300];
        // Any failed read counts as missing, while a value that is present but empty comes back as
        // an empty string.
        if (!key.isOpen() || key.readString(nullptr, text, 300) != 0) return u"<missing>";
        return text;
    }
    // A failed ASSERT returns from this helper only; the calling test is marked failed but runs
    // on.
    static void write(const std::u16string& path, const char16_t* value) {
        Registry::Key key;
        ASSERT_EQ(0u, key.create(Registry::ClassesRoot, path.c_str()));
        ASSERT_EQ(0u, key.writeString(nullptr, value));
    }

    os::testing::TempDeviceRoot root_;
};

constexpr char16_t kProgram[] = u"\\Program Files\\Orvalis\\orvalis.exe";

TEST_F(MapFileTypesTest, AFreshRegistryGetsAllFiveTypes) {
    registerMapFileTypes(kProgram);
    platform::regDiscardCache();  // what the next process reads from the store
    // Spelled out again rather than taken from kMapFileTypes, so an accidental change to that
    // table fails here.
    const struct {
        const char16_t* extension;
        const char16_t* className;
        const char16_t* description;
    } rows[] = {
        {u".img", u"imgfile", u"IMG map"},       {u".ym2", u"ym2file", u"Orvalis map"},
        {u".ym3", u"ym3file", u"Orvalis atlas"}, {u".ym7", u"ym7file", u"Orvalis atlas"},
        {u".ytx", u"ytxfile", u"Orvalis map"},
    };
    for (const auto& row : rows) {
        // Each extension is a dot and three ASCII letters or digits, hence exactly four characters
        // to narrow.
        SCOPED_TRACE(std::string(row.extension, row.extension + 4));
        const std::u16string cls = row.className;
        EXPECT_EQ(cls, defaultOf(row.extension));
        EXPECT_EQ(std::u16string(row.description), defaultOf(cls));
        // The path holds a space, so it needs its quotes to stay one argument; %1 stands for the
        // opened file.
        EXPECT_EQ(u"\"\\Program Files\\Orvalis\\orvalis.exe\" \"%1\"",
                  defaultOf(cls + u"\\Shell\\Open\\Command"));
        // The icon index 0 is written after a minus sign, giving ",-0".
        EXPECT_EQ(u"\\Program Files\\Orvalis\\orvalis.exe,-0", defaultOf(cls + u"\\DefaultIcon"));
    }
}

TEST_F(MapFileTypesTest, OurOwnTypesFollowTheProgramToAnotherFolder) {
    // This older path differs in folder and in letter case, and neither may keep the command and
    // icon from being updated.
    registerMapFileTypes(u"\\Storage Card\\Old\\ORVALIS.EXE");
    // A description that is already there must survive the second registration.
    write(u"ym3file", u"Atlas renamed by the user");
    registerMapFileTypes(kProgram);
    EXPECT_EQ(u"ym3file", defaultOf(u".ym3"));
    EXPECT_EQ(u"Atlas renamed by the user", defaultOf(u"ym3file"));
    EXPECT_EQ(u"\"\\Program Files\\Orvalis\\orvalis.exe\" \"%1\"",
              defaultOf(u"ym3file\\Shell\\Open\\Command"));
    EXPECT_EQ(u"\\Program Files\\Orvalis\\orvalis.exe,-0", defaultOf(u"ym3file\\DefaultIcon"));
}

TEST_F(MapFileTypesTest, AnotherProgramsClassIsNotTakenOver) {
    write(u".img", u"imgviewer");
    write(u"imgviewer\\Shell\\Open\\Command", u"\"\\Apps\\viewer.exe\" \"%1\"");
    write(u"imgviewer\\DefaultIcon", u"\\Apps\\viewer.exe,-3");
    // A second class of another program that lacks everything but its name.
    write(u".ytx", u"textmaps");
    registerMapFileTypes(kProgram);

    EXPECT_EQ(u"imgviewer", defaultOf(u".img"));
    EXPECT_EQ(u"IMG map", defaultOf(u"imgviewer"));  // it had no description
    EXPECT_EQ(u"\"\\Apps\\viewer.exe\" \"%1\"", defaultOf(u"imgviewer\\Shell\\Open\\Command"));
    EXPECT_EQ(u"\\Apps\\viewer.exe,-3", defaultOf(u"imgviewer\\DefaultIcon"));
    // With the extension left to its owner, the program's own class is not created either.
    EXPECT_EQ(u"<missing>", defaultOf(u"imgfile"));

    EXPECT_EQ(u"textmaps", defaultOf(u".ytx"));
    // The extension keeps its class, but the command and icon which that class lacked are filled
    // in with the program's.
    EXPECT_EQ(u"\"\\Program Files\\Orvalis\\orvalis.exe\" \"%1\"",
              defaultOf(u"textmaps\\Shell\\Open\\Command"));
    EXPECT_EQ(u"\\Program Files\\Orvalis\\orvalis.exe,-0", defaultOf(u"textmaps\\DefaultIcon"));

    // The other types are the program's own.
    EXPECT_EQ(u"ym2file", defaultOf(u".ym2"));
}

TEST_F(MapFileTypesTest, AStoreThatCannotBeWrittenSkipsEveryRowQuietly) {
    // A folder under this name cannot be opened as a file, which makes the store's writes fail.
    root_.makeFolder("registry.dat.tmp");
    registerMapFileTypes(kProgram);
    // Read without dropping the cache first, so a refused write must not show up from memory
    // either.
    for (const MapFileType& type : kMapFileTypes)
        EXPECT_EQ(u"<missing>", defaultOf(std::u16string(u".") + type.extension));
}

}  // namespace
}  // namespace app
