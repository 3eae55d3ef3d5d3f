/*
 * Checks who owns posted commands, when the key click sounds, and what the default widget handlers
 * do with activation, blink and focus events. The fixture zeroes the click counter and installs a
 * counting player for each test, then removes it, because the player is static state shared
 * through Toolkit. The routing tests build a small tree, send an event through Widget::offerEvent
 * and read the outcome back from the event's handled flag, target and commands.
 */
#include "ui/core/UIEvent.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

int gClicks = 0;
void countClick() { ++gClicks; }

// Counts its own destruction.
struct CountedCommand : Command {
    // Static, so it carries over from one test to the next; a test that reads it sets it to 0
    // first.
    static int destroyed;
    explicit CountedCommand(std::int32_t id) : Command(id, std::intptr_t{0}) {}
    ~CountedCommand() override { ++destroyed; }
};
int CountedCommand::destroyed = 0;

// Reads through each pointer, so the list must hold no emptied slot when this is called.
std::vector<std::int32_t> ids(const UIEvent& e) {
    std::vector<std::int32_t> out;
    for (const Command* c : e.commands) out.push_back(c->id);
    return out;
}

class UIEventTest : public ::testing::Test {
protected:
    UIEventTest() {
        gClicks = 0;
        Toolkit::setKeyClick(&countClick);
    }
    ~UIEventTest() override { Toolkit::setKeyClick(nullptr); }
};

TEST_F(UIEventTest, NewEventIsEmpty) {
    UIEvent e(UIEvent::kFling);
    EXPECT_EQ(e.type, 14);
    EXPECT_EQ(e.clickDone, 1);
    EXPECT_EQ(e.handled, 0);
    EXPECT_EQ(e.hasPosition, 0);
    EXPECT_EQ(e.target, nullptr);
    EXPECT_EQ(e.commands.size(), 0u);
    EXPECT_EQ(e.path.count(), 0u);
    EXPECT_EQ(e.velocityX, 0.0f);
    UIEvent p(UIEvent::kPress, {3, 4});
    EXPECT_EQ(p.hasPosition, 1);
    EXPECT_EQ(p.position(), (os::Point{3, 4}));
}

TEST_F(UIEventTest, ReleaseEventDeletesOnlyWhatWasPostedOnIt) {
    CountedCommand::destroyed = 0;
    // Declared outside the block so that it outlives the event whose path points to it.
    TestWidget holder(nullptr, "holder");
    {
        ReleaseEvent unsent;
        EXPECT_EQ(unsent.type, UIEvent::kRelease);
        EXPECT_EQ(unsent.clickDone, 1);
        EXPECT_EQ(unsent.hasPosition, 0);
        EXPECT_EQ(unsent.target, nullptr);
        // The path never owns the widgets the event passed.
        EXPECT_FALSE(unsent.path.ownsItems());
        unsent.path.append(&holder);
    }
    EXPECT_EQ(CountedCommand::destroyed, 0);
    {
        ReleaseEvent release;
        release.postCommand(new CountedCommand(1));
        release.commands.pushBack(nullptr);  // An emptied slot is passed over.
        release.postCommand(new CountedCommand(2));
        EXPECT_EQ(gClicks, 0);  // clickDone starts set: no key click.
    }
    // Commands 1 and 2 are counted; the null between them is harmless because deleting null does
    // nothing.
    EXPECT_EQ(CountedCommand::destroyed, 2);
}

TEST_F(UIEventTest, TheFirstCommandOfAGesturePlaysTheClickOnce) {
    UIEvent quiet(UIEvent::kRelease);
    quiet.postCommand(new Command(1, std::intptr_t{5}));
    EXPECT_EQ(gClicks, 0);

    UIEvent press(UIEvent::kPress);
    press.clickDone = 0;
    press.postCommand(new Command(1, std::intptr_t{5}));
    press.postCommand(new Command(2, std::intptr_t{6}));
    // The first post finds clickDone 0, sets it to 1 and plays; the second finds 1 and stays
    // silent.
    EXPECT_EQ(gClicks, 1);
    EXPECT_EQ(press.clickDone, 1);
    EXPECT_EQ(press.handled, 0);  // posting is not handling
    EXPECT_EQ(ids(press), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(press.commands[1]->value, 6);

    Toolkit::setKeyClick(nullptr);  // no player: nothing to play, nothing breaks
    UIEvent again(UIEvent::kPress);
    again.clickDone = 0;
    again.postCommand(new Command(1, std::intptr_t{0}));
    EXPECT_EQ(again.clickDone, 1);
}

TEST_F(UIEventTest, TransferMovesInOrderAndDestructionDeletesWhatIsLeft) {
    CountedCommand::destroyed = 0;
    {
        UIEvent from(UIEvent::kClick);
        UIEvent to(UIEvent::kActivate);
        // With the flag cleared, posting 7 plays the one click and sets the flag again, so 8 and 9
        // arrive silently later on. The other event keeps its initial 1 and makes no sound either.
        to.clickDone = 0;
        to.postCommand(new CountedCommand(7));
        from.postCommand(new CountedCommand(8));
        from.postCommand(new CountedCommand(9));
        UIEvent::transferCommands(from, to);
        EXPECT_EQ(from.commands.size(), 0u);
        EXPECT_EQ(ids(to), (std::vector<std::int32_t>{7, 8, 9}));
        EXPECT_EQ(gClicks, 1);
        UIEvent::transferCommands(to, to);  // onto itself: unchanged
        EXPECT_EQ(ids(to), (std::vector<std::int32_t>{7, 8, 9}));
        EXPECT_EQ(CountedCommand::destroyed, 0);
    }
    // Each of 7, 8 and 9 is deleted once, by the event that received it; had the source kept its
    // pointers, 8 and 9 would be deleted twice.
    EXPECT_EQ(CountedCommand::destroyed, 3);
}

TEST_F(UIEventTest, ActivateTapsTheWidgetPressClickRelease) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    root.setSize({100, 100});
    auto* button = new TestWidget(&root, "button", &log);
    button->setPosition({10, 10});
    button->setSize({20, 20});
    button->focusable = true;
    button->handles = TestWidget::bit(UIEvent::kPress) | TestWidget::bit(UIEvent::kClick) |
                      TestWidget::bit(UIEvent::kRelease);
    button->command = 1;
    ASSERT_TRUE(root.setFocus(button));
    // Drops whatever the set-up logged, so that the comparison below sees the activation alone.
    log.clear();

    UIEvent e(UIEvent::kActivate, {20, 20});
    e.target = button;
    e.clickDone = 0;  // as if the commands were the first of a gesture
    Widget::offerEvent(&root, e);
    EXPECT_EQ(log,
              (TestWidget::Log{"button.onActivate", "button.onPress", "button.onClick", "button.onRelease"}));
    // One command from each of the three inner events, in the order they were gathered.
    EXPECT_EQ(ids(e), (std::vector<std::int32_t>{1, 1, 1}));
    // The inner events start with clickDone 1 and are silent; the click comes from the first
    // command transferred into e, whose flag was cleared.
    EXPECT_EQ(gClicks, 1);
    EXPECT_EQ(e.handled, 1);
    // handleEvent writes the handling widget into target, which here is the widget already aimed
    // at.
    EXPECT_EQ(e.target, button);

    // A release nobody handles leaves the activation unhandled, whatever
    // the press and click did.
    button->handles = TestWidget::bit(UIEvent::kPress) | TestWidget::bit(UIEvent::kClick);
    UIEvent unhandled(UIEvent::kActivate, {20, 20});
    unhandled.target = button;
    Widget::offerEvent(&root, unhandled);
    // onActivate copies handled from the inner release alone, though two commands were still
    // gathered.
    EXPECT_EQ(unhandled.handled, 0);
    EXPECT_EQ(ids(unhandled), (std::vector<std::int32_t>{1, 1}));
}

TEST_F(UIEventTest, BlinkFocusInDefaults) {
    TestWidget root(nullptr, "root");
    auto* field = new TestWidget(&root, "field");
    field->focusable = true;
    ASSERT_TRUE(root.setFocus(field));  // focused and active
    struct Step {
        std::uint8_t phase;
        std::uint8_t handled;
        bool active;
    };
    // Handled when the phase differs from what is shown.
    const Step steps[] = {{1, 0, true}, {0, 1, false}, {0, 0, false}, {1, 1, true}};
    // The steps share one widget, so each starts from the state the last one left: active meets
    // phase 1 (no change), then 0 (change), then 0 again (no change), then 1 (change).
    for (const Step& s : steps) {
        UIEvent blink(UIEvent::kBlink);
        blink.phase = s.phase;
        blink.target = field;
        Widget::offerEvent(&root, blink);
        EXPECT_EQ(blink.handled, s.handled) << int(s.phase);
        EXPECT_EQ(field->isActive(), s.active);
    }

    UIEvent in(UIEvent::kFocusIn);
    in.target = field;
    Widget::offerEvent(&root, in);
    // An assertion that ends the test, since the next line reads the first element.
    ASSERT_EQ(ids(in), (std::vector<std::int32_t>{26}));
    EXPECT_EQ(in.commands[0]->value, reinterpret_cast<std::intptr_t>(field));
    // Posting the focus command leaves the event unhandled.
    EXPECT_EQ(in.handled, 0);
}

// A widget shows itself active only while it is focused as well: an active
// byte alone does not count, so asking an unfocused one to be active is a
// change, and asking it to be inactive is none.
TEST_F(UIEventTest, BlinkCountsAnUnfocusedWidgetAsInactive) {
    TestWidget root(nullptr, "root");
    auto* other = new TestWidget(&root, "other");
    struct Step {
        bool activeBefore;
        std::uint8_t phase;
        std::uint8_t handled;
    };
    // In the first row the active byte is 1 but the widget is unfocused, so it counts as 0; phase
    // 1 differs from that and is handled. In the second row phase 0 matches and is not.
    const Step steps[] = {{true, 1, 1}, {true, 0, 0}, {false, 1, 1}, {false, 0, 0}};
    for (const Step& s : steps) {
        other->setActive(s.activeBefore);
        ASSERT_FALSE(other->isFocused());
        UIEvent blink(UIEvent::kBlink);
        blink.phase = s.phase;
        blink.target = other;
        Widget::offerEvent(&root, blink);
        EXPECT_EQ(blink.handled, s.handled) << s.activeBefore << " " << int(s.phase);
        // The byte follows the phase even when nothing was handled: the second row starts at true
        // and ends at false.
        EXPECT_EQ(other->isActive(), s.phase != 0);
    }
}

}  // namespace
}  // namespace ui
