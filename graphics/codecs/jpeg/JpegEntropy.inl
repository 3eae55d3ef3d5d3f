// The entropy reader of JpegDecoder, shared by the sequential rows
// (JpegDecoder.cpp) and the progressive scans (JpegProgressive.cpp): the
// byte rules of entropy-coded data and the bit buffer its codes are read
// from.  The members are defined inline here so that both files inline them
// into their block loops; only those two files include this one.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/codecs/jpeg/JpegDecoder.h"

namespace graphics {

namespace {

// The value of magnitude category s with its s extra bits r.
inline std::int32_t extend(std::int32_t r, std::int32_t s) {
    if (s == 0) return 0;
    return r < (1 << (s - 1)) ? r - (1 << s) + 1 : r;
}

}  // namespace

inline std::uint32_t JpegDecoder::getChar(bool* madeUp) {
    if (inputLeft_ == 0) {
        fillInputBuffer();
        if (inputLeft_ == 0) {
            // Past the data: end-of-image markers (FF D9) for ever.
            *madeUp = true;
            const std::int32_t t = eoiToggle_;
            eoiToggle_ ^= 1;
            return t ? 0xD9u : 0xFFu;
        }
    }
    *madeUp = false;
    --inputLeft_;
    return *inputPtr_++;
}

inline void JpegDecoder::stuffChar(std::uint8_t c) {
    // Pushed-back bytes are always bytes read just before; the room in
    // front of the buffer is far more than they can ever need.
    if (inputPtr_ == inputArea_) fail(kDecodeError);
    *--inputPtr_ = c;
    ++inputLeft_;
}

inline std::uint32_t JpegDecoder::getOctet(bool* madeUp) {
    std::uint32_t c = getChar(madeUp);
    // Past the data the made-up end-of-image markers read as a real marker
    // does: 1-bits, so a cut file decodes its remaining blocks instead of
    // taking the marker bytes for codes.
    if (*madeUp) return 0xFF;
    if (c != 0xFF) return c;
    c = getChar(madeUp);
    if (*madeUp) {
        stuffChar(0xFF);
        return 0xFF;
    }
    if (c == 0x00) return 0xFF;
    // A marker: it stays in the input, the entropy decoder sees 1-bits.
    stuffChar(static_cast<std::uint8_t>(c));
    stuffChar(0xFF);
    *madeUp = true;
    return 0xFF;
}

// The entropy reader keeps its own 64-bit buffer, filled a byte at a time
// through the stuffing and marker rules of getOctet; bytes other than 0xFF
// are taken straight from the input buffer.
inline void JpegDecoder::fillEntropyBits() {
    // Fast path: the bytes that fit are all in the buffer and none is 0xFF
    // (so none is a marker or made up).
    if (inputLeft_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, inputPtr_, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word = __builtin_bswap64(word);  // first byte on top
#endif
        const std::int32_t k = (64 - entropyCount_) >> 3;  // 1 to 8 bytes
        const std::uint64_t taken = k == 8 ? word : word >> (64 - 8 * k);
        std::uint64_t inverted = ~taken;
        if (k < 8) inverted |= ~((std::uint64_t{1} << (8 * k)) - 1);
        const bool hasFF =
            ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
        if (!hasFF) {
            entropyBits_ |= k == 8 ? taken : taken << (64 - entropyCount_ - 8 * k);
            inputPtr_ += k;
            inputLeft_ -= k;
            entropyCount_ += 8 * k;
            return;
        }
    }
    while (entropyCount_ <= 56) {
        std::uint32_t c;
        if (inputLeft_ > 0 && *inputPtr_ != 0xFF) {
            c = *inputPtr_++;
            --inputLeft_;
        } else {
            bool madeUp = false;
            c = getOctet(&madeUp);
            // Once the data has run out every further byte is made up; the
            // count only has to stay above the buffer's 64 bits.
            if (madeUp && paddingBits_ < (1 << 20)) paddingBits_ += 8;
        }
        entropyBits_ |= static_cast<std::uint64_t>(c) << (56 - entropyCount_);
        entropyCount_ += 8;
    }
}

inline void JpegDecoder::skipEntropyBits(std::int32_t n) {
    entropyBits_ <<= n;
    entropyCount_ -= n;
}

inline std::uint32_t JpegDecoder::getBitsNoMarkers(std::int32_t n) {
    if (n == 0) return 0;
    if (entropyCount_ < n) fillEntropyBits();
    const std::uint32_t v = static_cast<std::uint32_t>(entropyBits_ >> (64 - n));
    skipEntropyBits(n);
    return v;
}

// A code is at most 16 bits and its magnitude bits at most 15: with 32 bits
// in the buffer a whole symbol is decoded without another fill.
inline std::int32_t JpegDecoder::huffDecode(const JpegHuffTable* table) {
    if (entropyCount_ < 32) fillEntropyBits();
    std::int32_t s = table->lookup[entropyBits_ >> 56];
    if (s < 0) {
        std::int32_t ofs = 55;
        do {
            s = table->tree[-(s + static_cast<std::int32_t>((entropyBits_ >> ofs) & 1))];
            --ofs;
        } while (s < 0);
        skipEntropyBits(8 + (55 - ofs));
    } else {
        skipEntropyBits(table->codeSize[s]);
    }
    return s;
}

}  // namespace graphics
