/*
 * Runs Painter::fillPolygonWalls on small painted surfaces and compares the set of changed pixels
 * with the expected wall area. The call lifts the caller's points in place, so most tests pass a
 * copy and compare it with the lifted outline afterwards. The cases cover edge direction, several
 * contours, runs longer than one strip, surfaces that refuse drawing, wrapping coordinates and
 * leftovers in the rasterizer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// 24.8 coordinates of pixel boundaries.
constexpr std::int32_t px(std::int32_t x) { return x * 256 - 128; }
// The offset differs from that of px, so the two are not interchangeable: px(3) is 640 while py(3)
// is 608. One pixel is 256 units on both axes.
constexpr std::int32_t py(std::int32_t y) { return y * 256 - 160; }

constexpr Color kBackground = 0xFF204060u;
constexpr Color kWall = 0xFF0000FFu;

// Takes the points by value, so the caller's outline stays unlifted for comparison. The
// subtraction is plain signed arithmetic, so use it only with small coordinates.
std::vector<Point> lifted(std::vector<Point> points, std::int32_t height) {
    for (Point& p : points) p.y -= height;
    return points;
}

// The right and bottom bounds are exclusive: block(2, 3, 8, 5) gives 12 pixels, {2, 3} to {7, 4}.
// Row-by-row order matters, because the vector is compared element by element with changedPixels.
std::vector<Point> block(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    std::vector<Point> v;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) v.push_back({x, y});
    return v;
}

TEST(FillPolygonWalls, ARectangleGetsTheWallOfItsLeftwardEdge) {
    struct Case {
        const char* name;
        std::vector<Point> outline;
        std::vector<Point> wall;  // pixels painted
    };
    const std::int32_t h = 2 * 256;
    const Case cases[] = {
        // Clockwise on the screen: the bottom edge runs right to left; its
        // band lies between y 5 - 2 and 5.
        {"clockwise", {{px(2), py(3)}, {px(8), py(3)}, {px(8), py(5)}, {px(2), py(5)}}, block(2, 3, 8, 5)},
        // Counter-clockwise: the closing top edge runs right to left.
        {"counter-clockwise",
         {{px(2), py(3)}, {px(2), py(5)}, {px(8), py(5)}, {px(8), py(3)}},
         block(2, 1, 8, 3)},
        // x never decreases: no wall.
        {"vertical", {{px(4), py(1)}, {px(4), py(6)}, {px(4), py(3)}}, {}},
        {"one point", {{px(4), py(5)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Painter p = makePainter(Argb32, 10, 7, kBackground);
        std::vector<Point> points = c.outline;
        // The trailing 0 ends the walk over the contours, so every counts array here needs it.
        const std::uint16_t counts[] = {static_cast<std::uint16_t>(points.size()), 0};
        EXPECT_EQ(p.fillPolygonWalls(points.data(), counts, h, kWall), 1);
        // Points are lifted even when no edge runs leftward and nothing is painted.
        EXPECT_EQ(points, lifted(c.outline, h));
        EXPECT_EQ(changedPixels(p, kBackground), c.wall);
        for (const Point& w : c.wall) EXPECT_EQ(nativeAt(p, w.x, w.y), kWall);
    }
}

TEST(FillPolygonWalls, EveryContourIsLiftedAndWallsAreAntialiasedWhateverTheMode) {
    // Two contours; the second's bottom edge at a half-pixel x end blends.
    const std::vector<Point> outline = {
        {px(1), py(1)}, {px(3), py(1)},       {px(3), py(2)},       {px(1), py(2)},  // wall at rows 1..1
        {px(5), py(4)}, {px(8) + 128, py(4)}, {px(8) + 128, py(6)}, {px(5), py(6)},
    };
    // The second contour starts right after the first one's 4 points, at index 4.
    const std::uint16_t counts[] = {4, 4, 0};
    for (std::int32_t mode : {0, 5, 6}) {
        SCOPED_TRACE(mode);
        Painter p = makePainter(Argb32, 10, 7, kBackground);
        p.setMode(mode);
        p.setAntialias(0, 0);
        std::vector<Point> points = outline;
        EXPECT_EQ(p.fillPolygonWalls(points.data(), counts, 256, kWall), 1);
        EXPECT_EQ(points, lifted(outline, 256));
        // The first bottom edge at y 2 is lifted by one pixel and paints row 1; the second, at y
        // 6, paints row 5. Appending keeps the row order that the comparison needs.
        std::vector<Point> expected = block(1, 1, 3, 2);
        for (const Point& q : block(5, 5, 9, 6)) expected.push_back(q);
        EXPECT_EQ(changedPixels(p, kBackground), expected);
        std::uint32_t half = kBackground;
        // The right end lies 128 units past the boundary of column 8, so half of that pixel is
        // covered and the wall blends in with weight 128.
        pixel::blendPixel32(&half, kWall, 128);
        EXPECT_EQ(nativeAt(p, 7, 5), kWall);
        EXPECT_EQ(nativeAt(p, 8, 5), half);
    }
}

TEST(FillPolygonWalls, LongRunsAreSplitWithoutGaps) {
    // 30 leftward edges along the bottom, then up and back to the start.
    std::vector<Point> outline = {{px(2), py(2)}, {px(38), py(2)}};
    // With the start of the bottom edge this makes more leftward points than the 25 a strip holds.
    // The first strip ends at x 14, and the next one begins by repeating that point, so the bands
    // meet there.
    for (std::int32_t x = 38; x >= 8; --x) outline.push_back({px(x), py(6)});
    outline.push_back({px(2), py(6)});
    const std::uint16_t counts[] = {static_cast<std::uint16_t>(outline.size()), 0};
    std::vector<Point> points = outline;
    Painter p = makePainter(Argb32, 40, 8, kBackground);
    EXPECT_EQ(p.fillPolygonWalls(points.data(), counts, 3 * 256, kWall), 1);
    EXPECT_EQ(points, lifted(outline, 3 * 256));
    const std::vector<Point> wall = block(2, 3, 38, 6);
    EXPECT_EQ(changedPixels(p, kBackground), wall);
    // The exact colour is checked at each pixel, so a blended seam at column 13 or 14 would fail
    // too.
    for (const Point& w : wall) ASSERT_EQ(nativeAt(p, w.x, w.y), kWall) << w.x << "," << w.y;
}

TEST(FillPolygonWalls, HeightZeroAndSurfacesThatCannotBeDrawn) {
    const std::vector<Point> outline = {{px(2), py(3)}, {px(8), py(3)}, {px(8), py(5)}, {px(2), py(5)}};
    const std::uint16_t counts[] = {4, 0};

    // With height 0 each band returns along its own edge and encloses no area, so no pixel
    // changes.
    Painter flat = makePainter(Rgb565, 10, 7, 0x1234);
    std::vector<Point> points = outline;
    EXPECT_EQ(flat.fillPolygonWalls(points.data(), counts, 0, kWall), 1);
    EXPECT_EQ(points, outline);
    EXPECT_TRUE(changedPixels(flat, 0x1234).empty());

    // Without pixels the rasterizer has no edge store: nothing is lifted.
    Painter empty(Argb32);
    // The result is 1 although the points stay as they were, so it does not tell whether lifting
    // took place.
    EXPECT_EQ(empty.fillPolygonWalls(points.data(), counts, 256, kWall), 1);
    EXPECT_EQ(points, outline);

    // The surface check comes first and gives 0 before the points are touched.
    Painter palette = testing::palettePainter(Rgb555, 10, 7);
    EXPECT_EQ(palette.fillPolygonWalls(points.data(), counts, 256, kWall), 0);
    EXPECT_EQ(points, outline);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(FillPolygonWalls, ExtremeCoordinatesStayInsideTheClip) {
    const std::vector<Point> outline = {{INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {0, INT_MIN},
                                        {INT_MAX, 0},       {-300, 900},        {INT_MIN, 400},
                                        {1 << 28, 1 << 28}, {INT_MIN, INT_MIN}};
    const Rect clip{2, 1, 7, 5};
    // INT_MIN has no positive counterpart; negated in unsigned arithmetic it stays INT_MIN, and
    // the additions wrap as well. Only the clip is checked, as the shapes that result are not
    // meaningful.
    for (std::int32_t height : {0, 700, INT_MAX, INT_MIN, -5000}) {
        for (std::int32_t format : {Argb32, Rgb555}) {
            // The surface is filled and compared in native values, so the colour is converted for
            // each format.
            const std::uint32_t background = color::toNative(format, kBackground);
            Painter p = makePainter(format, 10, 7, background);
            p.setClip(clip);
            std::vector<Point> points = outline;
            const std::uint16_t counts[] = {3, 5, 0};
            p.fillPolygonWalls(points.data(), counts, height, kWall);
            for (const Point& c : changedPixels(p, background))
                EXPECT_TRUE(clip.contains(c)) << c.x << "," << c.y;
        }
    }
}

TEST(FillPolygonWalls, PiecesLeftInTheRasterizerAreNotDrawnInTheWallColour) {
    Painter p = makePainter(Argb32, 10, 7, kBackground);
    ASSERT_TRUE(p.rasterizerFor());
    // This leftover covers columns 0 and 1, well apart from the wall, so any of it drawn by the
    // call would show up among the changed pixels.
    const Point left[] = {{px(0), py(0)}, {px(2), py(0)}, {px(2), py(7)}, {px(0), py(7)}};
    p.rasterizerAdd(left, 4);
    std::vector<Point> points = {{px(4), py(3)}, {px(8), py(3)}, {px(8), py(5)}, {px(4), py(5)}};
    const std::uint16_t counts[] = {4, 0};
    p.fillPolygonWalls(points.data(), counts, 256, kWall);
    EXPECT_EQ(changedPixels(p, kBackground), block(4, 4, 8, 5));
}

}  // namespace

}  // namespace graphics
