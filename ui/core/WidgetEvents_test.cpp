/*
 * Exercises event routing, capture, focus and animation counting on small widget trees and
 * compares what happened with exact expectations. The test widgets write handler calls, focus
 * changes and destructions to a shared log, while an event records the widgets it was offered to
 * in its path; a test sets up a tree, clears the log, acts and checks both. Roots live on the
 * stack and own the children made with new, so children are deleted by hand only where deletion is
 * the point or the child has no parent. The animation tests also install state shared by the whole
 * process, the application and the repaint function, and take it out again before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/core/WidgetAnimation.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

// Copies the path into a std::vector so that it can be compared with a braced list in one step and
// printed by a failing check. The order is the order in which widgets were offered the event,
// starting at the root.
std::vector<Widget*> pathOf(const UIEvent& e) {
    std::vector<Widget*> out;
    for (std::uint32_t i = 0; i < e.path.count(); ++i) out.push_back(e.path[i]);
    return out;
}

// root 200 x 200 with a panel filling it and a box inside the panel, a text
// field inside the box; beside the panel a button on top of a background.
struct RoutingTree {
    // Declared before the root because members are destroyed in reverse order: the root's
    // destructor deletes the whole tree, and the dying widgets still write to this log.
    TestWidget::Log log;
    TestWidget root{nullptr, "root", &log};
    // Borrowed pointers: each widget belongs to its parent and goes when the root does. The order
    // of creation matters, since the widget added last lies on top and is offered events first:
    // button, then panel, then background.
    TestWidget* background;
    TestWidget* panel;
    TestWidget* box;
    TestWidget* field;
    TestWidget* button;

    RoutingTree() {
        root.setSize({200, 200});
        background = new TestWidget(&root, "background", &log);
        background->setSize({200, 200});
        panel = new TestWidget(&root, "panel", &log);
        panel->setSize({100, 100});
        box = new TestWidget(panel, "box", &log);
        box->setSize({100, 50});
        field = new TestWidget(box, "field", &log);
        field->setSize({100, 20});
        field->focusable = true;
        button = new TestWidget(&root, "button", &log);
        // The button covers 120 to 160 both ways, which keeps it clear of the 100 x 100 panel. A
        // point such as {130, 130} therefore hits only the button, the background and the root.
        button->setPosition({120, 120});
        button->setSize({40, 40});
        // Drops whatever building the tree logged, so that a test can compare the log with its own
        // steps alone.
        log.clear();
    }
};

TEST(WidgetRouting, KeysReachTheFocusedWidgetButNotThroughADisabledAncestor) {
    RoutingTree t;
    // The mask decides which event types the widget marks as handled. Its handlers are logged when
    // they run even without the bit, which is how the tests see an event pass through a widget
    // that declines it.
    t.field->handles = TestWidget::bit(UIEvent::kKey) | TestWidget::bit(UIEvent::kChar);
    t.button->handles = TestWidget::bit(UIEvent::kKey);  // not focused: never asked
    ASSERT_TRUE(t.root.setFocus(t.field));
    t.log.clear();

    for (std::int32_t type : {UIEvent::kKey, UIEvent::kChar}) {
        UIEvent key(type);
        key.key = 0x0D01;
        Widget::offerEvent(&t.root, key);
        EXPECT_EQ(key.handled, 1);
        EXPECT_EQ(key.target, t.field);
        // The button is offered the key first, being topmost, and appears in the path although its
        // handler never runs. The background is missing because the field handled the key before
        // its turn came.
        EXPECT_EQ(pathOf(key), (std::vector<Widget*>{&t.root, t.button, t.panel, t.box, t.field}));
    }
    // The log is not cleared between the two passes, so it holds one entry for each type in loop
    // order.
    EXPECT_EQ(t.log, (TestWidget::Log{"field.onKey", "field.onChar"}));

    t.panel->setDisabled(true);
    t.log.clear();
    UIEvent key(UIEvent::kKey);
    Widget::offerEvent(&t.root, key);
    EXPECT_EQ(key.handled, 0);
    EXPECT_EQ(key.target, nullptr);
    EXPECT_TRUE(t.log.empty());
    // Offered to the disabled panel, which kept it from its subtree.
    EXPECT_EQ(pathOf(key).back(), t.background);
    // Index 0 is the root and 1 the button, so the panel comes third with the background after it.
    // Box and field would stand between these two if the panel had passed the key on.
    EXPECT_EQ(pathOf(key)[2], t.panel);
}

TEST(WidgetRouting, ADisabledButtonSwallowsTapsButLetsDragsPass) {
    RoutingTree t;
    t.background->handles = TestWidget::bit(UIEvent::kPress) | TestWidget::bit(UIEvent::kDrag);
    t.button->handles = TestWidget::bit(UIEvent::kPress) | TestWidget::bit(UIEvent::kDrag);
    t.button->setDisabled(true);

    UIEvent press(UIEvent::kPress, {130, 130});
    Widget::offerEvent(&t.root, press);
    // The press counts as handled with the button as its target although no handler ran. This is
    // what stops a tap on a disabled button from triggering the background underneath, which would
    // accept it.
    EXPECT_EQ(press.handled, 1);
    EXPECT_EQ(press.target, t.button);
    EXPECT_TRUE(t.log.empty());  // neither the button's handlers nor the background ran

    UIEvent drag(UIEvent::kDrag, {130, 130});
    Widget::offerEvent(&t.root, drag);
    EXPECT_EQ(drag.target, t.button);
    // For a drag the disabled button's own handler does run, and since it handles the event the
    // background is not reached.
    EXPECT_EQ(t.log, (TestWidget::Log{"button.onDrag"}));

    // A disabled widget off the position keeps out of it.
    t.log.clear();
    UIEvent elsewhere(UIEvent::kPress, {150, 10});
    Widget::offerEvent(&t.root, elsewhere);
    EXPECT_EQ(elsewhere.target, t.background);
    EXPECT_EQ(t.log, (TestWidget::Log{"background.onPress"}));
}

TEST(WidgetRouting, UntargetedEventsBubbleFromTheTopmostAndTheHandlerBecomesTarget) {
    RoutingTree t;
    t.box->handles = TestWidget::bit(UIEvent::kPress);
    UIEvent press(UIEvent::kPress, {5, 5});
    Widget::offerEvent(&t.root, press);
    // The point {5, 5} lies in field, box, panel and background. The field is asked first and
    // declines, its parent the box accepts, and the panel and background handlers are never run.
    EXPECT_EQ(t.log, (TestWidget::Log{"field.onPress", "box.onPress"}));
    EXPECT_EQ(press.target, t.box);
    EXPECT_EQ(press.handled, 1);

    // Nobody handles a press on the background's free area.
    t.log.clear();
    UIEvent nothing(UIEvent::kPress, {190, 10});
    Widget::offerEvent(&t.root, nothing);
    // At {190, 10} the point is right of the panel and above the button, so only the background
    // and then the root get to run a handler. With both declining, the event ends without a
    // target.
    EXPECT_EQ(t.log, (TestWidget::Log{"background.onPress", "root.onPress"}));
    EXPECT_EQ(nothing.handled, 0);
    EXPECT_EQ(nothing.target, nullptr);

    // Outside the root: not even the root is concerned.
    UIEvent outside(UIEvent::kPress, {500, 500});
    Widget::offerEvent(&t.root, outside);
    EXPECT_EQ(outside.path.count(), 0u);
}

TEST(WidgetRouting, ATargetedEventRunsOnlyTheTargetsHandler) {
    RoutingTree t;
    t.box->handles = TestWidget::bit(UIEvent::kRelease);
    t.panel->handles = TestWidget::bit(UIEvent::kRelease);
    UIEvent release(UIEvent::kRelease, {190, 190});  // the position no longer matters
    // Set before the event is offered, the target turns position routing into delivery to one
    // widget. Box and panel would both handle a release, so an entry from either in the log would
    // mean that it still bubbled.
    release.target = t.field;
    Widget::offerEvent(&t.root, release);
    EXPECT_EQ(t.log, (TestWidget::Log{"field.onRelease"}));
    EXPECT_EQ(release.handled, 0);
    // Unhandled, it goes on to the background under the position, whose
    // handler does not run either.
    EXPECT_EQ(pathOf(release), (std::vector<Widget*>{&t.root, t.panel, t.box, t.field, t.background}));

    // Hidden widgets are skipped: the hidden field is never reached.
    t.log.clear();
    t.field->setHidden(true);
    UIEvent again(UIEvent::kRelease);
    again.target = t.field;
    Widget::offerEvent(&t.root, again);
    EXPECT_TRUE(t.log.empty());
    // The path stops at the box: the hidden field is not even recorded, and its parents' handlers
    // do not stand in for it.
    EXPECT_EQ(pathOf(again), (std::vector<Widget*>{&t.root, t.panel, t.box}));
}

TEST(WidgetRouting, HandlersRunByTypeInTheirOwnSlots) {
    // Indexed by the numeric event type, which differs from the order in which Widget declares the
    // handlers. Slot 0 is a filler because the loop starts at 1; a new or renumbered type needs
    // its name at the matching index.
    const char* names[] = {"",           "onClick",   "onLongTap", "onDrag",     "onKey",
                           "onPress",    "onRelease", "onBlink",   "onActivate", "onType9",
                           "onFocusOut", "onFocusIn", "onChar",    "onHold",     "onFling"};
    for (std::int32_t type = 1; type <= 14; ++type) {
        TestWidget::Log log;
        TestWidget w(nullptr, "w", &log);
        w.setSize({10, 10});
        log.clear();
        w.handles = TestWidget::bit(type);
        UIEvent e(type, {1, 1});
        // Targeting the widget directly leaves focus as the only reason for a handler not to run.
        // The widget is never focused, so the key and character types must leave the log empty.
        e.target = &w;
        Widget::offerEvent(&w, e);
        if (type == UIEvent::kKey || type == UIEvent::kChar) {
            EXPECT_TRUE(log.empty()) << type;  // only for focused widgets
        } else {
            EXPECT_EQ(log, (TestWidget::Log{std::string("w.") + names[type]})) << type;
        }
    }
}

TEST(WidgetCapture, DeletingAParentDeletesChildrenLastFirstAndReleasesTheCapture) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    auto* panel = new TestWidget(&root, "panel", &log);
    // The pointer is not kept because the panel owns the widget and deletes it.
    new TestWidget(panel, "first", &log);
    auto* last = new TestWidget(panel, "last", &log);
    root.setCapture(last);
    // Asked on the panel but answered from the root, where the capture of the whole tree is kept.
    EXPECT_EQ(panel->getCapture(), last);
    log.clear();
    delete panel;
    // The panel logs its own destruction before the base destructor deletes its children, last
    // added first. The root hears of the removal only after the whole subtree is gone, so its
    // handler must not count on the panel's children.
    EXPECT_EQ(log, (TestWidget::Log{"panel.destroyed", "last.destroyed", "first.destroyed",
                                    "root.onChildRemoved"}));
    EXPECT_EQ(root.getCapture(), nullptr);
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(root.focusListCount(), 0u);

    // The same release for a direct child of the root, where the captured widget itself is deleted
    // and not one of its ancestors.
    auto* held = new TestWidget(&root, "held");
    root.setCapture(held);
    delete held;
    EXPECT_EQ(root.getCapture(), nullptr);
}

// --- Focus -------------------------------------------------------------------------

// Buttons in a row, each 80 x 40, 20 apart.
struct Row {
    TestWidget::Log log;
    TestWidget root{nullptr, "root", &log};
    // Borrowed pointers in creation order. Deleting a button leaves its entry dangling here, so a
    // test must not use that index afterwards.
    std::vector<TestWidget*> buttons;

    explicit Row(int n, Widget* parent = nullptr) {
        root.setSize({300, 100});
        for (int i = 0; i < n; ++i) {
            auto* b = new TestWidget(parent ? parent : &root, "b" + std::to_string(i), &log);
            // Button i starts at i * 100 and ends 80 further on, so b1 spans 100 to 180. Three
            // buttons fill the 300 wide root; a fourth lies outside it, which does not matter to
            // moves that follow the list.
            b->setPosition({i * 100, 0});
            b->setSize({80, 40});
            b->focusable = true;
            buttons.push_back(b);
        }
    }
};

TEST(WidgetFocus, SetFocusRules) {
    Row row(3);
    TestWidget other(nullptr, "other");
    other.focusable = true;
    auto* plain = new TestWidget(&row.root, "plain");  // not focusable
    plain->setSize({10, 10});

    EXPECT_FALSE(row.root.setFocus(nullptr));
    EXPECT_FALSE(row.root.setFocus(plain));
    EXPECT_FALSE(row.root.setFocus(&other));  // another tree
    row.buttons[1]->setDisabled(true);
    EXPECT_FALSE(row.root.setFocus(row.buttons[1]));
    EXPECT_FALSE(row.buttons[1]->setFocus(row.buttons[0]));  // asked on a disabled widget
    row.buttons[1]->setDisabled(false);
    // None of the refused calls may have left a focus behind, not even halfway.
    EXPECT_EQ(row.root.focusedWidget(), nullptr);

    ASSERT_TRUE(row.buttons[2]->setFocus(row.buttons[0]));  // any widget of the tree
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[0]);
    EXPECT_TRUE(row.buttons[0]->isFocused() && row.buttons[0]->isActive());

    row.log.clear();
    ASSERT_TRUE(row.root.setFocus(row.buttons[0]));  // again: loses, then gets it
    // Focusing the widget that already has the focus is not a shortcut: it is told of the loss and
    // then of the gain, so a focus handler must cope with the pair.
    EXPECT_EQ(row.log, (TestWidget::Log{"b0.unfocused", "b0.focused"}));
    EXPECT_TRUE(row.buttons[0]->isFocused());

    ASSERT_TRUE(row.root.setFocus(row.buttons[1]));
    EXPECT_FALSE(row.buttons[0]->isFocused() || row.buttons[0]->isActive());

    row.root.clearFocus();
    EXPECT_EQ(row.root.focusedWidget(), nullptr);
    EXPECT_FALSE(row.buttons[1]->isFocused());
}

TEST(WidgetFocus, NextAndPrevWrapAndSkipWhatCannotTakeTheFocus) {
    Row row(4);
    row.buttons[1]->setHidden(true);
    ASSERT_TRUE(row.root.setFocus(row.buttons[0]));
    // The list is b0 b1 b2 b3 with b1 hidden, so the step from b0 passes over index 1 and lands on
    // b2.
    EXPECT_EQ(row.root.focusNext(&row.root), row.buttons[2]);
    EXPECT_EQ(row.root.focusNext(&row.root), row.buttons[3]);
    EXPECT_EQ(row.root.focusNext(nullptr), row.buttons[0]);  // wraps
    EXPECT_EQ(row.root.focusPrev(&row.root), row.buttons[3]);
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[3]);
    EXPECT_FALSE(row.buttons[0]->isFocused());

    // A filter narrows the candidates to its subtree.
    EXPECT_EQ(row.root.focusNext(row.buttons[2]), row.buttons[2]);
}

TEST(WidgetFocus, NextWithNothingFocusableLeavesNothingFocused) {
    Row row(3);
    ASSERT_TRUE(row.root.setFocus(row.buttons[1]));
    // Changing the flag does not take the focus away by itself: b1 stays focused until the next
    // move searches the list, finds no taker and leaves it unfocused.
    for (TestWidget* b : row.buttons) b->focusable = false;
    EXPECT_EQ(row.root.focusNext(&row.root), nullptr);
    EXPECT_EQ(row.root.focusedWidget(), nullptr);
    for (TestWidget* b : row.buttons) EXPECT_FALSE(b->isFocused());
    // The index is back where it started.
    row.buttons[1]->focusable = true;
    // Only b1 can accept now. Starting from its own index, the search goes over b2 and b0 and must
    // still try the entry it began with, or it would return null.
    EXPECT_EQ(row.root.focusNext(&row.root), row.buttons[1]);

    TestWidget empty(nullptr, "empty");
    // With an empty list there is no entry to wrap around to, so both kinds of move have to return
    // null without reading one.
    EXPECT_EQ(empty.focusNext(&empty), nullptr);
    EXPECT_EQ(empty.focusMove(Widget::kLeft, &empty), nullptr);
}

TEST(WidgetFocus, RemovingTheFocusedWidgetMovesTheFocusOn) {
    Row row(4);
    ASSERT_TRUE(row.root.setFocus(row.buttons[2]));
    row.root.removeChild(row.buttons[2]);
    EXPECT_FALSE(row.buttons[2]->isFocused());
    // The list was b0 b1 b2 b3 with index 2 focused. Once b2 is out, b3 takes over index 2 and
    // gets the focus.
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[3]);
    // removeChild only detaches, so the widget has no owner any more and the test has to delete
    // it.
    delete row.buttons[2];

    // The first entry: the search starts from the last one.
    ASSERT_TRUE(row.root.setFocus(row.buttons[0]));
    delete row.buttons[0];
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[1]);
    EXPECT_EQ(row.root.focusListCount(), 2u);

    // An entry before the focused one shifts the index down.
    auto* late = new TestWidget(&row.root, "late");
    // Gives the list late b1 b3. With b3 focused at index 2, deleting late moves b3 to index 1; an
    // index left at 2 would point past the end.
    row.root.moveInFocusOrder(late, 0);
    ASSERT_TRUE(row.root.setFocus(row.buttons[3]));
    delete late;
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[3]);
}

TEST(WidgetFocus, MoveInFocusOrderKeepsTheFocusedWidget) {
    Row row(4);  // list: b0 b1 b2 b3
    ASSERT_TRUE(row.root.setFocus(row.buttons[1]));
    EXPECT_EQ(row.root.moveInFocusOrder(row.buttons[3], 0), 0);
    EXPECT_EQ(row.root.focusListAt(0), row.buttons[3]);
    EXPECT_EQ(row.root.focusListAt(1), row.buttons[0]);
    // The list is now b3 b0 b1 b2. The focused b1 went from index 1 to 2 because an entry was
    // inserted before it, and the focus index has to follow.
    EXPECT_EQ(row.root.focusListIndexOf(row.buttons[1]), 2);
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[1]);

    // Position 99 is cut to the last index of four entries, 3, giving b3 b0 b2 b1. The return
    // value is the position used, not the one asked for.
    EXPECT_EQ(row.root.moveInFocusOrder(row.buttons[1], 99), 3);  // clamped
    EXPECT_EQ(row.root.focusListAt(3), row.buttons[1]);
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[1]);
    EXPECT_EQ(row.root.moveInFocusOrder(row.buttons[1], 3), 3);  // already there

    // One taken out of the list joins again at the end.
    row.root.removeFromFocusChain(row.buttons[0]);
    // Three entries are left, b3 b2 b1, so joining at the end gives index 3. The requested
    // position 1 is not used for a widget that was not in the list.
    EXPECT_EQ(row.root.moveInFocusOrder(row.buttons[0], 1), 3);
    EXPECT_EQ(row.root.focusListAt(3), row.buttons[0]);
    EXPECT_EQ(row.root.focusListAt(-1), nullptr);
    EXPECT_EQ(row.root.focusListAt(4), nullptr);
}

TEST(WidgetFocus, TheListRefusesTheRootAndWidgetsOfAnotherTree) {
    Row row(2);
    ASSERT_TRUE(row.root.setFocus(row.buttons[0]));
    auto* loose = new TestWidget(nullptr, "loose");
    loose->focusable = true;
    Row other(1);
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it from mixed pointers and nullptr.
    for (Widget* refused : {static_cast<Widget*>(loose), static_cast<Widget*>(other.buttons[0]),
                            static_cast<Widget*>(&row.root), static_cast<Widget*>(nullptr)}) {
        EXPECT_EQ(row.root.moveInFocusOrder(refused, 1), -1);
        row.root.joinFocusChain(refused);
        // Asked on a button, the call still works on the root's list and has to refuse the same
        // widgets.
        row.buttons[1]->joinFocusChain(refused);
        EXPECT_EQ(row.root.focusListCount(), 2u);
    }
    EXPECT_EQ(other.root.focusListCount(), 1u);

    // Had the loose widget been listed, its deletion would leave the list a
    // dangling entry for the next move to read.
    delete loose;
    EXPECT_EQ(row.root.focusNext(&row.root), row.buttons[1]);
    EXPECT_EQ(row.root.focusNext(&row.root), row.buttons[0]);
}

TEST(WidgetFocus, ASubtreeFocusedBeforeItWasAddedGivesUpItsFocus) {
    RoutingTree t;
    auto* a = new TestWidget(&t.root, "a", &t.log);
    a->focusable = true;
    a->handles = TestWidget::bit(UIEvent::kKey);
    t.field->handles = TestWidget::bit(UIEvent::kKey);
    // Detached, the panel is the root of its own tree with its own focus list, so the field can be
    // focused there independently of the old root.
    t.root.removeChild(t.panel);
    ASSERT_TRUE(t.panel->setFocus(t.field));

    t.root.addChild(t.panel);
    // The flags must be cleared on joining. The new root's focus list knows nothing of the field's
    // focus, so nothing would reset them later and two widgets could count as focused at once.
    EXPECT_FALSE(t.field->isFocused());
    EXPECT_FALSE(t.field->isActive());
    EXPECT_EQ(t.root.focusedWidget(), nullptr);
    ASSERT_TRUE(t.root.setFocus(a));
    EXPECT_FALSE(t.field->isFocused());

    // The field also handles keys, so a focused flag left on it could let it take this key in
    // place of a.
    UIEvent key(UIEvent::kKey);
    Widget::offerEvent(&t.root, key);
    EXPECT_EQ(key.handled, 1);
    EXPECT_EQ(key.target, a);
}

TEST(WidgetFocus, GeometricMovesWrapAround) {
    Row row(3);
    ASSERT_TRUE(row.root.setFocus(row.buttons[0]));
    EXPECT_EQ(row.root.focusRight(&row.root), row.buttons[1]);
    EXPECT_EQ(row.root.focusRight(&row.root), row.buttons[2]);
    // Shifted right by the root's width of 300, b0 starts at 300, 20 from b2's right edge at 280.
    // b1 would start at 400, so b0 is nearer.
    EXPECT_EQ(row.root.focusRight(&row.root), row.buttons[0]);  // wraps to the leftmost
    EXPECT_EQ(row.root.focusLeft(&row.root), row.buttons[2]);   // and back to the rightmost
    EXPECT_EQ(row.root.focusedWidget(), row.buttons[2]);

    // Called below the root, a move is a plain focusNext.
    EXPECT_EQ(row.buttons[1]->focusLeft(&row.root), row.buttons[0]);
}

TEST(WidgetFocus, UpAndDownInAGrid) {
    TestWidget root(nullptr, "root");
    root.setSize({200, 200});
    // Indexed by row, then column; the cells are 80 wide and high with gaps of 20.
    TestWidget* cell[2][2];
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            cell[r][c] = new TestWidget(&root, "c");
            cell[r][c]->setPosition({c * 100, r * 100});
            cell[r][c]->setSize({80, 80});
            cell[r][c]->focusable = true;
        }
    }
    ASSERT_TRUE(root.setFocus(cell[0][1]));
    EXPECT_EQ(root.focusDown(&root), cell[1][1]);
    // Shifted down by the height of 200, the top cell starts at 200, 20 below the bottom cell's
    // edge at 180. The column is kept because the cell beside it is offset sideways.
    EXPECT_EQ(root.focusDown(&root), cell[0][1]);  // wraps to the top
    EXPECT_EQ(root.focusUp(&root), cell[1][1]);    // wraps to the bottom
    EXPECT_EQ(root.focusLeft(&root), cell[1][0]);
    EXPECT_EQ(root.focusUp(&root), cell[0][0]);
}

TEST(WidgetFocus, TheSamePanelWinsOverALowerScore) {
    TestWidget root(nullptr, "root");
    root.setSize({400, 400});
    auto* panelA = new TestWidget(&root, "A");
    auto* panelB = new TestWidget(&root, "B");
    // Takes the absolute rectangle with exclusive right and bottom edges, so {100, 45, 150, 85}
    // becomes a widget of 50 x 40 at {100, 45}.
    auto make = [](Widget* parent, Rect r) {
        auto* w = new TestWidget(parent, "w");
        w->setPosition({r.x0, r.y0});
        w->setSize({r.x1 - r.x0, r.y1 - r.y0});
        w->focusable = true;
        return w;
    };
    TestWidget* cur = make(panelA, {0, 0, 50, 40});
    // The rows 0 to 40 and 45 to 85 do not overlap and their middles, 20 and 65, are 45 apart. The
    // rounded root of 45 is 7, weighted by 32, and the gap adds 50.
    TestWidget* same = make(panelA, {100, 45, 150, 85});  // 50 + 32 * 7 = 274
    TestWidget* other = make(panelB, {100, 0, 150, 40});  // 50
    ASSERT_EQ(Widget::focusScore(Widget::kRight, cur->bounds(), other->bounds(), {400, 400}), 50u);
    ASSERT_EQ(Widget::focusScore(Widget::kRight, cur->bounds(), same->bounds(), {400, 400}), 274u);
    ASSERT_TRUE(root.setFocus(cur));
    EXPECT_EQ(root.focusRight(&root), same);

    // In one panel, the lower score wins.
    panelA->addChild(other);
    // The move before left the focus on same, so it has to go back to cur. All three now share
    // panel A, and 50 beats 274.
    ASSERT_TRUE(root.setFocus(cur));
    EXPECT_EQ(root.focusRight(&root), other);
}

TEST(WidgetFocus, Scores) {
    const Size area{300, 200};
    struct Case {
        std::int32_t dir;
        Rect cur;
        Rect c;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Widget::kRight, {0, 0, 80, 40}, {100, 0, 180, 40}, 20},
        // Offset more than it is away: out of reach.
        {Widget::kRight, {0, 0, 80, 40}, {100, 45, 180, 85}, 2147483647u},
        // Starts within half a width of the current left edge.
        {Widget::kLeft, {100, 0, 180, 40}, {120, 50, 200, 90}, 2147483647u},
        // Rounded square root: 32 * 2 for an offset of 3 (a floor would give 32).
        {Widget::kLeft, {100, 0, 180, 2}, {0, 3, 80, 5}, 84},
        // Not to the left: shifted one area width further left first.
        {Widget::kLeft, {0, 0, 80, 40}, {200, 0, 280, 40}, 20},
        {Widget::kUp, {0, 100, 80, 140}, {0, 0, 80, 40}, 60},
        {Widget::kUp, {0, 100, 80, 140}, {200, 0, 280, 40}, 134 + 12},
        {Widget::kDown, {0, 100, 80, 140}, {0, 0, 80, 40}, 60},  // shifted one area height down
    };
    for (const Case& c : cases) {
        // Names the failing row, since every case reports from this same line.
        EXPECT_EQ(Widget::focusScore(c.dir, c.cur, c.c, area), c.expected)
            << "dir " << c.dir << " candidate " << c.c.x0 << "," << c.c.y0;
    }
    // Spans are half open: 0 to 10 and 10 to 20 share no pixel, so the result is the distance of
    // the middles 5 and 15. Starting at 9 they share one pixel, which gives 0.
    EXPECT_EQ(Widget::axisOffset(0, 10, 10, 10), 10u);  // touching spans do not overlap
    EXPECT_EQ(Widget::axisOffset(0, 9, 10, 10), 0u);
    EXPECT_EQ(Widget::rectGap({0, 0, 10, 10}, {13, 14, 20, 20}), 5u);  // 3, 4
    EXPECT_EQ(Widget::rectGap({13, 14, 20, 20}, {0, 0, 10, 10}), 5u);
}

// --- Animations -------------------------------------------------------------------------

int gRepaints = 0;
// A plain function has no state of its own, so the count is a global that each test sets to zero
// before installing the function.
void countRepaint() { ++gRepaints; }

TEST(WidgetAnimations, ARunningAnimationIsCountedOnTheTopWindowUntilStopped) {
    app::testing::TestApplication application;
    std::vector<std::string> windowLog;
    app::testing::RecordingWindow window("w", windowLog);
    application.windowStack().push(&window);
    ASSERT_EQ(Toolkit::topWindow(), &window);
    gRepaints = 0;
    Toolkit::setRepaintRequest(&countRepaint);

    {
        TestWidget root(nullptr, "root");
        auto* child = new TestWidget(&root, "child");
        auto* running = new WidgetAnimation;
        // Two frames with the index at 0 make the animation running. The widget takes the object
        // over on install, so the test neither deletes it nor uses it afterwards.
        running->frames.resize(2);
        child->installAnimation(running);
        EXPECT_EQ(window.animations, 1);
        auto* finished = new WidgetAnimation;  // no frames: not running, not counted
        root.installAnimation(finished);
        EXPECT_EQ(window.animations, 1);
        root.stopAnimationsBelow();
        EXPECT_EQ(window.animations, 0);
        // Only the running animation asked for a repaint.
        EXPECT_EQ(gRepaints, 1);
        EXPECT_EQ(child->animation(), nullptr);

        auto* again = new WidgetAnimation;
        again->frames.resize(1);
        child->installAnimation(again);
        EXPECT_EQ(window.animations, 1);
    }  // destroying the widget stops its animation
    EXPECT_EQ(window.animations, 0);
    // One repaint came from stopping the first animation and one from destroying the child with
    // the second; throwing away the finished one added none.
    EXPECT_EQ(gRepaints, 2);

    Toolkit::setRepaintRequest(nullptr);
    // The stack holds a pointer to the window, which is destroyed before the application because
    // it was declared later.
    application.windowStack().clear();
}

TEST(WidgetAnimations, WithoutAnApplicationStoppingOnlyAsksForARepaint) {
    ASSERT_EQ(app::ApplicationBase::instance(), nullptr);
    gRepaints = 0;
    Toolkit::setRepaintRequest(&countRepaint);
    {
        TestWidget w(nullptr, "w");
        auto* running = new WidgetAnimation;
        running->frames.resize(3);
        // Index 2 is the last of three frames, and 2 < 3 still counts as running, so destroying
        // the widget has to stop it and ask for a repaint.
        running->index = 2;
        w.installAnimation(running);
    }
    EXPECT_EQ(gRepaints, 1);
    Toolkit::setRepaintRequest(nullptr);
    TestWidget quiet(nullptr, "quiet");  // no seam installed: nothing to call
    auto* running = new WidgetAnimation;
    running->frames.resize(1);
    quiet.installAnimation(running);
    quiet.stopAnimation();
    EXPECT_EQ(quiet.animation(), nullptr);
}

}  // namespace
}  // namespace ui
