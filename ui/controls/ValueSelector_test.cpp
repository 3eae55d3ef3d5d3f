// The value selector and the slider row: the arrangement of buttons, bar and
// range texts, the minus and plus buttons at the range's ends, disabling,
// and the row's caption following the user's changes of the bar.
#include "ui/controls/ValueSelector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

using testing::FixtureImageCache;
using testing::NinePatchBuilder;
namespace img = graphics::img;

// Goes into the top left corner of the group box body picture and is expected back as the text
// colour of both range labels.
constexpr graphics::Color kRed = 0xFF0000FFu;
// Neither coordinate is zero and the two differ, so a layout that forgets the origin or swaps the
// axes fails the position checks.
constexpr std::int32_t kX = 10;
constexpr std::int32_t kY = 20;

// The tests use these pictures for their size alone.
os::RefPtr<graphics::Bitmap> plain(std::int32_t width, std::int32_t height) {
    return os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
}

// Leaves four pixels unstretched and three outside the content on each side; the second arguments
// are lengths. A 12 x 16 frame stretches 4 columns and 8 rows and has a content area of 6 x 10.
// Both sizes must exceed 8, or nothing is left to stretch.
NinePatchBuilder frame(std::int32_t width, std::int32_t height) {
    NinePatchBuilder b(width, height);
    b.stretchColumns(4, width - 8)
        .stretchRows(4, height - 8)
        .contentColumns(3, width - 6)
        .contentRows(3, height - 6);
    return b;
}

// Counts the bar's announcements that reach the selector.
class ProbedSelector : public ValueSelector {
public:
    using ValueSelector::ValueSelector;
    // Reached through the static barChanged, which calls the virtual method on the selector it is
    // given.
    void onValueChanged() override { ++changes; }
    std::int32_t changes = 0;
};

// Records the write hook a setting-bound bar writes its setting through.
class WritingBar : public TrackBar {
public:
    using TrackBar::TrackBar;
    // Reads lowValue() inside the hook, which shows that the new value is already in place when
    // the hook runs. The third number is the low thumb's even for another thumb, so this suits
    // bars with one thumb.
    void valueChanged(std::int32_t thumb, std::int32_t before) override {
        writes.push_back({thumb, before, lowValue()});
    }
    struct Write {
        std::int32_t thumb, before, after;
        // Lets a whole vector of writes be compared in one expectation.
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
};

// Shows the values as "low-high".
class RangeRow : public SliderRow {
public:
    using SliderRow::SliderRow;
    // Gives the caption something to show, for example "0-100"; the plain row's text is empty.
    os::String valueText(std::int32_t low, std::int32_t high) override {
        return os::String::format(u"%d-%d", low, high);
    }
};

// Installs an image cache, frame services and a skin for each test. The track pictures are left
// out of the constructor: a test calls useTrack before it builds its selector, and that choice
// decides whether the bar fills its room or snaps.
class ValueSelectorTest : public ::testing::Test {
protected:
    ValueSelectorTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // The thumb's width of 20 enters the pixel arithmetic: a bar of 240 has 220 pixels of
        // travel.
        cache_.add(img::kDsTrackHandle.named.id, plain(20, 10));
        cache_.add(img::kDsTrackHandleP.named.id, plain(20, 10));
        // Normal and pressed pictures share one size. The expected positions below rest on this 30
        // x 20.
        for (const graphics::ImageSpec* button :
             {&img::kDsTrackLeft, &img::kDsTrackLeftP, &img::kDsTrackRight, &img::kDsTrackRightP})
            cache_.add(button->named.id, plain(30, 20));
        cache_.add(img::kNpGroupBoxBody.named.id,
                   frame(12, 12).corner(NinePatchBuilder::Corner::TopLeft, kRed).build());
        cache_.add(img::kNpGroupBoxAltBody.named.id, frame(12, 12).build());
        cache_.add(img::kNpGroupBoxAltHeader.named.id, frame(12, 16).build());
        // The range labels need a font in this slot to get a height above zero, which the
        // arrangement test asserts.
        skin_.skin().setFont(ValueSelector::kRangeFont, skin_.skin().getFont(8, 0, 0, 0));
        skin_.skin().setFont(SliderRow::kCaptionFont, skin_.skin().getFont(10, 0, 0, 0));
    }
    // The globals point at members of this fixture, so they are reset before those members are
    // destroyed.
    ~ValueSelectorTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // A 10 x 8 track that stretches, or a 50 x 8 one cut to whole tiles.
    void useTrack(bool stretching) {
        // Without stretching columns the bar is cut to multiples of 50: a room of 240 gives 200.
        NinePatchBuilder track(stretching ? 10 : 50, 8);
        if (stretching)
            track.stretchColumns(2, 6);
        else
            track.stretchRows(2, 4);
        cache_.add(img::kNpTrackbox.named.id, track.build());
        cache_.add(img::kNpTrackboxSelected.named.id, track.build());
    }

    // The position is set first because the selector's layout places its parts from its own x and
    // y. The height of 0 is replaced by the layout with the buttons' height plus that of the
    // taller text.
    static void place(Widget& widget, std::int32_t width) {
        widget.setPosition({kX, kY});
        widget.setSize(Size{width, 0});
    }

    // For the minus button at (10, 20) with 30 x 20 pixels this is (25, 30).
    static Point middleOf(const Widget* w) { return {w->x() + w->width() / 2, w->y() + w->height() / 2}; }

    // Declared before frames_, which is constructed from it and so must be destroyed first.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
};

// All numbers follow from a width of 300 and buttons of 30 x 20: the bar gets 300 - 60 = 240, the
// plus button starts at 270, each text is 150 wide and starts 20 below the top.
TEST_F(ValueSelectorTest, TheBarSitsBetweenTheButtonsWithTheRangeTextsBelow) {
    useTrack(true);
    ValueSelector selector(nullptr, 0, 100, u"0 %", u"100 %", false);
    place(selector, 300);
    const TrackBar* bar = selector.trackBar();
    EXPECT_EQ(bar->parent(), &selector);
    EXPECT_EQ(bar->x(), kX + 30);
    EXPECT_EQ(bar->y(), kY);
    EXPECT_EQ(bar->width(), 240);
    EXPECT_EQ(selector.minusButton()->position(), (Point{kX, kY}));
    EXPECT_EQ(selector.plusButton()->position(), (Point{kX + 270, kY}));

    const TextLabel* low = selector.lowLabel();
    const TextLabel* high = selector.highLabel();
    EXPECT_EQ(low->text(), os::String(u"0 %"));
    EXPECT_EQ(high->text(), os::String(u"100 %"));
    EXPECT_EQ(low->position(), (Point{kX, kY + 20}));
    EXPECT_EQ(high->position(), (Point{kX + 150, kY + 20}));
    EXPECT_EQ(low->width(), 150);
    EXPECT_EQ(low->getFlags(), Widget::kAlignLeft | Widget::kAlignTop | Widget::kFillWidth);
    EXPECT_EQ(high->getFlags(), Widget::kAlignRight | Widget::kAlignTop | Widget::kFillWidth);
    // Without this the height check below could pass with two empty labels.
    ASSERT_GT(low->height(), 0);
    EXPECT_EQ(selector.height(), 20 + std::max(low->height(), high->height()));
    EXPECT_EQ(selector.width(), 300);
    // The texts stand on the group box and take its colours.
    EXPECT_EQ(low->colour(), kRed);
    EXPECT_EQ(high->colour(), kRed);

    // The labels are the same objects as before; only their texts change.
    selector.setRangeTexts(u"min", u"max");
    EXPECT_EQ(low->text(), os::String(u"min"));
    EXPECT_EQ(high->text(), os::String(u"max"));
}

// The room of 240 holds four tiles of 50, so 40 pixels are left over and the bar moves right by
// half of them. It starts at 10 + 30 + 20 = 60, with the minus button at 30 and the plus button at
// 260.
TEST_F(ValueSelectorTest, ABarThatSnapsIsCentredWithTheButtonsAtItsEnds) {
    useTrack(false);
    ValueSelector selector(nullptr, 0, 10, u"", u"", false);
    place(selector, 300);
    const TrackBar* bar = selector.trackBar();
    EXPECT_EQ(bar->width(), 200);
    EXPECT_EQ(bar->x(), kX + 30 + 20);
    EXPECT_EQ(selector.minusButton()->x(), bar->x() - 30);
    EXPECT_EQ(selector.plusButton()->x(), bar->x() + 200);
}

TEST_F(ValueSelectorTest, AOnePixelMinusImageMeansNoButtonRoom) {
    useTrack(true);
    // Replaces the fixture's 30 pixel picture under the same id, and must happen before the
    // selector is built and laid out.
    cache_.add(img::kDsTrackLeft.named.id, plain(1, 20));
    ValueSelector selector(nullptr, 0, 10, u"", u"", false);
    place(selector, 300);
    EXPECT_EQ(selector.trackBar()->x(), kX);
    // No room is kept at either end, since the minus button's width decides for both.
    EXPECT_EQ(selector.trackBar()->width(), 300);
}

// Starts one step below the maximum, so the first plus tap moves the value from 9 to 10 and the
// second finds it at the end. The minus button gets the same check at 0.
TEST_F(ValueSelectorTest, MinusAndPlusStepTheValueInsideTheRange) {
    useTrack(true);
    ProbedSelector selector(nullptr, 0, 10, u"", u"", false);
    place(selector, 300);
    TrackBar* bar = selector.trackBar();
    bar->setValue(9, 0);
    // The points can be taken once, as a step changes the value but not the places of the buttons.
    const Point plus = middleOf(selector.plusButton());
    const Point minus = middleOf(selector.minusButton());

    testing::tap(selector, plus);
    EXPECT_EQ(bar->lowValue(), 10);
    testing::tap(selector, plus);
    EXPECT_EQ(bar->lowValue(), 10);
    testing::tap(selector, minus);
    EXPECT_EQ(bar->lowValue(), 9);
    bar->setValue(0, 0);
    testing::tap(selector, minus);
    EXPECT_EQ(bar->lowValue(), 0);
    // The buttons do not announce; the pointer on the bar does.
    EXPECT_EQ(selector.changes, 0);
    // The low thumb is at value 0, so its left edge is the bar's own x, 40, and the tap lands at
    // 98. Each step is 220 / 10 = 22 pixels and 48 / 22 is about 2.2, which rounds to 2. The point
    // lies 38 pixels beyond the thumb's right edge, so the press does not take the thumb and the
    // click alone announces. A press that takes the thumb would add announcements for its jump and
    // its return.
    testing::tap(selector, {bar->valueToPixel(1) + 10 + 48, kY + 2});
    EXPECT_EQ(bar->lowValue(), 2);
    EXPECT_EQ(selector.changes, 1);
}

// Four taps lead to two writes: 9 to 10 and 10 to 9. The setValue calls made by the test itself
// leave no entry, because the selector, not setValue, calls the hook for a step.
TEST_F(ValueSelectorTest, MinusAndPlusWriteThroughTheBarsHookOnlyWhenTheValueMoves) {
    useTrack(true);
    auto* bar = new WritingBar(nullptr, 0, 10, false);
    // Owns the selector only; the bar is its child, so the test does not delete it.
    std::unique_ptr<ValueSelector> selector(ValueSelector::ValueSelectorWithBar(nullptr, bar, u"", u""));
    place(*selector, 300);
    bar->setValue(9, 0);
    const Point plus = middleOf(selector->plusButton());
    const Point minus = middleOf(selector->minusButton());
    testing::tap(*selector, plus);
    testing::tap(*selector, plus);  // at the maximum: nothing moves, nothing is written
    testing::tap(*selector, minus);
    bar->setValue(0, 0);
    testing::tap(*selector, minus);  // at the minimum
    using W = WritingBar::Write;
    EXPECT_EQ(bar->writes, (std::vector<W>{W{0, 9, 10}, W{0, 10, 9}}));
}

// Also pins the order of the part indices, and null just outside both ends of it.
TEST_F(ValueSelectorTest, DisablingReachesEveryPartButNotTheSelector) {
    useTrack(true);
    ValueSelector selector(nullptr, 0, 10, u"", u"", false);
    place(selector, 300);
    ASSERT_EQ(selector.partCount(), 5);
    EXPECT_EQ(selector.part(0), selector.minusButton());
    EXPECT_EQ(selector.part(1), selector.plusButton());
    EXPECT_EQ(selector.part(2), selector.trackBar());
    EXPECT_EQ(selector.part(3), selector.lowLabel());
    EXPECT_EQ(selector.part(4), selector.highLabel());
    EXPECT_EQ(selector.part(5), nullptr);
    EXPECT_EQ(selector.part(-1), nullptr);

    selector.setDisabled(true);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_TRUE(selector.part(i)->isDisabled()) << i;
    // The selector's setDisabled forwards to the parts and does not call the base method, so its
    // own flag stays clear.
    EXPECT_FALSE(selector.isDisabled());
    selector.setDisabled(false);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_FALSE(selector.part(i)->isDisabled()) << i;
}

TEST_F(ValueSelectorTest, ADestroyedSelectorNoLongerListensToItsBar) {
    useTrack(true);
    auto* bar = new TrackBar(nullptr, 0, 100, false);
    ValueSelector* made = ValueSelector::ValueSelectorWithBar(nullptr, bar, u"a", u"b");
    EXPECT_EQ(bar->parent(), made);
    // The one observer is the subscription made when the selector was built.
    EXPECT_EQ(bar->changedEvents().observerCount(TrackBarChanged::staticClassId()), 1);
    // Takes the bar out of the selector's children, so that it outlives the selector and its
    // observer count can still be read.
    made->removeChild(bar);
    delete made;
    EXPECT_EQ(bar->changedEvents().observerCount(TrackBarChanged::staticClassId()), 0);
    place(*bar, 220);
    testing::tap(*bar, {kX + 10, kY});  // announces to nobody
    // Without a parent the bar is the test's to delete.
    delete bar;
}

// Follows one caption through a press, a drag, a release, a value set by code and an explicit
// refresh. Only the announced changes and the explicit refresh may alter it.
TEST_F(ValueSelectorTest, TheSliderRowsCaptionFollowsThePointerOnly) {
    useTrack(true);
    Widget parent;
    auto* bar = new TrackBar(nullptr, 0, 100, true);
    auto* row = new RangeRow(&parent, bar, u"0", u"100");
    parent.setPosition({kX, kY});
    parent.setSize(Size{300, 300});

    EXPECT_EQ(row->parent(), &parent);
    EXPECT_EQ(row->trackBar(), bar);
    EXPECT_EQ(row->control(), row->selector());
    EXPECT_EQ(row->selector()->owner(), row);
    ASSERT_TRUE(row->hasCaption());
    EXPECT_EQ(row->captionPanel()->frame().scaled.base.id, img::kNpGroupBoxAltHeader.named.id);
    EXPECT_EQ(row->bodyPanel()->frame().scaled.base.id, img::kNpGroupBoxAltBody.named.id);
    // Building and laying out the row does not fill the caption.
    EXPECT_EQ(row->captionLabel()->text(), os::String());
    EXPECT_EQ(row->width(), 300);

    // A drag of the high thumb: the caption follows the values as they change.
    const Point high{bar->valueToPixel(0) + 10, bar->y() + 2};
    EXPECT_TRUE(testing::send(*row, UIEvent::kPress, high));
    EXPECT_EQ(bar->activeThumb(), 1);
    // The press is on the middle of the high thumb, so the value stays at 100 and there is no
    // change to show.
    EXPECT_EQ(row->captionLabel()->text(), os::String());
    // A first move of one pixel stays inside the tap area and starts the drag; a first move far
    // outside would cancel it.
    testing::send(*row, UIEvent::kDrag, {high.x - 1, high.y});
    testing::send(*row, UIEvent::kDrag, {high.x - 60, high.y});
    // Makes sure that the drag took effect. The caption is then compared with the bar's actual
    // value, as the exact number depends on the width the row leaves for the bar.
    ASSERT_LT(bar->highValue(), 100);
    EXPECT_EQ(row->captionLabel()->text(), os::String::format(u"0-%d", bar->highValue()));
    testing::send(*row, UIEvent::kRelease, {high.x - 60, high.y});
    const os::String dragged = row->captionLabel()->text();

    // Values set by code do not refresh it; refreshCaption does.
    bar->setValue(40, 0);
    // The low value is already 40 here, yet the caption still shows the 0 from the drag.
    EXPECT_EQ(row->captionLabel()->text(), dragged);
    row->refreshCaption();
    EXPECT_EQ(row->captionLabel()->text(), os::String::format(u"40-%d", bar->highValue()));

    row->setRangeTexts(u"low", u"high");
    EXPECT_EQ(row->selector()->lowLabel()->text(), os::String(u"low"));
    EXPECT_EQ(row->selector()->highLabel()->text(), os::String(u"high"));
}

// The tap on the bar runs the same caption refresh as above, but the base valueText returns an
// empty string, so the caption stays empty.
TEST_F(ValueSelectorTest, ThePlainSliderRowShowsNoValueText) {
    useTrack(true);
    Widget parent;
    auto* row = new SliderRow(&parent, new TrackBar(nullptr, 0, 10, false), u"", u"");
    parent.setSize(Size{300, 300});
    testing::tap(*row, {row->trackBar()->x() + 200, row->trackBar()->y() + 2});
    EXPECT_EQ(row->captionLabel()->text(), os::String());
    EXPECT_EQ(row->valueText(1, 2), os::String());
}

}  // namespace
}  // namespace ui
