/*
 * Checks offsetPolyline, which traces two outlines parallel to a line, and the vector length
 * functions that go with it. Most outline tests go through offsetBy, which sizes the arrays, makes
 * the call and trims the results to the returned counts; the capacity test calls offsetPolyline
 * directly because it needs guard elements. Coordinates and distances are both 16.16 fixed point.
 * A positive distance lies on the (dy, -dx) side of the direction, so a line running towards +x
 * moves to smaller y.
 */
#include "graphics/raster/lines/PolylineOffset.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace graphics {

namespace {

constexpr std::int32_t kOne = 65536;  // one pixel in 16.16

// Whole-pixel points to 16.16.
std::vector<Point> fixed16(std::initializer_list<Point> pixels) {
    std::vector<Point> out;
    for (const Point& p : pixels) out.push_back(Point{p.x * kOne, p.y * kOne});
    return out;
}

struct Outlines {
    std::vector<Point> a, b;
    std::vector<int> markers;
};

// Both outlines at +distance and -distance pixels with room for 2 x count
// points; the counts start as garbage to show that they are set.
Outlines offsetBy(const std::vector<Point>& points, std::int32_t offsetA, std::int32_t offsetB,
                  bool withB = true) {
    const std::int32_t n = static_cast<std::int32_t>(points.size());
    // An empty input still gets one element, so an empty outline follows from the input and not
    // from a capacity of 0.
    const std::int32_t capacity = 2 * n > 0 ? 2 * n : 1;
    std::vector<Point> a(capacity), b(capacity);
    std::vector<std::uint8_t> markers(capacity, 9);
    std::int32_t countA = -7, countB = -7;
    offsetPolyline(points.data(), n, offsetA, a.data(), countA, offsetB, withB ? b.data() : nullptr, countB,
                   markers.data(), capacity);
    Outlines out;
    out.a.assign(a.begin(), a.begin() + countA);
    // countB is read even when a null array was passed for B, so the call has to set it to 0 in
    // that case too; a count left at -7 would form an invalid range.
    out.b.assign(b.begin(), b.begin() + countB);
    // Markers run parallel to outline A, one per point, and share its count.
    out.markers.assign(markers.begin(), markers.begin() + countA);
    return out;
}

TEST(OffsetPolylineTest, StraightLineEmitsTheEndTwiceOnTheNonNegativeSide) {
    const Outlines o = offsetBy(fixed16({{0, 0}, {10, 0}}), 2 * kOne, -2 * kOne);
    EXPECT_EQ(o.a, fixed16({{0, -2}, {10, -2}, {10, -2}}));
    // Marker 1 sits on the point that closes a segment on the non-negative side; the start and the
    // repeated point carry 0.
    EXPECT_EQ(o.markers, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(o.b, fixed16({{0, 2}, {10, 2}}));
}

TEST(OffsetPolylineTest, RightAngleBevelsOutsideAndMitresInside) {
    const auto line = fixed16({{0, 0}, {10, 0}, {10, 10}});
    Outlines o = offsetBy(line, kOne, -kOne);
    // The outer side ends the first segment at (10, -1) and starts the next at (11, 0), leaving a
    // bevel between them. Inside, the edges y = 1 and x = 9 cross at (9, 1), which replaces both
    // points.
    EXPECT_EQ(o.a, fixed16({{0, -1}, {10, -1}, {11, 0}, {11, 10}, {11, 10}}));
    EXPECT_EQ(o.markers, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(o.b, fixed16({{0, 1}, {9, 1}, {9, 10}}));

    // The sides swap with the signs of the distances.
    o = offsetBy(line, -kOne, kOne);
    EXPECT_EQ(o.a, fixed16({{0, 1}, {9, 1}, {9, 10}}));
    EXPECT_EQ(o.markers, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(o.b, fixed16({{0, -1}, {10, -1}, {11, 0}, {11, 10}, {11, 10}}));
}

TEST(OffsetPolylineTest, ReversingLineHasNoMitreAndABevelAcrossTheTurn) {
    const Outlines o = offsetBy(fixed16({{0, 0}, {10, 0}, {0, 0}}), kOne, -kOne);
    EXPECT_EQ(o.a, fixed16({{0, -1}, {10, -1}, {10, 1}, {0, 1}, {0, 1}}));
    EXPECT_EQ(o.markers, (std::vector<int>{0, 1, 0, 1, 0}));
    // The two inner edges are parallel and have no crossing, so the turn adds no point. The end
    // flips to y = -1 because the way back has the opposite normal.
    EXPECT_EQ(o.b, fixed16({{0, 1}, {0, -1}}));
}

TEST(OffsetPolylineTest, CollinearPointsAddADoubledBevelOutsideAndOnePointInside) {
    const Outlines o = offsetBy(fixed16({{0, 0}, {4, 0}, {10, 0}}), kOne, -kOne);
    // The middle point appears twice since both segments have the same normal: the end of the
    // first and the start of the second coincide at (4, -1).
    EXPECT_EQ(o.a, fixed16({{0, -1}, {4, -1}, {4, -1}, {10, -1}, {10, -1}}));
    EXPECT_EQ(o.b, fixed16({{0, 1}, {4, 1}, {10, 1}}));
}

TEST(OffsetPolylineTest, RepeatedPointsAreSkipped) {
    const Outlines o = offsetBy(fixed16({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}}), kOne, -kOne);
    // The same outlines as for the right angle without repeats, so a zero-length segment adds
    // neither a point nor a corner.
    EXPECT_EQ(o.a, fixed16({{0, -1}, {10, -1}, {11, 0}, {11, 10}, {11, 10}}));
    EXPECT_EQ(o.b, fixed16({{0, 1}, {9, 1}, {9, 10}}));

    // With no segment of any length there is no direction to offset along and both outlines are
    // empty, unlike a single point, which is copied to A.
    const Outlines same = offsetBy(fixed16({{3, 4}, {3, 4}, {3, 4}}), kOne, -kOne);
    EXPECT_TRUE(same.a.empty());
    EXPECT_TRUE(same.b.empty());
}

TEST(OffsetPolylineTest, NormalsTruncateTowardZero) {
    // (3, 4) has the normal (0.8, -0.6): 52428 and -39321 in 16.16.
    const Outlines o = offsetBy(fixed16({{0, 0}, {3, 4}}), 5 * kOne, 0, false);
    ASSERT_EQ(o.a.size(), 3u);
    // The exact values are 52428.8 and -39321.6, so rounding to nearest would give 52429 and
    // -39322. Truncation comes before the multiplication by the distance: x is 262140, where 0.8 *
    // 5 pixels would be 262144.
    EXPECT_EQ(o.a[0], (Point{52428 * 5, -39321 * 5}));
    EXPECT_EQ(o.a[1], (Point{3 * kOne + 52428 * 5, 4 * kOne - 39321 * 5}));
}

TEST(OffsetPolylineTest, EmptyAndSinglePointInputs) {
    Outlines o = offsetBy({}, kOne, -kOne);
    EXPECT_TRUE(o.a.empty());
    EXPECT_TRUE(o.b.empty());

    o = offsetBy({Point{5 * kOne, 6 * kOne}}, kOne, -kOne);
    EXPECT_EQ(o.a, (std::vector<Point>{Point{5 * kOne, 6 * kOne}}));
    EXPECT_TRUE(o.b.empty());
}

TEST(OffsetPolylineTest, OnlyOutlineAWithoutASecondArray) {
    const Outlines o = offsetBy(fixed16({{0, 0}, {10, 0}, {10, 10}}), kOne, -kOne, false);
    EXPECT_EQ(o.a, fixed16({{0, -1}, {10, -1}, {11, 0}, {11, 10}, {11, 10}}));
    EXPECT_TRUE(o.b.empty());
}

TEST(OffsetPolylineTest, LongInputsAreCutTo2048Points) {
    // A straight line of 3000 points: the outlines stop at x = 2047.
    std::vector<Point> line;
    for (std::int32_t k = 0; k < 3000; ++k) line.push_back(Point{k * 256, 0});
    const Outlines o = offsetBy(line, kOne, -kOne);
    // 2048 points make 2047 segments. Side A holds the start plus two points per segment, 4095 in
    // all; side B holds the start plus one per segment.
    ASSERT_EQ(o.a.size(), 1u + 2u * 2047u);
    ASSERT_EQ(o.b.size(), 2048u);
    EXPECT_EQ(o.a.back(), (Point{2047 * 256, -kOne}));
    EXPECT_EQ(o.b.back(), (Point{2047 * 256, kOne}));
}

TEST(OffsetPolylineTest, OutlinesNeverGrowBeyondTheCapacity) {
    const auto line = fixed16({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}});
    for (std::int32_t capacity : {0, 1, 2, 3, 4}) {
        // One element more than the stated capacity acts as a guard: it must keep its 77 or 9
        // after the call. It also gives capacity 0 real storage to point to.
        std::vector<Point> a(capacity + 1, Point{77, 77}), b(capacity + 1, Point{77, 77});
        std::vector<std::uint8_t> markers(capacity + 1, 9);
        std::int32_t countA = -1, countB = -1;
        offsetPolyline(line.data(), 5, kOne, a.data(), countA, -kOne, b.data(), countB, markers.data(),
                       capacity);
        // Both full outlines need at least four points, so every capacity tried here is filled
        // exactly and the excess is dropped.
        EXPECT_EQ(countA, capacity);
        EXPECT_EQ(countB, capacity);
        EXPECT_EQ(a[capacity], (Point{77, 77}));
        EXPECT_EQ(b[capacity], (Point{77, 77}));
        EXPECT_EQ(markers[capacity], 9);
    }
}

TEST(OffsetPolylineTest, FarApartPointsDoNotOverflow) {
    // Differences beyond 32 bits; the outline still runs parallel, within the
    // 15 significant bits of such a length.
    const std::vector<Point> line{{INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, INT_MAX}};
    const Outlines o = offsetBy(line, kOne, -kOne);
    ASSERT_EQ(o.a.size(), 5u);
    EXPECT_EQ(o.a[0].x, INT_MIN);
    // The offset length is approximate here, but both ends of a segment take the same offset, so
    // the y values below must agree exactly.
    EXPECT_NEAR(o.a[0].y, -kOne, 4);
    EXPECT_EQ(o.a[1].x, INT_MAX);
    EXPECT_EQ(o.a[1].y, o.a[0].y);
    ASSERT_EQ(o.b.size(), 3u);
    EXPECT_NEAR(o.b[1].x, INT_MAX - kOne, 4);
    EXPECT_NEAR(o.b[1].y, kOne, 4);
}

TEST(ShortVectorLengthTest, TableMatchesTheSquareRoots) {
    const float* table = buildLengthTable();
    for (std::int32_t i = 1; i <= 50; ++i)
        for (std::int32_t j = 1; j <= i; ++j) {
            const float root = std::sqrt(static_cast<float>(i * i + j * j));
            // Row i holds the entries j = 1..i, so i * (i - 1) / 2 entries come before it: (1, 1)
            // is at 0, (2, 1) at 1 and (50, 50) at 1274, the last.
            ASSERT_EQ(table[j + i * (i - 1) / 2 - 1], root) << i << ", " << j;
            // Any signs and either order.
            EXPECT_EQ(shortVectorLength(i, -j), root);
            EXPECT_EQ(shortVectorLength(-j, i), root);
            EXPECT_NEAR(shortVectorLength(i, j), std::hypot(double(i), double(j)), 1e-5);
        }
}

TEST(ShortVectorLengthTest, AxesZeroAndLongVectors) {
    EXPECT_EQ(shortVectorLength(3, -4), 5.0f);
    // A zero component has no entry in the table, whose indices start at 1, so the axes need their
    // own answer.
    EXPECT_EQ(shortVectorLength(0, -7), 7.0f);
    EXPECT_EQ(shortVectorLength(50, 0), 50.0f);
    EXPECT_EQ(shortVectorLength(0, 0), 0.0f);
    // Past the table the length is measured, not read past its end.
    EXPECT_FLOAT_EQ(shortVectorLength(51, 1), std::sqrt(2602.0f));
    // The magnitude of INT_MIN does not fit in 32 bits, so the length must be worked out in a
    // wider type.
    EXPECT_FLOAT_EQ(shortVectorLength(INT_MIN, INT_MIN), 3037000499.97605f);
}

}  // namespace

}  // namespace graphics
