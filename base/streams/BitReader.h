// Reads bit streams: values of 1 to 32 bits packed one after another, least
// significant bit first, inside little-endian 32-bit words aligned to
// multiples of 4 in the file.  Map data, indexes, road graphs and search
// structures are stored this way.
//
// The fields are public because decoders take single bits inline:
//     bit = (r.word >> r.bitPosition) & 1;
//     if (++r.bitPosition == 32) r.fetchWord();
// Invariants: the stream stands just after the current word (basePosition +
// wordOffset + 4), basePosition + wordOffset is a multiple of 4, and bit n
// after the start of the current word is bit n % 32 of word n / 32.
//
// The reader never reports the end of data: past it, words are whatever the
// stream's readUInt32 gives there (0 for memory and file streams, 0xFFFFFFFF
// for buffered ones), so formats guard the end with their own counts.
// Exceptions of the stream pass through.
#pragma once

#include <cstdint>

namespace os {

class InputStream;

class BitReader {
public:
    // Starts bitOffset bits after the stream's current position.
    BitReader(InputStream& stream, std::uint32_t bitOffset);
    // Starts at an absolute position: byteOffset from the beginning of the
    // stream plus bitOffset bits.
    static BitReader BitReaderAt(InputStream& stream, std::uint32_t byteOffset, std::uint32_t bitOffset);

    // Loads the next word; call it after consuming bit 31.
    void fetchWord();
    // The next n bits (0 to 32), the first one read in bit 0.  The next word
    // is loaded as soon as bit 31 has been consumed.
    std::uint32_t read(std::uint32_t n);
    // Moves forward by n bits, across words.
    void skip(std::uint32_t n);

    InputStream* stream;
    std::uint32_t word;
    // Bits of word already consumed (0 to 31).
    std::uint32_t bitPosition;
    // Byte offset of the current word from basePosition; may be negative.
    std::int64_t wordOffset;
    std::int64_t basePosition;

private:
    BitReader() = default;
};

// Inline: decoders call it for nearly every field they take.
inline std::uint32_t BitReader::read(std::uint32_t n) {
    if (n == 0) return 0;
    const std::uint32_t left = 32 - bitPosition;
    if (n < left) {
        const std::uint32_t result = (word >> bitPosition) & ((1u << n) - 1);
        bitPosition += n;
        return result;
    }
    std::uint32_t result = word >> bitPosition;
    fetchWord();
    const std::uint32_t rest = n - left;
    bitPosition = rest;
    // rest > 0 means the old word had fewer than 32 bits left, so left < 32.
    if (rest > 0) result |= (word & ((1u << rest) - 1)) << left;
    return result;
}

}  // namespace os
