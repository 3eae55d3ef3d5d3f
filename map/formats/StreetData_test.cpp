#include "map/formats/StreetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "mapwriter/BitSink.h"

namespace map {
namespace {

using Numbers = std::vector<HouseNumber>;
using Points = std::vector<os::Point>;

std::vector<HouseNumber> sorted(std::vector<HouseNumber> v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const HouseNumber& a, const HouseNumber& b) { return a.number < b.number; });
    return v;
}

// k = from, from + step, ... with x = x0 + (k - from) * dxPerNumber, y = 0.
Numbers line(std::uint32_t from, std::uint32_t to, int step, std::int32_t x0, std::int32_t perStep) {
    Numbers out;
    for (std::int64_t k = from, i = 0;; k += step, ++i) {
        out.push_back({static_cast<std::uint32_t>(k), static_cast<std::int32_t>(x0 + i * perStep), 0});
        if (k == to) break;
    }
    return out;
}

Numbers merge(Numbers a, const Numbers& b) {
    a.insert(a.end(), b.begin(), b.end());
    return sorted(a);
}

TEST(HouseNumbers, InterpolationAlongTheStreet) {
    struct Case {
        std::string name;
        Points points;
        std::int32_t cosine;
        HouseNumberRange range;
        Numbers expected;  // sorted by number
    };
    const Points street{{0, 0}, {21000, 0}};
    const Points shortStreet{{0, 0}, {10, 0}};
    const Points twenty{{0, 0}, {20, 0}};
    Numbers corner = line(1, 22, 1, 0, 1000);
    for (HouseNumber& h : corner) {
        if (h.number > 11) h = {h.number, 10000, static_cast<std::int32_t>((h.number - 11) * 1000)};
    }
    const Case cases[] = {
        // Paired sides alternate: 1 at 0, 2 at L/21, 3 at 2L/21 ...
        {"paired", street, 32768, {0, 1, 1, 21, 2, 22}, line(1, 22, 1, 0, 1000)},
        {"right starts", street, 32768, {0, 1, 2, 22, 1, 21}, line(1, 22, 1, 0, 1000)},
        // 11 sits on the corner, the end of the first segment.
        {"two segments", {{0, 0}, {10000, 0}, {10000, 11000}}, 32768, {0, 2, 1, 21, 2, 22}, corner},
        // Lengths count x at half; the places stay on the raw segment.
        {"cosine", {{0, 0}, {42000, 0}}, 16384, {0, 1, 1, 21, 2, 22}, line(1, 22, 1, 0, 2000)},
        // Parity: the larger end is raised; a side from 0 takes no part.
        {"parity up", shortStreet, 32768, {0, 1, 1, 10, 0, 0}, line(1, 11, 2, 0, 2)},
        {"parity down", shortStreet, 32768, {0, 1, 10, 1, 0, 0}, sorted(line(11, 1, -2, 0, 2))},
        {"single", shortStreet, 32768, {0, 1, 5, 5, 0, 0}, {{5, 0, 0}}},
        {"right only", shortStreet, 32768, {0, 1, 0, 9, 4, 8}, {{4, 0, 0}, {6, 5, 0}, {8, 10, 0}}},
        // Not paired: first numbers 3 apart; each side divides by its own span.
        {"unpaired",
         twenty,
         32768,
         {0, 1, 1, 21, 4, 22},
         merge(line(1, 21, 2, 0, 2), {{4, 0, 0},
                                      {6, 2, 0},
                                      {8, 4, 0},
                                      {10, 6, 0},
                                      {12, 8, 0},
                                      {14, 11, 0},
                                      {16, 13, 0},
                                      {18, 15, 0},
                                      {20, 17, 0},
                                      {22, 20, 0}})},
        // Signs differ: paired with n = 2; the left side starts.
        {"signs differ", twenty, 32768, {0, 1, 3, 1, 2, 2}, {{1, 20, 0}, {2, 10, 0}, {3, 0, 0}}},
        {"no length", {{5, 5}, {5, 5}}, 32768, {0, 1, 1, 9, 0, 0}, {}},
        {"backwards", shortStreet, 32768, {1, 0, 1, 9, 0, 0}, {}},
        {"index outside", shortStreet, 32768, {0, 2, 1, 9, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        Numbers out{{7, 7, 7}};
        interpolateHouseNumbers(c.points, {c.range}, c.cosine, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), (HouseNumber{7, 7, 7})) << c.name;
        out.erase(out.begin());
        const Numbers got = sorted(out);
        EXPECT_EQ(got.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(got == c.expected) << c.name;
        for (std::size_t i = 0; i < got.size() && i < c.expected.size(); ++i) {
            if (got[i] == c.expected[i]) continue;
            ADD_FAILURE() << c.name << " at " << i << ": " << got[i].number << "@" << got[i].x << ","
                          << got[i].y << " for " << c.expected[i].number << "@" << c.expected[i].x;
            break;
        }
    }
}

// A span of 500,000 is clamped to 199,998: 100,000 numbers from the start of
// the street to its end, either way.
TEST(HouseNumbers, SpansAreClamped) {
    struct Case {
        std::uint32_t first, last;
        std::uint32_t lastPlaced;
    };
    const Case cases[] = {{1, 500001, 199999}, {500001, 1, 300003}, {2, 200000, 200000}};
    for (const Case& c : cases) {
        Numbers out;
        interpolateHouseNumbers({{0, 0}, {0, 0}, {199998, 0}}, {{0, 2, c.first, c.last, 0, 0}}, 32768, out);
        ASSERT_EQ(out.size(), 100000u) << c.first;
        EXPECT_EQ(out.front(), (HouseNumber{c.first, 0, 0}));
        EXPECT_EQ(out.back(), (HouseNumber{c.lastPlaced, 199998, 0}));
        for (std::size_t i = 1; i < out.size(); ++i) {
            ASSERT_EQ(out[i].number, c.first < c.last ? out[i - 1].number + 2 : out[i - 1].number - 2);
            ASSERT_GE(out[i].x, out[i - 1].x);
        }
    }
}

TEST(HouseNumbers, WalkOrderAndLimits) {
    // Within a segment the left side's numbers come first, then the right's.
    Numbers out;
    interpolateHouseNumbers({{0, 0}, {20, 0}}, {{0, 1, 1, 3, 2, 4}}, 32768, out);
    std::vector<std::uint32_t> got;
    for (const HouseNumber& h : out) got.push_back(h.number);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 3, 2, 4}));

    // Ranges append to one output; a range that fits no point is passed over.
    out.clear();
    interpolateHouseNumbers({{0, 0}, {10, 0}, {10, 10}},
                            {{0, 1, 1, 1, 0, 0}, {5, 6, 3, 3, 0, 0}, {1, 2, 7, 7, 0, 0}}, 32768, out);
    EXPECT_TRUE(out == (Numbers{{1, 0, 0}, {7, 10, 0}}));

    // Paired clamped ranges give 200,000 numbers each; damaged entries full
    // of them stop at the output's bound.
    out.clear();
    const std::vector<HouseNumberRange> many(8, HouseNumberRange{0, 1, 1, 500001, 2, 500002});
    interpolateHouseNumbers({{0, 0}, {400000, 0}}, {many.front()}, 32768, out);
    EXPECT_EQ(out.size(), 200000u);
    out.clear();
    interpolateHouseNumbers({{0, 0}, {400000, 0}}, many, 32768, out);
    EXPECT_EQ(out.size(), AdditionalInfo::kMaxHouseNumbers);
}

TEST(StreetData, RangeGroupsAreSkippedWithinTheirStream) {
    std::array<std::uint8_t, 10> widths{2, 3, 7, 2, 1, 1, 4, 4, 4, 4};
    writer::BitSink sink;
    // Two groups: 2 points and 1 range, then 1 point and 0 ranges; a marker.
    sink.put(2, 3);
    sink.put(1, 2);
    sink.put(0x3FFF, 14);
    sink.put(0xFFFFF, 18);
    sink.put(1, 3);
    sink.put(0, 2);
    sink.put(0x7F, 7);
    sink.put(0x15, 5);
    const std::vector<std::uint8_t> bytes = sink.bytes();
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader r = os::BitReader::BitReaderAt(stream, 0, 0);
    AdditionalInfo::skipRangeGroups(2, widths, r);
    EXPECT_EQ(r.read(5), 0x15u);

    // More groups than bits left, and a group larger than the stream.
    os::BitReader again = os::BitReader::BitReaderAt(stream, 0, 0);
    EXPECT_THROW(AdditionalInfo::skipRangeGroups(100, widths, again), os::IOException);
    widths[2] = 31;
    os::BitReader wide = os::BitReader::BitReaderAt(stream, 0, 0);
    EXPECT_THROW(AdditionalInfo::skipRangeGroups(1, widths, wide), os::IOException);

    // Groups without count bits hold nothing, however many there are.
    std::array<std::uint8_t, 10> none{8, 0, 7, 0, 1, 1, 1, 1, 1, 1};
    os::BitReader empty = os::BitReader::BitReaderAt(stream, 0, 0);
    AdditionalInfo::skipRangeGroups(0xFFFFFFFF, none, empty);
    EXPECT_EQ(empty.read(3), 2u);
}

TEST(StreetData, ExternalHeaderBase) {
    struct Case {
        std::uint8_t version;
        bool withExtra;
        std::uint8_t extra;
        std::uint32_t base;
    };
    // 60 bits end in byte 7, 65 bits in byte 8.
    const Case cases[] = {{4, true, 0, 7}, {5, true, 9, 8}, {5, false, 0, 7}, {3, false, 0, 7}};
    for (const Case& c : cases) {
        writer::BitSink sink;
        sink.put(c.version, 5);
        sink.put(6, 5);
        if (c.withExtra && c.version > 4) sink.put(9, 5);
        for (int i = 0; i < 10; ++i) sink.put(i + 1, 5);
        sink.alignToByte();
        sink.put(0xAB, 8);
        const std::vector<std::uint8_t> bytes = sink.bytes();
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        StreetDataHeader h;
        AdditionalInfo::readExternalHeader(stream, c.withExtra, h);
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.countWidth, 6);
        EXPECT_EQ(h.extraWidth, c.extra);
        EXPECT_EQ(h.widths[0], 1);
        EXPECT_EQ(h.widths[9], 10);
        EXPECT_EQ(h.base, c.base);
        EXPECT_EQ(h.stream, &stream);
        EXPECT_EQ(bytes[h.base + 1], 0xAB);
    }
}

}  // namespace
}  // namespace map
