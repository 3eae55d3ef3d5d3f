// The crop view: its starting square, the fractions it keeps, the press
// zones, the corner and whole-square drags along their diagonals, clamping
// into the picture for each mode, the minimum size from the frame picture,
// and what it draws in which order.
#include "ui/controls/ImageCropView.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/Printers.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

// The frame's content starts 6 columns and 4 rows in: handles of 6 x 4, and
// a minimum square of (24 - 6) x (20 - 4) = 18 x 16.
constexpr std::int32_t kHandleWidth = 6;
constexpr std::int32_t kHandleHeight = 4;
constexpr std::int32_t kMinWidth = 18;
constexpr std::int32_t kMinHeight = 16;

std::int32_t gRepaints = 0;

// One opaque colour all over, so that any pixel can stand for the whole when the paint test
// compares brightness.
os::RefPtr<graphics::Bitmap> plainPicture(std::int32_t width, std::int32_t height) {
    auto bitmap = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
    bitmap->fillRect(graphics::Rect(0, 0, width, height), 0xFF4080C0u);
    return bitmap;
}

// Puts a cache, frame services and a repaint counter behind the toolkit's global hooks, and takes
// them away again before the members are destroyed. The crop frame must be in the cache before a
// view is made, because the view's constructor reads its handle and minimum sizes from it.
class ImageCropViewTest : public ::testing::Test {
protected:
    ImageCropViewTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        gRepaints = 0;
        Toolkit::setRepaintRequest([] { ++gRepaints; });
        cache_.add(img::kNpImageCropFrame.named.id, NinePatchBuilder(24, 20)
                                                        .stretchColumns(8, 8)
                                                        .stretchRows(6, 8)
                                                        .contentColumns(kHandleWidth, 12)
                                                        .contentRows(kHandleHeight, 12)
                                                        .build());
    }
    ~ImageCropViewTest() override {
        Toolkit::setRepaintRequest(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A view of a picture of that size at (10, 20).
    ImageCropView& view(std::int32_t width = 200, std::int32_t height = 100) {
        // Each call uses the same name for its picture, so the flush is needed to keep a new view
        // from getting the picture of an earlier call.
        picture_ = cache_.add(img::kPoiGroupSpace1.named.id, plainPicture(width, height));
        cache_.flush();
        // This destroys the view of the previous call, so a reference from that call must not be
        // used any more.
        view_ = std::make_unique<ImageCropView>(nullptr, picture_);
        // Away from the origin, so that a place where the view's position is left out or added
        // twice shows up.
        view_->setPosition({10, 20});
        return *view_;
    }
    // A press at a point relative to the view, then one drag step, which
    // asks for one screen update whether or not the square moved.
    void drag(ImageCropView& v, const Point& at, const Point& delta) {
        const Point down{at.x + v.x(), at.y + v.y()};
        EXPECT_TRUE(testing::send(v, UIEvent::kPress, down));
        const std::int32_t repaints = gRepaints;
        EXPECT_TRUE(testing::dragStep(v, down, {down.x + delta.x, down.y + delta.y}));
        EXPECT_EQ(gRepaints, repaints + 1);
    }

    // frames_ is built from cache_ and must follow it; view_ comes last and so is destroyed first,
    // while the cache is still there.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::ImageSpec picture_;
    std::unique_ptr<ImageCropView> view_;
};

// Where each mode's handle lies on the starting square {75, 25, 125, 75}.
const Point kGrip[] = {{0, 0}, {75, 25}, {125, 25}, {75, 75}, {125, 75}, {100, 50}};

// The side is half the shorter side, truncated, and the ends are (size - side) / 2 and (size +
// side) / 2. These truncate alike, so the side is kept: 201 x 101 has a side of 50 and runs from
// 75 to 125 across and from 25 to 75 down.
TEST_F(ImageCropViewTest, StartsWithACentredSquareOfHalfTheShorterSideAndTheFrameSizes) {
    const struct Case {
        std::int32_t width, height;
        Rect pixels;
    } cases[] = {
        {200, 100, {75, 25, 125, 75}},
        {100, 200, {25, 75, 75, 125}},
        // Odd sizes: every division truncates.
        {201, 101, {75, 25, 125, 75}},
        {7, 7, {2, 2, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ImageCropView& v = view(c.width, c.height);
        EXPECT_EQ(v.width(), c.width);
        EXPECT_EQ(v.height(), c.height);
        EXPECT_EQ(v.cropPixels(), c.pixels);
        EXPECT_EQ(v.dragMode(), ImageCropView::kNone);
    }
    ImageCropView& v = view();
    // In numbers {24576, 16384, 40960, 49152}. Equal sides in pixels give unequal fractions, 16384
    // across and 32768 down, because each axis is divided by its own size.
    EXPECT_EQ(v.crop(), Rect(75 * 65536 / 200, 25 * 65536 / 100, 125 * 65536 / 200, 75 * 65536 / 100));
    EXPECT_EQ(v.handleWidth(), kHandleWidth);
    EXPECT_EQ(v.handleHeight(), kHandleHeight);
    EXPECT_EQ(v.minimumWidth(), kMinWidth);
    EXPECT_EQ(v.minimumHeight(), kMinHeight);
}

TEST_F(ImageCropViewTest, PixelsAndFractionsConvertIn64BitsToTheNearestPixel) {
    ImageCropView& v = view(201, 101);
    // Truncating back would give 0 and 199: the nearest pixel is kept.
    v.setCropPixels({1, 1, 200, 100});
    // 65536 / 201 is 326.05 and 65536 / 101 is 648.9, both truncated. Going back, 101 x 648 /
    // 65536 is 0.9987, which rounds to 1.
    EXPECT_EQ(v.crop(), Rect(326, 648, 65209, 64887));
    EXPECT_EQ(v.cropPixels(), Rect(1, 1, 200, 100));

    // A vector picture takes its size without being drawn: 39999 x 65536
    // does not fit in 32 bits.
    ImageCropView large(nullptr, graphics::ImageSpec::vectorImage(-1, -1, 40000, 30000, 0, 0, 0, 0));
    ASSERT_EQ(large.size(), (Size{40000, 30000}));
    EXPECT_EQ(large.cropPixels(), Rect(12500, 7500, 27500, 22500));
    // The last pixel of each axis: its start and end must stay apart after the trip through
    // fractions. 39999 becomes 65534, and 40000 x 65534 / 65536 is 39998.8, which rounds to 39999
    // again.
    large.setCropPixels({39999, 29999, 40000, 30000});
    EXPECT_EQ(large.crop(), Rect(65534, 65533, 65536, 65536));
    EXPECT_EQ(large.cropPixels(), Rect(39999, 29999, 40000, 30000));

    // Without an area every value is 0, in both directions.
    for (const Size& empty : {Size{0, 50}, Size{50, 0}, Size{0, 0}}) {
        ImageCropView flat(nullptr,
                           graphics::ImageSpec::vectorImage(-1, -1, static_cast<std::uint16_t>(empty.width),
                                                            static_cast<std::uint16_t>(empty.height), 0, 0, 0,
                                                            0));
        ASSERT_EQ(flat.size(), empty);
        EXPECT_EQ(flat.crop(), Rect(0, 0, 0, 0));
        EXPECT_EQ(flat.cropPixels(), Rect(0, 0, 0, 0));
        flat.setCropPixels({10, 10, 40, 40});
        EXPECT_EQ(flat.crop(), Rect(0, 0, 0, 0));
        EXPECT_EQ(flat.cropPixels(), Rect(0, 0, 0, 0));
    }
}

TEST_F(ImageCropViewTest, APressTakesTheFirstHalfOpenZoneThatHoldsIt) {
    ImageCropView& v = view();
    // Square {75, 25, 125, 75}; corner zones reach 12 columns and 8 rows
    // either way of each corner.
    const struct Case {
        // The top-left zone covers columns 63 to 86 and rows 17 to 32, that is 75 and 25 less or
        // plus 12 and 8 with the upper end left out. Column 87 is past it and falls to the square;
        // column 60 is in neither.
        Point at;
        std::int32_t mode;
    } cases[] = {
        {{63, 17}, 1},
        {{86, 32}, 1},
        {{87, 30}, 5},
        {{60, 30}, 0},
        {{113, 17}, 2},
        {{136, 32}, 2},
        {{137, 30}, 0},
        {{63, 67}, 3},
        {{86, 82}, 3},
        {{63, 83}, 0},
        {{113, 67}, 4},
        {{136, 82}, 4},
        {{100, 50}, 5},
        {{100, 33}, 5},
        {{75, 50}, 5},
        {{124, 50}, 5},
        {{125, 50}, 0},
        {{100, 75}, 0},
        {{0, 0}, 0},
        // Inside the square but within a corner zone: the corner wins.
        {{80, 30}, 1},
        {{120, 70}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        EXPECT_EQ(v.zoneAt(c.at), c.mode);
        // The same point with the view's position of (10, 20) added; onPress takes it off again
        // and must come to the same zone.
        UIEvent press(UIEvent::kPress, Point{c.at.x + 10, c.at.y + 20});
        v.onPress(press);
        EXPECT_EQ(v.dragMode(), c.mode);
        EXPECT_TRUE(press.handled);
    }
}

// A corner moves by the larger of the two steps, with the sign of dx, and only when the step runs
// along its diagonal. For top-right and (-4, 6) that is -6: the right side goes from 125 to 119
// and the top, moving against it, from 25 to 31.
TEST_F(ImageCropViewTest, CornersMoveAlongTheirDiagonalAndTheSquareAsAWhole) {
    const struct Case {
        const char* what;
        std::int32_t mode;
        Point delta;
        Rect expected;
    } cases[] = {
        {"top-left right and down", 1, {10, 4}, {85, 35, 125, 75}},
        {"top-left right and up does nothing", 1, {10, -4}, {75, 25, 125, 75}},
        {"top-left up and left by the larger step", 1, {-3, -5}, {70, 20, 125, 75}},
        {"top-left straight down: no sign, no move", 1, {0, 5}, {75, 25, 125, 75}},
        {"top-right right and up", 2, {10, -4}, {75, 15, 135, 75}},
        {"top-right left and down", 2, {-4, 6}, {75, 31, 119, 75}},
        {"top-right right and down does nothing", 2, {10, 4}, {75, 25, 125, 75}},
        {"bottom-left left and down", 3, {-10, 4}, {65, 25, 125, 85}},
        {"bottom-left right and up", 3, {5, -2}, {80, 25, 125, 70}},
        {"bottom-left left and up does nothing", 3, {-5, -5}, {75, 25, 125, 75}},
        {"bottom-right right and down", 4, {5, 5}, {75, 25, 130, 80}},
        {"bottom-right left and up", 4, {-2, -7}, {75, 25, 118, 68}},
        {"bottom-right left and down does nothing", 4, {-5, 5}, {75, 25, 125, 75}},
        {"whole square", 5, {7, -3}, {82, 22, 132, 72}},
        {"no mode", 0, {7, -3}, {75, 25, 125, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageCropView& v = view();
        // kGrip is indexed by the mode. For mode 0 the press at (0, 0) is outside the zones, so
        // the drag has nothing to move.
        drag(v, kGrip[c.mode], c.delta);
        EXPECT_EQ(v.dragMode(), c.mode);
        EXPECT_EQ(v.cropPixels(), c.expected);
    }
}

// The step is applied first and clamped after. Bottom-left by (-60, 60) gives {15, 25, 125, 135};
// the bottom is 35 too low, so it goes back to 100 and the left side moves right by the same 35 to
// 50, leaving 75 x 75.
TEST_F(ImageCropViewTest, DragsStopAtTheEdgesKeepingTheSquare) {
    const struct Case {
        const char* what;
        std::int32_t mode;
        Point delta;
        Rect expected;
    } cases[] = {
        {"whole square past the left edge", 5, {-100, 0}, {0, 25, 50, 75}},
        {"whole square past the top edge", 5, {0, -40}, {75, 0, 125, 50}},
        {"whole square past the right edge", 5, {100, 0}, {150, 25, 200, 75}},
        {"whole square past the bottom edge", 5, {0, 40}, {75, 50, 125, 100}},
        {"whole square past a corner", 5, {-100, 90}, {0, 50, 50, 100}},
        {"top-left past the top", 1, {-60, -60}, {50, 0, 125, 75}},
        {"top-right past the top", 2, {60, -60}, {75, 0, 150, 75}},
        {"bottom-left past the bottom", 3, {-60, 60}, {50, 25, 125, 100}},
        {"bottom-right past the bottom", 4, {60, 60}, {75, 25, 150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageCropView& v = view();
        drag(v, kGrip[c.mode], c.delta);
        EXPECT_EQ(v.cropPixels(), c.expected);
    }
}

// The rectangles are handed in directly, so they need not be squares or within reach of a drag. In
// "left then top", {-5, -8, 50, 50} first gets left 0 and top -3; the top rule then sees just the
// 3 that remain and moves the left side to 3.
TEST_F(ImageCropViewTest, ClampingMovesTheSidesEachModeTiesToTheEdge) {
    // View 200 x 100; the rules run left, top, right, bottom in turn.
    const struct Case {
        const char* what;
        std::int32_t mode;
        Rect in;
        Rect out;
        // Whether the clamped rectangle is large enough. With mode 1, {-70, 10, 20, 60} has its
        // top moved down by 70 to 80, below the bottom at 60; its height counts as 0 and it is
        // refused.
        bool accepted;
    } cases[] = {
        {"0: left only", 0, {-5, 10, 50, 65}, {0, 10, 50, 65}, true},
        {"0: every side", 0, {-5, -5, 205, 105}, {0, 0, 200, 100}, true},
        {"1: left pulls top down", 1, {-5, 10, 50, 65}, {0, 15, 50, 65}, true},
        {"1: top pushes left right", 1, {10, -5, 65, 50}, {15, 0, 65, 50}, true},
        {"1: left then top", 1, {-5, -8, 50, 50}, {3, 0, 50, 50}, true},
        {"1: right and bottom only clamp", 1, {150, 50, 210, 110}, {150, 50, 200, 100}, true},
        {"2: top pulls right left", 2, {150, -5, 200, 50}, {150, 0, 195, 50}, true},
        {"2: right pushes top down", 2, {150, 10, 210, 70}, {150, 20, 200, 70}, true},
        {"2: left only clamps", 2, {-5, 10, 50, 65}, {0, 10, 50, 65}, true},
        {"3: left pulls bottom up", 3, {-5, 40, 50, 95}, {0, 40, 50, 90}, true},
        {"3: bottom pushes left right", 3, {10, 40, 65, 110}, {20, 40, 65, 100}, true},
        {"3: top only clamps", 3, {10, -5, 65, 50}, {10, 0, 65, 50}, true},
        {"4: right pulls bottom up", 4, {150, 40, 210, 100}, {150, 40, 200, 90}, true},
        {"4: bottom pulls right left", 4, {140, 50, 195, 105}, {140, 50, 190, 100}, true},
        {"4: top only clamps", 4, {10, -5, 65, 50}, {10, 0, 65, 50}, true},
        {"5: left moves right", 5, {-5, 10, 50, 65}, {0, 10, 55, 65}, true},
        {"5: top moves bottom", 5, {10, -5, 65, 50}, {10, 0, 65, 55}, true},
        {"5: right moves left", 5, {160, 10, 210, 60}, {150, 10, 200, 60}, true},
        {"5: bottom moves top", 5, {10, 60, 60, 110}, {10, 50, 60, 100}, true},
        {"narrower than the minimum", 0, {10, 10, 10 + kMinWidth - 1, 60}, {10, 10, 27, 60}, false},
        {"lower than the minimum", 0, {10, 10, 60, 10 + kMinHeight - 1}, {10, 10, 60, 25}, false},
        {"exactly the minimum", 0, {10, 10, 10 + kMinWidth, 10 + kMinHeight}, {10, 10, 28, 26}, true},
        {"turned inside out counts as 0", 1, {-70, 10, 20, 60}, {0, 80, 20, 60}, false},
        {"inside out and too small", 3, {-40, 10, 20, 60}, {0, 10, 20, 20}, false},
    };
    ImageCropView& v = view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect r = c.in;
        EXPECT_EQ(v.clampToView(r, c.mode), c.accepted);
        // Checked for refused rectangles too, since clampToView leaves its corrections in r
        // whatever it answers.
        EXPECT_EQ(r, c.out);
    }
}

// The whole step is refused, not cut down to the minimum. From a side of 50, (-40, -40) leaves 10
// x 10, below 18 x 16; (70, 70) puts the top-left corner at (145, 95), past the opposite one at
// (125, 75).
TEST_F(ImageCropViewTest, ADragBelowTheMinimumLeavesTheSquareAsItWas) {
    const struct Case {
        const char* what;
        std::int32_t mode;
        Point delta;
    } cases[] = {
        {"bottom-right shrunk to 10 x 10", 4, {-40, -40}},
        {"top-left pushed past the opposite corner", 1, {70, 70}},
        {"bottom-left shrunk along its diagonal", 3, {40, -40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageCropView& v = view();
        // Fractions are compared, not pixels, so that even a change too small to move a pixel
        // would be seen.
        const Rect before = v.crop();
        drag(v, kGrip[c.mode], c.delta);
        EXPECT_EQ(v.crop(), before);
    }
    // One pixel more than the minimum is still taken.
    ImageCropView& v = view();
    // The step is -32 and leaves 18 x 18. The width is then exactly the minimum while the height
    // has 2 rows to spare, so with this frame it is the width that limits a square.
    drag(v, kGrip[4], {kMinWidth - 50, kMinWidth - 50});
    EXPECT_EQ(v.cropPixels(), Rect(75, 25, 75 + kMinWidth, 25 + kMinWidth));
}

// The order matters because each call paints over the last: the plain square would vanish under
// the darkened picture if that came second.
TEST_F(ImageCropViewTest, PaintsTheDarkenedPictureThenTheSquareThenTheFrameAroundIt) {
    ImageCropView& v = view();
    RecordingCanvas canvas;
    v.paint(canvas);
    const std::vector<RecordingCanvas::Call> calls = canvas.take();
    ASSERT_EQ(calls.size(), 3u);

    graphics::ImageSpec darkened = picture_;
    darkened.effect = 3;
    os::RefPtr<graphics::SharedImage> dark = cache_.get(darkened, 1);
    os::RefPtr<graphics::SharedImage> plain = cache_.get(picture_, 1);
    ASSERT_TRUE(dark && plain);
    ASSERT_NE(dark.get(), plain.get());

    EXPECT_EQ(calls[0].op, "image");
    EXPECT_EQ(calls[0].image, dark.get());
    EXPECT_EQ(calls[0].rect, Rect(10, 20, 210, 120));
    EXPECT_EQ(calls[0].extra, 255u);

    // The square, undarkened, at its place on the screen.
    EXPECT_EQ(calls[1].op, "imageRegion");
    EXPECT_EQ(calls[1].image, plain.get());
    EXPECT_EQ(calls[1].rect, Rect(85, 45, 135, 95));
    // The source point is counted from the picture's own corner, so the view's position is not in
    // it as it is in the rectangle above. If the two disagreed, the picture inside the square
    // would be shifted against the darkened one around it.
    EXPECT_EQ(calls[1].source, (graphics::Point{75, 25}));
    EXPECT_EQ(calls[1].extra, 255u);

    // Grown by half the handles: 3 columns and 2 rows on each side.
    EXPECT_EQ(calls[2].op, "image");
    EXPECT_EQ(calls[2].rect, Rect(82, 43, 138, 97));

    // The darkened picture really is darker than the plain one.
    graphics::Color outside = 0, inside = 0;
    cache_.getBitmap(darkened)->getPixel(outside, 0, 0);
    cache_.getBitmap(picture_)->getPixel(inside, 0, 0);
    EXPECT_LT(outside & 0xFF, inside & 0xFF);
}

// isAnimated compares the present square with the pixels noted by the last paint, so painting is
// what sets it back to false.
TEST_F(ImageCropViewTest, IsAnimatedUntilTheSquareAsItIsNowWasDrawn) {
    ImageCropView& v = view();
    EXPECT_TRUE(v.isAnimated());  // never drawn
    RecordingCanvas canvas;
    v.paint(canvas);
    EXPECT_EQ(v.drawnCrop(), Rect(75, 25, 125, 75));
    EXPECT_FALSE(v.isAnimated());
    drag(v, kGrip[5], {3, 0});
    EXPECT_TRUE(v.isAnimated());
    v.paint(canvas);
    EXPECT_FALSE(v.isAnimated());
    // A refused drag changes nothing to draw.
    drag(v, kGrip[4], {-40, -40});
    EXPECT_FALSE(v.isAnimated());
}

// The view copies the sizes when it is made, so a new frame picture counts only after the next
// layout. With 30 x 30 and content from column 8 and row 10, the minimum becomes 22 x 20.
TEST_F(ImageCropViewTest, LayoutReadsTheFrameSizesAgain) {
    ImageCropView& v = view();
    cache_.add(img::kNpImageCropFrame.named.id, NinePatchBuilder(30, 30)
                                                    .stretchColumns(10, 10)
                                                    .stretchRows(10, 10)
                                                    .contentColumns(8, 14)
                                                    .contentRows(10, 10)
                                                    .build());
    cache_.flush();
    v.layout();
    EXPECT_EQ(v.handleWidth(), 8);
    EXPECT_EQ(v.handleHeight(), 10);
    EXPECT_EQ(v.minimumWidth(), 22);
    EXPECT_EQ(v.minimumHeight(), 20);
    EXPECT_EQ(v.size(), (Size{200, 100}));
}

}  // namespace
}  // namespace ui
