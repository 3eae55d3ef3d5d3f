/*
 * Checks the polygon helpers, the pattern cursor and the span interpolator against values small
 * enough to trace by hand, plus extremes of the 32-bit range. The texture buffers start out filled
 * with a marker value, so a vertex that was not written shows. The cursor and the interpolator are
 * set up again after earlier use, which tests that init resets what they kept; the order of the
 * calls within those tests therefore matters.
 */
#include "graphics/raster/core/RasterAccess.h"

#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

TEST(RasterAccessTest, PolygonWindingTakesTheFirstCornerThatTurns) {
    // First corner: ax = -2560, ay = 0, bx = 0, by = -2560, so the cross product is 6553600 and
    // its quotient 25600, a positive turn.
    const Point square[] = {{0, 0}, {2560, 0}, {2560, 2560}, {0, 2560}};
    const Point reversed[] = {{0, 2560}, {2560, 2560}, {2560, 0}, {0, 0}};
    const Point straight[] = {{0, 0}, {256, 256}, {512, 512}};
    // Straight first corner, then a turn each way.
    const Point laterLeft[] = {{0, 0}, {256, 0}, {512, 0}, {512, 256}};
    // The second corner gives -256 * 256 = -65536, quotient -256, so the result is false.
    const Point laterRight[] = {{0, 0}, {256, 0}, {512, 0}, {512, -256}};
    // A cross product under 256 divides to 0: the corner counts as straight.
    const Point tiny[] = {{0, 0}, {16, 0}, {32, 1}};
    EXPECT_TRUE(polygonWinding(square, 4));
    EXPECT_FALSE(polygonWinding(reversed, 4));
    EXPECT_TRUE(polygonWinding(straight, 3));
    EXPECT_TRUE(polygonWinding(laterLeft, 4));
    EXPECT_FALSE(polygonWinding(laterRight, 4));
    EXPECT_TRUE(polygonWinding(tiny, 3));
    EXPECT_TRUE(polygonWinding(square, 2));
    // Extreme coordinates: the product does not overflow.
    const Point huge[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    EXPECT_TRUE(polygonWinding(huge, 3));
}

TEST(RasterAccessTest, TextureCornersAndTheVerticesBetweenThem) {
    const Point untouched{-1, -1};
    {
        // One element more than the count passed, to show that the vertex just past it is not
        // written.
        std::vector<Point> out(5, untouched);
        const std::int32_t corners[4] = {0, 1, 2, 3};
        mapTextureCorners(corners, out.data(), 4);
        EXPECT_EQ(out[0], (Point{0, 0}));
        EXPECT_EQ(out[1], (Point{0xFFFF, 0}));
        EXPECT_EQ(out[2], (Point{0xFFFF, 0xFFFF}));
        EXPECT_EQ(out[3], (Point{0, 0xFFFF}));
        EXPECT_EQ(out[4], untouched);
    }
    {
        std::vector<Point> out(8, untouched);
        const std::int32_t corners[4] = {0, 2, 4, 6};
        mapTextureCorners(corners, out.data(), 8);
        EXPECT_EQ(out[1], (Point{0x7FFF, 0}));
        EXPECT_EQ(out[3], (Point{0xFFFF, 0x7FFF}));
        EXPECT_EQ(out[5], (Point{0x7FFF, 0xFFFF}));  // (0xFFFF + 0) / 2
        EXPECT_EQ(out[7], (Point{0, 0x7FFF}));
    }
    {
        // Seven vertices with corners at 5, 6, 0, 1: vertices 2..4 run from
        // corner 3 back to corner 0 by their count.
        std::vector<Point> out(7, untouched);
        const std::int32_t corners[4] = {5, 6, 0, 1};
        mapTextureCorners(corners, out.data(), 7);
        EXPECT_EQ(out[5], (Point{0, 0}));
        EXPECT_EQ(out[6], (Point{0xFFFF, 0}));
        EXPECT_EQ(out[0], (Point{0xFFFF, 0xFFFF}));
        EXPECT_EQ(out[1], (Point{0, 0xFFFF}));
        // Corner 3 at vertex 1 and corner 0 at vertex 5 are 4 steps apart: t = 1 gives 65535 -
        // 65535 / 4 = 65535 - 16383 = 49152.
        EXPECT_EQ(out[2], (Point{0, 49152}));
        EXPECT_EQ(out[3], (Point{0, 32768}));
        EXPECT_EQ(out[4], (Point{0, 16384}));
    }
    {
        // Corner 1 on corner 0's vertex does nothing: vertex 0 keeps (0, 0).
        std::vector<Point> out(4, untouched);
        const std::int32_t corners[4] = {0, 0, 1, 2};
        mapTextureCorners(corners, out.data(), 4);
        EXPECT_EQ(out[0], (Point{0, 0}));
        EXPECT_EQ(out[1], (Point{0xFFFF, 0xFFFF}));
        EXPECT_EQ(out[2], (Point{0, 0xFFFF}));
        // From corner 3 at vertex 2 to corner 0 at vertex 0 is wrap(0 - 2) = 2 steps, so this
        // vertex is their midpoint.
        EXPECT_EQ(out[3], (Point{0, 0x7FFF}));
    }
}

TEST(RasterAccessTest, PatternCursorTakesUnsignedRemainders) {
    Painter pattern(Argb32, 7, 5);
    PatternCursor c;
    ASSERT_TRUE(c.init(23, 12, &pattern));
    EXPECT_EQ(c.pattern, pattern.target);
    EXPECT_EQ(c.width, 7);
    EXPECT_EQ(c.column, 2);
    EXPECT_EQ(c.row, 2);
    // -1 is 2^32 - 1: 3 modulo 7, 0 modulo 5.
    ASSERT_TRUE(c.init(-1, -1, &pattern));
    EXPECT_EQ(c.column, 3);
    EXPECT_EQ(c.row, 0);
    EXPECT_FALSE(c.init(0, 0, nullptr));
    Painter empty(Argb32);
    EXPECT_FALSE(c.init(0, 0, &empty));
    // The cursor held a pattern from the successful calls above, so null here shows that a failing
    // init clears it.
    EXPECT_EQ(c.pattern, nullptr);
}

TEST(RasterAccessTest, StoreCountWritesThroughTheHolder) {
    std::int32_t produced = -1;
    std::int32_t* slot = &produced;
    storeCount(CountHolder{&slot, 42});
    EXPECT_EQ(produced, 42);
    storeCount(CountHolder{nullptr, 7});  // no target: nothing
}

TEST(RasterAccessTest, SpanInterpolatorIsComputedOnceAtTheFirstPixel) {
    SpanInterpolator s;
    s.init(0, 10 << 16, Point{0, 500}, Point{1000, -500});
    EXPECT_EQ(s.slopeX, 100);
    EXPECT_EQ(s.slopeY, -100);
    EXPECT_EQ(s.at(3), (Point{300, 200}));
    EXPECT_EQ(s.at(7), (Point{300, 200}));  // kept
    // This init clears computed, so the value kept from above is not returned. The slope is -100 /
    // 3 = -33.3, truncated to -33.
    s.init(1 << 15, (1 << 15) + (3 << 16), Point{0, 0}, Point{-100, 100});
    EXPECT_EQ(s.slopeX, -33);
    EXPECT_EQ(s.at(2), (Point{-49, 49}));  // f = 1.5 pixels; -49.5 truncates toward zero
    SpanInterpolator flat;
    // With equal ends the slopes are set to 0 rather than divided by a zero length, and the second
    // point has no effect.
    flat.init(5 << 16, 5 << 16, Point{11, 22}, Point{99, 99});
    EXPECT_EQ(flat.at(-1000), (Point{11, 22}));
}

}  // namespace

}  // namespace graphics
