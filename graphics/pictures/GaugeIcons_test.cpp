/*
 * Checks the icon outlines as point arrays in their design space, then the finished drawings as
 * pixels on a small page. The outline tests compare points by index, so they rely on the order in
 * which the builders write them. The drawing tests use a fixture that fills the page with a paper
 * colour and gives the skin known colours; they search the page for exact colours and reduce the
 * hits to an Extent, whose bounds and mean show where a shape lies. Tests that draw several cases
 * repaint the page in between or give the cases separate rectangles.
 */
#include "graphics/pictures/GaugeIcons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/FlatViewport.h"
#include "graphics/testing/LookPng.h"

namespace graphics {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr Color kPaper = 0xFFE0E0E0u;
// Colours hold alpha in the top byte, then blue, green and red, so 0xFF2080F0 is red 0xF0, green
// 0x80 and blue 0x20. The named colours must stay distinct, as the pixel searches tell shapes
// apart by exact value.
constexpr Color kFill = 0xFF2080F0u;     // orange
constexpr Color kOutline = 0xFF102040u;  // dark brown
constexpr Color kIsland = 0xFF00A000u;   // green
constexpr Color kBlue = 0xFFFF0000u;
constexpr Color kRed = 0xFF0000FFu;

// Bounding box, count and coordinate sums of a set of points. The bounds start inverted, minimum
// at 2^30 and maximum at -2^30, so the first add() sets all four. They are inclusive: pixels 100
// to 139 give minX 100 and maxX 139.
struct Extent {
    std::int32_t minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    std::int32_t count = 0;
    double sumX = 0, sumY = 0;
    void add(std::int32_t x, std::int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        sumX += x;
        sumY += y;
        ++count;
    }
    // With nothing added this is 0 / 0 and yields NaN, so the tests assert a count above zero
    // before they use a mean.
    double meanX() const { return sumX / count; }
    double meanY() const { return sumY / count; }
};

Extent extentOf(const Point* points, std::int32_t count) {
    Extent e;
    for (std::int32_t i = 0; i < count; ++i) e.add(points[i].x, points[i].y);
    return e;
}

// Where the painter holds the colour exactly.
Extent pixelsOf(const Painter& painter, Color c) {
    Extent e;
    for (std::int32_t y = 0; y < painter.height(); ++y) {
        for (std::int32_t x = 0; x < painter.width(); ++x) {
            Color got = 0;
            painter.getPixel(got, x, y);
            // Edge pixels that antialiasing has blended do not match and are left out, so the
            // result covers a shape's pure colour, a little inside its real edge.
            if (got == c) e.add(x, y);
        }
    }
    return e;
}

// Every pixel that differs from the paper.
Extent changedPixels(const Painter& painter) {
    Extent e;
    for (std::int32_t y = 0; y < painter.height(); ++y) {
        for (std::int32_t x = 0; x < painter.width(); ++x) {
            Color got = 0;
            painter.getPixel(got, x, y);
            if (got != kPaper) e.add(x, y);
        }
    }
    return e;
}

class GaugeIconsTest : public ::testing::Test {
protected:
    GaugeIconsTest() : page_(160, 120), canvas_(&page_) {
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        canvas_.setAntialias(1, 1);
        testing::FakeSkin& skin = scoped_.skin();
        // Fill and outline sit in pairs: indices 16 and 17 for colour kind 0, 18 and 19 for kind
        // 1, 20 and 21 for kind 2. The colour set's lead value is the one the needle tests look
        // for as the halo.
        skin.setColour(16, kFill);
        skin.setColour(17, kOutline);
        skin.setColour(18, 0xFF30C030u);
        skin.setColour(19, 0xFF003000u);
        skin.setColour(20, 0xFF808080u);
        skin.setColour(21, 0xFF202020u);
        skin.setColour(0, 0xFFFFFFFFu);
        skin.setColourSetLead(0, 0xFF00E0FFu);
    }

    testing::ScopedSkin scoped_;
    // Must be declared before canvas_, which is constructed with its address. Members are
    // destroyed in reverse, so the canvas also goes before the page it points to.
    Bitmap page_;
    PainterCanvas canvas_;
};

// --- Outlines in the design space -----------------------------------------------

TEST(ArrowIcon, TurnOfZeroIsAStraightShaftWithItsHeadOnTop) {
    // The points run round the outline: 0 is the shaft's lower left, 1 to 32 one edge of the bend,
    // 33 to 37 the head with its tip at 35, 38 to 69 the other edge back, 70 the lower right; 1 +
    // 32 + 5 + 32 + 1 = 71. Without a turn the bend has no length, so the 32 points of an edge
    // coincide.
    Point points[ArrowIcon::kArrowPoints];
    ArrowIcon::turnArrow(0, points);
    EXPECT_EQ(points[0], (Point{-650, 613}));
    for (std::int32_t i = 1; i <= 32; ++i) EXPECT_EQ(points[i], (Point{-650, 0})) << i;
    const Point head[] = {{-650, -350}, {-850, -350}, {-500, -875}, {-150, -350}, {-350, -350}};
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(points[33 + i], head[i]) << i;
    for (std::int32_t i = 38; i <= 69; ++i) EXPECT_EQ(points[i], (Point{-350, 0})) << i;
    EXPECT_EQ(points[70], (Point{-350, 613}));
}

TEST(ArrowIcon, TurnBendsRightForPositiveAnglesAndMirrorsForNegative) {
    Point right[ArrowIcon::kArrowPoints];
    Point left[ArrowIcon::kArrowPoints];
    // The band bends about the origin between the radii 350 and 650. A quarter turn to the right
    // starts at (-500, 0) and ends at (0, -500) heading right, so the tip, 875 above the bend's
    // end when straight, now lies about 875 to its right.
    ArrowIcon::turnArrow(kPi / 2, right);
    ArrowIcon::turnArrow(-kPi / 2, left);
    // The head's tip is the rightmost point, level with the band's middle.
    const Extent e = extentOf(right, ArrowIcon::kArrowPoints);
    EXPECT_EQ(right[35].x, e.maxX);
    EXPECT_NEAR(right[35].y, -500, 1);
    EXPECT_GT(right[35].x, 800);
    // The outer edge ends straight above the origin, the inner one starts there.
    EXPECT_NEAR(right[32].x, 0, 1);
    EXPECT_EQ(right[32].y, -650);
    EXPECT_NEAR(right[38].x, 0, 1);
    EXPECT_EQ(right[38].y, -350);
    for (std::int32_t i = 0; i < ArrowIcon::kArrowPoints; ++i) {
        // The mirror image is exact, without a tolerance. Rounding both sides on their own with
        // halves up could differ by one: 2.5 goes to 3, but -2.5 to -2.
        EXPECT_EQ(left[i].x, -right[i].x) << i;
        EXPECT_EQ(left[i].y, right[i].y) << i;
    }
    // Whole turns are wrapped away.
    Point wrapped[ArrowIcon::kArrowPoints];
    ArrowIcon::turnArrow(kPi / 2 + 2 * kPi, wrapped);
    for (std::int32_t i = 0; i < ArrowIcon::kArrowPoints; ++i) {
        EXPECT_NEAR(wrapped[i].x, right[i].x, 1) << i;
        EXPECT_NEAR(wrapped[i].y, right[i].y, 1) << i;
    }
}

TEST(ArrowIcon, RoundaboutHeadSitsOutsideTheRingAtTheExitAngle) {
    Point ahead[ArrowIcon::kArrowPoints];
    ArrowIcon::roundaboutArrow(0, ahead);
    EXPECT_EQ(ahead[0], (Point{-150, 613}));
    EXPECT_EQ(ahead[70], (Point{150, 613}));
    // Where the shaft's edges meet the circle (the table sines work to the
    // nearest degree).
    EXPECT_NEAR(ahead[1].x, -150, 6);
    EXPECT_NEAR(ahead[1].y, 581, 2);
    EXPECT_NEAR(ahead[69].x, 150, 6);
    EXPECT_NEAR(ahead[69].y, 581, 2);
    EXPECT_EQ(ahead[35], (Point{0, -1175}));
    const Extent e0 = extentOf(ahead, ArrowIcon::kArrowPoints);
    EXPECT_EQ(e0.minY, -1175);
    EXPECT_NEAR(e0.minX, -600, 2);
    EXPECT_NEAR(e0.maxX, 600, 2);

    Point right[ArrowIcon::kArrowPoints];
    ArrowIcon::roundaboutArrow(kPi / 2, right);
    EXPECT_NEAR(right[35].x, 1175, 1);
    EXPECT_NEAR(right[35].y, 0, 1);
    EXPECT_EQ(extentOf(right, ArrowIcon::kArrowPoints).maxX, right[35].x);
    // The ring is traced on radius 600 on both sides of the head.
    for (std::int32_t i : {1, 16, 32, 38, 54, 69}) {
        // Points i and 70 - i lie opposite each other in the outline, hence the pairs 1 and 69, 16
        // and 54, 32 and 38. Points 33 to 37 are the head and lie off the ring. Rounding both
        // coordinates can shift a point by 0.71.
        EXPECT_NEAR(std::hypot(right[i].x, right[i].y), 600.0, 1.5) << i;
    }
}

TEST(ArrowIcon, IslandIsAClosedCircleOfRadius300) {
    Point points[ArrowIcon::kIslandPoints];
    ArrowIcon::island(points);
    // With y growing downward (0, 300) is the bottom of the circle. It is written again as the
    // last point, so 62 points make 61 chords and the outline closes.
    EXPECT_EQ(points[0], (Point{0, 300}));
    EXPECT_EQ(points[61], (Point{0, 300}));
    for (const Point& p : points) EXPECT_NEAR(std::hypot(p.x, p.y), 300.0, 1.0);
    // n runs downward: the second point lies left of the bottom.
    EXPECT_LT(points[1].x, 0);
}

TEST(ArrowIcon, StraightArrowAndHeadTurnAndMoveAfterRounding) {
    Point points[ArrowIcon::kStraightPoints];
    // d reaches from the tail to the tip, e is half the shaft's width, and f is both half the
    // head's width and its length. So the tip is at 10 + 700 = 710, the head's base at 710 - 350 =
    // 360, and the edges at 20 - 150 = -130 and 20 - 350 = -330.
    ArrowIcon::straightArrow(10, 20, 0, 700, 150, 350, points);
    const Point flat[] = {{10, -130}, {360, -130}, {360, -330}, {710, 20}, {360, 370}, {360, 170}, {10, 170}};
    for (std::int32_t i = 0; i < ArrowIcon::kStraightPoints; ++i) EXPECT_EQ(points[i], flat[i]) << i;
    ArrowIcon::straightArrow(0, 0, kPi, 700, 150, 350, points);
    EXPECT_EQ(points[3], (Point{-700, 0}));
    // The head: d - f, e and the tip at d + f / 2 (integer half).
    Point head[ArrowIcon::kHeadPoints];
    // The returned pointer is where the next points of an outline go. Here the base lies at 5 +
    // 100 - 31 = 74 and the tip at 5 + 100 + 15 = 120.
    EXPECT_EQ(ArrowIcon::addHead(head, 5, 6, 0, 100, 40, 31), head + ArrowIcon::kHeadPoints);
    const Point expected[] = {{74, -34}, {74, -25}, {120, 6}, {74, 37}, {74, 46}};
    for (std::int32_t i = 0; i < ArrowIcon::kHeadPoints; ++i) EXPECT_EQ(head[i], expected[i]) << i;
}

TEST(ArrowIcon, FitToRectScalesCentresAndRoundsHalvesUp) {
    struct Case {
        std::vector<Point> in;
        Rect rect;
        std::vector<Point> out;
    };
    // Rectangle ends are exclusive, so 8 pixels leave a span of 7. In the first case the points
    // have no height, and the width alone sets the scale. In the third the scale is min(39 / 500,
    // 39 / 1488) = 0.0262; the width becomes 13.1, the left margin 12.95, and the x values round
    // to 13 and 26.
    const Case cases[] = {
        // s = 7 / 4 = 1.75: 1.75 + 0.5 floors to 2, 3.5 + 0.5 to 4; my = 3.5.
        {{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {4, 0}},
         Rect(0, 0, 8, 8),
         {{0, 4}, {2, 4}, {4, 4}, {7, 4}, {7, 4}}},
        // s = min(0.7, 1.4); my = (7 - 3.5) / 2 = 1.75; moved to the rectangle.
        {{{0, 0}, {10, 0}, {10, 5}}, Rect(100, 50, 108, 58), {{100, 52}, {107, 52}, {107, 55}}},
        // A negative design space keeps the proportions: height limits.
        {{{-650, -875}, {-150, 613}}, Rect(0, 0, 40, 40), {{13, 0}, {26, 39}}},
        // A rectangle without width or height puts every point at its corner.
        {{{0, 0}, {10, 10}}, Rect(5, 5, 5, 5), {{5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points = c.in;
        ArrowIcon::fitToRect(points.data(), static_cast<std::int32_t>(points.size()), c.rect);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i], c.out[i]) << i << ": " << points[i].x << "," << points[i].y;
        }
    }
}

TEST(ArrowIcon, OutlinesWriteExactlyTheirPointCounts) {
    // Each outline fills its count and not one point more.
    const Point sentinel{12345, -12345};
    struct Case {
        const char* name;
        std::int32_t count;
        void (*build)(Point*);
    };
    const Case cases[] = {
        {"turn", ArrowIcon::kArrowPoints, [](Point* p) { ArrowIcon::turnArrow(-1.0f, p); }},
        {"roundabout", ArrowIcon::kArrowPoints, [](Point* p) { ArrowIcon::roundaboutArrow(2.0f, p); }},
        {"island", ArrowIcon::kIslandPoints, [](Point* p) { ArrowIcon::island(p); }},
        {"straight", ArrowIcon::kStraightPoints,
         [](Point* p) { ArrowIcon::straightArrow(0, 0, 0.3f, 700, 150, 350, p); }},
    };
    for (const Case& c : cases) {
        // One slot more than the outline needs, filled with a value outside the range of these
        // shapes. The last slot must keep it, which shows an overrun, and the others must lose it,
        // which shows a gap.
        std::vector<Point> points(static_cast<std::size_t>(c.count) + 1, sentinel);
        c.build(points.data());
        EXPECT_EQ(points[static_cast<std::size_t>(c.count)], sentinel) << c.name;
        for (std::int32_t i = 0; i < c.count; ++i) {
            EXPECT_NE(points[static_cast<std::size_t>(i)], sentinel) << c.name << " " << i;
        }
    }
}

// --- Colours and drawing ---------------------------------------------------------

TEST_F(GaugeIconsTest, ColoursByKind) {
    struct Case {
        std::int32_t kind;
        Color fill, outline;
    };
    const Case cases[] = {
        {0, kFill, kOutline},          {1, 0xFF30C030u, 0xFF003000u},  {2, 0xFF808080u, 0xFF202020u},
        {3, 0xFFFFFFFFu, 0xFF000000u}, {-1, 0xFFFFFFFFu, 0xFF000000u},
    };
    for (const Case& c : cases) {
        Color outline = 1, fill = 1;
        ArrowIcon::colours(c.kind, outline, fill);
        EXPECT_EQ(fill, c.fill) << c.kind;
        EXPECT_EQ(outline, c.outline) << c.kind;
    }
}

TEST_F(GaugeIconsTest, IconStaysInsideItsGaugeRectangle) {
    const Rect gauge(100, 50, 140, 90);
    ArrowIcon::drawTurnIcon(canvas_, gauge, 0, 0);
    testing::saveForLooking(page_, "gauge_turn_0_in_40x40");
    const Extent drawn = changedPixels(page_);
    ASSERT_GT(drawn.count, 0);
    EXPECT_GE(drawn.minX, 100);
    EXPECT_LE(drawn.maxX, 139);
    EXPECT_GE(drawn.minY, 50);
    EXPECT_LE(drawn.maxY, 89);
    // The outline spans the height; the fill sits inside it.
    EXPECT_EQ(drawn.minY, 50);
    EXPECT_EQ(drawn.maxY, 89);
    const Extent fill = pixelsOf(page_, kFill);
    ASSERT_GT(fill.count, 0);
    // Straight on: the head is at the top, wider than the shaft below it.
    std::int32_t headWidth = 0, shaftWidth = 0;
    // Row 62 cuts the head just above its base: the 525 units from tip to base shrink to about 14
    // rows when 1488 units are fitted to 39 pixels. Row 82 cuts the shaft alone.
    for (std::int32_t x = 100; x < 140; ++x) {
        Color top = 0, bottom = 0;
        page_.getPixel(top, x, 62);
        page_.getPixel(bottom, x, 82);
        headWidth += top == kFill;
        shaftWidth += bottom == kFill;
    }
    EXPECT_GT(headWidth, shaftWidth + 4);
}

TEST_F(GaugeIconsTest, TurnIconsBendTowardTheirSide) {
    struct Case {
        float degrees;
        int side;  // +1 right, -1 left
    };
    const Case cases[] = {{90, 1}, {-90, -1}, {45, 1}, {-45, -1}};
    std::int32_t x = 0;
    for (const Case& c : cases) {
        const Rect gauge(x, 0, x + 40, 40);
        ArrowIcon::drawTurnIcon(canvas_, gauge, c.degrees, 0);
        x += 40;
        // The picture is centred as a whole: the shaft at the bottom stands
        // away from the side the band bends to.
        Extent shaft;
        for (std::int32_t py = 32; py < 40; ++py) {
            for (std::int32_t px = gauge.x0; px < gauge.x1; ++px) {
                Color got = 0;
                page_.getPixel(got, px, py);
                if (got == kFill) shaft.add(px, py);
            }
        }
        ASSERT_GT(shaft.count, 0) << c.degrees;
        // The middle of 40 pixels lies between the 20th and the 21st, at 19.5. Multiplying by side
        // lets one comparison serve both directions: a right turn has its shaft left of the
        // middle, a left turn right of it, and both products are negative.
        const double middle = gauge.x0 + 19.5;
        EXPECT_LT((shaft.meanX() - middle) * c.side, -4.0) << c.degrees;
    }
    testing::saveForLooking(page_, "gauge_turns_90_-90_45_-45");
}

TEST_F(GaugeIconsTest, ManeuverTypesChooseTheIcon) {
    struct Case {
        std::int32_t type;
        bool drawn;
        bool island;
    };
    // The types test the edges of the ranges: 0 and 6, 7 by itself, 8 and 10, then 11 and -1 just
    // outside. The island's colour is what marks a roundabout here.
    const Case cases[] = {{0, true, false},  {6, true, false},   {7, true, true},   {8, true, false},
                          {10, true, false}, {11, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        ArrowIcon::drawManeuverIcon(canvas_, Rect(20, 20, 68, 68), 30, c.type, 0, kIsland);
        EXPECT_EQ(changedPixels(page_).count > 0, c.drawn) << c.type;
        EXPECT_EQ(pixelsOf(page_, kIsland).count > 0, c.island) << c.type;
    }
}

TEST_F(GaugeIconsTest, RoundaboutHeadPointsAlongTheExit) {
    struct Case {
        float degrees;
        double dx, dy;  // expected direction of the head from the island
    };
    const Case cases[] = {{0, 0, -1}, {90, 1, 0}, {-90, -1, 0}, {180, 0, 1}};
    std::int32_t x = 0;
    for (const Case& c : cases) {
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        const Rect gauge(40, 30, 104, 94);
        ArrowIcon::drawManeuverIcon(canvas_, gauge, c.degrees, 7, 0, kIsland);
        if (x++ == 1) testing::saveForLooking(page_, "gauge_roundabout_90");
        const Extent island = pixelsOf(page_, kIsland);
        const Extent all = changedPixels(page_);
        ASSERT_GT(island.count, 0);
        // The drawing reaches farthest from the island toward the exit.
        const double reachX = c.dx > 0 ? all.maxX - island.meanX() : c.dx < 0 ? island.meanX() - all.minX : 0;
        const double reachY = c.dy > 0 ? all.maxY - island.meanY() : c.dy < 0 ? island.meanY() - all.minY : 0;
        // The larger reach on an axis, to compare with the reach toward the exit on the other one.
        // In design units the tip lies 1175 from the centre, the ring reaches 600 and the approach
        // shaft 613, so the exit side wins clearly.
        const double otherX = std::max(all.maxX - island.meanX(), island.meanX() - all.minX);
        const double otherY = std::max(all.maxY - island.meanY(), island.meanY() - all.minY);
        if (c.dx != 0) {
            EXPECT_GT(reachX, otherY) << c.degrees;
        }
        if (c.dy != 0) {
            EXPECT_GT(reachY, otherX) << c.degrees;
        }
    }
}

TEST_F(GaugeIconsTest, DirectionArrowFollowsTheBearing) {
    struct Case {
        float bearing;
        double dx, dy;
    };
    const Case cases[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {270, -1, 0}};
    std::int32_t x = 0;
    for (const Case& c : cases) {
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        const Rect gauge(x, 0, x + 40, 40);
        // A bearing of 0 points up, while straightArrow() takes 0 as pointing right, so these
        // cases also cover the quarter turn between the two conventions.
        ArrowIcon::drawDirection(canvas_, gauge, c.bearing, 3);
        // White fill with a black outline for kind 3.
        EXPECT_GT(pixelsOf(page_, 0xFFFFFFFFu).count, 0) << c.bearing;
        EXPECT_GT(pixelsOf(page_, 0xFF000000u).count, 0) << c.bearing;
        // The tip end comes to a point; the tail end is the shaft's flat edge.
        const Extent all = changedPixels(page_);
        // ends[0] is a strip three pixels deep at the tip, ends[1] one at the tail. As the ends
        // are exclusive, maxY - 2 to maxY + 1 takes in the last three rows.
        const Rect ends[2] = {c.dy < 0   ? Rect(all.minX, all.minY, all.maxX + 1, all.minY + 3)
                              : c.dy > 0 ? Rect(all.minX, all.maxY - 2, all.maxX + 1, all.maxY + 1)
                              : c.dx > 0 ? Rect(all.maxX - 2, all.minY, all.maxX + 1, all.maxY + 1)
                                         : Rect(all.minX, all.minY, all.minX + 3, all.maxY + 1),
                              c.dy < 0   ? Rect(all.minX, all.maxY - 2, all.maxX + 1, all.maxY + 1)
                              : c.dy > 0 ? Rect(all.minX, all.minY, all.maxX + 1, all.minY + 3)
                              : c.dx > 0 ? Rect(all.minX, all.minY, all.minX + 3, all.maxY + 1)
                                         : Rect(all.maxX - 2, all.minY, all.maxX + 1, all.maxY + 1)};
        std::int32_t counts[2] = {0, 0};
        for (std::int32_t k = 0; k < 2; ++k) {
            for (std::int32_t py = ends[k].y0; py < ends[k].y1; ++py) {
                for (std::int32_t px = ends[k].x0; px < ends[k].x1; ++px) {
                    Color got = 0;
                    page_.getPixel(got, px, py);
                    counts[k] += got != kPaper;
                }
            }
        }
        EXPECT_LT(counts[0] * 2, counts[1]) << c.bearing;
        x += 40;
    }
    page_.fillRect(Rect(0, 0, 160, 120), kPaper);
    for (std::int32_t i = 0; i < 4; ++i) {
        ArrowIcon::drawDirection(canvas_, Rect(i * 40, 0, i * 40 + 40, 40), i * 90.0f, 3);
        ArrowIcon::drawDirection(canvas_, Rect(i * 40, 40, i * 40 + 24, 64), i * 90.0f + 45, 0);
    }
    testing::saveForLooking(page_, "gauge_direction_0_90_180_270");
}

TEST_F(GaugeIconsTest, EmptyRectangleDrawsNothing) {
    ArrowIcon::drawTurnIcon(canvas_, Rect(10, 10, 10, 50), 30, 0);
    ArrowIcon::drawManeuverIcon(canvas_, Rect(10, 10, 50, 10), 30, 7, 0, kIsland);
    ArrowIcon::drawDirection(canvas_, Rect(50, 50, 40, 40), 30, 0);
    EXPECT_EQ(changedPixels(page_).count, 0);
}

TEST_F(GaugeIconsTest, IconsAtSeveralSizesForLooking) {
    Bitmap sheet(480, 140);
    sheet.fillRect(Rect(0, 0, 480, 140), kPaper);
    PainterCanvas canvas(&sheet);
    canvas.setAntialias(1, 1);
    const std::int32_t sizes[] = {24, 40, 64};
    std::int32_t y = 0;
    // Seven icons make a row, so the largest size needs 7 * 66 = 462 of the 480 columns; the three
    // rows need 26 + 42 + 66 = 134 of the 140 lines.
    for (std::int32_t size : sizes) {
        std::int32_t x = 0;
        for (float a : {0.0f, 45.0f, 90.0f, -90.0f, 150.0f}) {
            ArrowIcon::drawTurnIcon(canvas, Rect(x, y, x + size, y + size), a, 0);
            x += size + 2;
        }
        ArrowIcon::drawManeuverIcon(canvas, Rect(x, y, x + size, y + size), 90, 7, 1, kIsland);
        x += size + 2;
        ArrowIcon::drawManeuverIcon(canvas, Rect(x, y, x + size, y + size), -45, 7, 2, kIsland);
        y += size + 2;
    }
    EXPECT_GT(changedPixels(sheet).count, 1000);
    testing::saveForLooking(sheet, "gauge_icons_24_40_64");
}

// --- Compass needle ----------------------------------------------------------------

TEST_F(GaugeIconsTest, NeedleBluePointsAlongTheAngle) {
    struct Case {
        float degrees;
        double dx, dy;
    };
    const Case cases[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {-90, -1, 0}};
    for (const Case& c : cases) {
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        CompassNeedle::draw(page_, 80, 60, 40, 8, c.degrees, nullptr);
        const Extent blue = pixelsOf(page_, kBlue);
        const Extent red = pixelsOf(page_, kRed);
        ASSERT_GT(blue.count, 0) << c.degrees;
        ASSERT_GT(red.count, 0) << c.degrees;
        // The dot product with the expected direction gives how far the mean lies along it,
        // whatever the axis. A half of the needle is a triangle of length 40 with its base at the
        // centre, so its mean lies about 40 / 3 = 13 out, well beyond the limit of 8.
        EXPECT_GT((blue.meanX() - 80) * c.dx + (blue.meanY() - 60) * c.dy, 8.0) << c.degrees;
        EXPECT_LT((red.meanX() - 80) * c.dx + (red.meanY() - 60) * c.dy, -8.0) << c.degrees;
        // The halo in the colour set's first value.
        EXPECT_GT(pixelsOf(page_, 0xFF00E0FFu).count, 0) << c.degrees;
    }
}

TEST_F(GaugeIconsTest, NeedleHaloWidthFollowsTheSkinParameter) {
    std::int32_t haloPixels[2] = {0, 0};
    const std::uint8_t parameters[2] = {1, 2};
    for (std::int32_t i = 0; i < 2; ++i) {
        // Size and angle are the same in both passes, and the parameter is set before drawing, so
        // the halo's width is what changes the count.
        scoped_.skin().setNeedleParameter(parameters[i]);
        page_.fillRect(Rect(0, 0, 160, 120), kPaper);
        CompassNeedle::draw(page_, 80, 60, 40, 8, 30, nullptr);
        haloPixels[i] = pixelsOf(page_, 0xFF00E0FFu).count;
    }
    // Width 3 for parameter 1, 4 otherwise: the wider halo shows more.
    EXPECT_GT(haloPixels[1], haloPixels[0]);
}

TEST_F(GaugeIconsTest, NeedleFollowsTheViewTilt) {
    testing::FlatViewport view;
    view.anchor = Point{80, 80};
    Point flat[4] = {{0, -40}, {8, 0}, {0, 40}, {-8, 0}};
    Point tilted[4] = {{0, -40}, {8, 0}, {0, 40}, {-8, 0}};
    CompassNeedle::placePoints(30, 20, flat, 4, &view);
    view.tiltDegrees = 30;
    // The tip lies 40 above the needle's centre; sin 30 = 0.5 leaves 20, so it lands at y = 20 -
    // 20 = 0. x is not squeezed: the side point stays at 30 + 8 = 38.
    CompassNeedle::placePoints(30, 20, tilted, 4, &view);
    EXPECT_EQ(flat[0], (Point{30, -20}));
    EXPECT_EQ(flat[2], (Point{30, 60}));
    // Moved by the anchor, squeezed by sin 30 around it, moved back.
    EXPECT_EQ(tilted[0], (Point{30, 0}));
    EXPECT_EQ(tilted[2], (Point{30, 40}));
    EXPECT_EQ(tilted[1], (Point{38, 20}));

    Bitmap sheet(240, 100);
    sheet.fillRect(Rect(0, 0, 240, 100), kPaper);
    const float angles[] = {0, 90, 225};
    for (std::int32_t i = 0; i < 3; ++i) {
        CompassNeedle::draw(sheet, 40 + i * 80, 50, 36, 7, angles[i], i == 2 ? &view : nullptr);
    }
    const Extent tiltedBlue = [&] {
        Extent e;
        for (std::int32_t py = 0; py < 100; ++py) {
            for (std::int32_t px = 160; px < 240; ++px) {
                Color got = 0;
                sheet.getPixel(got, px, py);
                if (got == kBlue) e.add(px, py);
            }
        }
        return e;
    }();
    ASSERT_GT(tiltedBlue.count, 0);
    // 225 degrees points down-left; tilted, the vertical reach is halved.
    EXPECT_LT(tiltedBlue.meanX(), 200);
    // Without tilt the tip would reach 36 * sin 45 = 25 pixels below the centre, beyond the limit
    // of 20; halved by the tilt it reaches about 13.
    EXPECT_LT(tiltedBlue.maxY - 50, 20);
    testing::saveForLooking(sheet, "compass_needle_0_90_225tilted");
}

}  // namespace

}  // namespace graphics
