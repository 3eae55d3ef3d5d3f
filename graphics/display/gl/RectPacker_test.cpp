#include "graphics/display/gl/RectPacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace graphics {
namespace {

struct Box {
    std::int32_t x, y, w, h;
};

Box boxOf(const PackingNode* node) { return {node->x, node->y, node->width, node->height}; }

void expectBox(const PackingNode* node, Box box) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x, box.x);
    EXPECT_EQ(node->y, box.y);
    EXPECT_EQ(node->width, box.w);
    EXPECT_EQ(node->height, box.h);
}

TEST(RectPacker, FirstCutOfAFreshPage) {
    struct Case {
        const char* name;
        std::int32_t w, h;
        Box left, right;
    };
    // The leftover strip that is longer spans the page: under the rectangle
    // when the space beside is wider, beside it otherwise (ties go beside).
    const Case cases[] = {
        {"wide", 100, 20, {100, 0, 156, 20}, {0, 20, 256, 236}},
        {"tall", 20, 100, {0, 100, 20, 156}, {20, 0, 236, 256}},
        {"square", 64, 64, {64, 0, 192, 64}, {0, 64, 256, 192}},
        {"whole page", 256, 256, {256, 0, 0, 256}, {0, 256, 256, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectPacker packer;
        packer.reset(256, 256);
        const PackingNode* placed = packer.place(c.w, c.h);
        expectBox(placed, {0, 0, c.w, c.h});
        EXPECT_EQ(placed, &packer.root());
        expectBox(placed->left.get(), c.left);
        expectBox(placed->right.get(), c.right);
    }
}

TEST(RectPacker, RefusesWhatDoesNotFitAndLeavesTheTreeAlone) {
    RectPacker packer;
    packer.reset(256, 256);
    EXPECT_EQ(packer.place(257, 10), nullptr);
    EXPECT_EQ(packer.place(10, 257), nullptr);
    EXPECT_TRUE(packer.root().isLeaf());
    expectBox(&packer.root(), {0, 0, 256, 256});

    // A full page has only empty strips left.
    ASSERT_NE(packer.place(256, 256), nullptr);
    EXPECT_EQ(packer.place(1, 1), nullptr);
    EXPECT_TRUE(packer.root().left->isLeaf());
    EXPECT_TRUE(packer.root().right->isLeaf());
}

TEST(RectPacker, FillsFromTheTopLeftCornerLeftBranchFirst) {
    RectPacker packer;
    packer.reset(256, 256);
    const Box expected[] = {
        {0, 0, 100, 20},     // the root
        {100, 0, 50, 20},    // into the strip beside the first
        {150, 0, 106, 10},   // what is left of that strip
        {0, 20, 200, 30},    // too tall for the strip: the rest under it
        {150, 10, 100, 10},  // the strip's lower half comes before the rest
    };
    for (const Box& box : expected) {
        SCOPED_TRACE(box.x * 1000 + box.y);
        expectBox(packer.place(box.w, box.h), box);
    }
}

TEST(RectPacker, AFullPageOfSmallTilesNeverOverlapsAndStartsAfreshOnReset) {
    // 3 x 3 tiles (a 1 x 1 image with its border) and their neighbours fill
    // a page through a deep tree; every texel is covered at most once.
    constexpr std::int32_t kSide = 128;
    RectPacker packer;
    packer.reset(kSide, kSide);
    std::vector<std::uint8_t> used(kSide * kSide, 0);
    int placed = 0;
    int overlaps = 0;
    for (std::int32_t i = 0; i < 2000; ++i) {
        const std::int32_t w = 3 + i % 2;
        const std::int32_t h = 3 + (i / 2) % 2;
        const PackingNode* node = packer.place(w, h);
        if (!node) continue;
        ++placed;
        const Box b = boxOf(node);
        ASSERT_GE(b.x, 0);
        ASSERT_GE(b.y, 0);
        ASSERT_LE(b.x + b.w, kSide);
        ASSERT_LE(b.y + b.h, kSide);
        for (std::int32_t y = b.y; y < b.y + b.h; ++y)
            for (std::int32_t x = b.x; x < b.x + b.w; ++x) overlaps += used[y * kSide + x]++ != 0;
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_GT(placed, 1000) << placed;
    EXPECT_EQ(packer.place(4, 4), nullptr);

    packer.reset(128, 64);
    EXPECT_TRUE(packer.root().isLeaf());
    EXPECT_EQ(packer.pageWidth(), 128);
    EXPECT_EQ(packer.pageHeight(), 64);
    expectBox(packer.place(128, 64), {0, 0, 128, 64});

    packer.clear();
    EXPECT_TRUE(packer.root().isLeaf());
}

}  // namespace
}  // namespace graphics
