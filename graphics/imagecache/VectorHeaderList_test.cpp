#include "graphics/imagecache/VectorHeaderList.h"

#include <gtest/gtest.h>

#include "graphics/testing/SkinFileServer.h"

namespace graphics {
namespace {

TEST(VectorHeaderList, AHeaderThatDoesNotReadIsNotReadAgain) {
    testing::SkinFileServer skin;
    skin.put(1, std::string(R"(<svg width="24" height="16"></svg>)"));
    // The tokenizer gives up on the unterminated attribute value.
    skin.put(2, std::string(R"(<svg width="24)"));
    VectorHeaderList list;

    const VectorHeaderList::Record* good = list.find(1, &skin);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->header.width, 24.0f);
    EXPECT_EQ(good->header.height, 16.0f);
    EXPECT_EQ(list.find(2, &skin), nullptr);
    EXPECT_EQ(skin.opens, 2);
    // Asked again, neither file is opened again.
    EXPECT_NE(list.find(1, &skin), nullptr);
    EXPECT_EQ(list.find(2, &skin), nullptr);
    EXPECT_EQ(skin.opens, 2);
    // Emptied, the list reads the files again.
    list.clear();
    EXPECT_EQ(list.find(2, &skin), nullptr);
    EXPECT_EQ(skin.opens, 3);
}

}  // namespace
}  // namespace graphics
