#include "base/collections/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace os {

namespace {

std::vector<std::uint8_t> bytes(const ByteBuffer& b) {
    return std::vector<std::uint8_t>(b.data(), b.data() + b.size());
}

TEST(ByteBuffer, ConstructCopiesOrZeroes) {
    const std::uint8_t src[] = {1, 2, 3};
    ByteBuffer copied(3, src);
    EXPECT_EQ(bytes(copied), (std::vector<std::uint8_t>{1, 2, 3}));
    ByteBuffer zeroed(4, nullptr);
    EXPECT_EQ(bytes(zeroed), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    ByteBuffer none(0, src);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    ByteBuffer copy(copied);
    EXPECT_EQ(bytes(copy), bytes(copied));
    EXPECT_NE(copy.data(), copied.data());
}

TEST(ByteBuffer, ResizeIsExactKeepsOldBytesAndZeroesNewOnes) {
    const std::uint8_t src[] = {7, 8, 9};
    ByteBuffer b(3, src);
    ASSERT_TRUE(b.resize(5));
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{7, 8, 9, 0, 0}));
    ASSERT_TRUE(b.resize(2));
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{7, 8}));
    ASSERT_TRUE(b.resize(0));
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    ASSERT_TRUE(b.resize(2));
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{0, 0}));
}

TEST(ByteBuffer, AppendAndAssignMayUseTheBufferItself) {
    const std::uint8_t src[] = {1, 2, 3};
    ByteBuffer b(3, src);
    ASSERT_TRUE(b.append(b));
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3}));
    ByteBuffer empty;
    ASSERT_TRUE(b.append(empty));
    EXPECT_EQ(b.size(), 6u);
    ASSERT_TRUE(empty.append(b));
    EXPECT_EQ(bytes(empty), bytes(b));

    // A window of its own bytes.
    ASSERT_NE(b.assign(2, b.at(3)), nullptr);
    EXPECT_EQ(bytes(b), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(b.assign(0, nullptr), nullptr);
    EXPECT_EQ(b.size(), 0u);

    ByteBuffer c(2, src);
    ByteBuffer& alias = c;
    const std::uint8_t* before = c.data();
    c = alias;  // self-assignment changes nothing
    EXPECT_EQ(c.data(), before);
    EXPECT_EQ(bytes(c), (std::vector<std::uint8_t>{1, 2}));
    c.release();
    EXPECT_EQ(c.data(), nullptr);
    EXPECT_EQ(c.size(), 0u);
}

TEST(ByteBuffer, OrderAndEquality) {
    struct Case {
        std::vector<std::uint8_t> a, b;
        bool less, equal;
    };
    const Case cases[] = {
        {{0xFF, 0xFF}, {0, 0, 0}, true, false},  // shorter is less whatever the bytes
        {{0, 0, 0}, {0xFF, 0xFF}, false, false},
        {{1, 2, 3}, {1, 2, 4}, true, false},
        {{1, 0x80}, {1, 0x7F}, false, false},  // bytes compare unsigned
        {{1, 2}, {1, 2}, false, true},
        {{}, {}, false, true},
        {{}, {0}, true, false},
    };
    for (const Case& c : cases) {
        ByteBuffer a(static_cast<std::uint32_t>(c.a.size()), c.a.data());
        ByteBuffer b(static_cast<std::uint32_t>(c.b.size()), c.b.data());
        EXPECT_EQ(a.lessThan(b), c.less);
        EXPECT_EQ(a.equals(b), c.equal);
        EXPECT_EQ(a.notEquals(b), !c.equal);
    }
}

TEST(ByteBuffer, ElementAccess) {
    const std::uint8_t src[] = {10, 20, 30};
    ByteBuffer b(3, src);
    EXPECT_EQ(b.byteAt(2), 30);
    *b.at(1) = 21;
    EXPECT_EQ(b.byteAt(1), 21);
    ByteBuffer moved(std::move(b));
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(moved.byteAt(1), 21);
}

}  // namespace

}  // namespace os
