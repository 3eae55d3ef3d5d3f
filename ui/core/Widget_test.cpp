/*
 * Checks Widget on small trees of TestWidget, which records its calls in a shared log and in
 * counters, and paints on a RecordingCanvas. The roots live on the stack and the other widgets are
 * made with new and handed to a parent. A fresh widget is dirty, so tests of the dirty flag render
 * once first, and tests of call order clear the log just before the step they examine. Positions
 * are absolute throughout, which is why moving a parent changes its children's expected
 * coordinates.
 */
#include "ui/core/Widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::RecordingCanvas;
using testing::TestWidget;

// Copies the result into a std::vector so that it can be compared with a literal list in one
// expectation.
std::vector<Rect> collect(Widget& w) {
    os::Vector<Rect> list;
    w.collectRects(list);
    return std::vector<Rect>(list.begin(), list.end());
}

TEST(WidgetTree, NewWidgetIsDirtyAtTheOriginAndAdoptedByItsParent) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log, Widget::kAlignLeft | Widget::kAlignTop);
    auto* child = new TestWidget(&root, "child", &log, Widget::kFillWidth);
    // kAlignLeft and kAlignTop together make 5, so this also pins the numeric values of the flags.
    EXPECT_EQ(root.getFlags(), 5);
    EXPECT_TRUE(child->isDirty());
    EXPECT_EQ(child->position(), (Point{0, 0}));
    EXPECT_EQ(child->size(), (Size{0, 0}));
    EXPECT_FALSE(child->isFocused() || child->isHidden() || child->isDisabled() || child->isActive() ||
                 child->isContainer());
    EXPECT_EQ(child->parent(), &root);
    ASSERT_EQ(root.childCount(), 1u);
    EXPECT_EQ(root.focusListAt(0), child);
    EXPECT_EQ(root.getCapture(), nullptr);
}

TEST(WidgetTree, AddChildNotifiesChildThenParentAndLeavesParentClean) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    TestWidget* child = new TestWidget(nullptr, "child", &log);
    RecordingCanvas canvas;
    root.render(canvas);  // clears root's dirty flag
    log.clear();
    root.addChild(child);
    // Comparing the whole log fixes both the order and the absence of further calls: the child
    // hears of its parent before the parent hears of the child.
    EXPECT_EQ(log, (TestWidget::Log{"child.onParentSet root", "root.onChildAdded child"}));
    EXPECT_FALSE(root.isDirty());
}

TEST(WidgetTree, AddChildMovesAWidgetBetweenTreesWithItsFocusEntries) {
    TestWidget rootA(nullptr, "a");
    TestWidget rootB(nullptr, "b");
    auto* panel = new TestWidget(&rootA, "panel");
    auto* leaf = new TestWidget(panel, "leaf");
    ASSERT_EQ(rootA.focusListCount(), 2u);

    rootB.addChild(panel);
    EXPECT_EQ(rootA.childCount(), 0u);
    EXPECT_EQ(rootA.focusListCount(), 0u);
    EXPECT_TRUE(rootA.isDirty());
    // The new list keeps the parent ahead of its child, as the old one did, although only panel
    // was handed over.
    EXPECT_EQ(rootB.focusListAt(0), panel);
    EXPECT_EQ(rootB.focusListAt(1), leaf);
    EXPECT_EQ(panel->root(), &rootB);
    EXPECT_EQ(rootB.removedChildren.size(), 0u);
    // Only the old parent is told, and only about panel; leaf stays panel's child and is not
    // reported.
    EXPECT_EQ(rootA.removedChildren, (std::vector<Widget*>{panel}));
}

TEST(WidgetTree, AddChildRefusesLoops) {
    TestWidget root(nullptr, "root");
    auto* panel = new TestWidget(&root, "panel");
    auto* leaf = new TestWidget(panel, "leaf");
    // Three kinds of loop: the root below its own leaf, a parent below its child, and a widget
    // below itself. Each must leave the tree as it was.
    leaf->addChild(&root);
    leaf->addChild(panel);
    panel->addChild(panel);
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(panel->parent(), &root);
    EXPECT_EQ(leaf->childCount(), 0u);
    EXPECT_EQ(panel->childCount(), 1u);
}

TEST(WidgetTree, RemoveChildDetachesWithoutDeleting) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    auto* panel = new TestWidget(&root, "panel", &log);
    TestWidget* leaf = new TestWidget(panel, "leaf", &log);
    // The capture sits on the grandchild, so removing panel has to look for it in the whole
    // subtree and not just at panel.
    root.setCapture(leaf);
    RecordingCanvas canvas;
    root.render(canvas);
    log.clear();

    root.removeChild(panel);
    EXPECT_EQ(panel->parent(), nullptr);
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(root.focusListCount(), 0u);
    EXPECT_TRUE(root.isDirty());
    EXPECT_EQ(root.getCapture(), nullptr);  // the capture was inside the subtree
    EXPECT_EQ(root.removedChildren, (std::vector<Widget*>{panel}));
    // The detached subtree is a tree of its own.
    EXPECT_EQ(panel->focusListAt(0), leaf);
    EXPECT_EQ(log, (TestWidget::Log{"root.onChildRemoved"}));

    // Not a child of root: nothing happens.
    root.removeChild(leaf);
    EXPECT_EQ(leaf->parent(), panel);
    // Nobody owns the detached panel any more, so the test deletes it; leaf still belongs to
    // panel.
    delete panel;
}

TEST(WidgetTree, AncestryQueries) {
    TestWidget root(nullptr, "root");
    auto* a = new TestWidget(&root, "a");
    auto* a1 = new TestWidget(a, "a1");
    auto* a2 = new TestWidget(a, "a2");
    auto* a11 = new TestWidget(a1, "a11");
    auto* b = new TestWidget(&root, "b");
    TestWidget other(nullptr, "other");

    EXPECT_EQ(root.depth(), 0);
    EXPECT_EQ(a11->depth(), 3);
    EXPECT_EQ(a11->root(), &root);
    EXPECT_TRUE(a11->isDescendantOf(a));
    EXPECT_TRUE(a11->isDescendantOf(&root));
    // A widget is not its own descendant, yet lowestCommonAncestor below counts it as its own
    // ancestor: {a1, a1} gives a1 and {a11, a} gives a.
    EXPECT_FALSE(a11->isDescendantOf(a11));
    EXPECT_FALSE(a->isDescendantOf(a11));
    EXPECT_FALSE(a->isDescendantOf(nullptr));

    struct Case {
        Widget* x;
        Widget* y;
        Widget* expected;
    };
    // Unequal depths are tried in both argument orders, since the deeper side has to climb first.
    // Separate trees and a null argument give null.
    const Case cases[] = {
        {a11, a2, a}, {a2, a11, a}, {a11, b, &root},      {a, a11, a},
        {a11, a, a},  {a1, a1, a1}, {a, &other, nullptr}, {nullptr, a, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(Widget::lowestCommonAncestor(c.x, c.y), c.expected);
}

TEST(WidgetGeometry, SetPositionMovesTheSubtreeAndSamePlaceDoesNothing) {
    TestWidget root(nullptr, "root");
    auto* panel = new TestWidget(&root, "panel");
    auto* leaf = new TestWidget(panel, "leaf");
    panel->setPosition({10, 20});
    // Setting panel's position has already carried leaf to (10, 20); this makes its offset from
    // panel (5, 10), which the later move to (-5, 100) must keep, giving (0, 110).
    leaf->setPosition({15, 30});
    RecordingCanvas canvas;
    root.render(canvas);

    panel->setPosition({10, 20});
    EXPECT_FALSE(panel->isDirty());
    EXPECT_FALSE(leaf->isDirty());

    panel->setPosition({-5, 100});
    EXPECT_EQ(leaf->position(), (Point{0, 110}));
    EXPECT_TRUE(panel->isDirty());
    EXPECT_TRUE(leaf->isDirty());
}

TEST(WidgetGeometry, OffsetsNearTheInt32EndsWrapInsteadOfOverflowing) {
    // The child's offset from the root, 4000000000, does not fit: it wraps as
    // the 32-bit difference does, and the move keeps that wrapped offset.
    TestWidget root(nullptr, "root");
    auto* child = new TestWidget(&root, "child");
    root.setPosition({-2000000000, 0});
    child->setPosition({2000000000, 5});
    root.setPosition({0, 0});
    // 4000000000 - 4294967296 = -294967296, the wrapped offset, added to the root's new x of 0.
    EXPECT_EQ(child->position(), (Point{-294967296, 5}));
    root.setPosition({-2000000000, 0});
    // -2000000000 - 294967296 wraps back to 2000000000, so the round trip loses nothing.
    EXPECT_EQ(child->position(), (Point{2000000000, 5}));

    // An area that starts at INT32_MIN: its width is the wrapped difference.
    TestWidget parent(nullptr, "parent");
    auto* placed = new TestWidget(&parent, "placed", nullptr,
                                  Widget::kAlignLeft | Widget::kAlignTop | Widget::kFillHeight);
    placed->setSize({40, 30});
    // The height is -2147483548 + 2147483648 = 100, which kFillHeight hands to the child. The
    // wrapped width is not used for the size, because the child keeps its own 40.
    const Rect area(INT32_MIN, INT32_MIN, 0, -2147483548);
    parent.placeChild(placed, &area);
    EXPECT_EQ(placed->position(), (Point{INT32_MIN, INT32_MIN}));
    EXPECT_EQ(placed->size(), (Size{40, 100}));
}

TEST(WidgetGeometry, SetSizeAlwaysLaysOutButMarksDirtyOnlyOnChange) {
    TestWidget w(nullptr, "w");
    w.setSize({30, 40});
    RecordingCanvas canvas;
    w.render(canvas);
    // Layouts are counted from here, as construction and the first setSize may have run some
    // already.
    const int before = w.layouts;
    w.setSize({30, 40});
    EXPECT_EQ(w.layouts, before + 1);
    EXPECT_FALSE(w.isDirty());
    w.setSize({31, 40});
    EXPECT_EQ(w.layouts, before + 2);
    EXPECT_TRUE(w.isDirty());
}

TEST(WidgetGeometry, PlaceChildByFlags) {
    // Area {10, 20, 110, 80}: 100 x 60.  The child is 40 x 30 unless filled.
    struct Case {
        std::int32_t flags;
        Rect expected;
    };
    // For the centred case the spare space is halved: x = 10 + (100 - 40) / 2 = 40 and y = 20 +
    // (60 - 30) / 2 = 35. A fill flag overrides the alignment on its own axis only.
    const Case cases[] = {
        {0, {40, 35, 80, 65}},                                       // centred both ways
        {Widget::kAlignLeft | Widget::kAlignTop, {10, 20, 50, 50}},  // 5
        {Widget::kAlignRight | Widget::kAlignBottom, {70, 50, 110, 80}},
        {Widget::kAlignLeft | Widget::kAlignRight, {10, 35, 50, 65}},  // left wins
        {Widget::kAlignTop | Widget::kAlignBottom, {40, 20, 80, 50}},  // top wins
        {Widget::kFillWidth, {10, 35, 110, 65}},                       // 32: title bars
        {Widget::kFillWidth | Widget::kAlignLeft, {10, 35, 110, 65}},  // 33
        {Widget::kFillBoth, {10, 20, 110, 80}},                        // 48
        {Widget::kFillHeight | Widget::kAlignRight, {70, 20, 110, 80}},
    };
    for (const Case& c : cases) {
        TestWidget parent(nullptr, "parent");
        auto* child = new TestWidget(&parent, "child", nullptr, c.flags);
        child->setSize({40, 30});
        const Rect area(10, 20, 110, 80);
        parent.placeChild(child, &area);
        EXPECT_EQ(child->bounds(), c.expected) << "flags " << c.flags;
    }

    // Odd spare space: the halves truncate toward zero, also when negative.
    TestWidget parent(nullptr, "parent");
    auto* child = new TestWidget(&parent, "child");
    child->setSize({40, 31});
    const Rect odd(0, 0, 101, 60);
    parent.placeChild(child, &odd);
    // (101 - 40) / 2 = 30 and (60 - 31) / 2 = 14.
    EXPECT_EQ(child->position(), (Point{30, 14}));
    child->setSize({105, 65});
    const Rect small(0, 0, 100, 60);
    parent.placeChild(child, &small);
    // (100 - 105) / 2 and (60 - 65) / 2 both give -2; rounding down would give -3.
    EXPECT_EQ(child->position(), (Point{-2, -2}));

    parent.placeChild(nullptr, &small);  // nothing happens
}

TEST(WidgetGeometry, PlaceChildUsesOwnRectWhenNoAreaAndTheChildsActualSize) {
    TestWidget parent(nullptr, "parent");
    parent.setPosition({100, 200});
    auto* child = new TestWidget(&parent, "child", nullptr, Widget::kFillWidth);
    child->setSize({10, 20});
    // The child settles on width 40 whatever it is asked for, so placement must read the size back
    // after setting it: x = 100 + (100 - 40) / 2 = 130, and y = 200 + (60 - 20) / 2 = 220.
    child->keptSize = {40, 0};
    parent.setSize({100, 60});  // layout places the child
    // Asked to fill 100, the child keeps 40 and is centred by 40.
    EXPECT_EQ(child->bounds(), Rect(130, 220, 170, 240));
}

TEST(WidgetGeometry, LayoutPlacesChildrenLastFirst) {
    TestWidget::Log log;
    TestWidget parent(nullptr, "parent");
    auto* first = new TestWidget(&parent, "first", &log);
    auto* second = new TestWidget(&parent, "second", &log);
    first->setSize({1, 1});
    second->setSize({2, 2});
    // The setSize calls above laid the children out too; those entries must not count.
    log.clear();
    parent.layout();
    EXPECT_EQ(log, (TestWidget::Log{"second.layout", "first.layout"}));
}

TEST(WidgetGeometry, RelayoutUpRunsLayoutToTheRoot) {
    TestWidget root(nullptr, "root");
    auto* panel = new TestWidget(&root, "panel");
    auto* leaf = new TestWidget(panel, "leaf");
    const int rootBefore = root.layouts, panelBefore = panel->layouts;
    leaf->relayoutUp();
    EXPECT_EQ(root.layouts, rootBefore + 1);
    // Only a lower bound for panel, because the root's layout places its children and so can lay
    // panel out again.
    EXPECT_GE(panel->layouts, panelBefore + 1);
}

TEST(WidgetGeometry, SetHiddenReportsChangesAndMarksDirtyOnce) {
    TestWidget w(nullptr, "w");
    RecordingCanvas canvas;
    w.render(canvas);
    // The return value tells whether the state changed; the second call with the same value
    // returns false and must leave the rendered widget clean.
    EXPECT_TRUE(w.setHidden(true));
    EXPECT_TRUE(w.isDirty());
    w.render(canvas);
    EXPECT_FALSE(w.setHidden(true));
    EXPECT_FALSE(w.isDirty());
    // Disabled, active and the flags never mark dirty.
    w.setDisabled(true);
    w.setActive(true);
    w.setFlags(0x30);
    w.setScrollOffset({1, 2});
    EXPECT_FALSE(w.isDirty());
}

TEST(WidgetGeometry, HitTestAndRects) {
    TestWidget root(nullptr, "root");
    root.setContainer(true);
    // The size is set to show that it does not matter: a container is hit through its children
    // only.
    root.setSize({500, 500});
    // An empty container never hits and gives no rectangle.
    EXPECT_FALSE(root.hitTest({10, 10}));
    EXPECT_TRUE(collect(root).empty());

    auto* a = new TestWidget(&root, "a");
    a->setPosition({10, 10});
    a->setSize({20, 10});
    auto* hidden = new TestWidget(&root, "hidden");
    hidden->setSize({100, 100});
    hidden->setHidden(true);
    auto* wrapped = new TestWidget(&root, "wrapped");
    // The right edge, INT32_MAX + 5, wraps to -2147483644 and lies left of the left edge, so the
    // rectangle is empty and missing from the collected list.
    wrapped->setPosition({INT32_MAX - 5, 0});
    wrapped->setSize({10, 10});

    EXPECT_TRUE(root.hitTest({10, 10}));
    EXPECT_TRUE(a->hitTest({29, 19}));
    EXPECT_FALSE(a->hitTest({30, 19}));  // right and bottom exclusive
    EXPECT_FALSE(a->hitTest({29, 20}));
    EXPECT_FALSE(root.hitTest({50, 50}));  // only a hidden child there
    EXPECT_EQ(collect(root), (std::vector<Rect>{Rect(10, 10, 30, 20)}));
}

TEST(WidgetGeometry, CoveringRectsAreLaterSiblingsOfEachAncestor) {
    TestWidget root(nullptr, "root");
    auto* low = new TestWidget(&root, "low");
    auto* panel = new TestWidget(&root, "panel");
    auto* top = new TestWidget(&root, "top");
    auto* inner = new TestWidget(panel, "inner");
    auto* above = new TestWidget(panel, "above");
    low->setPosition({0, 0});
    low->setSize({1, 1});
    top->setPosition({100, 0});
    top->setSize({10, 10});
    above->setPosition({50, 0});
    above->setSize({5, 5});
    inner->setSize({3, 3});

    os::Vector<Rect> list;
    // The walk goes outward from inner: first above, its later sibling, then top, the later
    // sibling of panel. low comes before panel, is drawn beneath it and covers nothing.
    panel->collectCoveringRects(inner, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], Rect(50, 0, 55, 5));
    EXPECT_EQ(list[1], Rect(100, 0, 110, 10));
}

TEST(WidgetGeometry, IntersectsNeedsAVisiblePixel) {
    TestWidget w(nullptr, "w");
    w.setPosition({10, 10});
    w.setSize({10, 10});
    // The far edges are exclusive, so the widget's last pixel is (19, 19), and this area shares
    // just that one.
    EXPECT_TRUE(w.intersects({19, 19, 30, 30}));
    EXPECT_FALSE(w.intersects({20, 10, 30, 30}));  // only touches
    w.setSize({0, 10});
    EXPECT_FALSE(w.intersects({0, 0, 100, 100}));
    w.setSize({10, 10});
    w.setHidden(true);
    EXPECT_FALSE(w.intersects({0, 0, 100, 100}));
}

TEST(WidgetDrawing, RenderDrawsPaintThenChildrenAndClearsDirty) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    root.setSize({100, 100});
    auto* a = new TestWidget(&root, "a", &log);
    auto* b = new TestWidget(&root, "b", &log);
    a->setSize({10, 10});
    b->setSize({10, 10});
    log.clear();
    RecordingCanvas canvas;
    root.render(canvas);
    // A parent paints before its children, and siblings paint in the order they were added, so
    // later ones end up on top.
    EXPECT_EQ(log, (TestWidget::Log{"root.paint", "a.paint", "b.paint"}));
    EXPECT_FALSE(root.isDirty() || a->isDirty() || b->isDirty());
    EXPECT_FALSE(root.isDirtyIn(canvas.getBounds()));
}

TEST(WidgetDrawing, ASubtreeOffTheCanvasOnlyLosesItsDirtyFlags) {
    TestWidget::Log log;
    TestWidget root(nullptr, "root", &log);
    root.setSize({0, 100});  // width 0: never drawn
    auto* child = new TestWidget(&root, "child", &log);
    child->setSize({10, 10});
    auto* grandchild = new TestWidget(child, "grandchild", &log);
    grandchild->setSize({5, 5});
    RecordingCanvas canvas;
    log.clear();
    root.render(canvas);
    EXPECT_TRUE(log.empty());
    // Nothing was painted, yet the flags have to fall at all three levels, or the unseen subtree
    // would keep reporting itself dirty.
    EXPECT_FALSE(root.isDirty() || child->isDirty() || grandchild->isDirty());

    root.setSize({10, 10});
    root.setPosition({900, 0});  // beside the canvas
    // The first render left child clean; marking it makes sure there is a flag for the second
    // render to clear.
    child->markDirty();
    log.clear();
    root.render(canvas);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->isDirty());
}

TEST(WidgetDrawing, ScrollOffsetShiftsChildrenAndIsRestoredEvenWhenPaintThrows) {
    TestWidget root(nullptr, "root");
    root.setSize({200, 200});
    root.setScrollOffset({0, -40});
    auto* child = new TestWidget(&root, "child");
    child->setPosition({10, 100});
    child->setSize({50, 50});
    child->setScrollOffset({3, 4});
    auto* grandchild = new TestWidget(child, "grandchild");
    grandchild->setPosition({20, 110});
    grandchild->setSize({5, 5});
    RecordingCanvas canvas;
    root.render(canvas);
    // The child is painted at its own place plus the root's offset, (10, 100) + (0, -40). Its own
    // offset, (3, 4), adds to that for its children and gives (3, -36).
    EXPECT_EQ(child->paintedAt, (std::vector<Point>{{10, 60}}));
    EXPECT_EQ(child->scrollWhenPainted, (std::vector<Point>{{3, -36}}));
    // Shifted by the accumulated offset of both ancestors.
    EXPECT_EQ(grandchild->paintedAt, (std::vector<Point>{{23, 74}}));
    EXPECT_EQ(child->position(), (Point{10, 100}));
    Point scroll;
    child->getScrollOffset(scroll);
    EXPECT_EQ(scroll, (Point{3, 4}));

    // Thrown at the deepest level, so both shifted widgets are in the middle of drawing and must
    // get their positions and offsets back while the exception passes.
    grandchild->throwsOnPaint = true;
    EXPECT_THROW(root.render(canvas), os::Exception);
    EXPECT_EQ(child->position(), (Point{10, 100}));
    EXPECT_EQ(grandchild->position(), (Point{20, 110}));
    child->getScrollOffset(scroll);
    EXPECT_EQ(scroll, (Point{3, 4}));
    grandchild->getScrollOffset(scroll);
    EXPECT_EQ(scroll, (Point{0, 0}));
}

TEST(WidgetDrawing, RepaintQueries) {
    TestWidget root(nullptr, "root");
    root.setSize({100, 100});
    auto* panel = new TestWidget(&root, "panel");
    panel->setSize({50, 50});
    auto* leaf = new TestWidget(panel, "leaf");
    leaf->setSize({10, 10});
    RecordingCanvas canvas;
    root.render(canvas);
    const Rect all(0, 0, 100, 100);
    EXPECT_FALSE(root.isDirtyIn(all));

    // An animated widget asks for repainting without being dirty, but only where it meets the
    // area.
    leaf->animated = true;
    EXPECT_TRUE(root.childNeedsRepaint(all));
    EXPECT_FALSE(root.childNeedsRepaint({60, 60, 100, 100}));  // not in the area
    leaf->animated = false;

    // A dirty child counts wherever it is; a dirty grandchild only through
    // a child that meets the area.
    leaf->markDirty();
    const Rect away(60, 60, 100, 100);
    EXPECT_TRUE(panel->childNeedsRepaint(away));
    // The root's direct child, panel, is clean and ends at 50, outside the area, so the search
    // does not go down to leaf.
    EXPECT_FALSE(root.childNeedsRepaint(away));
    EXPECT_TRUE(root.isDirtyIn(all));
    panel->setHidden(true);
    EXPECT_TRUE(root.childNeedsRepaint(away));  // hiding marked the panel itself
    root.render(canvas);
    // Rendering clears the flags below a hidden widget as well, although it is not drawn.
    EXPECT_FALSE(panel->isDirty() || leaf->isDirty());
}

}  // namespace
}  // namespace ui
