#include "map/decode/Triangles.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "map/decode/MapSearchFilter.h"

namespace map {
namespace {

// A 10 x 10 square as two triangles, and a third triangle whose index is
// past the points.
const os::Point kSquare[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::uint16_t kIndices[9] = {0, 1, 2, 0, 2, 3, 1, 2, 40};
constexpr std::int32_t kOne = 0x8000;

TEST(TrianglesTest, HoldsPointByIndexListOrByThrees) {
    struct Case {
        os::Point p;
        bool inList;
    };
    const Case cases[] = {
        {{5, 5}, true}, {{1, 9}, true}, {{10, 10}, true}, {{11, 5}, false}, {{-1, -1}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Triangles::holdsPoint(kSquare, 4, kIndices, 9, c.p), c.inList) << c.p.x << "," << c.p.y;
    }
    // Without a list only the first three points make a triangle.
    EXPECT_TRUE(Triangles::holdsPoint(kSquare, 4, nullptr, 0, {9, 1}));
    EXPECT_FALSE(Triangles::holdsPoint(kSquare, 4, nullptr, 0, {1, 9}));
    EXPECT_FALSE(Triangles::holdsPoint(kSquare, 2, nullptr, 0, {0, 0}));
    // The triangle with a bad index is never read.
    const std::uint16_t bad[3] = {1, 2, 4};
    EXPECT_FALSE(Triangles::holdsPoint(kSquare, 4, bad, 3, {9, 5}));
}

TEST(TrianglesTest, NearestTriangleDistance) {
    const os::Rect bounds(0, 0, 10, 10);
    os::Point nearest;
    EXPECT_EQ(MapSearchFilter::nearestTriangleDistance(kSquare, 4, kIndices, 9, bounds, {4, 6}, kOne,
                                                       nearest),
              0);
    EXPECT_EQ(nearest, (os::Point{4, 6}));
    EXPECT_EQ(MapSearchFilter::nearestTriangleDistance(kSquare, 4, kIndices, 9, bounds, {15, 5}, kOne,
                                                       nearest),
              25);
    EXPECT_EQ(nearest, (os::Point{10, 5}));
    // Half the cosine halves the x difference: 6 -> 3, squared 9.
    EXPECT_EQ(MapSearchFilter::nearestTriangleDistance(kSquare, 4, kIndices, 9, bounds, {16, 5}, kOne / 2,
                                                       nearest),
              9);
    // Inside a triangle but outside the bounds: the distance to its edges.
    EXPECT_EQ(MapSearchFilter::nearestTriangleDistance(kSquare, 4, kIndices, 9, os::Rect(20, 20, 30, 30),
                                                       {2, 5}, kOne, nearest),
              4);
    EXPECT_EQ(nearest, (os::Point{0, 5}));
    EXPECT_EQ(MapSearchFilter::nearestTriangleDistance(kSquare, 2, nullptr, 0, bounds, {1, 1}, kOne, nearest),
              -1);
}

}  // namespace
}  // namespace map
