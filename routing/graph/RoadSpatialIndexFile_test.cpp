/*
 * Checks the road index reader against bytes made by the map file writer. A test describes a tree,
 * the writer turns it into bytes, and a SpatialIndex reads the header from a stream when it is
 * constructed; each query is then handed a stream over the same bytes again. An area query answers
 * in one call. A nearest search keeps its queue in the index: nearestStart begins it, nearestNext
 * takes batches from it, and topKey gives the nearest waiting distance, or 4294967296.0f when
 * nothing waits. Ids are appended to the caller's vector, so tests clear it where they want one
 * batch alone.
 */
#include "routing/graph/RoadSpatialIndexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "map/MapExceptions.h"
#include "mapwriter/RoadSpatialIndexWriter.h"

namespace routing {
namespace {

namespace w = map::writer;
using Ids = std::vector<std::uint32_t>;

// The searches and the distances computed beside them share this factor; different ones could
// break the exact float comparisons below.
constexpr std::int32_t kCos = 0x8000;

// The index bytes and a stream over them, as a map section hands them out.
struct IndexBytes {
    explicit IndexBytes(const w::RoadIndexDescription& d) : written(w::writeRoadSpatialIndex(d)) {}
    explicit IndexBytes(std::vector<std::uint8_t> bytes) { written.bytes = std::move(bytes); }
    // Each call gives a new stream over the start of the bytes. It is handed a raw pointer into
    // written, so the tests keep the IndexBytes alive while the stream is read.
    os::CMemoryInputStream stream() const {
        return os::CMemoryInputStream(written.bytes.data(), static_cast<std::uint32_t>(written.bytes.size()));
    }
    w::WrittenRoadIndex written;
};

w::RoadIndexEntry items(w::IndexBox box, Ids ids) {
    w::RoadIndexEntry e;
    e.box = box;
    e.ids = std::move(ids);
    return e;
}

w::RoadIndexEntry child(w::IndexBox box, std::vector<w::RoadIndexEntry> entries) {
    w::RoadIndexEntry e;
    e.item = false;
    e.box = box;
    e.children = std::move(entries);
    return e;
}

// Opens its own stream and index, so a nearest search under way in a caller's index is not
// disturbed.
Ids everything(const IndexBytes& bytes) {
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    SpatialQuery all(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    Ids out;
    index.queryArea(s, all, out);
    return out;
}

TEST(RoadSpatialIndexFileTest, HeaderWithAndWithoutTheTag) {
    w::RoadIndexDescription d;
    d.root = {items({10, 20, 30, 40}, {5, 6})};
    d.itemBoxes = true;
    d.root[0].idBoxes = {{10, 20, 12, 22}, {28, 38, 30, 40}};
    // Five different widths, so a reader that mixed up two header fields would fail the checks
    // below.
    d.idWidth = 9;
    d.countWidth = 3;
    d.childXWidthBits = 4;
    d.childYWidthBits = 5;
    d.skipWidth = 6;
    {
        IndexBytes bytes(d);
        os::CMemoryInputStream s = bytes.stream();
        SpatialIndex index(s);
        EXPECT_EQ(index.format(), 1u);
        EXPECT_TRUE(index.itemBoxes());
        EXPECT_EQ(index.itemCount(), 2u);
        EXPECT_EQ(index.idWidth(), 9);
        EXPECT_EQ(index.countWidth(), 3);
        EXPECT_EQ(index.childXWidth(), 4);
        EXPECT_EQ(index.childYWidth(), 5);
        EXPECT_EQ(index.skipWidth(), 6);
        // Counted in bits: 64 for the tag and format word, 32 for the item count, 40 for five
        // width bytes and 1 for the item box flag, so the root node starts at bit 137.
        EXPECT_EQ(index.rootOffset(), 64u + 32 + 40 + 1);
        EXPECT_EQ(everything(bytes), (Ids{5, 6}));
    }
    // Without the tag the section is read from its first byte, the format
    // is 0 and item boxes are off, whatever the next bit says.
    d.tag = false;
    d.format = 0;
    IndexBytes bytes(d);
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    EXPECT_EQ(index.format(), 0u);
    EXPECT_FALSE(index.itemBoxes());
    EXPECT_EQ(index.rootOffset(), 32u + 40);
    EXPECT_EQ(everything(bytes), (Ids{5, 6}));
}

TEST(RoadSpatialIndexFileTest, AnEmptyIndexAnswersNothingAndReadsNoFurther) {
    // Only the item count is there: nothing behind it may be read.
    IndexBytes bytes(std::vector<std::uint8_t>{'Y', 'R', 'R', 'T', 1, 0, 0, 0, 0, 0, 0, 0});
    // The twelve bytes are the tag, format 1 and an item count of 0. The width bytes that
    // otherwise follow are absent, so a reader that went on to them would run off the end.
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    EXPECT_EQ(index.itemCount(), 0u);
    Ids out;
    SpatialQuery all(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_EQ(index.queryArea(s, all, out), 0u);
    EXPECT_EQ(index.nearestStart(s, os::Point{0, 0}, kCos, out), 0u);
    EXPECT_EQ(index.nearestNext(s, -1.0f, out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(index.topKey(), 4294967296.0f);
}

TEST(RoadSpatialIndexFileTest, RectangleQueriesTakeTouchingBoxesAndItemBoxes) {
    w::RoadIndexDescription d;
    d.itemBoxes = true;
    w::RoadIndexEntry a = items({0, 0, 100, 100}, {1, 2});
    a.idBoxes = {{0, 0, 10, 10}, {90, 90, 100, 100}};
    w::RoadIndexEntry b = items({200, 0, 300, 50}, {3});
    b.idBoxes = {{200, 0, 300, 50}};
    d.root = {child({0, 0, 300, 100}, {a, b})};
    IndexBytes bytes(d);
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    struct Case {
        os::Rect rect;
        Ids ids;
    };
    // The third rectangle lies inside a but between its two item boxes, so meeting the entry's box
    // is not enough. The fourth overlaps a as well, but only item box 2, between x 95 and 100; its
    // right edge touches b at x 200, so it takes 2 and 3. The last starts one unit past the right
    // edge at 300.
    const Case cases[] = {
        {os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), {1, 2, 3}},
        // Touches item box 1 at its corner; meets entry a but not box 2.
        {os::Rect(-5, -5, 0, 0), {1}},
        {os::Rect(50, 50, 60, 60), {}},
        {os::Rect(95, 0, 200, 95), {2, 3}},
        {os::Rect(301, 0, 400, 100), {}},
    };
    for (const Case& c : cases) {
        Ids out;
        SpatialQuery q(c.rect);
        EXPECT_EQ(index.queryArea(s, q, out), c.ids.size());
        EXPECT_EQ(out, c.ids) << c.rect.x0 << "," << c.rect.y0;
    }
    // The empty rectangle takes nothing.
    Ids out;
    SpatialQuery none;
    EXPECT_EQ(index.queryArea(s, none, out), 0u);
    // A nearest search hands out an item entry's ids without their boxes.
    EXPECT_EQ(index.nearestStart(s, os::Point{-50, 50}, kCos, out), 0u);
    // The point is 50 units left of the child box, so the start found nothing enclosing it. This
    // call gets through the child to a, which is nearer than b, and 1 and 2 come out together
    // although their own boxes lie at different distances.
    EXPECT_EQ(index.nearestNext(s, -1.0f, out), 2u);
    EXPECT_EQ(out, (Ids{1, 2}));
}

// Entries whose boxes enclose the point come at once in node order; the
// rest wait, nearest first, and of two at one distance the later one.
TEST(RoadSpatialIndexFileTest, NearestSearchOrderAndTies) {
    w::RoadIndexDescription d;
    d.root = {
        items({0, 0, 10, 10}, {1}),
        items({5, 5, 20, 20}, {2}),
        // 30 units east and 30 units north of the point: a tie.
        items({38, 0, 40, 8}, {3}),
        items({0, 38, 8, 40}, {4}),
        child({100, 100, 200, 200}, {items({100, 100, 110, 110}, {5}), items({190, 190, 200, 200}, {6})}),
    };
    IndexBytes bytes(d);
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    const SpatialQuery at(os::Point{8, 8}, kCos);
    // From (8, 8) one gap is 30 along x and the other 30 along y. The expected order tests the tie
    // rule only if both give the same float, so the test stops here otherwise.
    ASSERT_EQ(at.distance(os::Rect(38, 0, 40, 8)), at.distance(os::Rect(0, 38, 8, 40)));
    Ids out;
    EXPECT_EQ(index.nearestStart(s, os::Point{8, 8}, kCos, out), 2u);
    EXPECT_EQ(out, (Ids{1, 2}));
    std::vector<Ids> batches;
    for (;;) {
        out.clear();
        const float before = index.topKey();
        const std::uint32_t n = index.nearestNext(s, -1.0f, out);
        // A call that returns 0 is not the end by itself; the loop stops only when the queue was
        // already empty before the call.
        if (n == 0 && out.empty() && before == 4294967296.0f) break;
        if (n != 0) batches.push_back(out);
    }
    // Id 4 stands after 3 in the node and so wins the tie.
    EXPECT_EQ(batches, (std::vector<Ids>{{4}, {3}, {5}, {6}}));
}

TEST(RoadSpatialIndexFileTest, NearestNextStopsAtAPositiveLimit) {
    w::RoadIndexDescription d;
    d.root = {items({0, 0, 1, 1}, {1}), items({1000, 0, 1001, 1}, {2}), items({5000, 0, 5001, 1}, {3})};
    IndexBytes bytes(d);
    os::CMemoryInputStream s = bytes.stream();
    SpatialIndex index(s);
    // Seen from (-100, 0), the nearest points of the first two boxes are (0, 0) and (1000, 0), so
    // near and far match the keys under which ids 1 and 2 wait.
    const float near = os::geo::distanceWithCos(os::Point{-100, 0}, os::Point{0, 0}, kCos);
    const float far = os::geo::distanceWithCos(os::Point{-100, 0}, os::Point{1000, 0}, kCos);
    Ids out;
    EXPECT_EQ(index.nearestStart(s, os::Point{-100, 0}, kCos, out), 0u);
    EXPECT_EQ(index.topKey(), near);
    // Not strictly nearer than the limit: no batch, the queue stays.
    EXPECT_EQ(index.nearestNext(s, near, out), 0u);
    EXPECT_EQ(index.topKey(), near);
    EXPECT_EQ(index.nearestNext(s, near + 1, out), 1u);
    EXPECT_EQ(out, (Ids{1}));
    out.clear();
    EXPECT_EQ(index.nearestNext(s, far, out), 0u);
    // A limit of 0 or below is no limit.
    EXPECT_EQ(index.nearestNext(s, 0.0f, out), 1u);
    EXPECT_EQ(index.nearestNext(s, -1.0f, out), 1u);
    EXPECT_EQ(out, (Ids{2, 3}));
    EXPECT_EQ(index.nearestNext(s, -1.0f, out), 0u);
}

// Over a laid-out quadtree, a nearest search hands out every id once, by
// non-decreasing distance of its box.
TEST(RoadSpatialIndexFileTest, NearestSearchOverAQuadtreeVisitsEveryItemNearestFirst) {
    // The seed is fixed, but the standard leaves the distributions' algorithm to the library, so
    // the boxes may differ between platforms. The checks hold for whatever boxes come out.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> coordinate(-5000, 5000);
    std::uniform_int_distribution<std::int32_t> size(0, 300);
    std::vector<w::RoadIndexItem> all;
    for (std::uint32_t id = 0; id < 300; ++id) {
        const std::int32_t x = coordinate(random), y = coordinate(random);
        all.push_back({id, {x, y, x + size(random), y + size(random)}});
    }
    for (bool boxes : {false, true}) {
        // Laid out with 1, the index gives one id per batch, which the distance check needs
        // because it looks at out[0] only.
        IndexBytes bytes(w::layoutRoadIndex(all, 1, boxes));
        EXPECT_EQ(everything(bytes).size(), all.size());
        os::CMemoryInputStream s = bytes.stream();
        SpatialIndex index(s);
        const os::Point p{123, -456};
        Ids out;
        index.nearestStart(s, p, kCos, out);
        Ids seen = out;
        float previous = 0;
        while (index.topKey() < 4294967296.0f) {
            out.clear();
            if (index.nearestNext(s, -1.0f, out) == 0) continue;
            ASSERT_EQ(out.size(), 1u);
            const w::IndexBox& b = all[out[0]].box;
            const float distance = SpatialQuery(p, kCos).distance(os::Rect(b[0], b[1], b[2], b[3]));
            EXPECT_GE(distance, previous);
            previous = distance;
            seen.push_back(out[0]);
        }
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(seen.size(), all.size());
        for (std::uint32_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
    }
}

// Damaged indexes end in the map format error, never in reading past the
// index or recursing without end.
TEST(RoadSpatialIndexFileTest, DamagedIndexesAreRejected) {
    auto base = [] {
        w::RoadIndexDescription d;
        d.root = {items({0, 0, 100, 100}, {1}),
                  child({200, 200, 300, 300},
                        {items({200, 200, 210, 210}, {2}), items({250, 250, 300, 300}, {3})})};
        return d;
    };
    auto chain = [](std::uint32_t depth) {
        w::RoadIndexDescription d;
        w::RoadIndexEntry e = items({0, 0, 15, 15}, {1});
        for (std::uint32_t i = 0; i < depth; ++i) e = child({0, 0, 15, 15}, {e});
        d.root = {e};
        return d;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        w::RoadIndexDescription d = base();
        // The value needs 21 bits, so the skip field is widened to 24 for it to survive writing.
        // The target then lies far behind the few bytes of this index.
        d.root[1].skip = 1u << 20;
        d.skipWidth = 24;
        cases.push_back({"child beyond the index", w::writeRoadSpatialIndex(d).bytes});
    }
    {
        w::RoadIndexDescription d = base();
        d.root[1].childXWidth = 33;
        d.childXWidthBits = 6;
        cases.push_back({"child wider than its parent", w::writeRoadSpatialIndex(d).bytes});
    }
    cases.push_back({"too deep a tree", w::writeRoadSpatialIndex(chain(SpatialIndex::kMaxDepth + 1)).bytes});
    {
        w::RoadIndexDescription d = base();
        // A node ends at the entry that carries this mark; without it the reader would go on into
        // whatever follows.
        d.root[1].lastBit = false;
        cases.push_back({"a node without its last entry", w::writeRoadSpatialIndex(d).bytes});
    }
    {
        w::RoadIndexDescription d = base();
        d.root[0].count = 1000;
        d.countWidth = 10;
        cases.push_back({"ids beyond the index", w::writeRoadSpatialIndex(d).bytes});
    }
    {
        std::vector<std::uint8_t> bytes = w::writeRoadSpatialIndex(base()).bytes;
        bytes[8 + 4] = 33;  // the id width
        cases.push_back({"a width above 32", bytes});
        cases.push_back({"a short header", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 14)});
        cases.push_back({"a tag without its format word", {'Y', 'R', 'R', 'T', 1}});
    }
    {
        // Both children of every level point at the same node: a walk
        // would read the innermost node 2^40 times.
        const w::IndexBox box{0, 0, 15, 15};
        std::vector<w::RoadIndexEntry> node = {items(box, {1})};
        for (int level = 0; level < 40; ++level) {
            w::RoadIndexEntry again = child(box, {items(box, {2})});
            // Skip 0 replaces the distance to the node that again was given and leads to its
            // sibling's node instead.
            again.skip = 0;
            node = {child(box, node), again};
        }
        w::RoadIndexDescription d;
        d.root = node;
        cases.push_back({"children sharing a node", w::writeRoadSpatialIndex(d).bytes});
    }
    for (const Case& c : cases) {
        IndexBytes bytes(c.bytes);
        // Stream and index are made inside, so an error thrown while the header is read counts
        // too. Whichever step meets the damage first ends the run.
        auto run = [&] {
            os::CMemoryInputStream s = bytes.stream();
            SpatialIndex index(s);
            Ids out;
            SpatialQuery all(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
            index.queryArea(s, all, out);
            index.nearestStart(s, os::Point{1, 1}, kCos, out);
            while (index.topKey() < 4294967296.0f) index.nearestNext(s, -1.0f, out);
        };
        EXPECT_THROW(run(), map::MapFormatException) << c.what;
    }
    // As deep as the limit allows is fine.
    EXPECT_EQ(everything(IndexBytes(chain(SpatialIndex::kMaxDepth))), (Ids{1}));
}

}  // namespace
}  // namespace routing
