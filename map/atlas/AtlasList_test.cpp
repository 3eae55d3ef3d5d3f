/*
 * Records are put straight into the settings, AtlasList is run on them, and the outcome is checked
 * twice: as the list it loads and as the raw items left in the settings. Loading with the default
 * atlas can itself write a record and raise the count, so the order of the calls within a test
 * matters. The fixture gives each test fresh settings and a temporary device root with a maps
 * folder.
 */
#include "map/atlas/AtlasList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/RootCardOnly.h"
#include "app/testing/TwoCards.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"

namespace map {
namespace {

// Keeps the low byte of each character, which is enough for the ASCII names and paths used here.
std::string narrow(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

os::String wide(const char* s) {
    os::String out;
    for (; *s; ++s) out.appendChar(static_cast<char16_t>(*s));
    return out;
}

// "name|path|maps|index" for each record, for whole-list comparisons.
std::vector<std::string> shown(const AtlasRecords& list) {
    std::vector<std::string> out;
    for (const AtlasRecord& r : list)
        out.push_back(narrow(r.name) + "|" + narrow(r.path) + "|" + std::to_string(r.maps) + "|" +
                      std::to_string(r.index));
    return out;
}

// The device root is a member, so it exists before SetUp and outlives TearDown, which drops the
// settings first.
class AtlasListTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        root_.makeFolder("OrvalisContent");
        root_.makeFolder("OrvalisContent/Maps");
    }
    void TearDown() override { app::testing::dropSettings(); }

    settings::Settings& s() { return settings::Settings::instance(); }
    // Stores the records as the settings file would hold them.
    void store(const std::vector<AtlasRecord>& records) {
        // The count is set to the number of records, so their indices have to run from 1 without
        // gaps. Items beyond them are not cleared and stay from an earlier call.
        for (const AtlasRecord& r : records) {
            const auto at = static_cast<std::uint32_t>(r.index);
            s().AtlasName.setAt(at, r.name);
            s().AtlasPath.setAt(at, r.path);
            s().AtlasMaps.setAt(at, r.maps);
        }
        s().Atlases_ym2.set(static_cast<std::int32_t>(records.size()));
    }
    // Not a pure read: with the default atlas, a list that lacks it gets it stored.
    std::vector<std::string> loaded(bool withDefault) {
        AtlasRecords list;
        AtlasList::load(list, withDefault);
        return shown(list);
    }
    // Reads the items whatever the count says, so it also shows position 0 and leftovers past the
    // end.
    std::string storedAt(std::uint32_t position) {
        return narrow(s().AtlasName.getAt(position)) + "|" + narrow(s().AtlasPath.getAt(position)) + "|" +
               std::to_string(s().AtlasMaps.getAt(position));
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasListTest, EmptySettingsGiveTheDefaultAtlasStoredAtPositionOne) {
    app::testing::RootCardOnly storage;
    // The folder has no atlas index, so its map count is 0. Nothing was stored, so the default
    // goes to position 0 + 1.
    EXPECT_EQ(loaded(true), (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|0|1"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 1);
    EXPECT_EQ(storedAt(1), "Maps|\\OrvalisContent\\Maps|0");
    EXPECT_EQ(storedAt(0), "||0");  // position 0 is never used

    // Loaded again it is the stored record, not a second one.
    EXPECT_EQ(loaded(true), (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|0|1"}));
    EXPECT_EQ(loaded(false), (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|0|1"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 1);
}

TEST_F(AtlasListTest, OtherMapsFoldersAreHiddenAndNoStoredRecordIsLostOrWrittenOver) {
    app::testing::TwoCards cards;
    app::ContentFolders::setStorage(&cards);
    // Declared after cards and so destroyed before it: the storage pointer is taken back while the
    // object it points to still exists.
    struct Restore {
        ~Restore() { app::ContentFolders::setStorage(nullptr); }
    } restore;
    root_.makeFolder("Card");
    store({
        {u"Maps", u"\\Card\\OrvalisContent\\Maps", 4, 1},  // covered by the default atlas
        {u"", u"\\gone", 9, 2},                            // no name: absent
        {u"Europe", u"\\user\\Europe", 12, 3},
    });

    // Checked before the load with the default atlas, which would add a record and raise the
    // count.
    EXPECT_EQ(loaded(false), (std::vector<std::string>{"Maps|\\Card\\OrvalisContent\\Maps|4|1",
                                                       "Europe|\\user\\Europe|12|3"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 3);

    // The default atlas goes after the last stored position: the list's
    // length (two) would put it over Europe.
    EXPECT_EQ(loaded(true),
              (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|0|4", "Europe|\\user\\Europe|12|3"}));
    // Three positions were in use, counting the nameless one, so the default takes 4. The count
    // does not drop to the two records shown, which would cut off positions 3 and 4.
    EXPECT_EQ(s().Atlases_ym2.get(), 4);
    EXPECT_EQ(storedAt(3), "Europe|\\user\\Europe|12");
    EXPECT_EQ(storedAt(4), "Maps|\\OrvalisContent\\Maps|0");

    // A new atlas goes after every stored position too.
    AtlasList::addOrUpdate(u"\\user\\Asia", 5);
    EXPECT_EQ(storedAt(3), "Europe|\\user\\Europe|12");
    EXPECT_EQ(storedAt(5), "Asia|\\user\\Asia|5");
    EXPECT_EQ(s().Atlases_ym2.get(), 5);
}

TEST_F(AtlasListTest, AddingAKnownFolderUpdatesOnlyItsCount) {
    app::testing::RootCardOnly storage;
    store({
        {u"Maps", u"\\OrvalisContent\\Maps", 2, 1},
        {u"My Europe", u"\\user\\Europe", 12, 2},
    });
    AtlasList::addOrUpdate(u"\\user\\Europe", 30);
    // The name stays "My Europe": a known folder keeps its record and position, and the name is
    // not derived from the path again.
    EXPECT_EQ(loaded(true),
              (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|2|1", "My Europe|\\user\\Europe|30|2"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 2);

    // Case matters: another folder, added at the end under its last name.
    AtlasList::addOrUpdate(u"\\user\\EUROPE", 1);
    AtlasList::addOrUpdate(u"Loose", 3);  // no separator: the whole path names it
    EXPECT_EQ(loaded(true),
              (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|2|1", "My Europe|\\user\\Europe|30|2",
                                        "EUROPE|\\user\\EUROPE|1|3", "Loose|Loose|3|4"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 4);

    AtlasRecord found;
    EXPECT_TRUE(AtlasList::find(u"\\user\\EUROPE", &found));
    EXPECT_EQ(found.index, 3);
    EXPECT_TRUE(AtlasList::find(u"\\OrvalisContent\\Maps"));
    EXPECT_FALSE(AtlasList::find(u"\\user\\europe"));
}

TEST_F(AtlasListTest, RemovalRenumbersTheRest) {
    app::testing::RootCardOnly storage;
    // The default atlas is stored already, so the loads inside remove add nothing and the expected
    // positions follow from these three alone.
    const std::vector<AtlasRecord> three = {
        {u"Maps", u"\\OrvalisContent\\Maps", 2, 1},
        {u"Europe", u"\\user\\Europe", 12, 2},
        {u"Asia", u"\\user\\Asia", 7, 3},
    };
    const struct {
        const char* removed;
        std::vector<std::string> left;
    } cases[] = {
        {"\\user\\Europe", {"Maps|\\OrvalisContent\\Maps|2|1", "Asia|\\user\\Asia|7|2"}},
        {"\\user\\Asia", {"Maps|\\OrvalisContent\\Maps|2|1", "Europe|\\user\\Europe|12|2"}},
        {"\\user\\nowhere",
         {"Maps|\\OrvalisContent\\Maps|2|1", "Europe|\\user\\Europe|12|2", "Asia|\\user\\Asia|7|3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        // Restores all three positions and the count that the previous case changed.
        store(three);
        AtlasList::remove(wide(c.removed));
        // Loaded without the default, so that reading the result cannot alter it.
        EXPECT_EQ(loaded(false), c.left);
        EXPECT_EQ(s().Atlases_ym2.get(), static_cast<std::int32_t>(c.left.size()));
    }
    // What lies beyond the new count stays and is ignored.
    store(three);
    AtlasList::remove(u"\\user\\Europe");
    // Asia was copied from 3 to 2 and the count lowered to 2. Removal writes only the positions it
    // renumbers, so the old item at 3 remains.
    EXPECT_EQ(storedAt(2), "Asia|\\user\\Asia|7");
    EXPECT_EQ(storedAt(3), "Asia|\\user\\Asia|7");
}

// A count no list can hold, as a damaged file may give it: the positions
// the lists can hold are read, the count stays, nothing more is added.
TEST_F(AtlasListTest, AHugeStoredCountIsWalkedOnlyAsFarAsTheListsReach) {
    app::testing::RootCardOnly storage;
    store({{u"Europe", u"\\user\\Europe", 12, 1}});
    // Set after store, which would put the count back to 1.
    s().Atlases_ym2.set(2000000000);
    // Index 0 marks the default atlas as shown but not stored: the count is taken as 65535, which
    // leaves no position after the last. The unused positions have no name and are skipped.
    EXPECT_EQ(loaded(true),
              (std::vector<std::string>{"Maps|\\OrvalisContent\\Maps|0|0", "Europe|\\user\\Europe|12|1"}));
    EXPECT_EQ(s().Atlases_ym2.get(), 2000000000);
    // Returns without writing for the same reason, so the folder is not found afterwards.
    AtlasList::addOrUpdate(u"\\user\\Asia", 5);
    EXPECT_FALSE(AtlasList::find(u"\\user\\Asia"));
    EXPECT_EQ(s().Atlases_ym2.get(), 2000000000);
}

}  // namespace
}  // namespace map
