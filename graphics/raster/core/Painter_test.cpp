/*
 * Checks how a painter and its counted bitmap form are built, copied, resized and destroyed, and
 * what their clip and mode state holds after each step. Much of it turns on one agreement: the
 * integer clip, its 24.8 copy and the raster clip must move together, because the drawing calls
 * rely on the clip to stay inside the pixel block. Pixels are written through the painter or its
 * target surface and read back in native form. Reference counts are compared as exact numbers, so
 * an extra handle added to one of those tests shifts the expected values. The last test holds no
 * expectation about the destructor itself and relies on the leak checker.
 */
#include "graphics/raster/core/Painter.h"

#include <gtest/gtest.h>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::makePainter;
using testing::nativeAt;

// Compares edge by edge, so a failure shows which edge is off. The checks are non-fatal, and all
// four run even when the first one fails.
void expectRect(const Rect& r, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    EXPECT_EQ(r.x0, x0);
    EXPECT_EQ(r.y0, y0);
    EXPECT_EQ(r.x1, x1);
    EXPECT_EQ(r.y1, y1);
}

TEST(PainterConstruction, FreshPainterHasWholeSurfaceClipAndDefaultState) {
    Painter p(Rgb565, 7, 5);
    ASSERT_TRUE(p.isValid());
    EXPECT_EQ(p.target, p.surface.get());
    EXPECT_EQ(p.format(), Rgb565);
    EXPECT_EQ(p.target->stride, 16);  // width rounded up to even, two bytes a pixel
    expectRect(p.clip, 0, 0, 7, 5);
    // The fixed clip has 8 fraction bits, so the right edge 7 becomes 1792 and the bottom edge 5
    // becomes 1280.
    expectRect(p.clipFixed, 0, 0, 7 << 8, 5 << 8);
    EXPECT_EQ(p.rasterClip, p.clip);
    EXPECT_EQ(p.lineMode, -1);
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.stampFirstStep, -1);
    EXPECT_EQ(p.stampLastStep, -1);
    EXPECT_EQ(p.fillStyle.kind, 1);
    EXPECT_EQ(p.fillStyle.source, nullptr);
    EXPECT_EQ(p.noiseTable, nullptr);
    EXPECT_EQ(p.subPainter, nullptr);
    EXPECT_TRUE(p.stamp.isEmpty());
    EXPECT_EQ(p.mask1.words.size(), 0u);
    EXPECT_TRUE(p.levelMap.isEmpty());
}

TEST(PainterConstruction, ConstructorsBuildOrShareTheirSurface) {
    Painter bySize(Argb32, Point{3, 2});
    EXPECT_EQ(bySize.target->stride, 12);
    expectRect(bySize.clip, 0, 0, 3, 2);

    Painter explicitStride(Argb32, 3, 2, 40);
    EXPECT_EQ(explicitStride.target->stride, 40);

    os::RefPtr<Surface> shared = bySize.surface;
    // One reference belongs to the painter that built the surface and one to this handle. The
    // painter built on it below adds the third and gives it back at the end of its block.
    ASSERT_EQ(shared->refCount, 2);
    {
        Painter sharing(shared);
        EXPECT_EQ(sharing.target, shared.get());
        EXPECT_EQ(shared->refCount, 3);
        expectRect(sharing.clip, 0, 0, 3, 2);
    }
    EXPECT_EQ(shared->refCount, 2);

    // Re-dimensioned to the size with the natural stride.
    Painter resized(Point{5, 4}, shared);
    EXPECT_EQ(resized.target, shared.get());
    EXPECT_EQ(shared->width, 5);
    EXPECT_EQ(shared->height, 4);
    EXPECT_EQ(shared->stride, 20);
    expectRect(resized.clip, 0, 0, 5, 4);
}

TEST(PainterConstruction, CopyIsDeepAndKeepsStride) {
    Painter original = makePainter(Rgb555, 3, 2, 0x1111, {1, 2, 3, 4, 5, 6});
    Painter copy(original);
    ASSERT_NE(copy.target, original.target);
    EXPECT_EQ(copy.target->stride, original.target->stride);
    EXPECT_EQ(testing::pixelsOf(copy), testing::pixelsOf(original));
    copy.target->storePixel(0, 0, 0x7FFF);
    // The write of 0x7FFF went to the copy. Had the two shared a pixel block, the original's first
    // pixel would no longer read 1.
    EXPECT_EQ(nativeAt(original, 0, 0), 1u);
}

TEST(PainterConstruction, PainterByFormatAloneHasNoPixelsAndDrawsNothing) {
    Painter p(Argb32);
    EXPECT_FALSE(p.isValid());
    expectRect(p.clip, 0, 0, 0, 0);
    // The rectangle straddles the origin on purpose: it would cover real pixels on any sized
    // surface, so here the empty clip has to reject the whole of it.
    p.fillRect(Rect(-5, -5, 5, 5), 0xFFFFFFFF);
    p.fillRectArgb(Rect(-5, -5, 5, 5), 0x80FFFFFF);
    p.setPixel(0, 0, 0xFFFFFFFF);
    p.hline32(-5, 5, 0, 1);
    p.drawHRun(-5, 5, 0, 1);
    p.drawVRun(-5, 5, 0, 1);
    p.setMode(DrawModeMarkLine);
    EXPECT_EQ(p.target->pixels, nullptr);
}

TEST(PainterConstruction, SizeIfEmptyOnlySizesAPainterWithoutPixels) {
    Painter empty(Rgb565);
    empty.sizeIfEmpty(4, 3, -1);
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(empty.width(), 4);
    expectRect(empty.clip, 0, 0, 4, 3);

    Painter full(Argb32, 10, 10);
    // A clip smaller than the surface makes an unwanted resize visible, since a resize would reset
    // it to the full size. The pixel pointer saved next shows that the block was not replaced
    // either.
    full.setClip(Rect(2, 2, 5, 5));
    std::uint32_t* pixels = full.target->pixels;
    full.sizeIfEmpty(40, 40, -1);
    EXPECT_EQ(full.width(), 10);
    EXPECT_EQ(full.target->pixels, pixels);
    expectRect(full.clip, 2, 2, 5, 5);
}

TEST(PainterConstruction, ResizeResetsTheClip) {
    Painter p(Argb32, 10, 10);
    p.setClip(Rect(2, 2, 5, 5));
    p.resize(Point{30, 20}, -1);
    EXPECT_EQ(p.width(), 30);
    expectRect(p.clip, 0, 0, 30, 20);
    expectRect(p.clipFixed, 0, 0, 30 << 8, 20 << 8);
}

TEST(PainterConstruction, FailedResizeEmptiesTheClipAndDrawsNothing) {
    Painter p(Argb32, 4, 4);
    p.setClip(Rect(1, 1, 3, 3));
    {
        // Both guards live only inside this block. Allocation has to work again after it, because
        // the painter is sized a second time at the end of the test.
        os::ThrowOnOutOfMemory thrower;
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        EXPECT_ANY_THROW(p.resize(Point{64, 64}, -1));
    }
    // The old block is gone and no new one came: every writer must stay off
    // the missing pixels, the plotting policies (which test the clip alone)
    // included.
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.clip, Rect(0, 0, 0, 0));
    EXPECT_EQ(p.rasterClip, Rect(0, 0, 0, 0));
    EXPECT_EQ(p.clipFixed, Rect(0, 0, 0, 0));
    // Point (1, 1) lies inside the old clip of 1 to 3. If the failed resize had left that clip
    // standing, this store would go through a null pixel pointer.
    plotStore<Pixel32>(p, 1, 1, 7);
    p.hline32(0, 3, 1, 7);
    p.drawVRun(0, 3, 1, 7);
    p.fillRect(Rect(0, 0, 64, 64), 0xFFFFFFFF);
    EXPECT_EQ(p.target->pixels, nullptr);

    // Sized again, it draws as before.
    p.resize(Point{8, 2}, -1);
    EXPECT_EQ(p.clip, Rect(0, 0, 8, 2));
    p.drawHRun(0, 7, 1, 5);
    // The end of a run is inclusive: 0 to 7 reaches the last column of the 8 pixel wide surface.
    EXPECT_EQ(nativeAt(p, 7, 1), 5u);
}

// Each axis is handled on its own: it is cut to the surface, and if nothing remains it opens to
// the full extent. In the last case x from -20 to -10 leaves nothing and becomes 0 to 320, while y
// keeps 0 to 239. A request that misses the surface therefore does not stop drawing.
TEST(PainterClip, SetClipClampsAndWidensEmptyAxes) {
    struct Case {
        Rect request;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(-10, 5, 5000, 3), Rect(0, 0, 320, 240)},     // y inverted: whole height
        {Rect(10, 10, 10, 20), Rect(0, 10, 320, 20)},      // x empty: whole width
        {Rect(5, 6, 100, 200), Rect(5, 6, 100, 200)},      // inside: kept
        {Rect(400, 300, 500, 600), Rect(0, 0, 320, 240)},  // beyond the surface on both axes
        {Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect(0, 0, 320, 240)},
        {Rect(-20, -20, -10, 239), Rect(0, 0, 320, 239)},
    };
    // A fresh painter for each case keeps the clip of one request from influencing the next.
    for (const Case& c : cases) {
        Painter p(Rgb565, 320, 240);
        p.setClip(c.request);
        EXPECT_EQ(p.clip, c.expected)
            << c.request.x0 << "," << c.request.y0 << "," << c.request.x1 << "," << c.request.y1;
        EXPECT_EQ(p.rasterClip, p.clip);
        // The fixed clip must come from the clamped values. Shifting the raw INT32_MAX request
        // left by 8 would not fit in 32 bits, while 320 gives 81920.
        expectRect(p.clipFixed, p.clip.x0 << 8, p.clip.y0 << 8, p.clip.x1 << 8, p.clip.y1 << 8);
    }
}

TEST(PainterClip, ResetClipGivesFixedPointBounds) {
    Painter p(Argb32, 100, 50);
    p.setClip(Rect(1, 2, 3, 4));
    p.resetClip();
    expectRect(p.clip, 0, 0, 100, 50);
    expectRect(p.clipFixed, 0, 0, 25600, 12800);
    EXPECT_EQ(p.rasterClip, p.clip);
}

// The rectangle passed in is changed in place, and the painter's clip is only read. Unlike setting
// the clip, an empty result is not widened, so the caller has to test for it.
TEST(PainterClip, ClipRectIntersectsAndMayLeaveEmpty) {
    Painter p(Argb32, 100, 50);
    p.setClip(Rect(10, 10, 60, 40));
    Rect inside(0, 20, 70, 30);
    p.clipRect(inside);
    expectRect(inside, 10, 20, 60, 30);

    Rect left(-30, 15, 5, 20);
    p.clipRect(left);
    // x from -30 to 5 against a clip starting at 10 gives a left edge at or beyond the right one.
    // Only that relation is promised, not the exact values.
    EXPECT_GE(left.x0, left.x1);
}

TEST(PainterState, AntialiasSetsLineMode) {
    Painter p(Argb32, 2, 2);
    // Starting both at 9, a value not set anywhere below, shows that the getter really writes
    // them.
    std::uint8_t on = 9, param = 9;
    p.setAntialias(1, 3);
    p.getAntialias(on, param);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(param, 3);
    EXPECT_EQ(p.lineMode, 5);
    p.setAntialias(0, 3);
    p.getAntialias(on, param);
    EXPECT_EQ(on, 0);
    // Turning antialiasing off still stores the parameter; only the line mode drops to 0.
    EXPECT_EQ(param, 3);
    EXPECT_EQ(p.lineMode, 0);
}

TEST(PainterState, SetModeSizesMasksAndModeZeroKeepsThem) {
    Painter p(Argb32, 40, 3);
    p.setMode(DrawModeNormal);
    EXPECT_EQ(p.mask1.words.size(), 0u);
    p.setMode(DrawModeMarkLine);
    EXPECT_EQ(p.mode, DrawModeMarkLine);
    EXPECT_EQ(p.mask1.widthBits, 64);
    EXPECT_EQ(p.mask1.height, 3);
    // A row of 40 bits is rounded up to 64, which is two 32-bit words, and three rows make 6
    // words.
    EXPECT_EQ(p.mask2.words.size(), 6u);
    // Bit 39 of the last row falls in the second word of that row, so the check also covers the
    // rounded-up part of the mask.
    p.mask1.set(39, 2);
    p.mask2.set(1, 1);
    p.setMode(DrawModeNormal);
    EXPECT_EQ(p.mode, DrawModeNormal);
    EXPECT_TRUE(p.mask1.test(39, 2));
    EXPECT_TRUE(p.mask2.test(1, 1));
    // The same size again keeps the bits too.
    p.setMode(DrawModeUnderLine);
    // Changing mode does not clear marks left by earlier drawing. Code that needs an empty mask
    // has to clear it itself.
    EXPECT_TRUE(p.mask1.test(39, 2));
}

TEST(PainterState, SetOutlineConvertsAndWidthZeroOnlyTurnsItOff) {
    Painter p(Rgb565, 2, 2);
    p.dashPhase = 4;
    p.setOutline(3, 0xFF0000FF, 0x3F, 12, 1);
    EXPECT_EQ(p.outlineWidth, 3);
    // The low byte of the packed colour is red: 0xFF there becomes the five top bits of a 565
    // pixel, 0xF800.
    EXPECT_EQ(p.outlineColor, 0xF800u);
    EXPECT_EQ(p.dashPattern, 0x3Fu);
    EXPECT_EQ(p.dashLength, 12);
    EXPECT_EQ(p.dashPhase, 0);
    EXPECT_EQ(p.outlineFlag, 1);

    p.dashPhase = 5;
    // With width 0 the other arguments are ignored. The colour, pattern, length and flag of the
    // previous call stay, and the dash phase is not restarted, so it remains 5.
    p.setOutline(0, 0xFFFFFFFF, 7, 6, 0);
    EXPECT_EQ(p.outlineWidth, 0);
    EXPECT_EQ(p.outlineColor, 0xF800u);
    EXPECT_EQ(p.dashPattern, 0x3Fu);
    EXPECT_EQ(p.dashLength, 12);
    EXPECT_EQ(p.dashPhase, 5);
    EXPECT_EQ(p.outlineFlag, 1);
}

TEST(PainterState, DrawableTargetsAndThoseOfTheThreeFormats) {
    // A format code outside the three still has a pixel block: only the
    // format check turns it away.
    const Painter noPixels(Argb32);
    // This one carries a format from the list and is still refused by both checks, so the format
    // code alone does not decide.
    const Painter palette = testing::palettePainter(Rgb565, 4, 2);
    const Painter unknown(9, 2, 2);
    const Painter argb(Argb32, 3, 2);
    const Painter rgb565(Rgb565, 3, 2);
    const Painter rgb555(Rgb555, 3, 2);
    struct Case {
        const char* name;
        // Held by reference, so the painters above must be declared before the table and outlive
        // it.
        const Painter& painter;
        bool drawable;
        bool withFormat;
    };
    const Case cases[] = {
        {"no pixels", noPixels, false, false}, {"palette", palette, false, false},
        {"format 9", unknown, true, false},    {"Argb32", argb, true, true},
        {"Rgb565", rgb565, true, true},        {"Rgb555", rgb555, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawable(c.painter), c.drawable) << c.name;
        EXPECT_EQ(drawableWithFormat(c.painter), c.withFormat) << c.name;
    }
}

TEST(PainterCurrent, IsOneSharedOneByOneArgbBitmap) {
    Painter& a = Painter::current();
    Painter& b = Painter::current();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.format(), Argb32);
    EXPECT_EQ(a.width(), 1);
    EXPECT_EQ(a.height(), 1);
    // Fetching the shared bitmap takes no reference: the count is still 1 after two calls. The
    // cast relies on the object really being a bitmap.
    EXPECT_EQ(static_cast<Bitmap&>(a).refCount, 1);
}

TEST(BitmapTest, CountedThroughRefPtrAndDeletedAtZero) {
    Bitmap* raw = new Bitmap(5, 3);
    EXPECT_EQ(raw->refCount, 1);
    EXPECT_EQ(raw->format(), Argb32);
    EXPECT_EQ(raw->target->stride, 20);
    // Adopting takes over the count of 1 that a new bitmap starts with. Building a handle from a
    // plain pointer, as done below for the painter pointer, adds one instead.
    os::RefPtr<Bitmap> owner = os::RefPtr<Bitmap>::adopt(raw);
    {
        os::RefPtr<Bitmap> second = owner;
        EXPECT_EQ(raw->refCount, 2);
        // A painter pointer to a bitmap counts the same field.
        os::RefPtr<Painter> asPainter(static_cast<Painter*>(raw));
        EXPECT_EQ(raw->refCount, 3);
    }
    EXPECT_EQ(raw->refCount, 1);
    owner = nullptr;  // deleted here; the leak checker sees the rest

    // The last reference is dropped through the base type here, so the release must still destroy
    // the whole bitmap.
    os::RefPtr<Painter> painterOnly = os::RefPtr<Painter>::adopt(new Bitmap(Point{2, 6}));
    EXPECT_EQ(painterOnly->height(), 6);
    EXPECT_EQ(static_cast<Bitmap*>(painterOnly.get())->refCount, 1);
}

TEST(BitmapTest, CopyIsDeepAndCountedFromOne) {
    auto original = os::RefPtr<Bitmap>::adopt(new Bitmap(3, 2));
    original->target->storePixel(2, 1, 0x11223344);
    os::RefPtr<Bitmap> second = original;
    ASSERT_EQ(original->refCount, 2);

    auto copy = os::RefPtr<Bitmap>::adopt(new Bitmap(*original));
    // The count is not copied with the rest. If the copy had started from the original's 2,
    // dropping its single handle below would leave it allocated.
    EXPECT_EQ(copy->refCount, 1);
    EXPECT_EQ(original->refCount, 2);
    ASSERT_NE(copy->target, original->target);
    EXPECT_EQ(original->surface->refCount, 1);
    EXPECT_EQ(testing::pixelsOf(*copy), testing::pixelsOf(*original));
    copy->target->storePixel(2, 1, 0);
    EXPECT_EQ(nativeAt(*original, 2, 1), 0x11223344u);
    // Dropping the copy's one reference frees it and leaves the original.
    copy = nullptr;
    EXPECT_EQ(original->refCount, 2);
}

TEST(PainterLifecycle, DestructorFreesOwnedMembers) {
    // Runs under the leak checker: every owned buffer must go with the painter.
    Painter* p = new Painter(Argb32, 8, 8);
    // Each step up to the delete gives the painter another buffer to own, including a nested
    // painter that has masks of its own. Assigning the noise table and the sub-painter hands them
    // over, so the test does not free them.
    p->setMode(DrawModeOnce);
    p->noiseTable = new NoiseEntry[53];
    p->subPainter = new Painter(Argb32, 2, 2);
    p->subPainter->setMode(DrawModeMask);
    ASSERT_TRUE(p->stamp.resize(4));
    p->resizeLevelMap();
    delete p;
}

}  // namespace

}  // namespace graphics
