/*
 * Checks both image kinds by drawing small bitmaps through a canvas and reading back the
 * destination's native pixel values. The off-screen target is tested for when it keeps, replaces
 * or clears its bitmap and for staying inside the canvas at extreme positions; the counted image
 * for its reference counts and for having no bitmap. The default bitmap is shared by the whole
 * process, so tests that involve it compare against its earlier pixel or put that pixel back.
 */
#include "graphics/raster/core/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// Stores native pixel values row by row: in a bitmap 2 wide, index 3 goes to x = 3 % 2 = 1, y = 3
// / 2 = 1. The list must not be longer than the bitmap has pixels, since further indices give rows
// below its last one.
void fillBitmap(Painter& b, std::initializer_list<std::uint32_t> pixels) {
    std::int32_t i = 0;
    for (std::uint32_t v : pixels) {
        b.target->storePixel(i % b.width(), i / b.width(), v);
        ++i;
    }
}

TEST(RenderTargetTest, StartsEmptyOnTheDefaultBitmap) {
    RenderTarget target;
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(target.size(), (Point{1, 1}));
    EXPECT_EQ(&target.painter(), &Painter::current());
    EXPECT_EQ(target.flag, 0);

    // Releasing the default bitmap changes nothing (and frees nothing).
    target.release();
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(&target.painter(), &Painter::current());
    EXPECT_EQ(Painter::current().width(), 1);
}

TEST(RenderTargetTest, EnsureSizeKeepsTheBitmapAtOneSizeAndClearsOnRequest) {
    RenderTarget target;
    Painter& first = target.ensureSize(Point{3, 2}, true);
    EXPECT_FALSE(target.isEmpty());
    EXPECT_NE(&first, &Painter::current());
    EXPECT_EQ(first.format(), Argb32);
    EXPECT_EQ(target.size(), (Point{3, 2}));
    EXPECT_TRUE(changedPixels(first, 0).empty());

    // Marks the kept bitmap, so that the next call without clear can be seen to leave its pixels
    // alone.
    first.fillRect(Rect(0, 0, 3, 2), 0xFF00FF00);
    Painter& same = target.ensureSize(Point{3, 2}, false);
    EXPECT_EQ(&same, &first);
    EXPECT_EQ(nativeAt(same, 2, 1), 0xFF00FF00u);
    // The same size with the clear flag still clears.
    Painter& cleared = target.ensureSize(Point{3, 2}, true);
    EXPECT_EQ(&cleared, &first);
    EXPECT_TRUE(changedPixels(cleared, 0).empty());

    // The old bitmap is deleted here: first, same and cleared dangle from now on and must not be
    // read.
    Painter& bigger = target.ensureSize(Point{5, 4}, true);
    EXPECT_EQ(target.size(), (Point{5, 4}));
    EXPECT_EQ(&target.painter(), &bigger);

    target.release();
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(target.size(), (Point{1, 1}));
}

TEST(RenderTargetTest, OnePixelTargetGetsABitmapOfItsOwn) {
    // Read before the target exists, so the final check does not depend on what colour the default
    // bitmap happens to hold.
    const std::uint32_t shared = nativeAt(Painter::current(), 0, 0);
    RenderTarget target;
    Painter& p = target.ensureSize(Point{1, 1}, false);
    EXPECT_NE(&p, &Painter::current());
    EXPECT_FALSE(target.isEmpty());
    p.fillRect(Rect(0, 0, 1, 1), 0xFF0000FF);
    target.ensureSize(Point{1, 1}, true);
    EXPECT_EQ(nativeAt(Painter::current(), 0, 0), shared);
}

TEST(RenderTargetTest, DrawsItsBitmapThroughTheCanvas) {
    RenderTarget target;
    Painter& b = target.ensureSize(Point{2, 2}, false);
    // Red, green / blue, white: red sits in the lowest byte of an Argb32 value and alpha in the
    // highest.
    fillBitmap(b, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
    ImageDrawable* d = target.drawable();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(target.drawable(), d);

    // Opaque onto a 565 canvas: a plain copy with conversion.
    Painter dest = makePainter(Rgb565, 4, 4, 0);
    PainterCanvas canvas(&dest);
    canvas.drawImage(target, Point{1, 2}, 255, 0);
    EXPECT_EQ(changedPixels(dest, 0), (std::vector<Point>{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    // Full red fills the top five bits of a 565 pixel, 31 << 11 = 0xF800; green gives 63 << 5 =
    // 0x07E0 and blue 31 = 0x001F.
    EXPECT_EQ(nativeAt(dest, 1, 2), 0xF800u);
    EXPECT_EQ(nativeAt(dest, 2, 2), 0x07E0u);
    EXPECT_EQ(nativeAt(dest, 1, 3), 0x001Fu);
    EXPECT_EQ(nativeAt(dest, 2, 3), 0xFFFFu);

    // A region: the bitmap's right column into one pixel.
    Painter region = makePainter(Argb32, 3, 3, 0);
    canvas.attach(&region);
    // Destination (0, 0) reads source (1, 0), which is green, and (0, 1) reads (1, 1), which is
    // white.
    canvas.drawImageRegion(target, Rect(0, 0, 1, 2), Point{1, 0}, 255, 0);
    EXPECT_EQ(changedPixels(region, 0), (std::vector<Point>{{0, 0}, {0, 1}}));
    EXPECT_EQ(nativeAt(region, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(nativeAt(region, 0, 1), 0xFFFFFFFFu);
}

TEST(RenderTargetTest, DrawAtAWholePixelPositionCoversExactlyTheBitmapsPixels) {
    RenderTarget target;
    Painter& b = target.ensureSize(Point{3, 3}, true);
    b.fillRect(Rect(0, 0, 3, 3), 0xFF0000FF);
    Painter dest = makePainter(Argb32, 8, 8, 0xFF000000);
    PainterCanvas canvas(&dest);
    // Positions are in 1/256 pixel, so this is pixel (2, 3).
    canvas.drawImageAt(target, Point{2 * 256, 3 * 256});
    // At a whole-pixel position each pixel lands on one destination pixel
    // with the full weight 255 / 256: red 255 becomes 254 over alpha 255.
    std::vector<Point> expected;
    // Rows form the outer loop because the comparison of the two lists depends on order, and
    // changedPixels lists points row by row.
    for (std::int32_t y = 3; y < 6; ++y)
        for (std::int32_t x = 2; x < 5; ++x) expected.push_back(Point{x, y});
    EXPECT_EQ(changedPixels(dest, 0xFF000000), expected);
    for (const Point& c : expected) EXPECT_EQ(nativeAt(dest, c.x, c.y), 0xFF0000FEu);
}

// Rows longer than the width: a write past a row's end shows in the padding
// (and anything past the block to the sanitizer).
TEST(RenderTargetTest, ExtremePositionsNeverWriteOutsideTheCanvas) {
    RenderTarget target;
    // Half-transparent, with each colour byte below the alpha of 0x80, as premultiplied colour
    // requires.
    target.ensureSize(Point{4, 3}, false).fillRect(Rect(0, 0, 4, 3), 0x80402010);
    // A row of 32 bytes has room for eight Argb32 pixels. Five visible ones use 20 bytes and leave
    // 12 of padding; in Rgb565 they use 10 and leave 22.
    const std::int32_t w = 5, h = 4, stride = 4 * 8;
    for (std::int32_t format : {Argb32, Rgb565}) {
        SCOPED_TRACE(format);
        Painter dest(format, w, h, stride);
        // Marks the whole block, padding included, so that a stray write shows as a byte other
        // than 0xAB.
        std::memset(dest.target->pixels, 0xAB, static_cast<std::size_t>(stride) * h);
        PainterCanvas canvas(&dest);
        // At (-3, -2) only the bitmap's last pixel reaches the canvas, at (0, 0); at (3, 2) its
        // right and bottom edges are cut off. At INT_MAX - 2 the left edge is representable, but
        // adding the width of 4 exceeds 32 bits.
        const Point points[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {-3, -2}, {3, 2},
                                {INT_MAX - 2, 0},   {0, INT_MIN + 1}};
        for (const Point& at : points) {
            for (std::uint8_t flag : {0, 1}) {
                canvas.drawImage(target, at, 255, flag);
                canvas.drawImage(target, at, 100, flag);
                canvas.drawImageRegion(target, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), at, 200, flag);
                canvas.drawImageRegion(target, Rect(at.x, at.y, 3, 3), Point{-1, -1}, 255, flag);
            }
            // Here the same numbers count 1/256 pixels, so (3, 2) is a small fraction of a pixel
            // from the origin and the bitmap is spread over neighbouring pixels.
            canvas.drawImageAt(target, at);
        }
        const std::int32_t rowBytes = w * dest.target->bytesPerPixel;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t i = rowBytes; i < stride; ++i)
                ASSERT_EQ(dest.target->row(y)[i], 0xAB) << "row " << y << " byte " << i;
    }
}

TEST(BitmapImageTest, OverNoBitmapReportsNothingAndDrawsNothing) {
    os::RefPtr<Bitmap> none;
    BitmapImage image(none);
    EXPECT_EQ(image.size(), (Point{0, 0}));
    EXPECT_EQ(image.refCount(), 1);
    // Asked once before the drawable exists and again at the end, which covers both branches of
    // drawableQuery.
    EXPECT_EQ(image.drawableQuery(5), 0);

    // A non-zero background, so that even a write of 0 would count as a change.
    Painter dest = makePainter(Argb32, 3, 3, 0x11223344);
    PainterCanvas canvas(&dest);
    ImageDrawable* d = image.drawable();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->draw(canvas, Point{0, 0}, 255, 0), 0);
    EXPECT_EQ(d->drawRegion(canvas, Rect(0, 0, 3, 3), Point{0, 0}, 255, 1), 0);
    EXPECT_EQ(d->drawAt(canvas, Point{0, 0}), 0);
    canvas.drawImage(image, Point{0, 0}, 255, 0);
    EXPECT_TRUE(changedPixels(dest, 0x11223344).empty());
    EXPECT_EQ(image.drawableQuery(5), 0);
}

TEST(BitmapImageTest, TakesOverTheCallersReferenceAndReleasesItOnDestruction) {
    // adopt takes the new bitmap's first reference as it is, and the copy below adds the second.
    os::RefPtr<Bitmap> mine = os::RefPtr<Bitmap>::adopt(new Bitmap(2, 3));
    os::RefPtr<Bitmap> elsewhere = mine;
    Bitmap* raw = mine.get();
    ASSERT_EQ(raw->refCount, 2);

    // Created on the heap because the counted pointer below deletes it when the last reference
    // goes.
    auto* image = new BitmapImage(mine);
    EXPECT_FALSE(mine);
    EXPECT_EQ(image->bitmap(), raw);
    // The image holds the share the caller had: no new reference.
    EXPECT_EQ(raw->refCount, 2);
    EXPECT_EQ(image->size(), (Point{2, 3}));

    os::RefPtr<BitmapImage> counted = os::RefPtr<BitmapImage>::adopt(image);
    // Drops the image's only reference; its destructor then releases the bitmap, taking that count
    // from 2 to 1.
    counted = nullptr;
    // The bitmap lives on with the other holder's reference.
    EXPECT_EQ(raw->refCount, 1);
    EXPECT_EQ(elsewhere->width(), 2);
}

TEST(BitmapImageTest, DrawsItsBitmapWithPerPixelAlpha) {
    os::RefPtr<Bitmap> bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(2, 1));
    // Premultiplied: opaque red, and half-transparent nothing (alpha 0x80).
    fillBitmap(*bitmap, {0xFF0000FF, 0x80000000});
    // The constructor empties the local pointer, so the pixels have to be stored before this.
    BitmapImage image(bitmap);

    Painter dest = makePainter(Argb32, 2, 1, 0xFFFFFFFF);
    PainterCanvas canvas(&dest);
    canvas.drawImage(image, Point{0, 0}, 255, 1);
    EXPECT_EQ(nativeAt(dest, 0, 0), 0xFF0000FFu);
    // 0 + (255 x (256 - 128)) >> 8 per channel, alpha kept at 255.
    EXPECT_EQ(nativeAt(dest, 1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(image.drawableQuery(1), 0);
}

TEST(BitmapImageTest, DetachedCanvasDrawsIntoTheDefaultBitmap) {
    Painter& fallback = Painter::current();
    // Saved and put back at the end, because other tests see the same default bitmap. The check in
    // between is an EXPECT, which lets the test run on to the restoring line even when it fails.
    const std::uint32_t before = nativeAt(fallback, 0, 0);
    os::RefPtr<Bitmap> bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(1, 1));
    fillBitmap(*bitmap, {0xFF00FF00});
    BitmapImage image(bitmap);
    PainterCanvas detached;
    detached.drawImage(image, Point{0, 0}, 255, 0);
    EXPECT_EQ(nativeAt(fallback, 0, 0), 0xFF00FF00u);
    fallback.target->storePixel(0, 0, before);
}

}  // namespace

}  // namespace graphics
