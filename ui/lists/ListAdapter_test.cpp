// Row backgrounds by position and state, the current-row cursor with loading
// on demand, the change notification through the adapter's own message, the
// key hook, the wait cursor, and the settings and grouped adapters.
#include "ui/lists/ListAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListAdapters.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

// A list whose row count and content height the tests set directly. Its drawContent paints nothing
// but logs each rectangle it receives; measuring and drawing share that log, so a test has to know
// the order of the passes or clear the log between steps.
class RowsAdapter : public ListAdapter {
public:
    explicit RowsAdapter(std::int32_t rows, bool fixedSize = false) : ListAdapter(fixedSize), rows_(rows) {}
    std::int32_t count() override { return rows_; }
    // Delivers the rows set in more a single time: clearing it makes the following call answer 0.
    // Otherwise moveNext would find new rows at every end and the iteration would not stop.
    std::int32_t loadMore() override {
        ++loadCalls;
        if (more <= 0) return 0;
        rows_ += more;
        more = 0;
        return 1;
    }
    void drawContent(graphics::Canvas*, graphics::Rect& rect, bool measureOnly) override {
        // Logged before the bottom changes, so a measuring entry shows the box as measureRow built
        // it, without height.
        contentRects.push_back(rect);
        if (measureOnly) rect.y1 = rect.y0 + contentHeight;
    }

    std::int32_t rows_;
    std::int32_t contentHeight = 10;
    std::vector<graphics::Rect> contentRects;
    std::int32_t more = 0;
    std::int32_t loadCalls = 0;
};

// Keeps the calls in order of arrival, so a test can tell no notification from one and from a
// repeated one.
struct RecordingListener : ListModelListener {
    void onModelChanged(std::int32_t id, std::intptr_t parameter) override {
        calls.push_back({id, parameter});
    }
    std::vector<std::pair<std::int32_t, std::intptr_t>> calls;
};

class ListAdapterTest : public app::testing::HostTest {};

TEST_F(ListAdapterTest, RowBackgroundsFollowPositionAndState) {
    using A = ListAdapter;
    struct Case {
        const char* what;
        // selected is -1 where no row is to be selected. A new adapter starts with row 0 selected,
        // which would turn the plain first and single cases into pressed ones.
        std::int32_t rows, row, selected;
        bool pressed, focusLook, lastAndSingle;
        std::int32_t expected;
    };
    // A selected row that is not pressed has state 1, which shows only with the focus look:
    // kMiddle, 2, becomes 3. A pressed one has state 3, which shows without it too: kLast, 4,
    // becomes 5. In the final case the press belongs to row 1, so row 0 keeps its plain image.
    const Case cases[] = {
        {"single row", 1, 0, -1, false, true, true, A::kSingle},
        {"single row without single image", 1, 0, -1, false, true, false, A::kFirst},
        {"first row", 3, 0, -1, false, true, true, A::kFirst},
        {"middle row", 3, 1, -1, false, true, true, A::kMiddle},
        {"last row", 3, 2, -1, false, true, true, A::kLast},
        {"last row without last image", 3, 2, -1, false, true, false, A::kMiddle},
        {"selected with focus look", 3, 1, 1, false, true, true, A::kMiddlePressed},
        {"selected without focus look", 3, 1, 1, false, false, true, A::kMiddle},
        {"pressed without focus look", 3, 2, 2, true, false, true, A::kLastPressed},
        {"selected single", 1, 0, 0, false, true, true, A::kSinglePressed},
        {"another row is selected", 3, 0, 1, true, true, true, A::kFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new adapter per case keeps the flags of one case out of the next.
        RowsAdapter adapter(c.rows);
        adapter.setUseLastAndSingle(c.lastAndSingle);
        adapter.setFocusLook(c.focusLook);
        adapter.setSelectedRow(c.selected);
        adapter.setPressed(c.pressed);
        adapter.setCurrent(c.row);
        EXPECT_EQ(adapter.backgroundFor(), c.expected);
    }
}

TEST_F(ListAdapterTest, RowStateIsZeroUnlessTheCurrentRowIsTheSelectedOne) {
    RowsAdapter adapter(5);
    // Row 0 is selected by default, so the selection has to be moved off the list before every row
    // can answer 0, even with the press flag set.
    adapter.setPressedRow(-1);
    adapter.setPressed(true);
    for (std::int32_t row = 0; row < 5; ++row) {
        adapter.setCurrent(row);
        EXPECT_EQ(adapter.rowState(), 0) << row;
    }
    adapter.setPressedRow(3);
    adapter.setCurrent(3);
    // The selected value 1 and the pressed bit 2 combine to 3; releasing the press leaves 1.
    EXPECT_EQ(adapter.rowState(), 3);
    adapter.setPressed(false);
    EXPECT_EQ(adapter.rowState(), 1);
}

TEST_F(ListAdapterTest, IterationWalksTheRowsAndLoadsMoreOnceAtTheEnd) {
    RowsAdapter adapter(3);
    // With the cursor at -1 moveNext returns before it reaches loadMore, so loadCalls counts only
    // the loop below.
    EXPECT_FALSE(adapter.moveNext()) << "no iteration runs";
    EXPECT_EQ(adapter.currentRow(), -1);
    EXPECT_EQ(adapter.measureRow(100, 0), 0);

    adapter.more = 2;
    adapter.setCurrent(0);
    std::vector<std::int32_t> seen{adapter.currentIndex()};
    while (adapter.moveNext()) seen.push_back(adapter.currentIndex());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3, 4})) << "the loaded rows follow without a break";
    // At row 2 of 3 the first call raises the count to 5, and the walk goes on through rows 3 and
    // 4. At row 4 the second call answers 0 and ends it.
    EXPECT_EQ(adapter.loadCalls, 2) << "once when rows came, once when none did";
    adapter.endIteration();
    EXPECT_EQ(adapter.currentRow(), -1);
}

TEST_F(ListAdapterTest, ChangeNotificationArrivesOnceThroughTheOwnMessage) {
    RowsAdapter adapter(2);
    // A second adapter with its own listener shows that a posted id reaches only the adapter that
    // registered it.
    RowsAdapter other(2);
    RecordingListener listener, otherListener;
    adapter.setListener(&listener);
    other.setListener(&otherListener);
    ASSERT_LE(adapter.messageId(), os::ApplicationBaseSeam::FirstRegisteredMessage);
    ASSERT_NE(adapter.messageId(), other.messageId());

    adapter.postChanged(7);
    EXPECT_TRUE(listener.calls.empty()) << "delivered on the application thread's pump, not at once";
    // Runs the queued messages; until then the post has no visible effect.
    pump();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].first, adapter.messageId());
    EXPECT_EQ(listener.calls[0].second, 7);
    EXPECT_TRUE(otherListener.calls.empty());

    // A message of another id reaches neither the listener nor the update request.
    static std::int32_t repaints = 0;
    // The counter is static because the lambda captures nothing. The request is installed only
    // after the pump above, so the repaint caused by that delivery is not counted.
    repaints = 0;
    Toolkit::setRepaintRequest([] { ++repaints; });
    // Calls the handler directly with the other adapter's id, bypassing the queue, to reach the id
    // comparison itself.
    adapter.onAppMessage(other.messageId(), 1);
    EXPECT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(repaints, 0);
    adapter.onAppMessage(adapter.messageId(), 1);
    EXPECT_EQ(repaints, 1);
    // The request is held by Toolkit and not by the adapter, so it would stay installed after this
    // test.
    Toolkit::setRepaintRequest(nullptr);
}

TEST_F(ListAdapterTest, TheMessageIdIsReleasedWithTheAdapter) {
    std::int32_t id = 0;
    // Declared outside the inner scope so that it outlives the adapter and can still be examined
    // after the pump.
    RecordingListener listener;
    {
        RowsAdapter adapter(1);
        adapter.setListener(&listener);
        id = adapter.messageId();
        // Queued while the id is still registered; the destructor releases the id before the
        // message is delivered.
        adapter.postChanged();
    }
    pump();  // the message arrives after the adapter is gone: nobody is called
    EXPECT_TRUE(listener.calls.empty());
    // Getting the same number again shows that the destructor really gave the id back.
    RowsAdapter next(1);
    EXPECT_EQ(next.messageId(), id) << "the freed id is handed out again";
}

TEST_F(ListAdapterTest, KeyHookDecidesWhetherTheKeyWasHandled) {
    struct Hook : EventHook {
        bool handleEvent(UIEvent&) override { return false; }
        // Takes key 13 only, which gives the test one handled key and one, 40, that the hook
        // declines.
        std::int32_t onKey(std::int32_t key, std::intptr_t) override { return key == 13 ? 1 : 0; }
    } hook;
    RowsAdapter adapter(1);
    adapter.onKey(13, 0);
    EXPECT_TRUE(adapter.keyUnhandled()) << "no hook";
    adapter.setEventHook(&hook);
    adapter.onKey(13, 0);
    EXPECT_FALSE(adapter.keyUnhandled());
    adapter.onKey(40, 0);
    EXPECT_TRUE(adapter.keyUnhandled());
    // The hook would answer 0 here, which normally means unhandled. The flag is still cleared,
    // because key 0 never gets as far as the hook.
    adapter.onKey(0, 0);
    EXPECT_FALSE(adapter.keyUnhandled()) << "key 0 never counts as unhandled";
}

TEST_F(ListAdapterTest, FocusLookCanBeVetoedByTheDecorator) {
    struct Veto : ListViewListener {
        bool vetoFocusLook() override { return true; }
    } veto;
    RowsAdapter adapter(1);
    adapter.setFocusLook(true);
    EXPECT_TRUE(adapter.drawsFocusLook());
    // Installing the decorator does not change the stored look; the veto takes effect with the
    // setFocusLook call that follows.
    adapter.setDecorator(&veto);
    adapter.setFocusLook(true);
    EXPECT_FALSE(adapter.drawsFocusLook());
}

TEST_F(ListAdapterTest, WaitCursorIsShownOnceAndHiddenOnce) {
    {
        WaitCursor cursor;
        EXPECT_TRUE(cursor.isShown());
        cursor.hide();
        EXPECT_FALSE(cursor.isShown());
    }  // destroyed while not shown: leaves the cursor alone
    { WaitCursor cursor; }
    // Each block adds one true and one false. A destructor that ignored the earlier hide() would
    // add a third entry for the first block.
    EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false, true, false}));
}

// The marked row is kept apart from the selected one, and the focus look stays off even when it is
// requested.
TEST_F(ListAdapterTest, SettingsListDrawsTheMarkedRowPressedWithoutFocusLook) {
    struct Settings : SettingsListAdapter {
        std::int32_t count() override { return 4; }
        void drawContent(graphics::Canvas*, graphics::Rect&, bool) override {}
    } adapter;
    EXPECT_TRUE(adapter.isFixedSize());
    EXPECT_EQ(&adapter.backgroundImage(ListAdapter::kMiddle), &graphics::img::kNpFixedSizeListItem);
    adapter.setFocusLook(true);
    EXPECT_FALSE(adapter.drawsFocusLook());
    // Removes the default selection of row 0, so the mark alone accounts for the highlight.
    adapter.setSelectedRow(-1);
    adapter.setMarkedRow(2);
    adapter.setCurrent(2);
    // State 2 is the pressed bit without the selected bit. That bit highlights a row without the
    // focus look, so the marked row gets the pressed image.
    EXPECT_EQ(adapter.rowState(), 2);
    EXPECT_EQ(adapter.backgroundFor(), ListAdapter::kMiddlePressed) << "marked but not selected";
    adapter.setCurrent(1);
    EXPECT_EQ(adapter.backgroundFor(), ListAdapter::kMiddle);
}

TEST_F(ListAdapterTest, GroupedListUsesNoFirstOrSingleImageAndCountsTheHeaderBand) {
    struct Grouped : ImageListAdapter {
        explicit Grouped(std::int32_t rows) : rows_(rows) {}
        std::int32_t count() override { return rows_; }
        // Sets the height in both passes, so a row's content measures 10 and, below, a header's
        // content 12.
        void drawContent(graphics::Canvas*, graphics::Rect& rect, bool) override { rect.y1 = rect.y0 + 10; }
        void drawHeaderContent(graphics::Canvas*, graphics::Rect& rect, bool) override {
            rect.y1 = rect.y0 + 12;
        }
        // Even rows start a group: rows 0 and 2 carry a header band and row 1 does not.
        bool startsGroup() override { return currentIndex() % 2 == 0; }
        std::int32_t rows_;
    };
    Grouped single(1), three(3);
    single.setSelectedRow(-1);
    three.setSelectedRow(-1);
    single.setCurrent(0);
    // A lone row is also the last one, and it takes the last image here instead of the single one.
    EXPECT_EQ(single.backgroundFor(), ListAdapter::kLast);
    three.setCurrent(0);
    EXPECT_EQ(three.backgroundFor(), ListAdapter::kMiddle);
    three.setCurrent(2);
    EXPECT_EQ(three.backgroundFor(), ListAdapter::kLast);

    three.setCurrent(0);
    const std::int32_t withBand = three.measureRow(200, 0);
    three.setCurrent(1);
    const std::int32_t plain = three.measureRow(200, 0);
    // Rows 0 and 1 have equal content and both use the middle background, so the difference in
    // height comes from the band alone.
    EXPECT_EQ(withBand - plain, three.headerHeight(200));
    EXPECT_GE(three.headerHeight(200), 12);

    struct Recording : Grouped {
        using Grouped::Grouped;
        void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override {
            // Only the drawing pass is recorded. drawCurrentRow measures first when it finds the
            // height itself, and logging that pass too would give more than one entry.
            if (!measureOnly) drawn.push_back(rect);
            Grouped::drawContent(canvas, rect, measureOnly);
        }
        std::vector<graphics::Rect> drawn;
    } recording(3);
    testing::RecordingCanvas canvas;
    recording.setCurrent(0);
    const std::int32_t band = recording.headerHeight(200);
    // The rectangle given has no height, so the row's height comes entirely from measuring and
    // must agree with a separate measureRow call.
    EXPECT_EQ(recording.drawCurrentRow(canvas, {0, 50, 200, 50}, true), recording.measureRow(200, 0));
    ASSERT_EQ(recording.drawn.size(), 1u);
    EXPECT_EQ(recording.drawn[0].y0, 50 + band) << "the row sits below its header band";
}

// Every row background is a 40 x 30 picture whose content area leaves 4 px
// at the left and right, 6 at the top and 4 at the bottom.
class ListAdapterLayoutTest : public app::testing::HostTest {
protected:
    // frames_ is built on cache_, so cache_ must be declared before it. Both are installed once
    // the members exist, because adapters look them up through the global accessors.
    ListAdapterLayoutTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
    }
    // The body runs before the members are destroyed, so nothing global points at the cache or the
    // frames when they go.
    ~ListAdapterLayoutTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }
    // Left to each test to call, since an adapter loads its pictures on construction: images added
    // later show up only after a skin change.
    void addBackgrounds() {
        namespace img = graphics::img;
        // Of the fixed-size set only the middle plain image is added, which is enough for the
        // middle, unselected row that the fixed-size test measures.
        for (const graphics::ImageSpec* image :
             {&img::kNpListFirstItem, &img::kNpListFirstItemP, &img::kNpListItem, &img::kNpListItemP,
              &img::kNpListLastItem, &img::kNpListLastItemP, &img::kNpListSingleItem,
              &img::kNpListSingleItemP, &img::kNpFixedSizeListItem})
            cache_.add(image->named.id, testing::NinePatchBuilder(40, 30)
                                            .stretchColumns(5, 30)
                                            .stretchRows(5, 20)
                                            .contentColumns(4, 32)
                                            .contentRows(6, 20)
                                            .build());
    }

    graphics::testing::ScopedSkin skin_;
    testing::FixtureImageCache cache_;
    WidgetFrames frames_;
};

// Takes 8 px at the left and 10 at the right, and logs its calls.
struct SideParts : ListViewListener {
    void drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override {
        // A null canvas counts as measuring too, so a "leading" entry means that there was a
        // canvas to draw on.
        log.push_back(measureOnly || !canvas ? "measure leading" : "leading");
        rect.x0 += 8;
    }
    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override {
        log.push_back(measureOnly || !canvas ? "measure trailing" : "trailing");
        rect.x1 -= 10;
    }
    std::vector<std::string> log;
};

TEST_F(ListAdapterLayoutTest, RowsAreMeasuredFromTheBackgroundMarginsAndTheContent) {
    addBackgrounds();
    RowsAdapter adapter(3);
    // 30 high less the margins 6 and 4 leaves 20; the two font heights together do not exceed that
    // here.
    EXPECT_EQ(adapter.minContentHeight(), 20) << "the middle image's inner height";
    EXPECT_EQ(adapter.rowHeight(), 30);
    adapter.setCurrent(1);
    // The content of 10 is raised to the minimum of 20, and the margins bring it to 30.
    EXPECT_EQ(adapter.measureRow(200, 0), 30) << "short content takes the background's height";
    adapter.contentHeight = 50;
    EXPECT_EQ(adapter.measureRow(200, 0), 60) << "margins 6 + 4 around the content";

    SideParts parts;
    adapter.setDecorator(&parts);
    // Drops the entries of the earlier measurements, so that index 0 is the one made with the side
    // parts.
    adapter.contentRects.clear();
    adapter.measureRow(200, 0);
    ASSERT_EQ(adapter.contentRects.size(), 1u);
    EXPECT_EQ(adapter.contentRects[0].x0, 12) << "leading part 8 + left margin 4";
    EXPECT_EQ(adapter.contentRects[0].x1, 186) << "trailing part 10 + right margin 4";
    EXPECT_EQ(parts.log, (std::vector<std::string>{"measure leading", "measure trailing"}));

    app.host().setScreenSize({800, 480}, true);
    EXPECT_EQ(adapter.rowsPerScreen(), 16) << "(480 - 1) / 30 + 1";
    EXPECT_EQ(adapter.pageCount(), 16);

    // A fixed-size adapter returns the image's height without calling drawContent, so the content
    // height of 50 has no influence.
    RowsAdapter fixed(3, true);
    fixed.setCurrent(1);
    fixed.contentHeight = 50;
    EXPECT_EQ(fixed.rowHeight(), 30);
    EXPECT_EQ(fixed.measureRow(200, 0), 30) << "fixed-size rows keep the image's height";
}

TEST_F(ListAdapterLayoutTest, DrawingARowPutsTheContentInsideTheBackgroundBetweenTheParts) {
    addBackgrounds();
    RowsAdapter adapter(3);
    SideParts parts;
    adapter.setDecorator(&parts);
    testing::RecordingCanvas canvas;
    // Returns before the decorator is called, which is why the log checked below starts with the
    // next call.
    EXPECT_EQ(adapter.drawCurrentRow(canvas, {0, 0, 200, 40}, false), 0) << "no iteration runs";

    adapter.setCurrent(1);
    adapter.contentHeight = 50;
    // The 40 of the given rectangle is ignored: 50 of content plus margins of 10 make the row 60
    // high, from 100 to 160.
    EXPECT_EQ(adapter.drawCurrentRow(canvas, {0, 100, 200, 140}, true), 60);
    EXPECT_EQ(parts.log,
              (std::vector<std::string>{"measure leading", "measure trailing", "leading", "trailing"}));
    ASSERT_EQ(adapter.contentRects.size(), 2u);
    // Entry 0 comes from measuring and entry 1 from drawing. The top is 100 + 6 and the bottom 160
    // - 4; the sides are 0 + 8 + 4 and 200 - 4 - 10.
    EXPECT_EQ(adapter.contentRects[1], (graphics::Rect{12, 106, 186, 156}));
    EXPECT_FALSE(canvas.calls().empty()) << "the background was drawn";

    adapter.contentRects.clear();
    EXPECT_EQ(adapter.drawCurrentRow(canvas, {0, 0, 200, 40}, false), 40) << "the given height";
    // Without automatic height the content gets what the given 40 leaves, from 6 to 36, although
    // it would need 50.
    EXPECT_EQ(adapter.contentRects[0], (graphics::Rect{12, 6, 186, 36}));
}

TEST_F(ListAdapterLayoutTest, BackgroundsAreLoadedAgainWhenTheLookChanges) {
    // Built before any image is in the cache, so its pictures start out empty.
    RowsAdapter adapter(3);
    EXPECT_EQ(adapter.backgroundPicture(ListAdapter::kMiddle).naturalHeight, 0) << "no images yet";
    addBackgrounds();
    // Reaches the adapter as an AppListener, whose onSkinChanged loads all eight pictures again
    // from the image pointers it kept.
    app::AppListener::notifySkinChanged();
    EXPECT_EQ(adapter.backgroundPicture(ListAdapter::kMiddle).naturalHeight, 30);
    EXPECT_EQ(adapter.rowHeight(), 30);
}

TEST_F(ListAdapterLayoutTest, AnEmptyListDrawsTheSingleRowBackground) {
    addBackgrounds();
    // With no rows there is nothing to make current, so drawEmpty has to work without the cursor
    // and without drawContent.
    RowsAdapter adapter(0);
    EXPECT_EQ(adapter.emptyText(), os::String(u"List is empty."));
    testing::RecordingCanvas canvas;
    adapter.drawEmpty(canvas, {0, 0, 200, 40});
    EXPECT_FALSE(canvas.calls().empty());
    EXPECT_EQ(adapter.currentRow(), -1) << "drawing the empty look starts no iteration";
}

// State 0 uses the common margins, 3 + 4 = 7. In mode 3 state n takes entry n - 1 of the state
// arrays: state 1 gives 5 + 6 = 11 and state 2 gives 1 + 2 = 3. List rows are measured with state
// 0.
TEST(FrameMarginsTest, KindThreeFramesHaveVerticalMarginsPerState) {
    graphics::Picture picture;
    picture.top = 3;
    picture.bottom = 4;
    picture.stateMode = 3;
    picture.stateLead[0] = 5;
    picture.stateTrail[0] = 6;
    picture.stateLead[1] = 1;
    picture.stateTrail[1] = 2;
    EXPECT_EQ(Frame::verticalMargins(picture, 0), 7);
    EXPECT_EQ(Frame::verticalMargins(picture, 1), 11);
    EXPECT_EQ(Frame::verticalMargins(picture, 2), 3);
    picture.stateMode = 2;
    EXPECT_EQ(Frame::verticalMargins(picture, 1), 7) << "other kinds use the common margins";
}

}  // namespace
}  // namespace ui
