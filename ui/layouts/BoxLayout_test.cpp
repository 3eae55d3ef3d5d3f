// Rows, columns, padding and stacks: how they share room among their
// children and size themselves.
#include "ui/layouts/BoxLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

// A child of the given size and flags.
TestWidget* child(const char* name, Size size, std::int32_t flags) {
    // The widget starts without a parent; the addWidget or addChild that takes it in a test also
    // makes its box the owner. The size set here is what a box measures in a direction the child
    // does not fill.
    auto* w = new TestWidget(nullptr, name, nullptr, flags);
    w->setSize(size);
    return w;
}

// Ignores the height offered: every placement (a size it refuses, then its
// own size again) turns it to the other of two heights, so that a row sizing
// itself to it never settles.
class Flipping : public Widget {
public:
    explicit Flipping(std::int32_t flags) : Widget(nullptr, flags) {}
    // Takes any width offered but decides the height itself. One placement makes two calls, so the
    // odd call changes the height and the even one leaves it alone.
    void setSize(const Size& size) override {
        ++sizes;
        // From any height but 30, call 1 gives 30, call 2 keeps it, call 3 gives 70 and call 4
        // keeps that. Each placement thus ends on a height other than the one the row was just
        // sized to.
        const std::int32_t h = sizes % 2 ? (height_ == 30 ? 70 : 30) : height_;
        Widget::setSize({size.width, h});
    }
    int sizes = 0;
};

// Position and extent of one widget along a single axis. The defaulted comparison lets whole rows
// be checked as vectors in one expectation.
struct Span {
    std::int32_t at, extent;
    friend bool operator==(const Span&, const Span&) = default;
};

// The spans come in the order of the vector, not in screen order, which matters for reversed
// boxes. Positions are absolute: a box placed at x 5 has its first child at 5, not at 0.
std::vector<Span> columnsOf(const std::vector<Widget*>& widgets) {
    std::vector<Span> out;
    for (const Widget* w : widgets) out.push_back({w->x(), w->width()});
    return out;
}

std::vector<Span> rowsOf(const std::vector<Widget*>& widgets) {
    std::vector<Span> out;
    for (const Widget* w : widgets) out.push_back({w->y(), w->height()});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Span.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Span& s, std::ostream* os) { *os << "{" << s.at << ", " << s.extent << "}"; }

// Width 300 leaves 300 - 140 = 160, so both stretchable children get 80. Width 301 leaves 161: the
// first gets 81, which moves the third child from 150 to 151. Width 100 leaves less than nothing,
// and the fixed children keep their extents and run past the box's edge.
TEST(BoxLayoutTest, StretchableChildrenShareTheFreeRoomWithTheRemainderFirst) {
    struct Case {
        std::int32_t width;
        std::vector<Span> expected;
    };
    // Fixed 50, stretchable, fixed 60, stretchable; spacing 10: mainTotal 140.
    const Case cases[] = {
        {300, {{0, 50}, {60, 80}, {150, 60}, {220, 80}}},
        {301, {{0, 50}, {60, 81}, {151, 60}, {221, 80}}},
        // No free room: the stretchable children get nothing.
        {100, {{0, 50}, {60, 0}, {70, 60}, {140, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        HBox box(nullptr, 10, Widget::kFillBoth);
        std::vector<Widget*> kids = {child("a", {50, 20}, Widget::kFillHeight),
                                     child("b", {0, 0}, Widget::kFillBoth),
                                     child("c", {60, 20}, Widget::kFillHeight),
                                     child("d", {0, 0}, Widget::kFillBoth)};
        for (Widget* k : kids) box.addWidget(k, 0);
        box.setSize({c.width, 40});
        EXPECT_EQ(columnsOf(kids), c.expected);
        EXPECT_EQ(kids[1]->height(), 40);

        // Arranging once more through a list of the test's own gives access to the totals, which
        // the list built inside layout does not outlive. One pass is enough here because every
        // child keeps the extent it is given.
        HorizontalItems items(box);
        box.arrange(items);
        EXPECT_EQ(items.mainTotal, 140);
        EXPECT_EQ(items.stretchableCount(), 2u);
        EXPECT_EQ(items.passes, 1u);
    }
}

// Positions start at the box's own y of 7: the second child is at 7 + 50 + 10 = 67, the third at
// 67 + 81 + 10 = 158 and the last at 158 + 60 + 10 = 228.
TEST(BoxLayoutTest, AColumnSharesHeightTheSameWay) {
    VBox box(nullptr, 10, Widget::kFillBoth);
    std::vector<Widget*> kids = {child("a", {20, 50}, Widget::kFillWidth),
                                 child("b", {0, 0}, Widget::kFillBoth),
                                 child("c", {20, 60}, Widget::kFillWidth),
                                 child("d", {0, 0}, Widget::kFillBoth)};
    for (Widget* k : kids) box.addWidget(k, 0);
    box.setPosition({5, 7});
    box.setSize({40, 301});
    EXPECT_EQ(rowsOf(kids), (std::vector<Span>{{7, 50}, {67, 81}, {158, 60}, {228, 80}}));
    EXPECT_EQ(kids[1]->width(), 40);
    EXPECT_EQ(kids[1]->x(), 5);
}

TEST(BoxLayoutTest, AChildRefusingItsWidthBecomesFixedAndTheOthersShareTheRest) {
    HBox box(nullptr, 10, Widget::kFillBoth);
    TestWidget* stubborn = child("b", {0, 0}, Widget::kFillBoth);
    // A zero component of keptSize means that the size offered is taken, so this child insists on
    // its width only.
    stubborn->keptSize = {120, 0};
    std::vector<Widget*> kids = {child("a", {50, 20}, Widget::kFillHeight), stubborn,
                                 child("c", {60, 20}, Widget::kFillHeight),
                                 child("d", {0, 0}, Widget::kFillBoth)};
    for (Widget* k : kids) box.addWidget(k, 0);
    box.setSize({300, 40});
    // The first pass offers the second child 80 and it stays at 120. It then counts as fixed,
    // which makes the total 50 + 120 + 60 + 3 x 10 = 260, and the second pass leaves the last
    // child 300 - 260 = 40.
    EXPECT_EQ(columnsOf(kids), (std::vector<Span>{{0, 50}, {60, 120}, {190, 60}, {260, 40}}));

    // A refusal is noted in the items of one run only. The new list offers the child its share
    // again and therefore needs two passes again, although the box is already laid out.
    HorizontalItems items(box);
    box.arrange(items);
    EXPECT_EQ(items.passes, 2u);
    EXPECT_EQ(items.fixedWidthCount, 3u);
    EXPECT_EQ(items.mainTotal, 260);
}

TEST(BoxLayoutTest, AutoWidthBoxesShrinkToTheirChildrenAndReversedOnesPackRight) {
    struct Case {
        const char* what;
        bool reversed;
        std::vector<Span> expected;  // a, b
        Span box;
    };
    // Reversed, placing starts from the right edge at 300: a takes 250 to 300 and, after the
    // spacing of 10, b takes 180 to 240. The box then shrinks around them, so its x moves to 180,
    // while the box packed left keeps its x of 0.
    const Case cases[] = {
        {"packed left", false, {{0, 50}, {60, 60}}, {0, 120}},
        {"reversed: packed right, last added first", true, {{250, 50}, {180, 60}}, {180, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HBox box(nullptr, 10, Widget::kFillHeight, c.reversed);
        std::vector<Widget*> kids = {child("a", {50, 20}, Widget::kFillHeight),
                                     child("b", {60, 20}, Widget::kFillHeight)};
        for (Widget* k : kids) box.addWidget(k, 0);
        box.setSize({300, 40});
        EXPECT_EQ(columnsOf(kids), c.expected);
        EXPECT_EQ((Span{box.x(), box.width()}), c.box);
        EXPECT_EQ(box.height(), 40);
    }
}

// A collapsed entry drops its width and its spacing, which puts c at 50 + 10 = 60. A hidden entry
// that does not collapse keeps both, which puts c at 50 + 10 + 30 + 10 = 100.
TEST(BoxLayoutTest, HiddenChildrenCollapseOnlyWhenAskedAndGapsNeverTakeTheExtraPixel) {
    for (std::uint8_t collapse : {1, 0}) {
        SCOPED_TRACE(collapse);
        HBox box(nullptr, 10, Widget::kFillHeight);
        Widget* a = child("a", {50, 20}, Widget::kFillHeight);
        Widget* hidden = child("h", {30, 20}, Widget::kFillHeight);
        Widget* c = child("c", {60, 20}, Widget::kFillHeight);
        hidden->setHidden(true);
        box.addWidget(a, 0);
        box.addWidget(hidden, collapse);
        box.addWidget(c, 0);
        box.setSize({300, 40});
        EXPECT_EQ(c->x(), collapse ? 60 : 100);
        EXPECT_EQ(box.width(), collapse ? 120 : 160);
    }

    // 301 - 2 x 10 = 281 over three: 93 each and two extra pixels, both
    // going to the widgets on either side of the gap.
    HBox box(nullptr, 10, Widget::kFillBoth);
    Widget* a = child("a", {0, 0}, Widget::kFillBoth);
    Widget* b = child("b", {0, 0}, Widget::kFillBoth);
    box.addWidget(a, 0);
    box.addWidget(nullptr, 0);
    box.addWidget(b, 0);
    box.setSize({301, 40});
    // The first widget ends at 94, the gap covers 104 to 197, and the last widget runs from 207 to
    // 301, exactly the edge of the box.
    EXPECT_EQ(columnsOf({a, b}), (std::vector<Span>{{0, 94}, {207, 94}}));
}

// The row does not fill its height, so the 5 offered is replaced by the 40 of its tallest child.
// The first child has no vertical alignment flag and is centred: (40 - 20) / 2 = 10.
TEST(BoxLayoutTest, AnAutoHeightRowTakesItsTallestChildAndStartsOverWhenOneGrows) {
    HBox box(nullptr, 0, Widget::kFillWidth);
    TestWidget* a = child("a", {50, 20}, Widget::kFillWidth);
    TestWidget* b = child("b", {50, 40}, Widget::kAlignTop);
    box.addWidget(a, 0);
    box.addWidget(b, 0);
    box.setSize({200, 5});
    EXPECT_EQ(box.height(), 40);
    EXPECT_EQ(a->y(), 10);

    // A row-filling child that insists on 60 raises the row and the others
    // are placed again in it.
    TestWidget* tall = child("t", {20, 0}, Widget::kFillHeight);
    tall->keptSize = {0, 60};
    // Adding an entry lays nothing out, so the row is still 40 high until arrange runs below.
    box.addWidget(tall, 0);
    HorizontalItems items(box);
    box.arrange(items);
    // The first pass offers the new child the row's 40 and it stays at 60. That raises the row and
    // starts the placing over, and the second pass centres the first child at (60 - 20) / 2 = 20.
    EXPECT_EQ(items.passes, 2u);
    EXPECT_EQ(box.height(), 60);
    EXPECT_EQ(a->y(), 20);
    EXPECT_EQ(tall->height(), 60);
}

TEST(BoxLayoutTest, RestartsThatNeverSettleStopAfterTheBoundAndKeepTheLastResult) {
    HBox box(nullptr, 0, Widget::kFillWidth);
    auto* flipping = new Flipping(Widget::kFillHeight);
    box.addWidget(flipping, 0);
    HorizontalItems items(box);
    box.arrange(items);
    // One item allows 2 x 1 + 2 = 4 passes. With two setSize calls per placement the child is
    // sized 8 times, and the row ends with the height of the last one.
    EXPECT_EQ(items.passes, HorizontalItems::maxPasses(1));
    EXPECT_EQ(flipping->sizes, 2 * static_cast<int>(HorizontalItems::maxPasses(1)));
    EXPECT_EQ(box.height(), flipping->height());
}

TEST(BoxLayoutTest, AnAutoWidthBoxWithEveryEntryCollapsedKeepsItsPlaceAndWidth) {
    HBox box(nullptr, 10, Widget::kFillHeight);
    Widget* a = child("a", {50, 20}, Widget::kFillHeight);
    a->setHidden(true);
    box.addWidget(a, 1);
    box.setPosition({30, 0});
    // With no entry left to measure there is no extent to shrink to, so the box keeps the x and
    // the width it was given instead of falling to zero.
    box.setSize({200, 40});
    EXPECT_EQ((Span{box.x(), box.width()}), (Span{30, 200}));
    // An empty box places nothing and keeps its size.
    VBox empty(nullptr, 10, 0);
    empty.setSize({70, 80});
    EXPECT_EQ(empty.size(), (Size{70, 80}));
}

// Deleting a child takes it out of its parent. The entries and their collapse marks are parallel
// arrays and must lose the same index: the 1 found at index 0 is the mark of b, moved down
// together with it. The survivor then gets all 300, with no spacing left over from its neighbour.
TEST(BoxLayoutTest, ARemovedChildLeavesTheEntries) {
    HBox box(nullptr, 10, Widget::kFillBoth);
    Widget* a = child("a", {50, 20}, Widget::kFillHeight);
    Widget* b = child("b", {0, 0}, Widget::kFillBoth);
    box.addWidget(a, 0);
    box.addWidget(b, 1);
    delete a;
    ASSERT_EQ(box.entryCount(), 1u);
    EXPECT_EQ(box.entryAt(0), b);
    EXPECT_EQ(box.collapseAt(0), 1);
    box.setSize({300, 40});
    EXPECT_EQ(columnsOf({b}), (std::vector<Span>{{0, 300}}));
}

TEST(PaddingBoxTest, AChildThatRefusesItsSizeDecidesTheBoxSize) {
    PaddingBox box(nullptr, 4);
    box.setPosition({10, 20});
    TestWidget* c = child("c", {30, 20}, 0);
    c->keptSize = {30, 20};
    box.addChild(c);
    // Adding the child is enough to size the box: 30 + 2 x 4 = 38 and 20 + 2 x 4 = 28. A larger
    // size offered afterwards changes nothing, because the child refuses the room inside the
    // margins.
    EXPECT_EQ(box.size(), (Size{38, 28}));
    box.setSize({100, 100});
    EXPECT_EQ(box.size(), (Size{38, 28}));
    EXPECT_EQ(c->position(), (Point{14, 24}));
    EXPECT_EQ(box.position(), (Point{10, 20}));

    // A child that takes what it is given fills the inside.
    PaddingBox wide(nullptr, 6, 2, 3, nullptr);
    Widget* d = child("d", {10, 10}, Widget::kFillBoth);
    wide.addChild(d);
    wide.setSize({100, 50});
    // The rectangle is given by its edges: left 6, top 2, right 100 - 6 = 94 and bottom 50 - 3 =
    // 47.
    EXPECT_EQ(d->bounds(), (Rect{6, 2, 94, 47}));
    // A relayout keeps the child inside the margins.
    d->setSize({1, 1});
    wide.layout();
    EXPECT_EQ(d->bounds(), (Rect{6, 2, 94, 47}));
}

TEST(PaddingBoxTest, AnArrivingChildSizesTheBoxExceptWhereItFills) {
    struct Case {
        std::int32_t flags;
        Size expected;
    };
    // The child of 30 x 20 inside margins of 5 and 3 asks for 40 x 26. In a direction it fills,
    // the box keeps what it was given before the child arrived, 200 or 90.
    const Case cases[] = {
        {0, {2 * 5 + 30, 2 * 3 + 20}},
        {Widget::kFillWidth, {200, 2 * 3 + 20}},
        {Widget::kFillHeight, {2 * 5 + 30, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TestWidget* kid = child("k", {30, 20}, c.flags);
        PaddingBox holder(nullptr, 0);
        // Through the constructor that adopts the child at once.
        auto* adopted = PaddingBox::PaddingBoxWithChild(&holder, 5, 3, nullptr);
        adopted->setSize({200, 90});
        adopted->addChild(kid);
        EXPECT_EQ(adopted->size(), c.expected);
    }
    PaddingBox box(nullptr, 1);
    EXPECT_TRUE(box.setMargins(4, 2, 3));
    // Repeating the same margins reports no change, which lets a caller skip a needless layout.
    EXPECT_FALSE(box.setMargins(4, 2, 3));
    EXPECT_EQ((std::vector<int>{box.left(), box.right(), box.top(), box.bottom()}),
              (std::vector<int>{4, 4, 2, 3}));
}

// The margins add nothing to an empty box: its right edge is 5 + 40 and its bottom 6 + 30. With no
// child to forward to, the box stores the flags itself.
TEST(PaddingBoxTest, WithoutAChildItIsAPlainWidgetOfTheGivenSize) {
    PaddingBox box(nullptr, 7);
    box.setPosition({5, 6});
    box.setSize({40, 30});
    EXPECT_EQ(box.bounds(), (Rect{5, 6, 45, 36}));
    box.setFlags(Widget::kFillWidth);
    EXPECT_EQ(box.getFlags(), Widget::kFillWidth);
}

// The box's flags are its child's, both ways, so a row stretches a box
// whose child fills.
TEST(PaddingBoxTest, TheFlagsAreTheChilds) {
    HBox row(nullptr, 0, Widget::kFillBoth);
    auto* fixed = child("fixed", {20, 10}, 0);
    auto* padded = new PaddingBox(nullptr, 5, 0);
    auto* inner = child("inner", {10, 10}, Widget::kFillWidth);
    padded->addChild(inner);
    row.addWidget(fixed, 0);
    row.addWidget(padded, 0);
    EXPECT_EQ(padded->getFlags(), Widget::kFillWidth);
    row.setSize({200, 10});
    // The fixed child leaves 200 - 20 = 180 for the padded box, which reports the fill flag of its
    // child. Inside the margins of 5 the child starts at 25 and is 170 wide.
    EXPECT_EQ(columnsOf({fixed, padded, inner}), (std::vector<Span>{{0, 20}, {20, 180}, {25, 170}}));

    padded->setFlags(Widget::kAlignTop);
    EXPECT_EQ(inner->getFlags(), Widget::kAlignTop);
}

// The equal-margin box is hit on its margins; the two-margin one is a pure
// container that only its child makes hittable.
TEST(PaddingBoxTest, OnlyTheTwoMarginBoxIsAPureContainer) {
    struct Case {
        bool twoMargins;
        bool hitOnMargin;
    };
    // The box wraps its 20 x 20 child in margins of 10, so (2, 2) lies on the margin and (15, 15)
    // on the child.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        PaddingBox* box = c.twoMargins ? new PaddingBox(nullptr, 10, 10) : new PaddingBox(nullptr, 10);
        box->addChild(child("c", {20, 20}, 0));
        EXPECT_EQ(box->isContainer(), c.twoMargins);
        EXPECT_EQ(box->hitTest({2, 2}), c.hitOnMargin) << c.twoMargins;
        EXPECT_TRUE(box->hitTest({15, 15}));
        delete box;
    }
}

// Each widget joins the stack through its own constructor. The first becomes current and later
// ones are hidden on arrival.
TEST(StackedLayoutTest, ShowsOneChildAtATime) {
    StackedLayout stack(nullptr);
    EXPECT_EQ(stack.getFlags(), Widget::kFillBoth);
    auto* first = new TestWidget(&stack, "first", nullptr, Widget::kFillBoth);
    auto* second = new TestWidget(&stack, "second", nullptr, Widget::kFillBoth);
    EXPECT_EQ(stack.current(), 0);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    stack.setSize({120, 80});

    stack.setCurrent(1);
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->size(), (Size{120, 80}));

    // An index outside the children is stored as given; only the lookup of a child to show comes
    // up empty.
    stack.setCurrent(5);
    EXPECT_EQ(stack.current(), 5);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    // From an index outside the children nothing is hidden first.
    stack.setCurrent(0);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
}

// The index is a position among the children, so it has to move when an earlier child leaves: 2
// becomes 1 and still names the third widget.
TEST(StackedLayoutTest, TheCurrentIndexFollowsItsChildWhenOthersLeave) {
    StackedLayout stack(nullptr);
    auto* first = new TestWidget(&stack, "first", nullptr, Widget::kFillBoth);
    auto* second = new TestWidget(&stack, "second", nullptr, Widget::kFillBoth);
    auto* third = new TestWidget(&stack, "third", nullptr, Widget::kFillBoth);
    stack.setCurrent(2);

    // A child before the current one: the index moves down with it.
    delete first;
    EXPECT_EQ(stack.current(), 1);
    EXPECT_EQ(stack.childAt(1), third);
    // A child after it changes nothing.
    auto* fourth = new TestWidget(&stack, "fourth", nullptr, Widget::kFillBoth);
    stack.removeChild(fourth);
    delete fourth;
    EXPECT_EQ(stack.current(), 1);

    // The current child itself: none is current, and the next choice hides
    // no survivor by a stale index.
    stack.removeChild(third);
    EXPECT_EQ(stack.current(), -1);
    delete third;
    // Losing the current child does not promote another one: the survivor stays hidden until
    // setCurrent names it.
    EXPECT_TRUE(second->isHidden());
    stack.setCurrent(0);
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(stack.current(), 0);
}

}  // namespace
}  // namespace ui
