/*
 * Draws small shapes through the painter's 24.8 calls and compares the resulting pixels with text
 * grids, exact native colours, a computed area or a second painter. Pixel n spans n * 256 - 128 to
 * n * 256 + 128, so shapes built from pixel corners cover whole pixels and give the same result
 * with and without antialiasing, while other coordinates bring out partial coverage. The mode
 * tests follow both masks as well, because a fill may read, set or clear them. Painters are made
 * afresh for each case, so masks, clip and pending batch carry over only between calls made on the
 * same painter. The later tests use random and extreme coordinates, where only the covered area or
 * the clip can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FixedGrid.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::cornerOf;
using testing::makePainter;
using testing::maskGrid;
using testing::nativeAt;
using testing::pixelBox;
using testing::pixelBoxReversed;
using testing::rows;
using testing::surfaceGrid;

namespace {

constexpr Color kColour = 0xFF2050A0;
constexpr std::uint32_t kBlack = 0xFF000000;  // native Argb32 of opaque black
// One contour of four points, then the zero that ends the list.
constexpr std::uint16_t kOneContour[2] = {4, 0};

// --- Drawing modes -----------------------------------------------------------

struct ModeCase {
    // One mode with one kind of shape, and the surface and masks expected after a single fill. The
    // same grids must hold with antialiasing on and off, since the square lies on pixel borders.
    std::int32_t mode;
    bool contours;
    const char* surface[6];
    const char* mask1[6];
    const char* mask2[6];
};

// Masks before every case: mask1 at (2,2) inside the square and (6,4)
// outside; mask2 at (3,3) inside and (7,0) outside.
// clang-format off
#define SQUARE {"........", ".####...", ".####...", ".####...", "........", "........"}
// Only (2,2), the pixel held in mask1, is left out. The one in mask2 at (3,3) is filled, so this
// mode goes by mask1 alone.
#define HOLE22 {"........", ".####...", ".#.##...", ".####...", "........", "........"}
#define NOTHING {"........", "........", "........", "........", "........", "........"}
#define MASK1 {"........", "........", "..#.....", "........", "......#.", "........"}
#define MASK2 {".......#", "........", "........", "...#....", "........", "........"}
// clang-format on

const ModeCase kModeCases[] = {
    {DrawModeNormal, false, SQUARE, MASK1, MASK2},
    {DrawModeNormal, true, SQUARE, MASK1, MASK2},
    // A single polygon fills plainly and leaves the masks alone ...
    {DrawModeOnce, false, SQUARE, MASK1, MASK2},
    // ... a contour list clears mask2, then marks: every pixel in mask1,
    // mask2 only where mask1 was clear.
    {DrawModeOnce,
     true,
     SQUARE,
     {"........", ".####...", ".####...", ".####...", "......#.", "........"},
     {"........", ".####...", ".#.##...", ".####...", "........", "........"}},
    {DrawModeUnmask,
     false,
     SQUARE,
     {"........", "........", "........", "........", "......#.", "........"},
     MASK2},
    {DrawModeUnmask,
     true,
     SQUARE,
     {"........", "........", "........", "........", "......#.", "........"},
     MASK2},
    {DrawModeUnderMask, false, HOLE22, MASK1, MASK2},
    // Contour lists fill under the mask as single polygons do.
    {DrawModeUnderMask, true, HOLE22, MASK1, MASK2},
    {DrawModeMask, false, NOTHING, MASK1, MASK2},
    {DrawModeMask, true, NOTHING, MASK1, MASK2},
    {DrawModeMarkLine, false, NOTHING, MASK1, MASK2},
    {DrawModeMarkLine, true, NOTHING, MASK1, MASK2},
    {DrawModeUnderLine, false, NOTHING, MASK1, MASK2},
    {DrawModeUnderLine, true, NOTHING, MASK1, MASK2},
};

#undef SQUARE
#undef HOLE22
#undef NOTHING
#undef MASK1
#undef MASK2

// Taking the array by reference to exactly six rows makes a grid of another height fail to
// compile. Every row, the last included, ends in a newline, as in the grids it is compared with.
std::string joined(const char* const (&lines)[6]) {
    std::string out;
    for (const char* l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

TEST(FixedPolygonFill, ModeTableForPolygonsAndContourLists) {
    // The far corner is exclusive: columns 1 to 4 and rows 1 to 3, twelve pixels.
    const auto box = pixelBox(1, 1, 5, 4);
    for (const ModeCase& c : kModeCases) {
        for (std::uint8_t aa : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << c.mode << (c.contours ? " contours" : "") << " antialias " << int(aa));
            Painter p = makePainter(Argb32, 8, 6, kBlack);
            p.setAntialias(aa, aa);
            // The masks need their size before bits can be set, and the bits have to outlast the
            // change to the mode under test. In the marking case (6,4) therefore stays in mask1,
            // while (7,0) goes from mask2 because that mask is cleared first.
            p.setMode(DrawModeOnce);  // sizes both masks
            p.mask1.set(2, 2);
            p.mask1.set(6, 4);
            p.mask2.set(3, 3);
            p.mask2.set(7, 0);
            p.setMode(c.mode);
            // The result is 1 even in the modes that store nothing, since it tells only that the
            // target can be drawn.
            const std::int32_t result = c.contours ? p.fillContours(box.data(), kOneContour, kColour)
                                                   : p.fillPolygon(box.data(), 4, kColour);
            EXPECT_EQ(result, 1);
            EXPECT_EQ(surfaceGrid(p, kBlack, p.nativeColor(kColour)), joined(c.surface));
            EXPECT_EQ(maskGrid(p, p.mask1), joined(c.mask1));
            EXPECT_EQ(maskGrid(p, p.mask2), joined(c.mask2));
        }
    }
}

// A mode that fills nothing returns at once: a batch pending from before is
// neither drawn nor dropped, and the masks stay as they were.
TEST(FixedPolygonFill, ModesThatFillNothingLeaveAPendingBatchAndTheMasks) {
    // The box takes rows 1 and 2 and the batch below takes row 0, so the final grid shows which of
    // the two was drawn.
    const auto box = pixelBox(1, 1, 3, 3);
    for (std::int32_t mode : {DrawModeMask, DrawModeMarkLine, DrawModeUnderLine}) {
        for (bool contours : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (contours ? " contours" : ""));
            Painter p = makePainter(Argb32, 4, 4, kBlack);
            p.fillPolygon(nullptr, 0, 0);  // sizes the rasterizer
            p.setMode(DrawModeOnce);       // sizes both masks
            // The temporary box lives until the end of this statement, long enough for the call
            // that reads its points.
            p.batchPolygon(pixelBox(0, 0, 4, 1).data(), 4, FillStyle{FillSolid, kColour, nullptr});
            p.setMode(mode);
            EXPECT_EQ(contours ? p.fillContours(box.data(), kOneContour, 0xFFFFFFFF)
                               : p.fillPolygon(box.data(), 4, 0xFFFFFFFF),
                      1);
            EXPECT_TRUE(changedPixels(p, kBlack).empty());
            EXPECT_EQ(maskGrid(p, p.mask1), rows({"....", "....", "....", "...."}));
            // The batch's style must also survive, or the later flush would have nothing to draw
            // it with.
            EXPECT_EQ(p.fillStyle.kind, FillSolid);
            // Only now may row 0 appear, in the batch's own colour. Rows 1 and 2 staying black
            // shows that the white box was not kept for later either.
            p.setMode(DrawModeNormal);
            p.flushBatch();
            EXPECT_EQ(surfaceGrid(p, kBlack, p.nativeColor(kColour)), rows({"####", "....", "....", "...."}));
        }
    }
}

// A contour list filled twice in mode 1 (which clears mask2 first) stores
// the colour both times but leaves mask2 clear the second time.
TEST(FixedPolygonFill, ContoursTwiceInOnceModeLeaveMask2Clear) {
    const auto box = pixelBox(1, 1, 3, 3);
    Painter p = makePainter(Argb32, 4, 4, kBlack);
    p.setMode(DrawModeOnce);
    p.fillContours(box.data(), kOneContour, kColour);
    EXPECT_EQ(maskGrid(p, p.mask2), rows({"....", ".##.", ".##.", "...."}));
    // All four pixels are in mask1 from the first fill. Marking sets mask2 only where mask1 was
    // clear, so after its clearing mask2 gets nothing, while the new colour shows that the pixels
    // were stored again.
    p.fillContours(box.data(), kOneContour, 0xFFFFFFFF);
    EXPECT_EQ(surfaceGrid(p, kBlack, 0xFFFFFFFF), rows({"....", ".##.", ".##.", "...."}));
    EXPECT_EQ(maskGrid(p, p.mask2), rows({"....", "....", "....", "...."}));
    EXPECT_EQ(maskGrid(p, p.mask1), rows({"....", ".##.", ".##.", "...."}));
}

// --- Coverage of partly covered columns ----------------------------------------

struct SideCase {
    // Column 2 runs from 384 to 640, so a side at 544 leaves 96 of 256 units covered, which is 3
    // of 8.
    std::int32_t leftX;      // 24.8 x of the left side
    std::uint32_t aaArgb32;  // column 2 after an antialiased white fill on black
    // Each channel is scaled by alpha and truncated: for alpha 96, 31 * 96 / 256 gives 11 and 63 *
    // 96 / 256 gives 23, packed as 0x5AEB.
    std::uint32_t aaRgb565;
    // Without antialiasing the column is either full colour or untouched, and half coverage is
    // enough to draw it.
    bool thresholdDrawn;
};

// Offsets of the sub-scanlines put 3, 4 or 5 of the left side's crossings in
// column 2 for these positions; the rows are whole.
TEST(FixedPolygonFill, PartlyCoveredColumnByCount) {
    const SideCase cases[] = {
        {2 * 256 + 32, 0xFF5F5F5F, 0x5AEB, false},   // 3 of 8: alpha 96, not drawn
        {2 * 256, 0xFF7F7F7F, 0x7BEF, true},         // 4 of 8 (the middle): alpha 128, drawn
        {2 * 256 - 32, 0xFF9F9F9F, 0x9CF3, true},    // 5 of 8: alpha 160
        {2 * 256 - 128, 0xFFFFFFFF, 0xFFFF, true},   // on the border: whole column
        {2 * 256 + 128, 0xFF000000, 0x0000, false},  // on the next border: none
    };
    for (const SideCase& c : cases) {
        for (std::int32_t format : {Argb32, Rgb565}) {
            for (std::uint8_t aa : {0, 1}) {
                SCOPED_TRACE(::testing::Message()
                             << "x " << c.leftX << " format " << format << " antialias " << int(aa));
                Painter p = makePainter(format, 8, 5, format == Argb32 ? kBlack : 0);
                p.setAntialias(aa, aa);
                // The top, bottom and right sides lie on pixel borders, so the left side alone
                // causes partial coverage.
                const Point poly[4] = {{c.leftX, cornerOf(0, 1).y},
                                       {cornerOf(6, 1).x, cornerOf(6, 1).y},
                                       {cornerOf(6, 4).x, cornerOf(6, 4).y},
                                       {c.leftX, cornerOf(0, 4).y}};
                p.fillPolygon(poly, 4, 0xFFFFFFFF);
                const std::uint32_t white = p.nativeColor(0xFFFFFFFF);
                const std::uint32_t black = format == Argb32 ? kBlack : 0;
                const std::uint32_t partial = format == Argb32 ? c.aaArgb32 : c.aaRgb565;
                for (std::int32_t y = 1; y < 4; ++y) {
                    // The three rows must agree, as the side is vertical. The neighbours hold for
                    // every case: leftX stays within 384 to 640, so column 3 is always whole and
                    // column 1 always empty.
                    EXPECT_EQ(nativeAt(p, 2, y), aa ? partial : c.thresholdDrawn ? white : black);
                    EXPECT_EQ(nativeAt(p, 3, y), white);
                    EXPECT_EQ(nativeAt(p, 1, y), black);
                }
                // The rows just above and below the shape catch a fill that is one row too tall.
                EXPECT_EQ(nativeAt(p, 3, 0), black);
                EXPECT_EQ(nativeAt(p, 3, 4), black);
            }
        }
    }
}

// --- Shapes ------------------------------------------------------------------

TEST(FixedPolygonFill, InnerContourIsAHoleWhicheverWayEitherRuns) {
    // One grid serves all four combinations of direction. A rule that counts windings would fill
    // the middle when both contours run the same way; here the second contour must cut a hole each
    // time.
    const std::string expected = rows(
        {"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........"});
    for (bool outerReversed : {false, true}) {
        for (bool innerReversed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << outerReversed << innerReversed);
            const auto outer = outerReversed ? pixelBoxReversed(1, 1, 7, 7) : pixelBox(1, 1, 7, 7);
            const auto inner = innerReversed ? pixelBoxReversed(3, 3, 5, 5) : pixelBox(3, 3, 5, 5);
            // The contours lie back to back in one array, and only the counts tell where the
            // second begins.
            std::vector<Point> points(outer.begin(), outer.end());
            points.insert(points.end(), inner.begin(), inner.end());
            const std::uint16_t counts[3] = {4, 4, 0};
            Painter p = makePainter(Argb32, 8, 8, kBlack);
            EXPECT_EQ(p.fillContours(points.data(), counts, kColour), 1);
            EXPECT_EQ(surfaceGrid(p, kBlack, p.nativeColor(kColour)), expected);
        }
    }
}

TEST(FixedPolygonFill, ShapesThatCoverNothing) {
    const auto box = pixelBox(1, 1, 5, 5);
    // The last point lies on the way back along the same diagonal, so the outline encloses no
    // area.
    const Point line[3] = {cornerOf(1, 1), cornerOf(5, 5), cornerOf(3, 3)};
    const Point point[3] = {cornerOf(2, 2), cornerOf(2, 2), cornerOf(2, 2)};
    // The leading zero ends the list at once, so the 4 behind it is never reached.
    const std::uint16_t firstZero[3] = {0, 4, 0};
    for (std::uint8_t aa : {0, 1}) {
        Painter p = makePainter(Argb32, 6, 6, kBlack);
        p.setAntialias(aa, aa);
        EXPECT_EQ(p.fillPolygon(line, 3, kColour), 1);
        EXPECT_EQ(p.fillPolygon(point, 3, kColour), 1);
        // Too few points, no points and a null array are all accepted as shapes that cover
        // nothing, not reported as errors.
        EXPECT_EQ(p.fillPolygon(box.data(), 2, kColour), 1);
        EXPECT_EQ(p.fillPolygon(box.data(), 0, kColour), 1);
        EXPECT_EQ(p.fillPolygon(nullptr, 4, kColour), 1);
        EXPECT_EQ(p.fillContours(box.data(), firstZero, kColour), 1);
        EXPECT_EQ(p.fillContours(box.data(), nullptr, kColour), 1);
        // Wholly outside the raster clip.
        p.setClip(Rect{0, 0, 1, 1});
        // The clip keeps pixel (0,0) alone, and the box starts at (1,1).
        EXPECT_EQ(p.fillPolygon(box.data(), 4, kColour), 1);
        // Checked once after all the calls, so a stray pixel from any of them fails here.
        EXPECT_TRUE(changedPixels(p, kBlack).empty());
    }
}

TEST(FixedPolygonFill, TargetsThatCannotBeDrawnReturn0) {
    const auto box = pixelBox(0, 0, 4, 4);
    // The format itself is drawable; it is the palette that makes each call refuse the target.
    Painter pal = testing::palettePainter(Argb32, 4, 4);
    EXPECT_EQ(pal.fillPolygon(box.data(), 4, kColour), 0);
    EXPECT_EQ(pal.fillContours(box.data(), kOneContour, kColour), 0);
    // Corners 0 and 2 are opposite ones, so they give the rectangle of the same box.
    EXPECT_EQ(pal.fillRectFixed(Rect{box[0].x, box[0].y, box[2].x, box[2].y}, kColour), 0);
    EXPECT_EQ(pal.fillRectFrame(Rect{box[0].x, box[0].y, box[2].x, box[2].y}, 1, kColour), 0);
    EXPECT_EQ(pal.drawContourOutlines(box.data(), kOneContour, kColour), 0);
    // This call returns nothing, so only the untouched surface can show that it refused.
    pal.drawLineFixed(box[0], box[2], kColour);
    EXPECT_TRUE(testing::paletteUntouched(pal));

    Painter unknown(7);  // a format code that is not drawn, without pixels
    EXPECT_EQ(unknown.fillPolygon(box.data(), 4, kColour), 0);
    EXPECT_EQ(unknown.fillContours(box.data(), kOneContour, kColour), 0);
}

// --- Rectangles and frames ---------------------------------------------------

Rect fixedBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // The order of the corners is kept, so a caller can ask for an inverted rectangle on purpose.
    return Rect{cornerOf(x0, y0).x, cornerOf(x0, y0).y, cornerOf(x1, y1).x, cornerOf(x1, y1).y};
}

TEST(FixedPolygonFill, RectFixedIsTheFourPointPolygon) {
    for (std::uint8_t aa : {0, 1}) {
        // Corners off the pixel grid, so the edges are partly covered.
        const Rect r{300, 200, 1500, 1100};
        // The same corners in the order fillRectFixed uses. 300 falls inside column 1 (128 to 384)
        // and 1500 inside column 6 (1408 to 1664), so both sides leave partial columns.
        const Point poly[4] = {{300, 200}, {1500, 200}, {1500, 1100}, {300, 1100}};
        Painter a = makePainter(Rgb555, 8, 6, 0);
        Painter b = makePainter(Rgb555, 8, 6, 0);
        a.setAntialias(aa, aa);
        b.setAntialias(aa, aa);
        EXPECT_EQ(a.fillRectFixed(r, kColour), 1);
        b.fillPolygon(poly, 4, kColour);
        EXPECT_EQ(testing::pixelsOf(a), testing::pixelsOf(b));
        // Two blank surfaces would also be equal, so this makes sure that something was drawn.
        EXPECT_FALSE(changedPixels(a, 0).empty());
    }
}

struct FrameCase {
    // In 24.8, while the width below is in whole pixels. The grid is 7 rows of 6 columns, the size
    // of the surface.
    Rect rect;
    std::int32_t width;
    const char* grid[7];
};

TEST(FixedPolygonFill, RectFrameIsAFrameOnlyWhenItLeavesAHole) {
    // The cases sit around the strict comparison in fillRectFrame. The low one is 2 pixels high,
    // so 2 * 256 = 512 is compared with a height of 512 and no hole is left; the inverted one has
    // an extent of -1024, taken as 0.
    const FrameCase cases[] = {
        // 4 wide, 6 high, width 1: a hole of 2 x 4.
        {fixedBox(1, 0, 5, 6), 1, {".####.", ".#..#.", ".#..#.", ".#..#.", ".#..#.", ".####.", "......"}},
        // Width 2 on 4 pixels: 2 * 2 is not less than 4, so the whole rectangle.
        {fixedBox(1, 0, 5, 6), 2, {".####.", ".####.", ".####.", ".####.", ".####.", ".####.", "......"}},
        // Wide enough but too low: the whole rectangle.
        {fixedBox(0, 1, 6, 3), 1, {"......", "######", "######", "......", "......", "......", "......"}},
        // Width 0 draws nothing.
        {fixedBox(0, 0, 6, 7), 0, {"......", "......", "......", "......", "......", "......", "......"}},
        // An inverted rectangle has width 0: filled as the rectangle it is.
        {fixedBox(5, 1, 1, 6), 1, {"......", ".####.", ".####.", ".####.", ".####.", ".####.", "......"}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " rect " << c.rect.x0 << "," << c.rect.y0
                                          << "," << c.rect.x1 << "," << c.rect.y1);
        Painter p = makePainter(Argb32, 6, 7, kBlack);
        EXPECT_EQ(p.fillRectFrame(c.rect, c.width, kColour), 1);
        std::string expected;
        for (const char* l : c.grid) expected += std::string(l) + "\n";
        EXPECT_EQ(surfaceGrid(p, kBlack, p.nativeColor(kColour)), expected);
    }
}

// --- One-pixel outlines --------------------------------------------------------

TEST(FixedPolygonFill, LinesAndOutlinesArePlainWhateverTheMode) {
    Painter p = makePainter(Argb32, 8, 8, kBlack);
    // With every pixel in mask1, a fill under the mask would store nothing. The line showing up
    // proves that the mode is not consulted.
    p.setMode(DrawModeUnderMask);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) p.mask1.set(x, y);
    // Through pixel middles: row 1 from column 1 to 6, every pixel fully.
    p.drawLineFixed(Point{256, 256}, Point{6 * 256, 256}, 0xFFFFFFFF);
    EXPECT_EQ(surfaceGrid(p, kBlack, 0xFFFFFFFF), rows({"........", ".######.", "........", "........",
                                                        "........", "........", "........", "........"}));

    // Two closed squares: the closing sides (x = 2 and x = 5, rows 3 to 6)
    // are drawn too.
    Painter q = makePainter(Argb32, 8, 8, kBlack);
    // A polygon fill draws nothing in this mode, yet the outlines have to appear.
    q.setMode(DrawModeMask);
    // Corners on pixel middles make each side cover one row or column completely, so the squares
    // come out pure white. The outlines stand in adjacent columns 4 and 5, which also shows that
    // no side joins one contour to the next.
    const Point points[8] = {{2 * 256, 3 * 256}, {4 * 256, 3 * 256}, {4 * 256, 6 * 256}, {2 * 256, 6 * 256},
                             {5 * 256, 3 * 256}, {7 * 256, 3 * 256}, {7 * 256, 6 * 256}, {5 * 256, 6 * 256}};
    const std::uint16_t counts[3] = {4, 4, 0};
    EXPECT_EQ(q.drawContourOutlines(points, counts, 0xFFFFFFFF), 1);
    EXPECT_EQ(surfaceGrid(q, kBlack, 0xFFFFFFFF), rows({"........", "........", "........", "..######",
                                                        "..#.##.#", "..#.##.#", "..######", "........"}));
}

TEST(FixedPolygonFill, LinesAndOutlinesKeepToTheClip) {
    Painter p = makePainter(Argb32, 8, 8, kBlack);
    // Columns 0 to 3 remain, and both the line and the square run on to column 6, so each is cut
    // part of the way.
    p.setClip(Rect{0, 0, 4, 8});
    p.drawLineFixed(Point{256, 256}, Point{6 * 256, 256}, 0xFFFFFFFF);
    const Point square[4] = {{2 * 256, 3 * 256}, {6 * 256, 3 * 256}, {6 * 256, 6 * 256}, {2 * 256, 6 * 256}};
    p.drawContourOutlines(square, kOneContour, 0xFFFFFFFF);
    const std::vector<Point> changed = changedPixels(p, kBlack);
    // Without this, the loop below would pass on an empty surface.
    EXPECT_FALSE(changed.empty());
    for (const Point& c : changed) EXPECT_LT(c.x, 4) << c.y;
}

// --- Coverage against area ---------------------------------------------------

// Area inside a closed polygon by the even-odd rule, from the crossings of
// 512 horizontal lines a pixel (exact per line, so the error is tiny).
double evenOddArea(const std::vector<Point>& poly, std::int32_t height) {
    double area = 0;
    const std::int32_t lines = 512;
    std::vector<double> xs;
    for (std::int32_t i = 0; i < height * lines; ++i) {
        // The half step keeps the lines off every vertex: the first is at -127.75 and they go on
        // in steps of 0.5, so y always ends in .25 or .75 while vertices are whole numbers. The
        // -128 is the top border of row 0.
        const double y = (i + 0.5) / lines * 256.0 - 128.0;
        xs.clear();
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Point& a = poly[k];
            const Point& b = poly[(k + 1) % poly.size()];
            // Edges with both ends on one side of the line are skipped. That includes horizontal
            // ones, so the division below never has a zero divisor.
            if ((a.y <= y) == (b.y <= y)) continue;
            xs.push_back(a.x + (y - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // A closed outline crosses a line an even number of times. Sorted, the crossings pair up
        // as entry and exit, and the gaps between pairs are outside, which is the even-odd rule
        // even where the polygon crosses itself.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) area += (xs[k + 1] - xs[k]) / 256.0;
    }
    // Each line stands for 1/512 of a pixel row: a one-pixel square gives 512 lines of length 1,
    // and so an area of 1.
    return area / lines;
}

// Antialiased white on black: a full pixel is 255, a partial one with n of 8
// samples is 255 * 32 n / 256 truncated.
double coverageSum(const Painter& p) {
    double sum = 0;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            // White on black leaves the three colour bytes equal, so the lowest one is enough.
            const std::uint32_t red = nativeAt(p, x, y) & 0xFF;
            // Rounding undoes the truncation: 3 samples give 95.625, stored as 95, and 95 / 31.875
            // = 2.98 rounds back to 3, counted as 0.375.
            sum += red == 255 ? 1.0 : std::round(red / 31.875) / 8.0;
        }
    }
    return sum;
}

TEST(FixedPolygonFill, AntialiasedCoverageSumsToTheArea) {
    // A fixed seed keeps the sequence of random numbers the same from run to run, so a failing
    // round can be repeated.
    std::mt19937 rng(20261214);
    // Vertices stay between pixels 2 and 62 of a 64-pixel surface, so no area is lost to the clip
    // and the two sums can be compared.
    std::uniform_int_distribution<std::int32_t> coord(2 * 256, 62 * 256);
    std::uniform_int_distribution<std::int32_t> vertices(3, 12);
    for (int round = 0; round < 40; ++round) {
        // Random vertices: many of these polygons cross themselves.
        std::vector<Point> poly(static_cast<std::size_t>(vertices(rng)));
        for (Point& v : poly) v = Point{coord(rng), coord(rng)};
        Painter p = makePainter(Argb32, 64, 64, kBlack);
        p.setAntialias(1, 1);
        p.fillPolygon(poly.data(), static_cast<std::int32_t>(poly.size()), 0xFFFFFFFF);
        const double area = evenOddArea(poly, 64);
        // An 8 x 8 sample grid: each crossing of a sub-scanline is placed to
        // an eighth of a pixel, so the error grows with the outline, not the
        // area (seen: under 0.03 pixel a pixel of outline).
        double perimeter = 0;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Point& a = poly[k];
            // The modulo brings in the closing side, which the fill adds too.
            const Point& b = poly[(k + 1) % poly.size()];
            perimeter += std::hypot(b.x - a.x, b.y - a.y) / 256.0;
        }
        // The allowance grows with the outline: 100 pixels of perimeter permit a difference of 5
        // pixels. The constant 1 keeps very small polygons from failing on rounding alone.
        EXPECT_NEAR(coverageSum(p), area, 0.04 * perimeter + 1.0)
            << "round " << round << " vertices " << poly.size();
    }
}

// --- Clip and extreme coordinates ------------------------------------------------

TEST(FixedPolygonFill, NothingOutsideTheClipWhateverTheCoordinates) {
    std::mt19937 rng(7);
    // The values go up to both ends of the 32-bit range, where differences between two coordinates
    // no longer fit in 32 bits.
    const std::int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1 << 30, -70000, -300,    -128,        0,
                                     127,     1000,        2500,     70000,  1 << 30, INT_MAX - 1, INT_MAX};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(extremes) - 1);
    // Roughly 12 pixels before the surface to 23 after its start, so many edges cross the clip
    // itself.
    std::uniform_int_distribution<std::int32_t> near(-3000, 6000);
    const Rect clip{3, 2, 14, 9};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (int round = 0; round < 60; ++round) {
            // Three to eight vertices. At least three are needed, because the rectangle calls
            // below read points 0 to 2.
            std::vector<Point> poly(3 + round % 6);
            for (Point& v : poly) {
                v.x = rng() % 2 ? extremes[pick(rng)] : near(rng);
                v.y = rng() % 2 ? extremes[pick(rng)] : near(rng);
            }
            // Both halves hold at least one point (3 splits into 1 and 2), so neither count can be
            // taken for the end of the list.
            const std::uint16_t counts[3] = {static_cast<std::uint16_t>(poly.size() / 2),
                                             static_cast<std::uint16_t>(poly.size() - poly.size() / 2), 0};
            Painter p = makePainter(format, 16, 12, 0);
            p.setClip(clip);
            p.setAntialias(round % 2, round % 2);
            p.setMode(round % 4);
            // All the calls of a round share one painter, and with it the clip, the mode and
            // whatever the earlier calls left in the masks.
            p.fillPolygon(poly.data(), static_cast<std::int32_t>(poly.size()), kColour);
            p.fillContours(poly.data(), counts, 0xFFFFFFFF);
            p.fillRectFixed(Rect{poly[0].x, poly[0].y, poly[1].x, poly[1].y}, kColour);
            // INT_MAX is too wide for a hole and fills the whole rectangle. INT_MIN gives a
            // negative w, so the second contour's corners are clamped to the ends of the 32-bit
            // range. A width of 3 makes an ordinary frame where there is room.
            p.fillRectFrame(Rect{poly[1].x, poly[1].y, poly[2].x, poly[2].y},
                            round % 3 == 0   ? INT_MAX
                            : round % 3 == 1 ? INT_MIN
                                             : 3,
                            kColour);
            p.drawLineFixed(poly[0], poly[1], kColour);
            p.drawContourOutlines(poly.data(), counts, kColour);
            // With coordinates like these the test asks only where pixels changed, not which ones
            // inside the clip should have.
            for (const Point& c : changedPixels(p, 0))
                EXPECT_TRUE(clip.containsPixel(c.x, c.y))
                    << "format " << format << " round " << round << " at " << c.x << "," << c.y;
        }
    }
}

TEST(FixedPolygonFill, WholeSurfaceSpanningPolygonFillsEveryPixel) {
    // Corners far outside on every side: every pixel is inside.
    const Point poly[4] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    // The sides are 2^32 - 1 units long, more than a 32-bit difference can hold, and both row
    // renderers have to cope with them.
    for (std::uint8_t aa : {0, 1}) {
        Painter p = makePainter(Rgb565, 9, 7, 0);
        p.setAntialias(aa, aa);
        p.fillPolygon(poly, 4, kColour);
        // The fill colour is passed as the background, so the list holds the pixels that were
        // missed; it must be empty for all 63.
        EXPECT_EQ(changedPixels(p, p.nativeColor(kColour)).size(), 0u);
    }
}

}  // namespace

}  // namespace graphics
