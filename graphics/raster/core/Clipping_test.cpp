/*
 * Runs table-driven and hand-stepped cases against the clipping helpers of Painter, which rewrite
 * their reference arguments in place or classify points and segments. Inputs are therefore copied
 * into locals before each call, and the changed locals are compared with the expected values.
 * Besides ordinary positions, the cases cover edges that merely touch and coordinates at the int
 * limits, where results must saturate rather than wrap.
 */
#include <climits>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

TEST(ClipBlit, AdjustsRectangleAndSourcePointInOrder) {
    struct Case {
        const char* name;
        // For the extreme rectangle, moving r.x0 from INT_MIN to 0 pushes p.x to 2^31, which
        // saturates to INT_MAX. The source limit is then 0 + 20 - INT_MAX = INT_MIN + 21, so r.x1
        // ends up left of r.x0 and the result is false.
        Rect clip;
        Rect r;
        Point p;
        bool limit;
        bool result;
        Rect rAfter;
        Point pAfter;
    };
    // Source 20 x 10, destination 30 x 30.
    const Case cases[] = {
        {"left of the clip", Rect(0, 0, 30, 30), Rect(-5, 0, 10, 10), Point{0, 0}, true, true,
         Rect(0, 0, 10, 10), Point{5, 0}},
        {"source point at the width", Rect(0, 0, 30, 30), Rect(-5, 0, 10, 10), Point{20, 0}, true, false,
         Rect(-5, 0, 10, 10), Point{20, 0}},
        {"source point at the height", Rect(0, 0, 30, 30), Rect(-5, -5, 10, 10), Point{0, 10}, false, false,
         Rect(-5, -5, 10, 10), Point{0, 10}},
        {"clip on both sides, limited", Rect(5, 5, 25, 25), Rect(0, 0, 30, 30), Point{0, 0}, true, true,
         Rect(5, 5, 20, 10), Point{5, 5}},
        {"negative source point", Rect(0, 0, 30, 30), Rect(0, 0, 10, 10), Point{-3, -2}, true, true,
         Rect(3, 2, 10, 10), Point{0, 0}},
        {"unlimited", Rect(0, 0, 30, 30), Rect(0, 0, 40, 40), Point{15, 0}, false, true, Rect(0, 0, 30, 30),
         Point{15, 0}},
        {"limited to the source", Rect(0, 0, 30, 30), Rect(0, 0, 40, 40), Point{15, 0}, true, true,
         Rect(0, 0, 5, 10), Point{15, 0}},
        {"right of the clip", Rect(0, 0, 30, 30), Rect(40, 0, 50, 10), Point{0, 0}, true, false,
         Rect(40, 0, 30, 10), Point{0, 0}},
        {"extreme rectangle", Rect(0, 0, 30, 30), Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Point{0, 0}, true,
         false, Rect(0, 0, INT_MIN + 21, INT_MIN + 11), Point{INT_MAX, INT_MAX}},
        {"extreme negative source point", Rect(0, 0, 30, 30), Rect(0, 0, 30, 30), Point{INT_MIN, INT_MIN},
         true, false, Rect(INT_MAX, INT_MAX, 30, 30), Point{0, 0}},
    };
    Painter source(Argb32, 20, 10);
    for (const Case& c : cases) {
        // A new destination for each case, so no clip carries over from the previous one.
        Painter dest(Argb32, 30, 30);
        dest.setClip(c.clip);
        Rect r = c.r;
        Point p = c.p;
        EXPECT_EQ(Painter::clipBlit(source, dest, r, p, c.limit), c.result) << c.name;
        // Compared after a false result as well: a source point at or past the source size returns
        // before anything is changed, while an empty result leaves the adjusted values behind.
        EXPECT_EQ(r, c.rAfter) << c.name;
        EXPECT_EQ(p, c.pAfter) << c.name;
    }
}

TEST(OrderBox, OrdersCornersAndTestsStrictOverlap) {
    Painter p(Argb32, 100, 100);
    // The -7 is a marker that shows whether the call wrote w and h.
    std::int32_t x0 = 50, y0 = 5, x1 = 10, y1 = 20, w = -7, h = -7;
    EXPECT_TRUE(p.orderBox(x0, y0, x1, y1, w, h));
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(x1, 50);
    // One less than the extent: 50 - 10 - 1 = 39, and 20 - 5 - 1 = 14 for the height.
    EXPECT_EQ(w, 39);
    EXPECT_EQ(h, 14);

    // Touching the clip's left edge is no overlap; the corners are still
    // ordered and the outputs left alone.
    x0 = 0, y0 = 10, x1 = -10, y1 = 0, w = -7, h = -7;
    EXPECT_FALSE(p.orderBox(x0, y0, x1, y1, w, h));
    EXPECT_EQ(x0, -10);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);

    // The box itself is not clipped.
    p.setClip(Rect(20, 20, 30, 30));
    // Overlaps the clip by a single row, since 20 < 21, yet the width still comes from the full
    // box: 200 - 0 - 1.
    x0 = 0, y0 = 0, x1 = 200, y1 = 21;
    EXPECT_TRUE(p.orderBox(x0, y0, x1, y1, w, h));
    EXPECT_EQ(w, 199);
    EXPECT_EQ(h, 20);

    // The true difference, 2^32 - 2, does not fit in 32 bits and saturates.
    x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    EXPECT_TRUE(p.orderBox(x0, y0, x1, y1, w, h));
    EXPECT_EQ(w, INT_MAX);
    EXPECT_EQ(h, INT_MAX);
}

TEST(ClipSpan, OrdersAndClampsInclusiveSpans) {
    struct Case {
        // lo is inclusive and hi exclusive, so with hi = 5 the largest b left is 4.
        std::int32_t a, b, lo, hi;
        bool result;
        std::int32_t aAfter, bAfter;
    };
    const Case cases[] = {
        {8, 3, 0, 5, true, 3, 4},
        {7, 9, 0, 5, false, 7, 4},
        {-5, 2, 0, 5, true, 0, 2},
        {4, 4, 0, 5, true, 4, 4},
        {5, 5, 0, 5, false, 5, 4},
        {INT_MAX, INT_MIN, 0, 5, true, 0, 4},
        {0, 3, INT_MIN, INT_MIN, false, 0, INT_MIN},
    };
    for (const Case& c : cases) {
        std::int32_t a = c.a, b = c.b;
        EXPECT_EQ(Painter::clipSpan(a, b, c.lo, c.hi), c.result) << c.a << ".." << c.b;
        // The ends matter only for an accepted span; after a rejection they are not compared.
        if (c.result) {
            EXPECT_EQ(a, c.aAfter) << c.a << ".." << c.b;
            EXPECT_EQ(b, c.bAfter) << c.a << ".." << c.b;
        }
    }
}

TEST(Outcode, RegionsOfFixedPointPoints) {
    // The upper limit is 2560 - 256 = 2304, itself still inside. Horizontal codes 1 and 2 add to
    // vertical codes 4 and 8, so (2305, -1) gives 2 + 4 = 6.
    const Rect r(0, 0, 2560, 2560);
    struct Case {
        Point p;
        std::int32_t code;
    };
    const Case cases[] = {
        {Point{2304, 0}, 0},  // the last pixel column lies inside
        {Point{2305, 0}, 2},          {Point{-1, 0}, 1},    {Point{0, -1}, 4},
        {Point{0, 2305}, 8},          {Point{-1, 2305}, 9}, {Point{2305, -1}, 6},
        {Point{INT_MAX, INT_MIN}, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(Painter::outcode(c.p, r), c.code) << c.p.x << "," << c.p.y;
    // Bounds near the int limit do not wrap.
    EXPECT_EQ(Painter::outcode(Point{0, 0}, Rect(INT_MIN, INT_MIN, INT_MIN, INT_MIN)), 10);
}

TEST(SegmentVisible, BoxAlwaysHoldsTheOrigin) {
    struct Case {
        // The segment (30, 30) to (40, 40) misses r, but its box grows from the origin to 0..40
        // and so covers 10..20. A true result thus means only that the boxes overlap.
        Rect r;
        Point a, b;
        bool visible;
    };
    const Case cases[] = {
        {Rect(10, 10, 20, 20), Point{15, 15}, Point{16, 16}, true},
        {Rect(10, 10, 20, 20), Point{30, 30}, Point{40, 40}, true},  // box from the origin
        {Rect(10, 10, 20, 20), Point{-5, -5}, Point{5, 5}, false},
        {Rect(-20, -20, -10, -10), Point{5, 5}, Point{6, 6}, false},
        {Rect(6, 0, 10, 10), Point{6, 6}, Point{1, 1}, false},  // only touching
        {Rect(-20, -20, -10, -10), Point{-15, 5}, Point{5, -15}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Painter::segmentVisible(c.r, c.a, c.b), c.visible)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

}  // namespace

}  // namespace graphics
