#include "render/labels/StreetPaths.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace render
