/*
 * Checks that a ChildSizedWidget ends with the size its sizing child settles on, and that its page
 * dots show the right mark. The dot tests read the pictures themselves through dotMarks, so they
 * see what is displayed and not just the stored page.
 */
#include "ui/layouts/ChildSizedWidget.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/skin/NamedImages.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

// The child is offered the widget's whole area and the widget copies the result. An offer of 120 x
// 20 to a child that keeps a width of 48 gives 48 x 20, at the widget's own position.
TEST(ChildSizedWidget, TakesTheSizeItsChildEndsUpWith) {
    TestWidget root(nullptr, "root");
    auto* widget = new ChildSizedWidget(&root);
    EXPECT_EQ(widget->getFlags(), Widget::kFillWidth);
    widget->setPosition({30, 40});

    struct Case {
        Size kept;
        Size offered;
        Size expected;
    };
    auto* dots = new TestWidget(widget, "dots");
    auto* other = new TestWidget(widget, "other");
    ASSERT_EQ(widget->sizingChild(), dots);
    const Case cases[] = {
        {{0, 0}, {120, 20}, {120, 20}},   // a child that takes what it is given
        {{48, 0}, {120, 20}, {48, 20}},   // one that keeps its width
        {{48, 12}, {120, 20}, {48, 12}},  // and its height
    };
    for (const Case& c : cases) {
        dots->keptSize = c.kept;
        widget->setSize(c.offered);
        EXPECT_EQ(widget->size(), c.expected);
        EXPECT_EQ(dots->bounds(), (Rect{30, 40, 30 + c.expected.width, 40 + c.expected.height}));
    }

    // Another child can give the size; when it leaves, the widget is a plain one.
    widget->setSizingChild(other);
    other->keptSize = {10, 8};
    widget->setSize({120, 20});
    EXPECT_EQ(widget->size(), (Size{10, 8}));
    widget->setSizingChild(&root);  // not a child: ignored
    EXPECT_EQ(widget->sizingChild(), other);
    // Deleting the sizing child must clear the pointer to it; the next setSize would otherwise go
    // to a dead widget.
    delete other;
    EXPECT_EQ(widget->sizingChild(), nullptr);
    widget->setSize({70, 9});
    EXPECT_EQ(widget->size(), (Size{70, 9}));
}

// The dots as a text: "o" for the marked one, "." for the others.
std::string dotMarks(const ChildSizedWidget& widget) {
    std::string marks;
    for (Widget* dot : widget.dots()) {
        const graphics::ImageSpec& image = static_cast<ImageBox*>(dot)->image();
        const bool current =
            image.kind == 1 && image.named.id == graphics::img::kSearchResultsObjectPointP.named.id;
        marks += current ? "o" : ".";
    }
    return marks;
}

TEST(PageDots, AtMostTenDotsAndOnlyThoseMarked) {
    const struct Case {
        std::uint32_t count;
        std::uint32_t page;
        const char* marks;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "o"},
        {4, 2, "..o."},
        {4, 7, "...."},  // a page past the dots shown
        {12, 9, ".........o"},
        {12, 11, ".........."},  // stored, but it has no dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pages, page " + std::to_string(c.page));
        TestWidget root(nullptr, "root");
        auto* widget = new ChildSizedWidget(&root);
        widget->setPageCount(c.count);
        // Before any page is chosen the current page is 0, so the first dot is marked as soon as
        // there is one: 12 pages give one marked dot and nine plain ones.
        EXPECT_EQ(dotMarks(*widget), std::string(c.count == 0 ? "" : "o") +
                                         std::string(std::min(c.count, 10u) - (c.count == 0 ? 0 : 1), '.'));
        widget->setCurrentPage(c.page);
        EXPECT_EQ(dotMarks(*widget), c.marks);
        EXPECT_EQ(widget->currentPage(), c.page);
        ASSERT_NE(widget->sizingChild(), nullptr);
        EXPECT_EQ(widget->sizingChild()->childCount(), widget->dots().size()) << "every dot is in the row";
    }
}

// The page outlives the row: 3 is marked again in the new row of ten. A page chosen while disabled
// is stored without a mark, and enabling the widget shows it.
TEST(PageDots, ANewCountKeepsThePageAndDisablingHidesTheMark) {
    TestWidget root(nullptr, "root");
    auto* widget = new ChildSizedWidget(&root);
    widget->setPageCount(5);
    widget->setCurrentPage(3);
    widget->setPageCount(12);
    EXPECT_EQ(dotMarks(*widget), "...o......") << "the current page survives a new count";
    EXPECT_EQ(widget->sizingChild()->childCount(), 10u) << "the old row is gone";
    widget->setDisabled(true);
    EXPECT_EQ(dotMarks(*widget), "..........");
    widget->setCurrentPage(1);
    EXPECT_EQ(dotMarks(*widget), "..........") << "no mark while disabled";
    widget->setPageCount(3);
    widget->setDisabled(false);
    EXPECT_EQ(dotMarks(*widget), ".o.");
    // Page 11 has no dot among three, so disabling and enabling must leave all of them plain.
    widget->setCurrentPage(11);
    widget->setDisabled(true);
    widget->setDisabled(false);
    EXPECT_EQ(dotMarks(*widget), "...") << "no dot to mark for page 11";
}

}  // namespace
}  // namespace ui
