// The roadspatialindex_fuzz corpus, made by the map file writer: laid-out
// quadtrees with and without item boxes and the tag, a tie, and the broken
// indexes the reader rejects (children beyond the index, growing widths, a
// tree too deep, a node without its last entry, shared child nodes).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/RoadSpatialIndexWriter.h"

namespace routing {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

// Point (x, y), rectangle half size and limit, then the index.
Bytes seedInput(std::int16_t x, std::int16_t y, std::uint16_t half, std::uint16_t limit, const Bytes& index) {
    Bytes bytes;
    // Four 16-bit words, low byte first, make an 8-byte prefix. A negative coordinate wraps on the
    // cast: -4 becomes 0xFFFC and is stored as FC FF.
    for (std::uint16_t v : {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), half, limit}) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    bytes.insert(bytes.end(), index.begin(), index.end());
    return bytes;
}

// Fixed arithmetic instead of random numbers gives the same items on every run and platform.
std::vector<w::RoadIndexItem> seedItems() {
    std::vector<w::RoadIndexItem> items;
    for (std::uint32_t i = 0; i < 24; ++i) {
        // The remainder is 0 to 199, so x and y run from -100 to 99. Item 7 gives 259 % 200 - 100
        // = -41 and 371 % 200 - 100 = 71, and its box ends at -41 + 14 and 71 + 9. Items 0 and 15
        // get boxes of zero size.
        const std::int32_t x = static_cast<std::int32_t>((i * 37) % 200) - 100;
        const std::int32_t y = static_cast<std::int32_t>((i * 53) % 200) - 100;
        items.push_back(
            {i, {x, y, x + static_cast<std::int32_t>(i % 5) * 7, y + static_cast<std::int32_t>(i % 3) * 9}});
    }
    return items;
}

w::RoadIndexEntry seedChild(w::IndexBox box, std::vector<w::RoadIndexEntry> entries) {
    w::RoadIndexEntry e;
    e.item = false;
    e.box = box;
    e.children = std::move(entries);
    return e;
}

w::RoadIndexEntry seedItem(w::IndexBox box, std::vector<std::uint32_t> ids) {
    w::RoadIndexEntry e;
    e.box = box;
    e.ids = std::move(ids);
    return e;
}

map::testing::FuzzSeeds roadSpatialIndexFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };
    add("quadtree",
        seedInput(3, -4, 20, 0, w::writeRoadSpatialIndex(w::layoutRoadIndex(seedItems(), 2, false)).bytes));
    add("quadtree_item_boxes",
        seedInput(-50, 60, 40, 300,
                  w::writeRoadSpatialIndex(w::layoutRoadIndex(seedItems(), 3, true)).bytes));
    w::RoadIndexDescription untagged = w::layoutRoadIndex(seedItems(), 4, false);
    untagged.tag = false;
    // The format goes to 0 together with the tag, since an untagged index has no format word.
    untagged.format = 0;
    add("untagged", seedInput(0, 0, 0, 100, w::writeRoadSpatialIndex(untagged).bytes));

    w::RoadIndexDescription tie;
    tie.root = {seedItem({0, 0, 10, 10}, {1, 2}), seedItem({38, 0, 40, 8}, {3}),
                seedItem({0, 38, 8, 40}, {4})};
    add("tie", seedInput(8, 8, 5, 0, w::writeRoadSpatialIndex(tie).bytes));

    const w::IndexBox box{0, 0, 15, 15};
    w::RoadIndexDescription broken;
    // Still intact despite the name: the next three seeds each copy it and damage one thing, so
    // each fails for one known reason.
    broken.root = {seedItem({0, 0, 100, 100}, {1}), seedChild({0, 0, 15, 15}, {seedItem(box, {2})})};
    w::RoadIndexDescription far = broken;
    far.root[1].skip = 1u << 20;
    far.skipWidth = 24;
    add("child_beyond_index", seedInput(1, 1, 200, 0, w::writeRoadSpatialIndex(far).bytes));
    w::RoadIndexDescription wide = broken;
    wide.root[1].childXWidth = 33;
    // 33 needs 6 bits; a 5-bit field would end at 31.
    wide.childXWidthBits = 6;
    add("child_wider", seedInput(1, 1, 200, 0, w::writeRoadSpatialIndex(wide).bytes));
    w::RoadIndexDescription open = broken;
    open.root[1].lastBit = false;
    add("no_last_entry", seedInput(1, 1, 200, 0, w::writeRoadSpatialIndex(open).bytes));

    w::RoadIndexEntry chain = seedItem(box, {1});
    // 66 is a plain number and does not follow SpatialIndex::kMaxDepth. Were that limit raised to
    // 66 or more, this seed would no longer be too deep.
    for (int i = 0; i < 66; ++i) chain = seedChild(box, {chain});
    w::RoadIndexDescription deep;
    deep.root = {chain};
    add("too_deep", seedInput(1, 1, 0, 0, w::writeRoadSpatialIndex(deep).bytes));

    std::vector<w::RoadIndexEntry> node = {seedItem(box, {1})};
    for (int level = 0; level < 20; ++level) {
        w::RoadIndexEntry again = seedChild(box, {seedItem(box, {2})});
        // Skip 0 leads to the sibling's node, so the paths double at each level: 20 levels give
        // 2^20 ways to the innermost node.
        again.skip = 0;
        node = {seedChild(box, node), again};
    }
    w::RoadIndexDescription shared;
    shared.root = node;
    add("shared_nodes", seedInput(1, 1, 20, 0, w::writeRoadSpatialIndex(shared).bytes));
    return seeds;
}

// The seeds are rebuilt and held against the committed files, so a change in the writer's bytes or
// in the values above shows here.
TEST(RoadSpatialIndexFuzzSeeds, CorpusIsTheWritersIndexes) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "roadspatialindex_fuzz", roadSpatialIndexFuzzSeeds());
}

}  // namespace
}  // namespace routing
