// The scroll view on marker-bordered test pictures and a fake clock: layout
// and viewport, drag, keys, bar commands, flings, spring-back, the bar kinds
// and the indicator's hide timer, and the content that stacks its children.
#include "ui/lists/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/collections/List.h"
#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;
using testing::TestWidget;

namespace img = graphics::img;

// Installed as the skin's background colour and compared with recorded fills and with pixels read
// back; it is opaque, so a painted pixel holds exactly this value.
constexpr graphics::Color kBackground = 0xFF204060u;
// The row height behind the expected numbers: 6 rows make 300 pixels, which in a viewport of 100
// leave a range of 200, while 1 row is shorter than the viewport and leaves none.
constexpr std::int32_t kRow = 50;

// Timers that the test fires by hand.
class ManualTimers final : public Toolkit::Timers {
public:
    // Ids count up from 100 and are not reused, so a test can keep an old id and tell it from the
    // timer that replaced it.
    std::int32_t start(std::uint32_t periodMs, os::Functor* target) override {
        periods.push_back(periodMs);
        running.push_back(next);
        targets.push_back(target);
        return next++;
    }
    // Takes the id out of running alone; periods and targets keep their entries. An id that is not
    // running changes nothing.
    void kill(std::int32_t id) override {
        running.erase(std::remove(running.begin(), running.end(), id), running.end());
    }
    bool isRunning(std::int32_t id) const {
        return std::find(running.begin(), running.end(), id) != running.end();
    }

    // One entry for each start, killed timers included, so its size counts starts; running holds
    // just the live ids.
    std::vector<std::uint32_t> periods;
    std::vector<std::int32_t> running;
    std::vector<os::Functor*> targets;
    std::int32_t next = 100;
};

// Plain functions, because ScrollViewStyle stores bare function pointers.
std::int32_t fiveInset() { return 5; }
bool suppressed() { return true; }

// Puts the fake services in place, then lets a test build a view with makeView, feed it events
// with send and move time with paintAfter. Events enter at root_, so they are routed down to bars
// and rows as they would be in a window. Nothing moves by itself: a fling or spring-back advances
// at a paint after the clock has moved, and a timer expires when the test calls invoke. The
// helpers work on view_, so a test that builds its own view must assign it there first.
class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() : frames_(cache_), clock_(1000), scopedClock_(clock_) {
        application_.host().setScreenSize({640, 480}, true);
        application_.windowStack().push(&window_);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        Toolkit::setTimers(&timers_);
        // A size unit of one pixel, so sizes and speeds that scale with it can be read directly;
        // tests of the scaling set another unit.
        skin_.skin().setLogPixel(1);
        skin_.skin().setColour(ScrollView::kBackgroundColour, kBackground);
        // Buttons 12 x 10; a track whose content keeps one pixel at the top and the
        // bottom; a thumb of at least 6; the thin pair 4 pixels wide.
        for (const graphics::ImageSpec* button :
             {&img::kNpScrollTopButton, &img::kNpScrollTopButtonP, &img::kNpScrollTopButtonD,
              &img::kNpScrollBottomButton, &img::kNpScrollBottomButtonP, &img::kNpScrollBottomButtonD})
            // A button is drawn whole, so its picture is the bitmap with its marker border.
            cache_.add(button->named.id, NinePatchBuilder(10, 8).build());
        // A track picture 12 wide whose content is rows 1 to 6 of 8. In a bar 100 high the track
        // runs from 10 to 90 between the buttons, and the thumb moves within 11 to 89.
        NinePatchBuilder track(12, 8);
        track.stretchColumns(4, 4).stretchRows(3, 2).contentColumns(0, 12).contentRows(1, 6);
        cache_.add(img::kNpScrollBg.named.id, track.build());
        NinePatchBuilder thumb(10, 6);
        thumb.stretchColumns(4, 2).stretchRows(2, 2);
        cache_.add(img::kNpScrollBar.named.id, thumb.build());
        cache_.add(img::kNpScrollBarP.named.id, thumb.build());
        NinePatchBuilder thin(4, 8);
        thin.stretchColumns(1, 2).stretchRows(3, 2);
        cache_.add(img::kNpScrollBgThin.named.id, thin.build());
        // The picture's height of 5 is the shortest thin thumb.
        NinePatchBuilder thinBar(4, 5);
        thinBar.stretchColumns(1, 2).stretchRows(2, 1);
        cache_.add(img::kNpScrollBarThin.named.id, thinBar.build());
        // The setting is global, so its old value is kept for the destructor. It is turned on
        // before any view exists, because the view picks its kind of bar from it; a test that
        // wants the indicator turns it off before makeView.
        savedSetting_ = settings::Settings::instance().ShowScrollBar.get();
        settings::Settings::instance().ShowScrollBar.set(true);
        root_.setSize({200, 300});
    }
    // The body runs before the members are destroyed, so the global pointers to cache_, timers_
    // and frames_ are cleared while those objects still exist.
    ~ScrollViewTest() override {
        settings::Settings::instance().ShowScrollBar.set(savedSetting_);
        ScrollViewStyle::setBottomInset(nullptr);
        ScrollViewStyle::setBackgroundSuppressed(nullptr);
        Toolkit::setTimers(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        application_.windowStack().clear();
    }

    // A view of 200 x height at the origin whose content stacks rows of 50.
    ScrollView* makeView(std::int32_t rows, std::int32_t height = 100) {
        // The view built before stays below root_ unless the test deletes it; view_ then points to
        // the new one.
        view_ = new ScrollView(&root_, true, false);
        // The constructor makes this the view's content, so no setContent call follows.
        auto* content = new ScrollContent(view_, false);
        for (std::int32_t i = 0; i < rows; ++i) {
            auto* row = new TestWidget(content, "row" + std::to_string(i), &log_);
            row->keptSize.height = kRow;
            // Rows are appended, also across calls. A test that deletes a view and builds another
            // must clear rows_, or the indexes lead to rows of the deleted view.
            rows_.push_back(row);
        }
        // The size comes last, so that the layout it causes already finds all the rows; rows added
        // later need another setSize.
        view_->setSize({200, height});
        return view_;
    }

    // Changes the setting and then calls the listener method directly with the list of changed
    // settings. view_ must be set.
    void setShowScrollBar(bool on) {
        settings::Settings& all = settings::Settings::instance();
        all.ShowScrollBar.set(on);
        os::List<os::Setting*> changed;
        changed.pushBack(&all.ShowScrollBar);
        view_->settingsChanged(changed);
    }

    void send(std::int32_t type, Point at) {
        UIEvent event(type, at);
        // A drag carries its present point in current, apart from the point given to the
        // constructor; here both are the same.
        if (type == UIEvent::kDrag) event.current = at;
        Widget::offerEvent(&root_, event);
        // The ids are replaced at each call, so lastCommands_ tells what the latest event posted
        // and nothing about earlier ones. They are copied because the event ends with this
        // function.
        lastCommands_.clear();
        for (std::uint32_t i = 0; i < event.commands.size(); ++i)
            lastCommands_.push_back(event.commands[i]->id);
    }

    void paintAfter(std::uint32_t ms) {
        // The clock moves first, so that this paint sees the elapsed time and takes the scroller's
        // steps for it.
        clock_.advance(ms);
        view_->paint(canvas_);
    }

    // Null when the view has the other kind of bar, so a null check on this or on indicator()
    // tells which kind is in place. A bar replaced by the view leaves older pointers stale; ask
    // again after a change.
    ButtonScrollBar* buttons() const { return dynamic_cast<ButtonScrollBar*>(view_->scrollBar()); }
    ScrollIndicator* indicator() const { return dynamic_cast<ScrollIndicator*>(view_->scrollBar()); }
    bool logged(const std::string& entry) const {
        return std::find(log_.begin(), log_.end(), entry) != log_.end();
    }

    app::testing::TestApplication application_;
    std::vector<std::string> windowLog_;
    app::testing::RecordingWindow window_{"w", windowLog_};
    graphics::testing::ScopedSkin skin_;
    // Declared before frames_, which is constructed from it; clock_ stands before scopedClock_ for
    // the same reason.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    ManualTimers timers_;
    os::ManualTickSource clock_;
    os::ScopedTickSource scopedClock_;
    RecordingCanvas canvas_;
    bool savedSetting_ = true;
    // Rows are given its address, so it is declared before root_ and is destroyed after it.
    TestWidget::Log log_;
    Widget root_;
    ScrollView* view_ = nullptr;
    std::vector<TestWidget*> rows_;
    std::vector<std::int32_t> lastCommands_;
};

// --- Layout and viewport ---------------------------------------------------------------

TEST_F(ScrollViewTest, LayoutPlacesContentAndButtonBarAndSetsTheRange) {
    makeView(6);
    ASSERT_NE(buttons(), nullptr);
    EXPECT_EQ(view_->viewport(), Rect(0, 0, 200, 100));
    EXPECT_FALSE(buttons()->isHidden());
    // The bar is 12 wide like its buttons and ends at the view's right edge: 200 - 12 = 188.
    EXPECT_EQ(buttons()->bounds(), Rect(188, 0, 200, 100));
    // The visible button bar narrows the content.
    EXPECT_EQ(view_->content()->bounds(), Rect(0, 0, 188, 300));
    EXPECT_EQ(rows_[2]->bounds(), Rect(0, 100, 188, 150));
    EXPECT_EQ(buttons()->minimum(), 0);
    EXPECT_EQ(buttons()->maximum(), 200);
    EXPECT_EQ(buttons()->page(), 100);
    // An arrow button is disabled at the end it points to: up at 0, down at the maximum of 200.
    EXPECT_TRUE(buttons()->upButton()->isDisabled());
    EXPECT_FALSE(buttons()->downButton()->isDisabled());
    view_->scrollTo(200);
    EXPECT_FALSE(buttons()->upButton()->isDisabled());
    EXPECT_TRUE(buttons()->downButton()->isDisabled());
    // Scrolling moves the content itself: at position 200 the first row, laid out at 0, stands at
    // -200.
    EXPECT_EQ(rows_[0]->y(), -200);
}

TEST_F(ScrollViewTest, TheViewAndItsContentFillASizedParent) {
    // The view is made without a parent and sized by the box, not by a setSize of its own.
    VBox box(nullptr, 0, Widget::kFillBoth);
    auto* view = new ScrollView(nullptr, true, false);
    auto* content = new ScrollContent(view, false);
    new TestWidget(content, "row", &log_);
    box.addWidget(view, 0);
    box.setSize({300, 200});
    EXPECT_EQ(view->bounds(), Rect(0, 0, 300, 200)) << "the view takes the parent's whole area";
    // A visible bar would have taken 12 pixels off this width.
    EXPECT_EQ(content->width(), 300) << "the content spans the viewport";
}

TEST_F(ScrollViewTest, ABarCommandMovesOnlyTheViewWhoseBarPostedIt) {
    // An inner view of 188 x 80 with 300 pixels of rows, first in an outer
    // view's content; the outer view scrolls too.
    makeView(0);
    // The outer content starts empty, so the inner view becomes its first child and lies at the
    // top.
    auto* outerContent = view_->content();
    auto* inner = new ScrollView(outerContent, true, false);
    auto* innerContent = new ScrollContent(inner, false);
    for (std::int32_t i = 0; i < 6; ++i)
        (new TestWidget(innerContent, "in" + std::to_string(i), &log_))->keptSize.height = kRow;
    // 188 is the width the outer content gets beside its own bar, so the outer layout leaves the
    // inner view's width as it is.
    inner->setSize({188, 80});
    for (std::int32_t i = 0; i < 4; ++i)
        (new TestWidget(outerContent, "out" + std::to_string(i), &log_))->keptSize.height = kRow;
    // Sized again after the rows were added: the outer content is now 80 + 4 * 50 = 280 high in a
    // viewport of 100, which makes the outer view scroll too.
    view_->setSize({200, 100});
    ASSERT_EQ(inner->bounds(), Rect(0, 0, 188, 80));
    ASSERT_TRUE(view_->scrollBar()->isScrollable());
    auto* innerBar = dynamic_cast<ButtonScrollBar*>(inner->scrollBar());
    ASSERT_NE(innerBar, nullptr);
    // The middle of the inner bar, which spans 176 to 188, just left of the outer bar.
    const std::int32_t barX = (innerBar->bounds().x0 + innerBar->bounds().x1) / 2;

    // The inner thumb: value commands.
    send(UIEvent::kPress, {barX, 20});
    ASSERT_EQ(innerBar->zone(), ButtonScrollBar::kThumb);
    send(UIEvent::kDrag, {barX, 33});
    EXPECT_EQ(lastCommands_, std::vector<std::int32_t>{ScrollView::kScrollToCommand});
    EXPECT_GT(inner->scrollPosition(), 0);
    EXPECT_EQ(view_->scrollPosition(), 0) << "the outer view ignores the inner bar's value";
    send(UIEvent::kRelease, {barX, 33});

    // The inner down arrow: page commands.
    const std::int32_t before = inner->scrollPosition();
    // The inner view ends at 80 and its down button takes the last 10 pixels, so 75 lies on it.
    send(UIEvent::kClick, {barX, 75});
    EXPECT_EQ(lastCommands_, std::vector<std::int32_t>{ScrollView::kPageCommand});
    EXPECT_GT(inner->scrollPosition(), before);
    EXPECT_EQ(view_->scrollPosition(), 0) << "the outer view ignores the inner bar's pages";

    // The outer bar still drives the outer view.
    send(UIEvent::kPress, {194, 60});
    EXPECT_GT(view_->scrollPosition(), 0);
}

TEST_F(ScrollViewTest, ContentShorterThanTheViewportHidesTheBarAndDoesNotDrag) {
    makeView(1);
    EXPECT_TRUE(view_->scrollBar()->isHidden());
    EXPECT_FALSE(view_->scrollBar()->isScrollable());
    // Content of 50 in a viewport of 100 gives 50 - 100 = -50. Passed on as the maximum, it would
    // be swapped with 0 by setRange into the range -50 to 0, so the view has to hand over 0
    // instead.
    EXPECT_EQ(view_->scrollBar()->maximum(), 0)
        << "an empty range is not turned around into a scrollable one";
    EXPECT_EQ(view_->content()->width(), 200);
    send(UIEvent::kPress, {50, 40});
    send(UIEvent::kDrag, {50, 10});
    EXPECT_EQ(view_->scrollPosition(), 0);
}

TEST_F(ScrollViewTest, TheViewportIsTheLargestUncoveredSlabLessTheBottomInset) {
    ScrollViewStyle::setBottomInset(&fiveInset);
    view_ = new ScrollView(&root_, true, false);
    auto* content = new ScrollContent(view_, false);
    new TestWidget(content, "row", &log_);
    // Drawn above the view: a bar over its top 30 pixels.
    auto* cover = new TestWidget(&root_, "cover", &log_);
    cover->setPosition({0, 0});
    cover->setSize({200, 30});
    view_->setSize({200, 100});
    // The part below the cover is 30 to 100; the inset of 5 is then taken off its bottom.
    EXPECT_EQ(view_->viewport(), Rect(0, 30, 200, 95));
    EXPECT_EQ(view_->content()->y(), 30);
    // The bar starts at the viewport's top, not at the view's, so that the cover does not hide its
    // up button.
    EXPECT_EQ(view_->scrollBarPosition(), (Point{188, 30}));

    // Covered whole: the old viewport stays.
    cover->setSize({200, 100});
    view_->layout();
    EXPECT_EQ(view_->viewport(), Rect(0, 30, 200, 95));
}

TEST(ScrollViewSlabs, TheLargestSlabWinsWithSidesAtHalfAndTiesAboveLeftBelowRight) {
    const Rect bounds(0, 0, 100, 100);
    struct Case {
        const char* what;
        std::vector<Rect> covering;
        Rect expected;
    };
    // The score of a slab is its height above or below the rectangle, but half its width at the
    // left or right. With (50, 0, 100, 75) the left slab scores 50 / 2 = 25 and the one below 100
    // - 75 = 25; the tie goes to the left, which comes earlier in the order above, left, below,
    // right.
    const Case cases[] = {
        {"nothing covers", {}, bounds},
        {"outside", {Rect(100, 0, 150, 100)}, bounds},
        {"a strip on top leaves the part below", {Rect(-10, -10, 110, 20)}, Rect(0, 20, 100, 100)},
        {"a strip at the bottom leaves the part above", {Rect(0, 70, 100, 100)}, Rect(0, 0, 100, 70)},
        {"a column on the left leaves the right", {Rect(0, 0, 30, 100)}, Rect(30, 0, 100, 100)},
        {"a column on the right leaves the left", {Rect(60, 0, 100, 100)}, Rect(0, 0, 60, 100)},
        {"a centred box: above ties below and wins", {Rect(40, 40, 60, 60)}, Rect(0, 0, 100, 40)},
        {"a centred column: left ties right and wins", {Rect(40, 0, 60, 100)}, Rect(0, 0, 40, 100)},
        {"left ties below and wins", {Rect(50, 0, 100, 75)}, Rect(0, 0, 50, 100)},
        // Side slabs count half: 60 wide beside beats 40 high below only when 60/2 > 40.
        {"a side slab counts half", {Rect(0, 0, 40, 60)}, Rect(0, 60, 100, 100)},
        {"each rectangle cuts what the one before left",
         {Rect(0, 0, 100, 20), Rect(0, 80, 100, 100)},
         Rect(0, 20, 100, 80)},
    };
    for (const Case& c : cases) {
        os::Vector<Rect> covering;
        for (const Rect& r : c.covering) covering.pushBack(r);
        EXPECT_EQ(ScrollView::largestFreeSlab(bounds, covering), c.expected) << c.what;
    }
}

// --- Positions -----------------------------------------------------------------------------

TEST_F(ScrollViewTest, OverscrollIsTheDistanceBackIntoRange) {
    struct Case {
        std::int32_t rows, position, expected;
    };
    // The result is what must be added to the position. With 6 rows the range is 0 to 200, so 250
    // needs -50; with 1 row the range is just 0, so both 10 and -10 are out of it.
    const Case cases[] = {
        {6, 0, 0}, {6, 200, 0}, {6, -30, 30}, {6, 250, -50}, {1, 0, 0}, {1, 10, -10}, {1, -10, 10},
    };
    for (const Case& c : cases) {
        makeView(c.rows);
        // scrollTo does not clamp and no paint follows, so the position out of range is still
        // there when overscroll is asked for.
        view_->scrollTo(c.position);
        EXPECT_EQ(view_->overscroll(), c.expected) << c.rows << " rows at " << c.position;
        delete view_;
        // The deleted view's rows are gone, so the pointers to them are dropped before the next
        // makeView.
        rows_.clear();
    }
    view_ = nullptr;
}

TEST_F(ScrollViewTest, MakingAWidgetVisibleScrollsItHalfItsHeightInside) {
    makeView(6);
    struct Case {
        const char* what;
        std::int32_t start, row, expected;
    };
    // Row 3 ends at 200 in the content and is brought to 100 - 25 = 75 in the viewport: 200 - 75 =
    // 125. Row 0 starts at 0 and is brought to 25, which gives -25; the result is not clamped, and
    // a later paint springs it back.
    const Case cases[] = {
        {"already in sight", 0, 1, 0},
        {"below: its bottom comes to half a row above the viewport's", 0, 3, 125},
        {"above: its top comes to half a row below the viewport's", 100, 0, -25},
        {"partly above", 60, 1, 25},
    };
    for (const Case& c : cases) {
        view_->scrollTo(c.start);
        view_->makeVisible(rows_[static_cast<std::size_t>(c.row)]);
        EXPECT_EQ(view_->scrollPosition(), c.expected) << c.what;
    }
    // It has no parent, so it is not inside the view, and the request must change nothing.
    TestWidget outsider(nullptr, "outsider");
    view_->scrollTo(40);
    view_->makeVisible(&outsider);
    EXPECT_EQ(view_->scrollPosition(), 40);

    // The focus arriving inside does the same.
    rows_[4]->focusable = true;
    root_.joinFocusChain(rows_[4]);
    ASSERT_TRUE(root_.setFocus(rows_[4]));
    // Back to 0 after setFocus, so that the position checked below can come from the offered event
    // alone.
    view_->scrollTo(0);
    UIEvent focus(UIEvent::kFocusIn);
    focus.target = rows_[4];
    Widget::offerEvent(&root_, focus);
    // Row 4 ends at 250, and its bottom goes to 75 like that of row 3 above: 250 - 75 = 175.
    EXPECT_EQ(view_->scrollPosition(), 175);
}

// --- Pointer and keys -------------------------------------------------------------------------

TEST_F(ScrollViewTest, DraggingScrollsWithoutClampingAndTheReleaseSpringsBack) {
    makeView(6);
    send(UIEvent::kPress, {50, 50});
    send(UIEvent::kDrag, {50, 20});
    EXPECT_EQ(view_->scrollPosition(), 30);
    EXPECT_EQ(lastCommands_, std::vector<std::int32_t>{ScrollView::kScrolledCommand});
    send(UIEvent::kDrag, {50, 90});
    // Each drag counts from the point before it, not from the press: 20 to 90 is 70 downwards, and
    // 30 - 70 = -40.
    EXPECT_EQ(view_->scrollPosition(), -40) << "a drag may pull past the top";
    // While the pointer holds the view nothing springs back.
    root_.setCapture(rows_[0]);
    paintAfter(10);
    EXPECT_FALSE(view_->scroller().isRunning());
    root_.setCapture(nullptr);
    paintAfter(10);
    EXPECT_TRUE(view_->scroller().isRunning());
    // A hundredth of the distance, 40 / 100, with the size unit of 1. The velocity is a magnitude;
    // isNegative tells that the position is past the top, and the limit is the whole way back.
    EXPECT_FLOAT_EQ(view_->scroller().velocity(), 0.4f);
    EXPECT_TRUE(view_->scroller().isNegative());
    EXPECT_EQ(view_->scroller().limit(), 40u);
}

TEST_F(ScrollViewTest, ADragOverTheBarDoesNotScrollTheContent) {
    makeView(6);
    send(UIEvent::kPress, {194, 5});  // the up button
    send(UIEvent::kDrag, {194, 60});
    // From 60 to 20 is 40 pixels upwards, which would scroll by 40 if the press had been on a row.
    send(UIEvent::kDrag, {194, 20});
    EXPECT_EQ(view_->scrollPosition(), 0);
    EXPECT_TRUE(lastCommands_.empty());
}

TEST_F(ScrollViewTest, TheThumbDragsTheValueAndTheTrackBesideItPages) {
    makeView(6);
    // Track content 11..89 (78 pixels); thumb max(78 * 100 / 300, 6) = 26, room 52.
    std::int32_t length = 0, offset = 0;
    buttons()->thumbGeometry(length, offset);
    EXPECT_EQ(length, 26);
    EXPECT_EQ(offset, 0);
    // The thumb covers 11 to 37 at value 0. The drag is measured from this press point, so the
    // thumb does not jump to the pointer.
    send(UIEvent::kPress, {194, 20});
    EXPECT_EQ(buttons()->zone(), ButtonScrollBar::kThumb);
    send(UIEvent::kDrag, {194, 33});
    EXPECT_EQ(lastCommands_, std::vector<std::int32_t>{ScrollView::kScrollToCommand});
    EXPECT_EQ(view_->scrollPosition(), 50);  // 13 * 200 / 52
    // 79 pixels from the press would give 79 * 200 / 52 = 303; the value is held at the maximum.
    send(UIEvent::kDrag, {194, 99});
    EXPECT_EQ(view_->scrollPosition(), 200) << "the thumb stops at the end of the track";
    // Ends the thumb's press, so that the next press chooses its zone afresh.
    send(UIEvent::kRelease, {194, 99});

    view_->scrollTo(0);
    // With the value back at 0 the thumb ends at 37, so 60 is below it. The press itself pages,
    // and each hold pages again.
    send(UIEvent::kPress, {194, 60});
    EXPECT_EQ(buttons()->zone(), ButtonScrollBar::kBelow);
    EXPECT_EQ(view_->scrollPosition(), 100);
    send(UIEvent::kHold, {194, 60});
    EXPECT_EQ(view_->scrollPosition(), 200);
    send(UIEvent::kHold, {194, 60});
    EXPECT_EQ(view_->scrollPosition(), 200) << "a page past the end is pulled back into range";
    send(UIEvent::kRelease, {194, 60});
    // At 200 the thumb has moved by its whole room of 52 and covers 63 to 89, so 12 is now above
    // it.
    send(UIEvent::kPress, {194, 12});
    EXPECT_EQ(buttons()->zone(), ButtonScrollBar::kAbove);
    EXPECT_EQ(view_->scrollPosition(), 100);
}

TEST_F(ScrollViewTest, TheArrowButtonsAndKeysPageByTheViewportOrThePageStep) {
    makeView(6);
    send(UIEvent::kClick, {194, 95});
    EXPECT_EQ(lastCommands_, std::vector<std::int32_t>{ScrollView::kPageCommand});
    EXPECT_EQ(view_->scrollPosition(), 100);
    send(UIEvent::kClick, {194, 5});
    EXPECT_EQ(view_->scrollPosition(), 0);

    UIEvent down(UIEvent::kKey);
    // The key code goes into the high byte of the key word, hence the shift by 8.
    down.key = static_cast<std::uint16_t>(ScrollView::kKeyDown << 8);
    Widget::offerEvent(&root_, down);
    EXPECT_TRUE(down.handled);
    EXPECT_EQ(view_->scrollPosition(), 100);
    ASSERT_EQ(down.commands.size(), 1u);
    EXPECT_EQ(down.commands[0]->id, ScrollView::kScrolledCommand);
    // From here a page is 30 pixels instead of the viewport's 100, so the up key leads from 100 to
    // 70.
    view_->setPageStep(30);
    UIEvent up(UIEvent::kKey);
    up.key = static_cast<std::uint16_t>(ScrollView::kKeyUp << 8);
    Widget::offerEvent(&root_, up);
    EXPECT_EQ(view_->scrollPosition(), 70);

    // A view that ignores the arrows leaves them alone.
    auto* other = new ScrollView(&root_, false, true);
    auto* content = new ScrollContent(other, false);
    new TestWidget(content, "x");
    other->setSize({200, 100});
    UIEvent ignored(UIEvent::kKey);
    ignored.key = static_cast<std::uint16_t>(ScrollView::kKeyDown << 8);
    // Aimed at the second view, which refuses arrow keys; the event must come back unhandled and
    // must not reach view_ either.
    ignored.target = other;
    Widget::offerEvent(&root_, ignored);
    EXPECT_FALSE(ignored.handled);
    EXPECT_EQ(view_->scrollPosition(), 70) << "a key meant for another view is left alone";
}

// --- Flings and spring-back ------------------------------------------------------------------

TEST_F(ScrollViewTest, AFlingMovesThePositionAtPaintAndATapStopsItWithoutAClick) {
    makeView(6);
    // The row must take clicks, or its missing onClick below would prove nothing.
    rows_[1]->handles = TestWidget::bit(UIEvent::kClick);
    UIEvent fling(UIEvent::kFling, {50, 50});
    fling.velocityY = -2.0f;  // the finger went up: the content follows it
    Widget::offerEvent(&root_, fling);
    EXPECT_TRUE(fling.handled);
    ASSERT_TRUE(view_->scroller().isRunning());
    // Counts the animations registered with the window: 1 while the fling runs, 0 again once it
    // has stopped.
    EXPECT_EQ(window_.animations, 1);
    paintAfter(10);
    EXPECT_EQ(view_->scrollPosition(), 20);
    paintAfter(10);
    // The first step rounds 19.8 to 20 and keeps -0.2, so the second moves by 19.602 - 0.2, which
    // rounds to 19. Without the carried remainder the position would be 40.
    EXPECT_EQ(view_->scrollPosition(), 39);  // 19.8 + 19.602, the remainder carried

    // The tap that stops the fling: press, release, click.
    send(UIEvent::kPress, {50, 60});
    EXPECT_FALSE(view_->scroller().isRunning());
    EXPECT_EQ(window_.animations, 0);
    send(UIEvent::kRelease, {50, 60});
    log_.clear();
    send(UIEvent::kClick, {50, 60});
    EXPECT_FALSE(logged("row1.onClick"));
    // The next tap clicks.
    send(UIEvent::kPress, {50, 60});
    send(UIEvent::kRelease, {50, 60});
    send(UIEvent::kClick, {50, 60});
    EXPECT_TRUE(logged("row1.onClick"));
}

TEST_F(ScrollViewTest, NoFlingOnTheBarOrWithoutRange) {
    makeView(6);
    UIEvent onBar(UIEvent::kFling, {194, 50});
    onBar.velocityY = 2.0f;
    Widget::offerEvent(&root_, onBar);
    // The view takes the fling although it starts no motion, so nobody else acts on it.
    EXPECT_TRUE(onBar.handled);
    EXPECT_FALSE(view_->scroller().isRunning());
    // This view and its rows go first, so the short content is tested without the scrollable view
    // beside it.
    delete view_;
    rows_.clear();
    makeView(1);
    UIEvent shortContent(UIEvent::kFling, {50, 50});
    shortContent.velocityY = 2.0f;
    Widget::offerEvent(&root_, shortContent);
    EXPECT_FALSE(view_->scroller().isRunning());
}

TEST_F(ScrollViewTest, PulledPastTheTopItSpringsBackToExactlyZero) {
    makeView(6);
    view_->scrollTo(-30);
    // This paint finds the position out of range and starts the motion; the paints in the loop
    // carry it out.
    view_->paint(canvas_);
    ASSERT_TRUE(view_->scroller().isRunning());
    EXPECT_FLOAT_EQ(view_->scroller().velocity(), 0.3f);
    // The limit equals the distance to the range, which lets the motion end on 0 exactly instead
    // of running past it.
    EXPECT_EQ(view_->scroller().limit(), 30u);
    std::int32_t previous = view_->scrollPosition();
    // The bound of 100 steps lets the test fail instead of hanging if the motion does not end.
    for (int i = 0; i < 100 && view_->scroller().isRunning(); ++i) {
        paintAfter(10);
        EXPECT_GE(view_->scrollPosition(), previous);
        EXPECT_LE(view_->scrollPosition(), 0);
        previous = view_->scrollPosition();
    }
    EXPECT_FALSE(view_->scroller().isRunning());
    EXPECT_EQ(view_->scrollPosition(), 0);
    EXPECT_EQ(window_.animations, 0);
}

TEST_F(ScrollViewTest, SpringBackSpeedIsCappedAtTwoAndFloorsAtATenth) {
    makeView(6);
    struct Case {
        std::int32_t unit, position;
        float velocity;
        bool negative;
        std::uint32_t limit;
    };
    // The speed is distance / 100 times the size unit, then held between the floor and the cap:
    // 205 is 5 past 200, which gives 0.05 and is raised to 0.1, while 20 past the top at unit 3
    // gives 0.2 * 3 = 0.6.
    const Case cases[] = {
        {1, 700, 2.0f, false, 500},  // 500 past the bottom: 5.0 capped
        {1, 205, 0.1f, false, 5},    // 0.05 raised
        {3, -20, 0.6f, true, 20},    // the size unit scales it
    };
    for (const Case& c : cases) {
        skin_.skin().setLogPixel(static_cast<std::uint8_t>(c.unit));
        // Ends the motion of the case before, so that the paint below starts a new one from this
        // case's position.
        view_->scroller().stop();
        view_->scrollTo(c.position);
        view_->paint(canvas_);
        EXPECT_FLOAT_EQ(view_->scroller().velocity(), c.velocity) << c.position;
        EXPECT_EQ(view_->scroller().isNegative(), c.negative) << c.position;
        EXPECT_EQ(view_->scroller().limit(), c.limit) << c.position;
    }
    // The last case left the view at -20 with its motion running; no further paint is needed to
    // bring it to 0.
    view_->stopAnimation();
    EXPECT_FALSE(view_->scroller().isRunning());
    EXPECT_EQ(view_->scrollPosition(), 0) << "stopping puts the position back at once";
}

// --- Bar kinds ---------------------------------------------------------------------------------

TEST_F(ScrollViewTest, TheSettingChoosesTheBarKind) {
    makeView(6);
    ASSERT_NE(buttons(), nullptr);
    setShowScrollBar(false);
    ASSERT_NE(indicator(), nullptr);
    // Compare the popup test, where an indicator does narrow the content because the setting is
    // on.
    EXPECT_EQ(view_->content()->width(), 200) << "the indicator does not narrow the content";
    EXPECT_EQ(indicator()->bounds(), Rect(196, 0, 200, 100));
    setShowScrollBar(true);
    ASSERT_NE(buttons(), nullptr);
    EXPECT_EQ(view_->content()->width(), 188);
}

TEST_F(ScrollViewTest, AViewTooShortForTheButtonsShowsTheIndicatorUntilItGrows) {
    // Buttons 2 x 10 and a thumb of 6: the track must be taller than 6.
    makeView(6, 27);
    ASSERT_NE(buttons(), nullptr);
    view_->setSize({200, 26});
    ASSERT_NE(indicator(), nullptr);
    // The view has to remember the height the button bar needs; with the indicator in place there
    // are no buttons to ask.
    view_->setSize({200, 26});
    ASSERT_NE(indicator(), nullptr) << "the same size does not switch back";
    view_->setSize({200, 27});
    ASSERT_NE(buttons(), nullptr);
    EXPECT_FALSE(buttons()->isHidden());
}

TEST_F(ScrollViewTest, TheIndicatorShowsOnEachMoveAndHidesHalfASecondAfterTheLast) {
    settings::Settings::instance().ShowScrollBar.set(false);
    makeView(6);
    ASSERT_NE(indicator(), nullptr);
    ScrollIndicator* bar = indicator();
    // Becoming scrollable showed it and started the timer.
    EXPECT_FALSE(bar->isHidden());
    // Setting up the range during the layout starts one timer, not one for each call that reaches
    // the bar.
    ASSERT_EQ(timers_.periods.size(), 1u);
    EXPECT_EQ(timers_.periods[0], 500u);
    EXPECT_EQ(timers_.targets[0], bar);
    // Stands for the timer's expiry; the id must be that of the running timer for the bar to hide.
    bar->invoke(bar->hideTimer(), 0);
    EXPECT_TRUE(bar->isHidden());
    // -1 means that no timer runs. The expired one is also killed, or it would go on firing each
    // period.
    EXPECT_EQ(bar->hideTimer(), -1);
    EXPECT_TRUE(timers_.running.empty());

    view_->scrollTo(10);
    EXPECT_FALSE(bar->isHidden());
    // Kept to play an expiry that arrives late, after the next move has replaced this timer.
    const std::int32_t first = bar->hideTimer();
    view_->scrollTo(20);
    EXPECT_FALSE(timers_.isRunning(first)) << "each move restarts the timer";
    bar->invoke(first, 0);
    EXPECT_FALSE(bar->isHidden()) << "a stale expiry is ignored";
    // The bar already has this value, so the timer running since the move to 20 stays the sole
    // one.
    view_->scrollTo(20);
    EXPECT_EQ(timers_.running.size(), 1u) << "no move, no restart";
    bar->invoke(bar->hideTimer(), 0);
    EXPECT_TRUE(bar->isHidden());

    // Thumb: max(100 * 100 / 300, 5) = 33 at (100 - 33) * 20 / 200 = 6.
    std::int32_t length = 0, offset = 0;
    bar->thumbGeometry(100, length, offset);
    EXPECT_EQ(length, 33);
    // 67 * 20 / 200 is 6.7; the division drops the fraction.
    EXPECT_EQ(offset, 6);
}

TEST_F(ScrollViewTest, AnIndicatorWithNothingToScrollStaysHidden) {
    settings::Settings::instance().ShowScrollBar.set(false);
    makeView(1);
    // The view accepts -20 as a position, but the range is empty, so the move must neither show
    // the bar nor start a timer.
    view_->scrollTo(-20);
    EXPECT_TRUE(view_->scrollBar()->isHidden());
    EXPECT_TRUE(timers_.running.empty());
}

TEST(ScrollBarRange, RangeSwapsClampsAndKeepsAPage) {
    Widget root;
    ScrollBar bar(&root);
    // The range is still 0 to 0, so this is stored as 0.
    bar.setValue(50);
    // Reversed ends are swapped to 0 and 10, and the page of 0 is raised to 1.
    bar.setRange(10, 0, 0);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 10);
    EXPECT_EQ(bar.page(), 1);
    EXPECT_TRUE(bar.isScrollable());
    bar.setValue(50);
    EXPECT_EQ(bar.value(), 10);
    bar.setValue(-5);
    EXPECT_EQ(bar.value(), 0);
    // An empty range at 5: it cannot be scrolled, yet the value of 0 is still pulled up to 5.
    bar.setRange(5, 5, 3);
    EXPECT_FALSE(bar.isScrollable());
    EXPECT_EQ(bar.value(), 5);
    // The bar is a local variable, so it is taken out of root before either of them is destroyed.
    root.removeChild(&bar);
}

// --- Variants, content and painting ---------------------------------------------------------------

TEST_F(ScrollViewTest, ThePopupFormHasAFixedWidthAndGrowsToItsMaximumWithTheIndicator) {
    ScrollViewStyle::setBottomInset(&fiveInset);
    auto* popup = new PopupScrollView(&root_, 150, 120);
    view_ = popup;
    auto* content = new ScrollContent(popup, false);
    auto* row = new TestWidget(content, "a");
    row->keptSize.height = kRow;
    popup->setSize({999, 999});
    // Neither number of the request counts: the width is the fixed 150 and the height is one row
    // and the inset, 50 + 5.
    EXPECT_EQ(popup->size(), (Size{150, 55}));
    EXPECT_NE(indicator(), nullptr) << "whatever the setting";
    for (int i = 0; i < 3; ++i) (new TestWidget(content, "b"))->keptSize.height = kRow;
    popup->setSize({0, 0});
    // Four rows and the inset would need 205, so the maximum of 120 holds and the content becomes
    // scrollable.
    EXPECT_EQ(popup->size(), (Size{150, 120}));
    // With the setting on, a visible bar of any kind narrows the content.
    EXPECT_EQ(content->width(), 146);

    delete content;
    EXPECT_EQ(popup->content(), nullptr) << "content deleted elsewhere is forgotten";
    // A view without content must still paint.
    popup->paint(canvas_);

    auto* inner = new TestWidget(nullptr, "inner");
    auto* fixed = new FixedContentScrollView(&root_, inner);
    EXPECT_EQ(fixed->content(), inner);
    // indicator() looks at view_, so it has to point to the new view.
    view_ = fixed;
    EXPECT_NE(indicator(), nullptr);
}

TEST_F(ScrollViewTest, ContentStacksVisibleChildrenWithinItsMargins) {
    skin_.skin().setLogPixel(2);
    // Without a view the content stands alone, so its layout can be checked without a viewport or
    // a bar.
    ScrollContent content(nullptr, true);
    auto* a = new TestWidget(&content, "a");
    a->keptSize.height = 30;
    auto* hidden = new TestWidget(&content, "hidden");
    hidden->keptSize.height = 99;
    hidden->setHidden(true);
    auto* b = new TestWidget(&content, "b");
    b->keptSize.height = 40;
    content.setPosition({10, 20});
    // The height of 0 is not kept: the layout sets it from the stacked children.
    content.setSize({100, 0});
    // The margin is 4 * 2 = 8 on each side, so a spans 10 + 8 to 110 - 8. The hidden child takes
    // no room, and b starts where a ends.
    EXPECT_EQ(a->bounds(), Rect(18, 28, 102, 58));
    EXPECT_EQ(b->bounds(), Rect(18, 58, 102, 98));
    EXPECT_EQ(content.height(), 86);  // 30 + 40 and 8 above and below
}

TEST_F(ScrollViewTest, PaintFillsTheBackgroundUnlessTheSkinSuppressesIt) {
    makeView(6);
    view_->paint(canvas_);
    std::vector<RecordingCanvas::Call> fills = canvas_.callsOf("fill");
    ASSERT_FALSE(fills.empty());
    // The background has to be the first fill, since anything filled before it would be painted
    // over.
    EXPECT_EQ(fills[0].rect, Rect(0, 0, 200, 100));
    EXPECT_EQ(fills[0].colour, kBackground);
    // Empties the record, so the check below sees the second paint alone.
    canvas_.take();
    ScrollViewStyle::setBackgroundSuppressed(&suppressed);
    view_->paint(canvas_);
    for (const RecordingCanvas::Call& call : canvas_.callsOf("fill"))
        EXPECT_NE(call.rect, Rect(0, 0, 200, 100));
    EXPECT_EQ(canvas_.getClip(), Rect(0, 0, 800, 480)) << "the clip is put back";
}

// A view with the button bar beside one with the indicator, drawn for real for a
// person to look at.
TEST_F(ScrollViewTest, SavesBothBarKindsDrawnForALook) {
    constexpr graphics::Color kButton = 0xFF3060C0u, kTrack = 0xFF404040u, kThumb = 0xFFE0E0E0u,
                              kThin = 0xFFF0A020u;
    for (const graphics::ImageSpec* button : {&img::kNpScrollTopButton, &img::kNpScrollBottomButton})
        cache_.add(button->named.id, NinePatchBuilder(10, 8, kButton).build());
    // Same geometry as the fixture's pictures, with colours added, so the bar measures stay the
    // same and each part can be told by its pixel.
    NinePatchBuilder track(12, 8, kTrack);
    track.stretchColumns(4, 4).stretchRows(3, 2).contentColumns(0, 12).contentRows(1, 6);
    cache_.add(img::kNpScrollBg.named.id, track.build());
    NinePatchBuilder thumb(10, 6, kThumb);
    thumb.stretchColumns(4, 2).stretchRows(2, 2);
    cache_.add(img::kNpScrollBar.named.id, thumb.build());
    NinePatchBuilder thinBar(4, 5, kThin);
    thinBar.stretchColumns(1, 2).stretchRows(2, 1);
    cache_.add(img::kNpScrollBarThin.named.id, thinBar.build());

    ScrollView* withButtons = makeView(6);
    withButtons->setSize({120, 100});
    withButtons->scrollTo(100);
    // Switched between the two views: the second is built with the indicator, while the first
    // still shows its buttons, as the pixels at x 114 confirm.
    settings::Settings::instance().ShowScrollBar.set(false);
    ScrollView* withIndicator = makeView(6);
    // Moved beside the first view with a gap of 10; it spans 130 to 250, which is where the bitmap
    // ends.
    withIndicator->setPosition({130, 0});
    withIndicator->setSize({120, 100});
    withIndicator->scrollTo(100);
    ASSERT_NE(dynamic_cast<ScrollIndicator*>(withIndicator->scrollBar()), nullptr);

    const os::RefPtr<graphics::Bitmap> bitmap =
        os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(250, 100));
    bitmap->fillRect(Rect{0, 0, 250, 100}, 0xFF000000u);
    graphics::PainterCanvas canvas(bitmap.get());
    withButtons->paint(canvas);
    withIndicator->paint(canvas);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        graphics::Color c = 0;
        bitmap->getPixel(c, x, y);
        return c;
    };
    // A point on the rows, which leave the view's background visible.
    EXPECT_EQ(at(60, 50), kBackground);
    EXPECT_EQ(at(114, 5), kButton);
    EXPECT_EQ(at(114, 95), kButton);
    // Thumb 26 long at 52 * 100 / 200 = 26 below the track content's top (11).
    EXPECT_EQ(at(114, 20), kTrack);
    // The thumb covers 37 to 63, so 38 and 62 are just inside its ends, and a thumb that is
    // shifted or too short fails here.
    EXPECT_EQ(at(114, 38), kThumb);
    EXPECT_EQ(at(114, 62), kThumb);
    EXPECT_EQ(at(114, 70), kTrack);
    // The thin thumb: 33 long at (100 - 33) * 100 / 200 = 33.
    EXPECT_EQ(at(248, 34), kThin);
    EXPECT_EQ(at(248, 65), kThin);
    // The thin track keeps the fixture's picture, which lets the background show beside the thumb.
    EXPECT_EQ(at(248, 20), kBackground);
    EXPECT_FALSE(graphics::testing::saveForLooking(*bitmap, "scroll_views").empty());
}

}  // namespace
}  // namespace ui
