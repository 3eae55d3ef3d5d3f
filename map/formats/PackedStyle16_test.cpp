#include "map/formats/PackedStyle16.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace map {

namespace {

PackedStyle16 from(std::uint16_t value) { return PackedStyle16(value); }

// The default style is a compile-time constant, so every file that builds
// its own copy needs no code at start-up.
constexpr PackedStyle16 kDefaultStyle = [] {
    PackedStyle16 p;
    p.set(26, 0, 0, 2);
    return p;
}();
static_assert(kDefaultStyle.value() == 0x106B);

TEST(PackedStyle16, SetBuildsKind3) {
    struct Case {
        std::uint16_t before;
        std::uint32_t code, index, flag, level;
        std::uint16_t after;
    };
    const Case cases[] = {
        {0x0000, 26, 0, 0, 2, 0x106B},
        {0x8000, 26, 0, 0, 2, 0x906B},  // bit 15 is kept
        {0xFFFF, 26, 0, 0, 2, 0x906B},  // every other bit is replaced
        {0x0000, 31, 15, 1, 7, 0x7FFF},
        {0x0000, 33, 17, 0x101, 9, 0x4887},  // code 1, index 1, flag 1, level 1: only the low bits count
        {0x0000, 0, 0, 2, 0, 0x0003},        // flag takes bit 0 of its low byte
        {0x0000, 0, 0, 0x100, 0, 0x0003},
    };
    for (const Case& c : cases) {
        PackedStyle16 p = from(c.before);
        p.set(c.code, c.index, c.flag, c.level);
        EXPECT_EQ(p.value(), c.after) << std::hex << c.before << " " << c.code << " " << c.index;
        EXPECT_EQ(p.kind(), 3u);
    }
}

TEST(PackedStyle16, SetKind2) {
    PackedStyle16 p;
    p.setKind2(26, 1);
    EXPECT_EQ(p.value(), 0x00EA);
    EXPECT_EQ(p.kind(), 2u);
    p = from(0xFFFF);  // bits 13-15 are kept
    p.setKind2(26, 1);
    EXPECT_EQ(p.value(), 0xE0EA);
    p = PackedStyle16();
    p.setKind2(0, 63);
    EXPECT_EQ(p.value(), 0x1F82);
    p.setKind2(0, 64);  // the low 6 bits of index
    EXPECT_EQ(p.value(), 0x0002);
}

TEST(PackedStyle16, SetIndexByKind) {
    struct Case {
        std::uint16_t before;
        std::uint32_t index;
        std::uint16_t after;
    };
    const Case cases[] = {
        {0x0001, 5, 21},  // kinds 0 and 1: the whole value
        {0x0000, 5, 20},          {0xFFFC, 5, 20},
        {0x0001, 0x4005, 21},                              // index bits above 13 are lost
        {0x0001, 0x3FFF, 0xFFFD}, {0x106B, 5, 0x12EB},     // kind 3: bits 7-10 only
        {0xFFFF, 0, 0xF87F},      {0x106B, 0x15, 0x12EB},  // its low 4 bits
        {0x00EA, 5, 0x02EA},                               // kind 2: bits 7-12
        {0xFFFE, 0, 0xE07E},      {0x00EA, 0x45, 0x02EA},  // its low 6 bits
    };
    for (const Case& c : cases) {
        PackedStyle16 p = from(c.before);
        p.setIndex(c.index);
        EXPECT_EQ(p.value(), c.after) << std::hex << c.before << " index " << c.index;
    }
}

}  // namespace

}  // namespace map
