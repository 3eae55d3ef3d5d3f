#include "render/labels/ScreenLabelSet.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "base/testing/RefusingHeap.h"

namespace render {

namespace {

using os::Point;
using os::Rect;

constexpr std::int32_t kPixel = 1 << 16;
constexpr std::uint32_t kAllTests =
    ScreenLabelSet::kTestRects | ScreenLabelSet::kTestStreetShapes | ScreenLabelSet::kTestObstacles;

Point fixedPoint(std::int32_t x, std::int32_t y) { return Point{x * kPixel, y * kPixel}; }
Rect fixedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return Rect(x0 * kPixel, y0 * kPixel, x1 * kPixel, y1 * kPixel);
}

// The outline of a straight street name: edge A along the top, edge B along
// the bottom, both from left to right (pixels).
struct Band {
    Point a[2];
    Point b[2];
};
Band band(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return Band{{fixedPoint(x0, y0), fixedPoint(x1, y0)}, {fixedPoint(x0, y1), fixedPoint(x1, y1)}};
}
bool placeBand(ScreenLabelSet& set, const Band& b, std::uint32_t tests, bool wasHidden = false) {
    return set.placeShape(b.a, 2, b.b, 2, wasHidden, tests);
}

// Owners are only compared, never looked into.
MapLabel* owner(int i) {
    static char storage[8];
    return reinterpret_cast<MapLabel*>(&storage[i]);
}
std::vector<MapLabel*> staleOwners;
void recordStale(MapLabel* label) { staleOwners.push_back(label); }

TEST(ScreenLabelSet, ModesChooseWhatIsTested) {
    ScreenLabelSet set;
    EXPECT_EQ(set.mode(), ScreenLabelSet::kModeFull);

    // Mode 0 takes everything and keeps nothing.
    set.reset(ScreenLabelSet::kModeAcceptAll);
    EXPECT_TRUE(set.placeRect(fixedRect(0, 0, 20, 10), false, kAllTests, nullptr));
    EXPECT_TRUE(set.placeRect(fixedRect(5, 5, 25, 15), false, kAllTests, nullptr));
    EXPECT_TRUE(placeBand(set, band(0, 0, 40, 10), kAllTests));
    EXPECT_TRUE(placeBand(set, band(0, 0, 40, 10), kAllTests));
    EXPECT_EQ(set.rects().size(), 0u);
    EXPECT_EQ(set.streetShapes().size(), 0u);

    // An empty list leaves mode 0; a list turns it into mode 1, which tests
    // the first exclusion only and records nothing.
    EXPECT_TRUE(set.setExclusions(nullptr, 0));
    EXPECT_EQ(set.mode(), ScreenLabelSet::kModeAcceptAll);
    const Rect exclusions[2] = {fixedRect(100, 0, 200, 50), fixedRect(300, 0, 400, 50)};
    EXPECT_TRUE(set.setExclusions(exclusions, 2));
    EXPECT_EQ(set.mode(), ScreenLabelSet::kModeExclusionsOnly);
    EXPECT_FALSE(set.placeRect(fixedRect(90, 10, 110, 20), false, kAllTests, nullptr));
    EXPECT_TRUE(set.placeRect(fixedRect(290, 10, 310, 20), false, kAllTests, nullptr));
    EXPECT_TRUE(set.placeRect(fixedRect(0, 0, 20, 10), false, kAllTests, nullptr));
    EXPECT_TRUE(set.placeRect(fixedRect(0, 0, 20, 10), false, kAllTests, nullptr));
    EXPECT_FALSE(placeBand(set, band(90, 10, 150, 20), kAllTests));
    EXPECT_TRUE(placeBand(set, band(290, 10, 350, 20), kAllTests));
    EXPECT_EQ(set.rects().size(), 0u);
    EXPECT_EQ(set.streetShapes().size(), 0u);

    // Mode 2 tests every exclusion and keeps mode 2 when given them.
    set.reset(ScreenLabelSet::kModeFull);
    EXPECT_TRUE(set.setExclusions(exclusions, 2));
    EXPECT_EQ(set.mode(), ScreenLabelSet::kModeFull);
    EXPECT_FALSE(set.placeRect(fixedRect(290, 10, 310, 20), false, kAllTests, nullptr));
    EXPECT_FALSE(placeBand(set, band(290, 10, 350, 20), kAllTests));
    EXPECT_EQ(set.rects().size(), 0u) << "a rectangle refused by an exclusion is not recorded";
    EXPECT_TRUE(set.placeRect(fixedRect(0, 0, 20, 10), false, kAllTests, nullptr));
    EXPECT_FALSE(set.placeRect(fixedRect(0, 0, 20, 10), false, kAllTests, nullptr));

    // A reset forgets the exclusions with everything else.
    set.reset(ScreenLabelSet::kModeFull);
    EXPECT_EQ(set.exclusionRects().size(), 0u);
    EXPECT_TRUE(set.placeRect(fixedRect(290, 10, 310, 20), false, kAllTests, nullptr));
}

TEST(ScreenLabelSet, RectanglesCollideOnlyWhenTheyShareArea) {
    struct Case {
        Rect second;
        bool placed;
        const char* what;
    };
    const Rect first = fixedRect(10, 10, 30, 20);
    const Case cases[] = {
        {fixedRect(30, 10, 50, 20), true, "shares the right edge"},
        {fixedRect(10, 20, 30, 30), true, "shares the bottom edge"},
        {fixedRect(30, 20, 40, 30), true, "shares a corner"},
        {Rect(30 * kPixel - 1, 10 * kPixel, 50 * kPixel, 20 * kPixel), false, "one 16.16 step into it"},
        {fixedRect(12, 12, 14, 14), false, "inside it"},
        {fixedRect(0, 0, 100, 100), false, "around it"},
    };
    for (const Case& c : cases) {
        ScreenLabelSet set;
        ASSERT_TRUE(set.placeRect(first, false, ScreenLabelSet::kTestRects, nullptr));
        EXPECT_EQ(set.placeRect(c.second, false, ScreenLabelSet::kTestRects, nullptr), c.placed) << c.what;
        // Without test 1 the rectangles never meet.
        ScreenLabelSet untested;
        ASSERT_TRUE(untested.placeRect(first, false, ScreenLabelSet::kTestRects, nullptr));
        EXPECT_TRUE(untested.placeRect(c.second, false, ScreenLabelSet::kTestObstacles, nullptr)) << c.what;
    }
}

// A label hidden in the last frame comes back only with 10 pixels of free
// room, whether the neighbour is a rectangle, a street name or an obstacle
// line; a visible one stays as long as nothing overlaps it.
TEST(ScreenLabelSet, HiddenLabelsNeedTenFreePixelsToReturn) {
    enum Kind { kRect, kStreet, kObstacle };
    struct Case {
        Kind kind;
        std::int32_t gap;  // pixels between the label's right edge and the neighbour; < 0 overlaps
        bool wasHidden;
        bool placed;
    };
    const Case cases[] = {
        {kRect, 5, true, false},       {kRect, 10, true, true},     {kRect, 11, true, true},
        {kRect, 5, false, true},       {kRect, -2, true, false},    {kRect, -2, false, false},
        {kStreet, 5, true, false},     {kStreet, 11, true, true},   {kStreet, 5, false, true},
        {kStreet, -2, true, false},    {kObstacle, 5, true, false}, {kObstacle, 10, true, true},
        {kObstacle, 11, true, true},   {kObstacle, 5, false, true}, {kObstacle, -2, true, false},
        {kObstacle, -2, false, false},
    };
    const Rect label = fixedRect(0, 0, 20, 10);
    for (const Case& c : cases) {
        ScreenLabelSet set;
        const std::int32_t x = 20 + c.gap;
        switch (c.kind) {
        case kRect:
            ASSERT_TRUE(set.placeRect(fixedRect(x, 0, x + 20, 10), false, kAllTests, nullptr));
            break;
        case kStreet:
            ASSERT_TRUE(placeBand(set, band(x, 0, x + 40, 10), kAllTests));
            break;
        case kObstacle: {
            // A vertical line 4 pixels wide whose left side lies at x.
            const Point line[2] = {{x + 2, -50}, {x + 2, 60}};
            ASSERT_TRUE(set.addObstacle(line, 2, 4, false));
            break;
        }
        }
        EXPECT_EQ(set.placeRect(label, c.wasHidden, kAllTests, nullptr), c.placed)
            << "kind " << c.kind << " gap " << c.gap << (c.wasHidden ? " hidden" : " shown");
        EXPECT_EQ(set.rects()[set.rects().size() - 1].placed, c.placed);
    }
}

TEST(ScreenLabelSet, RefusedRectanglesStillBlockAndMarkWhatBlocked) {
    staleOwners.clear();
    ScreenLabelSet set;
    set.markStale = recordStale;
    const std::uint32_t t = ScreenLabelSet::kTestRects;
    EXPECT_TRUE(set.placeRect(fixedRect(0, 0, 10, 10), false, t, owner(0)));
    EXPECT_FALSE(set.placeRect(fixedRect(5, 0, 15, 10), false, t, owner(1)));
    EXPECT_EQ(staleOwners, std::vector<MapLabel*>{owner(0)});
    // Overlaps only the refused one.
    EXPECT_FALSE(set.placeRect(fixedRect(12, 0, 20, 10), false, t, owner(2)));
    EXPECT_EQ(staleOwners, (std::vector<MapLabel*>{owner(0), owner(1)}));
    // Every owner in the way hears of it; an entry without one is skipped.
    EXPECT_TRUE(set.placeRect(fixedRect(0, 20, 10, 30), false, t, nullptr));
    staleOwners.clear();
    EXPECT_FALSE(set.placeRect(fixedRect(0, 5, 30, 25), false, t, owner(3)));
    EXPECT_EQ(staleOwners, (std::vector<MapLabel*>{owner(0), owner(1), owner(2)}));

    ASSERT_EQ(set.rects().size(), 5u);
    const bool placed[5] = {true, false, false, true, false};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(set.rects()[i].placed, placed[i]) << i;
    EXPECT_EQ(set.rects()[1].owner, owner(1));

    // Without a hook a collision is still refused.
    ScreenLabelSet bare;
    EXPECT_TRUE(bare.placeRect(fixedRect(0, 0, 10, 10), false, t, owner(0)));
    EXPECT_FALSE(bare.placeRect(fixedRect(5, 0, 15, 10), false, t, owner(1)));
}

TEST(ScreenLabelSet, StreetOutlinesAgainstRectangles) {
    ScreenLabelSet set;
    const std::uint32_t t = ScreenLabelSet::kTestRects;
    ASSERT_TRUE(set.placeRect(fixedRect(0, 0, 100, 40), false, t, nullptr));
    // Wholly inside the label's rectangle: no edge crosses its border.
    EXPECT_TRUE(placeBand(set, band(10, 10, 90, 20), t));
    // Across its border.
    EXPECT_FALSE(placeBand(set, band(80, 25, 150, 35), t));
    // The same outline without test 1.
    EXPECT_TRUE(placeBand(set, band(80, 25, 150, 35), 0));
    // An unplaced entry, hidden in the last frame and with a label 5 pixels
    // away, does not block outlines.
    ASSERT_FALSE(set.placeRect(fixedRect(105, 0, 150, 20), true, t, nullptr));
    EXPECT_TRUE(placeBand(set, band(120, 5, 180, 15), t));

    // A rectangle is refused by an active outline that crosses it, when it
    // asks for test 2.
    EXPECT_FALSE(
        set.placeRect(fixedRect(170, 0, 190, 30), false, ScreenLabelSet::kTestStreetShapes, nullptr));
    EXPECT_TRUE(set.placeRect(fixedRect(170, 0, 190, 30), false, ScreenLabelSet::kTestObstacles, nullptr));
}

TEST(ScreenLabelSet, StreetOutlinesNeverCrossEachOther) {
    ScreenLabelSet set;
    ASSERT_TRUE(placeBand(set, band(0, 0, 100, 10), 0));
    // Across the first, with no test bit asked.
    EXPECT_FALSE(placeBand(set, band(50, 5, 150, 15), 0));
    // Crosses only the refused one, which is inactive and blocks nothing.
    EXPECT_TRUE(placeBand(set, band(140, 12, 200, 20), 0));
    // A narrow outline lying wholly inside the first touches none of its
    // segments.
    EXPECT_TRUE(placeBand(set, band(20, 3, 40, 7), 0));
    // Only the end of a name reaching into another: the closing segment of
    // the new one is crossed.
    EXPECT_FALSE(placeBand(set, band(-30, -5, 0, 20), 0));

    ASSERT_EQ(set.streetShapes().size(), 5u);
    const bool active[5] = {true, false, true, true, false};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(set.streetShapes()[i].active, active[i]) << i;
    const LabelShape& first = set.streetShapes()[0];
    EXPECT_EQ(first.bounds, fixedRect(0, 0, 100, 10));
    EXPECT_EQ(first.points, &set.points());
}

TEST(ScreenLabelSet, SegmentIntersection) {
    struct Case {
        Point a, b, c, d;
        bool meet;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, "crossing"},
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, true, "meeting at an end"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, true, "T junction"},
        {{0, 0}, {10, 0}, {5, 1}, {5, 10}, false, "short of it"},
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false, "parallel and overlapping"},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, "parallel apart"},
        {{0, 0}, {0, 0}, {0, 0}, {5, 5}, false, "a point has no direction"},
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, true, "full range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentsIntersect(c.a, c.b, c.c, c.d), c.meet) << c.what;
        EXPECT_EQ(segmentsIntersect(c.c, c.d, c.a, c.b), c.meet) << c.what << " swapped";
    }

    // Outlines with one edge each have no closing segments: two that run
    // along the same line touch nothing.
    ScreenLabelSet set;
    const Point first[2] = {fixedPoint(0, 0), fixedPoint(100, 0)};
    const Point second[2] = {fixedPoint(50, 0), fixedPoint(150, 0)};
    ASSERT_TRUE(set.placeShape(first, 2, nullptr, 0, false, 0));
    EXPECT_TRUE(set.placeShape(second, 2, nullptr, 0, false, 0));
    EXPECT_EQ(set.streetShapes()[1].firstB, -1);
}

TEST(ScreenLabelSet, SegmentsAgainstRectangles) {
    struct Case {
        Point a, b;
        bool crosses;
        const char* what;
    };
    const Rect r(0, 0, 10, 10);
    const Case cases[] = {
        {{2, 2}, {8, 8}, false, "wholly inside"},
        {{5, 5}, {20, 5}, true, "one end inside"},
        {{10, 5}, {20, 5}, false, "starting on the open right side"},
        {{0, 5}, {-20, 5}, true, "starting on the closed left side"},
        {{-5, 5}, {20, 5}, true, "through it"},
        {{-5, 12}, {12, -5}, true, "across a corner"},
        {{-5, 20}, {20, 20}, false, "below it"},
        {{-5, 10}, {20, 10}, false, "along its open bottom"},
        {{15, -5}, {25, 20}, false, "beside it"},
    };
    for (const Case& c : cases) EXPECT_EQ(segmentCrossesScreenRect(c.a, c.b, r), c.crosses) << c.what;
    EXPECT_FALSE(segmentCrossesScreenRect({-5, 5}, {20, 5}, Rect(0, 0, 0, 10))) << "no area";
    EXPECT_FALSE(segmentCrossesScreenRect({-5, 5}, {20, 5}, Rect())) << "the empty rectangle";
}

TEST(ScreenLabelSet, ObstacleLinesBlockWhatCrossesTheirBand) {
    ScreenLabelSet set;
    // 6 pixels wide along y = 50: the band covers y 47 to 53.
    const Point line[3] = {{0, 50}, {100, 50}, {200, 50}};
    ASSERT_TRUE(set.addObstacle(line, 3, 6, false));
    ASSERT_EQ(set.obstacleShapes().size(), 1u);
    EXPECT_TRUE(set.obstacleShapes()[0].active);
    EXPECT_EQ(set.obstacleShapes()[0].bounds, fixedRect(0, 47, 200, 53));

    const std::uint32_t t = ScreenLabelSet::kTestObstacles;
    EXPECT_FALSE(set.placeRect(fixedRect(90, 40, 110, 60), false, t, nullptr)) << "across the line";
    EXPECT_FALSE(set.placeRect(fixedRect(90, 30, 110, 48), false, t, nullptr)) << "over one side of the band";
    EXPECT_TRUE(set.placeRect(fixedRect(90, 54, 110, 70), false, t, nullptr)) << "beside the band";
    EXPECT_TRUE(set.placeRect(fixedRect(90, 40, 110, 60), false, ScreenLabelSet::kTestStreetShapes, nullptr))
        << "not asked";
    // An outline whose edges stay clear of the band but whose closing
    // segment at the left end crosses it.
    EXPECT_FALSE(placeBand(set, band(150, 30, 250, 50), t));
    EXPECT_FALSE(placeBand(set, band(150, 45, 250, 60), t));
    EXPECT_TRUE(placeBand(set, band(150, 45, 250, 60), 0)) << "not asked";

    // Points already in 16.16 give the same band.
    ScreenLabelSet fixed;
    const Point fixedLine[3] = {fixedPoint(0, 50), fixedPoint(100, 50), fixedPoint(200, 50)};
    ASSERT_TRUE(fixed.addObstacle(fixedLine, 3, 6, true));
    EXPECT_EQ(fixed.obstacleShapes()[0].bounds, set.obstacleShapes()[0].bounds);

    // A line of one distinct point covers nothing; no points at all is no
    // obstacle.
    const Point dot[2] = {{5, 5}, {5, 5}};
    EXPECT_TRUE(fixed.addObstacle(dot, 2, 6, false));
    EXPECT_FALSE(fixed.addObstacle(nullptr, 0, 6, false));
    EXPECT_EQ(fixed.obstacleShapes().size(), 1u);
}

TEST(ScreenLabelSet, LongObstacleLinesBlockToTheirEnd) {
    // More points than one outline takes at a time.
    std::vector<Point> line;
    for (std::int32_t x = 0; x < 5000; ++x) line.push_back(Point{x, 50 + (x & 1)});
    ScreenLabelSet set;
    ASSERT_TRUE(set.addObstacle(line.data(), static_cast<std::int32_t>(line.size()), 4, false));
    EXPECT_GT(set.obstacleShapes().size(), 1u);
    const std::uint32_t t = ScreenLabelSet::kTestObstacles;
    for (std::int32_t x : {10, 2047, 2050, 4094, 4990}) {
        EXPECT_FALSE(set.placeRect(fixedRect(x - 1, 40, x + 1, 60), false, t, nullptr)) << x;
    }
    EXPECT_TRUE(set.placeRect(fixedRect(5010, 40, 5020, 60), false, t, nullptr));
}

TEST(ScreenLabelSet, ClipSegmentToRect) {
    struct Case {
        Point a, b;
        std::int32_t width, height;
        bool hit, two;
        Point first, second;
        const char* what;
    };
    const Case cases[] = {
        {{-5, 10}, {-1, 20}, 100, 50, false, false, {}, {}, "left of it"},
        {{100, 0}, {120, 10}, 100, 50, false, false, {}, {}, "at and right of x = width"},
        {{10, -1}, {90, -9}, 100, 50, false, false, {}, {}, "above it"},
        {{10, 50}, {90, 60}, 100, 50, false, false, {}, {}, "at and below y = height"},
        {{10, 10}, {20, 20}, 100, 50, false, false, {}, {}, "inside, touching no border"},
        {{50, 25}, {150, 25}, 100, 50, true, false, {99, 25}, {}, "leaving through the right"},
        {{-50, 25}, {150, 25}, 100, 50, true, true, {0, 25}, {99, 25}, "across, rightwards"},
        {{150, 25}, {-50, 25}, 100, 50, true, true, {99, 25}, {0, 25}, "across, leftwards"},
        {{30, -10}, {30, 60}, 100, 50, true, true, {30, 0}, {30, 49}, "across, downwards"},
        {{30, 60}, {30, -10}, 100, 50, true, true, {30, 49}, {30, 0}, "across, upwards"},
        {{-10, -10}, {10, 10}, 100, 50, true, false, {0, 0}, {}, "through a corner"},
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 100, 50, true, true, {0, 0}, {49, 49}, "full range"},
        {{-5, 25}, {50, 25}, 0, 50, false, false, {}, {}, "no width"},
    };
    for (const Case& c : cases) {
        const SegmentClip clip = clipSegmentToRect(c.a, c.b, c.width, c.height);
        EXPECT_EQ(clip.hit, c.hit) << c.what;
        EXPECT_EQ(clip.twoPoints, c.two) << c.what;
        if (c.hit) {
            EXPECT_EQ(clip.firstClip, c.first) << c.what;
        }
        if (c.two) {
            EXPECT_EQ(clip.secondClip, c.second) << c.what;
        }
    }
}

// Map data reaches the screen set unchecked: coordinates at the ends of the
// range must neither wrap nor overflow.
TEST(ScreenLabelSet, ExtremeCoordinates) {
    ScreenLabelSet set;
    const Rect everything(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(set.placeRect(everything, true, kAllTests, nullptr));
    EXPECT_FALSE(set.placeRect(fixedRect(0, 0, 1, 1), true, kAllTests, nullptr));
    // Far-off pixels are held at the edge of the 16.16 range.
    EXPECT_FALSE(set.placePixelRect(Rect(-100000, -100000, 100000, 100000), false, kAllTests, nullptr));
    EXPECT_EQ(set.rects()[2].rect, Rect(-INT32_MAX, -INT32_MAX, INT32_MAX, INT32_MAX));

    ScreenLabelSet lines;
    // Held at the edge, the line still begins left of the screen; wrapped,
    // it would begin at x = 25536.
    const Point road[2] = {{-40000, 100}, {10, 100}};
    ASSERT_TRUE(lines.addObstacle(road, 2, 10, false));
    EXPECT_FALSE(
        lines.placeRect(fixedRect(-50, 90, -40, 110), false, ScreenLabelSet::kTestObstacles, nullptr));
    const Point far[3] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}};
    EXPECT_TRUE(lines.addObstacle(far, 3, INT_MAX, true));
    EXPECT_TRUE(lines.addObstacle(far, 3, INT_MIN, false));
    const Point rising[2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
    const Point falling[2] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}};
    EXPECT_TRUE(lines.placeShape(rising, 2, nullptr, 0, false, 0));
    EXPECT_FALSE(lines.placeShape(falling, 2, nullptr, 0, false, 0));
}

// The same frame twice: once the first has grown the arrays, the second asks
// nothing of the heap; with no memory at all a label is refused, not lost in
// a crash.
TEST(ScreenLabelSet, ASecondFrameAllocatesNothing) {
    ScreenLabelSet set;
    const Rect exclusion = fixedRect(700, 0, 800, 40);
    const Point road[4] = {{0, 200}, {300, 220}, {500, 180}, {800, 240}};
    const auto frame = [&] {
        set.reset(ScreenLabelSet::kModeFull);
        bool all = set.setExclusions(&exclusion, 1);
        all = set.addObstacle(road, 4, 8, false) && all;
        for (std::int32_t i = 0; i < 40; ++i) {
            set.placeRect(fixedRect(i * 15, 10, i * 15 + 30, 24), (i & 3) == 0, kAllTests, nullptr);
            set.placePixelRect(Rect(i * 15, 300, i * 15 + 12, 310), false, kAllTests, nullptr);
            placeBand(set, band(i * 20, 100 + i, i * 20 + 60, 110 + i), kAllTests);
        }
        return all;
    };
    ASSERT_TRUE(frame());
    const std::uint32_t rects = set.rects().size();
    const std::uint32_t shapes = set.streetShapes().size();
    {
        os::testing::RefusingHeap heap;
        ASSERT_TRUE(frame());
        EXPECT_EQ(heap.requests(), 0u);
    }
    EXPECT_EQ(set.rects().size(), rects);
    EXPECT_EQ(set.streetShapes().size(), shapes);

    ScreenLabelSet empty;
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_FALSE(empty.placeRect(fixedRect(0, 0, 10, 10), false, kAllTests, nullptr));
    EXPECT_FALSE(placeBand(empty, band(0, 20, 40, 30), kAllTests));
    EXPECT_FALSE(empty.addObstacle(road, 4, 8, false));
    EXPECT_FALSE(empty.setExclusions(&exclusion, 1));
    EXPECT_EQ(empty.rects().size(), 0u);
    EXPECT_EQ(empty.points().size(), 0u);
    EXPECT_EQ(empty.mode(), ScreenLabelSet::kModeFull);
}

}  // namespace

}  // namespace render
