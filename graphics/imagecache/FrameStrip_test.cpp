// Frames of a strip: where each frame lies, the rows that belong to none,
// drawing one frame and the drawable image that shows an animation's frame.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/imagecache/FrameStrip.h"
#include "graphics/imagecache/StripImage.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"

namespace graphics {
namespace {

constexpr Color kBackground = 0xFF202020u;
constexpr Color kLeftover = 0xFFFF00FFu;  // rows that belong to no frame
constexpr Color kFrameColours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};

// A strip of three frames in red, green and blue, each with a white top row so that a
// frame drawn one row off shows; rows below the last frame in magenta.
os::RefPtr<Bitmap> threeFrameStrip(std::int32_t width, std::int32_t height) {
    auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(width, height));
    const std::int32_t h = height / 3;
    bitmap->fillRect(Rect{0, 0, width, height}, kLeftover);
    for (std::int32_t i = 0; i < 3; ++i) {
        bitmap->fillRect(Rect{0, i * h, width, (i + 1) * h}, kFrameColours[i]);
        bitmap->fillRect(Rect{0, i * h, width, i * h + 1}, 0xFFFFFFFFu);
    }
    return bitmap;
}

Color pixelAt(const Painter& painter, std::int32_t x, std::int32_t y) {
    Color c = 0;
    painter.getPixel(c, x, y);
    return c;
}

std::uint32_t count(const Painter& painter, Color c) { return painter.countColor(c, -1); }

TEST(FrameStrip, FramesDivideTheHeightAndLeaveTheRestUnused) {
    struct Case {
        const char* what;
        std::int32_t width, height;
        std::uint32_t frames, index;
        Rect rect;
        Point size;
    };
    const Case cases[] = {
        {"40 x 90, frame 1", 40, 90, 3, 1, Rect{0, 30, 40, 60}, Point{40, 30}},
        {"40 x 100, last frame", 40, 100, 3, 2, Rect{0, 66, 40, 99}, Point{40, 33}},
        {"one frame", 40, 100, 1, 0, Rect{0, 0, 40, 100}, Point{40, 100}},
        {"no frames", 40, 90, 0, 0, Rect{0, 0, 0, 0}, Point{0, 0}},
        {"more frames than rows", 4, 2, 3, 1, Rect{0, 0, 4, 0}, Point{4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameStrip strip(os::RefPtr<Bitmap>::adopt(new Bitmap(c.width, c.height)), c.frames);
        EXPECT_EQ(strip.frameRect(c.index), c.rect);
        EXPECT_EQ(strip.frameSize(), c.size);
        EXPECT_EQ(strip.bytes(), static_cast<std::uint32_t>(4 * c.width * c.height));
    }
}

TEST(FrameStrip, DrawsTheFrameAtTheDestinationsCornerAtTheFramesSize) {
    const FrameStrip strip(threeFrameStrip(40, 100), 3);
    Bitmap target(100, 60);
    target.fillRect(Rect{0, 0, 100, 60}, kBackground);
    // The destination's own extent does not matter: too small here, inverted there.
    strip.drawFrame(2, target, Rect{5, 5, 6, 6}, 255, false);
    strip.drawFrame(0, target, Rect{55, 20, 50, 10}, 255, false);
    testing::saveForLooking(target, "frame_strip_frames_2_and_0");

    EXPECT_EQ(pixelAt(target, 5, 5), 0xFFFFFFFFu);  // the frame's own top row
    EXPECT_EQ(pixelAt(target, 44, 37), kFrameColours[2]);
    EXPECT_EQ(pixelAt(target, 45, 37), kBackground);
    EXPECT_EQ(pixelAt(target, 44, 38), kBackground);
    EXPECT_EQ(count(target, kFrameColours[2]), 40u * 32u);
    EXPECT_EQ(count(target, kFrameColours[0]), 40u * 32u);
    EXPECT_EQ(pixelAt(target, 55, 20), 0xFFFFFFFFu);
    // The 100th row belongs to no frame and is never drawn.
    EXPECT_EQ(count(target, kLeftover), 0u);
    EXPECT_EQ(count(target, kFrameColours[1]), 0u);
}

TEST(FrameStrip, DrawsWithTheGivenOpacity) {
    const FrameStrip strip(threeFrameStrip(10, 30), 3);
    Bitmap target(10, 10);
    target.fillRect(Rect{0, 0, 10, 10}, 0xFF000000u);
    strip.drawFrame(2, target, Rect{0, 0, 0, 0}, 128, false);
    const Color c = pixelAt(target, 5, 5);
    // Half of the frame's blue over black.
    EXPECT_GT((c >> 16) & 0xFFu, 100u);
    EXPECT_LT((c >> 16) & 0xFFu, 156u);
    EXPECT_EQ(c & 0xFFFFu, 0u);
}

TEST(FrameStrip, WithoutABitmapDrawsNothingAndHoldsNoBytes) {
    FrameStrip strip;
    Bitmap target(8, 8);
    target.fillRect(Rect{0, 0, 8, 8}, kBackground);
    strip.drawFrame(0, target, Rect{0, 0, 8, 8}, 255, false);
    EXPECT_EQ(count(target, kBackground), 64u);
    EXPECT_EQ(strip.bytes(), 0u);
    EXPECT_EQ(strip.frameSize(), (Point{0, 0}));
    EXPECT_EQ(strip.frameRect(1), (Rect{0, 0, 0, 0}));
}

TEST(FrameStrip, HoldsOneReferenceToItsBitmap) {
    auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(4, 8));
    {
        FrameStrip strip;
        strip.assign(bitmap, 2);
        strip.assign(bitmap, 4);  // the same bitmap again: still one reference
        EXPECT_EQ(bitmap->refCount, 2);
        EXPECT_EQ(strip.frameCount(), 4u);
        auto other = os::RefPtr<Bitmap>::adopt(new Bitmap(4, 4));
        strip.assign(other, 1);
        EXPECT_EQ(bitmap->refCount, 1);
        EXPECT_EQ(other->refCount, 2);
        strip.clear();
        EXPECT_EQ(other->refCount, 1);
        EXPECT_EQ(strip.bitmap(), nullptr);
        EXPECT_EQ(strip.frameCount(), 0u);
        strip.assign(bitmap, 2);
    }
    EXPECT_EQ(bitmap->refCount, 1);
}

TEST(StripImage, ShowsItsCurrentFrameAtOneFramesSize) {
    auto image = os::RefPtr<StripImage>::adopt(new StripImage(threeFrameStrip(20, 62), 3));
    EXPECT_EQ(image->size(), (Point{20, 20}));
    EXPECT_EQ(image->drawableQuery(0), 20 * 4 * 62);

    Bitmap target(70, 30);
    target.fillRect(Rect{0, 0, 70, 30}, kBackground);
    PainterCanvas canvas(&target);
    image->setCurrentFrame(1);
    canvas.drawImage(*image, Point{2, 2}, 255, 1);
    image->setCurrentFrame(2);
    canvas.drawImageAt(*image, Point{25 * 256 + 100, 2 * 256 + 130});  // rounds to (25, 3)
    // A region of the frame that asks for more rows than the frame has stops at its bottom.
    canvas.drawImageRegion(*image, Rect{48, 0, 68, 30}, Point{0, 5}, 255, 1);
    testing::saveForLooking(target, "strip_image_frames_1_2_and_region");

    EXPECT_EQ(pixelAt(target, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(target, 21, 21), kFrameColours[1]);
    EXPECT_EQ(pixelAt(target, 21, 22), kBackground);
    EXPECT_EQ(pixelAt(target, 25, 3), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(target, 44, 22), kFrameColours[2]);
    EXPECT_EQ(pixelAt(target, 44, 23), kBackground);
    EXPECT_EQ(pixelAt(target, 50, 0), kFrameColours[2]);
    EXPECT_EQ(pixelAt(target, 50, 14), kFrameColours[2]);
    EXPECT_EQ(pixelAt(target, 50, 15), kBackground);
    EXPECT_EQ(count(target, kLeftover), 0u);
    EXPECT_EQ(count(target, kFrameColours[0]), 0u);
}

TEST(StripImage, WithoutABitmapIsEmptyAndDrawsNothing) {
    auto image = os::RefPtr<StripImage>::adopt(new StripImage(nullptr, 8));
    EXPECT_EQ(image->size(), (Point{0, 0}));
    EXPECT_EQ(image->drawableQuery(0), 0);
    Bitmap target(4, 4);
    target.fillRect(Rect{0, 0, 4, 4}, kBackground);
    PainterCanvas canvas(&target);
    canvas.drawImage(*image, Point{0, 0}, 255, 1);
    EXPECT_EQ(count(target, kBackground), 16u);
}

}  // namespace
}  // namespace graphics
