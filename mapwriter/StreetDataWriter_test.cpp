#include "mapwriter/StreetDataWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

StreetEntry sample() {
    StreetEntry e;
    e.buildings = {5, 9};
    StreetCrossing c;
    c.name = 6;
    c.x1 = 1;
    c.y1 = 2;
    c.x2 = 3;
    c.y2 = 0;
    c.outline = {{7, 1}};
    e.crossings = {c};
    StreetRangeGroup g;
    g.points = {0xA, 0x5};
    g.ranges = {{0, 1, 1, 3, 2, 4}};
    e.groups = {g};
    return e;
}

// Field by field: the classic layout has buildings, crossings, range groups
// and, byte-aligned, the crossings' outlines; the traffic layout has the
// range groups first and no crossings.
TEST(StreetDataWriter, EntriesOfBothLayouts) {
    const StreetSectionHeader h = fitStreetHeader({sample()}, 3, 4);
    EXPECT_EQ(h.countWidth, 2);
    EXPECT_EQ(h.widths, (std::array<std::uint8_t, 10>{1, 2, 4, 1, 1, 1, 1, 2, 2, 3}));
    StreetCrossingLayout c{4, 2, 2, 2, 3};
    const std::vector<std::uint8_t> classic = writeStreetEntry(h, sample(), StreetLayout::Classic, c);
    std::size_t at = 0;
    auto next = [&](int n) {
        const std::uint64_t v = bits(classic, at, n);
        at += n;
        return v;
    };
    EXPECT_EQ(next(2), 2u);  // buildings
    EXPECT_EQ(next(5), 4u);  // id width
    EXPECT_EQ(next(4), 5u);
    EXPECT_EQ(next(4), 9u);
    EXPECT_EQ(next(2), 1u);  // crossings
    EXPECT_EQ(next(1), 1u);  // named
    EXPECT_EQ(next(3), 6u);
    EXPECT_EQ(next(8), 1u | 2u << 2 | 3u << 4 | 0u << 6);
    EXPECT_EQ(next(1), 1u);  // groups
    EXPECT_EQ(next(2), 2u);  // points
    EXPECT_EQ(next(1), 1u);  // ranges
    EXPECT_EQ(next(8), 0xAu | 0x5u << 4);
    EXPECT_EQ(next(1 + 1 + 1 + 2 + 2 + 3), 0u | 1u << 1 | 1u << 2 | 3u << 3 | 2u << 5 | 4u << 7);
    at = (at + 7) / 8 * 8;
    EXPECT_EQ(next(2), 1u);  // outline points
    EXPECT_EQ(next(6), 7u | 1u << 3);
    EXPECT_EQ(classic.size(), at / 8);

    // Before version 3 there are no crossing fields.
    StreetSectionHeader old = h;
    old.version = 2;
    const std::vector<std::uint8_t> v2 = writeStreetEntry(old, sample(), StreetLayout::Classic, c);
    EXPECT_EQ(bits(v2, 15, 1), 1u);  // the group count right after the ids

    const std::vector<std::uint8_t> traffic = writeStreetEntry(h, sample(), StreetLayout::Traffic, c);
    EXPECT_EQ(bits(traffic, 0, 1), 1u);
    EXPECT_EQ(bits(traffic, 1 + 2 + 1 + 8 + 10, 2), 2u);  // then the buildings
    EXPECT_EQ(traffic.size(), (22u + 2 + 5 + 8 + 7) / 8);

    // Ids of 32 bits are announced as 0; forced counts are written as given.
    StreetEntry wide;
    wide.buildings = {0xFFFFFFFF};
    wide.buildingCount = 3;
    const StreetSectionHeader wh = fitStreetHeader({wide}, 3, 1);
    EXPECT_EQ(wh.countWidth, 2);
    const std::vector<std::uint8_t> w = writeStreetEntry(wh, wide, StreetLayout::Classic, c);
    EXPECT_EQ(bits(w, 0, 2), 3u);
    EXPECT_EQ(bits(w, 2, 5), 0u);
    EXPECT_EQ(bits(w, 7, 32), 0xFFFFFFFFu);
}

TEST(StreetDataWriter, SectionHeaderOfAStreamOfItsOwn) {
    StreetSectionHeader h;
    h.version = 5;
    h.countWidth = 3;
    h.extraWidth = 9;
    h.widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(writeStreetSectionHeader(h, StreetLayout::Traffic).size(), 9u);
    EXPECT_EQ(writeStreetSectionHeader(h, StreetLayout::Classic).size(), 8u);
    h.version = 4;
    const std::vector<std::uint8_t> b = writeStreetSectionHeader(h, StreetLayout::Traffic);
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(bits(b, 0, 5), 4u);
    EXPECT_EQ(bits(b, 5, 5), 3u);
    EXPECT_EQ(bits(b, 10, 5), 1u);
    EXPECT_EQ(bits(b, 55, 5), 10u);
}

}  // namespace
}  // namespace map::writer
