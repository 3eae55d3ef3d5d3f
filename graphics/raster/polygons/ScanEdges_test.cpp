/*
 * Checks how polygon outlines become per-row edge lists and how the row walk turns those lists
 * into filled spans. The tests drive the painter in a fixed order: polygonBounds picks the start
 * vertex and may swap in a clipped copy, fillPolygonSpans records each row's passages, and a row
 * fill then consumes them. Some tests inspect the lists between the two passes or write passages
 * by hand, while others compare the finished pixels with drawn grids or with an independent
 * floating-point even-odd test. The painter carries the lists and edge state from one call to the
 * next, so a list has to be rebuilt before it is walked again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/polygons/ScanEdges.h"
#include "graphics/raster/polygons/ScanRows.h"
#include "graphics/testing/FixedGrid.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::makePainter;
using testing::nativeAt;
using testing::rows;
using testing::surfaceGrid;

namespace {

// Every 32-bit surface here starts in this value, and a pixel equal to it counts as untouched, so
// it must differ from kInk.
constexpr std::uint32_t kBack = 0x11111111;
constexpr std::uint32_t kInk = 0xFF2050A0;

// What the first pass leaves for the second: top is the index of the start vertex, or -1 when
// nothing is visible, and bounds gives the rows to hand to the fill.
struct Built {
    std::int32_t top;
    Rect bounds;
    // Not owned. It points into the caller's vector or at the clipped copy, so after a call that
    // was given a temporary vector it must not be read; such callers use only top and bounds.
    const Point* points;
    std::uint32_t count;
};

// The first pass alone: bounds, then the lists through the plain walk.
Built buildLists(Painter& p, const std::vector<Point>& poly) {
    Built b{-1, Rect(0, 0, 0, 0), poly.data(), static_cast<std::uint32_t>(poly.size())};
    // The pointer and the count are passed by reference: for a polygon larger than the clip both
    // come back describing the clipped copy, and the walk below has to use those.
    b.top = p.polygonBounds(b.points, b.count, b.bounds);
    // With nothing visible there is no start vertex to walk from, so the lists are not built and
    // the caller must not fill.
    if (b.top < 0) return b;
    EdgeWalkData data{&p, 0};
    p.fillPolygonSpans(b.points, b.count, static_cast<std::uint32_t>(b.top), &Painter::walkEdge, &data);
    return b;
}

// Both passes with the solid fill; returns the polygon walked (the clipped
// copy of one larger than the clip).
std::vector<Point> fillSolid(Painter& p, const std::vector<Point>& poly) {
    const Built b = buildLists(p, poly);
    if (b.top < 0) return {};
    // Both row arguments are inclusive and are the polygon's own extremes. The row walk treats
    // them as edge rows, where only the recorded passages are drawn and gaps stay open.
    p.fillRowsSolid32(b.bounds.y0, b.bounds.y1, p.spanTarget(kInk));
    // Copies the points out, because they may belong to the clipped copy and not to the argument.
    // An empty result means nothing was visible.
    return {b.points, b.points + b.count};
}

// The same outline walked the other way round. The fill should not depend on direction, so many
// tests run both.
std::vector<Point> reversed(std::vector<Point> v) { return {v.rbegin(), v.rend()}; }

// --- Reference geometry for the fill checks ---------------------------------

bool evenOddInside(const std::vector<Point>& poly, double px, double py) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // The first comparison is half open, so a vertex lying exactly on the ray is not counted
        // twice. It also rejects horizontal edges, which keeps yi equal to yj out of the division.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

double distanceToOutline(const std::vector<Point>& poly, double px, double py) {
    double best = 1e300;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = poly[i];
        const Point& b = poly[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        // Position of the nearest point along the edge, 0 at a and 1 at b. Repeated vertices give
        // a zero length and use a itself. For the edge (0,0) to (4,0) and the point (6,0), t is 24
        // / 16 = 1.5, clamped to 1, and the distance is 2.
        double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
        best = std::min(best, std::sqrt(ex * ex + ey * ey));
    }
    return best;
}

// Every pixel more than a pixel away from all the contours' edges is filled
// exactly when the even-odd rule puts it inside (an odd number of contours
// around it); nothing outside the clip changes.
void expectEvenOdd(const Painter& p, const std::vector<std::vector<Point>>& contours, const Rect& clip,
                   double margin = 1.0) {
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            const std::uint32_t v = nativeAt(p, x, y);
            if (!clip.containsPixel(x, y)) {
                // A fatal assertion leaves just this helper, not the calling test, so the first
                // wrong pixel is reported without a flood of others.
                ASSERT_EQ(v, kBack) << x << "," << y;
                continue;
            }
            bool inside = false;
            double distance = 1e300;
            for (const auto& c : contours) {
                // Pixels are sampled at their integer coordinates. The exclusive or combines the
                // contours: a point in the hole of a ring is inside both, and true ^ true gives
                // false.
                inside ^= evenOddInside(c, x, y);
                distance = std::min(distance, distanceToOutline(c, x, y));
            }
            // Pixels nearer to the outline than the margin are left unchecked, since the fill also
            // draws the passages of the outline itself and rounding may place those on either
            // side.
            if (distance > margin) {
                ASSERT_EQ(v == kInk, inside) << x << "," << y;
            }
        }
    }
}

// --- The lists ----------------------------------------------------------------

TEST(ScanEdgeLists, EntriesMoveToTheHeapAtTheFifthAndDoubleWhenFull) {
    struct Case {
        std::int32_t entries;
        bool onHeap;
        std::uint32_t capacity;
    };
    // Four entries fit inside the list itself. The fifth moves them to an array of 8, and each
    // overflow doubles it: the ninth entry gives 16 and the seventeenth 32.
    const Case cases[] = {{4, false, 0}, {5, true, 8}, {8, true, 8}, {9, true, 16}, {17, true, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Painter p = makePainter(Argb32, 64, 6, kBack);
        // This two-point outline touches rows 0 and 1 only, so row 4 stays empty for the entries
        // written by hand.
        buildLists(p, {{0, 0}, {0, 1}});  // sizes and clears the lists
        for (std::int32_t i = 0; i < c.entries; ++i) {
            // Even entries are crossings (directions equal), odd ones touches.
            p.openCrossing(2 * i, 4, 0);
            p.closeCrossing(2 * i + 1, 4, static_cast<std::uint8_t>(i & 1));
        }
        ScanEdgeList& list = p.scanEdges[4];
        ASSERT_EQ(list.count, c.entries);
        EXPECT_EQ(list.onHeap != 0, c.onHeap);
        if (c.onHeap) {
            EXPECT_EQ(list.heap.capacity, c.capacity);
        }
        // Only crossings are counted and numbered. Of 5 entries, numbers 0, 2 and 4 are crossings,
        // which gives (5 + 1) / 2 = 3 with indices 0, 1 and 2; touches keep index 0.
        EXPECT_EQ(list.crossingCount, (c.entries + 1) / 2);
        const EdgeCrossing* e = list.entries();
        for (std::int32_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(e[i].enterX, 2 * i);
            EXPECT_EQ(e[i].leaveX, 2 * i + 1);
            EXPECT_EQ(e[i].crossingIndex, (i & 1) ? 0 : i / 2);
        }
        // The walk frees a spilled row's array but keeps its count.
        p.fillRowsSolid32(4, 4, p.spanTarget(kInk));
        EXPECT_EQ(list.count, c.entries);
        if (c.onHeap) {
            // A null array together with a count above 0 is the mark of a row already walked; the
            // walk tests for both before it reads an entry.
            EXPECT_EQ(list.entries(), nullptr);
            // A second walk finds nothing left to draw in that row.
            p.fillRowsSolid32(4, 4, p.spanTarget(0xFF000000));
            EXPECT_EQ(nativeAt(p, 0, 4), kInk);
        }
    }
}

TEST(ScanEdgeLists, UnwalkedSpillsAreFreedByTheNextPolygonAndByThePainter) {
    // Leaks would show under the leak checker.
    Painter p = makePainter(Argb32, 64, 6, kBack);
    // The first round's spilled array is released when the second round builds its lists, and the
    // second round's when the painter is destroyed.
    for (int round = 0; round < 2; ++round) {
        buildLists(p, {{0, 0}, {0, 1}});
        EXPECT_EQ(p.scanEdges[4].count, 0);
        EXPECT_FALSE(p.scanEdges[4].onHeap);
        for (std::int32_t i = 0; i < 9; ++i) {
            p.openCrossing(i, 4, 0);
            p.closeCrossing(i, 4, 0);
        }
        EXPECT_TRUE(p.scanEdges[4].onHeap);
    }
}

TEST(ScanEdgeLists, XIsHeldTo16Bits) {
    Painter p = makePainter(Argb32, 8, 8, kBack);
    buildLists(p, {{0, 0}, {0, 1}});
    // addEdgePoint continues from the state of the previous walk, so these fields are reset before
    // it is driven directly; with no passage open, the first point opens one.
    p.edgeOpen = 0;
    p.edgeSkip = 0;
    p.edgeDown = 0;
    p.addEdgePoint(-40000, 5);
    // The value is clamped, not truncated: a plain cast of -40000 to 16 bits would give 25536 and
    // put the passage on the wrong side.
    EXPECT_EQ(p.edgeX, -32768);
    p.addEdgePoint(40000, 5);  // same row: only the last x moves
    EXPECT_EQ(p.edgeX, 32767);
    p.addEdgePoint(40000, 6);
    // Moving to row 6 closes the passage of row 5, with the last x seen there as its leaving end,
    // and opens one in row 6 at the new x.
    ASSERT_EQ(p.scanEdges[5].count, 1);
    EXPECT_EQ(p.scanEdges[5].inlined[0].enterX, -32768);
    EXPECT_EQ(p.scanEdges[5].inlined[0].leaveX, 32767);
    // This passage is still open: its entering end is already stored, while the count of a row
    // rises only when a passage closes.
    EXPECT_EQ(p.scanEdges[6].inlined[0].enterX, 32767);
}

TEST(ScanEdgeLists, TriangleRowsHoldNumberedCrossingsAndTouchesAtTheEnds) {
    const std::vector<Point> clockwise = {{5, 1}, {9, 7}, {1, 7}};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Painter p = makePainter(Argb32, 12, 10, kBack);
        const std::vector<Point> poly = reverse ? reversed(clockwise) : clockwise;
        const Built b = buildLists(p, poly);
        ASSERT_GE(b.top, 0);
        // The start index follows the vertex order: it is 0 for the first list and 2 for the
        // reversed one, both naming the vertex (5,1).
        EXPECT_EQ(poly[static_cast<std::size_t>(b.top)].y, 1);
        // Negative doubled area (clockwise on the screen) turns the sense.
        EXPECT_EQ(p.edgeDown, reverse ? 0 : 1);
        // Rows strictly between the top and the bottom vertices: each of the two slanted sides
        // passes through once, and the crossings are numbered in the order the walk meets them.
        for (std::int32_t y = 2; y <= 6; ++y) {
            const ScanEdgeList& row = p.scanEdges[y];
            ASSERT_EQ(row.count, 2) << y;
            for (std::uint16_t i = 0; i < 2; ++i) {
                EXPECT_EQ(row.inlined[i].enterDir, row.inlined[i].leaveDir) << y;
                EXPECT_EQ(row.inlined[i].crossingIndex, i) << y;
            }
        }
        const ScanEdgeList& top = p.scanEdges[1];
        // The walk starts and ends at the top vertex, so this row gets one passage when it opens
        // and a second when the outline closes.
        ASSERT_EQ(top.count, 2);
        EXPECT_NE(top.inlined[0].enterDir, top.inlined[0].leaveDir);
        // The closing passage is a crossing only in the sense edgeDown = 0.
        EXPECT_EQ(top.inlined[1].enterDir == top.inlined[1].leaveDir, p.edgeDown == 0);
        const ScanEdgeList& bottom = p.scanEdges[7];
        // The horizontal side stays within the row, so it is part of a single passage from 1 to 9.
        // That passage enters from above and leaves upwards again, which makes it a touch.
        ASSERT_EQ(bottom.count, 1);
        EXPECT_NE(bottom.inlined[0].enterDir, bottom.inlined[0].leaveDir);
        EXPECT_EQ(std::min(bottom.inlined[0].enterX, bottom.inlined[0].leaveX), 1);
        EXPECT_EQ(std::max(bottom.inlined[0].enterX, bottom.inlined[0].leaveX), 9);
        EXPECT_EQ(p.scanEdges[8].count, 0);
    }
}

// Intervals that do not overlap are ordered by position, and overlapping ones by enterDir alone.
// That is no strict weak ordering: c goes before a and a before b, yet c and b overlap with equal
// directions and tie. Such a comparison must not be handed to std::sort.
TEST(ScanEdgeLists, CompareCrossingsOrdersByRightEndAndDirection) {
    const EdgeCrossing a{0, 3, 1, 1, 0};  // [0, 3]
    // The ends are stored in walking order, here right to left, so the comparison has to take the
    // smaller and the larger end itself.
    const EdgeCrossing b{9, 5, 0, 0, 0};  // [5, 9]
    const EdgeCrossing c{2, 6, 0, 1, 0};  // [2, 6], overlaps both
    const EdgeCrossing d{4, 1, 1, 0, 0};  // [1, 4]
    EXPECT_LT(compareCrossings(&a, &b), 0);
    EXPECT_GT(compareCrossings(&b, &a), 0);
    EXPECT_LT(compareCrossings(&c, &a), 0);  // overlap: enterDir 0 first
    EXPECT_GT(compareCrossings(&a, &c), 0);
    EXPECT_EQ(compareCrossings(&a, &d), 0);  // overlap, same direction
}

TEST(ScanEdgeLists, RowsNeverReadPastTheirEntries) {
    // A fifth passage opened and never closed (a contour of one point added
    // to a row of four) has moved the row to the heap while its count still
    // reads 4: the walk must read the four entries, not the array's address.
    {
        Painter p = makePainter(Argb32, 32, 8, kBack);
        buildLists(p, {{0, 0}, {0, 1}});
        // Row 4 is an inner row of the walk below. The crossing at 0..1 turns inside on, and the
        // touches at 3 and 5 leave it on, so the spans are 0..1, 2..3, 4..5 and 6..8. The crossing
        // at 7..8 then turns it off, and pixels from 9 on stay blank.
        const struct {
            std::int16_t left, right;
            std::uint8_t enter, leave;
        } entries[] = {{0, 1, 0, 0}, {3, 3, 0, 1}, {5, 5, 1, 0}, {7, 8, 1, 1}};
        for (const auto& e : entries) {
            p.openCrossing(e.left, 4, e.enter);
            p.closeCrossing(e.right, 4, e.leave);
        }
        // Opening needs room for a fifth entry and so moves the row to the heap at once, before
        // the passage is counted.
        p.openCrossing(20, 4, 0);
        ASSERT_EQ(p.scanEdges[4].count, 4);
        ASSERT_TRUE(p.scanEdges[4].onHeap);
        p.fillRowsSolid32(3, 5, p.spanTarget(kInk));
        for (std::int32_t x = 0; x < 32; ++x) EXPECT_EQ(nativeAt(p, x, 4), x <= 8 ? kInk : kBack) << x;
        EXPECT_EQ(p.scanEdges[4].entries(), nullptr);
    }
    // A row holds at most 65535 passages; the count never wraps to 0 over a
    // heap array.
    {
        Painter p = makePainter(Argb32, 32, 8, kBack);
        buildLists(p, {{0, 0}, {0, 1}});
        for (std::int32_t i = 0; i < 70000; ++i) {
            p.openCrossing(2 + (i & 15), 4, 0);
            p.closeCrossing(2 + (i & 15), 4, 1);
        }
        // The 70000 passages are cut off at the limit. A count wrapped to 0 would make the walk
        // take the row for empty and skip it before releasing its array.
        ASSERT_EQ(p.scanEdges[4].count, ScanEdgeList::kMaxCount);
        p.fillRowsSolid32(3, 5, p.spanTarget(kInk));
        // Touches only: their own pixels, nothing between them.
        for (std::int32_t x = 0; x < 32; ++x)
            EXPECT_EQ(nativeAt(p, x, 4), x >= 2 && x <= 17 ? kInk : kBack) << x;
    }
}

// Builds a passage covering left to right; flip stores the ends in the opposite walking order,
// which must not affect sorting.
EdgeCrossing entry(std::int32_t left, std::int32_t right, std::uint8_t enterDir, bool flip) {
    const auto l = static_cast<std::int16_t>(left), r = static_cast<std::int16_t>(right);
    return flip ? EdgeCrossing{r, l, enterDir, 0, 0} : EdgeCrossing{l, r, enterDir, 0, 0};
}

TEST(ScanEdgeLists, SortGivesTheComparisonsOrderAndKeepsEveryEntry) {
    // The seed is fixed, but the order in which a call's arguments are evaluated is not, so the
    // entries may differ between compilers. The checks below therefore test properties and not
    // exact sequences.
    std::mt19937 random(7);
    for (std::uint32_t n : {2u, 3u, 5u, 16u, 17u, 33u, 80u, 300u}) {
        SCOPED_TRACE(n);
        // Consistent input: groups of equal intervals, the groups disjoint.
        // Sorted, the groups go by their right ends and within a group the
        // entries with enterDir 0 come first.
        std::vector<EdgeCrossing> e;
        // Entries of a group share the left end x and reach at most x + 2, so they overlap one
        // another and stop short of the next group at x + 4.
        for (std::int32_t x = 0; e.size() < n; x += 4) {
            const std::uint32_t group = 1 + random() % 3;
            for (std::uint32_t g = 0; g < group && e.size() < n; ++g)
                e.push_back(entry(x, x + static_cast<std::int32_t>(random() % 3),
                                  static_cast<std::uint8_t>(random() % 2), random() % 2));
        }
        std::shuffle(e.begin(), e.end(), random);
        sortCrossings(e.data(), n);
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            EXPECT_LE(compareCrossings(&e[i], &e[i + 1]), 0) << i;
            // Dividing the left end by 4 gives the group number, so this checks that groups stay
            // in order even where the comparison reports a tie.
            EXPECT_LE(std::min(e[i].enterX, e[i].leaveX) / 4, std::min(e[i + 1].enterX, e[i + 1].leaveX) / 4)
                << i;
        }

        // Overlapping intervals give no consistent order; the sort still
        // only permutes the entries.
        std::vector<EdgeCrossing> mixed;
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto left = static_cast<std::int32_t>(random() % 40);
            mixed.push_back(entry(left, left + static_cast<std::int32_t>(random() % 12),
                                  static_cast<std::uint8_t>(random() % 2), random() % 2));
        }
        // The remaining fields are 0 in every entry built here, so these three values identify an
        // entry completely.
        auto key = [](const EdgeCrossing& c) { return std::make_tuple(c.enterX, c.leaveX, c.enterDir); };
        auto byKey = [&](const EdgeCrossing& a, const EdgeCrossing& b) { return key(a) < key(b); };
        std::vector<EdgeCrossing> sorted = mixed;
        sortCrossings(sorted.data(), n);
        // Putting both arrays into one total order makes them comparable element by element: a
        // lost or doubled entry shows up as a mismatch.
        std::sort(mixed.begin(), mixed.end(), byKey);
        std::sort(sorted.begin(), sorted.end(), byKey);
        for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(key(sorted[i]), key(mixed[i])) << i;
    }
}

// --- Bounds and clipping ------------------------------------------------------

TEST(PolygonBounds, TopIsTheFirstLeastYWithTiesToTheSmallerX) {
    Painter p = makePainter(Argb32, 20, 10, kBack);
    const std::vector<Point> poly = {{3, 2}, {1, 5}, {0, 2}, {6, 2}, {-1, 2}, {4, 9}};
    const Point* pts = poly.data();
    std::uint32_t n = 6;
    Rect b;
    // Four vertices share the least y of 2, with x values 3, 0, 6 and -1; the smallest x belongs
    // to index 4.
    EXPECT_EQ(p.polygonBounds(pts, n, b), 4);
    EXPECT_EQ(b, Rect(-1, 2, 6, 9));
    EXPECT_EQ(pts, poly.data());

    const std::vector<Point> ties = {{3, 2}, {1, 5}, {3, 2}};
    pts = ties.data();
    n = 3;
    // Vertices 0 and 2 are the same point, so neither y nor x decides and the earlier index is
    // kept.
    EXPECT_EQ(p.polygonBounds(pts, n, b), 0);
}

TEST(PolygonBounds, NothingVisibleGivesMinusOne) {
    Painter p = makePainter(Argb32, 20, 10, kBack);
    // The clip's right and bottom ends are exclusive. The first polygon starts at x = 15 and the
    // third at y = 8, each just past the last visible column or row.
    p.setClip(Rect(5, 2, 15, 8));
    const std::vector<std::vector<Point>> invisible = {
        {{15, 3}, {18, 3}, {16, 6}},  // right of the clip
        {{-3, 3}, {4, 3}, {1, 6}},    // left
        {{6, 8}, {9, 8}, {7, 12}},    // below
        {{6, -4}, {9, -4}, {7, 1}},   // above
        {},
    };
    for (const auto& poly : invisible) {
        const Point* pts = poly.data();
        std::uint32_t n = static_cast<std::uint32_t>(poly.size());
        Rect b;
        EXPECT_EQ(p.polygonBounds(pts, n, b), -1);
    }
}

TEST(PolygonBounds, OnlyPolygonsLargerThanTheClipAreClipped) {
    Painter p = makePainter(Argb32, 20, 10, kBack);
    // As wide as the clip, wherever it lies: kept whole.
    const std::vector<Point> asWide = {{-15, 1}, {5, 1}, {5, 9}};
    const Point* pts = asWide.data();
    std::uint32_t n = 3;
    Rect b;
    EXPECT_EQ(p.polygonBounds(pts, n, b), 0);
    EXPECT_EQ(pts, asWide.data());

    // One pixel wider: cut to the clip grown by one pixel.
    const std::vector<Point> wider = {{-16, 1}, {5, 1}, {5, 9}};
    pts = wider.data();
    n = 3;
    ASSERT_GE(p.polygonBounds(pts, n, b), 0);
    EXPECT_NE(pts, wider.data());
    for (std::uint32_t i = 0; i < n; ++i) {
        EXPECT_GE(pts[i].x, -1);
        EXPECT_LE(pts[i].x, 21);
        EXPECT_GE(pts[i].y, -1);
        EXPECT_LE(pts[i].y, 11);
    }
    EXPECT_EQ(b.x0, -1);
    // Only the side beyond the grown clip is moved; the right side at 5 was already inside it and
    // keeps its place.
    EXPECT_EQ(b.x1, 5);
}

TEST(PolygonBounds, ATriangleCutToSevenVerticesKeepsThemAll) {
    // The cut polygon has more than twice the input's points; every one is
    // kept and the fill follows the cut outline.
    Painter p = makePainter(Argb32, 100, 100, kBack);
    p.setClip(Rect(1, 1, 99, 99));  // grown by a pixel: 0..100
    const std::vector<Point> tri = {{50, -40}, {140, 50}, {-40, 130}};
    const Built b = buildLists(p, tri);
    ASSERT_GE(b.top, 0);
    // Each side of the triangle is cut twice, which gives six vertices. The seventh is the corner
    // (0,100) of the grown clip, which lies inside the triangle and has to be added to close the
    // outline.
    ASSERT_EQ(b.count, 7u);
    EXPECT_EQ(b.bounds, Rect(0, 0, 100, 100));
    p.fillRowsSolid32(b.bounds.y0, b.bounds.y1, p.spanTarget(kInk));
    expectEvenOdd(p, {std::vector<Point>(b.points, b.points + b.count)}, p.clip);
    EXPECT_EQ(nativeAt(p, 1, 60), kInk);
    EXPECT_EQ(nativeAt(p, 98, 30), kInk);
}

// --- The row walk -------------------------------------------------------------

TEST(ScanRowWalk, CombFillsTeethAndBodyWithoutBridgingTheTopRow) {
    // Rows 2 to 4 hold six crossings each, spilling to the heap.
    const std::vector<Point> comb = {{1, 8}, {1, 1}, {2, 1}, {2, 5}, {4, 5}, {4, 1},
                                     {5, 1}, {5, 5}, {7, 5}, {7, 1}, {8, 1}, {8, 8}};
    // Row 1 is an edge row, so just the three horizontal tooth tops are drawn. In rows 2 to 4 the
    // crossings pair up around each tooth, and from row 5 on the bottoms of the notches join the
    // body.
    const std::string expected = rows({
        "..........",
        ".##.##.##.",
        ".##.##.##.",
        ".##.##.##.",
        ".##.##.##.",
        ".########.",
        ".########.",
        ".########.",
        ".########.",
        "..........",
    });
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Painter p = makePainter(Argb32, 10, 10, kBack);
        const std::vector<Point> poly = reverse ? reversed(comb) : comb;
        const Built b = buildLists(p, poly);
        ASSERT_GE(b.top, 0);
        EXPECT_EQ(p.scanEdges[3].count, 6);
        EXPECT_TRUE(p.scanEdges[3].onHeap);
        p.fillRowsSolid32(b.bounds.y0, b.bounds.y1, p.spanTarget(kInk));
        EXPECT_EQ(surfaceGrid(p, kBack, kInk), expected);
    }
}

TEST(ScanRowWalk, WideCombRowsGoThroughTheLongSort) {
    // Twelve teeth: 24 crossings a row, on a heap array doubled to 32 and
    // ordered by the merge sort.
    std::vector<Point> comb = {{1, 9}, {1, 1}};
    std::string toothRow(52, '.'), bodyRow(52, '.');
    for (std::int32_t t = 0; t < 12; ++t) {
        const std::int32_t x = 1 + 4 * t;
        // Comes down from the previous gap's floor to this tooth's left side. The first tooth has
        // its left side already, from the two starting points.
        if (t > 0) comb.insert(comb.end(), {{x, 5}, {x, 1}});
        comb.insert(comb.end(), {{x + 1, 1}, {x + 1, 5}});
        toothRow[static_cast<std::size_t>(x)] = toothRow[static_cast<std::size_t>(x + 1)] = '#';
    }
    // The last tooth begins at 1 + 4 * 11 = 45 and ends at 46, so this corner closes the body
    // below it.
    comb.push_back({46, 9});
    for (std::int32_t x = 1; x <= 46; ++x) bodyRow[static_cast<std::size_t>(x)] = '#';
    std::string expected(52, '.');
    expected += '\n';
    for (std::int32_t y = 1; y <= 4; ++y) expected += toothRow + '\n';
    for (std::int32_t y = 5; y <= 9; ++y) expected += bodyRow + '\n';
    expected += std::string(52, '.') + '\n';
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Painter p = makePainter(Argb32, 52, 11, kBack);
        const Built b = buildLists(p, reverse ? reversed(comb) : comb);
        ASSERT_GE(b.top, 0);
        ASSERT_EQ(p.scanEdges[3].count, 24);
        // Reached by doubling: 8, then 16 at the ninth entry, then 32 at the seventeenth.
        EXPECT_EQ(p.scanEdges[3].heap.capacity, 32u);
        p.fillRowsSolid32(b.bounds.y0, b.bounds.y1, p.spanTarget(kInk));
        EXPECT_EQ(surfaceGrid(p, kBack, kInk), expected);
    }
}

TEST(ScanRowWalk, ConvexRowsAreOneSpanFromOutlineToOutline) {
    Painter p = makePainter(Argb32, 24, 16, kBack);
    const std::vector<Point> poly = {{4, 1}, {20, 3}, {17, 14}, {2, 11}};
    fillSolid(p, poly);
    for (std::int32_t y = 1; y <= 14; ++y) {
        std::int32_t first = -1, last = -1, count = 0;
        for (std::int32_t x = 0; x < 24; ++x) {
            if (nativeAt(p, x, y) != kInk) continue;
            if (first < 0) first = x;
            last = x;
            ++count;
        }
        ASSERT_GE(first, 0) << y;
        // A hole would make the count smaller than the distance covered: inked pixels from 4 to 9
        // must number 6.
        EXPECT_EQ(count, last - first + 1) << y;  // one unbroken span
    }
    expectEvenOdd(p, {poly}, p.clip);
}

TEST(ScanRowWalk, PentagramLeavesItsInnerPentagonEmpty) {
    const std::vector<Point> star = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Painter p = makePainter(Argb32, 40, 40, kBack);
        fillSolid(p, reverse ? reversed(star) : star);
        // The outline winds around the middle twice. An even number leaves it empty, where a
        // non-zero winding rule would fill it.
        EXPECT_EQ(nativeAt(p, 20, 22), kBack);  // the middle
        EXPECT_EQ(nativeAt(p, 20, 8), kInk);    // the top arm
        EXPECT_EQ(nativeAt(p, 8, 16), kInk);    // the left arm
        expectEvenOdd(p, {star}, p.clip);
    }
}

TEST(ScanRowWalk, RingOfTwoContoursKeepsItsHoleInEveryOrientation) {
    const std::vector<Point> outer = {{2, 2}, {30, 3}, {28, 26}, {3, 24}};
    const std::vector<Point> inner = {{10, 9}, {20, 10}, {18, 18}, {11, 17}};
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        // Bit 0 turns the outer contour and bit 1 the inner one, which covers the four
        // combinations of direction.
        const std::vector<Point> o = (orientation & 1) ? reversed(outer) : outer;
        const std::vector<Point> i = (orientation & 2) ? reversed(inner) : inner;
        Painter p = makePainter(Argb32, 32, 30, kBack);
        // The path filler's phases: fresh lists and a fixed sense, the
        // contours collected (no drawing), then one walk over them.
        p.releaseScanEdges();
        // Must be set before the lists are built: in this phase the second contour is added to the
        // first one's passages instead of replacing them.
        p.fillRule = 1;
        p.edgeDown = 1;
        const Built bo = buildLists(p, o);
        const Built bi = buildLists(p, i);
        ASSERT_GE(bo.top, 0);
        ASSERT_GE(bi.top, 0);
        // In phase 1 the walk returns before it touches a row, so this call neither draws nor
        // releases anything and the lists remain ready for the real walk.
        p.fillRowsSolid32(bo.bounds.y0, bo.bounds.y1, p.spanTarget(kInk));
        EXPECT_TRUE(testing::changedPixels(p, kBack).empty());  // phase 1 draws nothing
        p.fillRule = 2;
        // The outer contour's rows suffice, because the inner contour lies within them. Its top
        // and bottom rows are therefore walked as inner rows, with gaps filled.
        p.fillRowsSolid32(bo.bounds.y0, bo.bounds.y1, p.spanTarget(kInk));
        EXPECT_EQ(nativeAt(p, 15, 14), kBack);
        EXPECT_EQ(nativeAt(p, 5, 14), kInk);
        expectEvenOdd(p, {o, i}, p.clip);
    }
}

TEST(ScanRowWalk, RandomPolygonsFollowTheEvenOddRuleInsideTheClip) {
    std::mt19937 random(20261214);
    // Reaches beyond the 48 by 40 surface on every side, so the rounds mix whole, clipped and
    // possibly invisible polygons.
    std::uniform_int_distribution<std::int32_t> coordinate(-12, 60);
    std::uniform_int_distribution<std::int32_t> size(3, 12);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::vector<Point> poly(static_cast<std::size_t>(size(random)));
        for (Point& pt : poly) pt = Point{coordinate(random), coordinate(random)};
        Painter p = makePainter(Argb32, 48, 40, kBack);
        if (round % 3 == 1) p.setClip(Rect(6, 4, 41, 33));
        const std::vector<Point> walked = fillSolid(p, poly);
        // Exact against the polygon walked; the clipped copy's cut vertices
        // are truncated, so against the original a pixel more is allowed.
        if (!walked.empty()) expectEvenOdd(p, {walked}, p.clip);
        // Runs even when nothing was walked, and then requires that no pixel well inside the
        // original polygon was left out.
        expectEvenOdd(p, {poly}, p.clip, 2.0);
    }
}

TEST(ScanRowWalk, RowsOutsideTheClipAreNeverDrawn) {
    Painter p = makePainter(Argb32, 30, 20, kBack);
    p.setClip(Rect(5, 4, 25, 15));
    fillSolid(p, {{-50, -40}, {90, 2}, {60, 70}, {-20, 30}});
    for (const Point& q : testing::changedPixels(p, kBack))
        EXPECT_TRUE(p.clip.containsPixel(q.x, q.y)) << q.x << "," << q.y;
    // The cut outline's top row is 3, one above the clip. If it were cut at row 4 itself, that
    // visible row would be an edge row and its gap would stay unfilled.
    EXPECT_EQ(nativeAt(p, 5, 4), kInk);
    EXPECT_EQ(nativeAt(p, 24, 14), kInk);
}

TEST(ScanRowWalk, ClipRowsMatchTheUnclippedFillWhereTheOutlineCrossesThem) {
    // Polygons no larger than their clips, so never cut: the outline enters
    // and leaves the clip's rows through the rows just outside them.
    const std::vector<Point> tri = {{10, -2}, {18, 12}, {2, 12}};
    const std::vector<Point> low = {{10, 8}, {18, 22}, {2, 22}};
    const std::vector<Point> notch = {{2, 1}, {17, 2}, {9, 5}, {16, 11}, {3, 10}};
    const struct {
        const std::vector<Point>* poly;
        Rect clip;
    } cases[] = {
        {&tri, Rect(0, 3, 20, 30)},   {&low, Rect(0, 0, 20, 16)},   {&low, Rect(0, 10, 20, 26)},
        {&notch, Rect(0, 4, 20, 15)}, {&notch, Rect(0, 0, 20, 10)}, {&notch, Rect(0, 2, 20, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clip.y0 << ".." << c.clip.y1);
        // The reference is the same polygon filled without the narrower clip; inside the clip both
        // surfaces must agree pixel for pixel.
        Painter whole = makePainter(Argb32, 20, 30, kBack);
        fillSolid(whole, *c.poly);
        Painter p = makePainter(Argb32, 20, 30, kBack);
        p.setClip(c.clip);
        const Built b = buildLists(p, *c.poly);
        ASSERT_GE(b.top, 0);
        ASSERT_EQ(b.points, c.poly->data());  // not cut
        // The polygon's own rows are passed, not the clip's, so a clip edge that falls in the
        // middle of the shape is still filled as an inner row.
        p.fillRowsSolid32(b.bounds.y0, b.bounds.y1, p.spanTarget(kInk));
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(nativeAt(p, x, y), c.clip.containsPixel(x, y) ? nativeAt(whole, x, y) : kBack)
                    << x << "," << y;
    }
}

TEST(ScanRowWalk, SixteenBitSurfacesTakeTheNativeValueUnchanged) {
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 12, 10, 0x1234);
        const std::vector<Point> tri = {{5, 1}, {9, 7}, {1, 7}};
        const Built b = buildLists(p, tri);
        ASSERT_GE(b.top, 0);
        p.fillRowsSolid16(b.bounds.y0, b.bounds.y1, p.spanTarget(0xBEEF));
        // Surfaces of this depth hold the low 16 bits unconverted, so the same number is expected
        // back for both formats.
        EXPECT_EQ(nativeAt(p, 5, 4), 0xBEEFu);
        EXPECT_EQ(nativeAt(p, 1, 7), 0xBEEFu);
        EXPECT_EQ(nativeAt(p, 0, 0), 0x1234u);
        // The 32-bit pass does not write into 16-bit pixels.
        const Built again = buildLists(p, tri);
        // Uses 0 as its colour, which differs from the 0xBEEF already there, so a stray write by
        // this pass would show.
        p.fillRowsSolid32(again.bounds.y0, again.bounds.y1, p.spanTarget(0));
        EXPECT_EQ(nativeAt(p, 5, 4), 0xBEEFu);
    }
}

}  // namespace

}  // namespace graphics
