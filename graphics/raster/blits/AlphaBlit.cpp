#include "graphics/raster/blits/AlphaBlit.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The clipped work: dest pixels (x, y) .. (x + width, y + height), paired
// with the source window at (srcX, srcY).
struct Area {
    std::int32_t x, y, width, height, srcX, srcY;
};

// Per-format pixel access.  A 16-bit pixel takes part in 8-bit arithmetic
// widened to the Color layout with zero low bits (alpha 255), and results
// are cut back to the fields by dropping low bits.
struct Px32 {
    using T = std::uint32_t;
    static std::uint32_t widen(std::uint32_t v) { return v; }
    static std::uint32_t narrow(std::uint32_t c) { return c; }
};
struct Px565 {
    using T = std::uint16_t;
    static constexpr std::uint32_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;
    static std::uint32_t widen(std::uint32_t v) { return color::fromRgb565(v); }
    static std::uint16_t narrow(std::uint32_t c) { return static_cast<std::uint16_t>(color::toRgb565(c)); }
};
struct Px555 {
    using T = std::uint16_t;
    static constexpr std::uint32_t kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F;
    static std::uint32_t widen(std::uint32_t v) { return color::fromRgb555(v); }
    static std::uint16_t narrow(std::uint32_t c) { return static_cast<std::uint16_t>(color::toRgb555(c)); }
};

// Walks the area row by row, left to right, handing each destination pixel
// and its source pixel to op.
template <class D, class S, class Op>
inline void forEachPixel(Surface& dst, const Surface& src, const Area& a, Op&& op) {
    for (std::int32_t j = 0; j < a.height; ++j) {
        auto* d = reinterpret_cast<typename D::T*>(dst.row(a.y + j)) + a.x;
        const auto* s = reinterpret_cast<const typename S::T*>(src.row(a.srcY + j)) + a.srcX;
        auto* const end = d + a.width;
        while (d != end) op(*d++, *s++);
    }
}

// (s k + d (256 - k)) >> 8 on red, green and blue of two Color-layout words:
// red and blue share one multiply, green has its own; the alpha byte is 0.
inline std::uint32_t lerpRgb(std::uint32_t s, std::uint32_t d, std::uint32_t k) {
    const std::uint32_t ik = 256 - k;
    const std::uint32_t rb = (((s & 0x00FF00FF) * k + (d & 0x00FF00FF) * ik) >> 8) & 0x00FF00FF;
    const std::uint32_t g = (((s & 0x0000FF00) * k + (d & 0x0000FF00) * ik) >> 8) & 0x0000FF00;
    return rb | g;
}

// Each byte of two lane words limited to 255: lanes hold 0..510, so bit 8
// of a lane is its only overflow.
inline std::uint32_t saturateLanes(std::uint32_t lanes) {
    const std::uint32_t over = lanes & 0x01000100;
    return (lanes | (over - (over >> 8))) & 0x00FF00FF;
}

// s + ((d (256 - sa)) >> 8) on all four bytes, each limited to 255.  On the
// alpha byte this is sa onto alpha 0 and 255 onto alpha 255.
inline std::uint32_t overPremultiplied(std::uint32_t s, std::uint32_t d, std::uint32_t sa) {
    const std::uint32_t ia = 256 - sa;
    const std::uint32_t rb = (((d & 0x00FF00FF) * ia) >> 8) & 0x00FF00FF;
    const std::uint32_t ag = ((((d >> 8) & 0x00FF00FF) * ia) >> 8) & 0x00FF00FF;
    return saturateLanes(rb + (s & 0x00FF00FF)) | (saturateLanes(ag + ((s >> 8) & 0x00FF00FF)) << 8);
}

// --- Constant opacity: an opaque source of any format -----------------------

template <class D, class S>
void blendConstant(Surface& dst, const Surface& src, const Area& a, std::uint32_t k) {
    if constexpr (std::is_same_v<D, Px32>) {
        // Alpha 0 is an empty pixel whose colour does not count.
        const std::uint32_t ka = k << 24;
        forEachPixel<D, S>(dst, src, a, [k, ka](std::uint32_t& d, typename S::T sv) {
            const std::uint32_t s = S::widen(sv);
            const std::uint32_t v = d;
            const std::uint32_t da = v >> 24;
            if (da == 0) {
                d = ((((s & 0x00FF00FF) * k) >> 8) & 0x00FF00FF) |
                    ((((s & 0x0000FF00) * k) >> 8) & 0x0000FF00) | ka;
            } else if (da == 255) {
                d = lerpRgb(s, v, k) | 0xFF000000u;
            } else {
                const std::uint32_t alpha = std::min<std::uint32_t>(255, k + da - ((k * da) >> 8));
                d = lerpRgb(s, v, k) | (alpha << 24);
            }
        });
    } else if constexpr (std::is_same_v<S, Px32>) {
        forEachPixel<D, S>(dst, src, a, [k](std::uint16_t& d, std::uint32_t s) {
            d = D::narrow(lerpRgb(s, D::widen(d), k));
        });
    } else {
        // Both 16-bit: the source in the destination's layout, then each
        // field blended where it lies.
        const std::uint32_t ik = 256 - k;
        forEachPixel<D, S>(dst, src, a, [k, ik](std::uint16_t& d, std::uint16_t sv) {
            std::uint32_t s = sv;
            if constexpr (std::is_same_v<D, Px555> && std::is_same_v<S, Px565>) s = color::rgb565To555(s);
            if constexpr (std::is_same_v<D, Px565> && std::is_same_v<S, Px555>) s = color::rgb555To565(s);
            const std::uint32_t v = d;
            if (s == v) return;
            const std::uint32_t r = (((s & D::kRed) * k + (v & D::kRed) * ik) >> 8) & D::kRed;
            const std::uint32_t g = (((s & D::kGreen) * k + (v & D::kGreen) * ik) >> 8) & D::kGreen;
            const std::uint32_t b = (((s & D::kBlue) * k + (v & D::kBlue) * ik) >> 8) & D::kBlue;
            d = static_cast<std::uint16_t>(r | g | b);
        });
    }
}

// --- The source's premultiplied alpha at full strength ----------------------

template <class D>
void blendSourceAlpha(Surface& dst, const Surface& src, const Area& a) {
    // Runs of one colour over one background cost a comparison each.
    typename D::T lastD = 0, lastResult = 0;
    std::uint32_t lastS = 0;
    forEachPixel<D, Px32>(dst, src, a, [&](typename D::T& d, std::uint32_t s) {
        const std::uint32_t sa = s >> 24;
        if (sa == 0) return;
        if (sa == 255) {
            d = D::narrow(s);
            return;
        }
        const typename D::T v = d;
        if (v == lastD && s == lastS) {
            d = lastResult;
            return;
        }
        const typename D::T result = D::narrow(overPremultiplied(s, D::widen(v), sa));
        lastD = v;
        lastS = s;
        lastResult = result;
        d = result;
    });
}

#if defined(__SSE2__)
// The same for 32-bit destinations, four pixels at a time.  Per byte the
// result is min(255, s + ((d (256 - sa)) >> 8)), which already is the
// source itself where sa = 255; where sa = 0 the destination is kept.  The
// scalar routine's result cache only saves work, so the pixels come out
// the same.
void blendSourceAlpha32x4(Surface& dst, const Surface& src, const Area& a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi32(255);
    const __m128i k256 = _mm_set1_epi32(256);
    for (std::int32_t j = 0; j < a.height; ++j) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.row(a.y + j)) + a.x;
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.row(a.srcY + j)) + a.srcX;
        std::int32_t n = a.width;
        for (; n >= 4; n -= 4, d += 4, s += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i sa = _mm_srli_epi32(sv, 24);
            const __m128i transparent = _mm_cmpeq_epi32(sa, zero);
            if (_mm_movemask_epi8(transparent) == 0xFFFF) continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, k255)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
                continue;
            }
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            // 256 - sa in both 16-bit halves of each pixel's word, then in
            // all four 16-bit channels of each pixel.
            const __m128i ia = _mm_sub_epi32(k256, sa);
            const __m128i ia2 = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
            const __m128i iaLo = _mm_unpacklo_epi32(ia2, ia2);
            const __m128i iaHi = _mm_unpackhi_epi32(ia2, ia2);
            // d (256 - sa) <= 65280 fits an unsigned 16-bit lane.
            const __m128i tLo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), iaLo), 8);
            const __m128i tHi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), iaHi), 8);
            const __m128i blended = _mm_adds_epu8(sv, _mm_packus_epi16(tLo, tHi));
            const __m128i out =
                _mm_or_si128(_mm_and_si128(transparent, dv), _mm_andnot_si128(transparent, blended));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
        }
        for (; n > 0; --n, ++d, ++s) {
            const std::uint32_t sp = *s;
            const std::uint32_t sa = sp >> 24;
            if (sa == 0) continue;
            *d = sa == 255 ? sp : overPremultiplied(sp, *d, sa);
        }
    }
}
#endif

// --- The source's premultiplied alpha scaled by a constant opacity ----------

template <class D>
void blendSourceAlphaScaled(Surface& dst, const Surface& src, const Area& a, std::uint32_t k) {
    // T[i] = i k 256 replaces the multiply of each source channel by k.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * k * 256;
    typename D::T lastD = 0, lastResult = 0;
    std::uint32_t lastS = 0;
    forEachPixel<D, Px32>(dst, src, a, [&](typename D::T& d, std::uint32_t s) {
        const std::uint32_t sa = s >> 24;
        if (sa == 0) return;
        const typename D::T v = d;
        if (v == lastD && s == lastS) {
            d = lastResult;
            return;
        }
        const std::uint32_t c = 65536 - k * sa;
        const std::uint32_t w = D::widen(v);
        const std::uint32_t r = std::min<std::uint32_t>(255, (table[s & 0xFF] + (w & 0xFF) * c) >> 16);
        const std::uint32_t g =
            std::min<std::uint32_t>(255, (table[(s >> 8) & 0xFF] + ((w >> 8) & 0xFF) * c) >> 16);
        const std::uint32_t b =
            std::min<std::uint32_t>(255, (table[(s >> 16) & 0xFF] + ((w >> 16) & 0xFF) * c) >> 16);
        std::uint32_t out = r | (g << 8) | (b << 16);
        if constexpr (std::is_same_v<D, Px32>) {
            const std::uint32_t da = v >> 24;
            const std::uint32_t alpha =
                da == 255 ? 255 : std::min<std::uint32_t>(255, (table[sa] + da * c) >> 16);
            out |= alpha << 24;
        }
        const typename D::T result = D::narrow(out);
        lastD = v;
        lastS = s;
        lastResult = result;
        d = result;
    });
}

template <class D>
void blendConstantFrom(Surface& dst, const Surface& src, const Area& a, std::uint32_t k) {
    switch (src.format) {
    case Argb32:
        blendConstant<D, Px32>(dst, src, a, k);
        break;
    case Rgb565:
        blendConstant<D, Px565>(dst, src, a, k);
        break;
    case Rgb555:
        blendConstant<D, Px555>(dst, src, a, k);
        break;
    default:
        break;
    }
}

// A surface whose pixels these loops can address: a block, a drawable
// format and no one-byte palette form.
bool drawable(const Surface& s) {
    const bool wide = s.format == Argb32;
    const bool narrow = s.format == Rgb565 || s.format == Rgb555;
    const std::int32_t bytes = wide ? 4 : narrow ? 2 : 0;
    return s.pixels != nullptr && s.palette == nullptr && bytes != 0 && s.bytesPerPixel == bytes &&
           s.width > 0 && s.height > 0;
}

}  // namespace

bool blitAlphaRect(const Painter& source, Painter& dest, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t srcX, std::int32_t srcY, std::uint32_t flags) {
    if ((flags & 0xFF) != 0) return false;
    if (&source == &dest) return false;
    if (width <= 0 || height <= 0) return true;

    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    if (!drawable(src) || !drawable(dst)) return true;

    // Clipping in 64 bits, so that no position or size can wrap.  The clip
    // is kept inside the surface; the surface bounds are applied as well in
    // case a shared surface was made smaller under this painter's clip.
    const Rect& clip = dest.clip;
    const std::int64_t dx0 = x, dy0 = y;
    std::int64_t x0 = std::max<std::int64_t>({dx0, clip.x0, 0});
    std::int64_t y0 = std::max<std::int64_t>({dy0, clip.y0, 0});
    const std::int64_t x1 = std::min<std::int64_t>({dx0 + width, clip.x1, dst.width});
    const std::int64_t y1 = std::min<std::int64_t>({dy0 + height, clip.y1, dst.height});
    if (x0 >= x1 || y0 >= y1) return true;
    const std::int64_t sx = static_cast<std::int64_t>(srcX) + (x0 - dx0);
    const std::int64_t sy = static_cast<std::int64_t>(srcY) + (y0 - dy0);
    const std::int64_t sx0 = std::max<std::int64_t>(sx, 0);
    const std::int64_t sy0 = std::max<std::int64_t>(sy, 0);
    const std::int64_t sx1 = std::min<std::int64_t>(sx + (x1 - x0), src.width);
    const std::int64_t sy1 = std::min<std::int64_t>(sy + (y1 - y0), src.height);
    if (sx0 >= sx1 || sy0 >= sy1) return true;
    x0 += sx0 - sx;
    y0 += sy0 - sy;
    const Area a{static_cast<std::int32_t>(x0),        static_cast<std::int32_t>(y0),
                 static_cast<std::int32_t>(sx1 - sx0), static_cast<std::int32_t>(sy1 - sy0),
                 static_cast<std::int32_t>(sx0),       static_cast<std::int32_t>(sy0)};

    const std::uint32_t k = (flags >> 16) & 0xFF;
    const bool perPixel = (flags >> 24) != 0;
    if (!perPixel) {
        if (k == 0) return true;
        if (k == 255) {
            Surface::copyRect(src, dst, Rect{a.x, a.y, a.x + a.width, a.y + a.height}, Point{a.srcX, a.srcY});
            return true;
        }
        switch (dst.format) {
        case Argb32:
            blendConstantFrom<Px32>(dst, src, a, k);
            break;
        case Rgb565:
            blendConstantFrom<Px565>(dst, src, a, k);
            break;
        case Rgb555:
            blendConstantFrom<Px555>(dst, src, a, k);
            break;
        default:
            break;
        }
        return true;
    }

    // The source's own alpha: only a 32-bit source has one.
    if (src.format != Argb32 || k == 0) return true;
    if (k == 255) {
        switch (dst.format) {
        case Argb32:
#if defined(__SSE2__)
            blendSourceAlpha32x4(dst, src, a);
#else
            blendSourceAlpha<Px32>(dst, src, a);
#endif
            break;
        case Rgb565:
            blendSourceAlpha<Px565>(dst, src, a);
            break;
        case Rgb555:
            blendSourceAlpha<Px555>(dst, src, a);
            break;
        default:
            break;
        }
    } else {
        switch (dst.format) {
        case Argb32:
            blendSourceAlphaScaled<Px32>(dst, src, a, k);
            break;
        case Rgb565:
            blendSourceAlphaScaled<Px565>(dst, src, a, k);
            break;
        case Rgb555:
            blendSourceAlphaScaled<Px555>(dst, src, a, k);
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace graphics
