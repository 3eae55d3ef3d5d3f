#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;

namespace {

constexpr std::int32_t F = 256;  // one pixel in 24.8

std::uint32_t levelOf(const Painter& p, std::int32_t x, std::int32_t y) {
    const std::uint8_t b = p.levelMap[static_cast<std::uint32_t>(y * p.levelMapPitch + x / 2)];
    return (x & 1) ? b & 15 : b >> 4;
}

// The level map as rows of hex digits, '.' for level 0.
std::vector<std::string> levels(const Painter& p) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < p.width(); ++x) {
            const std::uint32_t l = levelOf(p, x, y);
            row += l == 0 ? '.' : "0123456789ABCDEF"[l];
        }
        rows.push_back(row);
    }
    return rows;
}

Painter mapped(std::int32_t width, std::int32_t height) {
    Painter p = makePainter(Argb32, width, height, 0xFF808080u);
    p.resizeLevelMap();
    return p;
}

TEST(ShadeLine, RowsOnAndBetweenPixelsAndTheSurfaceUntouched) {
    Painter p = mapped(8, 5);
    p.shadeLine(Point{1 * F, 1 * F}, Point{6 * F, 1 * F});
    EXPECT_EQ(p.levelMapDirty, 1);
    // Half way between rows: 128 (level 8) above, 127 (level 7) below.
    p.shadeLine(Point{1 * F, 3 * F + 128}, Point{5 * F, 3 * F + 128});
    EXPECT_EQ(levels(p), (std::vector<std::string>{
                             "........",
                             ".FFFFFF.",
                             "........",
                             ".88888..",
                             ".77777..",
                         }));
    EXPECT_TRUE(changedPixels(p, 0xFF808080u).empty());
}

TEST(ShadeLine, XMajorEndsAndASteepLine) {
    // Integral ends: columns 0..4 at full weight; the end fraction 128 goes
    // to column 5 (weight 127: level 7).
    Painter p = mapped(8, 3);
    p.shadeLine(Point{0, 0}, Point{4 * F, 0});
    p.shadeLine(Point{0, 2 * F}, Point{4 * F + 128, 2 * F});
    EXPECT_EQ(levels(p), (std::vector<std::string>{"FFFFF...", "........", "FFFFF7.."}));

    // A y-major line going right with a start fraction of 64: the first row
    // weighs 256 - 64 (191: level 11); the slope 85 splits the rest, and the
    // end fraction reaches row 4 (weights 48 and 15: levels 3 and 0).
    Painter q = mapped(5, 5);
    q.shadeLine(Point{1 * F, 0 * F + 64}, Point{2 * F, 3 * F + 64});
    EXPECT_EQ(levels(q), (std::vector<std::string>{
                             ".B...",
                             ".C3..",
                             ".69..",
                             ".1E..",
                             "..3..",
                         }));
}

TEST(ShadeLine, LevelsOnlyRise) {
    // A faint line a quarter pixel above row 1: weights 64 (level 4) on row
    // 0 and 191 (level 11) on row 1.
    const Point faintFrom{1 * F, 0 * F + 192}, faintTo{6 * F, 0 * F + 192};
    Painter p = mapped(8, 3);
    p.shadeLine(faintFrom, faintTo);
    EXPECT_EQ(levels(p), (std::vector<std::string>{".444444.", ".BBBBBB.", "........"}));
    p.shadeLine(Point{1 * F, 1 * F}, Point{6 * F, 1 * F});
    EXPECT_EQ(levels(p), (std::vector<std::string>{".444444.", ".FFFFFF.", "........"}));
    // Drawing the faint line again neither adds to nor lowers anything.
    p.shadeLine(faintFrom, faintTo);
    EXPECT_EQ(levels(p), (std::vector<std::string>{".444444.", ".FFFFFF.", "........"}));
}

TEST(ShadeLine, ClipShortSegmentsAndClosedPolylines) {
    Painter p = mapped(8, 6);
    p.setClip(Rect{2, 1, 6, 5});
    // Cut at both edges; the second pixels stay inside the clip too.
    p.shadeLine(Point{0, 2 * F + 128}, Point{9 * F, 2 * F + 128});
    p.shadeLine(Point{0, 0}, Point{9 * F, 9 * F});
    // Shorter than a pixel, or wholly outside.
    p.shadeLine(Point{3 * F, 4 * F}, Point{3 * F + 255, 4 * F + 255});
    p.shadeLine(Point{0, 0}, Point{7 * F, 0});
    EXPECT_EQ(levels(p), (std::vector<std::string>{
                             "........",
                             "........",
                             "..F888..",
                             "..7F77..",
                             "....F...",
                             "........",
                         }));

    // The closed form adds the segment back to the first point.
    Painter open = mapped(6, 6);
    Painter closed = mapped(6, 6);
    const Point tri[] = {{1 * F, 1 * F}, {4 * F, 1 * F}, {4 * F, 4 * F}};
    open.shadePolyline(tri, 3, open.clipFixed, false);
    closed.shadePolyline(tri, 3, closed.clipFixed, true);
    EXPECT_EQ(levels(open)[2], "....F.");
    EXPECT_EQ(levels(closed)[2], "..F.F.");
    EXPECT_EQ(levels(closed)[4], "....F.");
}

TEST(ShadeLine, ExtremeCoordinatesStayInsideTheMap) {
    const Point wild[][2] = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}, {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
        {{-5 * F, 2 * F}, {INT_MAX, 2 * F + 90}}, {{3 * F + 7, INT_MIN}, {2 * F, INT_MAX}},
        {{INT_MIN, 0}, {INT_MIN, INT_MAX}},
    };
    const Rect clips[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {-9 * F, -9 * F, 99 * F, 99 * F},
                          {1 * F + 200, 1 * F + 30, 4 * F + 140, 4 * F + 100}};
    for (const Rect& clip : clips) {
        Painter p = mapped(5, 5);
        p.clipFixed = clip;  // a clip field left beyond the surface
        for (const auto& s : wild) p.shadeLine(s[0], s[1]);
        EXPECT_EQ(p.levelMap.size(), 15u);
    }
    // A map sized for a smaller surface, and no map at all.
    Painter small = mapped(3, 2);
    small.target->reshape(9, 9, -1);
    small.resetClip();
    for (const auto& s : wild) small.shadeLine(s[0], s[1]);
    Painter none = makePainter(Argb32, 5, 5);
    for (const auto& s : wild) none.shadeLine(s[0], s[1]);
    EXPECT_TRUE(none.levelMap.isEmpty());
    EXPECT_EQ(none.levelMapDirty, 1);
}

TEST(ShadeLine, PaletteSurfacesKeepTheirBytes) {
    Painter p = testing::palettePainter(Argb32, 6, 3);
    p.resizeLevelMap();
    p.shadeLine(Point{0, 1 * F}, Point{5 * F, 1 * F});
    EXPECT_TRUE(testing::paletteUntouched(p));
    EXPECT_EQ(levelOf(p, 3, 1), 15u);
}

}  // namespace

}  // namespace graphics
