// Expanding and collapsing the tree of an array list.
#include "ui/lists/ArrayListAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

// Returns its public fields as the parts of a row, so a test builds a row by setting pointers.
// With all of them null, as at the start, a row is nothing but its text.
class Tree : public ArrayListAdapter {
public:
    const graphics::ImageSpec* leadingImage() override { return leading; }
    const graphics::ImageSpec* checkImage(bool) override { return check; }
    const graphics::ImageSpec* rowFrame(bool) override { return frame; }
    const graphics::ImageSpec* icon() override { return nullptr; }
    const graphics::ImageSpec* trailingImage() override { return nullptr; }
    const graphics::ImageSpec* innerFrame() override { return inner; }
    // The height is the same for any width, which keeps the expected row heights simple sums.
    void drawText(graphics::Canvas*, graphics::Rect& rect, bool) override { rect.y1 = rect.y0 + textHeight; }

    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> out;
        // nodeAt() returns null past the last row, which ends the loop.
        for (std::int32_t row = 0; nodeAt(row); ++row) out.push_back(nodeAt(row)->id);
        return out;
    }

    const graphics::ImageSpec* leading = nullptr;
    const graphics::ImageSpec* check = nullptr;
    const graphics::ImageSpec* frame = nullptr;
    const graphics::ImageSpec* inner = nullptr;
    std::int32_t textHeight = 5;
};

// Counts the messages that reach the listener, whatever they carry.
struct Counter : ListModelListener {
    void onModelChanged(std::int32_t, std::intptr_t) override { ++calls; }
    std::int32_t calls = 0;
};

class ArrayListAdapterTest : public app::testing::HostTest {
protected:
    // Installed and removed around every test, so that a failed assertion
    // never leaves the toolkit pointing at a dead cache.
    void SetUp() override {
        graphics::FrameServices::setCurrent(&frames);
        Toolkit::setImageCache(&cache);
    }
    void TearDown() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Declared before frames, whose initializer uses it; both outlive TearDown(), which clears the
    // globals that point at them.
    testing::FixtureImageCache cache;
    WidgetFrames frames{cache};
};

TEST_F(ArrayListAdapterTest, CollapsingHidesAllDescendantsAndExpandingRestoresThemInOrder) {
    Tree tree;
    Counter counter;
    tree.setListener(&counter);
    TreeListNode& root = tree.root();
    // Nodes start collapsed, and without this only the root's own row would show.
    root.expanded = 1;
    TreeListNode* a = tree.addNode(root, std::make_unique<TreeListNode>(1));
    // Set directly, which rebuilds nothing; the addNode() that follows brings the rows up to date.
    a->expanded = 1;
    tree.addNode(*a, std::make_unique<TreeListNode>(11));
    TreeListNode* b = tree.addNode(*a, std::make_unique<TreeListNode>(12));
    b->expanded = 1;
    tree.addNode(*b, std::make_unique<TreeListNode>(121));
    tree.addNode(root, std::make_unique<TreeListNode>(2));
    // Depth first: node 12 is followed by its child 121 before the root's second child, 2.
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 11, 12, 121, 2}));
    // Row 1 is node 1 with two children, and row 2 is node 11, a leaf.
    EXPECT_TRUE(tree.hasChildren(1));
    EXPECT_FALSE(tree.hasChildren(2));

    // Node 1 is row 1 before and after the collapse, so the second toggle reaches the same node.
    tree.setCurrent(1);
    tree.toggleExpanded();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 2}));
    tree.toggleExpanded();
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 11, 12, 121, 2})) << "b stayed expanded";
    // The change messages are posted, not sent directly, so the counter is checked only after the
    // queue has run. The five addNode() calls above add nothing to the count.
    pump();
    EXPECT_EQ(counter.calls, 2) << "each toggle posts the change once";

    tree.setIncludeRoot(false);
    // The root's children stay visible without the root's row, as its expanded field is still set.
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{1, 11, 12, 121, 2}));
    EXPECT_EQ(tree.count(), 5) << "the count follows the root flag without a flatten";
    EXPECT_EQ(tree.findNode(121), b->children()[0].get());
    EXPECT_EQ(tree.findNode(99), nullptr);
}

TEST_F(ArrayListAdapterTest, TreeChangesKeepTheRowsOnLiveNodes) {
    Tree tree;
    TreeListNode& root = tree.root();
    root.expanded = 1;
    TreeListNode* a = tree.addNode(root, std::make_unique<TreeListNode>(1));
    a->expanded = 1;
    tree.addNode(*a, std::make_unique<TreeListNode>(11));
    EXPECT_EQ(tree.count(), 3) << "adding shows the row at once";
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1, 11}));

    // Removing a subtree must not leave rows on the freed nodes (ASan reads them otherwise).
    tree.removeChildren(*a);
    // Node 1 stays, still expanded but without children, so it adds just its own row.
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1, 1}));
    EXPECT_FALSE(tree.hasChildren(1));
    // This frees node 1 as well, so a must not be used from here on.
    tree.removeChildren(root);
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(tree.ids(), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(tree.nodeAt(1), nullptr);
}

TEST_F(ArrayListAdapterTest, RowsUseTheRoundFilterBackgrounds) {
    Tree tree;
    EXPECT_FALSE(tree.isFixedSize());
    for (std::int32_t which = 0; which < ListAdapter::kBackgroundCount; ++which)
        EXPECT_EQ(&tree.backgroundImage(which),
                  which % 2 ? &graphics::img::kPoiFilterBgRoundP : &graphics::img::kPoiFilterBgRound);
}

TEST_F(ArrayListAdapterTest, PressZonesFollowTheLeadingAndCheckImages) {
    Tree tree;
    tree.leading = &graphics::img::kSmPoiFilter;
    tree.check = &graphics::img::kSmPoiFilterP;
    // The two widths differ, so mixing up the images would move the borders between the zones.
    cache.add(tree.leading->named.id, testing::NinePatchBuilder(16, 10).build());
    cache.add(tree.check->named.id, testing::NinePatchBuilder(24, 10).build());
    // Read back from the cache, the same source hitZone() uses, instead of repeating the numbers
    // given to the builder.
    const std::int32_t leadingWidth = cache.imageSize(*tree.leading).x;
    const std::int32_t checkWidth = cache.imageSize(*tree.check).x;
    // With a width of 0 a zone would vanish and the border cases below would contradict each
    // other.
    ASSERT_GT(leadingWidth, 0);
    ASSERT_GT(checkWidth, 0);
    struct Case {
        std::int32_t x, zone;
    };
    // Tests the first and last x of zones 0 and 1 and the first x of zone 2.
    for (const Case& c : {Case{0, 0}, Case{leadingWidth - 1, 0}, Case{leadingWidth, 1},
                          Case{leadingWidth + checkWidth - 1, 1}, Case{leadingWidth + checkWidth, 2}})
        EXPECT_EQ(tree.hitZone(0, c.x), c.zone) << c.x;

    tree.check = nullptr;
    // Without a check image zone 1 has no width, so the body starts right after the leading image.
    EXPECT_EQ(tree.hitZone(0, leadingWidth), 2) << "a row without a check";

    // Measured rows fit their parts and are at least the standard row height.
    tree.setCurrent(0);
    graphics::Rect box{0, 0, 200, 0};
    // Measuring needs no canvas; it only moves the bottom of the box, which starts with no height.
    tree.drawContent(nullptr, box, true);
    EXPECT_EQ(box.height(), std::max(cache.imageSize(*tree.leading).y, tree.rowHeightAt(0)));
}

TEST_F(ArrayListAdapterTest, MeasuredRowsIncludeTheRowAndInnerFrameMargins) {
    Tree tree;
    // This picture is also the plain row background, whose margins drawContent() takes off the
    // standard row height. That can only lower the standard height, so the taller text still
    // decides.
    tree.frame = &graphics::img::kPoiFilterBgRound;
    tree.inner = &graphics::img::kSmPoiFilter;
    // Content areas well inside each picture, so that both have a top and a bottom.
    cache.add(tree.frame->named.id,
              testing::NinePatchBuilder(30, 30).stretchRows(10, 2).contentRows(6, 14).build());
    cache.add(tree.inner->named.id,
              testing::NinePatchBuilder(30, 30).stretchRows(10, 2).contentRows(10, 6).build());
    // Asked for in the same way as in drawContent(), so the expected heights follow the pictures.
    const std::int32_t frameMargins = Frame::verticalMargins(loadPicture(*tree.frame), 0);
    const std::int32_t innerMargins = Frame::verticalMargins(loadPicture(*tree.inner), 0);
    ASSERT_GT(frameMargins, 0);
    ASSERT_GT(innerMargins, 0);
    // Text taller than the standard row, so that only the parts decide the height.
    tree.textHeight = tree.rowHeightAt(0) + 50;
    tree.setCurrent(0);
    struct Case {
        const graphics::ImageSpec* frame;
        const graphics::ImageSpec* inner;
        std::int32_t expected;
    };
    // All four combinations, since the margins must add up: a larger-of-the-two rule would pass
    // the first three cases and fail only the last.
    for (const Case& c :
         {Case{nullptr, nullptr, tree.textHeight}, Case{tree.frame, nullptr, tree.textHeight + frameMargins},
          Case{nullptr, tree.inner, tree.textHeight + innerMargins},
          Case{tree.frame, tree.inner, tree.textHeight + frameMargins + innerMargins}}) {
        // A new adapter for each case, so no part is left over from the one before.
        Tree row;
        row.frame = c.frame;
        row.inner = c.inner;
        row.textHeight = tree.textHeight;
        // A new tree has one row, the root, which is row 0.
        row.setCurrent(0);
        graphics::Rect box{0, 0, 300, 0};
        row.drawContent(nullptr, box, true);
        // The two digits in the message tell which frames were set: 10 means the row frame alone.
        EXPECT_EQ(box.height(), c.expected) << (c.frame != nullptr) << (c.inner != nullptr);
    }
}

}  // namespace
}  // namespace ui
