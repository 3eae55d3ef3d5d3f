/*
 * Checks the stage arithmetic, the key search and the object naming against results worked out by
 * hand. The stage tests compare cumulative ends, so one wrong width shows in the ends after it as
 * well. For the naming, NamingMap builds each name from the map and object numbers it receives,
 * which makes the rows of the name table show what resolveObjectNames passed on. The last test
 * uses the real opener on files in a temporary root.
 */
#include "map/atlas/AtlasBuildingBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

// Cut at count, because the slots behind it hold -1 and are no stages.
std::vector<std::int32_t> endsOf(const ProgressSteps& steps) {
    return std::vector<std::int32_t>(steps.ends.begin(), steps.ends.begin() + steps.count);
}

ProgressSteps stepsOfWidths(const std::vector<std::int32_t>& widths, std::int32_t fixed = -1) {
    ProgressSteps steps;
    std::int32_t end = 0;
    // The width is added before the sum is stored, so {2, 3, 3} gives ends 2, 5, 8 and a total of
    // 8. There is room for at most kMaxSteps widths.
    for (std::int32_t w : widths) steps.ends[steps.count++] = end += w;
    steps.total = end;
    steps.fixed = fixed;
    return steps;
}

TEST(ProgressSteps, RescaledStagesKeepTheTotalAndTheFinishedOnes) {
    struct Case {
        const char* name;
        ProgressSteps steps;
        std::uint32_t k;
        std::int32_t a;
        std::vector<std::int32_t> ends;
    };
    const ProgressSteps six(6, 30);
    // Two cases traced: {2, 3, 3} with stage 0 set to 3 leaves 5 units where there were 6, so
    // stage 1 becomes 3 * 5 / 6 = 2.5, rounded to 3. With stage 0 of six fives finished and stage
    // 2 set to 1, the room goes from 20 to 24 and the open stages grow to 5 * 24 / 20 = 6.
    const Case cases[] = {
        {"one stage shrinks, the others grow by 29/25", six, 3, 1, {6, 12, 18, 19, 25, 30}},
        {"a stage of one unit keeps it", stepsOfWidths({6, 6, 6, 1, 6, 5}), 0, 5, {5, 11, 17, 18, 24, 30}},
        {"2.5 rounds up", stepsOfWidths({2, 3, 3}), 0, 3, {3, 6, 8}},
        {"2.4 rounds down", stepsOfWidths({2, 2, 3}), 0, 1, {1, 3, 7}},
        {"a stage of nothing stays empty", stepsOfWidths({4, 0, 4, 4}), 2, 2, {5, 5, 7, 12}},
        {"finished stages stay", stepsOfWidths({5, 5, 5, 5, 5, 5}, 0), 2, 1, {5, 11, 12, 18, 24, 30}},
        {"the last stage is resized through the others", six, 5, 2, {6, 12, 18, 24, 30, 30}},
        {"a finished stage is not resized", stepsOfWidths({5, 5, 5}, 1), 1, 1, {5, 10, 15}},
        {"the same width changes nothing", six, 2, 5, {5, 10, 15, 20, 25, 30}},
        {"a stage past the count is ignored", six, 6, 1, {5, 10, 15, 20, 25, 30}},
    };
    for (const Case& c : cases) {
        // rescaleProgressSteps works in place, so each case is run on a copy.
        ProgressSteps steps = c.steps;
        rescaleProgressSteps(steps, c.k, c.a);
        EXPECT_EQ(endsOf(steps), c.ends) << c.name;
        EXPECT_EQ(steps.total, c.steps.total) << c.name;
    }
}

TEST(ProgressSteps, StagesOfTheCreationPlan) {
    ProgressSteps steps(6, 30);
    EXPECT_EQ(endsOf(steps), (std::vector<std::int32_t>{5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(steps.fixed, -1);
    EXPECT_EQ(steps.ends[6], -1);
    EXPECT_EQ(steps.weights[0], 0);
    // Resizing one after another, with the first stage done in between.
    rescaleProgressSteps(steps, 3, 1);
    // The ends go from 6, 12, 18, 19, 25, 30 to 5, 11, 17, 18, 24, 30: stage 3 has one unit and
    // keeps it, and the sixes come to 6.25 and stay.
    rescaleProgressSteps(steps, 0, 5);
    steps.fixed = 0;
    // Stage 0 is now done, so 25 units are left. Stage 4 shrinks from 6 to 2, the room for the
    // others grows from 19 to 23, and a 6 becomes 7.26, rounded to 7.
    rescaleProgressSteps(steps, 4, 2);
    EXPECT_EQ(endsOf(steps), (std::vector<std::int32_t>{5, 12, 19, 20, 22, 30}));
    EXPECT_EQ(steps.start(4), 20);
    EXPECT_EQ(steps.width(4), 2);
}

AtlasMapKey key(const char16_t* path, std::uint32_t stamp, std::uint32_t date) {
    return AtlasMapKey{os::String(path), stamp, date, -1};
}

TEST(AtlasMapKeyFinder, FindsKeysByStampOrPath) {
    // Two keys share stamp 7 and differ in date, so a match by stamp has to look at the date too.
    std::vector<AtlasMapKey> keys = {key(u"\\A\\N.YM2", 7, 100), key(u"\\A\\S.YM2", 7, 90),
                                     key(u"\\A\\E.YM2", 3, 100), key(u"\\A\\W.YTX", 0, 0)};
    // findIn is a binary search and needs this order first.
    sortKeys(keys);
    struct Case {
        AtlasMapKey target;
        const char16_t* found;  // null: no match
    };
    const Case cases[] = {
        {key(u"\\B\\renamed.ym2", 7, 90), u"\\A\\S.YM2"},  // by stamp and date
        {key(u"\\A\\N.YM2", 7, 101), nullptr},             // another release
        {key(u"\\A\\W.YTX", 0, 0), u"\\A\\W.YTX"},         // by path
        {key(u"\\A\\W.YTX", 9, 0), u"\\A\\W.YTX"},         // one stamp is 0: by path
        {key(u"\\A\\X.YTX", 0, 0), nullptr},
    };
    for (const Case& c : cases) {
        const AtlasMapKeyFinder finder(c.target);
        const std::int32_t at = finder.findIn(keys);
        if (!c.found) {
            EXPECT_EQ(at, -1) << std::u16string(c.target.path.c_str()).size();
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_EQ(std::u16string(keys[at].path.c_str()), c.found);
        EXPECT_EQ(finder(keys[at]), 0);
        // The neighbours check the direction of the comparison, on which findIn relies when it
        // halves the range, and show that no key beside the match also matches.
        if (at > 0) {
            EXPECT_EQ(finder(keys[at - 1]), -1);
        }
        if (at + 1 < static_cast<std::int32_t>(keys.size())) {
            EXPECT_EQ(finder(keys[at + 1]), 1);
        }
    }
    EXPECT_EQ(AtlasMapKeyFinder(key(u"x", 1, 1)).findIn({}), -1);
}

// Names every object "<map number>/<object number>" in US English and
// German, and says where it was opened.
class NamingMap : public testing::TestMap {
public:
    NamingMap() : TestMap(MapFileLocation{}) {}
    void loadObjectDetails(MapObject& object) override {
        // One character per number, so this works for 0 to 9 only: map 2 with object 7 gives 2/7.
        const std::u16string id = std::u16string(1, u'0' + object.mapNumber) + u"/" +
                                  std::u16string(1, u'0' + static_cast<char16_t>(object.objectId));
        MapObjectDetails& details = object.details.emplace();
        details.names.add(1033, os::String((u"Object " + id).c_str()));
        details.names.add(1031, os::String((u"Objekt " + id).c_str()));
    }
};

SubAtlasMapRecord matchedMap(std::uint32_t number, const char16_t* file, std::uint32_t offset) {
    SubAtlasMapRecord m;
    m.number = number;
    m.mapEntry = AtlasMapEntry(MapFileRef{os::String(u"\\Atlas"), os::String(file)}, offset);
    return m;
}

// Has to build the same texts as NamingMap, since rowOf looks a row up by its names.
os::LocalizedNames objectNames(const char16_t* id) {
    os::LocalizedNames names;
    names.add(1033, os::String((std::u16string(u"Object ") + id).c_str()));
    names.add(1031, os::String((std::u16string(u"Objekt ") + id).c_str()));
    return names;
}

TEST(ResolveObjectNames, RowsForTheObjectsOfMatchedMaps) {
    std::vector<SubAtlasRecord> subs(2);
    subs[0].maps = {matchedMap(0, u"\\Atlas\\A\\m0.ym2", 0), matchedMap(2, u"\\Atlas\\c.ym7", 524),
                    matchedMap(3, u"\\Atlas\\gone.ym2", 0)};
    // Each record is key, value and name reference. The two that cannot be resolved start with 42
    // and 43, so that an overwritten reference would show.
    subs[0].attributeRecords = {{(0 << 16) | 5, 11, 0},
                                {(2 << 16) | 7, 12, 0},
                                {(1 << 16) | 3, 13, 42},  // map 1 is not in the content
                                {(3 << 16) | 1, 14, 43},  // cannot be opened
                                {(0 << 16) | 5, 15, 0}};  // the same names again
    subs[1].maps = {matchedMap(0, u"\\Atlas\\B\\m.ym2", 0)};
    subs[1].attributeRecords = {{(0 << 16) | 2, 21, 0}};

    LocalizedNameTableBuilder table({1031, 1033}, 1033);
    os::LocalizedNames atlasName;
    atlasName.add(1033, os::String(u"Atlas"));
    // The atlas name takes row 0, so the first object gets row 1 and reference 2.
    table.addRow(atlasName);

    std::vector<std::pair<std::u16string, std::int32_t>> opened;
    const ObjectNameMapOpener open = [&](const MapFileLocation& location) -> std::unique_ptr<Map> {
        opened.emplace_back(location.path.c_str(), location.offset);
        if (location.path.equals(os::String(u"\\Atlas\\gone.ym2"))) return nullptr;
        return std::make_unique<NamingMap>();
    };
    resolveObjectNames(subs, table, open);

    // There is one open per record, without reuse, so m0.ym2 appears twice. The record for map 1
    // opens nothing, as no map has that number.
    const std::vector<std::pair<std::u16string, std::int32_t>> expectedOpens = {{u"\\Atlas\\A\\m0.ym2", 0},
                                                                                {u"\\Atlas\\c.ym7", 524},
                                                                                {u"\\Atlas\\gone.ym2", 0},
                                                                                {u"\\Atlas\\A\\m0.ym2", 0},
                                                                                {u"\\Atlas\\B\\m.ym2", 0}};
    EXPECT_EQ(opened, expectedOpens);

    EXPECT_EQ(subs[0].attributeRecords[0].nameReference, 2);
    EXPECT_EQ(subs[0].attributeRecords[1].nameReference, 3);
    EXPECT_EQ(subs[0].attributeRecords[2].nameReference, 42);
    EXPECT_EQ(subs[0].attributeRecords[3].nameReference, 43);
    // The names were already in the table, so the record shares row 1 with the first one.
    EXPECT_EQ(subs[0].attributeRecords[4].nameReference, 2);
    EXPECT_EQ(subs[1].attributeRecords[0].nameReference, 4);
    EXPECT_EQ(table.rowOf(objectNames(u"0/5")), 1);
    EXPECT_EQ(table.rowOf(objectNames(u"2/7")), 2);
    // This row comes from the second sub-atlas: map numbers count within their own sub-atlas, and
    // 0 means m.ym2 there.
    EXPECT_EQ(table.rowOf(objectNames(u"0/2")), 3);
    // The atlas name and three different objects; the repeated one adds no row.
    EXPECT_EQ(table.rowCount(), 4u);
    // Keys and values stay.
    EXPECT_EQ(subs[0].attributeRecords[1].key, (2 << 16) | 7);
    EXPECT_EQ(subs[0].attributeRecords[1].value, 12);
}

TEST(ResolveObjectNames, MapsTheProgramCannotOpenGiveNoMap) {
    os::testing::TempDeviceRoot root;
    // One path leads to a file that holds no map, the other to no file at all. Both have to give
    // null, and an exception let through would fail the test.
    root.writeFile("junk.ym2", std::string(300, 'j'));
    for (const char16_t* path : {u"\\junk.ym2", u"\\missing.ym2"}) {
        MapFileLocation location;
        location.path = os::String(path);
        SharedMapState state;
        EXPECT_EQ(openMapForObjectNames(location, &state), nullptr) << std::u16string(path).size();
    }
}

}  // namespace
}  // namespace map
