#include "render/labels/StreetPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace render {

namespace {

constexpr std::int32_t kOne = 65536;

os::Vector<os::Point> screenPath(std::initializer_list<os::Point> points) {
    os::Vector<os::Point> out;
    for (const os::Point& p : points) out.pushBack(p);
    return out;
}

std::vector<os::Point> toVector(const os::Vector<os::Point>& v) {
    return std::vector<os::Point>(v.begin(), v.end());
}

TEST(StreetPaths, RoomANameNeeds) {
    struct Case {
        std::int32_t width, cellWidth, room;
    } cases[] = {
        {100, 8, 116},  // two cells beat a tenth
        {300, 8, 330},  // a tenth beats two cells
        {160, 8, 176},  // equal
        {0, 8, 16},    {100, 0, 110},
    };
    for (const Case& c : cases)
        EXPECT_EQ(streetTextRoom(c.width, c.cellWidth), c.room) << c.width << " on cells of " << c.cellWidth;
}

TEST(StreetPaths, PointAlongInterpolatesHeightAndTruncates) {
    const PathPoint p = pointAlong(PathPoint{0, 0, 0}, PathPoint{100, 50, 10 * kOne}, 50, 100);
    EXPECT_EQ(p, (PathPoint{50, 25, 5 * kOne}));
    // A third of the way: 21845 / 65536 of -10 truncates toward zero.
    EXPECT_EQ(pointAlong(os::Point{0, 0}, os::Point{-10, 10}, 1, 3), (os::Point{-3, 3}));
    EXPECT_EQ(pointAlong(os::Point{7, 9}, os::Point{7, 9}, 5, 0), (os::Point{7, 9}));
}

TEST(StreetPaths, TrimPathSkipsThenKeeps) {
    struct Case {
        std::int32_t skip, keep;
        std::vector<os::Point> expected;
    } cases[] = {
        {50, 100, {{50, 0}, {100, 0}, {100, 50}}},
        {0, 25, {{0, 0}, {25, 0}}},
        // The 16.16 fraction truncates: 30 of 100 lands on 29.
        {0, 30, {{0, 0}, {29, 0}}},
        {100, 50, {{100, 0}, {100, 50}}},      // the cut falls on a corner
        {150, 1000, {{100, 50}, {100, 100}}},  // keeps the rest
        {250, 10, {{100, 100}}},               // nothing left but the end
    };
    for (const Case& c : cases) {
        os::Vector<os::Point> path = screenPath({{0, 0}, {100, 0}, {100, 100}});
        trimPath(path, c.skip, c.keep);
        EXPECT_EQ(toVector(path), c.expected) << "skip " << c.skip << " keep " << c.keep;
    }
}

// A tilted view projects the far part of a street near the ends of the
// 32-bit range: its segments are longer than any int32, and the walk along
// them must neither overflow nor take them for negative lengths.
TEST(StreetPaths, TrimPathWalksSegmentsLongerThanTheIntRange) {
    const std::int32_t far = INT32_MAX - 10;
    // Kept up to a point on the long segment: it stays on that segment's
    // near end (the fraction of so long a segment is below one 16.16 step).
    os::Vector<os::Point> path = screenPath({{0, 0}, {100, 0}, {-far, far}, {far, -far}});
    trimPath(path, 50, 100);
    EXPECT_EQ(toVector(path), (std::vector<os::Point>{{50, 0}, {100, 0}, {100, 0}}));
    // A first segment of 2.8e9 units skipped whole: the walk goes on from the
    // second, where a length taken for negative would have left only the end.
    const std::int32_t big = 2000000000;
    os::Vector<os::Point> skipped = screenPath({{0, 0}, {big, big}, {big, 0}});
    trimPath(skipped, INT32_MAX, 10);
    EXPECT_EQ(toVector(skipped), (std::vector<os::Point>{{big, big}, {big, big}}));
}

TEST(StreetPaths, TrimPathCarriesHeights) {
    Path path;
    path.pushBack({0, 0, 0});
    path.pushBack({256, 0, 256 * kOne});
    trimPath(path, 64, 96);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0], (PathPoint{64, 0, 64 * kOne}));
    EXPECT_EQ(path[1], (PathPoint{160, 0, 160 * kOne}));
    EXPECT_EQ(pathLength(path), 96);
}

TEST(StreetPaths, TextStandsUpright) {
    struct Case {
        const char* what;
        std::vector<os::Point> points;
        bool forward;
    } cases[] = {
        {"to the right", {{0, 0}, {10, 0}}, true},
        {"to the left", {{10, 0}, {0, 0}}, false},
        {"lower right to upper left", {{100, 100}, {0, 0}}, false},
        {"steeper than 16:1 downward", {{0, 0}, {-1, 20}}, true},
        {"steeper than 16:1 upward", {{0, 0}, {1, -20}}, false},
        {"16:1 exactly counts by x", {{0, 0}, {-1, 16}}, false},
        {"longer forward part wins", {{0, 0}, {100, 0}, {50, 0}}, true},
        {"a tie reads backward", {{0, 0}, {50, 0}, {0, 0}}, false},
        {"one point", {{5, 5}}, true},
        {"repeated points only", {{5, 5}, {5, 5}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathReadsForward(c.points.data(), static_cast<std::int32_t>(c.points.size())), c.forward)
            << c.what;
}

TEST(StreetPaths, GlyphsStepOutOfASharpLeftTurn) {
    const os::Point start{0, 0}, end{10 * kOne, 0};
    struct Case {
        const char* what;
        os::Point next;
        os::Point expected;
    } cases[] = {
        {"left by 30 square pixels", {10 * kOne, -3 * kOne}, {10 * kOne, -2 * kOne}},
        {"left by 20 square pixels", {10 * kOne, -2 * kOne}, end},
        {"right turn", {10 * kOne, 30 * kOne}, end},
        {"straight on", {20 * kOne, 0}, end},
        // Two pixels along the diagonal, by its integer length.
        {"left along a diagonal", {20 * kOne, -10 * kOne}, {10 * kOne + 92682, -92682}},
    };
    for (const Case& c : cases) {
        const os::Point got = nextGlyphStart(start, end, c.next);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
    }
}

// One segment's glyph drawing: every glyph is 10 pixels wide; what fits
// between start and end is drawn, all that is left on the last segment.
struct SegmentCall {
    os::Point start;
    os::Point end;
    std::int32_t first;
    std::int32_t drawn;
};

std::vector<SegmentCall> handOver(std::initializer_list<os::Point> pixels, std::int32_t glyphs) {
    std::vector<os::Point> points;
    for (const os::Point& p : pixels) points.push_back({p.x * kOne, p.y * kOne});
    std::vector<SegmentCall> calls;
    drawGlyphsAlongPath(points.data(), static_cast<std::int32_t>(points.size()), glyphs,
                        [&](const os::Point& start, const os::Point& end, std::int32_t first,
                            std::int32_t left, bool mayOverrun, os::Point& glyphEnd) {
                            const double dx = static_cast<double>(end.x) - start.x;
                            const double dy = static_cast<double>(end.y) - start.y;
                            const double len = std::hypot(dx, dy);
                            std::int32_t n = static_cast<std::int32_t>(len / (10.0 * kOne));
                            if (mayOverrun || n > left) n = left;
                            const double f = len == 0 ? 0 : n * 10.0 * kOne / len;
                            glyphEnd = {start.x + static_cast<std::int32_t>(dx * f),
                                        start.y + static_cast<std::int32_t>(dy * f)};
                            calls.push_back({start, end, first, n});
                            return n;
                        });
    return calls;
}

double px(std::int32_t v) { return v / static_cast<double>(kOne); }

TEST(StreetPaths, GlyphsContinueWhereTheLastOnesEnded) {
    // Three glyphs fit on the first 35 pixels and end at 30; the path then
    // turns sharply left (up the screen), so the rest starts 2 pixels up the
    // next segment.
    auto calls = handOver({{0, 0}, {35, 0}, {35, -50}}, 8);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].drawn, 3);
    EXPECT_EQ(calls[1].first, 3);
    EXPECT_EQ(calls[1].drawn, 5);
    EXPECT_NEAR(px(calls[1].start.x), 30.0 + 2.0 * 5 / std::hypot(5.0, 50.0), 1.0 / 64);
    EXPECT_NEAR(px(calls[1].start.y), -2.0 * 50 / std::hypot(5.0, 50.0), 1.0 / 64);

    // Turning right: straight on from where the glyphs ended.
    calls = handOver({{0, 0}, {35, 0}, {35, 50}}, 8);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].start, (os::Point{30 * kOne, 0}));

    // A segment too short for a glyph is passed over from the same start.
    calls = handOver({{0, 0}, {5, 0}, {50, 0}}, 4);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].drawn, 0);
    EXPECT_EQ(calls[1].start, (os::Point{0, 0}));
    EXPECT_EQ(calls[1].drawn, 4);

    // Everything drawn before the last segment: it is not asked.
    calls = handOver({{0, 0}, {100, 0}, {100, 100}}, 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(handOver({{0, 0}}, 3).empty());
}

}  // namespace

}  // namespace render
