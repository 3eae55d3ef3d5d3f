// Dialog input: the press and its tolerance, hold and repeat on a fake
// clock, the cursor blink, keys, focus moves and the commands that handlers
// post.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/system/Functor.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using FakeClock = testing::FakeDialogTimers;

using testing::TestWidget;

using Log = TestWidget::Log;

// Writes the event hooks and the commands into the same log as the widgets, so a test can check
// their order against the widgets' handlers.
class Dialog : public BaseDlg {
public:
    explicit Dialog(Log* log) : BaseDlg(u"", u"", false, false, false, false), log_(log) {
        setScreenSize(800, 480);
    }
    void beforeEvent(UIEvent& event) override { log_->push_back("before " + std::to_string(event.type)); }
    void afterEvent(UIEvent& event) override { log_->push_back("after " + std::to_string(event.type)); }
    // Handlers post it to have the dialog delete that widget, as a dialog
    // that rebuilds its screen on a button does.
    static constexpr std::int32_t kDeleteCommand = 77;

    void onWidgetCommand(Widget* widget, Command& command) override {
        // The base class acts on the command first and the deletion comes last, while the pointer
        // is still good for both. Focus-entered commands are not logged, so tests that look for
        // commands are not disturbed by focus moves.
        BaseDlg::onWidgetCommand(widget, command);
        if (command.id != UIEvent::kFocusEnteredCommand)
            log_->push_back("command " + std::to_string(command.id));
        if (command.id == kDeleteCommand) delete widget;
    }
    using BaseDlg::statusCancel_;
    using BaseDlg::statusPanel_;

private:
    // Borrowed from the fixture, which declares its log before the dialog so that it outlives it.
    Log* log_;
};

// A widget with a tap area of its own.
class TapAreaWidget : public TestWidget {
public:
    using TestWidget::TestWidget;
    bool getTapArea(Rect& area) override {
        area = tapArea;
        return true;
    }
    Rect tapArea{0, 0, 0, 0};
};

class DialogInputTest : public ::testing::Test {
protected:
    // A log pixel of 2 makes size units and pixels differ, so a missing scale shows up in the
    // tolerance cases.
    DialogInputTest() : dlg_(&log_) { skin_.skin().setLogPixel(2); }

    // A widget at (100, 100), 50 x 40, handling the event types given.
    template <class W = TestWidget>
    W* widget(const std::string& name, std::uint32_t handles, Point at = {100, 100}) {
        W* w = new W(dlg_.contentWidget(), name, &log_);
        w->handles = handles;
        w->keptSize = Size{50, 40};
        w->setSize(Size{50, 40});
        w->setPosition(at);
        return w;
    }
    // Returns the lines that start with the prefix and empties the whole log, including the lines
    // that did not match. An empty prefix returns everything.
    std::vector<std::string> take(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : log_)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        log_.clear();
        return out;
    }

    // One bit per event type, as TestWidget's handles expects: everything a press can send to its
    // widget, from the press to the click.
    static constexpr std::uint32_t kTap = (1u << UIEvent::kPress) | (1u << UIEvent::kRelease) |
                                          (1u << UIEvent::kClick) | (1u << UIEvent::kDrag) |
                                          (1u << UIEvent::kHold);

    // The skin, the clock and the log come before the dialog, so they exist when it is built and
    // are destroyed after it.
    graphics::testing::ScopedSkin skin_;
    FakeClock clock_;
    Log log_;
    Dialog dlg_;
};

// For a press at (110, 110) the rectangle runs from 50 to 170 on both axes. A release at 170 still
// clicks, so the edge counts as inside; 190 and 30 are beyond it.
TEST_F(DialogInputTest, AReleaseInsideThePressToleranceClicks) {
    // The tolerance is 30 size units (60 pixels here) around the press, or
    // the widget's own tap area when it has one.
    const struct Case {
        const char* what;
        bool tapArea;
        Point release;
        bool clicked;
    } cases[] = {
        {"where it began", false, {110, 110}, true},
        {"20 units away", false, {150, 110}, true},
        {"exactly 30 units away", false, {170, 110}, true},
        {"40 units away", false, {190, 110}, false},
        {"40 units up", false, {110, 30}, false},
        {"inside a wide tap area", true, {190, 110}, true},
        {"outside a narrow tap area", true, {260, 110}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tapArea) {
            // This area reaches x = 220, so a release at 190 clicks although the plain tolerance
            // ends at 170, and one at 260 does not.
            widget<TapAreaWidget>("w", kTap)->tapArea = Rect(50, 50, 220, 200);
        } else {
            widget("w", kTap);
        }
        log_.clear();
        EXPECT_TRUE(dlg_.pointerDown(110, 110));
        // The move decides the click: pointerUp does not compare its own point with the rectangle,
        // it only reads what the moves left in pressInside_.
        dlg_.pointerMove(c.release.x, c.release.y, app::Window::kPointerContact);
        EXPECT_TRUE(dlg_.pointerUp(c.release.x, c.release.y));
        // The release is delivered in every case; only the click depends on where the pointer
        // went.
        std::vector<std::string> expected = {"w.onPress", "w.onDrag", "w.onRelease"};
        if (c.clicked) expected.push_back("w.onClick");
        EXPECT_EQ(take("w."), expected);
        // Clears the screen for the next case, so childAt(0) is again that case's own widget.
        delete dlg_.contentWidget()->childAt(0);
    }
}

// The widget lies under the press but handles nothing, so the capture is cleared and the hold
// timer, started before delivery, is stopped again. The release then has no target and reports
// false.
TEST_F(DialogInputTest, APressNoWidgetTakesLeavesNoCapture) {
    widget("w", 0);
    EXPECT_FALSE(dlg_.pointerDown(110, 110));
    EXPECT_EQ(dlg_.root()->getCapture(), nullptr);
    EXPECT_FALSE(clock_.running(dlg_.holdTimer()));
    log_.clear();
    EXPECT_FALSE(dlg_.pointerUp(110, 110));
    EXPECT_TRUE(take("w.").empty());
}

TEST_F(DialogInputTest, HoldingStillHoldsAfter900MsThenEvery200) {
    widget("w", kTap);
    dlg_.pointerDown(110, 110);
    // The finger wanders; holds still go to the press point's widget.
    dlg_.pointerMove(112, 111, app::Window::kPointerContact);
    log_.clear();
    // 899 + 1 ms lands exactly on the first hold, 199 + 1 ms on the first repeat, and 400 ms more
    // brings two further repeats.
    clock_.advance(899);
    EXPECT_TRUE(take("w.onHold").empty());
    clock_.advance(1);
    EXPECT_EQ(take("w.onHold").size(), 1u);
    clock_.advance(199);
    EXPECT_TRUE(take("w.onHold").empty());
    clock_.advance(1);
    EXPECT_EQ(take("w.onHold").size(), 1u);
    clock_.advance(400);
    EXPECT_EQ(take("w.onHold").size(), 2u);
    dlg_.pointerUp(110, 110);
    // The release stops both timers, and -1 is the id of a stopped one. The long wait afterwards
    // shows that neither is still firing.
    EXPECT_EQ(dlg_.holdTimer(), -1);
    EXPECT_EQ(dlg_.repeatTimer(), -1);
    log_.clear();
    clock_.advance(5000);
    EXPECT_TRUE(take("w.onHold").empty());
}

// The first finger's widget gets its release but no click, and the capture goes. The 2000 ms wait
// is well past the 900 ms hold delay, so a timer left behind would show.
TEST_F(DialogInputTest, ASecondFingerEndsThePressWithoutAClick) {
    widget("w", kTap);
    dlg_.pointerDown(110, 110);
    log_.clear();
    dlg_.twoFingerDown(110, 110, 300, 300);
    EXPECT_EQ(take("w."), std::vector<std::string>{"w.onRelease"});
    EXPECT_EQ(dlg_.root()->getCapture(), nullptr);
    clock_.advance(2000);
    EXPECT_TRUE(take("w.onHold").empty());
}

TEST_F(DialogInputTest, TheCursorBlinksEvery500MsWhileResumed) {
    TestWidget* w = widget("w", 0);
    w->focusable = true;
    ASSERT_TRUE(dlg_.setFocus(w));
    // resume restarts the blink only when the timer is stopped, so the dialog is suspended first
    // to get a known start.
    dlg_.suspend();
    log_.clear();
    dlg_.resume();
    ASSERT_NE(dlg_.blinkTimer(), -1);
    EXPECT_EQ(clock_.period(dlg_.blinkTimer()), 500u);
    // No time has passed yet: restarting the blink sends phase 1 itself and does not wait for the
    // timer.
    EXPECT_EQ(dlg_.blinkPhase(), 1);
    EXPECT_EQ(take("w.onBlink").size(), 1u);
    const struct {
        std::uint32_t ms;
        std::uint8_t phase;
        std::size_t blinks;
    } steps[] = {{499, 1, 0}, {1, 0, 1}, {500, 1, 1}, {1000, 1, 2}};
    // The times add up from resume: nothing at 499 ms, phase 0 at 500, phase 1 at 1000, and two
    // flips by 2000 that end on 1 again.
    for (const auto& s : steps) {
        clock_.advance(s.ms);
        EXPECT_EQ(dlg_.blinkPhase(), s.phase);
        EXPECT_EQ(take("w.onBlink").size(), s.blinks);
    }
    dlg_.suspend();
    EXPECT_EQ(dlg_.blinkTimer(), -1);
    clock_.advance(2000);
    EXPECT_TRUE(take("w.onBlink").empty());
}

TEST_F(DialogInputTest, KillTimersStopsEveryTimer) {
    widget("w", kTap);
    dlg_.resume();
    dlg_.pointerDown(110, 110);
    // At 900 ms the hold timer gives way to the repeat timer, so the press still accounts for one
    // timer and not two.
    clock_.advance(900);
    EXPECT_EQ(clock_.count(), 2u);  // blink and repeat
    dlg_.killTimers();
    EXPECT_EQ(clock_.count(), 0u);
    EXPECT_EQ(dlg_.blinkTimer(), -1);
    EXPECT_EQ(dlg_.repeatTimer(), -1);
}

// The code goes in the high byte and a nonzero low byte marks the key as one that keyDown records:
// 40 becomes 0x2801.
std::uint16_t named(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// The letter's word has a zero low byte, so keyDown skips it and pressedKey_ stays at 1 from the
// reset. Its key-up, code 65, then matches nothing, and no key event is sent.
TEST_F(DialogInputTest, KeysGoUpOnlyWhenTheirDownWasSeen) {
    TestWidget* w = widget("w", 1u << UIEvent::kKey);
    w->focusable = true;
    ASSERT_TRUE(dlg_.setFocus(w));
    const struct {
        const char* what;
        std::uint16_t down;
        std::uint16_t up;
        bool result;
        std::size_t keyEvents;
    } cases[] = {
        {"a named key", named(40), named(40), true, 1},
        {"a different key", named(38), named(40), false, 0},
        {"a letter is left to charInput", static_cast<std::uint16_t>(65 << 8),
         static_cast<std::uint16_t>(65 << 8), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a recorded code that none of the cases use, so a match cannot come
        // from the case before.
        dlg_.keyDown(named(1));  // forget the last key
        dlg_.keyDown(c.down);
        log_.clear();
        EXPECT_EQ(dlg_.keyUp(c.up), c.result);
        EXPECT_EQ(take("w.onKey").size(), c.keyEvents);
    }
    // The letter's down did not replace the key seen before it.
    EXPECT_EQ(dlg_.pressedKey(), 1);
}

TEST_F(DialogInputTest, TabMovesTheFocusAndEnterActivatesTheFocusedWidget) {
    TestWidget* a = widget("a", 0, {0, 0});
    TestWidget* b = widget("b", 1u << UIEvent::kActivate, {100, 0});
    a->focusable = b->focusable = true;
    ASSERT_TRUE(dlg_.setFocus(a));
    log_.clear();

    // Widget a does not handle keys, so Tab falls through to focusNext, which finds b next in the
    // order.
    dlg_.keyDown(named(BaseDlg::kTabKey));
    EXPECT_TRUE(dlg_.keyUp(named(BaseDlg::kTabKey)));
    EXPECT_EQ(dlg_.focusedWidget(), b);
    // The full log also holds the dialog's before and after lines, so the checks look for the two
    // focus lines and not for an exact list.
    const std::vector<std::string> focus = take("");
    EXPECT_NE(std::find(focus.begin(), focus.end(), "a.onFocusOut"), focus.end());
    EXPECT_NE(std::find(focus.begin(), focus.end(), "b.onFocusIn"), focus.end());

    // Widget b handles only the activation, not the key, so Enter passes through keyUp to
    // activateFocused.
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    EXPECT_TRUE(dlg_.keyUp(named(BaseDlg::kEnterKey)));
    EXPECT_EQ(take("b.onActivate"), std::vector<std::string>{"b.onActivate"});

    // Enter with nothing focused does nothing.
    dlg_.dropFocus();
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    EXPECT_FALSE(dlg_.keyUp(named(BaseDlg::kEnterKey)));
}

// With the panel set, a key must pass three checks: it is Enter, the panel has a Cancel, and that
// Cancel has the focus. The steps below fail the first, then the second, and then pass them all.
TEST_F(DialogInputTest, TheStatusPanelLetsOnlyEnterOnItsCancelThrough) {
    TestWidget* panel = new TestWidget(nullptr, "panel", &log_);
    TestWidget* cancel = widget("cancel", 0);
    cancel->focusable = true;
    ASSERT_TRUE(dlg_.setFocus(cancel));
    dlg_.statusPanel_ = panel;
    dlg_.keyDown(named(40));
    EXPECT_EQ(dlg_.pressedKey(), 0);
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    EXPECT_EQ(dlg_.pressedKey(), 0);  // the focused widget is not the panel's Cancel
    dlg_.statusCancel_ = cancel;
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    EXPECT_EQ(dlg_.pressedKey(), BaseDlg::kEnterKey);
    // The focus is on a widget, yet no character gets through: charInput refuses them all while
    // the panel is up.
    EXPECT_EQ(testing::typeText(dlg_, u"x"), 0u);
    // The panel has no parent, so the test deletes it; the dialog's pointers are cleared first so
    // that they do not outlive it.
    dlg_.statusPanel_ = nullptr;
    dlg_.statusCancel_ = nullptr;
    delete panel;
}

TEST_F(DialogInputTest, CharactersReachTheFocusedWidget) {
    TestWidget* w = widget("w", 1u << UIEvent::kChar);
    w->focusable = true;
    // The widget would take characters, but they go to the focus, so being on the screen is not
    // enough.
    EXPECT_EQ(testing::typeText(dlg_, u"x"), 0u);  // nothing focused
    ASSERT_TRUE(dlg_.setFocus(w));
    log_.clear();
    EXPECT_EQ(testing::typeText(dlg_, u"x"), 1u);
    EXPECT_EQ(take("w.onChar").size(), 1u);
}

TEST_F(DialogInputTest, PostedCommandsRunAfterTheEventInOrder) {
    // Two widgets, one inside the other: both post on the same press.
    struct Poster : TestWidget {
        using TestWidget::TestWidget;
        void onPress(UIEvent& event) override {
            // Posting only queues a command. Both run after onPress has returned, in the order
            // posted, and before afterEvent.
            event.postCommand(new Command(41, this));
            event.postCommand(new Command(42, this));
            event.handled = 1;
        }
    };
    Poster* p = new Poster(dlg_.contentWidget(), "p", &log_);
    p->setSize(Size{50, 40});
    p->setPosition(Point{100, 100});
    log_.clear();
    dlg_.pointerDown(110, 110);
    // The whole log can be compared because p is not focusable: a focus change would add its own
    // events after the press.
    EXPECT_EQ(log_, (std::vector<std::string>{"before 5", "command 41", "command 42", "after 5"}));
}

TEST_F(DialogInputTest, AWidgetDeletedByItsOwnPressOrReleaseIsLeftAlone) {
    // The widget posts the delete on the press or on the release, for itself
    // or for the container it sits in.
    struct Doomed : TestWidget {
        using TestWidget::TestWidget;
        void onPress(UIEvent& event) override { post(event, UIEvent::kPress); }
        void onRelease(UIEvent& event) override { post(event, UIEvent::kRelease); }
        void post(UIEvent& event, std::int32_t type) {
            // The deletion is posted for one chosen event only, but both events are marked
            // handled. A release case therefore gets its capture from the press first.
            if (type == on) event.postCommand(new Command(Dialog::kDeleteCommand, victim));
            event.handled = 1;
        }
        std::int32_t on = 0;
        Widget* victim = nullptr;
    };
    const struct Case {
        const char* what;
        std::int32_t on;
        bool parent;
    } cases[] = {
        {"itself on the press", UIEvent::kPress, false},
        {"its container on the press", UIEvent::kPress, true},
        {"itself on the release", UIEvent::kRelease, false},
        {"its container on the release", UIEvent::kRelease, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWidget* box = new TestWidget(dlg_.contentWidget(), "box", &log_);
        box->setContainer(true);
        box->setSize(Size{200, 200});
        box->setPosition(Point{50, 50});
        // Positions are not relative to the container: the press at (110, 110) hits this widget at
        // (100, 100) although its box starts at (50, 50).
        Doomed* w = new Doomed(box, "w", &log_);
        // A focusable widget makes the press cases also check that the focus is not given to a
        // widget the command has just deleted.
        w->focusable = true;
        w->setSize(Size{50, 40});
        w->setPosition(Point{100, 100});
        w->on = c.on;
        // The widget would take a click, so one sent by mistake would be logged.
        w->handles = TestWidget::bit(UIEvent::kClick);
        w->victim = c.parent ? static_cast<Widget*>(box) : w;

        const bool pressTaken = dlg_.pointerDown(110, 110);
        if (c.on == UIEvent::kPress) {
            // The press was handled, but pointerDown answers by the capture, and the capture went
            // with the widget.
            EXPECT_FALSE(pressTaken);
            EXPECT_EQ(dlg_.root()->getCapture(), nullptr);
            EXPECT_EQ(dlg_.focusedWidget(), nullptr);
            EXPECT_FALSE(clock_.running(dlg_.holdTimer()));
            EXPECT_FALSE(dlg_.pointerUp(110, 110));
        } else {
            EXPECT_TRUE(pressTaken);
            EXPECT_EQ(dlg_.root()->getCapture(), w);
            EXPECT_TRUE(dlg_.pointerUp(110, 110));  // the release was taken, the click never came
            EXPECT_EQ(dlg_.root()->getCapture(), nullptr);
        }
        EXPECT_TRUE(take("w.onClick").empty());
        // Gone as asked, and the next press finds nothing there.
        if (!c.parent) {
            // When the widget deletes only itself, its box must still be there and empty; the test
            // then removes it so that both kinds of case end with a clear screen.
            ASSERT_EQ(dlg_.contentWidget()->childCount(), 1u);
            EXPECT_EQ(box->childCount(), 0u);
            delete box;
        }
        EXPECT_EQ(dlg_.contentWidget()->childCount(), 0u);
        EXPECT_FALSE(dlg_.pointerDown(110, 110));
        dlg_.pointerUp(110, 110);
        log_.clear();
    }
}

TEST_F(DialogInputTest, TheFocusMovesEveryWayAndTellsBothWidgets) {
    // A plus of widgets around c; the focus list runs l, c, r, u, d.
    TestWidget* l = widget("l", 0, {100, 200});
    TestWidget* c = widget("c", 0, {200, 200});
    TestWidget* r = widget("r", 0, {300, 200});
    TestWidget* u = widget("u", 0, {200, 100});
    TestWidget* d = widget("d", 0, {200, 300});
    for (TestWidget* w : {l, c, r, u, d}) w->focusable = true;
    const struct Move {
        const char* what;
        // Pointers to members let one table drive all six moves, which share the same steps and
        // the same expectations.
        bool (BaseDlg::*move)();
        TestWidget* from;
        TestWidget* to;
    } moves[] = {
        {"previous", &BaseDlg::focusPrev, c, l}, {"previous wraps round", &BaseDlg::focusPrev, l, d},
        {"next", &BaseDlg::focusNext, c, r},     {"left", &BaseDlg::focusLeft, c, l},
        {"right", &BaseDlg::focusRight, c, r},   {"up", &BaseDlg::focusUp, c, u},
        {"down", &BaseDlg::focusDown, c, d},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(dlg_.setFocus(m.from));
        // Placing the focus sends focus events of its own, so they are dropped before the move
        // under test.
        log_.clear();
        EXPECT_TRUE((dlg_.*m.move)());
        EXPECT_EQ(dlg_.focusedWidget(), m.to);
        const std::vector<std::string> told = take("");
        EXPECT_NE(std::find(told.begin(), told.end(), m.from->name() + ".onFocusOut"), told.end());
        EXPECT_NE(std::find(told.begin(), told.end(), m.to->name() + ".onFocusIn"), told.end());
    }
}

// The widget is not focusable, so the root has nowhere to go and no widget is told anything. The
// prefix w.onFocus covers both the focus-in and the focus-out.
TEST_F(DialogInputTest, StepsThroughTheFocusOrderFindNothingWithoutFocusableWidgets) {
    widget("w", 0);
    for (bool (BaseDlg::*move)() : {&BaseDlg::focusNext, &BaseDlg::focusPrev}) {
        log_.clear();
        EXPECT_FALSE((dlg_.*move)());
        EXPECT_EQ(dlg_.focusedWidget(), nullptr);
        EXPECT_TRUE(take("w.onFocus").empty());
    }
}

TEST_F(DialogInputTest, SavedFocusComesBackOnce) {
    TestWidget* a = widget("a", 0, {0, 0});
    TestWidget* b = widget("b", 0, {100, 0});
    a->focusable = b->focusable = true;

    // Nothing focused: nothing saved.
    dlg_.saveFocus();
    // The saved place is still -1 here, so restoring returns early.
    dlg_.restoreFocus();
    EXPECT_EQ(dlg_.focusedWidget(), nullptr);

    ASSERT_TRUE(dlg_.setFocus(b));
    dlg_.saveFocus();
    // The focus is moved away first; otherwise it would already be on b and the restore would
    // prove nothing.
    ASSERT_TRUE(dlg_.setFocus(a));
    dlg_.restoreFocus();
    EXPECT_EQ(dlg_.focusedWidget(), b);
    // Restoring used the saved place up.
    ASSERT_TRUE(dlg_.setFocus(a));
    dlg_.restoreFocus();
    EXPECT_EQ(dlg_.focusedWidget(), a);

    // The place is kept, not the widget: a rebuilt screen gets the focus at
    // the same place in its order.
    ASSERT_TRUE(dlg_.setFocus(b));
    dlg_.saveFocus();
    // Deleting b frees place 1 in the order. The new widget joins behind a and so lands in the
    // place that was saved.
    delete b;
    TestWidget* b2 = widget("b2", 0, {100, 0});
    b2->focusable = true;
    ASSERT_TRUE(dlg_.setFocus(a));
    dlg_.restoreFocus();
    EXPECT_EQ(dlg_.focusedWidget(), b2);
}

TEST_F(DialogInputTest, EnterOnAFocusedButtonPostsItsClick) {
    ImageButton* button = new ImageButton(dlg_.contentWidget(), u"Ok", graphics::img::kTmOk, nullptr, 0);
    button->setPosition(Point{100, 100});
    ASSERT_TRUE(dlg_.setFocus(button));
    // The focus change has already logged lines, which must not mix with those of the key.
    log_.clear();
    // Enter activates the button as a press and release would: the click command is posted and
    // run, and the button is neither left pressed nor robbed of the focus.
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    EXPECT_TRUE(dlg_.keyUp(named(BaseDlg::kEnterKey)));
    EXPECT_EQ(take("command"),
              std::vector<std::string>{"command " + std::to_string(ClickableImage::kClickCommand)});
    EXPECT_EQ(dlg_.focusedWidget(), button);
    EXPECT_FALSE(button->isPressed());

    // A disabled button clicks no more.
    button->setDisabled(true);
    // The button still has the focus from before, so this shows that being disabled is what stops
    // the click.
    dlg_.keyDown(named(BaseDlg::kEnterKey));
    dlg_.keyUp(named(BaseDlg::kEnterKey));
    EXPECT_TRUE(take("command").empty());
}

TEST_F(DialogInputTest, FlingsAndLongTapsAreDelivered) {
    struct Catcher : TestWidget {
        using TestWidget::TestWidget;
        // Keeps the velocities for the test, because the event itself is gone once fling returns.
        void onFling(UIEvent& event) override {
            vx = event.velocityX;
            vy = event.velocityY;
            event.handled = 1;
        }
        float vx = 0, vy = 0;
    };
    Catcher* c = new Catcher(dlg_.contentWidget(), "c", &log_);
    c->handles = 1u << UIEvent::kLongTap;
    c->setSize(Size{50, 40});
    c->setPosition(Point{100, 100});
    EXPECT_TRUE(dlg_.fling(110, 110, 1.5f, -0.25f));
    // 1.5 and -0.25 are exact in binary, so comparing the floats for equality is sound.
    EXPECT_EQ(c->vx, 1.5f);
    EXPECT_EQ(c->vy, -0.25f);
    // (500, 400) is on the screen but outside the widget, which covers 100 to 150 by 100 to 140,
    // so nobody handles the fling.
    EXPECT_FALSE(dlg_.fling(500, 400, 1.0f, 1.0f));
    // pointerHold sends a long tap, not the timer's hold event, and needs no press before it.
    EXPECT_TRUE(dlg_.pointerHold(110, 110));
    EXPECT_FALSE(dlg_.pointerHold(500, 400));
}

TEST_F(DialogInputTest, SlidingOutOfThePressRectangleLosesTheClick) {
    widget("w", kTap);
    dlg_.pointerDown(110, 110);
    // 150 is within the 170 that the tolerance allows, so the press keeps its click; 400 is far
    // outside.
    dlg_.slideTo(150, 110);
    EXPECT_TRUE(dlg_.pressInside());
    EXPECT_FALSE(dlg_.slideInside(400, 110));
    EXPECT_FALSE(dlg_.pressInside());
    log_.clear();
    // The release comes back to the very point of the press and still does not click, because
    // leaving the rectangle once was enough.
    dlg_.pointerUp(110, 110);
    EXPECT_EQ(take("w."), std::vector<std::string>{"w.onRelease"});
}

}  // namespace
}  // namespace ui
