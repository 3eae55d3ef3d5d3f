// The list view over a small adapter of rows with chosen heights, on a fake
// clock: the virtual coordinate, scrolling by drag and fling, the spring-back,
// ensureVisible, selection by pointer and keys with the commands they post,
// rows loaded on demand, the empty text, and the edit/delete row renderer.
#include "ui/lists/ListView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ArrayListAdapter.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListRowRenderer.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using testing::FixedTextLayout;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

namespace img = graphics::img;

// The standard row height, hence the unit of the virtual coordinate: position 45 means row 2 plus
// 5 of 20, whatever the real heights are. Expected positions, content heights and bar ranges below
// are multiples or fractions of it.
constexpr std::int32_t kStandard = 20;

// Rows of chosen heights; loadMore appends batch standard rows up to limit.
class RowsAdapter final : public ListAdapterBase {
public:
    explicit RowsAdapter(std::vector<std::int32_t> rowHeights) : heights(std::move(rowHeights)) {}

    std::int32_t count() override { return static_cast<std::int32_t>(heights.size()); }
    // Counts refused calls too, so loads tells how often the view asked. The limit is compared
    // before appending: with batch 20 and limit 60, a list of 40 grows to 60 and the next call
    // answers 0. A batch of 0, the default, gives a list of fixed length.
    std::int32_t loadMore() override {
        ++loads;
        if (batch == 0 || count() >= limit) return 0;
        heights.insert(heights.end(), static_cast<std::size_t>(batch), kStandard);
        return batch;
    }
    void setCurrent(std::int32_t row) override { current = row; }
    void endIteration() override { current = -1; }
    // An iteration starts with setCurrent; before that current is -1 and nothing moves. On the
    // last row the adapter tries to load, and count() is read again afterwards because an append
    // moves the end.
    bool moveNext() override {
        if (current < 0) return false;
        if (current >= count() - 1 && loadMore() == 0) return false;
        if (current >= count() - 1) return false;
        ++current;
        return true;
    }
    std::int32_t currentIndex() override { return current; }
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect, bool) override {
        if (current < 0 || current >= count()) return 0;
        // The row takes its own height from rect's top and ignores rect's bottom, so the recorded
        // rectangles show the real stacking of the rows.
        graphics::Rect row(rect.x0, rect.y0, rect.x1, rect.y0 + heights[static_cast<std::size_t>(current)]);
        // Pushed once per drawn row, in drawing order, and kept across paints. A test that looks
        // at front() after a second paint has to clear the list first.
        focusLooks.push_back(drawsFocusLook());
        if (decorator_) {
            decorator_->drawLeading(&canvas, row, false);
            decorator_->drawTrailing(&canvas, row, false);
        }
        // The low bits of the opaque colour carry the row index, so row 5 is filled with
        // 0xFF000005.
        canvas.fillRect(row, 0xFF000000u | static_cast<std::uint32_t>(current));
        // Recorded after the decorator has cut its parts off, so drawn holds what is left for the
        // row itself: with a 10-pixel icon and a 30-pixel button in a width of 200 that is x 10 to
        // 170.
        drawn.emplace_back(current, row);
        // A rect with a height decides how far the caller advances; an empty one makes the row
        // answer its own height.
        return rect.height() > 0 ? rect.height() : heights[static_cast<std::size_t>(current)];
    }
    // Each call counts, even one for a row out of range, which measures 0. The count lets a test
    // compare the cost of scroll steps, and lastWidth shows the width the view measured with.
    std::int32_t measureRow(std::int32_t width, std::int32_t) override {
        ++measures;
        lastWidth = width;
        if (current < 0 || current >= count()) return 0;
        return heights[static_cast<std::size_t>(current)];
    }
    void drawEmpty(graphics::Canvas&, const graphics::Rect&) override {}
    std::int32_t rowHeight() override { return kStandard; }
    bool isSearching() override { return searching; }

    std::vector<std::int32_t> heights;
    // -1 stands for no iteration in progress; drawing and measuring then answer 0.
    std::int32_t current = -1;
    std::int32_t batch = 0;
    std::int32_t limit = 0;
    std::int32_t loads = 0;
    std::int32_t measures = 0;
    std::int32_t lastWidth = 0;
    bool searching = false;
    std::vector<std::pair<std::int32_t, graphics::Rect>> drawn;
    std::vector<bool> focusLooks;
};

// Records what the view tells it; consumes what it is told to.
class RecordingListener final : public ListViewListener {
public:
    // note() comes first in the && and returns true, so the call is logged whether or not consume
    // is set, and consume alone decides the answer. The other event operations work the same way.
    bool onPress(std::int32_t row, UIEvent&) override { return note("press", row) && consume; }
    bool onRelease(std::int32_t row, UIEvent&) override { return note("release", row) && consume; }
    bool onClick(std::int32_t row, UIEvent&) override { return note("click", row) && consume; }
    void onTopRowChanged(std::int32_t row) override { note("top", row); }
    bool onActivate(std::int32_t row, UIEvent&) override { return note("activate", row) && consume; }
    bool onKey(std::int32_t row, UIEvent&) override { return note("key", row) && consume; }
    void onFocus(bool focused) override { note("focus", focused ? 1 : 0); }
    void onActivation() override { note("activation", 0); }

    // The constant true lets the event operations chain the logging with their answer; the void
    // ones drop it.
    bool note(const std::string& what, std::int32_t row) {
        log.push_back(what + " " + std::to_string(row));
        return true;
    }
    std::vector<std::string> log;
    bool consume = false;
};

// Exposes the text layout of the empty text.
class TestListView final : public ListView {
public:
    using ListView::ListView;
    // Swaps the protected layout for one with fixed metrics. The view owns it, so the returned
    // pointer is valid only while that view lives and keeps this layout; call it before the paint
    // to be recorded.
    FixedTextLayout* useFixedText() {
        auto layout = std::make_unique<FixedTextLayout>();
        // Taken before the move, which leaves layout null.
        FixedTextLayout* raw = layout.get();
        textLayout_ = std::move(layout);
        return raw;
    }
};

using Commands = std::vector<std::pair<std::int32_t, std::intptr_t>>;

// Builds a toolkit without a real screen: fake host, skin, image cache and clock. Tests make a
// view with makeView, feed it events through the root widget and read back the commands, the
// listener's log and the rows drawn. Motion advances only when a test moves the clock and paints.
class ListViewTest : public ::testing::Test {
protected:
    // The initialisers run in the order of the member declarations, so cache_ exists before
    // frames_ takes it, and clock_ before scopedClock_ installs it.
    ListViewTest() : frames_(cache_), clock_(1000), scopedClock_(clock_) {
        // The screen height of 480 matters beyond the 100-pixel views: the view keeps the heights
        // of about one screen of rows above its top, 24 rows of 20 pixels.
        application_.host().setScreenSize({640, 480}, true);
        application_.windowStack().push(&window_);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // One size unit becomes one pixel, so the empty text's inset of 5 units is 5 pixels in the
        // expected rectangle.
        skin_.skin().setLogPixel(1);
        skin_.skin().setFont(ListView::kEmptyFont, skin_.skin().getFont(10, 0, 0, 0));
        // The thin indicator's two images must be in the cache before a test creates a view.
        NinePatchBuilder thin(4, 8);
        thin.stretchColumns(1, 2).stretchRows(3, 2);
        cache_.add(img::kNpScrollBgThin.named.id, thin.build());
        NinePatchBuilder thinBar(4, 5);
        thinBar.stretchColumns(1, 2).stretchRows(2, 1);
        cache_.add(img::kNpScrollBarThin.named.id, thinBar.build());
        // The settings object is shared by the whole process, so the old value is kept and put
        // back by the destructor; otherwise the choice would leak into later tests.
        savedSetting_ = settings::Settings::instance().ShowScrollBar.get();
        // The thin indicator: rows keep the whole viewport width.
        settings::Settings::instance().ShowScrollBar.set(false);
        // The root is taller than the usual 100-pixel view, which leaves room for the test that
        // enlarges its view to 300 pixels.
        root_.setSize({200, 300});
    }
    // The view goes first, while the adapter, the root, the image cache and the clock still exist.
    // Members are destroyed only after this body, and the view does not own its adapter. When a
    // test leaves view_ null, the delete does nothing.
    ~ListViewTest() override {
        delete view_;
        view_ = nullptr;
        settings::Settings::instance().ShowScrollBar.set(savedSetting_);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        application_.windowStack().clear();
    }

    // A view of 200 x 100 at the origin.
    TestListView* makeView(std::vector<std::int32_t> heights) {
        // Assigning destroys the previous adapter. A test that builds a second view must therefore
        // delete view_ first, or the old view would be left with a dangling adapter.
        adapter_ = std::make_unique<RowsAdapter>(std::move(heights));
        view_ = new TestListView(&root_, adapter_.get(), true, false);
        view_->setRowListener(&listener_);
        // Setting the size gets the rows measured: tests read row heights, positions and ranges
        // right after makeView without calling layout().
        view_->setSize({200, 100});
        return view_;
    }

    // Sends a pointer event through the root, as real input would arrive, and returns the commands
    // posted while it was handled. Points are in root coordinates, which equal view coordinates
    // because the view sits at the origin.
    Commands send(std::int32_t type, Point at, std::uint16_t key = 0) {
        UIEvent event(type, at);
        // A drag carries its present position in current, so the point given to the constructor is
        // not enough for it.
        if (type == UIEvent::kDrag) event.current = at;
        event.key = key;
        Widget::offerEvent(&root_, event);
        return commandsOf(event);
    }
    Commands sendKey(std::uint16_t code) {
        UIEvent event(UIEvent::kKey);
        // The key code belongs in the high byte: kKeyRight, 0x27, is sent as 0x2701. The shift is
        // done in int, hence the cast back to 16 bits; a code above 0xFF would lose its upper
        // bits.
        event.key = static_cast<std::uint16_t>(code << 8 | 1);
        Widget::offerEvent(&root_, event);
        return commandsOf(event);
    }
    // Copies the ids and values out in posting order, because the event and its list end with the
    // sending function. Comparing the whole vector also checks that nothing else was posted and
    // that the order is right.
    static Commands commandsOf(const UIEvent& event) {
        Commands out;
        for (std::uint32_t i = 0; i < event.commands.size(); ++i)
            out.emplace_back(event.commands[i]->id, event.commands[i]->value);
        return out;
    }
    // Commands carry the view as a number. ListView has two base classes, whose subobjects have
    // different addresses, so the pointer is converted to Widget* before the cast to give the
    // value the commands hold.
    std::intptr_t self() const { return reinterpret_cast<std::intptr_t>(static_cast<const Widget*>(view_)); }

    // The clock moves before the paint, since a running fling or spring-back takes its next step
    // when the view paints.
    void paintAfter(std::uint32_t ms) {
        clock_.advance(ms);
        view_->paint(canvas_);
    }
    // Paints every 10 ms until the motion ends; false when it never does.
    bool settle() {
        // Up to 2000 paints of 10 ms, or 20 seconds of fake time. At least one paint runs before
        // the motion is checked, so a spring-back that starts only at a paint is seen.
        for (std::int32_t i = 0; i < 2000; ++i) {
            paintAfter(10);
            if (!view_->scroller().isRunning()) return true;
        }
        return false;
    }
    // ASSERT_TRUE needs a void function, and a failure returns from this helper only: the calling
    // test goes on, already marked as failed.
    void focusView() {
        root_.joinFocusChain(view_);
        ASSERT_TRUE(root_.setFocus(view_));
    }

    app::testing::TestApplication application_;
    // Declared before window_, which is constructed with a reference to it.
    std::vector<std::string> windowLog_;
    app::testing::RecordingWindow window_{"w", windowLog_};
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
    os::ManualTickSource clock_;
    os::ScopedTickSource scopedClock_;
    RecordingCanvas canvas_;
    bool savedSetting_ = true;
    Widget root_;
    // Declared after root_, so it would be destroyed before the root and its children; this is why
    // the destructor deletes the view by hand.
    std::unique_ptr<RowsAdapter> adapter_;
    RecordingListener listener_;
    TestListView* view_ = nullptr;
};

// Rows of 20, 40, 10, 30, then 20s.
std::vector<std::int32_t> mixedRows(std::int32_t count) {
    // The fixed heads overwrite a list of standard rows, so a count below 4 also works. In real
    // pixels the rows start at 0, 20, 60, 70 and 100, then every 20; the points and offsets in the
    // tests come from these tops.
    std::vector<std::int32_t> heights(static_cast<std::size_t>(count), kStandard);
    const std::int32_t head[] = {20, 40, 10, 30};
    for (std::size_t i = 0; i < 4 && i < heights.size(); ++i) heights[i] = head[i];
    return heights;
}

// --- The virtual coordinate -------------------------------------------------------------

TEST_F(ListViewTest, ScrollToPlacesTheTopRowAndTheOffsetScaledToItsRealHeight) {
    makeView(mixedRows(30));
    // The cases run in turn on one view, each from where the last one ended, so the result of
    // scrollTo must not depend on the earlier position.
    struct Case {
        std::int32_t position, top, offset, readBack;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {30, 1, 20, 30},             // 10 of 20 standard pixels into the 40-pixel row 1
        {45, 2, 3, 45},              // 5 of 20 into the 10-pixel row 2: 2.5 rounds to 3
        {-15, 0, -15, -15},          // above row 0 the fraction stays negative
        {20 * 30, 29, 20, 30 * 20},  // beyond the last row: the last row on top, wholly above
        {20 * 40, 29, 20, 30 * 20},
    };
    // Position 45 shows that the position is kept as a fraction and not derived from the rounded
    // pixels: offset 3 of 10 would read back as 40 + 6 = 46, while 45 is expected.
    for (const Case& c : cases) {
        view_->scrollTo(c.position);
        EXPECT_EQ(view_->topRow(), c.top) << c.position;
        EXPECT_EQ(view_->topOffset(), c.offset) << c.position;
        EXPECT_EQ(view_->scrollPosition(), c.readBack) << c.position;
        // The bar cannot show a position outside its range, so -15 appears as 0. The maximum is
        // read after each scroll because it changes with the rows in sight.
        EXPECT_EQ(view_->scrollBar()->value(),
                  std::max(0, std::min(c.readBack, view_->scrollBar()->maximum())));
    }
    // Rows are counted, not pixels: the real heights add up to 620, but 30 rows of 20 make 600.
    EXPECT_EQ(view_->contentHeight(), 30 * kStandard);
}

TEST_F(ListViewTest, TheViewportCountsVisibleRowsInStandardRowsAndSetsTheRange) {
    // Rows 0..3 fill 20 + 40 + 10 + 30 = 100 pixels: four standard rows.
    makeView(mixedRows(10));
    // The 100-pixel viewport answers 80, since the four rows it shows count as 20 each in the
    // virtual coordinate.
    EXPECT_EQ(view_->viewportHeight(), 4 * kStandard);
    EXPECT_EQ(view_->scrollBar()->maximum(), 10 * kStandard - 4 * kStandard);
    // Half of the 40-pixel row counts as half a standard row.
    view_->scrollTo(30);
    // Visible: 20 of row 1 (10), rows 2 to 5 whole (80).
    EXPECT_EQ(view_->viewportHeight(), 90);
    // The thin indicator takes no width from the rows, and the adapter was asked to measure with
    // that same width.
    EXPECT_EQ(view_->rowWidth(), 200);
    EXPECT_EQ(adapter_->lastWidth, 200);
}

// The track below is 12 pixels wide, so rows in a 200-pixel view shrink to 188 while the bar shows
// and return to 200 when it hides. The rows must be measured again at each change of width.
TEST_F(ListViewTest, TheButtonBarNarrowsTheRowsOnlyWhileItShows) {
    for (const graphics::ImageSpec* button :
         {&img::kNpScrollTopButton, &img::kNpScrollTopButtonP, &img::kNpScrollTopButtonD,
          &img::kNpScrollBottomButton, &img::kNpScrollBottomButtonP, &img::kNpScrollBottomButtonD})
        cache_.add(button->named.id, NinePatchBuilder(10, 8).build());
    NinePatchBuilder track(12, 8);
    track.stretchColumns(4, 4).stretchRows(3, 2).contentColumns(0, 12).contentRows(1, 6);
    cache_.add(img::kNpScrollBg.named.id, track.build());
    NinePatchBuilder thumb(10, 6);
    thumb.stretchColumns(4, 2).stretchRows(2, 2);
    cache_.add(img::kNpScrollBar.named.id, thumb.build());
    cache_.add(img::kNpScrollBarP.named.id, thumb.build());
    // Set before makeView so that the new view gets the bar with buttons. The fixture's destructor
    // restores the setting.
    settings::Settings::instance().ShowScrollBar.set(true);
    makeView(std::vector<std::int32_t>(30, kStandard));
    ASSERT_NE(dynamic_cast<ButtonScrollBar*>(view_->scrollBar()), nullptr);
    EXPECT_FALSE(view_->scrollBar()->isHidden());
    EXPECT_EQ(view_->rowWidth(), 188);
    EXPECT_EQ(adapter_->lastWidth, 188);
    // x 190 is inside the view but beyond the row width of 188, so the point belongs to the bar.
    EXPECT_EQ(view_->rowAt({190, 10}, nullptr), -1) << "the bar is no row";
    // Rows that fit need no bar: it hides and the rows take the whole width.
    adapter_->heights.resize(3);
    view_->onModelChanged(adapter_->messageId(), 0);
    EXPECT_TRUE(view_->scrollBar()->isHidden());
    EXPECT_EQ(view_->rowWidth(), 200);
}

TEST_F(ListViewTest, ScrollByWalksRowsOfDifferentHeightsUpAndDown) {
    makeView(mixedRows(30));
    struct Step {
        std::int32_t delta, top, offset, position;
    };
    // Each step continues from the previous one. The fourth goes back 15 to the top of row 4, then
    // 30 over row 3 and 5 into row 2, 50 in all; 5 of its 10 pixels are half a row, hence 40 + 10
    // = 50. The last uses 5 + 40 + 20 = 65 pixels to reach the top of row 0 and leaves 5 above it.
    const Step steps[] = {
        {50, 1, 30, 35},   // past row 0 (20): 30 into row 1 (40) = 15 standard
        {25, 3, 5, 63},    // past the rest of row 1 (10) and row 2 (10): 5 of 30 = 3.3 standard
        {40, 4, 15, 95},   // past the rest of row 3 (25)
        {-50, 2, 5, 50},   // back over row 3 (30) and 5 into row 2 from its bottom
        {-70, 0, -5, -5},  // over rows 1 and 0: row 0 keeps the offset negative
    };
    for (const Step& s : steps) {
        view_->scrollBy(s.delta);
        EXPECT_EQ(view_->topRow(), s.top) << s.delta;
        EXPECT_EQ(view_->topOffset(), s.offset) << s.delta;
        EXPECT_EQ(view_->scrollPosition(), s.position) << s.delta;
    }
    // Overscroll has the opposite sign of the top offset here: 5 pixels of gap above row 0 are +5.
    EXPECT_EQ(view_->overscroll(), 5);
    // One notice per step, naming the row it ended on. The second step passes over row 2 without
    // reporting it.
    EXPECT_EQ(listener_.log, (std::vector<std::string>{"top 1", "top 3", "top 4", "top 2", "top 0"}));
}

TEST_F(ListViewTest, AScrollStepCostsTheSameForAHundredAndAHundredThousandRows) {
    std::int32_t measures[2] = {0, 0};
    const std::int32_t counts[2] = {100, 100000};
    for (std::int32_t k = 0; k < 2; ++k) {
        // Null on the first turn; on the second the old view has to go before makeView replaces
        // its adapter.
        delete view_;
        makeView(std::vector<std::int32_t>(static_cast<std::size_t>(counts[k]), kStandard));
        // Row 50 has more than a full screen of rows above it and is far from the end of the
        // shorter list, so both lists do comparable work.
        view_->scrollToRow(50);
        // Reset after the jump, so that only the five small steps are counted.
        adapter_->measures = 0;
        for (std::int32_t i = 0; i < 5; ++i) view_->scrollBy(7);
        measures[k] = adapter_->measures;
        // One screen of rows above the top ((480 - 1) / 20 + 1) and the visible ones.
        EXPECT_EQ(view_->heightsAbove().size(), 24u);
        EXPECT_LE(view_->heightsBelow().size(), 7u);
    }
    EXPECT_EQ(measures[0], measures[1]);
    // A step measures up to 24 rows above the top and about 7 below it; 40 per step leaves some
    // slack, yet a view that walked all 100000 rows would exceed it by far.
    EXPECT_LT(measures[1], 5 * 40);
}

// --- Drag, fling and spring-back -----------------------------------------------------------

TEST_F(ListViewTest, DraggingMovesByRealPixelsAndPullingAboveRowZeroSpringsBack) {
    makeView(mixedRows(30));
    send(UIEvent::kPress, {50, 80});
    // The pointer goes up by 50, which scrolls the content 50 pixels down the list: past row 0
    // (20) and 30 into row 1.
    send(UIEvent::kDrag, {50, 30});
    EXPECT_EQ(view_->topRow(), 1);
    EXPECT_EQ(view_->topOffset(), 30);
    send(UIEvent::kDrag, {50, 90});  // back down by 60: 10 above row 0
    EXPECT_EQ(view_->topRow(), 0);
    EXPECT_EQ(view_->topOffset(), -10);
    EXPECT_EQ(view_->overscroll(), 10);
    EXPECT_EQ(view_->scrollPosition(), -10);
    // While the pointer holds the list nothing springs back.
    view_->setCapture(view_);
    // Time passes and a paint runs, yet the gap stays at 10, because the spring-back waits while
    // the view holds the capture.
    paintAfter(100);
    EXPECT_EQ(view_->topOffset(), -10);
    send(UIEvent::kRelease, {50, 90});
    // The capture is dropped before settle(), whose paints could not move the list otherwise.
    view_->setCapture(nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(view_->topRow(), 0);
    EXPECT_EQ(view_->topOffset(), 0);
    EXPECT_EQ(view_->overscroll(), 0);
}

TEST_F(ListViewTest, AFlingScrollsRowsAtPaintAndEndsInsideTheRange) {
    makeView(mixedRows(200));
    // Built by hand because send() has no way to pass a velocity.
    UIEvent fling(UIEvent::kFling, {50, 50});
    fling.velocityY = -2.0f;  // the finger went up: the rows follow it
    Widget::offerEvent(&root_, fling);
    ASSERT_TRUE(view_->scroller().isRunning());
    paintAfter(100);
    // The position after 100 ms is kept to show that the motion goes on afterwards and does not
    // jump to its end at the first paint.
    const std::int32_t early = view_->scrollPosition();
    EXPECT_GT(early, 100);
    ASSERT_TRUE(settle());
    EXPECT_GT(view_->scrollPosition(), early);
    EXPECT_GT(view_->topRow(), 5);
    // The fling may not end beyond the bar's range, and no overscroll may remain once it stops.
    EXPECT_LE(view_->scrollPosition(), view_->scrollBar()->maximum());
    EXPECT_EQ(view_->overscroll(), 0);
}

TEST_F(ListViewTest, RowsThatNoLongerFillTheViewportSpringBackDown) {
    makeView(std::vector<std::int32_t>(10, kStandard));
    // Negative overscroll is a gap below the rows: rows 8 and 9 fill 40 of 100 pixels, which gives
    // -60.
    view_->scrollTo(8 * kStandard);  // rows 8 and 9 show: 60 pixels empty below
    EXPECT_EQ(view_->overscroll(), -60);
    ASSERT_TRUE(settle());
    // Ten rows of 20 end at 200, so the last position that fills 100 pixels is 100, the top of row
    // 5.
    EXPECT_EQ(view_->topRow(), 5);
    EXPECT_EQ(view_->topOffset(), 0);
    // A list shorter than the viewport keeps its first row at the top.
    delete view_;
    makeView({20, 20});
    // Row 1 is on top with 10 pixels above the edge, so 90 pixels are empty below. The overscroll
    // is still only -30, because a short list comes to rest at 0 and is 30 away from it.
    view_->scrollTo(30);
    EXPECT_EQ(view_->overscroll(), -30);
    ASSERT_TRUE(settle());
    EXPECT_EQ(view_->scrollPosition(), 0);
}

// --- ensureVisible -----------------------------------------------------------------------

TEST_F(ListViewTest, EnsureVisibleBringsTheSelectedRowIntoSight) {
    // The expected tops follow from the real heights. Row 5 spans 120 to 140, so its bottom meets
    // the viewport bottom at 40, which is 20 into row 1. Row 9 ends at 220, so the view starts at
    // 120, the top of row 5. Row 12, with 150 pixels, cannot fit and is aligned at its top.
    struct Case {
        const char* what;
        std::int32_t startRow, selected, top, offset;
    };
    // Rows: 20, 40, 10, 30, 20s, and row 12 taller than the viewport.
    const Case cases[] = {
        {"visible: nothing moves", 0, 2, 0, 0},
        {"above: at the top", 6, 4, 4, 0},
        {"below: its bottom on the viewport bottom", 0, 5, 1, 20},
        {"far below", 0, 9, 5, 0},
        {"taller than the viewport: at its top", 0, 12, 12, 0},
        {"no such row: nothing", 3, 40, 3, 0},
    };
    for (const Case& c : cases) {
        // A new view for each case, so that no position or selection carries over.
        delete view_;
        std::vector<std::int32_t> heights = mixedRows(30);
        heights[12] = 150;
        makeView(heights);
        view_->scrollToRow(c.startRow);
        // Selecting through the adapter leaves the scrolling to ensureVisible, the call under
        // test.
        adapter_->setSelectedRow(c.selected);
        view_->ensureVisible();
        EXPECT_EQ(view_->topRow(), c.top) << c.what;
        EXPECT_EQ(view_->topOffset(), c.offset) << c.what;
    }
}

// --- Pointer and keys -----------------------------------------------------------------------

TEST_F(ListViewTest, PressReleaseAndClickSelectTheRowAndPostTheirCommands) {
    makeView(mixedRows(30));
    // A press already selects the row and posts the change; it does not activate anything.
    EXPECT_EQ(send(UIEvent::kPress, {50, 30}), (Commands{{3, self()}}));  // row 1 is 20..60
    EXPECT_EQ(view_->pressedRow(), 1);
    EXPECT_EQ(adapter_->selectedRow(), 1);
    EXPECT_TRUE(adapter_->isPressed());
    // The selection stays the same, but the pressed state ends, and that too is reported with
    // command 3.
    EXPECT_EQ(send(UIEvent::kRelease, {50, 30}), (Commands{{3, self()}}));
    EXPECT_FALSE(adapter_->isPressed());
    EXPECT_EQ(view_->pressedRow(), -1);
    // y 65 lies in row 2, which spans 60 to 70. The change of selection comes first, then the
    // activation with the row as its value.
    EXPECT_EQ(send(UIEvent::kClick, {50, 65}), (Commands{{3, self()}, {19, 2}}));
    EXPECT_EQ(adapter_->selectedRow(), 2);
    // y 75 is row 3, so the first event of this type also moves the selection and posts 3 before
    // 12; the repeat finds the row selected and posts 12 alone.
    EXPECT_EQ(send(UIEvent::kType9, {50, 75}), (Commands{{3, self()}, {12, self()}}));
    EXPECT_EQ(send(UIEvent::kType9, {50, 75}), (Commands{{12, self()}})) << "unchanged selection: no redraw";
    EXPECT_EQ(send(UIEvent::kActivate, {50, 75}), (Commands{{19, 3}}));
    // The events of type 9 have no counterpart in the listener and leave no entry. No "top" entry
    // appears either, since nothing scrolled.
    EXPECT_EQ(listener_.log, (std::vector<std::string>{"press 1", "release 1", "click 2", "activate 3"}));
    // Outside the rows: nothing.
    delete view_;
    // Two rows end at y 40, so the events at y 70 hit the view but no row, and none of them may
    // post a command.
    makeView({20, 20});
    EXPECT_EQ(send(UIEvent::kPress, {50, 70}), Commands{});
    EXPECT_EQ(view_->pressedRow(), -1);
    EXPECT_EQ(send(UIEvent::kRelease, {50, 70}), Commands{});
    EXPECT_EQ(send(UIEvent::kClick, {50, 70}), Commands{});
    // y 39 is the last pixel of row 1; the bottom edge at 40 no longer belongs to it.
    EXPECT_EQ(view_->rowAt({50, 39}, nullptr), 1);
    // x 250 is outside the 200-pixel row width even though the height would match row 0.
    EXPECT_EQ(view_->rowAt({250, 10}, nullptr), -1);
}

TEST_F(ListViewTest, ARowListenerThatConsumesKeepsTheListFromActing) {
    makeView(mixedRows(30));
    listener_.consume = true;
    adapter_->setSelectedRow(0);
    EXPECT_EQ(send(UIEvent::kClick, {50, 30}), Commands{}) << "a consumed click posts neither 3 nor 19";
    EXPECT_EQ(adapter_->selectedRow(), 0);
    // A consumed press still posts 3, unlike a consumed click, release or activation, but the
    // adapter gets no pressed look.
    EXPECT_EQ(send(UIEvent::kPress, {50, 30}), (Commands{{3, self()}}));
    EXPECT_FALSE(adapter_->isPressed());
    EXPECT_EQ(send(UIEvent::kRelease, {50, 30}), Commands{});
    EXPECT_EQ(send(UIEvent::kActivate, {50, 30}), Commands{});
    focusView();
    // A consumed key neither moves the selection nor reaches the scroll view, which would post a
    // command of its own.
    EXPECT_EQ(sendKey(ScrollView::kKeyDown), Commands{});
    EXPECT_EQ(adapter_->selectedRow(), 0);
}

TEST_F(ListViewTest, KeysMoveTheSelectionKeepItVisibleAndActivate) {
    makeView(mixedRows(30));
    focusView();
    adapter_->setSelectedRow(0);
    // The single command that each selection move must post; the equality also rules out a scroll
    // command or an activation.
    const Commands changed{{3, self()}};
    struct Step {
        std::uint16_t code;
        std::int32_t selected;
    };
    const Step steps[] = {
        {ScrollView::kKeyDown, 1},
        {ScrollView::kKeyDown, 2},
        {ScrollView::kKeyUp, 1},
        // One viewport (100 pixels) down from row 1: 40 + 10 + 30 + 20 = 100.
        {ListView::kKeyRight, 5},
        // And up from row 5: 20 + 30 + 10 + 40 = 100.
        {ListView::kKeyLeft, 1},
    };
    // The steps build on each other: the right arrow pages down from the row the up arrow reached,
    // and the left arrow pages back to it.
    for (const Step& s : steps) {
        EXPECT_EQ(sendKey(s.code), changed) << s.code;
        EXPECT_EQ(adapter_->selectedRow(), s.selected) << s.code;
    }
    EXPECT_EQ(sendKey(ListView::kKeyActivate), (Commands{{19, 1}}));
    // Down to the end keeps the selection in sight.
    for (std::int32_t i = 0; i < 40; ++i) sendKey(ScrollView::kKeyDown);
    // Forty presses are more than the 28 needed to go from row 1 to row 29; the surplus must not
    // move past the last row, as this adapter loads no more.
    EXPECT_EQ(adapter_->selectedRow(), 29);
    // The last five rows of 20 fill the 100 pixels exactly, so row 25 is on top without an offset.
    EXPECT_EQ(view_->topRow(), 25);
    EXPECT_EQ(view_->topOffset(), 0);
    // At the first row the up arrow is left to the scroll view.
    adapter_->setSelectedRow(0);
    view_->scrollToRow(0);
    // The list does not take the key here, so the scroll view handles it and posts its own
    // command, although position 0 leaves nothing to scroll.
    EXPECT_EQ(sendKey(ScrollView::kKeyUp), (Commands{{ScrollView::kScrolledCommand, self()}}));
    EXPECT_EQ(adapter_->selectedRow(), 0);
    EXPECT_EQ(view_->scrollPosition(), 0);
}

TEST_F(ListViewTest, FocusAndActivationReachTheRowListener) {
    makeView(mixedRows(5));
    EXPECT_TRUE(view_->canFocus(view_));
    // Focus and blink events are addressed to a widget and not to a point, so the target is set by
    // hand.
    UIEvent in(UIEvent::kFocusIn);
    in.target = view_;
    Widget::offerEvent(&root_, in);
    UIEvent out(UIEvent::kFocusOut);
    out.target = view_;
    Widget::offerEvent(&root_, out);
    UIEvent blink(UIEvent::kBlink);
    blink.target = view_;
    Widget::offerEvent(&root_, blink);
    EXPECT_EQ(listener_.log, (std::vector<std::string>{"focus 1", "focus 0", "activation 0"}));
    view_->setFocusable(false);
    EXPECT_FALSE(view_->canFocus(view_));
    view_->setFocusable(true);
    // No model message follows, so the refusal shows that canFocus asks the adapter for its
    // present count.
    adapter_->heights.clear();
    EXPECT_FALSE(view_->canFocus(view_)) << "an empty list takes no focus";
}

// --- Rows loaded on demand ------------------------------------------------------------------

TEST_F(ListViewTest, ReachingTheEndLoadsMoreRowsAndExtendsTheRange) {
    makeView(std::vector<std::int32_t>(20, kStandard));
    // Set after makeView, so the first layout could not load anything and the test starts from
    // exactly 20 rows.
    adapter_->batch = 20;
    adapter_->limit = 60;
    view_->layout();
    EXPECT_EQ(adapter_->loads, 0) << "the end is not in sight";
    EXPECT_FALSE(view_->canLoadMore());
    EXPECT_EQ(view_->scrollBar()->maximum(), 20 * kStandard - 100);
    // The last row's bottom meets the viewport bottom: still nothing below to fill.
    view_->scrollTo(20 * kStandard - 100);
    EXPECT_EQ(adapter_->loads, 0);
    // Past the end by a drag: the gap is filled by 20 new rows.
    send(UIEvent::kPress, {50, 80});
    // Ten pixels further than the last full screen leave a gap of 10 below row 19, and filling it
    // is what makes the view ask for rows.
    send(UIEvent::kDrag, {50, 70});
    // One batch is enough to close the gap, so the adapter is asked once.
    EXPECT_EQ(adapter_->loads, 1);
    EXPECT_EQ(adapter_->count(), 40);
    EXPECT_TRUE(view_->canLoadMore());
    // While more can come, the range reaches rowHeight x count / 10 past the end.
    EXPECT_EQ(view_->scrollBar()->maximum(), 40 * kStandard - 100 + kStandard * 4);
    // The down arrow on the last row moves onto the row being loaded.
    focusView();
    adapter_->setSelectedRow(39);
    view_->scrollToRow(36);
    sendKey(ScrollView::kKeyDown);
    // Row 39 was the last one, so this index exists only because the adapter was able to load.
    EXPECT_EQ(adapter_->selectedRow(), 40);
    EXPECT_EQ(adapter_->count(), 60) << "showing the new row loaded the next batch";
    // The adapter has no more: the range ends at the content.
    view_->scrollToRow(59);
    // With row 59 on top the space below is empty; the adapter is asked, answers 0 at its limit,
    // and the view remembers that answer.
    EXPECT_FALSE(view_->canLoadMore());
    // The viewport height is asked for and not written as 100, because it counts only the rows in
    // sight.
    EXPECT_EQ(view_->scrollBar()->maximum(), 60 * kStandard - view_->viewportHeight());
    EXPECT_EQ(adapter_->count(), 60);
}

TEST_F(ListViewTest, AModelChangeLaysTheRowsOutAgain) {
    makeView(std::vector<std::int32_t>(30, kStandard));
    view_->scrollToRow(25);
    adapter_->heights.resize(10);
    view_->onModelChanged(adapter_->messageId(), 0);
    // Row 25 no longer exists, so the top falls back to the last of the 10 rows. Without a paint
    // there is no spring-back yet.
    EXPECT_EQ(view_->topRow(), 9);
    EXPECT_EQ(view_->contentHeight(), 10 * kStandard);
    adapter_->heights.clear();
    view_->onModelChanged(adapter_->messageId(), 0);
    EXPECT_EQ(view_->topRow(), 0);
    EXPECT_EQ(view_->scrollPosition(), 0);
    // With no content the maximum is 0 and not a negative number.
    EXPECT_EQ(view_->scrollBar()->maximum(), 0);
    EXPECT_EQ(view_->rowAt({50, 10}, nullptr), -1);
}

// --- Painting ---------------------------------------------------------------------------------

TEST_F(ListViewTest, PaintDrawsRowsFromTheTopRowDownToTheBottom) {
    makeView(mixedRows(30));
    view_->scrollTo(30);  // 20 pixels of row 1 above the top
    view_->paint(canvas_);
    // Asserted before the list is indexed below. Rows 1 to 5 are expected, five rows in all.
    ASSERT_GE(adapter_->drawn.size(), 5u);
    EXPECT_EQ(adapter_->drawn.front().first, 1);
    // The top row is drawn with its full 40 pixels from y -20; it is not cut to the viewport.
    EXPECT_EQ(adapter_->drawn.front().second, graphics::Rect(0, -20, 200, 20));
    EXPECT_EQ(adapter_->drawn[1].second, graphics::Rect(0, 20, 200, 30));
    // The 20 visible pixels of row 1 plus 10, 30, 20 and 20 fill exactly 100, so row 6 would start
    // at the bottom edge and is not drawn.
    EXPECT_EQ(adapter_->drawn.back().first, 5);
    EXPECT_EQ(view_->rowsTop(), graphics::Rect(0, 0, 200, 100));
    // Focus look only with highlight and focus.
    EXPECT_FALSE(adapter_->focusLooks.front());
    focusView();
    // Without this, front() would still be the answer of the first paint, made without focus.
    adapter_->focusLooks.clear();
    view_->paint(canvas_);
    EXPECT_TRUE(adapter_->focusLooks.front());
    view_->setHighlight(false);
    adapter_->focusLooks.clear();
    view_->paint(canvas_);
    EXPECT_FALSE(adapter_->focusLooks.front());
}

TEST_F(ListViewTest, AnEmptyListShowsItsEmptyTextCentred) {
    makeView({});
    // Has to follow makeView, since the layout belongs to that view.
    FixedTextLayout* text = view_->useFixedText();
    view_->paint(canvas_);
    ASSERT_EQ(text->draws.size(), 1u);
    EXPECT_EQ(text->draws[0].text, u"List is empty.");
    // Inset by 5 size units at both sides, one 10-pixel line centred in 100.
    EXPECT_EQ(text->draws[0].rect, graphics::Rect(5, 45, 195, 55));
    EXPECT_TRUE(text->draws[0].flags & graphics::kTextCenter);
    EXPECT_TRUE(adapter_->drawn.empty());
    // While the adapter searches there is no empty text.
    adapter_->searching = true;
    view_->paint(canvas_);
    // Still the one draw of the first paint, as the recorder keeps its entries.
    EXPECT_EQ(text->draws.size(), 1u);
}

TEST_F(ListViewTest, TheFooterIsASeparatorBoxInsideAnOptionalImageWidget) {
    Widget parent;
    EXPECT_EQ(ListView::createFooter(&parent, false, false), nullptr);
    Widget* box = ListView::createFooter(&parent, true, false);
    ASSERT_NE(dynamic_cast<BackgroundBox*>(box), nullptr);
    EXPECT_EQ(box->parent(), &parent);
    // The image widget is returned because it is the outermost one; the separator box becomes its
    // only child and not a second child of the parent.
    Widget* both = ListView::createFooter(&parent, true, true);
    ASSERT_NE(dynamic_cast<ImageWidget*>(both), nullptr);
    ASSERT_EQ(both->childCount(), 1u);
    EXPECT_NE(dynamic_cast<BackgroundBox*>(both->childAt(0)), nullptr);
}

// --- The edit/delete renderer -----------------------------------------------------------------

class RecordingRenderer final : public ListRowRenderer {
public:
    using ListRowRenderer::ListRowRenderer;
    std::vector<std::string> actions;
    // The answer given to the delete question, so a test can refuse a deletion without a dialog.
    bool confirm = true;

protected:
    bool confirmDelete(std::int32_t row) override {
        actions.push_back("confirm " + std::to_string(row));
        return confirm;
    }
    // Only logs. The rows stay in the adapter, so row numbers and positions remain valid for the
    // steps that follow.
    void deleteRow(std::int32_t row) override { actions.push_back("delete " + std::to_string(row)); }
    void editRow(std::int32_t row) override { actions.push_back("edit " + std::to_string(row)); }
};

class ListRowRendererTest : public ListViewTest {
protected:
    // All images are 10 pixels high and differ in width alone. In a 30-pixel row they are
    // therefore centred 10 pixels below its top.
    ListRowRendererTest() {
        // The pressed variants are wider, so the rectangles tell which was drawn.
        const std::pair<const graphics::ImageSpec*, std::int32_t> images[] = {
            {&img::kNpListItemStateNormal, 10},   {&img::kNpListItemStateNormalP, 11},
            {&img::kNpListItemStateRemoving, 12}, {&img::kNpListItemStateRemovingP, 13},
            {&img::kNpListItemEditButton, 30},    {&img::kNpListItemEditButtonP, 31},
            {&img::kNpListItemDeleteButton, 40},  {&img::kNpListItemDeleteButtonP, 41},
        };
        for (const auto& [image, width] : images)
            cache_.add(image->named.id, NinePatchBuilder(width, 10).build());
    }
    void install(bool editAllowed) {
        // Rows of 30 make row r span 30 r to 30 r + 30; rows 0 to 3 are at least partly in sight.
        makeView(std::vector<std::int32_t>(10, 30));
        renderer_ = std::make_unique<RecordingRenderer>(*adapter_, editAllowed);
        // The renderer has two roles: as the adapter's decorator it draws the parts at both ends
        // of a row, and as the view's listener it receives the events on them.
        adapter_->setDecorator(renderer_.get());
        view_->setRowListener(renderer_.get());
        // The renderer notes where its icons and buttons are while it draws them, so a paint has
        // to come before events that should hit them.
        view_->paint(canvas_);
    }
    std::unique_ptr<RecordingRenderer> renderer_;
};

TEST_F(ListRowRendererTest, RowsGetAStateIconAtTheLeftAndAnActionButtonAtTheRight) {
    install(true);
    const ListRowRenderer::RowRecord* row1 = renderer_->record(1);
    ASSERT_NE(row1, nullptr);
    // Row 1 spans 30..60: 10-pixel images centred at 40..50.
    EXPECT_EQ(row1->icon, graphics::Rect(0, 40, 10, 50));
    EXPECT_EQ(row1->action, graphics::Rect(170, 40, 200, 50));
    // Row 0 is on top, so the index in drawn equals the row number here.
    EXPECT_EQ(adapter_->drawn[1].second, graphics::Rect(10, 30, 170, 60)) << "the row keeps what is between";
    EXPECT_EQ(renderer_->record(7), nullptr) << "not drawn";

    // Without editing only the icon is there.
    delete view_;
    install(false);
    // A row that was drawn without a button has a record with an empty rectangle, while a row that
    // was not drawn has no record.
    EXPECT_EQ(renderer_->record(1)->action, graphics::Rect(0, 0, 0, 0));
    EXPECT_EQ(adapter_->drawn[1].second, graphics::Rect(10, 30, 200, 60));
}

TEST_F(ListRowRendererTest, TheIconStartsEditingAndTheButtonsEditOrDelete) {
    install(true);
    // A press on the action button shows it pressed and leaves the row unselected.
    adapter_->setSelectedRow(0);
    // x 180, y 45 lies in row 1's edit button, which spans 170 to 200 and 40 to 50.
    send(UIEvent::kPress, {180, 45});
    EXPECT_EQ(adapter_->selectedRow(), 0);
    EXPECT_TRUE(renderer_->record(1)->actionPressed);
    // The press only changes the state; the wider pressed image and its rectangle appear with the
    // next paint.
    view_->paint(canvas_);
    EXPECT_EQ(renderer_->record(1)->action.width(), 31) << "the pressed edit button";
    send(UIEvent::kRelease, {180, 45});
    EXPECT_FALSE(renderer_->record(1)->actionPressed);
    // The renderer consumes the click, so the list posts neither a selection change nor an
    // activation.
    EXPECT_EQ(send(UIEvent::kClick, {180, 45}), Commands{});
    EXPECT_EQ(renderer_->actions, (std::vector<std::string>{"edit 1"}));

    // A press in the icon shows it pressed; the click makes the row the editing row.
    send(UIEvent::kPress, {5, 75});
    EXPECT_TRUE(renderer_->pressedInIcon());
    view_->paint(canvas_);
    EXPECT_EQ(renderer_->record(2)->icon.width(), 11) << "the pressed normal icon";
    send(UIEvent::kRelease, {5, 75});
    send(UIEvent::kClick, {5, 75});
    EXPECT_EQ(renderer_->editingRow(), 2);
    // Row 2 must be drawn again before its button is clicked: only then does the record hold the
    // delete button, 40 pixels wide from x 160, in place of the edit button.
    view_->paint(canvas_);
    EXPECT_EQ(renderer_->record(2)->icon.width(), 12) << "the removing icon";
    EXPECT_EQ(renderer_->record(2)->action, graphics::Rect(160, 70, 200, 80)) << "the delete button";
    EXPECT_EQ(renderer_->record(1)->action.width(), 30);

    // Delete after the confirmation; editing ends either way.
    renderer_->confirm = false;
    send(UIEvent::kClick, {170, 75});
    EXPECT_EQ(renderer_->editingRow(), -1);
    // The refused deletion ended the editing, so the icon has to be clicked again before the
    // second attempt.
    send(UIEvent::kClick, {5, 75});
    view_->paint(canvas_);
    renderer_->confirm = true;
    send(UIEvent::kClick, {170, 75});
    // Two questions but one deletion: the first "confirm 2" was refused.
    EXPECT_EQ(renderer_->actions, (std::vector<std::string>{"edit 1", "confirm 2", "confirm 2", "delete 2"}));

    // A tap elsewhere only ends editing: no activation.
    send(UIEvent::kClick, {5, 75});
    // Row 0 is not the editing row. The first click is used up by ending the editing; the same
    // click once more selects and activates the row.
    EXPECT_EQ(send(UIEvent::kClick, {100, 15}), Commands{});
    EXPECT_EQ(renderer_->editingRow(), -1);
    EXPECT_EQ(send(UIEvent::kClick, {100, 15}), (Commands{{3, self()}, {19, 0}}));
}

class RecordingRendererEx final : public ListRowRendererEx {
public:
    using ListRowRendererEx::ListRowRendererEx;
    std::vector<std::string> actions;

protected:
    // Logs first, then lets the base class do the selecting, since the test also checks the
    // adapter's selected row.
    void selectRow(std::int32_t row) override {
        actions.push_back("select " + std::to_string(row));
        ListRowRendererEx::selectRow(row);
    }
    void deleteRow(std::int32_t row) override { actions.push_back("delete " + std::to_string(row)); }
    void editRow(std::int32_t row) override { actions.push_back("edit " + std::to_string(row)); }
};

// The action button of the row the press began on runs its action; a click
// on another row's button (or one without a press) only selects that row.
// The press is forgotten after either.
TEST_F(ListRowRendererTest, TheExtendedRowsActOnlyOnTheRowThePressBeganOn) {
    makeView(std::vector<std::int32_t>(10, 30));
    auto renderer = std::make_unique<RecordingRendererEx>(*adapter_, true);
    adapter_->setDecorator(renderer.get());
    view_->setRowListener(renderer.get());
    view_->paint(canvas_);
    // Row r's button is at x 170..200, y 30 r + 10 .. 30 r + 20.
    const struct Case {
        const char* what;
        std::int32_t pressRow;  // -1: no press
        std::int32_t clickRow;
        const char* action;
        std::int32_t selected;
    } cases[] = {
        {"the pressed row", 1, 1, "edit 1", -1},
        {"the press is forgotten after its action", -1, 1, "select 1", 1},
        {"another row", 1, 2, "select 2", 2},
        {"no press", -1, 0, "select 0", 0},
    };
    // The order of the cases matters: the second one has no press of its own and shows that the
    // first one's press was forgotten, so its click selects the row and does not edit it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        adapter_->setSelectedRow(-1);
        renderer->actions.clear();
        if (c.pressRow >= 0) {
            send(UIEvent::kPress, {180, 30 * c.pressRow + 15});
            send(UIEvent::kRelease, {180, 30 * c.pressRow + 15});
            // The click arrives after the release, so the row has to be remembered until then.
            EXPECT_EQ(renderer->pressedRow(), c.pressRow) << "kept past the release";
        }
        send(UIEvent::kClick, {180, 30 * c.clickRow + 15});
        EXPECT_EQ(renderer->actions, std::vector<std::string>{c.action});
        // -1 in the first case: running the button's action does not select the row.
        EXPECT_EQ(adapter_->selectedRow(), c.selected);
        EXPECT_EQ(renderer->pressedRow(), -1);
    }
    // The editing row's button deletes when pressed and clicked on that row.
    send(UIEvent::kClick, {5, 75});
    ASSERT_EQ(renderer->editingRow(), 2);
    // Paints the delete button, so that the press and click at x 170 are tested against the
    // rectangle of the editing row.
    view_->paint(canvas_);
    renderer->actions.clear();
    send(UIEvent::kPress, {170, 75});
    send(UIEvent::kRelease, {170, 75});
    send(UIEvent::kClick, {170, 75});
    EXPECT_EQ(renderer->actions, std::vector<std::string>{"delete 2"});
    // The renderer is local to this test, while the adapter and the view live on until the fixture
    // ends, so both must let go of it here.
    adapter_->setDecorator(nullptr);
    view_->setRowListener(nullptr);
}

TEST_F(ListRowRendererTest, EveryRowOfALongPassKeepsItsButtonsAndTheNextPassStartsAtTheTop) {
    // 300 one-pixel rows fill a 300-pixel view: one pass draws all of them.
    makeView(std::vector<std::int32_t>(400, 1));
    view_->setSize({200, 300});
    renderer_ = std::make_unique<RecordingRenderer>(*adapter_, true);
    adapter_->setDecorator(renderer_.get());
    view_->setRowListener(renderer_.get());
    view_->paint(canvas_);
    // Covers both ends of the pass and both sides of row 256, so a store that kept only the latest
    // 256 rows would fail.
    for (std::int32_t row : {0, 1, 255, 256, 299}) {
        SCOPED_TRACE(row);
        const ListRowRenderer::RowRecord* known = renderer_->record(row);
        ASSERT_NE(known, nullptr);
        // 10-pixel buttons centred on a one-pixel row.
        EXPECT_EQ(known->action, graphics::Rect(170, row - 4, 200, row + 6));
    }
    // The first row's button still answers after the pass drew the 300th.
    EXPECT_EQ(send(UIEvent::kClick, {180, 0}), Commands{});
    // Centred 10-pixel buttons on one-pixel rows overlap: y 0 lies in the rectangles of rows 0 to
    // 4. The row under the pointer decides which one acts.
    EXPECT_EQ(renderer_->actions, (std::vector<std::string>{"edit 0"}));

    // The next pass starts afresh at its top row; a pressed button stays pressed across passes.
    view_->scrollToRow(50);
    view_->paint(canvas_);
    EXPECT_EQ(renderer_->record(49), nullptr);
    ASSERT_NE(renderer_->record(50), nullptr);
    // 300 rows from row 50 end at row 349.
    ASSERT_NE(renderer_->record(349), nullptr);
    // With row 50 on top and rows one pixel high, y 10 is row 60.
    send(UIEvent::kPress, {180, 10});
    view_->paint(canvas_);
    ASSERT_NE(renderer_->record(60), nullptr);
    EXPECT_TRUE(renderer_->record(60)->actionPressed);
    EXPECT_EQ(renderer_->record(60)->action.width(), 31) << "the pressed edit button";
    send(UIEvent::kRelease, {180, 10});
    view_->paint(canvas_);
    EXPECT_EQ(renderer_->record(60)->action.width(), 30);
}

TEST_F(ListRowRendererTest, TheArrowKeysPutTheKeysOnTheButtonsAndVetoTheFocusLook) {
    install(true);
    focusView();
    adapter_->setSelectedRow(3);
    EXPECT_EQ(renderer_->mode(), ListRowRenderer::kModePlain);
    // The renderer takes the side arrow for itself, so the list does not page down as it would
    // without it.
    sendKey(ListView::kKeyRight);
    EXPECT_EQ(renderer_->mode(), ListRowRenderer::kModeActions);
    EXPECT_TRUE(renderer_->vetoFocusLook());
    // The look is switched on explicitly, so the false on the next line can only come from the
    // renderer's veto.
    adapter_->setFocusLook(true);
    EXPECT_FALSE(adapter_->drawsFocusLook());
    // In this mode the activation key runs the row's button, and the list posts no activation.
    EXPECT_EQ(sendKey(ListView::kKeyActivate), Commands{});
    EXPECT_EQ(renderer_->actions, (std::vector<std::string>{"edit 3"}));
    sendKey(ListView::kKeyLeft);
    EXPECT_EQ(renderer_->mode(), ListRowRenderer::kModePlain);
    EXPECT_EQ(sendKey(ListView::kKeyActivate), (Commands{{19, 3}}));
    // Inactive, it leaves everything to the list.
    renderer_->setActive(false);
    // The point is in row 0's icon, which would start editing if the renderer were active; here it
    // counts as an ordinary click on the row.
    EXPECT_EQ(send(UIEvent::kClick, {5, 15}), (Commands{{3, self()}, {19, 0}}));
}

TEST_F(ListRowRendererTest, TheArrowStyleChoosesTheArrowByThePositionOfTheRow) {
    // Each arrow has its own width, so the right edge left to the row tells which one was chosen:
    // 200 - 5 = 195 for a single row, 194 for the first of several.
    const std::pair<const graphics::ImageSpec*, std::int32_t> arrows[] = {
        {&img::kNpListSingleItemArrow, 5}, {&img::kNpListFirstItemArrow, 6}, {&img::kNpListLastItemArrow, 7},
        {&img::kNpListItemArrow, 8},       {&img::kNpListItemArrowP, 18},
    };
    for (const auto& [image, width] : arrows)
        cache_.add(image->named.id, NinePatchBuilder(width, 10).build());
    struct Case {
        std::int32_t rows;
        std::vector<std::int32_t> widths;
    };
    const Case cases[] = {{1, {5}}, {4, {6, 8, 8, 7}}};
    for (const Case& c : cases) {
        delete view_;
        // At most four rows of 20 are 80 pixels, so the whole list is drawn in one pass and drawn
        // has one entry per row.
        makeView(std::vector<std::int32_t>(static_cast<std::size_t>(c.rows), 20));
        renderer_ = std::make_unique<RecordingRenderer>(*adapter_, true, ListRowRenderer::Style::kArrows);
        adapter_->setDecorator(renderer_.get());
        view_->setRowListener(renderer_.get());
        view_->paint(canvas_);
        // Asserted because the loop below indexes drawn by the expected widths.
        ASSERT_EQ(adapter_->drawn.size(), c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_EQ(adapter_->drawn[i].second.x0, 0) << "no state icon";
            EXPECT_EQ(adapter_->drawn[i].second.x1, 200 - c.widths[i]) << c.rows << " rows, row " << i;
        }
    }
    // A pressed middle row takes the pressed arrow.
    send(UIEvent::kPress, {50, 30});
    // Drops the rows of the earlier paint, so index 1 is row 1 of the new pass.
    adapter_->drawn.clear();
    view_->paint(canvas_);
    EXPECT_EQ(adapter_->drawn[1].second.x1, 200 - 18);
}

// --- Tree and check lists ----------------------------------------------------------------------

class CheckTree final : public ArrayListAdapter {
public:
    const graphics::ImageSpec* leadingImage() override { return nullptr; }
    // Ignores the checked state and answers one image, or null for noCheckRow, which gives a test
    // a row without a check part.
    const graphics::ImageSpec* checkImage(bool) override {
        return currentIndex() == noCheckRow ? nullptr : check;
    }
    const graphics::ImageSpec* rowFrame(bool) override { return nullptr; }
    const graphics::ImageSpec* icon() override { return nullptr; }
    const graphics::ImageSpec* trailingImage() override { return trailing; }
    const graphics::ImageSpec* innerFrame() override { return nullptr; }
    // Draws nothing and claims 5 pixels of height, so the tests depend on no font.
    void drawText(graphics::Canvas*, graphics::Rect& rect, bool) override { rect.y1 = rect.y0 + 5; }
    std::int32_t measureRow(std::int32_t, std::int32_t) override {
        return currentIndex() < 0 ? 0 : kStandard;
    }
    std::int32_t rowHeight() override { return kStandard; }

    const graphics::ImageSpec* check = nullptr;
    const graphics::ImageSpec* trailing = nullptr;
    std::int32_t noCheckRow = -1;
};

class SimpleListViewTest : public ListViewTest {
protected:
    // The check image is 10 wide and the trailing image 15, so in a width of 200 the check takes x
    // 0 to 10 and the right-hand part starts at 185.
    SimpleListViewTest() {
        checkImage_ = cache_.add(7001, NinePatchBuilder(10, 10).build());
        trailingImage_ = cache_.add(7002, NinePatchBuilder(15, 10).build());
        tree_.check = &checkImage_;
        tree_.trailing = &trailingImage_;
        tree_.setIncludeRoot(false);
        // The root itself is no row, so it has to be expanded for its children to show. Node 1
        // stays collapsed and hides node 11, which leaves three rows: nodes 1, 2 and 3.
        tree_.root().expanded = 1;
        TreeListNode* first = tree_.addNode(tree_.root(), std::make_unique<TreeListNode>(1));
        tree_.addNode(*first, std::make_unique<TreeListNode>(11));
        tree_.addNode(tree_.root(), std::make_unique<TreeListNode>(2));
        tree_.addNode(tree_.root(), std::make_unique<TreeListNode>(3));
        simple_ = new SimpleListView(&root_, &tree_);
        // This fixture keeps its view in simple_, so the base destructor finds nothing to delete.
        view_ = nullptr;
        simple_->setSize({200, 100});
    }
    // Runs before tree_ is destroyed, so the view goes before its adapter. simple_ may be null
    // when a test has deleted the view itself.
    ~SimpleListViewTest() override { delete simple_; }
    std::intptr_t simpleSelf() const {
        return reinterpret_cast<std::intptr_t>(static_cast<const Widget*>(simple_));
    }

    // The tree keeps pointers to the two images; declared before it, they outlive it.
    graphics::ImageSpec checkImage_;
    graphics::ImageSpec trailingImage_;
    CheckTree tree_;
    SimpleListView* simple_ = nullptr;
};

// Takes the events of one row, as the route list's status row does.
class RecordingHook final : public EventHook {
public:
    bool handleEvent(UIEvent&) override { return false; }
    bool onPressEvent(std::int32_t row, UIEvent&) override { return note("press", row); }
    bool onMoveEvent(std::int32_t row, UIEvent&) override { return note("move", row); }
    bool onReleaseEvent(std::int32_t row, UIEvent&) override { return note("release", row); }
    // Logs each offer but takes only those for takenRow, so the log also shows events that the
    // hook saw and left to the list.
    bool note(const std::string& what, std::int32_t row) {
        log.push_back(what + " " + std::to_string(row));
        return row == takenRow;
    }
    std::vector<std::string> log;
    std::int32_t takenRow = 0;
};

TEST_F(SimpleListViewTest, TheAdaptersEventHookSeesPressesFirstAndKeepsItsRowsMovesAndRelease) {
    RecordingHook hook;
    tree_.setEventHook(&hook);
    // The tree view first, then a plain list view over the same adapter.
    for (const char* form : {"tree view", "list view"}) {
        if (std::string(form) == "list view") {
            delete simple_;
            // Nulled because the fixture's destructor deletes simple_ as well.
            simple_ = nullptr;
            view_ = new TestListView(&root_, &tree_, true, false);
            view_->setSize({200, 100});
        }
        hook.log.clear();
        EXPECT_EQ(send(UIEvent::kPress, {100, 10}), Commands{}) << form << ": the hook took row 0";
        EXPECT_FALSE(tree_.isPressed()) << form;
        // y 50 is over row 2, yet the log expects "move 0": once the hook took the press, moves
        // and release are reported with the row of the press.
        send(UIEvent::kDrag, {100, 50});
        send(UIEvent::kRelease, {100, 50});
        EXPECT_EQ(hook.log, (std::vector<std::string>{"press 0", "move 0", "release 0"})) << form;

        hook.log.clear();
        // y 45 is row 2. The hook is asked first and declines, so it hears nothing of the rest of
        // the gesture.
        send(UIEvent::kPress, {100, 45});
        EXPECT_TRUE(tree_.isPressed()) << form << ": a row the hook leaves is pressed as usual";
        send(UIEvent::kDrag, {100, 46});
        send(UIEvent::kRelease, {100, 46});
        EXPECT_FALSE(tree_.isPressed()) << form;
        EXPECT_EQ(hook.log, std::vector<std::string>{"press 2"})
            << form << ": its moves and release stay with the list";
    }
    // The hook is local to the test, and the tree outlives it.
    tree_.setEventHook(nullptr);
    // The fixture's tree dies before the base fixture deletes view_.
    delete view_;
    // Keeps the base destructor from deleting the view a second time.
    view_ = nullptr;
}

TEST_F(SimpleListViewTest, ThePressedPartDecidesWhatTheClickDoes) {
    EXPECT_FALSE(simple_->highlight());
    EXPECT_EQ(tree_.count(), 3);
    // The check of row 0 (x 0..10): marked while pressed, the click expands the node.
    EXPECT_EQ(send(UIEvent::kPress, {5, 10}), (Commands{{3, simpleSelf()}}));
    EXPECT_EQ(tree_.checkPressedRow, 0);
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneCheck);
    EXPECT_FALSE(tree_.isPressed());
    send(UIEvent::kRelease, {5, 10});
    EXPECT_EQ(tree_.checkPressedRow, -1);
    // Expanding a node is neither a selection change nor an activation, so no command is posted.
    EXPECT_EQ(send(UIEvent::kClick, {5, 10}), Commands{});
    // Node 11 is now row 1, which moves node 2 to row 2 and node 3 to row 3; the points below rely
    // on this.
    EXPECT_EQ(tree_.count(), 4) << "node 1 expanded";

    // The body of row 2: pressed look, then activation.
    send(UIEvent::kPress, {100, 45});
    EXPECT_TRUE(tree_.isPressed());
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneBody);
    send(UIEvent::kRelease, {100, 45});
    EXPECT_FALSE(tree_.isPressed());
    EXPECT_EQ(send(UIEvent::kClick, {100, 45}), (Commands{{3, simpleSelf()}, {19, 2}}));

    // The right-hand part (the trailing image at the right) of row 3: its action.
    send(UIEvent::kPress, {190, 65});
    EXPECT_EQ(tree_.actionPressedRow, 3);
    send(UIEvent::kRelease, {190, 65});
    EXPECT_EQ(tree_.actionPressedRow, -1);
    // The action command stands alone: the click selects row 3 but posts no activation.
    EXPECT_EQ(send(UIEvent::kClick, {190, 65}), (Commands{{22, 3}}));
    EXPECT_EQ(tree_.selectedRow(), 3);
}

TEST_F(SimpleListViewTest, TheSideArrowsMoveAmongTheRowsPartsAndEnterActsOnIt) {
    root_.joinFocusChain(simple_);
    ASSERT_TRUE(root_.setFocus(simple_));
    tree_.setSelectedRow(1);
    tree_.noCheckRow = 2;
    const Commands changed{{3, simpleSelf()}};
    EXPECT_EQ(sendKey(ListView::kKeyRight), changed);
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneRight);
    // At the last part the key is still handled and still posts the change command, although the
    // part stays the same.
    EXPECT_EQ(sendKey(ListView::kKeyRight), changed) << "already the last part";
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneRight);
    // The same key gives a different command for each part: 22 on the right-hand part, 3 and 19 on
    // the body, and on the check it only toggles the node.
    EXPECT_EQ(sendKey(SimpleListView::kKeyEnter), (Commands{{22, 1}}));
    sendKey(ListView::kKeyLeft);
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneBody);
    EXPECT_EQ(sendKey(SimpleListView::kKeyEnter), (Commands{{3, simpleSelf()}, {19, 1}}));
    sendKey(ListView::kKeyLeft);
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneCheck);
    // A row without a check keeps the focus on its body.
    tree_.setSelectedRow(2);
    // The part was left on the check by the keys above, so it is put back on the body before the
    // left arrow is tried on row 2.
    tree_.pressedZone = ArrayListAdapter::kZoneBody;
    sendKey(ListView::kKeyLeft);
    EXPECT_EQ(tree_.pressedZone, ArrayListAdapter::kZoneBody);
    // Enter on the check toggles the node; the other keys are the list's.
    tree_.setSelectedRow(0);
    tree_.pressedZone = ArrayListAdapter::kZoneCheck;
    EXPECT_EQ(sendKey(SimpleListView::kKeyEnter), Commands{});
    EXPECT_EQ(tree_.count(), 4);
    EXPECT_EQ(sendKey(ScrollView::kKeyDown), changed);
    // Row 1 is now node 11, the child that the toggle has just brought into the list.
    EXPECT_EQ(tree_.selectedRow(), 1);
}

}  // namespace
}  // namespace ui
