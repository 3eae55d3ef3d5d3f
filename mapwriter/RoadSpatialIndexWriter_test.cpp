#include "mapwriter/RoadSpatialIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

// n bits at bit position at, the first bit the lowest.
std::uint64_t bitsAt(const std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t n) {
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t p = at + i;
        v |= std::uint64_t{(bytes.at(p / 8) >> (p % 8)) & 1u} << i;
    }
    return v;
}

TEST(RoadSpatialIndexWriterTest, TagHeaderAndOneItemEntryBitForBit) {
    RoadIndexDescription d;
    RoadIndexEntry e;
    e.box = {kRoadIndexOriginX + 1, kRoadIndexOriginY + 2, kRoadIndexOriginX + 3, kRoadIndexOriginY + 4};
    e.ids = {5, 2};
    d.root = {e};
    const WrittenRoadIndex w = writeRoadSpatialIndex(d);
    const std::vector<std::uint8_t>& b = w.bytes;
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8),
              (std::vector<std::uint8_t>{'Y', 'R', 'R', 'T', 1, 0, 0, 0}));
    std::uint64_t at = 64;
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> fields = {
        {32, 2},                   // item count
        {8, 3},  {8, 2},           // id and count widths
        {8, 0},  {8, 0},  {8, 0},  // child x, child y and skip widths
        {1, 0},                    // item boxes
        {32, 1}, {32, 3},          // x0, x1 from the origin
        {32, 2}, {32, 4},          // y0, y1
        {1, 1},  {1, 1},           // an item entry, the last
        {2, 2},  {3, 5},  {3, 2},  // count and ids
    };
    for (const auto& [n, value] : fields) {
        EXPECT_EQ(bitsAt(b, at, n), value) << "at bit " << at;
        at += n;
    }
    EXPECT_EQ(w.rootBit, 64u + 32 + 40 + 1);
    EXPECT_EQ(b.size(), (at + 31) / 32 * 4);
}

TEST(RoadSpatialIndexWriterTest, ItemBoxesFollowTheIdsInTheEntrysWidths) {
    RoadIndexDescription d;
    d.tag = false;
    d.itemBoxes = true;
    RoadIndexEntry e;
    e.box = {kRoadIndexOriginX + 8, kRoadIndexOriginY + 8, kRoadIndexOriginX + 15, kRoadIndexOriginY + 11};
    e.ids = {1, 2};
    e.idBoxes = {{kRoadIndexOriginX + 9, kRoadIndexOriginY + 8, kRoadIndexOriginX + 10,
                  kRoadIndexOriginY + 11},
                 {kRoadIndexOriginX + 15, kRoadIndexOriginY + 9, kRoadIndexOriginX + 15,
                  kRoadIndexOriginY + 10}};
    d.root = {e};
    const WrittenRoadIndex w = writeRoadSpatialIndex(d);
    // Untagged, yet the format word's default of 1 does not apply: no tag,
    // no format word, no item-boxes bit.
    EXPECT_EQ(w.rootBit, 32u + 40);
    RoadIndexDescription tagged = d;
    tagged.tag = true;
    const WrittenRoadIndex t = writeRoadSpatialIndex(tagged);
    ASSERT_EQ(t.rootBit, 64u + 32 + 40 + 1);
    EXPECT_EQ(bitsAt(t.bytes, t.rootBit - 1, 1), 1u);
    std::uint64_t at = t.rootBit + 128 + 2;
    // Width 7 and height 3: boxes in 3 and 2 bits, behind both ids.
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> fields = {
        {2, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {2, 0}, {2, 3}, {3, 7}, {3, 7}, {2, 1}, {2, 2},
    };
    for (const auto& [n, value] : fields) {
        EXPECT_EQ(bitsAt(t.bytes, at, n), value) << "at bit " << at;
        at += n;
    }
}

TEST(RoadSpatialIndexWriterTest, ChildSkipsPointBehindTheParentsEntries) {
    RoadIndexDescription d;
    d.tag = false;
    d.format = 0;
    RoadIndexEntry inner;
    inner.box = {100, 100, 107, 103};
    inner.ids = {1};
    RoadIndexEntry a;
    a.item = false;
    a.box = {100, 100, 115, 131};
    a.children = {inner};
    RoadIndexEntry b = a;
    b.children[0].ids = {2};
    d.root = {a, b};
    const WrittenRoadIndex w = writeRoadSpatialIndex(d);
    ASSERT_EQ(w.childBits.size(), 2u);
    // Root entries: 4 x 32 box bits, 2 flags, child widths 2 + 2 bits
    // (child widths 3 and 2), then the skip.
    const std::uint32_t s = w.skipWidth;
    const std::uint64_t entry = 128 + 2 + 2 + 2 + s;
    EXPECT_EQ(w.rootBit, 32u + 40);
    EXPECT_EQ(bitsAt(w.bytes, w.rootBit + 130, 2), 3u);
    EXPECT_EQ(bitsAt(w.bytes, w.rootBit + 132, 2), 2u);
    for (std::uint64_t i = 0; i < 2; ++i) {
        const std::uint64_t fieldEnd = w.rootBit + (i + 1) * entry;
        EXPECT_EQ(fieldEnd + bitsAt(w.bytes, fieldEnd - s, s), w.childBits[i]);
    }
    EXPECT_EQ(w.childBits[0], w.rootBit + 2 * entry);
    // The child's entry: x0 0, x1 7 in 3 bits, y0 0, y1 3 in 2 bits.
    EXPECT_EQ(bitsAt(w.bytes, w.childBits[1], 3 + 3 + 2 + 2), 0u | (7u << 3) | (0u << 6) | (3u << 8));
}

TEST(RoadSpatialIndexWriterTest, QuadtreeLayoutKeepsStraddlersAndSplitsTheRest) {
    std::vector<RoadIndexItem> items = {{1, {0, 0, 10, 10}},
                                        {2, {90, 0, 100, 10}},
                                        {3, {0, 90, 10, 100}},
                                        {4, {40, 40, 60, 60}}};
    const RoadIndexDescription d = layoutRoadIndex(items, 1, true);
    ASSERT_EQ(d.root.size(), 4u);
    // The item across the middle stays at the top.
    EXPECT_TRUE(d.root[0].item);
    EXPECT_EQ(d.root[0].ids, (std::vector<std::uint32_t>{4}));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(d.root[i].item);
    EXPECT_EQ(d.root[1].ids, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(d.root[2].ids, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(d.root[3].ids, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(d.root[3].idBoxes, (std::vector<IndexBox>{{0, 90, 10, 100}}));
}

}  // namespace
}  // namespace map::writer
