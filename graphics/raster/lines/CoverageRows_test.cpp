/*
 * Fills one fixed quadrilateral through the coverage row renderers and compares surface pixels,
 * both masks and the emptied rasterizer with expected values. Most tests build a painter with
 * shapePainter, preset its masks or pattern, and call render, which adds the shape, prepares the
 * rasterizer and runs the antialiased or threshold renderer. Expected edge pixels come from the
 * library's own blend functions, so the tests pin down which alpha reaches a pixel and not the
 * blend arithmetic. The later tests drive the rasterizer by hand, for the callback form, for
 * palette targets and for a rasterizer larger than its surface.
 */
#include "graphics/raster/lines/CoverageRows.h"

#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

// Coordinates are 24.8 fixed point and the cast truncates towards zero: fx(3) is 768, fx(0.4) is
// 102 (from 102.4).
constexpr std::int32_t fx(double v) { return static_cast<std::int32_t>(v * 256); }

// A 20 x 6 shape: left side at x = 3.0 (pixel 3 at half coverage, count 4),
// right side at x = 2600 / 256 (pixel 10 count 5: 32 x 5 = 160), rows 1..4 whole.
const std::vector<Point> kShape = {{fx(3), fx(0.4)}, {2600, fx(0.4)}, {2600, fx(4.4)}, {fx(3), fx(4.4)}};
// Fill and ink must differ, also after blending, because the tests recognise a drawn pixel by its
// no longer being kFill.
constexpr std::uint32_t kFill = 0xFF101010u;
constexpr std::uint32_t kInk = 0xFF0000FFu;

// Both masks get the surface's size, since the tests and the policies address them with surface
// coordinates. The 16-bit formats start from the raw value 0x1234, which the edge tests blend
// over.
Painter shapePainter(std::int32_t format = Argb32) {
    Painter p = makePainter(format, 20, 6, format == Argb32 ? kFill : 0x1234);
    p.mask1.resize(20, 6);
    p.mask2.resize(20, 6);
    return p;
}

// The order matters: the clip is set before the rasterizer is obtained, the polygon is added next,
// and prepare must come before the renderer, which walks the rows prepare reported. Colour is a
// native pixel value, so callers with 16-bit surfaces convert it first. The result is the
// renderer's own, true when the target was drawable.
bool render(Painter& p, RowPolicy policy, bool antialiased, std::uint32_t colour = kInk) {
    p.rasterClip = {0, 0, p.width(), p.height()};
    EXPECT_TRUE(p.rasterizerFor());
    p.rasterizerAdd(kShape.data(), 4);
    p.rasterizer->prepare();
    const RowPaint paint{&p, colour};
    const bool drawn = antialiased ? renderCoverageRowsAA(*p.rasterizer, paint, policy)
                                   : renderCoverageRowsThreshold(*p.rasterizer, paint, policy);
    // The walk leaves clean rows and an empty store.
    for (std::int32_t i = 0; i < p.rasterizer->bufferLength(); ++i) EXPECT_EQ(p.rasterizer->flags()[i], 0);
    // A leftover edge would be rasterized again with the next polygon added to this painter.
    EXPECT_EQ(p.rasterizer->store()->edges.size(), 0u);
    return drawn;
}

// The pixel an antialiased edge leaves on the fill colour; alpha is 32 x count, so 128 for column
// 3 and 160 for column 10.
std::uint32_t blended(std::uint32_t alpha) {
    std::uint32_t d = kFill;
    Pixel32::blend(&d, kInk, alpha);
    return d;
}

TEST(CoverageRowsTest, PlainRowsBlendPartialPixelsByCount) {
    Painter p = shapePainter();
    ASSERT_TRUE(render(p, RowPolicy::Plain, true));
    for (int y = 1; y <= 4; ++y) {
        EXPECT_EQ(nativeAt(p, 2, y), kFill);
        EXPECT_EQ(nativeAt(p, 3, y), blended(128));
        for (int x = 4; x < 10; ++x) EXPECT_EQ(nativeAt(p, x, y), kInk);
        EXPECT_EQ(nativeAt(p, 10, y), blended(160));
        EXPECT_EQ(nativeAt(p, 11, y), kFill);
    }
    // Rows 1 to 4 times columns 3 to 10 make 32 pixels. The total also catches stray pixels in
    // rows 0 and 5, which the loop above does not visit.
    EXPECT_EQ(changedPixels(p, kFill).size(), 4u * 8u);

    // The threshold rows store pixel 3 (count 4) and pixel 10 (count 5).
    Painter q = shapePainter();
    ASSERT_TRUE(render(q, RowPolicy::Plain, false));
    for (int x = 3; x <= 10; ++x) EXPECT_EQ(nativeAt(q, x, 2), kInk);
    EXPECT_EQ(changedPixels(q, kFill).size(), 4u * 8u);
}

TEST(CoverageRowsTest, SixteenBitFormatsStoreRunsAndBlendEdges) {
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = shapePainter(format);
        // The ink goes to the renderer as a raw value, so white is first converted to the
        // surface's own format.
        const std::uint32_t ink = p.nativeColor(0xFFFFFFFFu);
        ASSERT_TRUE(render(p, RowPolicy::Plain, true, ink));
        EXPECT_EQ(nativeAt(p, 5, 2), ink);
        // Starts from the same background as the surface, so blending at 128 (count 4) must
        // reproduce pixel 3 exactly.
        std::uint16_t edge = 0x1234;
        if (format == Rgb565)
            Pixel565::blend(&edge, ink, 128);
        else
            Pixel555::blend(&edge, ink, 128);
        EXPECT_EQ(nativeAt(p, 3, 2), edge);
        EXPECT_EQ(nativeAt(p, 2, 2), 0x1234u);
    }
}

// Mask bits before the fill, and what each policy leaves.
TEST(CoverageRowsTest, PoliciesTreatTheMasksAsTheirModesNeed) {
    struct Case {
        const char* name;
        RowPolicy policy;
        bool antialiased;
    };
    const Case cases[] = {
        {"unmask aa", RowPolicy::Unmask, true},
        {"unmask", RowPolicy::Unmask, false},
        {"under mask aa", RowPolicy::UnderMask, true},
        {"under mask", RowPolicy::UnderMask, false},
        {"set mask aa", RowPolicy::SetMask, true},
        {"set mask", RowPolicy::SetMask, false},
        {"same masks aa", RowPolicy::SameMasks, true},
        {"same masks", RowPolicy::SameMasks, false},
        {"mark aa", RowPolicy::Mark, true},
        {"mark", RowPolicy::Mark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Painter p = shapePainter();
        // mask1 set on even columns; mask2 set on rows 3 and 4.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x) {
                // Together the two patterns give all four mask combinations inside the shape:
                // column 4 has mask1 only in row 1 and both bits in row 3, column 5 has neither in
                // row 1 and mask2 only in row 3.
                if (x % 2 == 0) p.mask1.set(x, y);
                if (y >= 3) p.mask2.set(x, y);
            }
        // A plain render of the same shape serves as the reference: it tells which pixels are
        // covered and what colour each should have when the policy lets it through.
        Painter plain = shapePainter();
        render(plain, RowPolicy::Plain, c.antialiased);
        ASSERT_TRUE(render(p, c.policy, c.antialiased));
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 20; ++x) {
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                const bool covered = nativeAt(plain, x, y) != kFill;
                // With antialiasing only run pixels equal the ink, as edge pixels are blended.
                // Thresholded rows store the ink everywhere, so there full is the same as covered.
                const bool full = nativeAt(plain, x, y) == kInk;
                const bool m1 = x % 2 == 0, m2 = y >= 3;
                bool drawn = covered;
                bool mask1After = m1, mask2After = m2;
                switch (c.policy) {
                case RowPolicy::Unmask:
                    // Column 10 shows the difference: its mask1 bit is set and its count is 5, so
                    // the antialiased render keeps the bit and the threshold render clears it.
                    if (covered && (full || !c.antialiased)) mask1After = false;
                    break;
                case RowPolicy::UnderMask:
                    drawn = covered && !m1;
                    break;
                case RowPolicy::SetMask:
                    mask1After = m1 || covered;
                    break;
                case RowPolicy::SameMasks:
                    // In column 4 this skips row 1, where only mask1 is set, and draws row 3,
                    // where both are.
                    drawn = covered && m1 == m2;
                    break;
                case RowPolicy::Mark:
                    if (covered && (full || !c.antialiased)) {
                        mask1After = true;
                        // The first mark of a pixel sets mask1 and also mask2; a pixel already in
                        // mask1 is stored again with mask2 untouched. So (5, 1) ends with both
                        // bits, while (4, 1) keeps mask2 clear.
                        mask2After = m2 || !m1;
                    } else {
                        // Antialiased edge pixels follow the under-mask rule here and change
                        // neither mask.
                        drawn = covered && !m1;
                    }
                    break;
                default:
                    break;
                }
                EXPECT_EQ(nativeAt(p, x, y), drawn ? nativeAt(plain, x, y) : kFill);
                // Checked over the whole surface, so a policy that touches mask bits outside the
                // shape fails too.
                EXPECT_EQ(p.mask1.test(x, y), mask1After);
                EXPECT_EQ(p.mask2.test(x, y), mask2After);
            }
        }
    }
}

TEST(CoverageRowsTest, UnderAFullMaskNothingChanges) {
    for (std::int32_t format : {Argb32, Rgb565}) {
        for (bool aa : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " antialias " << aa);
            Painter p = shapePainter(format);
            // Read back from the surface because the starting colour depends on the format.
            const std::uint32_t background = nativeAt(p, 0, 0);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 20; ++x) p.mask1.set(x, y);
            ASSERT_TRUE(render(p, RowPolicy::UnderMask, aa, p.nativeColor(0xFFFFFFFFu)));
            EXPECT_TRUE(changedPixels(p, background).empty());
        }
    }
}

TEST(CoverageRowsTest, MarkingTwiceStoresAgainWithoutSecondMarks) {
    Painter p = shapePainter();
    ASSERT_TRUE(render(p, RowPolicy::Mark, false));
    EXPECT_TRUE(p.mask2.test(5, 2));
    // Only mask2 is emptied; mask1 keeps the marks of the first pass, which is what makes the
    // second pass a repeat.
    p.mask2.clear();
    p.mask2.resize(20, 6);
    // Without the refill the ink of the first pass would satisfy the checks below even if the
    // second stored nothing.
    p.target->fillRect(Rect{0, 0, 20, 6}, kFill);
    ASSERT_TRUE(render(p, RowPolicy::Mark, false));
    EXPECT_EQ(nativeAt(p, 5, 2), kInk);
    EXPECT_EQ(nativeAt(p, 3, 2), kInk);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_FALSE(p.mask2.test(x, y));
}

TEST(CoverageRowsTest, PatternRunsTileFromTheSurfaceOrigin) {
    Painter p = shapePainter();
    // A 3 x 2 pattern whose pixels name their column and row.
    p.subPainter = new Painter(Argb32, 3, 2);
    // Column 2 of row 1 holds 0xFF000102, so a wrong column or row shows in the value itself.
    // Surface pixel (4, 1) must then read 0xFF000101, from 4 % 3 = 1 and 1 % 2 = 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *p.subPainter->target->pixel32(x, y) = 0xFF000000u | (y << 8) | x;
    ASSERT_TRUE(render(p, RowPolicy::Pattern, true));
    for (int y = 1; y <= 4; ++y) {
        EXPECT_EQ(nativeAt(p, 3, y), blended(128));  // partial pixels take the colour
        for (int x = 4; x < 10; ++x)
            EXPECT_EQ(nativeAt(p, x, y), 0xFF000000u | ((y % 2) << 8) | (x % 3)) << x << "," << y;
    }
    // A pattern of another format draws no runs.
    delete p.subPainter;
    p.subPainter = new Painter(Rgb565, 3, 2);
    p.target->fillRect(Rect{0, 0, 20, 6}, kFill);
    // The run reads pattern pixels as the destination's type, so it gives up when the formats
    // differ. Edge pixels use the colour and are still stored, which the call's true result and
    // pixel 3 confirm.
    ASSERT_TRUE(render(p, RowPolicy::Pattern, false));
    EXPECT_EQ(nativeAt(p, 5, 2), kFill);
    EXPECT_EQ(nativeAt(p, 3, 2), kInk);
}

TEST(CoverageRowsTest, ModeFormsDrawWhatThePolicyRenderersDraw) {
    for (std::int32_t mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        // Stays unset for modes 5 and 6; it is read only after the early continue below.
        RowPolicy policy;
        const bool fills = rowPolicyForMode(mode, policy);
        EXPECT_EQ(fills, mode <= 4);
        for (bool aa : {true, false}) {
            Painter a = shapePainter();
            Painter b = shapePainter();
            // On row 2 the marked columns include the edge pixel 3 and the run pixels 6 and 9, so
            // both kinds meet a set mask bit.
            for (int x = 0; x < 20; x += 3) {
                a.mask1.set(x, 2);
                b.mask1.set(x, 2);
            }
            const CoverageCallback partial = coverageCallbackFor(Argb32, mode);
            const RunForm run = fullRunFor(Argb32, mode);
            EXPECT_EQ(partial != nullptr, fills);
            b.rasterClip = {0, 0, 20, 6};
            ASSERT_TRUE(b.rasterizerFor());
            b.rasterizerAdd(kShape.data(), 4);
            b.rasterizer->prepare();
            // Called before the fills check on purpose of coverage: for modes 5 and 6 partial is
            // null, and the edge store must still end up empty.
            renderCoverageRows(*b.rasterizer, RowPaint{&b, kInk}, partial, run, aa);
            EXPECT_EQ(b.rasterizer->store()->edges.size(), 0u);
            if (!fills) {
                EXPECT_TRUE(changedPixels(b, kFill).empty());
                continue;
            }
            render(a, policy, aa);
            EXPECT_EQ(pixelsOf(a), pixelsOf(b));
            // In thresholded unmask the policy renderer also clears mask1 under edge pixels such
            // as column 3; mask1 is compared for the other combinations.
            if (mode != DrawModeUnmask || aa) {
                for (int x = 0; x < 20; ++x) EXPECT_EQ(a.mask1.test(x, 2), b.mask1.test(x, 2));
            }
        }
    }
}

TEST(CoverageRowsTest, NothingIsDrawnOnPaletteSurfacesOrPastTheSurface) {
    for (std::int32_t format : {Argb32, Rgb565}) {
        Painter pal = testing::palettePainter(format, 20, 6);
        pal.rasterClip = {0, 0, 20, 6};
        ASSERT_TRUE(pal.rasterizerFor());
        pal.rasterizerAdd(kShape.data(), 4);
        pal.rasterizer->prepare();
        // The refusal must still empty the rasterizer, otherwise the shape would remain queued
        // after a false result.
        EXPECT_FALSE(renderCoverageRowsAA(*pal.rasterizer, RowPaint{&pal, 1}, RowPolicy::Plain));
        EXPECT_EQ(pal.rasterizer->store()->edges.size(), 0u);
        EXPECT_TRUE(testing::paletteUntouched(pal));
    }

    // A rasterizer sized beyond the surface (a surface shrunk behind its
    // back) is walked whole, but only the surface is drawn.
    Painter p = makePainter(Argb32, 8, 4, kFill);
    PolygonRasterizer* r = p.ensureRasterizer();
    r->setSize(40, 20);
    ASSERT_TRUE(r->setClip({0, 0, 40, 20}));
    const std::vector<Point> wide = {{fx(-5), fx(-3)}, {fx(35), fx(1.3)}, {fx(30), fx(18)}, {fx(2), fx(15)}};
    r->addPolygon(wide.data(), 4);
    r->prepare();
    EXPECT_TRUE(renderCoverageRowsAA(*r, RowPaint{&p, kInk}, RowPolicy::Plain));
    // The far corner of the 8 x 4 surface, the last pixel the walk may write.
    EXPECT_EQ(nativeAt(p, 7, 3), kInk);
    // The flag rows are 40 wide here, so bytes beyond column 7 have to be cleared although nothing
    // is drawn from them.
    for (std::int32_t i = 0; i < r->bufferLength(); ++i) EXPECT_EQ(r->flags()[i], 0);
    // The next fill starts from clean buckets.
    const std::vector<Point> small = {{fx(1), fx(1)}, {fx(3), fx(1)}, {fx(3), fx(2)}};
    p.target->fillRect(Rect{0, 0, 8, 4}, kFill);
    r->addPolygon(small.data(), 3);
    r->prepare();
    // Edges left from the wide polygon would stretch this range beyond the triangle's rows 1 to 2.
    EXPECT_EQ(r->firstRow(), 1);
    EXPECT_EQ(r->lastRow(), 2);
    renderCoverageRowsAA(*r, RowPaint{&p, kInk}, RowPolicy::Plain);
    for (const Point& c : changedPixels(p, kFill)) {
        EXPECT_GE(c.x, 1);
        EXPECT_LE(c.x, 3);
        EXPECT_GE(c.y, 1);
        EXPECT_LE(c.y, 2);
    }
}

}  // namespace

}  // namespace graphics
