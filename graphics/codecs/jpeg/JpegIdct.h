// The decoder's inverse transforms: dequantized 8x8 coefficient blocks
// (natural order, row = vertical frequency) to 8-bit samples with the level
// shift applied.  Pure integer code whose results define the decoder's
// output bit for bit.
#pragma once

#include <cstdint>

namespace graphics {

namespace JpegIdct {

// Zig-zag position k to natural index.
inline constexpr std::uint8_t kZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// count: 1 + the zig-zag index of the last coefficient that may be non-zero
// (every later one is 0).  It only lets the transform skip zeros.
void idct(const std::int16_t* coefficients, std::uint8_t* samples, std::int32_t count);

// The same transform as processors without AVX2 run it, where idct takes a
// vector form on those that have it: both give the same samples.
void idctScalar(const std::int16_t* coefficients, std::uint8_t* samples, std::int32_t count);

// Reads only the top-left 4x4 coefficients.
void idct4x4(const std::int16_t* coefficients, std::uint8_t* samples);

// One chroma block of a 2x2-subsampled image to the four full-resolution
// sample blocks of its 16x16 area: top-left, top-right, bottom-left,
// bottom-right.
void upsampleChroma(const std::int16_t* coefficients, std::int32_t count, std::uint8_t* samples[4]);
// Its portable form, as idctScalar is idct's.
void upsampleChromaScalar(const std::int16_t* coefficients, std::int32_t count, std::uint8_t* samples[4]);

}  // namespace JpegIdct

}  // namespace graphics
