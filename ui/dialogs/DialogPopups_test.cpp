// Popups and balloons: the queue of popups on a fake clock, the popup time
// and its fallbacks, where a balloon stands and points, and which presses
// close it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/testing/HostFakes.h"
#include "base/system/Functor.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/Balloon.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using FakeClock = testing::FakeDialogTimers;

using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::TestWidget;

// The expected positions below follow from these: a balloon 100 wide can start at 380 at most, and
// three quarters of the screen is 360 by 600.
constexpr std::int32_t kScreenWidth = 480;
constexpr std::int32_t kScreenHeight = 800;

// The base class with empty strings and its options off, given the size of the fake screen so that
// presses and balloons share one coordinate space.
class Dialog : public BaseDlg {
public:
    Dialog() : BaseDlg(u"", u"", false, false, false, false) { setScreenSize(kScreenWidth, kScreenHeight); }
};

class DialogPopupsTest : public ::testing::Test {
protected:
    // Puts the fakes in place of the process-wide services before a test makes a dialog or
    // balloon, since both look them up while being built.
    DialogPopupsTest() : frames_(cache_) {
        application_.host().setScreenSize({kScreenWidth, kScreenHeight}, true);
        skin_.skin().setLogPixel(1);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // A body of 40 columns: 10 stretching, a fixed pointer part of 20,
        // 10 stretching again.  Its text colour is red.
        cache_.add(graphics::img::kNpBalloonBody.named.id, balloonBody().build());
        // The settings object outlives the test, so the value is kept here and put back by the
        // destructor.
        hideMenuTime_ = settings::Settings::instance().HideMenuTime.get();
        updates_ = 0;
        // The hook is a plain function pointer, so the lambda cannot capture; that is why the
        // counter is static and has to be zeroed for each test.
        DialogServices::setUpdateRequest([](bool) { ++updates_; });
    }
    // Runs before the members are destroyed, so the services let go of frames_ and cache_ while
    // both still exist.
    ~DialogPopupsTest() override {
        DialogServices::setUpdateRequest(nullptr);
        settings::Settings::instance().HideMenuTime.set(hideMenuTime_);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Columns 0 to 9 and 30 to 39 stretch, leaving 10 to 29 as the fixed pointer part; rows 5 to
    // 14 stretch. The opaque red corner is what the tests expect back as the picture's first text
    // colour.
    static NinePatchBuilder balloonBody() {
        NinePatchBuilder body(40, 20);
        body.stretchColumns(0, 10).stretchColumns(30, 10).stretchRows(5, 10);
        body.corner(NinePatchBuilder::Corner::TopLeft, 0xFFFF0000u);
        return body;
    }

    // Content of a fixed size.
    static TestWidget* block(const char* name, Size size) {
        // Setting both the kept size and the current size gives the balloon content of known
        // dimensions, from which the tests work out its position.
        TestWidget* w = new TestWidget(nullptr, name);
        w->keptSize = size;
        w->setSize(size);
        return w;
    }
    // Reaches the label as the first child of the balloon's body. The reference belongs to that
    // label, so it is good only while the popup is up.
    static const os::String& balloonText(Widget* popup) {
        Balloon* balloon = dynamic_cast<Balloon*>(popup);
        EXPECT_NE(balloon, nullptr);
        TextLabel* label = dynamic_cast<TextLabel*>(balloon->body()->childAt(0));
        EXPECT_NE(label, nullptr);
        return label->text();
    }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    // Built from cache_, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    WidgetFrames frames_;
    FakeClock clock_;
    std::int32_t hideMenuTime_ = 0;
    static inline std::int32_t updates_ = 0;
};

// Only the fake clock moves the queue here. One balloon shows and two wait, and each gets its own
// period when it comes up, not when it was queued.
TEST_F(DialogPopupsTest, BalloonTextsInARowShowFirstInFirstOutAsTheirTimesRunOut) {
    settings::Settings::instance().HideMenuTime.set(7);
    Dialog dlg;
    dlg.showBalloonText(100, 100, u"first", 2);
    dlg.showBalloonText(200, 100, u"second", 5);
    dlg.showBalloonText(300, 100, u"third", 0);

    ASSERT_NE(dlg.popup(), nullptr);
    EXPECT_EQ(balloonText(dlg.popup()), os::String(u"first"));
    EXPECT_EQ(dlg.popup()->parent(), dlg.contentWidget());
    EXPECT_EQ(dlg.pendingPopupCount(), 2u);
    EXPECT_EQ(clock_.period(dlg.popupTimer()), 2000u);

    // One millisecond short of the 2000 ms period, so the next step shows that the change happens
    // exactly when the time is up.
    clock_.advance(1999);
    EXPECT_EQ(balloonText(dlg.popup()), os::String(u"first"));
    clock_.advance(1);
    EXPECT_EQ(balloonText(dlg.popup()), os::String(u"second"));
    EXPECT_EQ(dlg.popup()->parent(), dlg.contentWidget());
    EXPECT_EQ(dlg.pendingPopupCount(), 1u);
    EXPECT_EQ(clock_.period(dlg.popupTimer()), 5000u);

    clock_.advance(5000);
    EXPECT_EQ(balloonText(dlg.popup()), os::String(u"third"));
    EXPECT_EQ(clock_.period(dlg.popupTimer()), 7000u);  // 0 seconds: the setting's

    // Taken just before the last popup goes, so the later check proves that closing with an empty
    // queue still asks for a redraw.
    const std::int32_t before = updates_;
    clock_.advance(7000);
    EXPECT_EQ(dlg.popup(), nullptr);
    EXPECT_EQ(dlg.pendingPopupCount(), 0u);
    EXPECT_EQ(dlg.popupTimer(), -1);
    EXPECT_GT(updates_, before);
    EXPECT_EQ(dlg.contentWidget()->childCount(), 0u);
}

TEST_F(DialogPopupsTest, PopupTimeFallsBackToTheSettingAndThenToThirtySeconds) {
    struct Case {
        std::int32_t seconds;
        std::int32_t hideMenuTime;
        std::uint32_t period;
    };
    // Read as caller's seconds, setting, expected milliseconds. The setting counts only when the
    // caller's value is zero or less, and the thirty seconds only when both are.
    const Case cases[] = {
        {3, 7, 3000},
        {0, 7, 7000},
        {0, 0, 30000},
        // A negative time would wrap into a period of weeks.
        {-4, 0, 30000},
        {-4, 12, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s, setting " << c.hideMenuTime);
        settings::Settings::instance().HideMenuTime.set(c.hideMenuTime);
        // A new dialog per case, so the popup is shown at once and its timer starts; on a shared
        // dialog the later ones would only be queued.
        Dialog dlg;
        dlg.showPopup(block("p", {10, 10}), c.seconds);
        EXPECT_TRUE(clock_.running(dlg.popupTimer()));
        EXPECT_EQ(clock_.period(dlg.popupTimer()), c.period);
    }
}

TEST_F(DialogPopupsTest, BalloonStaysOnTheScreenAndPointsAtItsTarget) {
    // The content is 100 wide and the body has no content margins: the body
    // is 100 wide with a fixed pointer part of 20 between two stretches.
    struct Case {
        std::int32_t targetX;
        std::int32_t left;
        std::int32_t pointerMiddle;  // screen x
    };
    // The left edge is the target minus half the width, held between 0 and 380: 5 - 50 = -45
    // becomes 0, 240 - 50 is 190, and 475 - 50 = 425 becomes 380. The pointer starts at column 10,
    // 40 or 90 - 10 = 80 of the balloon, so its middle is at 20, 190 + 50 = 240 and 380 + 90 =
    // 470.
    const Case cases[] = {
        {5, 0, 20},       // held at the left edge, pointer as far left as the stretch allows
        {240, 190, 240},  // centred on the target
        {475, 380, 470},  // held at the right edge, pointer as far right as it goes
    };
    // The same picture the fixture put into the cache, built again so the test can compute the
    // frame's segments from it directly.
    const os::RefPtr<graphics::Bitmap> body = balloonBody().build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetX);
        Balloon balloon(c.targetX, 300, block("content", {100, 40}));
        EXPECT_EQ(balloon.x(), c.left);
        EXPECT_EQ(balloon.y(), 300);
        EXPECT_EQ(balloon.width(), 100);
        EXPECT_LE(balloon.x() + balloon.width(), kScreenWidth);
        EXPECT_EQ(balloon.body()->bounds(), balloon.bounds());
        EXPECT_EQ(balloon.body()->childAt(0)->x(), c.left);
        EXPECT_EQ(balloon.body()->frame().kind, 6);
        EXPECT_FLOAT_EQ(balloon.body()->frame().scaled.xScale, balloon.pointerRatio());
        EXPECT_FLOAT_EQ(balloon.body()->frame().scaled.yScale, -1.0f);

        // Where the frame draws the pointer with the ratio the balloon chose.
        FrameSegments columns, rows;
        // Lays the frame out with the ratio the balloon stored, so the check covers where the
        // pointer really lands and not just the ratio's value.
        ASSERT_TRUE(Frame::layoutSegments(*body, {balloon.width(), balloon.height()},
                                          balloon.body()->frame().scaled.xScale, -1.0f, columns, rows));
        // Stretch, fixed, stretch: the index 1 used next is the pointer only if there are exactly
        // three columns.
        ASSERT_EQ(columns.size(), 3u);
        const FrameSegment& pointer = columns[1];
        ASSERT_EQ(pointer.kind, FrameSegment::kFixed);
        EXPECT_EQ(pointer.destLength(), 20);
        EXPECT_GE(pointer.destFirst, 0);
        EXPECT_LT(pointer.destLast, balloon.width());
        EXPECT_EQ(balloon.x() + pointer.destFirst + pointer.destLength() / 2, c.pointerMiddle);
    }
}

// With no stretching columns the fixed width equals the balloon's width, so the room to share out
// is 0 and the ratio is expected to be one half.
TEST_F(DialogPopupsTest, BalloonWithoutStretchPointsAtItsMiddle) {
    // A body that is all pointer: nothing to share out, and no division by
    // zero.
    cache_.add(graphics::img::kNpBalloonBody.named.id, NinePatchBuilder(40, 20).build());
    Balloon balloon(100, 50, block("content", {10, 10}));
    EXPECT_EQ(balloon.body()->picture().fixedWidth, balloon.width());
    EXPECT_FLOAT_EQ(balloon.pointerRatio(), 0.5f);
}

// Content that fills what it is offered shows the limit: 480 * 3 / 4 is 360 and 800 * 3 / 4 is
// 600. Centred on 240, a width of 360 starts at 240 - 180 = 60.
TEST_F(DialogPopupsTest, BalloonContentIsNeverWiderThanThreeQuartersOfTheScreen) {
    Balloon balloon(240, 0, new TestWidget(nullptr, "wide"));  // takes whatever it is given
    EXPECT_EQ(balloon.width(), kScreenWidth * 3 / 4);
    EXPECT_EQ(balloon.height(), kScreenHeight * 3 / 4);
    EXPECT_EQ(balloon.x(), 60);
}

// The first balloon spans x 190 to 290 from y 100 down, so (240, 120) hits it while (20, 700)
// misses both balloons.
TEST_F(DialogPopupsTest, PressOnTheBalloonKeepsItAndAPressElsewhereShowsTheNext) {
    Dialog dlg;
    dlg.showBalloon(240, 100, block("one", {100, 40}), 10);
    dlg.showBalloon(240, 300, block("two", {100, 40}), 10);
    // Kept for comparing addresses only; after the press elsewhere the widget has been deleted.
    Widget* first = dlg.popup();

    // On the balloon: the balloon takes the press itself.
    EXPECT_TRUE(dlg.pointerDown(240, 120));
    dlg.pointerUp(240, 120);
    EXPECT_EQ(dlg.popup(), first);
    EXPECT_EQ(dlg.pendingPopupCount(), 1u);

    // Anywhere else: the next one comes up with its own time.
    EXPECT_FALSE(dlg.pointerDown(20, 700));
    dlg.pointerUp(20, 700);
    ASSERT_NE(dlg.popup(), nullptr);
    EXPECT_NE(dlg.popup(), first);
    // The second balloon was aimed at y 300, which identifies it without relying on its address.
    EXPECT_EQ(dlg.popup()->y(), 300);
    EXPECT_EQ(dlg.pendingPopupCount(), 0u);
    EXPECT_EQ(clock_.period(dlg.popupTimer()), 10000u);

    // With nothing waiting, the same press leaves no popup and no timer.
    EXPECT_FALSE(dlg.pointerDown(20, 700));
    EXPECT_EQ(dlg.popup(), nullptr);
    EXPECT_EQ(dlg.popupTimer(), -1);
}

// Each way of closing starts from one balloon shown and two waiting. A new screen size differs
// from the others in leaving the timer running, hence the separate column.
TEST_F(DialogPopupsTest, ClosingAllDropsTheWaitingPopupsToo) {
    struct Case {
        const char* what;
        void (*close)(Dialog&);
        bool timerStops;
    };
    const Case cases[] = {
        {"restyle", [](Dialog& d) { d.restyle(); }, true},
        {"closePopup dropping the queue", [](Dialog& d) { d.closePopup(false, true); }, true},
        {"new screen size", [](Dialog& d) { d.setScreenSize(kScreenWidth, kScreenHeight); }, false},
        {"status panel", [](Dialog& d) { d.beginStatus(u"", u"", nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dlg;
        for (int i = 0; i < 3; ++i) dlg.showBalloon(240, 100, block("b", {50, 20}), 10);
        // Noted before closing, because the dialog's own timer id may be reset by it while the
        // clock is still asked about the old one.
        const std::int32_t timer = dlg.popupTimer();
        c.close(dlg);
        EXPECT_EQ(dlg.popup(), nullptr);
        EXPECT_EQ(dlg.pendingPopupCount(), 0u);
        EXPECT_EQ(!clock_.running(timer), c.timerStops);
        // The leak checker tells whether the waiting widgets were freed.
    }
}

TEST_F(DialogPopupsTest, ClosingWithoutShowingNextKeepsTheQueue) {
    Dialog dlg;
    dlg.showBalloon(240, 100, block("one", {50, 20}), 10);
    dlg.showBalloon(240, 100, block("two", {50, 20}), 10);
    // Keeps the waiting balloon but does not bring it up, so the timer stops although the queue is
    // not empty; showNextPopup has to be called to go on.
    dlg.closePopup(true, false);
    EXPECT_EQ(dlg.popup(), nullptr);
    EXPECT_EQ(dlg.popupTimer(), -1);
    EXPECT_EQ(dlg.pendingPopupCount(), 1u);
    dlg.showNextPopup();
    EXPECT_NE(dlg.popup(), nullptr);
    EXPECT_EQ(dlg.pendingPopupCount(), 0u);
    // Destroying the dialog frees what it still holds.
}

// Checks the colour at both ends: as read from the body's picture, and on the label inside the
// finished balloon.
TEST_F(DialogPopupsTest, BalloonTextTakesTheBodysTextColour) {
    graphics::Picture picture;
    BaseDlg::balloonPicture(picture);
    EXPECT_EQ(picture.colours[0], 0xFFFF0000u);

    Dialog dlg;
    dlg.showBalloonText(240, 100, u"Hello", 3);
    Balloon* balloon = dynamic_cast<Balloon*>(dlg.popup());
    ASSERT_NE(balloon, nullptr);
    TextLabel* label = dynamic_cast<TextLabel*>(balloon->body()->childAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour(), 0xFFFF0000u);
    // Masked, so that other flags the label may carry do not matter.
    EXPECT_EQ(label->getFlags() & Widget::kAlignLeft, Widget::kAlignLeft);
}

}  // namespace
}  // namespace ui
