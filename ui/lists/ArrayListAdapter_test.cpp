// Expanding and collapsing the tree of an array list.
#include "ui/lists/ArrayListAdapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"

namespace ui {
namespace {

class Tree : public ArrayListAdapter {
public:
    const graphics::ImageSpec* leadingImage() override { return nullptr; }
    const graphics::ImageSpec* checkImage(bool) override { return nullptr; }
    const graphics::ImageSpec* rowFrame(bool) override { return nullptr; }
    const graphics::ImageSpec* icon() override { return nullptr; }
    const graphics::ImageSpec* trailingImage() override { return nullptr; }
    const graphics::ImageSpec* innerFrame() override { return nullptr; }
    void drawText(graphics::Canvas*, graphics::Rect& rect, bool) override { rect.y1 = rect.y0 + 5; }

    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> out;
        for (std::int32_t row = 0; nodeAt(row); ++row) out.push_back(nodeAt(row)->id);
        return out;
    }
};

struct Counter : ListModelListener {
    void onModelChanged(std::int32_t, std::intptr_t) override { ++calls; }
    std::int32_t calls = 0;
};

class ArrayListAdapterTest : public app::testing::HostTest {};

TEST_F(ArrayListAdapterTest, CollapsingHidesAllDescendantsAndExpandingRestoresThemInOrder) {
    Tree tree;
    Counter counter;
    tree.setListener(&counter);
    TreeListNode& root = tree.root();
    root.expanded = 1;
    TreeListNode* a = root.addChild(std::make_unique<TreeListNode>(1));
    a->addChild(std::make_unique<TreeListNode>(11));
    TreeListNode* b = a->addChild(std::make_unique<TreeListNode>(12));
    b->addChild(std::make_unique<TreeListNode>(121));
    root.addChild(std::make_unique<TreeListNode>(2));
    a->expanded = 1;
    b->expanded = 1;
    tree.flatten();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 11, 12, 121, 2}));
    EXPECT_TRUE(tree.hasChildren(1));
    EXPECT_FALSE(tree.hasChildren(2));

    tree.setCurrent(1);
    tree.toggleExpanded();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 2}));
    tree.toggleExpanded();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 11, 12, 121, 2})) << "b stayed expanded";
    pump();
    EXPECT_EQ(counter.calls, 2) << "each toggle posts the change once";

    tree.setIncludeRoot(false);
    tree.clear();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{1, 11, 12, 121, 2}));
    EXPECT_EQ(tree.findNode(121), b->children()[0].get());
    EXPECT_EQ(tree.findNode(99), nullptr);
}

TEST_F(ArrayListAdapterTest, RowsUseTheRoundFilterBackgrounds) {
    Tree tree;
    EXPECT_FALSE(tree.isFixedSize());
    for (std::int32_t which = 0; which < ListAdapter::kBackgroundCount; ++which)
        EXPECT_EQ(&tree.backgroundImage(which),
                  which % 2 ? &graphics::img::kPoiFilterBgRoundP : &graphics::img::kPoiFilterBgRound);
}

}  // namespace
}  // namespace ui
