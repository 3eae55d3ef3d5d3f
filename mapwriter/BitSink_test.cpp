// The bit sink packs fields of any width at any bit position, lowest bit
// first, as the readers take them.
#include "mapwriter/BitSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace map::writer {
namespace {

// The bytes as a string of bits, each byte's lowest bit first.
std::string bitsOf(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    for (std::uint8_t b : bytes)
        for (int i = 0; i < 8; ++i) s += (b >> i) & 1 ? '1' : '0';
    return s;
}

TEST(BitSink, FieldsOfEveryWidthLandLowestBitFirst) {
    // Widths that start and end inside a byte, on its boundaries and across
    // several; values with bits set above their width, which are dropped.
    const struct {
        std::uint64_t value;
        int width;
    } fields[] = {
        {1, 1},
        {0x5, 3},
        {0xFF, 0},
        {0x1B, 5},
        {0xA5, 8},
        {0x1234, 13},
        {0, 2},
        {0xFFFF, 4},
        {0x3, 1},
        {0xDEADBEEF, 32},
        {0x8000000000000001, 64},
        {0x7, 2},
        {0x0123456789ABCDEF, 61},
    };
    BitSink sink;
    std::string expected;
    for (const auto& f : fields) {
        sink.put(f.value, f.width);
        for (int i = 0; i < f.width; ++i) expected += (f.value >> i) & 1 ? '1' : '0';
        ASSERT_EQ(sink.bitCount(), expected.size());
        ASSERT_EQ(sink.bytes().size(), (expected.size() + 7) / 8);
    }
    std::string padded = expected;
    padded.resize(sink.bytes().size() * 8, '0');
    EXPECT_EQ(bitsOf(sink.bytes()), padded);

    // After padding to a byte the next field starts a byte of its own.
    sink.alignToByte();
    EXPECT_EQ(sink.bitCount(), padded.size());
    sink.putBit(true);
    sink.put(0x2, 2);
    EXPECT_EQ(bitsOf(sink.bytes()), padded + "10100000");
}

TEST(BitSink, WidthsOutsideZeroToSixtyFourAreRefused) {
    BitSink sink;
    EXPECT_THROW(sink.put(0, -1), std::invalid_argument);
    EXPECT_THROW(sink.put(0, 65), std::invalid_argument);
    EXPECT_EQ(sink.bitCount(), 0u);
}

}  // namespace
}  // namespace map::writer
