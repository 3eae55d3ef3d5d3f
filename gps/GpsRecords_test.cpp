#include "gps/GpsRecords.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace gps {
namespace {

GpsFixedText fixedText(const char* s) {
    GpsFixedText t;
    std::memset(t.text, '#', sizeof t.text);  // bytes past the length must not count
    t.length = static_cast<std::uint32_t>(std::strlen(s));
    std::memcpy(t.text, s, t.length);
    return t;
}

TEST(GpsFixedText, Compare) {
    struct Case {
        const char* record;
        const char* other;
        std::uint32_t otherLength;
        std::int32_t expected;
    } const cases[] = {
        {"GP", "GP", 2, 0},
        {"GP", "GPS", 3, -1},  // a prefix: the length difference
        {"GPGGA", "GP", 2, 3},
        {"GP", "GL", 2, 'P' - 'L'},  // the differing byte decides before the lengths
        {"GL", "GPS", 3, 'L' - 'P'},
        {"GP", "GPXYZ", 2, 0},  // only length bytes of the text count
        {"", nullptr, 0, 0},
        {"", "GP", 0, 0},
        {"GP", nullptr, 0, 1},
        {"GP", "GP", 0, 1},
        {"", "GP", 2, -2},
        {"0123456789ABCDEF", "0123456789ABCDEF", 16, 0},
        {"GP", "G\xff", 2, 'P' - 0xff},  // bytes compare unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, fixedText(c.record).compare(c.other, c.otherLength))
            << c.record << " / " << c.other;
    }
}

TEST(GpsFixedText, HugeLengthsStillOrder) {
    GpsFixedText t = fixedText("GP");
    EXPECT_LT(t.compare("GP", 0xFFFFFFFFu), 0);
    t.length = 40;  // a damaged record reads no more than its 16 bytes
    EXPECT_EQ(0, t.compare("GP######################################", 40));
}

TEST(NmeaPendingItem, StartsEmpty) {
    NmeaPendingItem items[3];
    for (const NmeaPendingItem& item : items) {
        EXPECT_EQ(0, item.kind);
        EXPECT_EQ(0, item.value);
        EXPECT_EQ(0u, item.bytes.size());
        EXPECT_EQ(nullptr, item.bytes.data());
    }
}

TEST(SirfTriple, Compare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        SirfTriple a;
        SirfTriple b;
        std::int32_t expected;
    } const cases[] = {
        {{1, 2, 0.5f}, {1, 2, 0.5f}, 0},          {{1, 2, 0.5f}, {1, 3, 0.5f}, -1},
        {{1, 2, 0.5f}, {1, 2, 0.25f}, 1},         {{1, 2, 0.25f}, {1, 2, 0.5f}, -1},
        {{5, 2, 0.5f}, {1, 9, 9.0f}, 4},           // first decides before the rest
        {{0, 0, 0.0f}, {65535, 0, 0.0f}, -65535},  // no 16-bit wrap
        {{1, 40000, 0.0f}, {1, 2, 0.0f}, 39998},  {{1, 2, 0.0f}, {1, 2, -0.0f}, 0},
        {{1, 2, nan}, {1, 2, 0.5f}, 1},  // unordered counts as greater
        {{1, 2, 0.5f}, {1, 2, nan}, 1},           {{1, 2, nan}, {1, 2, nan}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, SirfTriple::compare(c.a, c.b))
            << c.a.first << "," << c.a.second << "," << c.a.value << " vs " << c.b.first << "," << c.b.second
            << "," << c.b.value;
    }
}

}  // namespace
}  // namespace gps
