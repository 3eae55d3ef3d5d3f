/*
 * Runs rings and stores through tables of small outlines whose results can be worked out by hand,
 * then through random ones. Outlines are plain coordinate pairs; helpers turn them into points on
 * the way in and turn rings back into pairs for comparison. Where a glued ring starts depends on
 * the edge it was glued at, so the tables of glued shapes are compared after rotation to a common
 * start. The consistency check derives edge lists and bounds from the points alone, independently
 * of the ring's own bookkeeping. The memory tests keep the refusing heap inside a block, because
 * later steps have to allocate again.
 */
#include "render/labels/AreaPolygonStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "base/testing/RefusingHeap.h"

namespace render {

namespace {

using XY = std::pair<std::int32_t, std::int32_t>;
using Outline = std::vector<XY>;

// The two ends of the coordinate range: kMax - kMin is 4294967295, which does not fit 32 bits, so
// outlines using both exercise the widened arithmetic.
constexpr std::int32_t kMax = INT32_MAX;
constexpr std::int32_t kMin = INT32_MIN;

std::vector<os::Point> toPoints(const Outline& outline) {
    std::vector<os::Point> points;
    for (const XY& p : outline) points.push_back(os::Point{p.first, p.second});
    return points;
}

// Keeps the ring's own starting point and direction, so comparing the result directly also checks
// where the ring begins.
Outline outlineOf(const AreaRing& ring) {
    Outline out;
    for (const os::Point& p : ring.points()) out.emplace_back(p.x, p.y);
    return out;
}

// The same ring whatever point it starts from: rotated to its smallest point.
Outline canonical(Outline o) {
    // Pairs compare by x, then y: {10,0}, {10,10}, {0,10}, {0,0} becomes {0,0}, {10,0}, {10,10},
    // {0,10}. The direction is not evened out, so a ring running the wrong way round still
    // compares unequal.
    if (!o.empty()) std::rotate(o.begin(), std::min_element(o.begin(), o.end()), o.end());
    return o;
}

std::vector<std::uint32_t> toVector(const os::Vector<std::uint32_t>& v) {
    return std::vector<std::uint32_t>(v.begin(), v.end());
}

// AreaRing cannot be copied; returning it works because the object is constructed directly in the
// caller's variable. The local points may go at the end, since the ring has stored its own.
AreaRing makeRing(const Outline& outline, std::int32_t key = 1,
                  const os::String& name = os::String(u"Lake")) {
    const std::vector<os::Point> points = toPoints(outline);
    return AreaRing(points.data(), static_cast<std::uint32_t>(points.size()), key, name);
}

bool add(AreaPolygonStore& store, const Outline& outline, std::int32_t key = 1,
         const char16_t* name = u"Lake") {
    const std::vector<os::Point> points = toPoints(outline);
    // An empty outline may hand over a null pointer with count 0, which the ring's constructor
    // accepts; the piece is then dropped for having fewer than 3 points.
    return store.addPiece(points.data(), static_cast<std::uint32_t>(points.size()), key, os::String(name));
}

// Lists the rings in the store's order, which is the order of arrival: a piece that was glued on
// arrival has no entry of its own.
std::vector<Outline> ringsIn(const AreaPolygonStore& store) {
    std::vector<Outline> rings;
    for (std::uint32_t i = 0; i < store.ringCount(); ++i) rings.push_back(outlineOf(store.ring(i)));
    return rings;
}

// What every ring keeps true: 0 or at least 3 points, no point repeated by
// its successor, both edge lists naming exactly the straight edges (the one
// closing the ring included), and bounds that are the points' extent.
void expectConsistent(const AreaRing& ring) {
    // The assertion below leaves only this helper, not the calling test. An empty ring passes: the
    // loop does not run, so at(), which needs a point to wrap around, is not called, and the
    // bounds are compared with the default rectangle.
    const std::uint32_t n = ring.pointCount();
    ASSERT_TRUE(n == 0 || n >= 3) << n;
    std::vector<std::uint32_t> vertical, horizontal;
    os::Rect bounds;
    for (std::uint32_t k = 0; k < n; ++k) {
        const os::Point& p = ring.at(k);
        // For the last k this wraps to the first point, which brings the closing edge into both
        // expected lists.
        const os::Point& q = ring.at(k + 1);
        EXPECT_FALSE(p == q) << "repeated point at " << k;
        if (p.x == q.x) vertical.push_back(k);
        if (p.y == q.y) horizontal.push_back(k);
        bounds.extendByPoint(p);
    }
    EXPECT_EQ(toVector(ring.verticalEdges()), vertical);
    EXPECT_EQ(toVector(ring.horizontalEdges()), horizontal);
    EXPECT_TRUE(ring.bounds() == bounds);
}

// Already in the direction the constructor keeps: the only nonzero term of its orientation sum is
// (0 - 10) * (10 + 10) = -200, and only a positive sum reverses the points.
const Outline kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The expected outlines are compared without rotation, because which corner comes first is part of
// what is tested.
TEST(AreaRing, BuildsFromAPieceDroppingWhatAddsNothing) {
    struct Case {
        const char* what;
        Outline piece;
        Outline expected;
    };
    // The reversed square sums to 10 * (10 + 10) = 200, so it is read from its last point, {10,0},
    // backwards. For the closing border, {0,5} comes first, but its neighbours {0,10} and {0,0}
    // share its x, so it goes. Outlines left with fewer than 3 points must come out wholly empty,
    // not as a stump of one or two.
    const Case cases[] = {
        {"plain square", kSquare, kSquare},
        {"other way round: taken from the last point",
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}},
         {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"repeated point", {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, kSquare},
        {"point inside a horizontal border", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, kSquare},
        {"point inside a vertical border", {{0, 0}, {10, 0}, {10, 4}, {10, 10}, {0, 10}}, kSquare},
        {"point inside the closing border", {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, kSquare},
        {"point on a slanted line is kept",
         {{0, 0}, {5, 5}, {10, 10}, {0, 10}},
         {{0, 0}, {5, 5}, {10, 10}, {0, 10}}},
        // The closing point goes, and the first corner stays.
        {"closed by repeating the first point", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, kSquare},
        {"closed twice", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}}, kSquare},
        {"closed triangle", {{0, 0}, {30, 0}, {0, 30}, {0, 0}}, {{0, 0}, {30, 0}, {0, 30}}},
        {"two distinct points", {{0, 0}, {10, 0}, {10, 0}}, {}},
        {"two points, closed", {{0, 0}, {10, 0}, {0, 0}}, {}},
        {"all on one horizontal line", {{0, 0}, {5, 0}, {10, 0}}, {}},
        {"all on one vertical line", {{3, 0}, {3, 5}, {3, 9}, {3, 2}}, {}},
        {"a single point repeated", {{4, 4}, {4, 4}, {4, 4}}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AreaRing ring = makeRing(c.piece, 7, os::String(u"Park"));
        EXPECT_EQ(outlineOf(ring), c.expected);
        expectConsistent(ring);
        EXPECT_EQ(ring.objectKey(), 7);
        EXPECT_TRUE(ring.name().equals(os::String(u"Park")));
    }
}

TEST(AreaRing, IndexesEveryStraightEdgeByItsStartIncludingTheClosingOne) {
    // Edges 2 and 3, through {4,16}, are slanted and belong in neither list. Edge 4 runs from
    // {0,10} back to {0,0}, so it is found only if the index wraps.
    const AreaRing ring = makeRing({{0, 0}, {10, 0}, {10, 10}, {4, 16}, {0, 10}});
    EXPECT_EQ(toVector(ring.horizontalEdges()), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(toVector(ring.verticalEdges()), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_TRUE(ring.bounds() == os::Rect(0, 0, 10, 16));
    EXPECT_EQ(ring.boundsArea(), 160);
    EXPECT_TRUE(ring.at(5) == ring.at(0));
    EXPECT_TRUE(ring.at(13) == ring.at(3));

    // No points give 0 rather than the product of an empty rectangle's sides. The ring after it
    // has sides of 4294967295, whose product passes INT64_MAX, so the answer stays at that limit.
    EXPECT_EQ(makeRing({}).boundsArea(), 0);
    // Bounds spanning the whole coordinate range in both directions.
    EXPECT_EQ(makeRing({{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}).boundsArea(), INT64_MAX);
}

TEST(AreaRing, AreaCenterIsExactOnlyToTheUnitsOfLargeRings) {
    struct Case {
        const char* what;
        Outline ring;
        os::Point expected;
    };
    // With side 65535 and units of 256, the two nonzero terms weigh 65534 each, and their x sums
    // are 131070 / 256 = 511 and 65535 / 256 = 255. That makes (511 + 255) / 6 = 127 units, or
    // 32512 instead of 32767. Each division rounds toward zero, so changing their order or the
    // thresholds changes these numbers.
    const Case cases[] = {
        {"square", kSquare, {5, 5}},
        {"triangle away from the origin", {{-5, 3}, {25, 3}, {-5, 33}}, {5, 13}},
        {"largest side 65534: units of 1", {{0, 0}, {65534, 0}, {65534, 65534}, {0, 65534}}, {32767, 32767}},
        {"largest side 65535: units of 256",
         {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}},
         {32512, 32512}},
        {"side 100000", {{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}}, {49920, 49920}},
        {"largest side 16777214: units of 256",
         {{0, 0}, {16777214, 0}, {16777214, 16777214}, {0, 16777214}},
         {8388352, 8388352}},
        {"largest side 16777215: units of 1024",
         {{0, 0}, {16777215, 0}, {16777215, 16777215}, {0, 16777215}},
         {8387584, 8387584}},
        {"the whole coordinate range",
         {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}},
         {-1024, -1024}},
        {"no area: three points on a slanted line", {{0, 0}, {10, 10}, {20, 20}}, AreaRing::kNoAreaCenter},
        {"no points", {}, AreaRing::kNoAreaCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not const, since areaCenter stores its result in the ring.
        AreaRing ring = makeRing(c.ring);
        const os::Point center = ring.areaCenter();
        EXPECT_EQ(center.x, c.expected.x);
        EXPECT_EQ(center.y, c.expected.y);
        // A found center is now answered from the stored value. A missing one is not remembered,
        // so the second call works it out again and must reach the same answer.
        EXPECT_TRUE(ring.areaCenter() == center);
    }
}

TEST(AreaRing, GluingGrowsTheRingAndEmptiesTheOther) {
    struct Case {
        const char* what;
        Outline ring, other;
        bool glued;
        Outline expected;  // of the first ring, when glued
    };
    // Edges are glued when their joint extent is shorter than their lengths together. Shared in
    // part: y runs 0 to 10 and 5 to 20, an extent of 20 against 10 + 15 = 25, so they glue. End to
    // end: -10 to 0 and 0 to 10 give 20 against 20, so they do not. In the first case {20,0} and
    // {20,10} go in between {10,0} and {10,10}, which then lie inside straight borders and are
    // dropped.
    const Case cases[] = {
        {"shared vertical border",
         kSquare,
         {{10, 10}, {10, 0}, {20, 0}, {20, 10}},
         true,
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"the shared border is the other's closing edge",
         kSquare,
         {{10, 0}, {20, 0}, {20, 10}, {10, 10}},
         true,
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"shared horizontal border",
         kSquare,
         {{0, 10}, {10, 10}, {10, 25}, {0, 25}},
         true,
         {{0, 0}, {10, 0}, {10, 25}, {0, 25}}},
        {"border shared in part",
         kSquare,
         {{10, 5}, {20, 5}, {20, 20}, {10, 20}},
         true,
         {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}},
        {"other inside a longer border",
         {{0, 0}, {10, 0}, {10, 30}, {0, 30}},
         {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
         true,
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 30}, {0, 30}}},
        {"touching at a corner only", kSquare, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, false, {}},
        {"borders on one line meeting end to end",
         kSquare,
         {{10, -10}, {20, -10}, {20, 0}, {10, 0}},
         false,
         {}},
        {"apart", kSquare, {{11, 0}, {20, 0}, {20, 10}, {11, 10}}, false, {}},
        {"overlapping bounds, no straight border shared",
         {{0, 0}, {10, 0}, {0, 10}},
         {{2, 8}, {10, 2}, {10, 10}},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaRing ring = makeRing(c.ring);
        AreaRing other = makeRing(c.other);
        // Taken before the call, because a successful gluing changes the first ring and empties
        // the other.
        const Outline before = outlineOf(ring), otherBefore = outlineOf(other);
        EXPECT_EQ(ring.mergeWith(other), c.glued);
        if (c.glued) {
            EXPECT_EQ(canonical(outlineOf(ring)), canonical(c.expected));
            EXPECT_EQ(other.pointCount(), 0u);
            EXPECT_TRUE(other.verticalEdges().isEmpty() && other.horizontalEdges().isEmpty());
        } else {
            // Compared without rotation: a refused gluing must not even move the starting point.
            EXPECT_EQ(outlineOf(ring), before);
            EXPECT_EQ(outlineOf(other), otherBefore);
        }
        expectConsistent(ring);
        expectConsistent(other);
    }
}

TEST(AreaRing, GluedRingHasTheCenterOfTheWhole) {
    AreaRing ring = makeRing(kSquare);
    // This call matters beyond its check: it stores {5,5} in the ring. Unless gluing resets the
    // stored center, the last check would get {5,5} again instead of the middle of the 30 by 10
    // whole.
    EXPECT_TRUE(ring.areaCenter() == (os::Point{5, 5}));
    AreaRing other = makeRing({{10, 0}, {30, 0}, {30, 10}, {10, 10}});
    ASSERT_TRUE(ring.mergeWith(other));
    EXPECT_TRUE(ring.areaCenter() == (os::Point{15, 5}));
}

// An empty ring has no edges to pair, so the search ends before it asks for a point, which would
// mean wrapping around a count of 0.
TEST(AreaRing, GluingCannotGlueARingToItselfOrAnEmptyOne) {
    AreaRing ring = makeRing(kSquare);
    EXPECT_FALSE(ring.mergeWith(ring));
    AreaRing empty = makeRing({});
    EXPECT_FALSE(ring.mergeWith(empty));
    EXPECT_FALSE(empty.mergeWith(ring));
    EXPECT_EQ(outlineOf(ring), kSquare);
}

// The glued ring needs room for 4 + 2 = 6 points before the straight ones are dropped, more than
// the 4 reserved at construction. The room for all three arrays is obtained before a point moves,
// which is why a refusal can leave both rings whole.
TEST(AreaRing, GluingShortOfMemoryLeavesBothRingsAsTheyWere) {
    AreaRing ring = makeRing(kSquare);
    AreaRing other = makeRing({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_FALSE(ring.mergeWith(other));
        // Shows that the refusal came from memory and not from a failure to find the shared
        // border.
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(outlineOf(ring), kSquare);
    EXPECT_EQ(other.pointCount(), 4u);
    expectConsistent(ring);
    // The same pair glues once memory is back, so the failed try left nothing behind that blocks a
    // later one.
    EXPECT_TRUE(ring.mergeWith(other));
    EXPECT_EQ(outlineOf(ring), (Outline{{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
}

// False covers three outcomes: the piece was dropped, glued into a stored ring, or kept under a
// known key. The rings and keys listed with each case tell them apart.
TEST(AreaPolygonStore, AddPieceReportsOnlyANewKey) {
    struct Piece {
        Outline outline;
        std::int32_t key;
        const char16_t* name;
        bool newKey;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::vector<Outline> rings;
        std::vector<std::int32_t> keys;
    };
    const Outline right = {{10, 10}, {10, 0}, {20, 0}, {20, 10}};
    const Outline corner = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const Case cases[] = {
        {"too few points", {{{{0, 0}, {10, 0}, {10, 0}}, 1, u"Lake", false}}, {}, {}},
        {"on one line", {{{{0, 0}, {0, 5}, {0, 10}}, 1, u"Lake", false}}, {}, {}},
        {"two pieces sharing a border become one ring",
         {{kSquare, 1, u"Lake", true}, {right, 1, u"Lake", false}},
         {{{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
         {1}},
        {"glued through the new piece's closing edge",
         {{kSquare, 1, u"Lake", true}, {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 1, u"Lake", false}},
         {{{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
         {1}},
        {"glued through the stored ring's closing edge",
         {{kSquare, 1, u"Lake", true}, {{{-10, 0}, {0, 0}, {0, 10}, {-10, 10}}, 1, u"Lake", false}},
         {{{-10, 0}, {10, 0}, {10, 10}, {-10, 10}}},
         {1}},
        {"touching at a corner: two rings, one key",
         {{kSquare, 1, u"Lake", true}, {corner, 1, u"Lake", false}},
         {kSquare, corner},
         {1}},
        {"another name: a ring of its own and no new key",
         {{kSquare, 1, u"Lake", true}, {right, 1, u"Pond", false}},
         {kSquare, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}},
         {1}},
        {"another key sharing the border",
         {{kSquare, 1, u"Lake", true}, {right, 2, u"Lake", true}},
         {kSquare, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}},
         {1, 2}},
        {"a closed piece",
         {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 5, u"Lake", true}},
         {kSquare},
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaPolygonStore store;
        for (const Piece& p : c.pieces) EXPECT_EQ(add(store, p.outline, p.key, p.name), p.newKey);
        const std::vector<Outline> rings = ringsIn(store);
        // Stops the test on a wrong count, since the loop below indexes the expected rings by the
        // actual ones.
        ASSERT_EQ(rings.size(), c.rings.size());
        // Gluing at the stored ring's closing edge inserts before its first point, so the ring at
        // -10 starts at {-10,10} and not where the table begins it.
        for (std::size_t i = 0; i < rings.size(); ++i) EXPECT_EQ(canonical(rings[i]), canonical(c.rings[i]));
        EXPECT_EQ(std::vector<std::int32_t>(store.keys().begin(), store.keys().end()), c.keys);
    }
}

// Six cells of a 3 x 2 grid of 10-unit squares, the key's one area.
Outline cell(std::int32_t column, std::int32_t row) {
    // Corners run in the same direction as kSquare. Neighbouring cells share a whole side,
    // diagonal ones only a corner, which is not enough to glue them.
    const std::int32_t x = column * 10, y = row * 10;
    return {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
}

TEST(AreaPolygonStore, MergePassGluesWhatArrivedApart) {
    AreaPolygonStore store;
    // Left and right first: nothing to glue yet.  The middle glues into the
    // left one only; the pass adds the right one.
    EXPECT_TRUE(add(store, cell(0, 0)));
    // False although the piece is kept as a second ring: the answer is about the key, not about
    // storage.
    EXPECT_FALSE(add(store, cell(2, 0)));
    EXPECT_FALSE(add(store, cell(1, 0)));
    // Another name under the same key is glued by the pass too.
    EXPECT_FALSE(add(store, cell(1, 1), 1, u"Lake shore"));
    // Another key is left alone.
    EXPECT_TRUE(add(store, cell(3, 0), 2));
    // The left and middle cells as one ring, the right cell, the cell with the other name, and the
    // other key's cell.
    EXPECT_EQ(store.ringCount(), 4u);

    store.mergePieces();
    const std::vector<Outline> rings = ringsIn(store);
    ASSERT_EQ(rings.size(), 2u);
    // The pass packs the surviving rings without reordering them, so the ring that took in the
    // others still comes first.
    EXPECT_EQ(canonical(rings[0]),
              canonical({{0, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}));
    EXPECT_EQ(canonical(rings[1]), canonical(cell(3, 0)));
    for (std::uint32_t i = 0; i < store.ringCount(); ++i) expectConsistent(store.ring(i));
}

// When two diagonal cells come first they stay apart, and some orders leave an L and a single cell
// for the pass. Gluing that cell into the notch leaves a spike such as {10,20}, {10,10}, {10,20},
// whose turn and repeated point both have to go before the plain square remains.
TEST(AreaPolygonStore, GridOfPiecesBecomesOneRingInAnyOrder) {
    std::vector<Outline> cells;
    for (std::int32_t row = 0; row < 2; ++row) {
        for (std::int32_t column = 0; column < 2; ++column) cells.push_back(cell(column, row));
    }
    // Must start sorted: next_permutation then visits all 24 orders before it returns false.
    std::vector<int> order = {0, 1, 2, 3};
    do {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3]);
        AreaPolygonStore store;
        int newKeys = 0;
        for (int i : order) newKeys += add(store, cells[static_cast<std::size_t>(i)]);
        EXPECT_EQ(newKeys, 1);
        store.mergePieces();
        const std::vector<Outline> rings = ringsIn(store);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(canonical(rings[0]), canonical({{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
        AreaRing* largest = nullptr;
        os::Vector<AreaRing*> list;
        ASSERT_TRUE(store.ringsOf(1, list));
        ASSERT_EQ(list.size(), 1u);
        largest = list[0];
        EXPECT_TRUE(largest->areaCenter() == (os::Point{10, 10}));
    } while (std::next_permutation(order.begin(), order.end()));
}

// The key's rings arrive as 2500, 100, 10000, 800, so arrival order would fail. The triangle
// counts with its bounds, 20 * 40 = 800, not with its own area of 400. The ring of key 4, 1600,
// must not slip in between.
TEST(AreaPolygonStore, RingsOfAKeyComeSmallestBoundsFirst) {
    AreaPolygonStore store;
    EXPECT_TRUE(add(store, {{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 3));  // 2500
    EXPECT_TRUE(add(store, {{0, 100}, {40, 100}, {40, 140}, {0, 140}}, 4));
    EXPECT_FALSE(add(store, {{100, 0}, {110, 0}, {110, 10}, {100, 10}}, 3));    // 100
    EXPECT_FALSE(add(store, {{200, 0}, {300, 0}, {300, 100}, {200, 100}}, 3));  // 10000
    EXPECT_FALSE(add(store, {{400, 0}, {420, 0}, {400, 40}}, 3));               // 800

    os::Vector<AreaRing*> list;
    list.pushBack(nullptr);  // emptied first
    ASSERT_TRUE(store.ringsOf(3, list));
    std::vector<std::int64_t> areas;
    for (AreaRing* ring : list) {
        EXPECT_EQ(ring->objectKey(), 3);
        areas.push_back(ring->boundsArea());
    }
    EXPECT_EQ(areas, (std::vector<std::int64_t>{100, 800, 2500, 10000}));

    ASSERT_TRUE(store.ringsOf(4, list));
    EXPECT_EQ(list.size(), 1u);
    // An unknown key is a success with an empty list; false is kept for running out of memory.
    ASSERT_TRUE(store.ringsOf(99, list));
    EXPECT_EQ(list.size(), 0u);
}

TEST(AreaPolygonStore, MemoryEstimateAndClear) {
    AreaPolygonStore store;
    EXPECT_EQ(store.memoryUsed(), 0u);
    EXPECT_EQ(store.clear(true), 0u);

    for (std::int32_t key = 0; key < 3; ++key) EXPECT_TRUE(add(store, cell(key * 2, 0), key));
    // Far enough below the first cell not to touch it, so key 0 has two rings and the merge pass
    // needs room for two pointers in its list.
    EXPECT_FALSE(add(store, cell(0, 3), 0));
    store.mergePieces();
    ASSERT_EQ(store.ringCount(), 4u);
    const std::uint32_t used = store.memoryUsed();
    const std::uint32_t arrays = used - 4 * AreaPolygonStore::kRingBytes;
    // The ring pointers, the keys and the merge pass's list all have storage.
    EXPECT_GE(arrays, 4 * sizeof(AreaRing*) + 3 * sizeof(std::int32_t) + 2 * sizeof(AreaRing*));
    EXPECT_EQ(arrays % 4, 0u);

    // A reset keeps the arrays' storage for the next fill.
    EXPECT_EQ(store.clear(false), 4 * AreaPolygonStore::kRingBytes);
    EXPECT_EQ(store.ringCount(), 0u);
    EXPECT_TRUE(store.keys().isEmpty());
    // With no rings left, the estimate is just the capacity the arrays kept.
    EXPECT_EQ(store.memoryUsed(), arrays);

    EXPECT_TRUE(add(store, cell(0, 0), 0));
    store.mergePieces();
    // Exactly one ring more: the refill and its merge pass fit into the kept storage, so no array
    // grew.
    EXPECT_EQ(store.memoryUsed(), arrays + AreaPolygonStore::kRingBytes);
    // Told to release, it gives the storage back as well.
    EXPECT_EQ(store.clear(true), arrays + AreaPolygonStore::kRingBytes);
    EXPECT_EQ(store.memoryUsed(), 0u);
    // Key 0 counts as new again, as clearing forgets the keys along with the rings.
    EXPECT_TRUE(add(store, cell(0, 0), 0));
}

// Adding a new key takes two steps, the ring and then its key; the second one failing has to undo
// the first.
TEST(AreaPolygonStore, ShortOfMemoryAPieceIsDroppedWhole) {
    // Nameless pieces: a name's copy comes from the string pool, which is
    // not what is tested here.
    AreaPolygonStore store;
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_FALSE(add(store, kSquare, 1, u""));
    }
    EXPECT_EQ(store.ringCount(), 0u);
    EXPECT_TRUE(store.keys().isEmpty());

    // Sixteen keys fill the key list's first storage; a seventeenth ring
    // still fits the ring list, whose storage grew for it.  When the key list
    // then cannot grow, the ring is not kept either: a ring without its key
    // would never be glued or labelled.
    for (std::int32_t key = 0; key < 16; ++key) EXPECT_TRUE(add(store, cell(key * 2, 0), key, u""));
    EXPECT_FALSE(add(store, cell(0, 4), 0, u""));
    ASSERT_EQ(store.ringCount(), 17u);
    {
        os::testing::RefusingHeap heap;
        // Sixteen 32-bit keys already take 64 bytes, so a longer key list has to ask for more than
        // this limit.
        heap.refuseAbove(64);
        EXPECT_FALSE(add(store, cell(0, 8), 16, u""));
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(store.ringCount(), 17u);
    EXPECT_EQ(store.keys().size(), 16u);
    // The same piece is reported as new, which it could not be had the failed try left its key in
    // the list.
    EXPECT_TRUE(add(store, cell(0, 8), 16, u""));

    os::Vector<AreaRing*> list;
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        // Key 0 has two rings, so a fresh list must ask for storage and meets the refusal.
        EXPECT_FALSE(store.ringsOf(0, list));
        EXPECT_TRUE(list.isEmpty());
    }
}

// Hostile outlines: random points over the whole coordinate range and on a
// coarse lattice (so that borders are shared), glued and measured.  The
// sanitizers watch the arithmetic; the rings must stay consistent.
TEST(AreaPolygonStore, RandomOutlinesKeepTheRingsConsistent) {
    // A fixed seed, so that a failure comes back on the next run with the same standard library.
    std::mt19937 random(56);
    for (int round = 0; round < 200; ++round) {
        AreaPolygonStore store;
        // Even rounds draw from 5 by 5 points spaced 10 apart, where repeated points, straight
        // runs and shared borders are frequent. Odd rounds draw from the whole range, which
        // strains the sums instead.
        const bool lattice = round % 2 == 0;
        std::uniform_int_distribution<std::int32_t> anywhere(kMin, kMax);
        std::uniform_int_distribution<std::int32_t> onLattice(0, 4);
        std::uniform_int_distribution<std::uint32_t> count(0, 9);
        for (int piece = 0; piece < 12; ++piece) {
            Outline outline;
            const std::uint32_t n = count(random);
            for (std::uint32_t i = 0; i < n; ++i) {
                if (lattice)
                    outline.emplace_back(onLattice(random) * 10, onLattice(random) * 10);
                else
                    outline.emplace_back(anywhere(random), anywhere(random));
            }
            // The result does not matter here: outlines of 0 to 9 points may well be dropped. Each
            // of the three keys gets four pieces, enough for repeated gluing.
            add(store, outline, piece % 3);
        }
        store.mergePieces();
        os::Vector<AreaRing*> list;
        std::uint32_t listed = 0;
        for (std::int32_t key = 0; key < 3; ++key) {
            ASSERT_TRUE(store.ringsOf(key, list));
            listed += list.size();
            for (std::uint32_t i = 0; i < list.size(); ++i) {
                // Rings emptied by gluing must be gone after the pass, so a listed ring with no
                // points would be a leftover.
                EXPECT_GE(list[i]->pointCount(), 3u);
                expectConsistent(*list[i]);
                if (i > 0) {
                    EXPECT_LE(list[i - 1]->boundsArea(), list[i]->boundsArea());
                }
                // A ring that crosses itself may put its centroid anywhere;
                // what is asked here is that the sums stay defined.
                const os::Point center = list[i]->areaCenter();
                EXPECT_TRUE(list[i]->areaCenter() == center);
            }
        }
        // Only keys 0 to 2 were used, so their lists together must account for every ring in the
        // store, none missing and none listed twice.
        EXPECT_EQ(listed, store.ringCount());
    }
}

}  // namespace

}  // namespace render
