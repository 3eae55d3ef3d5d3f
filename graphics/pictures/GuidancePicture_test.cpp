#include "graphics/pictures/GuidancePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::nativeAt;

constexpr Color kRoad = 0xFFC8C8C8u;
constexpr Color kOutline = 0xFF404040u;
constexpr Color kRoute = 0xFF008CFFu;  // orange
constexpr float kPi = std::numbers::pi_v<float>;

// Exit words from their bytes, lowest first.
constexpr std::uint32_t exitWord(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2, std::uint32_t b3) {
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}
constexpr std::uint32_t kNoExits = 0xFFFFFFFFu;

// Picture angles in radians back to whole degrees, to compare with the
// worked examples.
std::vector<std::int32_t> toDegrees(const std::vector<float>& radians) {
    std::vector<std::int32_t> out;
    for (float r : radians)
        out.push_back(static_cast<std::int32_t>(std::lround(r * 180.0 / std::numbers::pi)));
    return out;
}

float radians(float degrees) { return os::wrapToPi(os::degToRad(degrees)); }

// The producer's steps: a bitmap cleared to 0 with antialiasing on, the whole
// bitmap as the rectangle.
struct Drawn {
    Drawn(std::int32_t width, std::int32_t height, float turn, std::int32_t type, std::uint8_t flag,
          std::uint32_t exits)
        : bitmap(width, height) {
        bitmap.fillRect(Rect{0, 0, width, height}, 0);
        bitmap.setAntialias(1, 1);
        GuidancePicture::draw(bitmap, Rect{0, 0, width, height}, turn, type, flag, &exits, kRoad, kOutline,
                              kRoute);
    }
    std::uint32_t at(const Point& p) const { return nativeAt(bitmap, p.x, p.y); }
    std::int32_t count(Color c) const {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < bitmap.height(); ++y)
            for (std::int32_t x = 0; x < bitmap.width(); ++x)
                if (nativeAt(bitmap, x, y) == bitmap.nativeColor(c)) ++n;
        return n;
    }
    Bitmap bitmap;
};

bool samePixels(const Painter& a, const Painter& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (nativeAt(a, x, y) != nativeAt(b, x, y)) return false;
    return true;
}

// Where a junction-relative virtual point of a w x h picture lands.
Point pixelOf(std::int32_t w, std::int32_t h, const Point& offset, Point p) {
    const GuidanceLayout layout = GuidanceLayout::make(500, 500 * h / w);
    GuidancePicture::toPixels(&p, 1, GuidanceView{Rect{0, 0, w, h}, layout, offset});
    return p;
}

}  // namespace

// --- Exits ------------------------------------------------------------------------

TEST(GuidancePicture, ExitWordGivesHeadingsUpToTheFirstMissingExit) {
    struct Case {
        std::uint32_t word;
        std::vector<float> headings;
    };
    const Case cases[] = {
        {exitWord(90, 45, 255, 255), {180, 90}},
        {exitWord(255, 45, 10, 20), {}},
        {exitWord(10, 255, 20, 30), {20}},  // nothing after the first 255
        {exitWord(0, 1, 180, 254), {0, 2, 360, 508}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuidancePicture::exitHeadings(c.word), c.headings) << std::hex << c.word;

    const std::uint32_t word = exitWord(90, 45, 255, 7);
    EXPECT_EQ(GuidancePicture::exitAngle(word, 1), std::optional<std::int32_t>(90));
    EXPECT_EQ(GuidancePicture::exitAngle(word, 2), std::nullopt);
    EXPECT_EQ(GuidancePicture::exitAngle(word, 3), std::optional<std::int32_t>(14));
    EXPECT_EQ(GuidancePicture::exitAngle(word, 4), std::nullopt);
    EXPECT_EQ(GuidancePicture::exitAngle(word, -1), std::nullopt);
}

TEST(GuidancePicture, SpreadKeepsNeighboursThirtyApartBetweenFixedEnds) {
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
    };
    const Case cases[] = {
        {{-180, 10, 15}, {-180, -15, 15}},
        {{15, 20, 180}, {15, 45, 180}},
        // Lowered to 150 on the way down, raised to 170 on the way up, then
        // merged into the fixed end.
        {{140, 150, 180}, {140, 180}},
        // The downward pass makes room below a crowded end, the upward pass
        // above a crowded start.
        {{0, 160, 170, 180}, {0, 120, 150, 180}},
        {{0, 10, 20, 180}, {0, 30, 60, 180}},
        {{0, 100, 110, 120, 180}, {0, 60, 90, 120, 180}},
        {{-180, 0}, {-180, 0}},
    };
    for (const Case& c : cases) {
        std::vector<float> list = c.in;
        GuidancePicture::spreadAngles(list);
        EXPECT_EQ(list, c.out);
    }
}

TEST(GuidancePicture, PlaceTurnSpreadsTheExitsAroundTheTurn) {
    std::vector<float> exits{20, 10};
    EXPECT_EQ(GuidancePicture::placeTurn(exits, 15), 1u);
    EXPECT_EQ(exits, (std::vector<float>{-15, 15, 45}));

    exits = {150};
    EXPECT_EQ(GuidancePicture::placeTurn(exits, 140), 0u);
    EXPECT_EQ(exits, (std::vector<float>{140}));

    // An exit along the route is the route.
    exits = {-90, 0, 90};
    EXPECT_EQ(GuidancePicture::placeTurn(exits, 0), 1u);
    EXPECT_EQ(exits, (std::vector<float>{-90, 0, 90}));
}

TEST(GuidancePicture, NormalizeExitsGivesTheRoadsOfThePicture) {
    // Headings in (degrees, 0 straight on, positive right); picture angles
    // out (degrees, 90 straight on, counter-clockwise), sorted, with the
    // approach road at -90.
    struct Case {
        const char* name;
        std::vector<float> exits;
        float turn;
        std::vector<std::int32_t> roads;
        std::int32_t route;
    };
    const Case cases[] = {
        {"exits 10 and 20 around a turn of 15 go to -15 and 45", {10, 20}, 15, {-90, 45, 75, 105}, 75},
        {"an exit of 150 beside a turn of 140 merges away", {150}, 140, {-90, -50}, -50},
        {"a turn of 170 is drawn along the approach road", {}, 170, {-90}, -90},
        {"a turn below -150 too", {90}, -160, {-90, 0}, -90},
        {"clamped turns spread the exits upwards only, up to 150",
         {110, 100, 170},
         170,
         {-90, -80, -40, -10},
         -90},
        {"exits beyond 180 wrap; 180 meets the approach road and merges",
         {180, 400},
         0,
         {-90, -60, 50, 90},
         90},
        {"of three equal neighbours two remain", {150, 150, 150}, 160, {-90, -60, -60}, -90},
        {"no exits: the approach and the route", {}, -90, {-90, 180}, 180},
    };
    for (const Case& c : cases) {
        std::vector<float> exits = c.exits;
        float turn = c.turn;
        GuidancePicture::normalizeExits(exits, turn);
        EXPECT_EQ(toDegrees(exits), c.roads) << c.name;
        EXPECT_EQ(toDegrees({turn}).front(), c.route) << c.name;
        // The route is one of the roads, so road drawing can leave it whole.
        EXPECT_NE(std::find(exits.begin(), exits.end(), turn), exits.end()) << c.name;
    }
}

// --- Lines ---------------------------------------------------------------------------

TEST(GuidancePicture, LinesIntersectTruncatedAndParallelOnlyWhenTheSame) {
    struct Case {
        const char* name;
        GuidanceLine l1, l2;
        bool crosses;
        Point at;
    };
    const Case cases[] = {
        {"axis lines", {1, 0, -3}, {0, 1, 4}, true, {3, -4}},
        {"toward zero: (2.5, -2.5)", {1, 1, 0}, {1, -1, -5}, true, {2, -2}},
        {"parallel, apart", {0, 1, -5}, {0, 2, -4}, false, {0, 0}},
        {"the same horizontal line", {0, 1, -5}, {0, 1, -5}, true, {0, 5}},
        {"the same vertical line", {1, 0, -7}, {-1, 0, 7}, true, {7, 0}},
    };
    for (const Case& c : cases) {
        Point p{99, 99};
        EXPECT_EQ(GuidanceLine::intersect(c.l1, c.l2, p), c.crosses) << c.name;
        if (c.crosses) {
            EXPECT_EQ(p, c.at) << c.name;
        }
    }

    // Distance is on the left of the direction; through() passes its point.
    const GuidanceLine left = GuidanceLine::atDistance(0, 10);
    EXPECT_TRUE(left.passesThrough(-50, 10));
    EXPECT_FALSE(left.passesThrough(0, -10));
    const GuidanceLine up = GuidanceLine::through(kPi / 2, 3, 4);
    EXPECT_TRUE(up.passesThrough(3, 4));
    EXPECT_TRUE(up.passesThrough(3, 400));
    EXPECT_NEAR(up.xAt(100), 3.0f, 1e-4f);
    EXPECT_NEAR(GuidanceLine::through(kPi / 4, 0, 2).yAt(5), 7.0f, 1e-4f);
}

// --- Layout, junction and pixels -----------------------------------------------------

TEST(GuidancePicture, LayoutFollowsTheShorterHalfSide) {
    struct Case {
        std::int32_t hv;
        GuidanceLayout expected;
    };
    const Case cases[] = {
        // m = 500: 1000 / 14, 2 x 71, 16 x 71 / 5, 1000 / 18, / 5, / 6, / 18, 4 x 55.
        {500, {500, 500, 71, 142, 227, 55, 200, 166, 55, 220}},
        {250, {500, 250, 35, 70, 112, 27, 100, 83, 27, 108}},
        {1000, {500, 1000, 71, 142, 227, 55, 200, 166, 55, 220}},
    };
    for (const Case& c : cases) {
        const GuidanceLayout l = GuidanceLayout::make(500, c.hv);
        const GuidanceLayout& e = c.expected;
        EXPECT_EQ(l.halfWidth, e.halfWidth);
        EXPECT_EQ(l.halfHeight, e.halfHeight);
        EXPECT_EQ(l.shaftHalfWidth, e.shaftHalfWidth) << c.hv;
        EXPECT_EQ(l.headHalfWidth, e.headHalfWidth) << c.hv;
        EXPECT_EQ(l.headLength, e.headLength) << c.hv;
        EXPECT_EQ(l.roadHalfWidth, e.roadHalfWidth) << c.hv;
        EXPECT_EQ(l.ringRadius, e.ringRadius) << c.hv;
        EXPECT_EQ(l.uTurnRadius, e.uTurnRadius) << c.hv;
        EXPECT_EQ(l.edgeMargin, e.edgeMargin) << c.hv;
        EXPECT_EQ(l.stubLength, e.stubLength) << c.hv;
    }
}

TEST(GuidancePicture, JunctionOffsetLeavesRoomForTheRoute) {
    // 500 x 500: c = 71 + 2 x 55 = 181, l = 55 + 227 = 282,
    // q = hypot(284, 282) / 2 = 200.
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    struct Case {
        const char* name;
        float degrees;
        std::int32_t type;
        Point offset;
    };
    const Case cases[] = {
        // t = 745, u = 745, v = 1086 > 1000 - 181: A = 0, y = 500 - 200.
        {"right turn: top left corner", 0, 1, {181 - 500, 300}},
        // v = max(-686, 181) = c: the junction stays in the middle column.
        {"left turn", 180, 1, {0, 55 + 745 - 500}},
        // v = -619 <= w = 619.
        {"sharp right", -45, 1, {181 - 500, 500 - 181}},
        {"sharp left", -135, 1, {500 - 181, 500 - 181}},
        // Back along the approach: v saturates, A = 0, n = (200 - 181) / 2.
        {"back", -90, 1, {9, 319}},
        {"roundabout U-turn", -90, 7, {0, 500 - 200 - 181}},
        // c = 381: t = 545, u = 545, v = 1086: y = 500 - max(200, 381).
        {"roundabout, right exit", 0, 7, {381 - 500, 119}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuidancePicture::junctionOffset(radians(c.degrees), c.type, layout), c.offset) << c.name;
}

TEST(GuidancePicture, ToPixelsRoundsHalfUpAndFlipsY) {
    struct Case {
        const char* name;
        Rect rect;
        Point offset;
        Point in;
        Point out;
    };
    const Case cases[] = {
        // 501 x 251: Hv = 250, s = 0.5, no margins.
        {"centre", {0, 0, 501, 251}, {0, 0}, {0, 0}, {250, 126}},
        {"x 1 -> 250.5 + 0.5", {0, 0, 501, 251}, {0, 0}, {1, 1}, {251, 125}},
        {"half up, not away from zero", {0, 0, 501, 251}, {0, 0}, {-3, -3}, {249, 127}},
        {"corners", {0, 0, 501, 251}, {0, 0}, {-500, -250}, {0, 251}},
        {"top right", {0, 0, 501, 251}, {0, 0}, {500, 250}, {500, 1}},
        {"offset and origin", {10, 20, 511, 271}, {-4, 6}, {4, -6}, {260, 146}},
        // 1101 x 301: Hv = 136, s = 1.1, my = (300 - 299.2) / 2.
        {"vertical margin", {0, 0, 1101, 301}, {0, 0}, {-500, -136}, {0, 301}},
        {"vertical margin, top", {0, 0, 1101, 301}, {0, 0}, {500, 136}, {1100, 1}},
        {"inverted width counts as none", {10, 0, 5, 101}, {0, 0}, {300, 0}, {10, 51}},
    };
    for (const Case& c : cases) {
        const std::int32_t w = std::max(c.rect.x1 - c.rect.x0, 1);
        const GuidanceLayout layout =
            GuidanceLayout::make(500, c.rect.x1 > c.rect.x0 ? 500 * (c.rect.y1 - c.rect.y0) / w : 50);
        Point p = c.in;
        GuidancePicture::toPixels(&p, 1, GuidanceView{c.rect, layout, c.offset});
        EXPECT_EQ(p, c.out) << c.name;
    }
}

// --- Roads -------------------------------------------------------------------------------

TEST(GuidancePicture, SideRoadsAreSquareStubs) {
    // Straight on with a road to the right: the right road is cut to a stub
    // whose end is square across the road; the approach and the route reach
    // the border.
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    std::vector<float> exits{90};
    float turn = 0;
    GuidancePicture::normalizeExits(exits, turn);
    ASSERT_EQ(toDegrees(exits), (std::vector<std::int32_t>{-90, 0, 90}));
    const Point offset = GuidancePicture::junctionOffset(turn, 1, layout);

    for (const std::int32_t start : {0, 200}) {
        const std::vector<Point> p = GuidancePicture::roadOutline(layout, offset, exits, turn, start);
        ASSERT_EQ(p.size(), 9u);
        // Road 1 (angle 0): right edge from corner p[1] to p[2], left edge from
        // corner p[4] to p[3].
        EXPECT_EQ(p[2].x, p[3].x) << "square end";
        if (start == 0) {
            EXPECT_EQ(std::min(p[2].x - p[1].x, p[3].x - p[4].x), layout.stubLength);
        } else {
            // Inside a roundabout the stub is measured from the ring.
            EXPECT_EQ(p[2].x, start + layout.stubLength);
        }
        EXPECT_EQ(p[2].y, -layout.roadHalfWidth);
        EXPECT_EQ(p[3].y, layout.roadHalfWidth);
        // The approach (road 0) ends on the bottom border, the route (road 2)
        // on the top border.
        EXPECT_EQ(p[0].y, -offset.y - layout.halfHeight);
        EXPECT_EQ(p[8].y, -offset.y - layout.halfHeight);
        EXPECT_EQ(p[5].y, layout.halfHeight - offset.y);
        EXPECT_EQ(p[6].y, layout.halfHeight - offset.y);
    }
}

TEST(GuidancePicture, AlignEndsMovesTheFartherEndOntoTheNearerOnesPerpendicular) {
    // Road along the x axis: the ends come to the same x, the nearer one's.
    Point a{100, 10}, b{60, -10};
    GuidancePicture::alignEnds(a, b, 0);
    EXPECT_EQ(a, (Point{60, 10}));
    EXPECT_EQ(b, (Point{60, -10}));
    // Already square: nothing moves.
    Point c{0, 80}, d{-20, 80};
    GuidancePicture::alignEnds(c, d, kPi / 2);
    EXPECT_EQ(c, (Point{0, 80}));
    EXPECT_EQ(d, (Point{-20, 80}));
}

// --- Roundabout arcs and U-turn arrows ------------------------------------------------

TEST(GuidancePicture, ArcStepsBySweptAngle) {
    struct Case {
        float sweep;
        std::int32_t steps;
    };
    const Case cases[] = {{0.5f, 0},        {kPi / 3, 0}, {-kPi / 3, 0},    {kPi / 2, 3},
                          {kPi - 0.01f, 3}, {kPi, 6},     {-3 * kPi / 2, 6}};
    for (const Case& c : cases) EXPECT_EQ(GuidancePicture::arcSteps(c.sweep), c.steps) << c.sweep;
}

TEST(GuidancePicture, RoundaboutRouteRunsCounterClockwiseUnlessTheFlagIsSet) {
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    const float rightExit = radians(0);
    const std::vector<Point> normal = GuidancePicture::roundaboutRoutePoints(layout, rightExit, 0);
    const std::vector<Point> left = GuidancePicture::roundaboutRoutePoints(layout, rightExit, 1);
    // A quarter: 3 + 1 segments; three quarters clockwise: 6 + 1.
    ASSERT_EQ(normal.size(), 5u);
    ASSERT_EQ(left.size(), 8u);
    for (const auto* points : {&normal, &left}) {
        EXPECT_EQ(points->front(), (Point{0, -200}));
        EXPECT_EQ(points->back(), (Point{200, 0}));
    }
    EXPECT_GT(normal[1].x, 0);   // from the bottom to the right
    EXPECT_LT(left[1].x, 0);     // from the bottom to the left
    EXPECT_LT(left[2].x, -150);  // past the left of the ring
    EXPECT_GT(left[5].y, 150);   // and over its top
}

TEST(GuidancePicture, UTurnArrowHasThirtyPointsAndType9IsTheMirror) {
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    const std::array<Point, 30> ten = GuidancePicture::uTurnArrow(layout, 10);
    const std::array<Point, 30> nine = GuidancePicture::uTurnArrow(layout, 9);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(nine[i], (Point{-ten[i].x, ten[i].y})) << i;

    // R1 = 166 + 55 = 221: the right leg is centred on x = R1, the left on -R1.
    EXPECT_EQ(ten.front(), (Point{71 + 221, 55 - 500}));
    EXPECT_EQ(ten.back(), (Point{-71 + 221, 55 - 500}));
    // The head's tip (points 19 and 20) points down the left leg.
    EXPECT_EQ(ten[19], (Point{-1 - 221, -(166 + 227)}));
    EXPECT_EQ(ten[20], (Point{1 - 221, -(166 + 227)}));
    // The top of the bend: cy = 500 - 142 - 221, the highest outer points at
    // 7 pi / 15 and 8 pi / 15: round(292 sin(7 pi / 15) + 137).
    std::int32_t top = -1000;
    for (const Point& p : ten) top = std::max(top, p.y);
    EXPECT_EQ(top, 427);
}

// --- Pictures -----------------------------------------------------------------------

TEST(GuidancePicture, TypeZeroIgnoresTheTurn) {
    const std::uint32_t exits = exitWord(45, 135, 255, 255);
    const Drawn straight(200, 200, 0, 0, 0, exits);
    const Drawn zeroTurned(200, 200, 90, 0, 0, exits);
    const Drawn turned(200, 200, 90, 1, 0, exits);
    EXPECT_TRUE(samePixels(straight.bitmap, zeroTurned.bitmap));
    EXPECT_FALSE(samePixels(straight.bitmap, turned.bitmap));
    const Drawn plainStraight(200, 200, 0, 1, 0, exits);
    EXPECT_TRUE(samePixels(straight.bitmap, plainStraight.bitmap));
}

TEST(GuidancePicture, UTurnTypesAreMirrorImages) {
    for (const auto& [w, h] : {std::pair{200, 200}, std::pair{320, 160}}) {
        const Drawn nine(w, h, 180, 9, 0, kNoExits);
        const Drawn ten(w, h, 180, 10, 0, kNoExits);
        std::int32_t differ = 0;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                if (nativeAt(nine.bitmap, x, y) != nativeAt(ten.bitmap, w - 1 - x, y)) ++differ;
        EXPECT_EQ(differ, 0) << w << "x" << h;
        EXPECT_GT(ten.count(kRoute), w * h / 20);
        EXPECT_GT(ten.count(kRoad), 0);
        testing::saveForLooking(nine.bitmap, "GuidancePicture-UTurn9-" + std::to_string(w));
    }
}

TEST(GuidancePicture, RoundaboutWithATurnOf180IsTheUTurnRing) {
    const std::int32_t size = 200;
    const Drawn uTurn(size, size, 180, 7, 0, exitWord(45, 135, 255, 255));
    const Drawn rightExit(size, size, 90, 7, 0, exitWord(45, 135, 255, 255));
    testing::saveForLooking(uTurn.bitmap, "GuidancePicture-RoundaboutUTurn");

    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    // The U-turn ring is the route colour all round, its island is clear.
    const Point centre{0, 500 - 200 - 181};
    const Point ringLeft = pixelOf(size, size, centre, Point{-200, 0});
    const Point ringTop = pixelOf(size, size, centre, Point{0, 200});
    const Point island = pixelOf(size, size, centre, Point{-60, 60});
    EXPECT_EQ(uTurn.at(ringLeft), uTurn.bitmap.nativeColor(kRoute));
    EXPECT_EQ(uTurn.at(ringTop), uTurn.bitmap.nativeColor(kRoute));
    EXPECT_EQ(uTurn.at(island), 0u);
    // A right exit: the left of the ring is road, not route.
    const Point rightCentre = GuidancePicture::junctionOffset(radians(0), 7, layout);
    EXPECT_EQ(rightExit.at(pixelOf(size, size, rightCentre, Point{-200, 0})),
              rightExit.bitmap.nativeColor(kRoad));
}

TEST(GuidancePicture, TheFlagRunsTheRouteClockwiseRoundTheRing) {
    const std::int32_t size = 200;
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    const Point centre = GuidancePicture::junctionOffset(radians(0), 7, layout);
    const Point ringLeft = pixelOf(size, size, centre, Point{-200, 0});
    const Point ringRight = pixelOf(size, size, centre, Point{200, 0});
    const Drawn right(size, size, 90, 7, 0, kNoExits);
    const Drawn left(size, size, 90, 7, 1, kNoExits);
    testing::saveForLooking(left.bitmap, "GuidancePicture-RoundaboutLeftTraffic");
    EXPECT_EQ(right.at(ringLeft), right.bitmap.nativeColor(kRoad));
    EXPECT_EQ(left.at(ringLeft), left.bitmap.nativeColor(kRoute));
    EXPECT_EQ(right.at(ringRight), right.bitmap.nativeColor(kRoute));
    EXPECT_EQ(left.at(ringRight), left.bitmap.nativeColor(kRoute));
}

TEST(GuidancePicture, JunctionShowsApproachRouteAndSideRoads) {
    // A right turn with roads straight on and to the left.
    const std::int32_t size = 200;
    const Drawn picture(size, size, 90, 1, 0, exitWord(0, 135, 255, 255));
    const GuidanceLayout layout = GuidanceLayout::make(500, 500);
    const Point junction = GuidancePicture::junctionOffset(radians(0), 1, layout);
    // The arrow's shaft to the right, the approach below, the straight road
    // above, all from the junction.
    EXPECT_EQ(picture.at(pixelOf(size, size, junction, Point{300, 0})), picture.bitmap.nativeColor(kRoute));
    EXPECT_EQ(picture.at(pixelOf(size, size, junction, Point{0, -300})), picture.bitmap.nativeColor(kRoute));
    EXPECT_EQ(picture.at(pixelOf(size, size, junction, Point{0, 150})), picture.bitmap.nativeColor(kRoad));
    // The route's tip stops short of the right border.
    const Point beyondTip = pixelOf(size, size, junction, Point{500 - junction.x - 20, 0});
    EXPECT_EQ(picture.at(beyondTip), picture.bitmap.nativeColor(kRoad));
    testing::saveForLooking(picture.bitmap, "GuidancePicture-RightTurn");
}

TEST(GuidancePicture, EmptyRectanglesAndMissingExits) {
    // Width 0 or less, or no height, draws nothing and divides by nothing.
    Bitmap bitmap(40, 40);
    bitmap.fillRect(Rect{0, 0, 40, 40}, 0);
    const std::uint32_t exits = exitWord(45, 255, 255, 255);
    for (const Rect& r : {Rect{10, 0, 10, 40}, Rect{20, 0, 10, 40}, Rect{0, 10, 40, 10}, Rect{0, 0, 40, 0}})
        GuidancePicture::draw(bitmap, r, 45, 1, 0, &exits, kRoad, kOutline, kRoute);
    GuidancePicture::draw(bitmap, Rect{0, 0, 40, 40}, std::nanf(""), 1, 0, &exits, kRoad, kOutline, kRoute);
    EXPECT_TRUE(testing::changedPixels(bitmap, 0).empty());

    // No exits at all: still the approach and the route.
    const Drawn bare(120, 120, 45, 1, 0, kNoExits);
    EXPECT_GT(bare.count(kRoute), 120 * 120 / 20);
    Bitmap withoutWord(120, 120);
    withoutWord.fillRect(Rect{0, 0, 120, 120}, 0);
    withoutWord.setAntialias(1, 1);
    GuidancePicture::draw(withoutWord, Rect{0, 0, 120, 120}, 45, 1, 0, nullptr, kRoad, kOutline, kRoute);
    EXPECT_TRUE(samePixels(bare.bitmap, withoutWord));
}

TEST(GuidancePicture, EveryTurnAndTypeDrawsTheRoute) {
    // A sweep under the sanitizers: every type with turns all round, several
    // exit lists, in a square and a wide picture.
    const std::uint32_t words[] = {kNoExits, exitWord(0, 45, 90, 135), exitWord(254, 1, 90, 91),
                                   exitWord(0, 0, 0, 0)};
    for (const auto& [w, h] : {std::pair{48, 48}, std::pair{64, 24}, std::pair{20, 90}}) {
        for (const std::int32_t type : {0, 1, 7, 9, 10}) {
            for (std::int32_t turn = -180; turn <= 180; turn += 10) {
                for (const std::uint32_t word : words) {
                    for (const std::uint8_t flag : {0, 1}) {
                        const Drawn d(w, h, static_cast<float>(turn), type, flag, word);
                        ASSERT_GT(d.count(kRoute), 0) << w << "x" << h << " type " << type << " turn " << turn
                                                      << " exits " << std::hex << word;
                    }
                }
            }
        }
    }
}

TEST(GuidancePicture, PicturesStayNearTheirRectangleWhateverTheirShape) {
    // Drawn into a rectangle with a margin of painter around it: nothing
    // lands more than a pixel or two outside (the rounded ends of the
    // approach reach one pixel beyond the shaft, the bottom border maps to
    // the row below the rectangle).  Far too flat a rectangle has no height
    // in virtual units and draws nothing.
    constexpr std::int32_t kMargin = 8;
    struct Shape {
        std::int32_t w, h;
    };
    const Shape shapes[] = {{1, 1}, {2, 2000}, {3, 700}, {700, 3}, {1001, 1}, {90, 30}, {30, 90}};
    for (const Shape& shape : shapes) {
        for (const std::int32_t type : {1, 7, 10}) {
            for (const float turn : {-179.0f, -90.0f, -1.0f, 0.0f, 1.0f, 89.0f, 90.0f, 179.0f}) {
                Bitmap b(shape.w + 2 * kMargin, shape.h + 2 * kMargin);
                b.fillRect(Rect{0, 0, b.width(), b.height()}, 0);
                b.setAntialias(1, 1);
                const Rect r{kMargin, kMargin, kMargin + shape.w, kMargin + shape.h};
                const std::uint32_t exits = exitWord(0, 45, 90, 135);
                GuidancePicture::draw(b, r, turn, type, 0, &exits, kRoad, kOutline, kRoute);
                const std::vector<Point> changed = testing::changedPixels(b, 0);
                if (shape.w == 1001) {
                    EXPECT_TRUE(changed.empty());
                }
                for (const Point& p : changed) {
                    ASSERT_TRUE(p.x >= r.x0 - 2 && p.x < r.x1 + 2 && p.y >= r.y0 - 2 && p.y < r.y1 + 2)
                        << shape.w << "x" << shape.h << " type " << type << " turn " << turn << " at " << p.x
                        << "," << p.y;
                }
            }
        }
    }
}

TEST(GuidancePicture, EveryTypeDrawnIntoAMontage) {
    // Rows: 200 x 200 and 320 x 160 pictures of a junction and its variants.
    struct Shot {
        float turn;
        std::int32_t type;
        std::uint8_t flag;
        std::uint32_t exits;
    };
    const Shot shots[] = {
        {0, 0, 0, exitWord(45, 135, 255, 255)},    // straight on, type 0
        {90, 1, 0, exitWord(0, 135, 255, 255)},    // right
        {-90, 1, 0, exitWord(0, 45, 255, 255)},    // left
        {135, 1, 0, exitWord(0, 45, 150, 255)},    // sharp right
        {-45, 1, 0, exitWord(0, 135, 210, 255)},   // slight left
        {170, 1, 0, exitWord(45, 135, 255, 255)},  // beyond 150: along the approach
        {90, 7, 0, exitWord(0, 135, 255, 255)},    // roundabout, right exit
        {-90, 7, 0, exitWord(0, 45, 255, 255)},    // roundabout, left exit
        {0, 7, 0, exitWord(45, 135, 255, 255)},    // roundabout, straight
        {0, 7, 1, exitWord(45, 135, 255, 255)},    // left-hand traffic
        {180, 7, 0, exitWord(45, 135, 255, 255)},  // roundabout U-turn
        {180, 9, 0, kNoExits},                     // U-turn, mirrored
        {180, 10, 0, kNoExits},                    // U-turn
    };
    constexpr std::int32_t kColumns = 7;
    const std::int32_t n = static_cast<std::int32_t>(std::size(shots));
    const std::int32_t rows = (n + kColumns - 1) / kColumns;
    struct Size {
        std::int32_t w, h;
    };
    const Size sizes[] = {{200, 200}, {320, 160}};
    const std::int32_t gap = 6;
    const std::int32_t width = kColumns * (320 + gap);
    const std::int32_t height = rows * (200 + 160 + 2 * gap);
    Bitmap montage(width, height);
    montage.fillRect(Rect{0, 0, width, height}, 0xFF302020u);
    montage.setAntialias(1, 1);
    std::int32_t y = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
        for (const Size& size : sizes) {
            for (std::int32_t col = 0; col < kColumns && row * kColumns + col < n; ++col) {
                const Shot& s = shots[row * kColumns + col];
                const Rect cell{col * (320 + gap), y, col * (320 + gap) + size.w, y + size.h};
                montage.setClip(cell);
                montage.fillRect(cell, 0xFF605050u);
                GuidancePicture::draw(montage, cell, s.turn, s.type, s.flag, &s.exits, kRoad, kOutline,
                                      kRoute);

                // Each picture on its own, as the producer makes it.
                const Drawn alone(size.w, size.h, s.turn, s.type, s.flag, s.exits);
                EXPECT_GT(alone.count(kRoute), 0) << row * kColumns + col;
            }
            y += size.h + gap;
        }
    }
    montage.resetClip();
    EXPECT_NE(testing::saveForLooking(montage, "GuidancePicture-Montage"), "");
}

}  // namespace graphics
