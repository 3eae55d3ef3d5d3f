// The track bar: value and pixel mapping, taps and drags with their slop,
// the minimum gap, keys, empty ranges and widths, the track's size snapping
// and what it paints, through an image cache of test pictures.
#include "ui/controls/TrackBar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/threads/EventHandlers.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
namespace img = graphics::img;

constexpr std::int32_t kX = 10;
constexpr std::int32_t kY = 40;

// Records the hook and the announcements.
class ProbedBar : public TrackBar {
public:
    ProbedBar(std::int32_t minimum, std::int32_t maximum, bool twoThumbs)
        : TrackBar(nullptr, minimum, maximum, twoThumbs), connections_(this) {
        addListener(connections_, changedEvents(), &ProbedBar::announced);
    }
    void valueChanged(std::int32_t thumb, std::int32_t before) override { hooks.emplace_back(thumb, before); }

    std::vector<std::pair<std::int32_t, std::int32_t>> hooks;
    std::int32_t announcements = 0;

private:
    static void announced(void* self, TrackBarChanged&) { ++static_cast<ProbedBar*>(self)->announcements; }
    os::EventConnections connections_;
};

class TrackBarTest : public ::testing::Test {
protected:
    TrackBarTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // The thumb: a plain 20 x 10 picture.
        auto thumb = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(20, 10));
        cache_.add(img::kDsTrackHandle.named.id, thumb);
        cache_.add(img::kDsTrackHandleP.named.id,
                   os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(20, 10)));
        useTrack(true);
        skin_.skin().setLogPixel(2);  // half slop 30
    }
    ~TrackBarTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A 10 x 8 track that stretches, or a 50 x 8 one that is tiled.
    void useTrack(bool stretching) {
        NinePatchBuilder plain(stretching ? 10 : 50, 8, 0xFF404040u);
        NinePatchBuilder selected(stretching ? 10 : 50, 8, 0xFF00C0FFu);
        if (stretching) {
            plain.stretchColumns(2, 6);
            selected.stretchColumns(2, 6);
        } else {
            // Marked, so that it is a frame, but only its rows stretch.
            plain.stretchRows(2, 4);
            selected.stretchRows(2, 4);
        }
        cache_.add(img::kNpTrackbox.named.id, plain.build());
        cache_.add(img::kNpTrackboxSelected.named.id, selected.build());
    }

    static void place(TrackBar& bar, std::int32_t width) {
        bar.setPosition({kX, kY});
        bar.setSize(Size{width, 0});
    }

    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
};

TEST_F(TrackBarTest, ValuesMapToPixelsAndBack) {
    // Range 0-100, width 220, thumb 20: two pixels a step.
    ProbedBar bar(0, 100, false);
    place(bar, 220);
    ASSERT_EQ(bar.thumbWidth(), 20);
    ASSERT_EQ(bar.width(), 220);
    struct Case {
        std::int32_t value;
        std::int32_t pixel;
    };
    for (const Case c :
         {Case{0, kX}, Case{1, kX + 2}, Case{25, kX + 50}, Case{50, kX + 100}, Case{100, kX + 200}}) {
        bar.setValue(c.value, 0);
        EXPECT_EQ(bar.valueToPixel(1), c.pixel) << c.value;
    }
    EXPECT_FLOAT_EQ(bar.pixelToValue(kX + 115), 52.5f);
    EXPECT_FLOAT_EQ(bar.pixelToValue(kX + 10), 0.0f);
    EXPECT_FLOAT_EQ(bar.pixelToValue(kX), -5.0f);

    // Dragged values: half steps round up, the ends clamp.
    struct DragCase {
        std::int32_t pointer;
        std::int32_t value;
    };
    for (const DragCase c : {DragCase{kX + 115, 53}, DragCase{kX + 114, 52}, DragCase{kX + 110, 50},
                             DragCase{kX - 25, 0}, DragCase{kX + 245, 100}}) {
        bar.setValue(50, 0);
        testing::drag(bar, {kX + 110, kY}, {{kX + 111, kY}, {c.pointer, kY}});
        EXPECT_EQ(bar.lowValue(), c.value) << c.pointer;
        EXPECT_FALSE(bar.isDragging());
    }
}

TEST_F(TrackBarTest, ATapJumpsRevertsAndJumpsAgainCallingTheHookOnce) {
    ProbedBar bar(0, 100, false);
    place(bar, 220);
    bar.setValue(50, 0);
    ASSERT_EQ(bar.announcements, 0);

    const Point at{kX + 115, kY + 2};
    EXPECT_TRUE(testing::send(bar, UIEvent::kPress, at));
    EXPECT_EQ(bar.lowValue(), 53);
    EXPECT_TRUE(bar.isDragging());
    testing::send(bar, UIEvent::kRelease, at);
    EXPECT_EQ(bar.lowValue(), 50);
    EXPECT_FALSE(bar.isDragging());
    EXPECT_TRUE(testing::send(bar, UIEvent::kClick, at));
    EXPECT_EQ(bar.lowValue(), 53);
    EXPECT_EQ(bar.announcements, 3);
    ASSERT_EQ(bar.hooks.size(), 1u);
    EXPECT_EQ(bar.hooks[0], std::make_pair(0, 50));

    // A tap on the thumb's own value changes nothing and calls no hook.
    bar.hooks.clear();
    testing::tap(bar, {bar.valueToPixel(1) + 10, kY});
    EXPECT_EQ(bar.lowValue(), 53);
    EXPECT_TRUE(bar.hooks.empty());
}

TEST_F(TrackBarTest, PressesHitAThumbWithinTheHalfSlop) {
    ProbedBar bar(0, 100, false);
    place(bar, 220);
    bar.setValue(50, 0);  // thumb at x + 100
    const std::int32_t thumb = kX + 100;
    struct Case {
        std::int32_t pointer;
        bool hits;
    };
    for (const Case c :
         {Case{thumb - 20, true}, Case{thumb - 30, true}, Case{thumb - 31, false}, Case{thumb - 40, false},
          Case{thumb + 20 + 30, true}, Case{thumb + 20 + 31, false}}) {
        EXPECT_EQ(testing::send(bar, UIEvent::kPress, {c.pointer, kY}) != 0, c.hits) << c.pointer;
        EXPECT_EQ(bar.isDragging(), c.hits);
        testing::send(bar, UIEvent::kRelease, {c.pointer, kY});
        EXPECT_EQ(bar.lowValue(), 50);
    }

    Rect area;
    ASSERT_TRUE(bar.getTapArea(area));
    EXPECT_EQ(area, Rect(kX - 30, kY - 30, kX + 220 + 30, bar.y() + bar.height() + 30));
}

TEST_F(TrackBarTest, DragsFollowThePointerUnlessTheFirstMoveLeavesTheTapArea) {
    ProbedBar bar(0, 100, false);
    place(bar, 220);
    bar.setValue(50, 0);

    // A drag: the value follows, the release makes it final and calls the hook.
    testing::drag(bar, {kX + 110, kY}, {{kX + 120, kY}, {kX + 150, kY}, {kX + 170, kY}});
    EXPECT_EQ(bar.lowValue(), 80);
    ASSERT_EQ(bar.hooks.size(), 1u);
    EXPECT_EQ(bar.hooks[0], std::make_pair(0, 50));
    // The click after a drag changes nothing more.
    testing::send(bar, UIEvent::kClick, {kX + 170, kY});
    EXPECT_EQ(bar.lowValue(), 80);
    EXPECT_EQ(bar.hooks.size(), 1u);

    // A first move far off the bar cancels: the press value comes back.
    bar.hooks.clear();
    testing::send(bar, UIEvent::kPress, {kX + 170, kY});
    testing::send(bar, UIEvent::kDrag, {kX + 180, kY + 200});
    EXPECT_FALSE(bar.isDragging());
    EXPECT_EQ(bar.lowValue(), 80);
    testing::send(bar, UIEvent::kDrag, {kX + 60, kY});
    testing::send(bar, UIEvent::kRelease, {kX + 60, kY});
    EXPECT_EQ(bar.lowValue(), 80);
    EXPECT_TRUE(bar.hooks.empty());

    // Once moving inside, the pointer may leave the tap area and still drag.
    testing::drag(bar, {kX + 170, kY}, {{kX + 171, kY}, {kX + 30, kY + 200}});
    EXPECT_EQ(bar.lowValue(), 10);

    // Disabling in the middle of a drag returns to the press value.
    testing::send(bar, UIEvent::kPress, {kX + 30, kY});
    testing::send(bar, UIEvent::kDrag, {kX + 40, kY});
    testing::send(bar, UIEvent::kDrag, {kX + 90, kY});
    EXPECT_EQ(bar.lowValue(), 40);
    bar.setDisabled(true);
    EXPECT_EQ(bar.lowValue(), 10);
    EXPECT_FALSE(bar.isDragging());
}

TEST_F(TrackBarTest, ATapOnTheTrackAfterADragStillJumps) {
    ProbedBar bar(0, 100, false);
    place(bar, 220);
    testing::drag(bar, {kX + 10, kY}, {{kX + 12, kY}, {kX + 50, kY}});
    ASSERT_EQ(bar.lowValue(), 20);
    bar.hooks.clear();
    // Far from the thumb: the press is not taken, the click jumps there and
    // reports the value the tap began with.
    EXPECT_FALSE(testing::send(bar, UIEvent::kPress, {kX + 190, kY}));
    testing::send(bar, UIEvent::kRelease, {kX + 190, kY});
    testing::send(bar, UIEvent::kClick, {kX + 190, kY});
    EXPECT_EQ(bar.lowValue(), 90);
    ASSERT_EQ(bar.hooks.size(), 1u);
    EXPECT_EQ(bar.hooks[0], std::make_pair(0, 20));
}

TEST_F(TrackBarTest, TheMinimumGapClampsBothThumbs) {
    ProbedBar bar(0, 100, true);
    place(bar, 220);
    bar.setValue(55, 1);
    bar.setValue(50, 0);
    bar.setMinGap(10);
    EXPECT_EQ(bar.lowValue(), 50);
    EXPECT_EQ(bar.highValue(), 65);
    EXPECT_EQ(bar.announcements, 0);

    // The low thumb dragged to 95 stops at 90 and pushes the high thumb to 100.
    const std::int32_t lowPx = bar.valueToPixel(1);
    testing::drag(bar, {lowPx + 5, kY}, {{lowPx + 6, kY}, {kX + 10 + 190, kY}});
    EXPECT_EQ(bar.activeThumb(), 0);
    EXPECT_EQ(bar.lowValue(), 90);
    EXPECT_EQ(bar.highValue(), 100);

    // The high thumb cannot go below the low one plus the gap, and pushes it down.
    bar.setValue(20, 1);
    EXPECT_EQ(bar.highValue(), 20);
    EXPECT_EQ(bar.lowValue(), 10);
    bar.setValue(0, 1);
    EXPECT_EQ(bar.highValue(), 10);
    EXPECT_EQ(bar.lowValue(), 0);

    // A gap wider than the range keeps the values inside int32 and the bar usable.
    bar.setMinGap(1000);
    testing::send(bar, UIEvent::kPress, {bar.valueToPixel(1) + 5, kY});
    testing::send(bar, UIEvent::kRelease, {bar.valueToPixel(1) + 5, kY});
    EXPECT_GE(bar.highValue() - bar.lowValue(), 1000);
}

TEST_F(TrackBarTest, APressChoosesTheNearerThumb) {
    ProbedBar bar(0, 100, true);
    place(bar, 220);
    bar.setValue(80, 1);
    bar.setValue(20, 0);  // low at x + 40, high at x + 160
    testing::send(bar, UIEvent::kPress, {kX + 160 + 25, kY});
    EXPECT_EQ(bar.activeThumb(), 1);
    EXPECT_EQ(bar.highValue(), 88);
    testing::send(bar, UIEvent::kRelease, {kX + 185, kY});
    EXPECT_EQ(bar.highValue(), 80);
    testing::send(bar, UIEvent::kPress, {kX + 40 - 5, kY});
    EXPECT_EQ(bar.activeThumb(), 0);
    testing::send(bar, UIEvent::kRelease, {kX + 35, kY});
    EXPECT_EQ(bar.lowValue(), 20);
}

TEST_F(TrackBarTest, KeysStepTheActiveThumbAndChooseIt) {
    // Keys reach only the focused widget of a tree.
    Widget root;
    auto& bar = *new ProbedBar(0, 100, true);
    root.addChild(&bar);
    place(bar, 220);
    bar.setValue(60, 1);
    bar.setValue(40, 0);
    root.joinFocusChain(&bar);
    root.clearDirtyBelow();
    ASSERT_FALSE(bar.isDirty());
    ASSERT_TRUE(root.setFocus(&bar));
    EXPECT_TRUE(bar.isDirty());  // its active thumb now looks pressed

    auto key = [&bar](std::uint16_t code) {
        UIEvent event(UIEvent::kKey);
        event.key = static_cast<std::uint16_t>(code << 8);
        bar.handleEvent(event);
        return event.handled != 0;
    };
    EXPECT_TRUE(key(0x27));
    EXPECT_EQ(bar.lowValue(), 41);
    EXPECT_TRUE(key(0x25));
    EXPECT_TRUE(key(0x25));
    EXPECT_EQ(bar.lowValue(), 39);
    EXPECT_EQ(bar.announcements, 0);
    ASSERT_EQ(bar.hooks.size(), 3u);
    EXPECT_EQ(bar.hooks[2], std::make_pair(0, 40));

    EXPECT_FALSE(key(0x26));  // Up on the low thumb: the focus may move on
    EXPECT_TRUE(key(0x28));
    EXPECT_EQ(bar.activeThumb(), 1);
    EXPECT_FALSE(key(0x28));
    EXPECT_TRUE(key(0x27));
    EXPECT_EQ(bar.highValue(), 61);
    EXPECT_EQ(bar.hooks.back(), std::make_pair(1, 60));
    EXPECT_TRUE(key(0x26));
    EXPECT_EQ(bar.activeThumb(), 0);

    // At the ends the keys stop.
    bar.setValue(0, 0);
    key(0x25);
    EXPECT_EQ(bar.lowValue(), 0);

    auto& single = *new ProbedBar(0, 10, false);
    root.addChild(&single);
    root.joinFocusChain(&single);
    ASSERT_TRUE(root.setFocus(&single));
    UIEvent down(UIEvent::kKey);
    down.key = 0x2800;
    single.handleEvent(down);
    EXPECT_FALSE(down.handled);
    EXPECT_EQ(single.activeThumb(), 0);

    // A disabled bar takes no focus.
    single.setDisabled(true);
    EXPECT_FALSE(single.canFocus(&single));
}

TEST_F(TrackBarTest, AnEmptyRangeOrNoRoomKeepsTheThumbAtTheStart) {
    struct Case {
        std::int32_t minimum, maximum, width;
    };
    for (const Case c : {Case{5, 5, 220}, Case{0, 100, 20}, Case{0, 100, 12}}) {
        ProbedBar bar(c.minimum, c.maximum, true);
        place(bar, c.width);
        bar.setValue(c.maximum, 0);
        EXPECT_EQ(bar.valueToPixel(1), kX);
        EXPECT_EQ(bar.valueToPixel(0), kX);
        EXPECT_FLOAT_EQ(bar.pixelToValue(kX + 100), static_cast<float>(c.minimum));
        testing::tap(bar, {kX + 5, kY});
        testing::drag(bar, {kX + 5, kY}, {{kX + 6, kY}, {kX + 15, kY}});
        EXPECT_EQ(bar.lowValue(), c.minimum);

        RecordingCanvas canvas;
        bar.paint(canvas);
        const std::vector<RecordingCanvas::Call> images = canvas.callsOf("image");
        ASSERT_EQ(images.size(), 3u);
        EXPECT_EQ(images[1].rect.x0, kX);
        EXPECT_EQ(images[2].rect.x0, kX);
    }
}

TEST_F(TrackBarTest, AStretchingTrackTakesTheWholeWidth) {
    ProbedBar stretching(0, 10, false);
    place(stretching, 233);
    EXPECT_EQ(stretching.width(), 233);
    EXPECT_EQ(stretching.height(), 8);
    EXPECT_EQ(stretching.trackImage().size(), (graphics::Point{233, 8}));
}

TEST_F(TrackBarTest, ATrackThatCannotStretchIsCutToWholeTiles) {
    useTrack(false);
    ProbedBar tiled(0, 10, false);
    place(tiled, 233);
    EXPECT_EQ(tiled.width(), 200);
    EXPECT_EQ(tiled.height(), 8);
    EXPECT_EQ(tiled.selectedTrackImage().size(), (graphics::Point{200, 8}));
    // The tiles were drawn across the whole copy.
    const graphics::Painter& copy = tiled.trackImage().painter();
    graphics::Color right = 0;
    copy.getPixel(right, 195, 4);
    EXPECT_NE(right, 0u);

    tiled.setSize(Size{0, 0});
    EXPECT_TRUE(tiled.trackImage().isEmpty());
    EXPECT_TRUE(tiled.selectedTrackImage().isEmpty());
    RecordingCanvas canvas;
    tiled.paint(canvas);
    EXPECT_TRUE(canvas.calls().empty());
}

TEST_F(TrackBarTest, PaintDrawsTheSelectedPartAndTheThumbsInTheirLooks) {
    ProbedBar bar(0, 100, true);
    place(bar, 220);
    bar.setValue(70, 1);
    bar.setValue(20, 0);  // low at x + 40, high at x + 140
    RecordingCanvas canvas;
    bar.paint(canvas);
    const std::vector<RecordingCanvas::Call> regions = canvas.callsOf("imageRegion");
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].rect, Rect(kX + 50, kY, kX + 150, kY + 8));
    EXPECT_EQ(regions[0].source, (Point{50, 0}));
    const std::vector<RecordingCanvas::Call> images = canvas.callsOf("image");
    ASSERT_EQ(images.size(), 3u);  // the track and two thumbs, the active (low) one last
    EXPECT_EQ(images[0].rect.x0, kX);
    EXPECT_EQ(images[1].rect, Rect(kX + 140, kY - 1, kX + 160, kY + 9));
    EXPECT_EQ(images[2].rect.x0, kX + 40);

    const auto imageOf = [this](const graphics::ImageSpec& image, std::int32_t effect) {
        graphics::ImageSpec s = image;
        s.effect = effect;
        return cache_.get(s, 1).get();
    };
    // While dragging the active thumb is pressed.
    testing::send(bar, UIEvent::kPress, {kX + 45, kY});
    canvas.take();
    bar.paint(canvas);
    std::vector<RecordingCanvas::Call> thumbs = canvas.callsOf("image");
    EXPECT_EQ(thumbs[1].image, imageOf(img::kDsTrackHandle, 0));
    EXPECT_EQ(thumbs[2].image, imageOf(img::kDsTrackHandleP, 0));
    testing::send(bar, UIEvent::kRelease, {kX + 45, kY});

    // Disabled: both greyed.
    bar.setDisabled(true);
    canvas.take();
    bar.paint(canvas);
    thumbs = canvas.callsOf("image");
    ASSERT_EQ(thumbs.size(), 3u);
    EXPECT_EQ(thumbs[1].image, imageOf(img::kDsTrackHandle, 2));
    EXPECT_EQ(thumbs[2].image, imageOf(img::kDsTrackHandle, 2));

    // One thumb: the selected part runs from the left edge to the thumb's middle.
    ProbedBar single(0, 100, false);
    place(single, 220);
    single.setValue(30, 0);
    canvas.take();
    single.paint(canvas);
    const std::vector<RecordingCanvas::Call> selected = canvas.callsOf("imageRegion");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].rect, Rect(kX, kY, kX + 70, kY + 8));
    EXPECT_EQ(selected[0].source, (Point{0, 0}));
}

}  // namespace
}  // namespace ui
