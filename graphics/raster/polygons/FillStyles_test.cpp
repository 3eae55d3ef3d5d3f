/*
 * Draws small shapes through the styled fills and the polygon batch and compares the surface, read
 * back as native pixel values or as a grid of letters, with what it should hold. The batch tests
 * follow one pending style and one edge store, both kept in the painter: an add joins the batch or
 * draws it and starts another, and a flush draws what is left. A batch only gathers once the
 * painter's rasterizer has been sized, so most batch tests start from sizedPainter. The pattern
 * tests compare each pixel with the tile expected at its surface position. Across the tests,
 * multiples of 256 in point coordinates are pixel centres, while pixelBox and cornerOf give pixel
 * corners.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/FixedGrid.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/RecordingPainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::cornerOf;
using testing::makePainter;
using testing::maskGrid;
using testing::nativeAt;
using testing::pixelBox;
using testing::rows;

namespace {

constexpr Color kA = 0xFF0000FF;  // red
constexpr Color kB = 0xFF00FF00;  // green
constexpr Color kC = 0xFFFF0000;  // blue
constexpr Color kD = 0xFFFFFFFF;  // white
// A surface value and not a Color: it is handed to the painter as its background and compared with
// what nativeAt reads, without going through nativeColor.
constexpr std::uint32_t kBlack = 0xFF000000;
// Point counts of the contours, ended by a zero: one contour of four points, which fits the boxes
// used here.
constexpr std::uint16_t kOneContour[2] = {4, 0};

FillStyle solid(Color c) { return FillStyle{FillSolid, c, nullptr}; }

// A painter whose rasterizer a fill has made and sized (the fill of an empty
// polygon draws nothing): batches only gather once there is one.
Painter sizedPainter(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t background) {
    // The empty fill is what gives the rasterizer its edge store. Without it batchAdd returns at
    // once, and the batch tests would see an untouched surface.
    Painter p = makePainter(format, width, height, background);
    p.fillPolygon(nullptr, 0, 0);
    return p;
}

// One character a pixel: 'A' to 'D' for the test colours, '.' for the
// background, '?' for anything else.
std::string colourGrid(const Painter& p, std::uint32_t background) {
    // Colours are compared after nativeColor, so the same letters work in each format. The names
    // are tried after the background, so a named colour that equals the background shows as its
    // letter and not as '.'.
    const std::pair<Color, char> named[] = {{kA, 'A'}, {kB, 'B'}, {kC, 'C'}, {kD, 'D'}};
    std::string out;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            const std::uint32_t v = nativeAt(p, x, y);
            char ch = v == background ? '.' : '?';
            for (const auto& [c, name] : named)
                if (v == p.nativeColor(c)) ch = name;
            out += ch;
        }
        out += '\n';
    }
    return out;
}

// --- Batches -------------------------------------------------------------------

TEST(FillBatch, NothingGathersBeforeAFillHasSizedTheRasterizer) {
    // One polygon is offered at each stage: with no rasterizer, with one that has no store, and
    // after a real fill. An add that is refused must leave fillStyle at FillNone too, or the next
    // flush would take it for a pending batch.
    const auto box = pixelBox(0, 0, 4, 4);
    Painter p = makePainter(Argb32, 4, 4, kBlack);
    p.batchPolygon(box.data(), 4, solid(kA));
    EXPECT_EQ(p.rasterizer, nullptr);  // batches never make one
    EXPECT_EQ(p.fillStyle.kind, FillNone);
    p.flushBatch();
    EXPECT_TRUE(changedPixels(p, kBlack).empty());

    // A rasterizer that exists but was never sized has no edge store: the
    // adds must not reach it, and no batch starts.
    ASSERT_NE(p.ensureRasterizer(), nullptr);
    ASSERT_FALSE(p.rasterizer->hasStore());
    p.batchPolygon(box.data(), 4, solid(kA));
    p.batchPath(box.data(), 4, solid(kB));
    p.batchContours(box.data(), kOneContour, solid(kC));
    EXPECT_EQ(p.fillStyle.kind, FillNone);
    p.flushBatch();
    EXPECT_TRUE(changedPixels(p, kBlack).empty());

    // The first fill sizes it; then batches work.
    const auto small = pixelBox(0, 0, 1, 1);
    p.fillPolygon(small.data(), 4, kD);
    // The temporary box is gone after this statement, while the batch is drawn by the next one.
    // Callers may do this only because the points are turned into edges during the add and are not
    // kept by address.
    p.batchPolygon(pixelBox(2, 0, 4, 1).data(), 4, solid(kA));
    p.flushBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"D.AA", "....", "....", "...."}));
}

TEST(FillBatch, ColourChangesDrawThePendingBatchInItsOwnColour) {
    // The three boxes overlap by one column each, at columns 3 and 6, so the letter there tells
    // which batch was drawn last. The surface is read after each step because the moment of
    // drawing matters as much as the result.
    Painter p = sizedPainter(Argb32, 10, 2, kBlack);
    const auto first = pixelBox(0, 0, 4, 2);
    const auto second = pixelBox(3, 0, 7, 2);
    const auto third = pixelBox(6, 0, 10, 2);

    p.batchPolygon(first.data(), 4, solid(kA));
    EXPECT_EQ(colourGrid(p, kBlack), rows({"..........", ".........."}));
    EXPECT_EQ(p.fillStyle.kind, FillSolid);
    EXPECT_EQ(p.fillStyle.value, kA);

    p.batchPath(second.data(), 4, solid(kB));  // A is drawn, B waits
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAAA......", "AAAA......"}));

    // The first batch had this colour too, but only the pending style is compared. B is pending,
    // so B is drawn and a new A batch starts; the two A boxes are never merged.
    p.batchContours(third.data(), kOneContour, solid(kA));  // B is drawn over A
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAABBBB...", "AAABBBB..."}));
    EXPECT_EQ(p.fillStyle.value, kA);

    p.flushBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAABBBAAAA", "AAABBBAAAA"}));
    EXPECT_EQ(p.fillStyle.kind, FillNone);
    EXPECT_EQ(p.fillStyle.source, nullptr);

    p.flushBatch();  // an empty batch draws nothing
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAABBBAAAA", "AAABBBAAAA"}));
}

TEST(FillBatch, PolygonsOfABatchCombineByParity) {
    // Off the pixel grid, so partly covered pixels are involved too.
    const Point odd[5] = {{300, 100}, {1900, 400}, {1500, 1500}, {700, 1700}, {200, 900}};
    Painter p = sizedPainter(Argb32, 9, 8, kBlack);
    // The same pentagon goes in twice, so each of its edges cancels its twin and no pixel is
    // covered, not even the partly covered ones on the outline.
    p.batchPolygon(odd, 5, solid(kA));
    p.batchPolygon(odd, 5, solid(kA));
    p.flushBatch();
    EXPECT_TRUE(changedPixels(p, kBlack).empty());

    // Two halves sharing a side through the middle of column 4: batched, the
    // side cancels and column 4 is whole; filled one by one it is blended
    // twice at half coverage and shows a seam.
    const Point left[4] = {{256, cornerOf(0, 1).y},
                           {4 * 256, cornerOf(0, 1).y},
                           {4 * 256, cornerOf(0, 3).y},
                           {256, cornerOf(0, 3).y}};
    const Point right[4] = {{4 * 256, cornerOf(0, 1).y},
                            {7 * 256, cornerOf(0, 1).y},
                            {7 * 256, cornerOf(0, 3).y},
                            {4 * 256, cornerOf(0, 3).y}};
    Painter batched = sizedPainter(Argb32, 9, 4, kBlack);
    batched.batchPolygon(left, 4, solid(kD));
    batched.batchPolygon(right, 4, solid(kD));
    batched.flushBatch();
    Painter separate = makePainter(Argb32, 9, 4, kBlack);
    // Single fills follow the antialias setting, so it has to be turned on here to get blended
    // edges. The batched painter needs no such call.
    separate.setAntialias(1, 1);
    separate.fillPolygon(left, 4, kD);
    separate.fillPolygon(right, 4, kD);
    // The shapes run from the top of row 1 to the bottom of row 2, so these two rows are wholly
    // covered in height and only the vertical sides give partial coverage.
    for (std::int32_t y = 1; y < 3; ++y) {
        EXPECT_EQ(nativeAt(batched, 4, y), 0xFFFFFFFFu);
        EXPECT_EQ(nativeAt(separate, 4, y), 0xFFBFBFBFu);  // 127, then 127 + 128 * 128 / 256
        EXPECT_EQ(nativeAt(batched, 1, y), 0xFF7F7F7Fu);   // the outer sides stay half
        EXPECT_EQ(nativeAt(batched, 7, y), 0xFF7F7F7Fu);
    }
}

TEST(FillBatch, NoneStyleLeavesBatchClipAndRasterizerAlone) {
    Painter p = sizedPainter(Argb32, 6, 2, kBlack);
    // A FillNone style returns from batchAdd before anything is compared or stored, so its value
    // kA never becomes the pending one.
    p.batchPolygon(pixelBox(0, 0, 6, 1).data(), 4, FillStyle{FillNone, kA, nullptr});
    EXPECT_EQ(p.fillStyle.kind, FillNone);
    p.flushBatch();
    EXPECT_TRUE(changedPixels(p, kBlack).empty());

    // The batch starts while the clip is three columns wide, and the clip is widened before the
    // FillNone add. If that add ended the batch, the pending value would no longer be kA; if it
    // passed the clip on, the A row would come out six pixels wide.
    p.setClip(Rect{0, 0, 3, 2});
    p.batchPolygon(pixelBox(0, 0, 6, 1).data(), 4, solid(kA));
    p.setClip(Rect{0, 0, 6, 2});
    p.batchPolygon(pixelBox(0, 1, 6, 2).data(), 4, FillStyle{FillNone, kB, nullptr});
    EXPECT_EQ(p.fillStyle.value, kA);
    p.flushBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAA...", "......"}));
}

TEST(FillBatch, TheClipIsTakenWhenTheBatchStarts) {
    Painter p = sizedPainter(Argb32, 8, 3, kBlack);
    p.setClip(Rect{0, 0, 3, 3});
    p.batchPolygon(pixelBox(0, 0, 8, 1).data(), 4, solid(kA));
    p.setClip(Rect{0, 0, 8, 3});
    // Joins the running batch: clipped by the clip of its start.
    p.batchPolygon(pixelBox(0, 1, 8, 2).data(), 4, solid(kA));
    // Starts a new batch under the new clip.
    p.batchPolygon(pixelBox(0, 2, 8, 3).data(), 4, solid(kB));
    // Only the B row is still waiting here. Adding it drew the A batch first and took the new clip
    // afterwards, so the wider clip never reached the two A rows.
    p.flushBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAA.....", "AAA.....", "BBBBBBBB"}));
}

TEST(FillBatch, AStyleOfTheSameValueJoinsWhateverItsKind) {
    // Must outlive each flush below: the pending style holds just a pointer to the source, and the
    // pixels are read when the batch is drawn, not when a polygon is added.
    Painter pattern = makePainter(Argb32, 1, 1, 0xFF808080);
    Painter p = sizedPainter(Argb32, 6, 3, kBlack);
    p.batchPolygon(pixelBox(0, 0, 6, 1).data(), 4, solid(kA));
    p.batchPolygon(pixelBox(0, 1, 6, 2).data(), 4, FillStyle{FillPattern, kA, &pattern});
    // Kind 2 is none of the named kinds and would draw nothing as a batch of its own. Here it
    // joins by value and is painted solid, because the kind and source of a joining style are
    // ignored.
    p.batchPolygon(pixelBox(0, 2, 6, 3).data(), 4, FillStyle{2, kA, nullptr});
    EXPECT_EQ(p.fillStyle.kind, FillSolid);
    p.flushBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAAAAA", "AAAAAA", "AAAAAA"}));

    // The other way round: a solid style joins a pattern batch and is tiled.
    Painter q = sizedPainter(Argb32, 6, 2, kBlack);
    q.batchPolygon(pixelBox(0, 0, 6, 1).data(), 4, FillStyle{FillPattern, kA, &pattern});
    q.batchPolygon(pixelBox(0, 1, 6, 2).data(), 4, solid(kA));
    q.flushBatch();
    // No pixel differs from the grey of the one-pixel pattern, so row 1 was tiled as well. Had the
    // solid style started its own batch, that row would be red.
    EXPECT_EQ(changedPixels(q, 0xFF808080).size(), 0u);
}

struct BatchModeCase {
    // One row of the table: the draw mode, then the surface and the mask1 bits expected after the
    // flush. Each picture has three rows of six characters to match the 6 x 3 painter; 'D' is full
    // white, 'h' half-covered white and '#' a set bit.
    std::int32_t mode;
    const char* surface[3];
    const char* mask1[3];
};

// Masks before every case: mask1 at (1,1), a half-covered pixel, at (2,1),
// a whole one, and at (5,0) outside.
TEST(FillBatch, DrawnByModeAndAlwaysAntialiased) {
    // The box covers columns 2 and 3 of row 1 whole and columns 1 and 4 by half. DrawModeUnderMask
    // skips the masked pixels 1 and 2 and leaves "Dh" at 3 and 4. DrawModeUnmask paints all four
    // but clears only the bit at 2, since pixel 1 is partly covered. DrawModeMask sets bits on all
    // four. For the last two modes rowPolicyForMode gives no policy, so surface and mask stay as
    // they were.
    const BatchModeCase cases[] = {
        {DrawModeNormal, {"......", ".hDDh.", "......"}, {".....#", ".##...", "......"}},
        {DrawModeOnce, {"......", ".hDDh.", "......"}, {".....#", ".##...", "......"}},
        // Runs clear their mask1 bits; partly covered pixels leave them.
        {DrawModeUnmask, {"......", ".hDDh.", "......"}, {".....#", ".#....", "......"}},
        {DrawModeUnderMask, {"......", "...Dh.", "......"}, {".....#", ".##...", "......"}},
        {DrawModeMask, {"......", ".hDDh.", "......"}, {".....#", ".####.", "......"}},
        {DrawModeMarkLine, {"......", "......", "......"}, {".....#", ".##...", "......"}},
        {DrawModeUnderLine, {"......", "......", "......"}, {".....#", ".##...", "......"}},
    };
    // Sides through the middles of columns 1 and 4: half covered ('h').
    const Point box[4] = {{256, cornerOf(0, 1).y},
                          {4 * 256, cornerOf(0, 1).y},
                          {4 * 256, cornerOf(0, 2).y},
                          {256, cornerOf(0, 2).y}};
    for (const BatchModeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        Painter p = sizedPainter(Argb32, 6, 3, kBlack);
        p.setAntialias(0, 0);  // batches blend their edges all the same
        // The bits are set under DrawModeOnce, before the mode of the case is chosen, so they are
        // in place when the batch is drawn. The bit at (5,0) lies outside the box and has to
        // survive both the switch and the drawing.
        p.setMode(DrawModeOnce);
        p.mask1.set(1, 1);
        p.mask1.set(2, 1);
        p.mask1.set(5, 0);
        p.setMode(c.mode);
        p.batchPolygon(box, 4, solid(kD));
        p.flushBatch();
        std::string expected;
        for (const char* l : c.surface) expected += std::string(l) + "\n";
        std::string got;
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < 6; ++x) {
                const std::uint32_t v = nativeAt(p, x, y);
                // 'h' is white blended over black at half coverage: 255 * 128 / 256 gives 127,
                // which is 0x7F in each channel.
                got += v == kBlack ? '.' : v == 0xFFFFFFFF ? 'D' : v == 0xFF7F7F7F ? 'h' : '?';
            }
            got += '\n';
        }
        EXPECT_EQ(got, expected);
        std::string mask;
        for (const char* l : c.mask1) mask += std::string(l) + "\n";
        EXPECT_EQ(maskGrid(p, p.mask1), mask);
    }
}

// --- Pieces one call leaves in the rasterizer ----------------------------------

struct LeaveCase {
    const char* what;
    // Takes plain arguments and captures nothing, so the lambdas below convert to a function
    // pointer. It returns void because ASSERT_TRUE, used in one of them, needs a plain return. The
    // box passed in is columns 0 to 2 of both rows.
    void (*leave)(Painter& p, const Point* box);
    char expected;    // what the left region shows at the end
    // When set, fillStyle must be back at FillNone as well. When clear, a batch may still be
    // pending or loose pieces may lie in the store, and the next call has to deal with them.
    bool storeEmpty;  // right after the leaving call
};

// The mode counts only at the flush, as batchAdd never reads it. DrawModeNormal is put back so
// that the calls which follow do draw, and would show the box if its edges were still in the
// store.
void leaveNothingDrawingBatch(Painter& p, const Point* box, std::int32_t mode) {
    p.setMode(mode);
    p.batchPolygon(box, 4, solid(kA));
    p.flushBatch();
    p.setMode(DrawModeNormal);
}

// The cases fall into three groups. Batches that draw nothing must be dropped at the flush; loose
// pieces that belong to no style must vanish when the next call starts; a batch that is still
// pending must survive until then and come out in its own colour.
const LeaveCase kLeaveCases[] = {
    {"batch flushed in mode 5",
     [](Painter& p, const Point* box) { leaveNothingDrawingBatch(p, box, DrawModeMarkLine); }, '.', true},
    {"batch flushed in mode 6",
     [](Painter& p, const Point* box) { leaveNothingDrawingBatch(p, box, DrawModeUnderLine); }, '.', true},
    {"batch ended by another value in mode 5",
     [](Painter& p, const Point* box) {
         // The FillNone add is ignored although its value differs. The kind 2 add then ends the A
         // batch, which draws nothing in this mode but is still emptied from the store, and
         // becomes pending itself. The flush drops that one too, as its kind has no drawing.
         p.setMode(DrawModeMarkLine);
         p.batchPolygon(box, 4, solid(kA));
         p.batchPolygon(box, 4, FillStyle{FillNone, kB, nullptr});
         p.batchPolygon(pixelBox(0, 0, 1, 1).data(), 4, FillStyle{2, kB, nullptr});
         p.flushBatch();
         p.setMode(DrawModeNormal);
     },
     '.', true},
    {"batch of a kind that paints nothing",
     [](Painter& p, const Point* box) {
         // Any kind other than FillNone gathers, even one that cannot be drawn. It is drawBatch
         // that finds nothing to do for it and still resets the store.
         p.batchPolygon(box, 4, FillStyle{2, kA, nullptr});
         p.flushBatch();
     },
     '.', true},
    {"pattern batch without a source",
     [](Painter& p, const Point* box) {
         p.batchPolygon(box, 4, FillStyle{FillPattern, kA, nullptr});
         p.flushBatch();
     },
     '.', true},
    {"pieces added straight to the rasterizer and never rendered",
     [](Painter& p, const Point* box) {
         // These edges come with no pending style, so flushBatch would return before it reached a
         // reset. Only the emptying done at the start of the next fill or batch removes them.
         ASSERT_TRUE(p.rasterizerFor());
         p.rasterizerAdd(box, 4);
     },
     '.', false},
    // A fill in a mode that fills nothing leaves the pending batch alone: it
    // is still drawn later, in its own colour.
    {"fill in mode 5 while a batch is pending",
     [](Painter& p, const Point* box) {
         // The one-pixel fill lies inside the box. Were the batch drawn first and the fill painted
         // on top, a B would show at (0,0) in place of the A.
         p.batchPolygon(box, 4, solid(kA));
         p.setMode(DrawModeMarkLine);
         p.fillPolygon(pixelBox(0, 0, 1, 1).data(), 4, kB);
         p.setMode(DrawModeNormal);
     },
     'A', false},
    {"contour fill in mode 4 while a batch is pending",
     [](Painter& p, const Point* box) {
         p.batchPolygon(box, 4, solid(kA));
         p.setMode(DrawModeMask);
         p.fillContours(pixelBox(0, 0, 1, 1).data(), kOneContour, kB);
         p.setMode(DrawModeNormal);
     },
     'A', false},
    // A batch still pending when another fill comes is drawn first, in its
    // own colour.
    {"pending batch", [](Painter& p, const Point* box) { p.batchPolygon(box, 4, solid(kA)); }, 'A', false},
    {"pending pattern batch",
     [](Painter& p, const Point* box) {
         // Static because the batch is drawn after this lambda has returned and reads the pattern
         // through the stored pointer. The style's value is kB on purpose: the box covers whole
         // pixels, so the tiles must show, and a B would mean it was painted as a solid batch.
         static Painter pattern = makePainter(Argb32, 2, 2, 0xFF0000FF);  // red, as kA
         p.batchPolygon(box, 4, FillStyle{FillPattern, kB, &pattern});
     },
     'A', false},
};

using LaterCall = void (*)(Painter& p);

// Each entry ends with the same picture, columns 4 and 5 of both rows in kC, so a single expected
// grid serves them all. Column 3 stays free between this block and the left box.
const std::pair<const char*, LaterCall> kLaterCalls[] = {
    {"fillPolygon", [](Painter& p) { p.fillPolygon(pixelBox(4, 0, 6, 2).data(), 4, kC); }},
    {"fillContours", [](Painter& p) { p.fillContours(pixelBox(4, 0, 6, 2).data(), kOneContour, kC); }},
    {"fillRectFrame",
     [](Painter& p) {
         // fillRectFrame takes its rectangle in point coordinates, unlike fillRectStyled, which
         // takes whole pixels. A frame one pixel wide around a 2 x 2 block leaves no inside, so
         // the block is filled like the others.
         const Point a = cornerOf(4, 0), b = cornerOf(6, 2);
         p.fillRectFrame(Rect{a.x, a.y, b.x, b.y}, 1, kC);
     }},
    {"pattern fill",
     [](Painter& p) {
         static Painter pattern = makePainter(Argb32, 1, 1, 0xFFFF0000);  // blue, as kC
         p.fillPolygonStyled(pixelBox(4, 0, 6, 2).data(), 4, FillStyle{FillPattern, kC, &pattern});
     }},
    {"batch",
     [](Painter& p) {
         p.batchPolygon(pixelBox(4, 0, 6, 2).data(), 4, solid(kC));
         p.flushBatch();
     }},
};

TEST(FillLeftovers, PiecesLeftByOneCallAreNeverDrawnInAnotherCallsColour) {
    const auto left = pixelBox(0, 0, 3, 2);
    for (const LeaveCase& c : kLeaveCases) {
        for (const auto& [laterName, later] : kLaterCalls) {
            for (std::uint8_t aa : {0, 1}) {
                SCOPED_TRACE(::testing::Message()
                             << c.what << ", then " << laterName << " antialias " << int(aa));
                // A new painter for each combination, since the pending style, the store and the
                // scratch painter all live in it and would carry over from one run to the next.
                Painter p = sizedPainter(Argb32, 6, 2, kBlack);
                p.setAntialias(aa, aa);
                c.leave(p, left.data());
                if (c.storeEmpty) {
                    // Dropped at once, not merely kept from the next fill.
                    EXPECT_EQ(p.rasterizer->store()->edges.size(), 0u);
                    EXPECT_EQ(p.fillStyle.kind, FillNone);
                }
                later(p);
                // And one more fill in yet another colour.
                p.fillPolygon(pixelBox(5, 0, 6, 1).data(), 4, kD);
                // Columns 0 to 2 show the letter of the leave case, column 3 is background, and
                // the last fill has replaced only (5,0). For a pending batch this gives "AAA.CD"
                // over "AAA.CC".
                const std::string e(3, c.expected);
                EXPECT_EQ(colourGrid(p, kBlack), e + ".CD\n" + e + ".CC\n");
            }
        }
    }
}

// --- Band batches ----------------------------------------------------------------

TEST(BandBatch, BeginMakesTheBatchOnAFreshPainterAndEndDrawsIt) {
    // No fill has sized a rasterizer yet: the band batch makes its own.
    Painter p = makePainter(Argb32, 6, 2, kBlack);
    // Attached before the batch begins so that the begin call is recorded as well.
    testing::RecordingPainter seen(p);
    p.beginPolygonBatch();
    ASSERT_NE(p.rasterizer, nullptr);
    p.batchFillPolygon(pixelBox(0, 0, 3, 2).data(), 4, solid(kA));
    // Same value as the polygon before, so it joins, and the shared side at x = 3 cancels in the
    // store.
    p.batchFillPolygon(pixelBox(3, 0, 5, 2).data(), 4, solid(kA));
    EXPECT_TRUE(changedPixels(p, kBlack).empty());  // nothing before the end
    p.endPolygonBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"AAAAA.", "AAAAA."}));  // no seam at x = 3
    EXPECT_EQ(p.fillStyle.kind, FillNone);

    // Begin, two polygons and end. The drawing done inside endPolygonBatch is not reported as a
    // call of its own.
    ASSERT_EQ(seen.calls.size(), 4u);
    EXPECT_EQ(seen.calls[0].kind, PainterCall::BatchBegin);
    EXPECT_EQ(seen.calls[1].kind, PainterCall::BatchPolygon);
    EXPECT_EQ(seen.calls[1].colour, kA);
    EXPECT_EQ(seen.calls[1].a, FillSolid);
    // The box was a temporary and is gone by now, so the recorder must hold the points themselves
    // and not the address it was shown.
    EXPECT_EQ(seen.calls[2].points,
              (std::vector<Point>{cornerOf(3, 0), cornerOf(5, 0), cornerOf(5, 2), cornerOf(3, 2)}));
    EXPECT_EQ(seen.calls[3].kind, PainterCall::BatchEnd);
}

TEST(BandBatch, BeginDrawsABatchLeftPendingInItsOwnColourAndTakesTheClip) {
    Painter p = sizedPainter(Argb32, 6, 2, kBlack);
    p.batchPolygon(pixelBox(0, 0, 2, 2).data(), 4, solid(kB));
    // Set after B was added and before the batch begins. beginPolygonBatch flushes first and
    // passes the clip on afterwards, so B still fills both rows, while the A box, columns 1 to 5,
    // is cut to columns 1 to 3 of row 0.
    p.setClip(Rect{0, 0, 4, 1});
    p.beginPolygonBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"BB....", "BB...."}));
    p.batchFillPolygon(pixelBox(1, 0, 6, 2).data(), 4, solid(kA));
    p.endPolygonBatch();
    EXPECT_EQ(colourGrid(p, kBlack), rows({"BAAA..", "BB...."}));
}

TEST(BandBatch, SegmentsAreOnePixelLinesAndTellTheObserver) {
    Painter p = makePainter(Argb32, 6, 3, kBlack);
    testing::RecordingPainter seen(p);
    // The ends are the centres of pixels 0 and 5 on row 1, as 5 * 256 is 1280. Both end pixels
    // belong to the line, so the whole row is painted.
    p.drawSegment(Point{0, 256}, Point{1280, 256}, kA);
    EXPECT_EQ(colourGrid(p, kBlack), rows({"......", "AAAAAA", "......"}));
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].kind, PainterCall::Segment);
    EXPECT_EQ(seen.calls[0].points, (std::vector<Point>{{0, 256}, {1280, 256}}));
    EXPECT_EQ(seen.calls[0].colour, kA);
}

// --- Pattern fills -------------------------------------------------------------

// A 4 x 3 pattern of distinct opaque colours.
Painter makePattern() {
    // The low byte steps by 0x30 with x and the next by 0x40 with y, from 0xFF114030 at (0,0) to
    // 0xFF11C0C0 at (3,2). The steps are wide enough for all twelve colours to stay distinct in
    // the 16-bit formats, and none of them becomes 0, the background used there.
    Painter src(Argb32, 4, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            src.setPixel(x, y,
                         0xFF000000u | static_cast<Color>(0x30 * (x + 1)) |
                             static_cast<Color>(0x40 * (y + 1)) << 8 | 0x110000u);
    return src;
}

// The colour makePattern puts at the wrapped position, counted from the surface origin and not
// from the shape: (5,3) reads tile (1,0), which is 0xFF114060. Valid for coordinates from 0 up, as
// % keeps the sign of a negative one.
Color patternColour(std::int32_t x, std::int32_t y) {
    return 0xFF000000u | static_cast<Color>(0x30 * (x % 4 + 1)) |
           static_cast<Color>(0x40 * (y % 3 + 1)) << 8 | 0x110000u;
}

// Blends through the pixel type of the format itself, so its rounding is part of the expected
// value. What is tested is therefore which pixels are blended and by how much, not the blend
// formula. The value is a native one and an alpha of 128 stands for half coverage.
std::uint32_t blended(std::int32_t format, std::uint32_t background, std::uint32_t value,
                      std::uint32_t alpha) {
    std::uint32_t out = background;
    withPixelType(format, [&](auto px) {
        using Px = decltype(px);
        typename Px::Type v = static_cast<typename Px::Type>(background);
        Px::blend(&v, value, alpha);
        out = v;
    });
    return out;
}

// The value of the pattern styles, used for partly covered pixels. It differs from each pattern
// colour, so an edge pixel cannot be mistaken for a tile.
constexpr Color kEdge = 0xFF4080C0;

TEST(PatternFill, TilesFromTheSurfaceOriginInEveryFormat) {
    const Painter pattern = makePattern();
    // The style wants a non-const pointer, but the fill only reads from the source.
    const FillStyle style{FillPattern, kEdge, const_cast<Painter*>(&pattern)};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint8_t aa : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " antialias " << int(aa));
            const std::uint32_t bg = format == Argb32 ? kBlack : 0;
            // The rectangle polygon runs from the middle of pixel x0 to just
            // before the middle of pixel x1 (and the same in y): whole pixels
            // from x0 + 1 and y0 + 1, column x0 half covered (4 of 8), row
            // y1 half covered, column x1 and row y0 at 3 of 8.
            Painter p = makePainter(format, 16, 13, bg);
            p.setAntialias(aa, aa);
            p.fillRectStyled(Rect{5, 4, 13, 11}, style);
            const std::uint32_t edge = p.nativeColor(kEdge);
            for (std::int32_t y = 0; y < 13; ++y) {
                for (std::int32_t x = 0; x < 16; ++x) {
                    SCOPED_TRACE(::testing::Message() << x << "," << y);
                    const std::uint32_t v = nativeAt(p, x, y);
                    const bool fullX = x >= 6 && x < 13, fullY = y >= 5 && y < 11;
                    if (fullX && fullY) {
                        EXPECT_EQ(v, p.nativeColor(patternColour(x, y)));
                    } else if (x == 5 && fullY) {
                        // A partly covered pixel takes the style value and never a tile. Half
                        // coverage, 4 of 8, is blended at 128 with antialiasing; without it, 4 of
                        // 8 is just enough for the pixel to be painted whole.
                        EXPECT_EQ(v, aa ? blended(format, bg, edge, 128) : edge);
                    } else if (x < 5 || x > 13 || y < 4 || y > 11) {
                        EXPECT_EQ(v, bg);
                    }
                }
            }
            // Column 13 and row 4 hold 3 of 8: left without antialiasing.
            if (!aa) {
                EXPECT_EQ(nativeAt(p, 13, 7), bg);
                EXPECT_EQ(nativeAt(p, 8, 4), bg);
            }
        }
    }
}

TEST(PatternFill, EveryPatternPathTilesFromTheOrigin) {
    const Painter pattern = makePattern();
    const FillStyle style{FillPattern, kEdge, const_cast<Painter*>(&pattern)};
    // The corner (3,2) is not a multiple of the 4 x 3 tile, so tiling that started at the shape
    // would fail: pixel (3,2) must show tile (3,2) and not tile (0,0). The sides lie on pixel
    // corners, so kEdge does not appear.
    const auto box = pixelBox(3, 2, 11, 9);
    using Fill = void (*)(Painter&, const Point*, const FillStyle&);
    const std::pair<const char*, Fill> fills[] = {
        {"polygon",
         [](Painter& p, const Point* b, const FillStyle& s) { EXPECT_EQ(p.fillPolygonStyled(b, 4, s), 1); }},
        {"contours", [](Painter& p, const Point* b,
                        const FillStyle& s) { EXPECT_EQ(p.fillContoursStyled(b, kOneContour, s), 1); }},
        {"batch",
         [](Painter& p, const Point* b, const FillStyle& s) {
             p.batchPolygon(b, 4, s);
             p.flushBatch();
         }},
    };
    for (const auto& [name, fill] : fills) {
        for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
            SCOPED_TRACE(::testing::Message() << name << " format " << format);
            // Sized beforehand for the batch entry; the other two size the rasterizer themselves.
            Painter p = sizedPainter(format, 12, 10, 0);
            p.setAntialias(1, 1);
            p.setMode(DrawModeMarkLine);  // pattern fills do not look at the mode
            fill(p, box.data(), style);
            for (std::int32_t y = 0; y < 10; ++y)
                for (std::int32_t x = 0; x < 12; ++x)
                    EXPECT_EQ(nativeAt(p, x, y),
                              x >= 3 && x < 11 && y >= 2 && y < 9 ? p.nativeColor(patternColour(x, y)) : 0u)
                        << x << "," << y;
        }
    }
}

TEST(PatternFill, TheSourceIsCopiedOnEveryFill) {
    Painter pattern = makePattern();
    const FillStyle style{FillPattern, kEdge, &pattern};
    Painter p = makePainter(Rgb565, 8, 6, 0);
    p.fillPolygonStyled(pixelBox(0, 0, 8, 3).data(), 4, style);
    // The scratch copy that the rows read their tiles from. It has the format of the target, so
    // the Argb32 pattern is converted once per fill and not once per pixel drawn.
    Painter* scratch = p.subPainter;
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->format(), Rgb565);

    pattern.setPixel(1, 0, kA);
    // Covers rows 3 to 5 only, so rows 0 to 2 keep what the first fill drew, and both versions of
    // the pattern can be compared on one surface.
    p.fillPolygonStyled(pixelBox(0, 3, 8, 6).data(), 4, style);
    EXPECT_EQ(p.subPainter, scratch);                                  // same format and size: reused
    EXPECT_EQ(nativeAt(p, 1, 0), p.nativeColor(patternColour(1, 0)));  // the old image
    EXPECT_EQ(nativeAt(p, 1, 3), p.nativeColor(kA));                   // row 3 is pattern row 0
    EXPECT_EQ(nativeAt(p, 5, 3), p.nativeColor(kA));

    // A source of another size: the scratch painter is made anew, to its size.
    Painter one = makePainter(Argb32, 1, 1, 0);
    one.setPixel(0, 0, kB);
    p.fillPolygonStyled(pixelBox(0, 0, 8, 6).data(), 4, FillStyle{FillPattern, kEdge, &one});
    // From here on the saved scratch pointer is dead, because the old painter is deleted before
    // the new one is made. The new one may even get the same address, so its size is checked and
    // not its pointer.
    ASSERT_NE(p.subPainter, nullptr);
    EXPECT_EQ(p.subPainter->width(), 1);
    EXPECT_EQ(p.subPainter->height(), 1);
    // A one-pixel pattern fills like a solid colour.
    EXPECT_EQ(changedPixels(p, p.nativeColor(kB)).size(), 0u);
}

// A source the copy cannot read (a palette surface) leaves nothing to tile:
// nothing is drawn, rather than whatever the scratch painter held.
TEST(PatternFill, AnUncopyableSourceDrawsNothing) {
    Painter palette = testing::palettePainter(Argb32, 3, 3);
    for (std::uint8_t aa : {0, 1}) {
        Painter p = makePainter(Argb32, 6, 6, kBlack);
        p.setAntialias(aa, aa);
        // The result is 1 because the target can be drawn on and a source was given; it does not
        // promise that pixels changed. The copy into the scratch painter fails after those two
        // checks.
        EXPECT_EQ(p.fillPolygonStyled(pixelBox(0, 0, 6, 6).data(), 4, FillStyle{FillPattern, kA, &palette}),
                  1);
        EXPECT_TRUE(changedPixels(p, kBlack).empty());
        // Nothing was added for a later call to find.
        ASSERT_NE(p.rasterizer, nullptr);
        // The pattern is prepared before the rasterizer is sized or given the shape, so on a new
        // painter there may be no store yet. hasStore is asked first because store() is
        // dereferenced next.
        EXPECT_TRUE(!p.rasterizer->hasStore() || p.rasterizer->store()->edges.size() == 0);
    }
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(PatternFill, StylesThatPaintNothingReturn0) {
    const Painter pattern = makePattern();
    Painter* src = const_cast<Painter*>(&pattern);
    struct Case {
        FillStyle style;
        // Serves twice: as the return value of both fills, and as the answer to whether the
        // surface changes at all.
        std::int32_t result;
    } cases[] = {
        {FillStyle{FillSolid, kA, nullptr}, 1},
        {FillStyle{FillPattern, kA, src}, 1},
        {FillStyle{FillPattern, kA, nullptr}, 0},
        {FillStyle{FillNone, kA, src}, 0},
        {FillStyle{2, kA, src}, 0},
        {FillStyle{-1, kA, src}, 0},
    };
    const auto box = pixelBox(0, 0, 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.style.kind);
        Painter p = makePainter(Argb32, 4, 4, kBlack);
        EXPECT_EQ(p.fillPolygonStyled(box.data(), 4, c.style), c.result);
        EXPECT_EQ(p.fillContoursStyled(box.data(), kOneContour, c.style), c.result);
        EXPECT_EQ(changedPixels(p, kBlack).empty(), c.result == 0);
        // fillRectStyled returns nothing, so it gets a blank painter of its own and is judged by
        // the pixels alone.
        Painter r = makePainter(Argb32, 4, 4, kBlack);
        r.fillRectStyled(Rect{0, 0, 4, 4}, c.style);
        EXPECT_EQ(changedPixels(r, kBlack).empty(), c.result == 0);
    }
    Painter pal = testing::palettePainter(Argb32, 4, 4);
    // A palette target is refused before the style's source is used, so a style that returns 1
    // elsewhere returns 0 here.
    EXPECT_EQ(pal.fillPolygonStyled(box.data(), 4, FillStyle{FillPattern, kA, src}), 0);
    EXPECT_EQ(pal.fillContoursStyled(box.data(), kOneContour, FillStyle{FillSolid, kA, src}), 0);
    pal.fillRectStyled(Rect{0, 0, 4, 4}, FillStyle{FillPattern, kA, src});
    EXPECT_TRUE(testing::paletteUntouched(pal));
}

TEST(PatternFill, SolidRectStyleIsFillRect) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter a = makePainter(format, 9, 7, 0);
        Painter b = makePainter(format, 9, 7, 0);
        a.setClip(Rect{1, 1, 7, 6});
        b.setClip(Rect{1, 1, 7, 6});
        // A solid style goes straight to fillRect and so covers whole pixels, where the pattern
        // path would build a polygon between pixel centres. The rectangle reaches past the clip to
        // the left, right and bottom, so both calls must clip alike.
        a.fillRectStyled(Rect{-3, 2, 8, 9}, solid(kEdge));
        b.fillRect(Rect{-3, 2, 8, 9}, kEdge);
        EXPECT_EQ(testing::pixelsOf(a), testing::pixelsOf(b));
        // Guards the comparison above, which two blank surfaces would pass as well.
        EXPECT_FALSE(changedPixels(a, 0).empty());
    }
}

// --- Clip and extreme coordinates ------------------------------------------------

TEST(FillStyles, NothingOutsideTheClipWhateverTheCoordinates) {
    // A fixed seed repeats the same run with a given standard library. The distributions may map
    // the numbers differently in another one, so no expectation depends on particular points.
    std::mt19937 rng(11);
    const std::int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1 << 30, -70000,      -300,   0,
                                     1000,    70000,       1 << 30,  INT_MAX - 1, INT_MAX};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(extremes) - 1);
    // In pixels this is about -12 to 23, so these points fall in and around the 16 x 12 surface
    // and mix with the extreme ones in the same polygon.
    std::uniform_int_distribution<std::int32_t> near(-3000, 6000);
    const Painter pattern = makePattern();
    Painter* src = const_cast<Painter*>(&pattern);
    // Leaves a margin of two or three pixels on each side of the surface, so that a spill in any
    // direction lands on a pixel that can be seen.
    const Rect clip{2, 3, 13, 10};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<Point> poly(3 + round % 5);
            for (Point& v : poly) {
                v.x = rng() % 2 ? extremes[pick(rng)] : near(rng);
                v.y = rng() % 2 ? extremes[pick(rng)] : near(rng);
            }
            const auto n = static_cast<std::int32_t>(poly.size());
            const std::uint16_t counts[2] = {static_cast<std::uint16_t>(n), 0};
            Painter p = sizedPainter(format, 16, 12, 0);
            p.setClip(clip);
            p.setAntialias(round % 2, round % 2);
            // The change of value from kA to kB makes the next add draw this solid batch, so both
            // kinds of batch meet the extreme points.
            p.batchPolygon(poly.data(), n, solid(kA));
            p.batchContours(poly.data(), counts, FillStyle{FillPattern, kB, src});
            p.batchPath(poly.data(), n, FillStyle{FillPattern, kB, src});
            p.flushBatch();
            p.fillPolygonStyled(poly.data(), n, FillStyle{FillPattern, kC, src});
            p.fillContoursStyled(poly.data(), counts, FillStyle{FillPattern, kC, src});
            // Here the raw numbers are whole pixels, which fillRectStyled multiplies by 256 in 64
            // bits and limits to the 32-bit range: INT_MAX stays INT_MAX and does not wrap. The
            // corners may also come in reversed order.
            p.fillRectStyled(Rect{poly[0].x, poly[0].y, poly[1].x, poly[1].y},
                             FillStyle{FillPattern, kC, src});
            p.fillRectStyled(Rect{poly[1].x, poly[1].y, poly[2].x, poly[2].y}, solid(kD));
            for (const Point& c : changedPixels(p, 0))
                EXPECT_TRUE(clip.containsPixel(c.x, c.y))
                    << "format " << format << " round " << round << " at " << c.x << "," << c.y;
        }
    }
}

}  // namespace

}  // namespace graphics
