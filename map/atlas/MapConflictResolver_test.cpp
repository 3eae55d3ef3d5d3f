/*
 * Checks the resolver's pass with a scripted arbiter, then the language and edition rules of the
 * atlas. The resolver tests build their entries in memory; the edition tests write an atlas with
 * three sub-atlases into a temporary device root and set the write times of two group files. Lists
 * of entry pointers are turned into lists of map numbers, with -1 for a refused map, before they
 * are compared.
 */
#include "map/atlas/MapConflictResolver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/AtlasGroups.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/IndexGroupHost.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::asciiText;

// Decides by a fixed table and counts how often it was asked.
class TableArbiter : public ConflictArbiter {
public:
    // Kind 1 gets the preset winner whatever the pair is, other kinds the smaller key. The default
    // winner of 0 would leave a kind undecided, since the resolver reads 0 as no winner yet.
    std::uint16_t resolveConflict(std::uint16_t kind, std::uint16_t a, std::uint16_t b) override {
        ++asked;
        return kind == 1 ? winner : (a < b ? a : b);
    }
    std::uint16_t winner = 0;
    int asked = 0;
};

AtlasIndexEntry conflictEntry(std::uint16_t kind, std::uint16_t key, std::uint8_t flags = 0,
                              std::uint8_t precision = 0) {
    AtlasIndexEntry e;
    e.kindValue = kind;
    e.codeValue = key;
    e.entryFlags = flags;
    e.precision = precision;
    return e;
}

// The pointer difference is the map number only while the list points into this very vector;
// pointers into a copy of the entries would give meaningless numbers.
std::vector<int> usable(const std::vector<AtlasIndexEntry>& entries,
                        const std::vector<const AtlasIndexEntry*>& list) {
    std::vector<int> out;
    for (const AtlasIndexEntry* e : list)
        out.push_back(e == nullptr ? -1 : static_cast<int>(e - entries.data()));
    return out;
}

TEST(MapConflictResolver, AdmitsByKindAndKey) {
    TableArbiter arbiter;
    arbiter.winner = 20;
    MapConflictResolver resolver(arbiter);
    // Kind 0 is free; keys 0 and 0xFFFF are never used, whatever the kind.
    EXPECT_TRUE(resolver.admit(0, 0, 0));
    EXPECT_TRUE(resolver.admit(0, 0xFFFF, 1));
    EXPECT_FALSE(resolver.admit(1, 0xFFFF, 2));
    EXPECT_FALSE(resolver.admit(1, 0, 3));
    // One key met so far: its maps come in, undecided.
    EXPECT_TRUE(resolver.admit(1, 10, 4));
    EXPECT_TRUE(resolver.admit(1, 10, 5));
    EXPECT_EQ(arbiter.asked, 0);
    // A second key decides once; a third is never used.
    EXPECT_TRUE(resolver.admit(1, 20, 6));
    EXPECT_FALSE(resolver.admit(1, 10, 7));
    EXPECT_FALSE(resolver.admit(1, 30, 8));
    EXPECT_TRUE(resolver.admit(1, 20, 9));
    // Map 6 brought the pair together and caused the one question. Maps 7 and 9 are judged by the
    // stored winner, and map 8 is refused as a third key before the winner is looked at.
    EXPECT_EQ(arbiter.asked, 1);

    // The maps of the first key came in before it lost.
    std::vector<std::uint32_t> lost;
    std::uint32_t map = 0;
    while (resolver.nextLost(map)) lost.push_back(map);
    // Map 6 is not a candidate, because the decision fell inside its own admit() call, before
    // anything was stored for it.
    EXPECT_EQ(lost, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_FALSE(resolver.nextLost(map));

    // A new pass keeps the decision: the losing key is refused at once.
    resolver.reset();
    EXPECT_FALSE(resolver.admit(1, 10, 4));
    EXPECT_TRUE(resolver.admit(1, 20, 6));
    // The winner was known from the start of this pass, so no candidate was stored and there is
    // nothing to take back.
    EXPECT_FALSE(resolver.nextLost(map));

    // After a language change the same pair is decided again.
    arbiter.winner = 10;
    resolver.decideAgain();
    // One kind is on record, so deciding again asks once more and the count goes from 1 to 2.
    EXPECT_EQ(arbiter.asked, 2);
    resolver.reset();
    EXPECT_TRUE(resolver.admit(1, 10, 4));
    EXPECT_FALSE(resolver.admit(1, 20, 6));
}

TEST(MapConflictResolver, UsableMapsNullsRefusedAndLostMaps) {
    TableArbiter arbiter;
    arbiter.winner = 2;
    MapConflictResolver resolver(arbiter);
    const std::vector<AtlasIndexEntry> entries = {
        conflictEntry(1, 1), conflictEntry(0, 0),      conflictEntry(1, 1), conflictEntry(1, 2),
        conflictEntry(1, 2), conflictEntry(1, 0xFFFF), conflictEntry(1, 3),
    };
    std::vector<const AtlasIndexEntry*> list;
    usableMaps(entries, resolver, false, list);
    // Maps 0 and 2 come in while key 1 is alone; map 3 brings key 2, which wins, and nextLost()
    // turns slots 0 and 2 to null. Map 5 has a reserved key, map 6 a third key, and map 1 has no
    // kind.
    EXPECT_EQ(usable(entries, list), (std::vector<int>{-1, 1, -1, 3, 4, -1, -1}));
    // A second pass gives the same list.
    usableMaps(entries, resolver, false, list);
    // This time admit() itself refuses maps 0 and 2, by the winner kept from the first pass. Both
    // ways have to lead to the same list.
    EXPECT_EQ(usable(entries, list), (std::vector<int>{-1, 1, -1, 3, 4, -1, -1}));
}

TEST(MapConflictResolver, RoutingOnlyStopsAtTheFirstOtherMap) {
    TableArbiter arbiter;
    MapConflictResolver resolver(arbiter);
    struct Case {
        const char* name;
        std::vector<AtlasIndexEntry> entries;
        std::size_t count;
    };
    // The last two arguments of each entry are its flags, where 1 marks a routing map, and its
    // precision. Precision 24 still counts and 23 ends the list, so the good map behind the coarse
    // one is not reached.
    const Case cases[] = {
        {"plain map first", {conflictEntry(0, 0, 0, 26), conflictEntry(0, 0, 1, 26)}, 0},
        {"routing then plain",
         {conflictEntry(0, 0, 1, 26), conflictEntry(0, 0, 1, 24), conflictEntry(0, 0, 0, 26)},
         2},
        {"coarse routing map",
         {conflictEntry(0, 0, 1, 26), conflictEntry(0, 0, 1, 23), conflictEntry(0, 0, 1, 26)},
         1},
    };
    for (const Case& k : cases) {
        // The list starts with a leftover element, so the expected count of 0 also shows that
        // usableMaps() clears it.
        std::vector<const AtlasIndexEntry*> list{nullptr};
        usableMaps(k.entries, resolver, true, list);
        EXPECT_EQ(list.size(), k.count) << k.name;
        usableMaps(k.entries, resolver, false, list);
        EXPECT_EQ(list.size(), k.entries.size()) << k.name;
    }
}

TEST(AtlasConflictRules, LanguageKindFollowsTheAtlasLanguage) {
    struct Case {
        std::uint16_t a, b, language, winner;
    };
    // The rows pin the order of the steps. 1058 against 1031 under 1031 shows that an exact match
    // comes before the preference for 1058, and 1031 against 1049 under 3082 that 1049 can win
    // without 1058 in the pair. With 1031 and 1036 under 1033 no step applies and the first key
    // stays.
    const Case cases[] = {
        {1049, 1058, 3082, 1049}, {1058, 1049, 3082, 1049}, {1049, 1058, 1033, 1058},
        {1058, 1049, 1164, 1049}, {1049, 1058, 8202, 1049}, {1058, 1049, 10241, 1049},
        {1031, 1036, 1036, 1036}, {1031, 1036, 1031, 1031}, {1031, 1036, 1033, 1031},
        {1031, 1049, 1033, 1031}, {1031, 1049, 3082, 1049}, {1031, 1058, 1033, 1058},
        {1058, 1031, 1031, 1031},
    };
    std::vector<AtlasIndexEntry> entries;
    os::testing::TempDeviceRoot root;
    testing::putFile(root, "atlas/Index.yti", w::writeAtlasIndex(testing::oneMapIndex()).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    std::uint16_t language = 0;
    // The lambda holds language by reference, so a single rules object follows the value each row
    // assigns.
    AtlasConflictRules rules(entries, groups, [&language] { return language; });
    for (const Case& k : cases) {
        language = k.language;
        EXPECT_EQ(rules.resolveConflict(MapConflictResolver::kLanguageKind, k.a, k.b), k.winner)
            << k.a << " " << k.b << " under " << k.language;
    }
    // Kinds the atlas does not know keep the first key.
    EXPECT_EQ(rules.resolveConflict(3, 5, 6), 5);
}

// Three editions, one per sub-atlas: the first two keys are decided by the
// group files' last-write times, the third is never used.
class EditionConflictTest : public ::testing::Test {
protected:
    // Maps 0, 1 and 2 get the keys 5, 6 and 7 and belong to the sub-atlases ed0, ed1 and ed2. Each
    // sub-atlas needs an index file of its own on disk, since the edition rule compares the write
    // times of such files.
    void SetUp() override {
        w::AtlasIndexDescription d;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "ed" + std::to_string(i);
            w::AtlasIndexDescription sub;
            sub.entries = {testing::datedMapEntry("m.ym2", 0)};
            testing::putFile(root_, "atlas/" + name + "/Index.yti", w::writeAtlasIndex(sub).bytes);
            w::IndexMapEntry e = testing::datedMapEntry(name + "/m.ym2", 0);
            e.kindValue = 2;
            e.codeValue = static_cast<std::uint16_t>(5 + i);
            d.entries.push_back(e);
            w::IndexSubAtlas s;
            s.folder = std::u16string(name.begin(), name.end()) + u"/Index.yti";
            s.mapNumbers = {static_cast<std::uint16_t>(i)};
            d.subAtlases.push_back(s);
        }
        // A fourth map of the first edition, in the atlas's own group.
        w::IndexMapEntry extra = testing::datedMapEntry("x.ym2", 0);
        extra.kindValue = 2;
        extra.codeValue = 5;
        d.entries.push_back(extra);
        testing::putFile(root_, "atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    }

    // Access and modification time are set alike. A failed ASSERT_EQ leaves only this helper: the
    // test is marked as failed, but its caller runs on.
    void setTime(const std::string& relative, std::int64_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root_.hostOf(relative).c_str(), times, 0), 0);
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(EditionConflictTest, OlderFileOfTheOtherEditionDecides) {
    struct Case {
        const char* name;
        std::int64_t first, second;
        std::vector<int> usable;
    };
    // Map 3 shares key 5 with map 0, so the two stand or fall together. Map 2 is -1 in every row
    // because 7 is the third key.
    const Case cases[] = {
        // The other edition's file is older: it wins.
        {"other older", 2000, 1000, {-1, 1, -1, -1}},
        {"other newer", 1000, 2000, {0, -1, -1, 3}},
        {"same time", 1000, 1000, {0, -1, -1, 3}},
    };
    for (const Case& k : cases) {
        setTime("atlas/ed0/Index.yti", k.first);
        setTime("atlas/ed1/Index.yti", k.second);
        testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
        AtlasGroups groups(host);
        AtlasConflictRules rules(host.mapEntries(), groups, [] { return std::uint16_t{1033}; });
        // The resolver is made anew for each row, as it would otherwise keep the winner of the row
        // before.
        MapConflictResolver resolver(rules);
        std::vector<const AtlasIndexEntry*> list;
        usableMaps(host.mapEntries(), resolver, false, list);
        EXPECT_EQ(usable(host.mapEntries(), list), k.usable) << k.name;
    }
}

TEST_F(EditionConflictTest, UnreadableFileKeepsTheFirstEdition) {
    // With these times key 6 wins as long as both files can be read, so the 5 expected below can
    // only come from the failed read.
    setTime("atlas/ed0/Index.yti", 2000);
    setTime("atlas/ed1/Index.yti", 1000);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    // The groups are asked for while the index of ed1 still exists; it is removed only afterwards.
    groups.groups();
    ASSERT_EQ(std::remove(root_.hostOf("atlas/ed1/Index.yti").c_str()), 0);
    AtlasConflictRules rules(host.mapEntries(), groups, [] { return std::uint16_t{1033}; });
    EXPECT_EQ(rules.resolveConflict(MapConflictResolver::kEditionKind, 5, 6), 5);
    // Without a map of another edition the first key stands.
    EXPECT_EQ(rules.resolveConflict(MapConflictResolver::kEditionKind, 9, 6), 9);
}

}  // namespace
}  // namespace map
