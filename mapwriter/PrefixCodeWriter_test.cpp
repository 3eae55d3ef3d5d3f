/*
 * Checks the prefix code builder and its table encodings bit by bit. Codes come from weights
 * through fromFrequencies or from given lengths through fromLengths, are written into a BitSink,
 * and the sink is turned into a string of 0s and 1s. The expected string is put together from
 * field(), so each layout can be read off the test as a row of value and width pairs. The tests
 * share no state; each builds its own codes and sinks.
 */
#include "mapwriter/PrefixCodeWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapwriter/BitSink.h"

namespace map::writer {
namespace {

// The sink's bits as a string, first written first.
std::string bitString(const BitSink& out) {
    // Bit i lies in byte i / 8 at position i % 8 counted from the low end, so bit 9 is the second
    // lowest bit of the second byte.
    std::string s;
    for (std::size_t i = 0; i < out.bitCount(); ++i) s += (out.bytes()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return s;
}

// n bits of value, lowest first, as a string.
std::string field(std::uint64_t value, int n) {
    // The lowest bit comes out first, so field(5, 4) is "1010" and not "0101".
    std::string s;
    for (int i = 0; i < n; ++i) s += (value >> i) & 1 ? '1' : '0';
    return s;
}

// Adds 2^-length over the entries. A sum of 1 means every bit pattern leads to a value, less
// leaves patterns unused, and more cannot be decoded. The terms are powers of two no smaller than
// 2^-32, so the sum is exact and may be compared with ==.
long double kraftSum(const PrefixCode& code) {
    long double sum = 0;
    for (const CodeLength& e : code.lengths())
        sum += 1.0L / static_cast<long double>(std::uint64_t(1) << e.length);
    return sum;
}

TEST(PrefixCodeWriter, HuffmanLengthsStayWithinTheLimitAndFillTheCodeSpace) {
    // Fibonacci weights make the deepest unlimited Huffman tree.
    std::map<std::uint32_t, std::uint64_t> fibonacci;
    std::uint64_t a = 1, b = 1;
    for (std::uint32_t v = 0; v < 60; ++v) {
        // Keys three apart show that the values need not be consecutive.
        fibonacci[v * 3] = a;
        const std::uint64_t c = a + b;
        a = b;
        b = c;
    }
    // Six bits is the least that can tell 60 values apart, since 2^5 is 32 and 2^6 is 64; the same
    // weights with a limit of 5 must throw below.
    for (std::uint32_t maxLength : {6u, 8u, 15u, 32u}) {
        SCOPED_TRACE(maxLength);
        const PrefixCode code = PrefixCode::fromFrequencies(fibonacci, maxLength);
        ASSERT_EQ(code.lengths().size(), fibonacci.size());
        for (const CodeLength& e : code.lengths()) EXPECT_LE(e.length, maxLength);
        EXPECT_EQ(kraftSum(code), 1.0L);
    }
    // Without a tight limit the rarest value gets the longest code.
    const PrefixCode code = PrefixCode::fromFrequencies({{1, 100}, {2, 10}, {3, 10}, {4, 1}});
    // The merges are 1 + 10 = 11, 10 + 11 = 21, then 21 + 100. Which of the two tens ends up
    // deeper depends on the tie, so just the first and last lengths are checked.
    EXPECT_EQ(code.lengths()[0].length, 1u);
    EXPECT_EQ(code.lengths()[3].length, 3u);
    EXPECT_THROW(PrefixCode::fromFrequencies(fibonacci, 5), std::invalid_argument);
    // A limit of exactly log2 of the value count leaves only the balanced tree.
    const PrefixCode tight = PrefixCode::fromFrequencies({{1, 1}, {2, 1}, {3, 2}, {4, 2}}, 2);
    // Without the limit, 1 + 1 leaves three equal weights of 2, and one way of breaking that tie
    // gives lengths 3, 3, 2 and 1.
    for (const CodeLength& e : tight.lengths()) EXPECT_EQ(e.length, 2u);
    EXPECT_EQ(kraftSum(tight), 1.0L);
}

TEST(PrefixCodeWriter, OneValueGetsLengthZeroUnlessAskedForOne) {
    EXPECT_EQ(PrefixCode::fromFrequencies({{9, 5}}).lengths()[0].length, 0u);
    // The third argument turns the lone value's length of 0 into 1, so that coding it takes a bit.
    EXPECT_EQ(PrefixCode::fromFrequencies({{9, 5}}, 32, true).lengths()[0].length, 1u);
    EXPECT_TRUE(PrefixCode::fromFrequencies({}).lengths().empty());
}

TEST(PrefixCodeWriter, CanonicalCodesNumberEachLengthAfterTheShorterOnes) {
    const PrefixCode code = PrefixCode::fromLengths({{1, 2}, {2, 1}, {3, 3}, {4, 3}});
    // Codes are listed by value but numbered by length: value 2 takes 0, then (0 + 1) << 1 = 10
    // goes to value 1, and (10 + 1) << 1 = 110 starts the two codes of three bits.
    EXPECT_EQ(code.codes(), (std::vector<std::uint32_t>{0b10, 0b0, 0b110, 0b111}));
    BitSink out;
    code.encode(out, 3);
    code.encode(out, 1);
    // Codes go out highest bit first, 110 and then 10, unlike plain fields, which go lowest bit
    // first.
    EXPECT_EQ(bitString(out), "11010");
    EXPECT_THROW(code.encode(out, 5), std::out_of_range);
}

TEST(PrefixCodeWriter, RejectsLengthsNoTableCanHold) {
    // Three codes of one bit would need 3/2 of the code space.
    EXPECT_THROW(PrefixCode::fromLengths({{1, 1}, {2, 1}, {3, 1}}), std::invalid_argument);
    // A length of 0 claims the whole code space, so it cannot stand beside another value.
    EXPECT_THROW(PrefixCode::fromLengths({{1, 0}, {2, 1}}), std::invalid_argument);
    EXPECT_THROW(PrefixCode::fromLengths({{1, 33}}), std::invalid_argument);
    // Values must rise strictly, so both a falling pair and a repeated value are refused.
    EXPECT_THROW(PrefixCode::fromLengths({{2, 1}, {1, 1}}), std::invalid_argument);
    EXPECT_THROW(PrefixCode::fromLengths({{2, 1}, {2, 1}}), std::invalid_argument);
    EXPECT_NO_THROW(PrefixCode::fromLengths({{1, 1}, {2, 2}}));  // incomplete is allowed
}

TEST(PrefixCodeWriter, LaysOutEachEncodingFieldByField) {
    // Values 5 (length 1, code 0) and 9 (length 2, code 10) and 12 (code 11).
    const PrefixCode code = PrefixCode::fromLengths({{5, 1}, {9, 2}, {12, 2}});
    {
        BitSink out;
        code.writeEntries(out);
        // The count takes 16 bits, then each entry has 16 bits of value, 8 of length and 8 of
        // code. Code 10 appears as 0b01 because its first bit sits lowest.
        EXPECT_EQ(bitString(out), field(3, 16) + field(5, 16) + field(1, 8) + field(0, 8) + field(9, 16) +
                                      field(2, 8) + field(0b01, 8) + field(12, 16) + field(2, 8) +
                                      field(0b11, 8));
    }
    {
        BitSink out;
        code.writeWidthPrefixed(out);
        // The leading 4 and 2 are the widths used for the values and the lengths further on; 12 is
        // the largest value and needs 4 bits. Here each code takes just its own length.
        EXPECT_EQ(bitString(out), field(4, 5) + field(2, 6) + field(3, 16) + field(1, 2) + field(5, 4) + "0" +
                                      field(2, 2) + field(9, 4) + "10" + field(2, 2) + field(12, 4) + "11");
    }
    {
        BitSink out;
        code.writeCanonical(out);
        // Values are stored as steps, 5, then 4 up to 9, then 3 up to 12. The single bit after
        // each step is how far its length exceeds the shortest one, and a step of 0 closes the
        // list.
        const std::string bits = "1" + field(3, 6) + field(3, 6) + field(1, 6) + field(1, 6) + field(5, 3) +
                                 field(0, 1) + field(4, 3) + field(1, 1) + field(3, 3) + field(1, 1) +
                                 field(0, 3);
        // These 40 bits already end on a byte, so nothing is added; the outer % 8 keeps a full
        // byte of zeros from being expected.
        EXPECT_EQ(bitString(out), bits + std::string((8 - bits.size() % 8) % 8, '0'));
    }
    {
        BitSink out;
        code.writeCodedWithFlag(out, 0);
        EXPECT_EQ(bitString(out).substr(0, 8 + 16), field(0, 8) + field(3, 16));
    }
}

TEST(PrefixCodeWriter, SixteenBitEncodingsRefuseWiderValues) {
    // Both entry encodings carry 16-bit values; a wider one would be read
    // back as another value, so it must not be written at all.
    const PrefixCode fits = PrefixCode::fromLengths({{7, 1}, {0xFFFF, 1}});
    // 0x10000 needs 17 bits, one more than 0xFFFF.
    const PrefixCode wide = PrefixCode::fromLengths({{7, 1}, {0x10000, 1}});
    for (int encoding : {0, 1}) {
        SCOPED_TRACE(encoding);
        BitSink out;
        EXPECT_NO_THROW(fits.writeCodedWithFlag(out, encoding));
        EXPECT_THROW(wide.writeCodedWithFlag(out, encoding), std::invalid_argument);
    }
    BitSink out;
    EXPECT_THROW(wide.writeWidthPrefixed(out), std::invalid_argument);
    // A count of 0 shows that the values are checked before the first bit is written.
    EXPECT_EQ(out.bitCount(), 0u);
    EXPECT_THROW(wide.writeEntries(out), std::invalid_argument);
    // Encoding 2 has no such limit.
    EXPECT_NO_THROW(wide.writeCanonical(out));
}

TEST(PrefixCodeWriter, WritesTheEmptyAndTheFixedForms) {
    BitSink empty;
    // Three bits in front put the sink off a byte boundary, so the result also shows the zeros
    // that fill up the byte.
    empty.put(1, 3);
    PrefixCode::writeEmpty(empty);
    EXPECT_EQ(bitString(empty), "10000000");

    BitSink narrowFlag;
    // The flag is one bit for encoding 2 but a whole byte for encoding 0; the 32-bit count after
    // it is the same.
    PrefixCode::writeFixed(narrowFlag, 2, 6);
    EXPECT_EQ(bitString(narrowFlag), "1" + field(6, 32));
    BitSink wideFlag;
    PrefixCode::writeFixed(wideFlag, 0, 6);
    EXPECT_EQ(bitString(wideFlag), field(1, 8) + field(6, 32));

    // The width is that of the count: 4 takes 3 bits, 0 takes none.
    BitSink values;
    // The count comes first and the value second, so this is 3 in three bits, "110".
    PrefixCode::encodeFixed(values, 4, 3);
    PrefixCode::encodeFixed(values, 0, 0);
    PrefixCode::encodeFixed(values, 1, 0);
    EXPECT_EQ(bitString(values), "110" + std::string("0"));
}

}  // namespace
}  // namespace map::writer
