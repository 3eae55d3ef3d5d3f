#include "map/cache/DecodedObjectCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/PlainRenderContext.h"

namespace map {
namespace {

// A frame whose clip rectangle is what it shows; the label pass and the
// two-rectangle clip can be switched on.
class ClipContext : public testing::PlainRenderContext {
public:
    explicit ClipContext(const os::Rect& clip) { setClip(clip); }
    void setClip(const os::Rect& clip) { view.visible = clip; }
    os::Rect clipRect() const override { return view.visible; }
    bool labelMode() const override { return label; }
    bool dualClip() const override { return dual; }
    // When set, only rectangles starting at these x values are in view.
    bool isRectVisible(const os::Rect& r) const override {
        if (shown.empty()) return view.visible.overlaps(r);
        for (std::int32_t x : shown) {
            if (r.x0 == x) return true;
        }
        return false;
    }
    bool label = false;
    bool dual = false;
    std::vector<std::int32_t> shown;
};

// Adds a leaf whose points are (offset, i) and whose bounds are the unit
// square at (x, 0).
void addLeaf(DecodedObjectCache& cache, std::uint32_t offset, std::uint32_t count, std::int32_t x) {
    os::Point* points = nullptr;
    ASSERT_TRUE(cache.addRow(offset, count, points));
    for (std::uint32_t i = 0; i < count; ++i)
        points[i] = os::Point{static_cast<std::int32_t>(offset), static_cast<std::int32_t>(i)};
    cache.fillRow(7, 2, false, false, 100 + offset, os::Rect{x, 0, x + 1, 1}, -1);
}

void expectLeafPoints(DecodedObjectCache& cache, std::uint32_t offset, std::uint32_t count) {
    CachedLeaf leaf;
    ASSERT_TRUE(cache.find(offset, leaf)) << offset;
    ASSERT_EQ(leaf.pointCount, count) << offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(leaf.points[i],
                  (os::Point{static_cast<std::int32_t>(offset), static_cast<std::int32_t>(i)}))
            << offset;
    }
    // The geometry length has 28 bits.
    EXPECT_EQ(leaf.geometryLength, (100 + offset) & 0x0FFFFFFFu);
}

TEST(DecodedObjectCacheTest, LeafRowKeepsWhatWasFilledIn) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    EXPECT_EQ(cache.slotCount(), 4096u);
    os::Point* points = nullptr;
    ASSERT_TRUE(cache.addRow(0x1234, 3, points));
    points[0] = {1, 2};
    points[1] = {3, 4};
    points[2] = {5, 6};
    cache.fillRow(0x4A1, 0xB, true, false, 0x0ABCDEF, os::Rect{-5, -6, 7, 8}, 42, 30, 0x1F3);

    CachedLeaf leaf;
    ASSERT_TRUE(cache.find(0x1234, leaf));
    EXPECT_EQ(leaf.pointCount, 3u);
    EXPECT_EQ(leaf.points[2], (os::Point{5, 6}));
    EXPECT_EQ(leaf.typeCode, 0x4A1);
    EXPECT_EQ(leaf.geometryClass, 0xB);
    EXPECT_TRUE(leaf.flag);
    EXPECT_FALSE(leaf.secondFlag);
    EXPECT_EQ(leaf.geometryLength, 0x0ABCDEFu);
    EXPECT_EQ(leaf.bounds, (os::Rect{-5, -6, 7, 8}));
    EXPECT_EQ(leaf.nameId, 42);
    EXPECT_EQ(leaf.height, 30);
    EXPECT_EQ(leaf.drawOrder, 0x1F3);
    EXPECT_EQ(leaf.indexBlock, nullptr);
    EXPECT_FALSE(cache.find(0x1235, leaf));
}

// Keys equal in their low twelve bits share a chain; each is found by
// walking it, the newest first.
TEST(DecodedObjectCacheTest, CollidingKeysAreFoundAlongTheirChain) {
    const std::uint32_t keys[] = {0x10, 0x1010, 0x7FFF010, 0xFFFFF010};
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    for (std::uint32_t i = 0; i < 4; ++i) addLeaf(cache, keys[i], i + 1, 0);
    for (std::uint32_t i = 0; i < 4; ++i) expectLeafPoints(cache, keys[i], i + 1);
    // The chain runs from the newest row back to the oldest.
    EXPECT_EQ(cache.row(3).next(), 2u);
    EXPECT_EQ(cache.row(1).next(), 0u);
    EXPECT_EQ(cache.row(0).next(), DecodedObjectCache::kEmpty);

    // Group objects: the later of two in a bucket is found first, both are
    // reachable.
    DecodedObject a, b, found;
    a.pointCount = 1;
    a.typeCode = 1;
    b.pointCount = 1;
    b.typeCode = 2;
    std::int32_t ra = cache.insert(0x20, a, false);
    std::int32_t rb = cache.insert(0x1020, b, false);
    ASSERT_NE(rb, DecodedObjectCache::kNoRow);
    EXPECT_EQ(cache.row(rb).next(), static_cast<std::uint32_t>(ra));
    EXPECT_EQ(cache.find(0x20, found), ra);
    EXPECT_EQ(found.typeCode, 1);
    EXPECT_EQ(cache.find(0x1020, found), rb);
    EXPECT_EQ(found.typeCode, 2);
}

// A tree leaf and a group object with the same key number are different
// rows, and so are two group keys that differ in the refinement bit.
TEST(DecodedObjectCacheTest, KeysOfTheTwoTablesAndTheRefinementBitNeverMeet) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    const std::uint32_t plain = DecodedObjectCache::groupObjectKey(0x3000, 5, false);
    const std::uint32_t merged = DecodedObjectCache::groupObjectKey(0x3000, 5, true);
    EXPECT_EQ(plain, 0x3005u);
    EXPECT_EQ(merged, 0x80003005u);

    addLeaf(cache, plain, 2, 0);
    DecodedObject object, found;
    object.typeCode = 11;
    EXPECT_EQ(cache.find(plain, found), DecodedObjectCache::kNoRow);
    std::int32_t plainRow = cache.insert(plain, object, false);
    object.typeCode = 12;
    EXPECT_EQ(cache.find(merged, found), DecodedObjectCache::kNoRow);
    std::int32_t mergedRow = cache.insert(merged, object, false);
    CachedLeaf leaf;
    EXPECT_FALSE(cache.find(merged, leaf));

    EXPECT_EQ(cache.find(plain, found), plainRow);
    EXPECT_EQ(found.typeCode, 11);
    EXPECT_EQ(cache.find(merged, found), mergedRow);
    EXPECT_EQ(found.typeCode, 12);
    expectLeafPoints(cache, plain, 2);
}

TEST(DecodedObjectCacheTest, DroppingTheLastRowLeavesTheCacheAsItWas) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    addLeaf(cache, 0x40, 3, 0);
    std::uint32_t rows = cache.rowCount(), points = cache.pointCount(), bytes = cache.indexBytes();

    // Same bucket as the first row: the chain head moves and comes back.
    os::Point* p = nullptr;
    ASSERT_TRUE(cache.addRow(0x1040, 5, p));
    ASSERT_NE(cache.allocBlock(1, 10), nullptr);
    cache.dropLastRow();
    EXPECT_EQ(cache.rowCount(), rows);
    EXPECT_EQ(cache.pointCount(), points);
    EXPECT_EQ(cache.indexBytes(), bytes);
    CachedLeaf leaf;
    EXPECT_FALSE(cache.find(0x1040, leaf));
    expectLeafPoints(cache, 0x40, 3);
    // The next row starts where the dropped one did and links to the old head.
    addLeaf(cache, 0x2040, 1, 0);
    EXPECT_EQ(cache.row(1).firstPoint(), 3u);
    EXPECT_EQ(cache.row(1).next(), 0u);

    // Shrinking gives the last points back to the pool.
    ASSERT_TRUE(cache.addRow(0x50, 6, p));
    cache.shrinkLastRow(4);
    EXPECT_EQ(cache.pointCount(), 6u);
    EXPECT_EQ(cache.row(2).pointSlots, 2);
}

TEST(DecodedObjectCacheTest, ALevelChangeEmptiesTheCache) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    ClipContext frame(os::Rect{0, 0, 100, 100});
    cache.beginLevel(frame, 3);
    for (std::uint32_t i = 0; i < 5; ++i) addLeaf(cache, i * 8, 2, 0);
    DecodedObject object;
    object.pointCount = 2;
    std::int32_t group = cache.insert(77, object, true);
    ASSERT_NE(cache.allocBlock(group, 6), nullptr);

    cache.beginLevel(frame, 3);
    EXPECT_EQ(cache.rowCount(), 6u);

    cache.beginLevel(frame, 4);
    EXPECT_EQ(cache.level(), 4);
    EXPECT_EQ(cache.rowCount(), 0u);
    EXPECT_EQ(cache.pointCount(), 0u);
    EXPECT_EQ(cache.indexBytes(), 0u);
    CachedLeaf leaf;
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_FALSE(cache.find(i * 8, leaf));
    EXPECT_EQ(cache.find(77, object), DecodedObjectCache::kNoRow);
    // Rows of the new level start in empty chains.
    addLeaf(cache, 0, 1, 0);
    EXPECT_EQ(cache.row(0).next(), DecodedObjectCache::kEmpty);
}

// Rows are unit squares at x = 0, 10, 20, 30; the view is moved to show
// some of them.
TEST(DecodedObjectCacheTest, CompactsOnlyWhenFewerThanHalfAreInView) {
    struct Case {
        const char* name;
        os::Rect clip;
        bool label;
        bool dual;
        std::uint32_t rowsAfter;
    };
    const Case cases[] = {
        {"all in view", {-5, -5, 35, 5}, false, false, 4},
        {"exactly half", {-5, -5, 15, 5}, false, false, 4},
        {"one of four", {-5, -5, 5, 5}, false, false, 1},
        {"none", {100, 100, 200, 200}, false, false, 0},
        {"label pass", {-5, -5, 5, 5}, true, false, 4},
        {"two-rectangle clip", {-5, -5, 5, 5}, false, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedObjectCache cache;
        ASSERT_TRUE(cache.init());
        ClipContext frame(os::Rect{-5, -5, 35, 5});
        cache.beginLevel(frame, 1);
        for (std::uint32_t i = 0; i < 4; ++i) addLeaf(cache, i, 2, static_cast<std::int32_t>(i * 10));
        frame.setClip(c.clip);
        frame.label = c.label;
        frame.dual = c.dual;
        cache.beginLevel(frame, 1);
        EXPECT_EQ(cache.rowCount(), c.rowsAfter);
        EXPECT_EQ(cache.pointCount(), 2 * c.rowsAfter);
    }
}

TEST(DecodedObjectCacheTest, CompactionKeepsTheRowsInViewWhole) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    ClipContext frame(os::Rect{0, 0, 1000, 10});
    cache.beginLevel(frame, 2);
    // Ten leaves and two group objects with index blocks; the view then
    // keeps leaves 1, 4 and the second group object.
    for (std::uint32_t i = 0; i < 10; ++i) {
        addLeaf(cache, i * 4096 + 9, i + 1, static_cast<std::int32_t>(i * 10));
        std::uint16_t* block = cache.allocBlock(static_cast<std::int32_t>(i), 4);
        ASSERT_NE(block, nullptr);
        block[0] = static_cast<std::uint16_t>(i);
        block[1] = 0;
    }
    for (std::int32_t g = 0; g < 2; ++g) {
        DecodedObject object;
        object.pointCount = 2;
        object.height = 3;
        std::int32_t row = cache.insert(static_cast<std::uint32_t>(500 + g), object, true);
        object.points[0] = {g, g};
        object.box = os::Rect{200 + 100 * g, 0, 201 + 100 * g, 1};
        object.labelOffset = 60 + static_cast<std::uint32_t>(g);
        cache.updateRow(row, object);
        std::uint16_t* block = cache.allocBlock(row, 8);
        block[0] = 1;  // one vertex number
        block[1] = 9;  // ... that is 9
        block[2] = 3;  // one part of three vertices
        block[3] = 0;
    }
    // Leaves 1 and 4 and the second group object stay in view: 3 of 12.
    frame.shown = {10, 40, 300};
    frame.setClip(os::Rect{10, 0, 300, 1});
    cache.beginLevel(frame, 2);

    ASSERT_EQ(cache.rowCount(), 3u);
    EXPECT_EQ(cache.pointCount(), 2u + 5u + 3u);
    expectLeafPoints(cache, 1 * 4096 + 9, 2);
    expectLeafPoints(cache, 4 * 4096 + 9, 5);
    CachedLeaf leaf;
    EXPECT_FALSE(cache.find(0 * 4096 + 9, leaf));
    ASSERT_TRUE(cache.find(4 * 4096 + 9, leaf));
    ASSERT_NE(leaf.indexBlock, nullptr);
    EXPECT_EQ(leaf.indexBlock[0], 4);
    EXPECT_EQ(leaf.indexBlock[1], 4);

    DecodedObject object;
    EXPECT_EQ(cache.find(500, object), DecodedObjectCache::kNoRow);
    ASSERT_EQ(cache.find(501, object), 2);
    EXPECT_EQ(object.points[0], (os::Point{1, 1}));
    EXPECT_EQ(object.labelOffset, 61u);
    ASSERT_NE(object.vertexList, nullptr);
    EXPECT_EQ(object.vertexList[0], 1);
    EXPECT_EQ(object.vertexList[1], 9);
    ASSERT_NE(object.partList, nullptr);
    EXPECT_EQ(object.partList[0], 3);
    // Two leaf blocks of a length and two entries, one group block of a
    // length and four.
    EXPECT_EQ(cache.indexBytes(), 2 * 2u * (1 + 2) + 2u * (1 + 4));
    EXPECT_EQ(cache.slotCount(), 4096u);
}

TEST(DecodedObjectCacheTest, TheBudgetCountsCapacityAndFreesByCompaction) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    ClipContext frame(os::Rect{0, 0, 100000, 10});
    cache.beginLevel(frame, 5);

    // A request that would take the capacity past the budget fails and
    // changes nothing.
    os::Point* points = nullptr;
    ASSERT_TRUE(cache.addRow(1, 0xFFFF, points));
    EXPECT_FALSE(cache.addRow(2, 30000, points));
    EXPECT_EQ(cache.rowCount(), 1u);
    EXPECT_EQ(cache.pointCount(), 0xFFFFu);
    EXPECT_LE(cache.budgetBytesHeld(), DecodedObjectCache::kBudgetBytes);
    CachedLeaf big;
    EXPECT_FALSE(cache.find(2, big));
    EXPECT_TRUE(cache.find(1, big));
    cache.dropLastRow();
    EXPECT_EQ(cache.pointCount(), 0u);

    // Fill with rows of 50 points until the budget refuses.
    std::uint32_t offset = 0;
    while (cache.addRow(offset, 50, points)) {
        cache.fillRow(1, 0, false, false, 0,
                      os::Rect{static_cast<std::int32_t>(offset), 0, static_cast<std::int32_t>(offset) + 1,
                               1},
                      -1);
        ++offset;
        ASSERT_LE(cache.budgetBytesHeld(), DecodedObjectCache::kBudgetBytes);
        ASSERT_LT(offset, 100000u);
    }
    const std::uint32_t full = cache.rowCount();
    EXPECT_EQ(full, offset);
    EXPECT_GT(full * (48u + 50u * 8u), DecodedObjectCache::kBudgetBytes - 48u - 50u * 8u);
    EXPECT_EQ(cache.pointCount(), full * 50);
    EXPECT_FALSE(cache.reserve(50));
    EXPECT_EQ(cache.rowCount(), full);
    // A small request may still fit.
    EXPECT_EQ(cache.reserve(0), (full + 1) * 48u + full * 50u * 8u <= DecodedObjectCache::kBudgetBytes);

    // The view moves to the first tenth: the rest is thrown out and new
    // rows fit again.
    frame.setClip(os::Rect{0, 0, static_cast<std::int32_t>(full / 10), 1});
    cache.beginLevel(frame, 5);
    EXPECT_LE(cache.rowCount(), full / 10 + 1);
    EXPECT_TRUE(cache.addRow(offset, 50, points));
    CachedLeaf leaf;
    EXPECT_TRUE(cache.find(offset, leaf));
    ASSERT_TRUE(cache.find(0, leaf));
    EXPECT_EQ(leaf.pointCount, 50u);
}

// The label and draw sides of a group object row.
TEST(DecodedObjectCacheTest, GroupRowsReadBackAsEachSideWrote) {
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());

    // get with no row leaves the object alone.
    DecodedObject untouched;
    untouched.typeCode = 99;
    untouched.pointCount = 5;
    EXPECT_FALSE(cache.get(DecodedObjectCache::kNoRow, untouched));
    EXPECT_EQ(untouched.typeCode, 99);
    EXPECT_EQ(untouched.pointCount, 5u);
    cache.updateRow(DecodedObjectCache::kNoRow, untouched);
    cache.updateRowForDraw(DecodedObjectCache::kNoRow, untouched);
    EXPECT_EQ(cache.rowCount(), 0u);

    // An area inserted with the extra slot for its label anchor.
    DecodedObject area;
    area.typeCode = 0x2C;
    area.geometryClass = 6;
    area.pointCount = 4;
    area.style = 0x1234;
    area.box = os::Rect{1, 2, 3, 4};
    std::int32_t areaRow = cache.insertForDraw(0x100, area, true);
    ASSERT_EQ(areaRow, 0);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(area.points[i], (os::Point{0, 0}));
    DecodedObject read;
    ASSERT_TRUE(cache.get(areaRow, read));
    EXPECT_EQ(read.box, (os::Rect{0, 0, 0, 0}));
    EXPECT_EQ(read.nameIndex, -1);
    EXPECT_EQ(read.pointCount, 4u);
    EXPECT_EQ(read.geometryClass, 6);
    EXPECT_EQ(read.style, 0x1234);
    EXPECT_FALSE(cache.row(areaRow).used());
    area.box = os::Rect{1, 2, 3, 4};
    area.labelOffset = 0x0FEDCBA;
    area.nameIndex = 17;
    area.numberFlag = true;
    cache.updateRowForDraw(areaRow, area);
    DecodedObject drawn;
    EXPECT_EQ(cache.findForDraw(0x100, drawn), areaRow);
    EXPECT_EQ(drawn.pointCount, 4u);
    EXPECT_EQ(drawn.box, (os::Rect{1, 2, 3, 4}));
    EXPECT_EQ(drawn.labelOffset, 0x0FEDCBAu);
    EXPECT_EQ(drawn.nameIndex, 17);
    EXPECT_TRUE(drawn.numberFlag);
    EXPECT_EQ(drawn.geometryClass, 6);
    EXPECT_TRUE(cache.row(areaRow).used());

    // A line row: z-row in the class bits, every slot a point, one-way kept.
    DecodedObject line;
    line.typeCode = 4;
    line.height = DecodedObjectCache::kLineRowHeight;
    line.zRow = 9;
    line.geometryClass = 1;
    line.oneWay = true;
    line.pointCount = 7;
    std::int32_t lineRow = cache.insertForDraw(0x200, line, false);
    ASSERT_EQ(lineRow, 1);
    DecodedObject lineRead;
    lineRead.numberFlag = true;
    EXPECT_EQ(cache.findForDraw(0x200, lineRead), lineRow);
    EXPECT_EQ(lineRead.pointCount, 7u);
    EXPECT_EQ(lineRead.zRow, 9);
    EXPECT_TRUE(lineRead.oneWay);
    EXPECT_TRUE(lineRead.numberFlag);  // not a line row's business
    EXPECT_EQ(lineRead.partList, nullptr);
    line.zRow = 3;
    line.oneWay = false;
    line.labelOffset = 55;
    cache.updateRowForDraw(lineRow, line);
    EXPECT_EQ(cache.findForDraw(0x200, lineRead), lineRow);
    EXPECT_EQ(lineRead.zRow, 3);
    EXPECT_FALSE(lineRead.oneWay);
    EXPECT_EQ(lineRead.labelOffset, 0u);

    // The label side writes the label offset and keeps the class.
    DecodedObject label;
    ASSERT_EQ(cache.find(0x100, label), areaRow);
    label.labelOffset = 12;
    label.nameIndex = 3;
    cache.updateRow(areaRow, label);
    ASSERT_EQ(cache.find(0x100, label), areaRow);
    EXPECT_EQ(label.labelOffset, 12u);
    EXPECT_EQ(label.nameIndex, 3);
    EXPECT_EQ(label.geometryClass, 6);
}

TEST(DecodedObjectCacheTest, IndexBlocksHoldTheVertexAndPartLists) {
    struct Case {
        const char* name;
        std::uint8_t height;
        std::vector<std::uint16_t> entries;
        std::vector<std::uint16_t> vertices;  // count-prefixed; empty: none
        std::vector<std::uint16_t> parts;     // empty: none
    };
    const Case cases[] = {
        {"flat area", 0, {3, 4, 0}, {}, {3, 4, 0}},
        {"raised area", 12, {2, 5, 6, 4, 0}, {2, 5, 6}, {4, 0}},
        {"raised, count past its block", 12, {7, 1, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedObjectCache cache;
        ASSERT_TRUE(cache.init());
        DecodedObject object;
        object.height = c.height;
        object.pointCount = 4;
        std::int32_t row = cache.insert(1, object, false);
        // A longer block, then cut to what was used.
        auto bytes = static_cast<std::uint32_t>(c.entries.size() * 2);
        std::uint16_t* block = cache.allocBlock(row, bytes + 20);
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < c.entries.size(); ++i) block[i] = c.entries[i];
        cache.shrinkBlock(row, bytes);
        EXPECT_EQ(cache.indexBytes(), 2 + bytes);
        DecodedObject read;
        ASSERT_EQ(cache.find(1, read), row);
        if (c.vertices.empty()) {
            EXPECT_EQ(read.vertexList, nullptr);
        } else {
            ASSERT_NE(read.vertexList, nullptr);
            EXPECT_EQ(std::vector<std::uint16_t>(read.vertexList, read.vertexList + c.vertices.size()),
                      c.vertices);
        }
        if (c.parts.empty()) {
            EXPECT_EQ(read.partList, nullptr);
        } else {
            ASSERT_NE(read.partList, nullptr);
            EXPECT_EQ(std::vector<std::uint16_t>(read.partList, read.partList + c.parts.size()), c.parts);
        }
    }
}

}  // namespace
}  // namespace map
