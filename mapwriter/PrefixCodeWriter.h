// Writes prefix codes the way the map files store them: encoding 0 (entries
// with byte-rounded codes), 1 (width-prefixed entries), 2 (canonical code
// over ascending values), the fixed-width form and the empty table, and
// encodes values with them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mapwriter/BitSink.h"

namespace map::writer {

struct CodeLength {
    std::uint32_t value;
    std::uint32_t length;
};

class PrefixCode {
public:
    // A canonical code over the given (value, length) pairs, values strictly
    // ascending; the lengths must satisfy Kraft's inequality.
    static PrefixCode fromLengths(std::vector<CodeLength> lengths);
    // A canonical Huffman code for these value frequencies, no code longer
    // than maxLength bits (one value alone gets length 0 unless
    // minLengthOne).
    static PrefixCode fromFrequencies(const std::map<std::uint32_t, std::uint64_t>& frequencies,
                                      std::uint32_t maxLength = 32, bool minLengthOne = false);

    // Encoding 2, byte-aligned at its end as the reader expects.
    void writeCanonical(BitSink& out) const;
    // Encoding 0: 16-bit values, 8-bit lengths, codes rounded up to bytes.
    // Values above 0xFFFF throw std::invalid_argument.
    void writeEntries(BitSink& out) const;
    // Encoding 1: 5-bit value width, 6-bit length width, then the entries.
    // Readers keep only the low 16 bits of a value, so values above 0xFFFF
    // throw std::invalid_argument as for encoding 0.
    void writeWidthPrefixed(BitSink& out) const;
    // The table in encoding 0, 1 or 2; another number throws
    // std::invalid_argument.
    void writeEncoded(BitSink& out, int encoding) const;
    // The form flag of a coded table (8 bits for encoding 0, 1 bit
    // otherwise) followed by the table in that encoding.
    void writeCodedWithFlag(BitSink& out, int encoding) const;

    // Encoding 2 with its present bit clear: one bit and the padding.
    static void writeEmpty(BitSink& out);
    // The fixed-width form: form flag 1 (8 or 1 bits) and the count n.
    static void writeFixed(BitSink& out, int encoding, std::uint32_t n);
    // A value of the fixed-width form of count n.
    static void encodeFixed(BitSink& out, std::uint32_t n, std::uint32_t value);

    // The value's code; throws std::out_of_range for a value without one.
    void encode(BitSink& out, std::uint32_t value) const;

    const std::vector<CodeLength>& lengths() const { return lengths_; }
    // The canonical code of each entry, in the order read (first bit in the
    // most significant of the length bits).
    const std::vector<std::uint32_t>& codes() const { return codes_; }

private:
    std::vector<CodeLength> lengths_;
    std::vector<std::uint32_t> codes_;
    std::map<std::uint32_t, std::size_t> index_;
};

}  // namespace map::writer
