#include "graphics/raster/core/EllipseStepper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

namespace graphics {

namespace {

struct Extents {
    std::int32_t l = 0, r = 0, t = 0, b = 0;
};

EllipseStepper makeStepper(Extents& e, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    EllipseStepper s;
    s.outLeft = &e.l;
    s.outRight = &e.r;
    s.outTop = &e.t;
    s.outBottom = &e.b;
    s.init(x0, y0, w, h);
    return s;
}

TEST(EllipseStepper, SinglePixelBoxEndsAtOnce) {
    Extents e;
    EllipseStepper s = makeStepper(e, 3, 4, 0, 0);
    EXPECT_EQ(e.l, 3);
    EXPECT_EQ(e.r, 3);
    EXPECT_EQ(e.t, 4);
    EXPECT_EQ(e.b, 4);
    EXPECT_FALSE(s.stepRegion1());
    EXPECT_FALSE(s.stepRegion2());
}

TEST(EllipseStepper, CentresAndFirstReport) {
    Extents e;
    EllipseStepper s = makeStepper(e, 0, 0, 10, 6);
    EXPECT_EQ(s.centerLeftX, 5);
    EXPECT_EQ(s.centerRightX, 5);
    EXPECT_EQ(s.centerTopY, 3);
    EXPECT_EQ(s.centerBottomY, 3);
    EXPECT_EQ(e.l, 5);
    EXPECT_EQ(e.r, 5);
    EXPECT_EQ(e.t, 0);
    EXPECT_EQ(e.b, 6);
    EXPECT_EQ(s.coverage(), 127);  // no error accumulated yet

    // An odd width splits the centre into two columns; the widest row then
    // runs over the whole box.
    EllipseStepper odd = makeStepper(e, 0, 0, 9, 6);
    EXPECT_EQ(odd.centerLeftX, 4);
    EXPECT_EQ(odd.centerRightX, 5);
    while (odd.stepRegion1()) {
    }
    while (odd.stepRegion2()) {
    }
    EXPECT_EQ(e.l, 0);
    EXPECT_EQ(e.r, 9);
    EXPECT_EQ(e.t, 3);
    EXPECT_EQ(e.b, 3);
}

// The row walk gives, for every row of the first region, the outermost
// point the single steps reach on it, and never the same row twice.
TEST(EllipseStepper, RowStepsMatchSingleSteps) {
    for (std::int32_t w = 2; w <= 14; ++w) {
        for (std::int32_t h = 2; h <= 14; ++h) {
            Extents e;
            EllipseStepper single = makeStepper(e, 0, 0, w, h);
            std::map<std::int32_t, std::int32_t> widest;  // top row -> right x
            widest[e.t] = e.r;
            while (single.stepRegion1()) widest[e.t] = std::max(widest[e.t], e.r);

            EllipseStepper rows = makeStepper(e, 0, 0, w, h);
            std::set<std::int32_t> seen;
            while (rows.stepRow()) {
                ASSERT_TRUE(seen.insert(e.t).second) << w << "x" << h << " row " << e.t;
                EXPECT_EQ(widest[e.t], e.r) << w << "x" << h << " row " << e.t;
                EXPECT_EQ(e.l, w / 2 - (e.r - w / 2 - (w & 1))) << w << "x" << h;
            }
            // The last report is the current point, on the row where the
            // first region ended.
            EXPECT_EQ(e.r, single.centerRightX + single.x) << w << "x" << h;
            EXPECT_EQ(e.t, single.centerTopY - single.y) << w << "x" << h;
            EXPECT_EQ(e.b - e.t, 2 * single.y + (h & 1));
        }
    }
}

// The second region steps down one row at a time to the centre row; the
// walk ends with the widest extents on the box's edges.
TEST(EllipseStepper, SecondRegionReachesTheCentreRow) {
    Extents e;
    EllipseStepper s = makeStepper(e, 2, 1, 8, 12);
    while (s.stepRegion1()) {
    }
    std::int32_t lastY = static_cast<std::int32_t>(s.y);
    while (s.stepRegion2()) {
        EXPECT_EQ(s.y, lastY - 1);
        lastY = static_cast<std::int32_t>(s.y);
    }
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(e.l, 2);
    EXPECT_EQ(e.r, 10);
    EXPECT_EQ(e.t, 7);
    EXPECT_EQ(e.b, 7);
}

}  // namespace

}  // namespace graphics
