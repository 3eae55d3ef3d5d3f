// A routing map's traffic location block: found through header word 112,
// refused when it is not there whole, and read both ways (the references of
// an element, the elements of a reference).
#include "map/formats/RoutingTmcIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "map/formats/MapTypes.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/TmcTableWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Elements = std::vector<std::uint32_t>;
using testing::MemorySource;
using testing::putU32;
namespace w = writer;

// Locations 300-302 of one road: elements 4 and 9 run from 300 to 301
// (each listed twice: the reverse look-up keeps one), 12 from 301 to 302 and
// back from 302 to 301; element 12's first reference leads.
w::TmcTableDescription road() {
    w::TmcTableDescription t;
    t.firstCode = 300;
    t.codeWidth = 4;
    t.codeRange = 2;
    t.keyWidth = 8;
    // Each record is key, leading flag, offset from firstCode, direction: {12, false, 2, true}
    // links element 12 to 300 + 2 = 302 in direction 1.
    t.main = {{4, false, 0, false},
              {4, false, 0, false},
              {9, false, 0, false},
              {12, true, 1, false},
              {12, false, 2, true}};
    t.digitWidths = {1};
    t.scale = 31;
    t.xWidth = 8;
    t.yWidth = 8;
    t.baseX = 1000;
    t.baseY = 2000;
    // Coordinates are offsets from the base: {300, true, 3, 4} lies at 1003, 2004. Location 301
    // has no point, and 302 has one in direction 1 only.
    t.points = {{300, false, 1, 2}, {300, true, 3, 4}, {302, true, 5, 6}};
    return t;
}

// Puts a block header in front of the table. The last three arguments each spoil one header field,
// so that a test can have a single thing wrong.
Bytes block(const Bytes& table, const char* magic = "TMCL", std::uint8_t zero = 0,
            std::optional<std::uint32_t> length = std::nullopt) {
    Bytes out(magic, magic + 4);
    out.insert(out.end(), {0xD, 0xE0, 1, zero});
    // Without a length given, the header tells the table's true size.
    const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(table.size()));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

// Sixteen bytes in front, as a map's own data would be.
Bytes fileWith(const Bytes& blockBytes) {
    // The block therefore starts at position 16, which the tests pass to openBlock.
    Bytes out(16, 0x5A);
    out.insert(out.end(), blockBytes.begin(), blockBytes.end());
    return out;
}

// One index serves all the look-ups, so those by element and those by location are also shown to
// work one after the other on the same table.
TEST(RoutingTmcIndexTest, TellsTheReferencesOfAnElementAndTheElementsOfAReference) {
    MemorySource source(fileWith(block(w::writeTmcTable(road()))));
    std::unique_ptr<RoutingTmcIndex> index = RoutingTmcIndex::openBlock(source, 16);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->service(), (TmcTableService{0xD, 0xE0, 1}));

    std::vector<TmcCode> refs;
    EXPECT_EQ(index->locationsOfElement(12, refs), 1u);
    EXPECT_EQ(refs, (std::vector<TmcCode>{{301, 0}, {302, 1}}));
    // refs still holds the two references of element 12; the comparison after this shows that they
    // are replaced, not added to.
    EXPECT_EQ(index->locationsOfElement(9, refs), 0u);
    EXPECT_EQ(refs, (std::vector<TmcCode>{{300, 0}}));
    EXPECT_EQ(index->locationsOfElement(5, refs), 0u);
    EXPECT_TRUE(refs.empty());

    // Elements 4 and 9 come once each although the table lists them twice. Location 300 has a
    // point in direction 1 but no main record there, so it gives no element. 303 and 299 lie just
    // outside the codes used.
    const struct {
        std::uint16_t location;
        std::uint32_t direction;
        Elements elements;
    } cases[] = {
        {300, 0, {4, 9}}, {301, 0, {12}}, {302, 1, {12}}, {300, 1, {}}, {303, 0, {}}, {299, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // The 77 must stay in front, which shows that the look-up appends and does not clear.
        Elements out = {77};
        index->elementsOfLocation(c.location, c.direction, out);
        Elements expected = {77};
        expected.insert(expected.end(), c.elements.begin(), c.elements.end());
        EXPECT_EQ(out, expected);
    }
}

// Every case must give null, not an exception, whichever check turns it away.
TEST(RoutingTmcIndexTest, NoBlockWhereTheWordNamesNoneWhole) {
    const Bytes table = w::writeTmcTable(road());
    Bytes badHeader = table;
    // The block header will state these 6 bytes as the length, so its own checks pass and the
    // refusal has to come from opening the table.
    badHeader.resize(6);  // a table header cut short
    const Bytes whole = fileWith(block(table));
    // 16 bytes of filler and 4 of the block: the magic is there, but not the 12 bytes of a header.
    const Bytes cut(whole.begin(), whole.begin() + 20);
    // Apart from the position or the one spoilt part, each file is built like the good one, so a
    // case fails for the reason it names.
    const struct {
        const char* what;
        Bytes file;
        std::uint32_t position;
    } cases[] = {
        {"no position", fileWith(block(table)), 0},
        {"a plain mark, as older maps have it", fileWith(block(table)), 0x55},
        {"position past the end", fileWith(block(table)), 4000},
        {"another magic", fileWith(block(table, "TMCX")), 16},
        {"a byte that must be 0", fileWith(block(table, "TMCL", 1)), 16},
        {"length 0", fileWith(block(table, "TMCL", 0, 0)), 16},
        {"length past the end",
         fileWith(block(table, "TMCL", 0, static_cast<std::uint32_t>(table.size() + 1))), 16},
        {"block header cut short", cut, 16},
        {"a table that does not open", fileWith(block(badHeader)), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source(c.file);
        EXPECT_EQ(RoutingTmcIndex::openBlock(source, c.position), nullptr);
    }
}

// A routing map takes its table from word 112 and gives points by code and
// direction; a map whose word is a plain mark reads as before, without one.
TEST(RoutingTmcIndexTest, ARoutingMapLooksUpItsCodesThroughTheBlock) {
    const Bytes plain = w::writeRoutingMap(testing::smallRoutingMap()).bytes;
    Bytes withBlock = plain;
    while (withBlock.size() % 4 != 0) withBlock.push_back(0);
    // The block goes behind the map's own data, at a multiple of 4, and this position is what word
    // 112 will hold.
    const auto at = static_cast<std::uint32_t>(withBlock.size());
    const Bytes b = block(w::writeTmcTable(road()));
    withBlock.insert(withBlock.end(), b.begin(), b.end());
    putU32(withBlock, 112, at);
    Bytes marked = plain;
    // 0x55 is the plain mark; nothing else in this copy differs from the written map.
    putU32(marked, 112, 0x55);

    for (const Bytes* file : {&withBlock, &marked}) {
        SCOPED_TRACE(file == &marked ? "marked" : "with block");
        std::unique_ptr<Map> map = testing::openRoutingMap(*file);
        ASSERT_TRUE(map);
        auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
        ASSERT_NE(routing, nullptr);
        // Starts at values no look-up here gives, so the zeros expected for the marked map prove
        // that the call wrote them.
        TmcLocation point{9, 9};
        // The code carries the direction in bit 16: 300 + 65536 = 65836.
        routing->lookupTmcLocation(point, 300 | 1u << 16);
        if (file == &marked) {
            EXPECT_EQ(routing->tmcLocationIndex(), nullptr);
            EXPECT_EQ(routing->getTmcLocationTable(), nullptr);
            EXPECT_EQ(point.first, 0);
            EXPECT_EQ(point.second, 0);
            continue;
        }
        ASSERT_NE(routing->tmcLocationIndex(), nullptr);
        // Both ways to the table must lead to the same object, not to a second one opened from the
        // block.
        EXPECT_EQ(routing->getTmcLocationTable(), &routing->tmcLocationIndex()->table());
        // Base 1000, 2000 plus the offsets 3, 4 that road() gives for location 300 in direction 1.
        EXPECT_EQ(point.first, 1003);
        EXPECT_EQ(point.second, 2004);
        // point still holds 1003, 2004 from the look-up before, so a 0 shows that a miss resets
        // it.
        routing->lookupTmcLocation(point, 302);  // no point in direction 0
        EXPECT_EQ(point.first, 0);
        Elements elements;
        routing->tmcLocationIndex()->elementsOfLocation(300, 0, elements);
        EXPECT_EQ(elements, (Elements{4, 9}));
    }
}

// The routingtmc_fuzz corpus: files whose first word is the block's
// position, as header word 112 gives it; blocks that read and blocks that
// are refused.
testing::FuzzSeeds routingTmcSeeds() {
    const Bytes table = w::writeTmcTable(road());
    auto placed = [](const Bytes& blockBytes, std::uint32_t position = 16) {
        Bytes file = fileWith(blockBytes);
        // Overwrites the first four filler bytes; the block behind them at 16 is not touched.
        putU32(file, 0, position);
        return file;
    };
    w::TmcTableDescription wide = road();
    // The key below needs all 32 bits, where road() has 8-bit keys.
    wide.keyWidth = 32;
    wide.main.push_back({0xFFFFFFFF, true, 2, true});
    testing::FuzzSeeds seeds;
    seeds.emplace_back("road", placed(block(table)));
    seeds.emplace_back("wide_keys", placed(block(w::writeTmcTable(wide))));
    seeds.emplace_back("other_magic", placed(block(table, "TMCX")));
    seeds.emplace_back("length_past_end", placed(block(table, "TMCL", 0, 4096)));
    // The block itself is whole here; only the position leads away from it.
    seeds.emplace_back("position_past_end", placed(block(table), 4096));
    return seeds;
}

TEST(RoutingTmcIndexTest, FuzzSeedCorpusIsTheWritersBlocks) {
    testing::expectCommittedFuzzSeeds(__FILE__, "routingtmc_fuzz", routingTmcSeeds());
}

}  // namespace
}  // namespace map
