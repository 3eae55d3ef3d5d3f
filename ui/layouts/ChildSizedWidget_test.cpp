#include "ui/layouts/ChildSizedWidget.h"

#include <gtest/gtest.h>

#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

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
    delete other;
    EXPECT_EQ(widget->sizingChild(), nullptr);
    widget->setSize({70, 9});
    EXPECT_EQ(widget->size(), (Size{70, 9}));
}

}  // namespace
}  // namespace ui
