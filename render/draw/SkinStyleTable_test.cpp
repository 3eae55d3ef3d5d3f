/*
 * Builds style tables from a handful of records and checks which band a lookup lands on. The line
 * tests go through lineTable, which copies the records into the parsed form and builds a
 * SkinStyleTable, and then query it by a key of type and subtype, with a level to choose among the
 * bands. The point tests build a RatingStyleMap, which gets its keys from a visiting callback
 * instead of a fixed range. The remaining tests hold down what the tables rest on: vector growth,
 * default field values, key hashing and a float limit.
 */
#include "render/draw/SkinStyleTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/testing/SkinDataBuilder.h"

namespace render {
namespace {

using testing::lineRecord;

// The band colour a key finds, 0 for none.
std::uint32_t colourOf(SkinStyleTable<LineStyleBand>& table, std::uint16_t key, std::int32_t level) {
    // Records in these tests need a nonzero colour, since 0 stands for a missing band.
    const LineStyleBand* band = table.bandForLevel(key, level);
    return band ? band->color1 : 0;
}

std::unique_ptr<SkinStyleTable<LineStyleBand>> lineTable(
    const std::vector<graphics::PolylineStyle>& records) {
    os::Vector<graphics::PolylineStyle> parsed;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    for (const auto& r : records) EXPECT_TRUE(parsed.pushBack(r));
    auto table = std::make_unique<SkinStyleTable<LineStyleBand>>();
    table->build(
        parsed,
        [](const graphics::PolylineStyle& r) {
            return RecordRange{r.typeBegin, r.typeEnd, r.subBegin, r.subEnd};
        },
        lineBandOf);
    return table;
}

// A key belongs to the first record that covers it; a later record adds a
// band to an earlier entry only for its own first type.
TEST(SkinStyleTable, KeysGoToTheFirstRecordThatCoversThem) {
    // The narrow record comes first and owns 258. The wide one takes the other types from 256 to
    // 260 but adds no second band to 258, because its own first type is 256.
    const auto owned = lineTable({lineRecord(258, 258, 30, 0xA), lineRecord(256, 260, 30, 0xB)});
    auto& table = *owned;
    struct Case {
        std::uint16_t type;
        std::uint32_t colour;
        std::uint32_t bands;
    };
    for (const Case c : {Case{256, 0xB, 1}, Case{257, 0xB, 1}, Case{258, 0xA, 1}, Case{259, 0xB, 1},
                         Case{260, 0xB, 1}, Case{261, 0, 0}, Case{255, 0, 0}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(colourOf(table, styleKey(c.type, 0), 3), c.colour);
        auto* entry = table.entryFor(styleKey(c.type, 0));
        // An uncovered key such as 255 or 261 has no entry at all, so the null is counted as 0
        // bands.
        EXPECT_EQ(entry ? entry->bands.size() : 0u, c.bands);
    }
}

TEST(SkinStyleTable, ALaterRecordForTheSameFirstTypeAddsABand) {
    const auto owned = lineTable({lineRecord(300, 300, 5, 0xA), lineRecord(300, 300, 12, 0xB)});
    auto& table = *owned;
    ASSERT_EQ(table.entryFor(styleKey(300, 0))->bands.size(), 2u);
    // The second record found no key of its own: its entry stays empty.
    EXPECT_EQ(table.entryAt(1).bands.size(), 0u);
    struct Case {
        std::int32_t level;
        std::uint32_t colour;
    };
    // A bound is exclusive: level 4 is below 5 and takes the first band, level 5 moves on to the
    // second. Past the last bound, as at 12 or 28, the last band stays in use.
    for (const Case c : {Case{0, 0xA}, Case{4, 0xA}, Case{5, 0xB}, Case{11, 0xB}, Case{12, 0xB},
                         Case{28, 0xB}, Case{-1, 0xA}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(colourOf(table, styleKey(300, 0), c.level), c.colour);
    }
    // One band serves every level, whatever its bound says.
    const auto single = lineTable({lineRecord(310, 310, 5, 0xC)});
    EXPECT_EQ(colourOf(*single, styleKey(310, 0), 20), 0xCu);
}

TEST(SkinStyleTable, SubtypesAreTheHighFourBitsOfTheKey) {
    // Covers types 0x120 and 0x121 for subtypes 1 and 2, so four keys: 0x1120, 0x1121, 0x2120 and
    // 0x2121.
    graphics::PolylineStyle r = lineRecord(0x120, 0x121, 30, 0xA);
    r.subBegin = 1;
    r.subEnd = 2;
    const auto owned = lineTable({r, lineRecord(0x120, 0x120, 30, 0xB)});
    auto& table = *owned;
    EXPECT_EQ(styleKey(0x120, 2), 0x2120);
    EXPECT_EQ(styleKey(0xFFF, 0xF), 0xFFFF);
    // The type is not cut to 12 bits: 0x1120 with subtype 0 gives the same key as 0x120 with
    // subtype 1.
    EXPECT_EQ(styleKey(0x1120, 0), 0x1120);
    EXPECT_EQ(colourOf(table, 0x1120, 0), 0xAu);
    EXPECT_EQ(colourOf(table, 0x2121, 0), 0xAu);
    // Subtype 0 lies outside the first record, so the second one owns this key although both name
    // type 0x120.
    EXPECT_EQ(colourOf(table, 0x0120, 0), 0xBu);
    EXPECT_EQ(colourOf(table, 0x3120, 0), 0u);
}

TEST(SkinStyleTable, AListedTypeWithoutARangeCoversItself) {
    // The end 0 is below the begin 400, which makes the record cover 400 alone. Type 0 must not
    // match through that end value.
    const auto owned = lineTable({lineRecord(400, 0, 30, 0xA)});
    auto& table = *owned;
    EXPECT_EQ(colourOf(table, styleKey(400, 0), 0), 0xAu);
    EXPECT_EQ(colourOf(table, styleKey(0, 0), 0), 0u);
}

// Ranges that cover every key again and again cost a bounded time: the
// records past the bound index nothing.
TEST(SkinStyleTable, HugeRangesAreIndexedWithinABound) {
    std::vector<graphics::PolylineStyle> records;
    for (std::uint32_t i = 0; i < 100; ++i) {
        graphics::PolylineStyle r = lineRecord(0, 0xFFFF, 30, 0x100 + i);
        r.subEnd = 0xFFFF;
        records.push_back(r);
    }
    const auto owned = lineTable(records);
    auto& table = *owned;
    // 16 subtypes by 65536 types, four times within the bound.
    EXPECT_EQ(table.entryFor(0)->bands.size(), 4u);
    // A record past the bound still has its entry, just without bands.
    EXPECT_EQ(table.entryAt(50).bands.size(), 0u);
    EXPECT_EQ(colourOf(table, 0xFFFF, 0), 0x100u);
    EXPECT_EQ(colourOf(table, 0x1234, 0), 0x100u);

    os::Vector<graphics::PointStyle> points;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(points.pushBack(testing::pointRecord(0, 0xFFFF, 30, 1)));
    RatingStyleMap map;
    map.build(
        points, [](const graphics::PointStyle& r) { return std::uint64_t{r.rangeEnd} - r.type + 1; },
        [](const graphics::PointStyle& r, auto&& visit) {
            // The counter is wider than the type: a 16-bit one would wrap from 0xFFFF to 0 and the
            // loop would not end.
            for (std::uint32_t t = r.type; t <= r.rangeEnd; ++t)
                visit(RatingKey{static_cast<std::uint16_t>(t), 1});
        },
        pointBandOf);
    EXPECT_EQ(map.count(), 65536u);
    // Three records name this key, yet the later two add no band to it.
    EXPECT_EQ(map.find(RatingKey{0xFFFF, 1})->bands.size(), 1u);
}

// The vectors the tables are built of grow by half, at least one, and
// start at 16.
TEST(SkinRecordStores, AppendingGrowsByHalf) {
    struct Case {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    for (const Case c : {Case{0, 16}, Case{1, 2}, Case{10, 15}}) {
        SCOPED_TRACE(c.size);
        os::Vector<StyleEntry<LineStyleBand>> entries;
        // Reserving exactly the size leaves no spare room, so the next append has to grow: 10
        // becomes 10 + 5 = 15, and 1, whose half rounds to 0, still becomes 2.
        ASSERT_TRUE(entries.reserve(c.size));
        for (std::uint32_t i = 0; i < c.size; ++i) ASSERT_TRUE(entries.pushBack());
        ASSERT_TRUE(entries.pushBack());
        EXPECT_EQ(entries.capacity(), c.capacity);
        // This slot lies in newly grown storage, so its values must come from the entry's own
        // defaults.
        const StyleEntry<LineStyleBand>& fresh = entries[c.size];
        EXPECT_EQ(fresh.type, 0xFFFF);
        EXPECT_EQ(fresh.bandNumber, -1);
        EXPECT_EQ(fresh.prepared, -1);
    }
}

TEST(SkinRecordStores, DefaultRecords) {
    const PointStyleBand point;
    EXPECT_EQ(point.iconA[0], -1);
    EXPECT_EQ(point.iconC[1], -1);
    EXPECT_EQ(point.flag2D, 1);
    EXPECT_EQ(point.layer2, 2);
    // The largest signed 32-bit value, so a default marker is not limited to low levels.
    EXPECT_EQ(MarkerStyleBand{}.levelBound(), 0x7FFFFFFF);
    const FogStep fog;
    EXPECT_EQ(fog.value, -1);
    EXPECT_EQ(fog.nearPercent, -1);
    EXPECT_EQ(PolygonStyleBand{}.fill.kind, 1);
}

TEST(SkinRecordStores, KeysHashAsStored) {
    EXPECT_EQ(os::HashKey<RatingKey>::hash(RatingKey{300, 5}), 10266u);
    const os::String shell(u"SHELL");
    EXPECT_EQ(os::HashKey<NamedTypeKey>::hash(NamedTypeKey{7, shell}), shell.hash() + 7u);
    // Names compare with their case.
    EXPECT_TRUE((NamedTypeKey{7, shell} == NamedTypeKey{7, os::String(u"SHELL")}));
    EXPECT_FALSE((NamedTypeKey{7, shell} == NamedTypeKey{7, os::String(u"Shell")}));
    EXPECT_FALSE((NamedTypeKey{7, shell} == NamedTypeKey{8, shell}));
}

TEST(SkinRecordStores, AtLeast140) {
    struct Case {
        float x;
        bool expected;
    };
    // The limit is inclusive and goes by magnitude. 139.99998f is the nearest float below 140.
    for (const Case c : {Case{140.0f, true}, Case{-140.0f, true}, Case{139.99998f, false}, Case{0.0f, false},
                         Case{-1e30f, true}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(isAtLeast140(c.x), c.expected);
    }
}

TEST(PointStyleMap, BandsOfAKeyComeFromAllItsRecordsInFileOrder) {
    os::Vector<graphics::PointStyle> records;
    ASSERT_TRUE(records.pushBack(testing::pointRecord(0x2f00, 0x2f01, 5, 1)));
    ASSERT_TRUE(records.pushBack(testing::pointRecord(0x2f01, 0, 30, 2)));
    RatingStyleMap map;
    map.build(
        records, [](const graphics::PointStyle&) { return 2u; },
        [](const graphics::PointStyle& r, auto&& visit) {
            // The second record has end 0 and so visits just its own type, 0x2f01, which the first
            // record covers too.
            const std::uint32_t last = r.rangeEnd < r.type ? r.type : r.rangeEnd;
            for (std::uint32_t t = r.type; t <= last; ++t) visit(RatingKey{static_cast<std::uint16_t>(t), 4});
        },
        pointBandOf);
    EXPECT_EQ(map.count(), 2u);
    ASSERT_NE(map.find(RatingKey{0x2f01, 4}), nullptr);
    const auto& bands = map.find(RatingKey{0x2f01, 4})->bands;
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].iconB[0], 1);
    EXPECT_EQ(bands[1].iconB[0], 2);
    // The band list is sized to the count, not grown by appending, which would have started at 16.
    EXPECT_EQ(bands.capacity(), 2u);
    EXPECT_EQ(map.find(RatingKey{0x2f00, 4})->bands.size(), 1u);
    EXPECT_EQ(map.find(RatingKey{0x2f00, 3}), nullptr);
}

}  // namespace
}  // namespace render
