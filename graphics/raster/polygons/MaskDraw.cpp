// One colour painted through a mask over a rectangle of whole pixels: glyph
// bitmaps (8-bit coverage or 1-bit monochrome, possibly turned for upside-down
// labels) and precomputed alpha shapes of the map objects.
//
// The mask always describes the whole unclipped rectangle, so the clipped
// part starts reading at the matching offset of each row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The 16-bit blends of the mask drawing work on the colour cut to the
// format's fields and blend each field in place; a pixel that already holds
// the cut colour is left alone whatever the alpha.
void blendColor565(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t r = (c & 0xF8) << 8;
    const std::uint32_t g = ((c >> 8 & 0xFF) >> 2) << 5;
    const std::uint32_t b = (c >> 16 & 0xFF) >> 3;
    const std::uint32_t p = *d;
    if (p == (r | g | b)) return;
    const std::uint32_t na = 256 - a;
    const std::uint32_t red = (r * a + (p & 0xF800) * na) & 0xF80000;
    const std::uint32_t green = (g * a + (p & 0x7E0) * na) & 0x7E000;
    const std::uint32_t blue = b * a + (p & 0x1F) * na;
    *d = static_cast<std::uint16_t>((red | green | blue) >> 8);
}

void blendColor555(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t r = (c & 0xF8) << 7;
    const std::uint32_t g = ((c >> 8 & 0xFF) >> 3) << 5;
    const std::uint32_t b = (c >> 16 & 0xFF) >> 3;
    const std::uint32_t p = *d;
    if (p == (r | g | b)) return;
    const std::uint32_t na = 256 - a;
    const std::uint32_t red = (r * a + (p & 0x7C00) * na) & 0x7C0000;
    const std::uint32_t green = (g * a + (p & 0x3E0) * na) & 0x3E000;
    const std::uint32_t blue = b * a + (p & 0x1F) * na;
    *d = static_cast<std::uint16_t>((red | green | blue) >> 8);
}

struct Format32 {
    using Pixel = std::uint32_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel32(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = native; }
    static void blend(Pixel* d, Color c, std::uint32_t a) {
        pixel::blendSourceAlpha32(d, (c & 0x00FFFFFFu) | (a << 24));
    }
};

struct Format565 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = static_cast<Pixel>(native); }
    static void blend(Pixel* d, Color c, std::uint32_t a) { blendColor565(d, c, a); }
};

struct Format555 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = static_cast<Pixel>(native); }
    static void blend(Pixel* d, Color c, std::uint32_t a) { blendColor555(d, c, a); }
};

// The visible part of a destination rectangle and where its first pixel
// lies in the unclipped mask.  Mask coordinates are 64-bit: the rectangle's
// own extent may not fit in 32 bits even when the visible part is small.
struct MaskWalk {
    Rect visible;
    std::int64_t width;  // of the unclipped rectangle
    std::int64_t height;
    std::int64_t firstColumn;  // mask column of visible.x0 before turning
    std::int64_t firstRow;     // mask row of visible.y0 before turning
};

// The colour of one call, in the forms the row loops want.
struct Paint {
    Color colour;
    std::uint32_t alpha;
    std::uint32_t native;
};

// Walks a row of 8-bit mask bytes left to right, or right to left from the
// byte after the first one read.  Pointers stay inside the row (or one past
// its end).
template <bool Reversed>
struct ByteReader {
    const std::uint8_t* p;
    ByteReader(const std::uint8_t* row, std::int64_t width, std::int64_t first)
        : p(row + static_cast<std::ptrdiff_t>(Reversed ? width - first : first)) {}
    std::uint32_t next() { return Reversed ? *--p : *p++; }
};

// Walks the bits of a 1-bit row, most significant bit first in each byte.
// The byte is kept as an index: a reversed walk ending on column 0 would
// otherwise step a pointer in front of the mask.
template <bool Reversed>
struct BitReader {
    const std::uint8_t* row;
    std::ptrdiff_t byte;
    std::uint32_t bit;
    BitReader(const std::uint8_t* r, std::int64_t width, std::int64_t first) : row(r) {
        const std::int64_t column = Reversed ? width - 1 - first : first;
        byte = static_cast<std::ptrdiff_t>(column >> 3);
        bit = 0x80u >> (column & 7);
    }
    bool next() {
        const bool set = (row[byte] & bit) != 0;
        if constexpr (Reversed) {
            bit <<= 1;
            if (bit == 0x100u) {
                bit = 1;
                --byte;
            }
        } else {
            bit >>= 1;
            if (bit == 0) {
                bit = 0x80;
                ++byte;
            }
        }
        return set;
    }
};

// One pixel under mask byte m.
template <class F, bool Opaque>
inline void maskPixel(typename F::Pixel* d, std::uint32_t m, const Paint& paint) {
    if (m == 0) return;
    if constexpr (Opaque) {
        if (m == 255)
            F::store(d, paint.native);
        else
            F::blend(d, paint.colour, m);
    } else {
        F::blend(d, paint.colour, m == 255 ? paint.alpha : (m * paint.alpha) >> 8);
    }
}

#if defined(__SSE2__)
// (c a + d (256 - a)) >> 8 on the 16-bit channel lanes of two pixels.
inline __m128i mix16(__m128i c, __m128i d, __m128i a) {
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(d, ia)), 8);
}

// a + d - (a d >> 8) on the same lanes.
inline __m128i unite16(__m128i a, __m128i d) {
    return _mm_sub_epi16(_mm_add_epi16(a, d), _mm_srli_epi16(_mm_mullo_epi16(a, d), 8));
}

inline __m128i choose(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Four Argb32 pixels at a time under an 8-bit mask read forwards, with the
// arithmetic of blendPixel32 on 16-bit lanes:
//   colour  (c a + d' (256 - a)) >> 8, where d' is 0 on a pixel of alpha 0
//           (there the colour lands premultiplied) and d elsewhere;
//   alpha   min(255, a + da - (a da >> 8)), which also gives a onto alpha 0
//           and 255 onto alpha 255.
// Every product and every sum stays below 65536, so unsigned 16-bit lanes
// hold them exactly; the final pack saturates the alpha.  Mask 0 keeps the
// pixel; with an opaque colour mask 255 stores the colour.
template <bool Opaque>
void maskRow32x4(std::uint32_t* d, const std::uint8_t* m, std::int32_t n, const Paint& paint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i k255 = _mm_set1_epi32(255);
    const __m128i alphaLanes = _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(paint.alpha));
    const __m128i native = _mm_set1_epi32(static_cast<int>(paint.native));
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(paint.colour)), zero);
    // The colour with 255 in its alpha lane: mixed with an alpha of 255 it
    // gives 255 again.
    const __m128i solid16 = _mm_or_si128(c16, _mm_set1_epi64x(static_cast<long long>(0x00FF000000000000ull)));
    for (; n >= 4; n -= 4, d += 4, m += 4) {
        std::uint32_t bytes;
        std::memcpy(&bytes, m, 4);
        if (bytes == 0) continue;
        if (Opaque && bytes == 0xFFFFFFFFu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), native);
            continue;
        }
        const __m128i m8 = _mm_cvtsi32_si128(static_cast<int>(bytes));
        const __m128i m32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(m8, zero), zero);
        const __m128i full = _mm_cmpeq_epi32(m32, k255);
        __m128i a32 = m32;
        if constexpr (!Opaque) {
            // m alpha <= 65025: exact in the low 16 bits of each 32-bit lane.
            a32 = choose(full, alpha, _mm_srli_epi32(_mm_mullo_epi16(m32, alpha), 8));
        }
        const __m128i a2 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
        const __m128i aLo = _mm_unpacklo_epi32(a2, a2);
        const __m128i aHi = _mm_unpackhi_epi32(a2, a2);

        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i out;
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(dv, ones)) & 0x8888) == 0x8888) {
            // All four destinations opaque, the common case: alpha stays 255.
            out = _mm_packus_epi16(mix16(solid16, _mm_unpacklo_epi8(dv, zero), aLo),
                                   mix16(solid16, _mm_unpackhi_epi8(dv, zero), aHi));
        } else {
            const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), zero);
            const __m128i de = _mm_andnot_si128(clear, dv);
            const __m128i dLo = _mm_unpacklo_epi8(de, zero);
            const __m128i dHi = _mm_unpackhi_epi8(de, zero);
            out = _mm_packus_epi16(choose(alphaLanes, unite16(aLo, dLo), mix16(c16, dLo, aLo)),
                                   choose(alphaLanes, unite16(aHi, dHi), mix16(c16, dHi, aHi)));
        }
        if constexpr (Opaque) out = choose(full, native, out);
        out = choose(_mm_cmpeq_epi32(m32, zero), dv, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    for (; n > 0; --n, ++d) maskPixel<Format32, Opaque>(d, *m++, paint);
}
#endif

// One visible row: n pixels from d, the mask read from column first (before
// turning) of its row.
template <class F, bool OneBit, bool Reversed, bool Opaque>
void maskRow(typename F::Pixel* d, std::int32_t n, const std::uint8_t* row, const MaskWalk& walk,
             const Paint& paint) {
    if constexpr (OneBit) {
        BitReader<Reversed> bits(row, walk.width, walk.firstColumn);
        for (; n > 0; --n, ++d) {
            if (!bits.next()) continue;
            if constexpr (Opaque)
                F::store(d, paint.native);
            else
                F::blend(d, paint.colour, paint.alpha);
        }
    } else {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<F, Format32> && !Reversed) {
            maskRow32x4<Opaque>(d, row + static_cast<std::ptrdiff_t>(walk.firstColumn), n, paint);
            return;
        }
#endif
        ByteReader<Reversed> bytes(row, walk.width, walk.firstColumn);
        for (; n > 0; --n, ++d) maskPixel<F, Opaque>(d, bytes.next(), paint);
    }
}

template <class F, bool OneBit, bool Reversed, bool Opaque>
void maskRows(Surface& s, const MaskWalk& walk, const std::uint8_t* mask, bool turned, const Paint& paint) {
    const std::int64_t rowBytes = OneBit ? (walk.width + 7) >> 3 : walk.width;
    const std::int32_t n = walk.visible.x1 - walk.visible.x0;
    for (std::int32_t y = walk.visible.y0; y < walk.visible.y1; ++y) {
        const std::int64_t j = walk.firstRow + (y - walk.visible.y0);
        const std::int64_t rowIndex = turned ? walk.height - 1 - j : j;
        const std::uint8_t* row = mask + static_cast<std::ptrdiff_t>(rowIndex * rowBytes);
        maskRow<F, OneBit, Reversed, Opaque>(F::at(s, walk.visible.x0, y), n, row, walk, paint);
    }
}

// The flags and the colour's opacity pick one of eight row loops, once per
// call.
template <class F>
void drawMaskIn(Painter& painter, const MaskWalk& walk, const std::uint8_t* mask, std::uint32_t flags,
                Color c) {
    Surface& s = *painter.target;
    const Paint paint{c, color::alpha(c), painter.nativeColor(c)};
    const bool oneBit = (flags & 1) != 0;
    const bool turned = (flags & 2) != 0;
    // Exactly one of turned and mirrored reads a row from its end.
    const bool reversed = turned != ((flags & 4) != 0);
    const bool opaque = paint.alpha == 255;
    const unsigned pick = (oneBit ? 4u : 0u) | (reversed ? 2u : 0u) | (opaque ? 1u : 0u);
    switch (pick) {
    case 0:
        maskRows<F, false, false, false>(s, walk, mask, turned, paint);
        break;
    case 1:
        maskRows<F, false, false, true>(s, walk, mask, turned, paint);
        break;
    case 2:
        maskRows<F, false, true, false>(s, walk, mask, turned, paint);
        break;
    case 3:
        maskRows<F, false, true, true>(s, walk, mask, turned, paint);
        break;
    case 4:
        maskRows<F, true, false, false>(s, walk, mask, turned, paint);
        break;
    case 5:
        maskRows<F, true, false, true>(s, walk, mask, turned, paint);
        break;
    case 6:
        maskRows<F, true, true, false>(s, walk, mask, turned, paint);
        break;
    default:
        maskRows<F, true, true, true>(s, walk, mask, turned, paint);
        break;
    }
}

void drawMask32(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format32>(p, w, m, f, c);
}
void drawMask565(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format565>(p, w, m, f, c);
}
void drawMask555(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format555>(p, w, m, f, c);
}

}  // namespace

void Painter::drawMask(const Rect& dest, const std::uint8_t* mask, std::uint32_t flags, Color c) {
    if (!drawable(*this) || mask == nullptr || color::alpha(c) == 0) return;
    MaskWalk walk;
    walk.visible = dest;
    clipRect(walk.visible);
    if (walk.visible.isEmpty() || walk.visible.x0 >= target->width || walk.visible.y0 >= target->height)
        return;
    walk.width = static_cast<std::int64_t>(dest.x1) - dest.x0;
    walk.height = static_cast<std::int64_t>(dest.y1) - dest.y0;
    walk.firstColumn = static_cast<std::int64_t>(walk.visible.x0) - dest.x0;
    walk.firstRow = static_cast<std::int64_t>(walk.visible.y0) - dest.y0;
    switch (target->format) {
    case Argb32:
        drawMask32(*this, walk, mask, flags, c);
        break;
    case Rgb565:
        drawMask565(*this, walk, mask, flags, c);
        break;
    case Rgb555:
        drawMask555(*this, walk, mask, flags, c);
        break;
    default:
        break;
    }
}

}  // namespace graphics
