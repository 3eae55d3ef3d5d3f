// The per-pixel store rules that every line, span, stamp and rasterizer family
// writes through.  A policy tests the pixel against the painter's clip, asks
// the two coverage masks whether it may draw, sets or clears their bits and
// stores or blends the native value.
//
// Everything is a template over a pixel type (Pixel32, Pixel565, Pixel555), so
// an operation picks its instance once, from the target's format, and its
// inner loop has no dispatch:
//
//     withPixelType(p.format(), [&](auto px) {
//         using Px = decltype(px);
//         ... plotUnderMask<Px>(p, x, y, value) ...
//     });
//
// The opaque policies do the same for Pixel565 and Pixel555 (a 16-bit store);
// the blending ones differ by the field layout.
#pragma once

#include <cstdint>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/CoverageMask.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

// --- Pixel types -----------------------------------------------------------

struct Pixel32 {
    using Type = std::uint32_t;
    static constexpr std::int32_t format = Argb32;
    static Type* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel32(x, y); }
    static void store(Type* d, std::uint32_t v) { *d = v; }
    static void blend(Type* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel32(d, v, a); }
};

struct Pixel565 {
    using Type = std::uint16_t;
    static constexpr std::int32_t format = Rgb565;
    static Type* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Type* d, std::uint32_t v) { *d = static_cast<Type>(v); }
    static void blend(Type* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel565(d, v, a); }
};

struct Pixel555 {
    using Type = std::uint16_t;
    static constexpr std::int32_t format = Rgb555;
    static Type* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Type* d, std::uint32_t v) { *d = static_cast<Type>(v); }
    static void blend(Type* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel555(d, v, a); }
};

// Calls f with a value of the pixel type of the format; false (and no call)
// for a format that is not drawable.
template <class F>
bool withPixelType(std::int32_t format, F&& f) {
    switch (format) {
    case Argb32:
        f(Pixel32{});
        return true;
    case Rgb565:
        f(Pixel565{});
        return true;
    case Rgb555:
        f(Pixel555{});
        return true;
    default:
        return false;
    }
}

namespace plotdetail {

// Coordinates plus offsets wrap instead of overflowing; a wrapped pixel lies
// far outside any clip.
inline std::int32_t offset(std::int32_t v, std::int32_t d) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(d));
}

inline bool insideSurface(const Surface& s, std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(s.width) &&
           static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(s.height);
}

template <class Px>
inline void blendOrStore(Surface& s, std::int32_t x, std::int32_t y, std::uint32_t v, std::uint32_t alpha) {
    typename Px::Type* d = Px::at(s, x, y);
    if (alpha >= 255)
        Px::store(d, v);
    else
        Px::blend(d, v, alpha);
}

}  // namespace plotdetail

// --- Opaque policies --------------------------------------------------------

template <class Px>
inline void plotStore(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    if (!p.clip.containsPixel(x, y)) return;
    Px::store(Px::at(*p.target, x, y), v);
}

// Pixels protected in mask1 are skipped.
template <class Px>
inline void plotUnderMask(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    if (!p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y)) return;
    Px::store(Px::at(*p.target, x, y), v);
}

// Marks mask1, and mask2 where the mask1 bit is new; stores in every case.
template <class Px>
inline void plotMark(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    if (!p.clip.containsPixel(x, y)) return;
    if (p.mask1.testAndSet(x, y)) p.mask2.set(x, y);
    Px::store(Px::at(*p.target, x, y), v);
}

// A protected pixel is taken back only when this pass drew it (mask2).
template <class Px>
inline void plotReclaim(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    if (!p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y)) {
        if (!p.mask2.test(x, y)) return;
        p.mask1.reset(x, y);
    }
    Px::store(Px::at(*p.target, x, y), v);
}

template <class Px>
inline void plotSameMasks(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    if (!p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y) != p.mask2.test(x, y)) return;
    Px::store(Px::at(*p.target, x, y), v);
}

// --- Alpha policies (alpha 0..255: 0 draws nothing, 255 stores) -------------

template <class Px>
inline void plotAlpha(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v, std::uint32_t alpha) {
    if (alpha == 0 || !p.clip.containsPixel(x, y)) return;
    plotdetail::blendOrStore<Px>(*p.target, x, y, v, alpha);
}

// Each pixel once per pass: mask2 records what this pass drew.
template <class Px>
inline void plotAlphaOnce(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v, std::uint32_t alpha) {
    if (alpha == 0 || !p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y)) return;
    if (!p.mask2.testAndSet(x, y)) return;
    plotdetail::blendOrStore<Px>(*p.target, x, y, v, alpha);
}

template <class Px>
inline void plotAlphaUnderMask(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v,
                               std::uint32_t alpha) {
    if (alpha == 0 || !p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y)) return;
    plotdetail::blendOrStore<Px>(*p.target, x, y, v, alpha);
}

template <class Px>
inline void plotAlphaReclaim(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v,
                             std::uint32_t alpha) {
    if (alpha == 0 || !p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y)) {
        if (!p.mask2.test(x, y)) return;
        p.mask1.reset(x, y);
    }
    plotdetail::blendOrStore<Px>(*p.target, x, y, v, alpha);
}

// --- Coverage callbacks of the rasterizer flush -----------------------------
// The rasterizer clips to rasterClip, so there is no clip test; the surface
// bounds are still checked so that a clip set by hand cannot lead outside.

// The record every coverage row renderer is handed.
struct RowPaint {
    Painter* painter;
    std::uint32_t color;  // native value
};

using CoverageCallback = void (*)(const RowPaint& paint, std::int32_t x, std::int32_t y,
                                  std::uint32_t coverage);

template <class Px>
void coverPixel(const RowPaint& paint, std::int32_t x, std::int32_t y, std::uint32_t coverage) {
    Surface& s = *paint.painter->target;
    if (coverage == 0 || !plotdetail::insideSurface(s, x, y)) return;
    plotdetail::blendOrStore<Px>(s, x, y, paint.color, coverage);
}

// Skips pixels protected in mask1.
template <class Px>
void coverPixelUnderMask(const RowPaint& paint, std::int32_t x, std::int32_t y, std::uint32_t coverage) {
    Surface& s = *paint.painter->target;
    if (coverage == 0 || !plotdetail::insideSurface(s, x, y)) return;
    if (paint.painter->mask1.test(x, y)) return;
    plotdetail::blendOrStore<Px>(s, x, y, paint.color, coverage);
}

// Protects every pixel it touches in mask1.
template <class Px>
void coverPixelSetMask(const RowPaint& paint, std::int32_t x, std::int32_t y, std::uint32_t coverage) {
    Surface& s = *paint.painter->target;
    if (coverage == 0 || !plotdetail::insideSurface(s, x, y)) return;
    paint.painter->mask1.set(x, y);
    plotdetail::blendOrStore<Px>(s, x, y, paint.color, coverage);
}

// --- Full-coverage runs of the rasterizer flush -----------------------------
// The run is x0 <= x < x1 of row y; a run reaching past the surface is cut to
// it.

using RunForm = void (*)(Surface& s, CoverageMask& a, CoverageMask& b, std::int32_t x0, std::int32_t x1,
                         std::int32_t y, std::uint32_t v);

namespace plotdetail {

inline bool cutRun(const Surface& s, std::int32_t& x0, std::int32_t& x1, std::int32_t y) {
    if (static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(s.height)) return false;
    if (x0 < 0) x0 = 0;
    if (x1 > s.width) x1 = s.width;
    return x0 < x1;
}

}  // namespace plotdetail

// The plain run of modes 0 and 1.
template <class Px>
void runStore(Surface& s, CoverageMask&, CoverageMask&, std::int32_t x0, std::int32_t x1, std::int32_t y,
              std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x) Px::store(d++, v);
}

template <class Px>
void runUnmask(Surface& s, CoverageMask& a, CoverageMask&, std::int32_t x0, std::int32_t x1, std::int32_t y,
               std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    a.clearRun(x0, x1, y);
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x) Px::store(d++, v);
}

template <class Px>
void runMark(Surface& s, CoverageMask& a, CoverageMask& b, std::int32_t x0, std::int32_t x1, std::int32_t y,
             std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x, ++d) {
        if (a.testAndSet(x, y)) b.set(x, y);
        Px::store(d, v);
    }
}

template <class Px>
void runUnderMask(Surface& s, CoverageMask& a, CoverageMask&, std::int32_t x0, std::int32_t x1,
                  std::int32_t y, std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x, ++d)
        if (!a.test(x, y)) Px::store(d, v);
}

template <class Px>
void runSetMask(Surface& s, CoverageMask& a, CoverageMask&, std::int32_t x0, std::int32_t x1, std::int32_t y,
                std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x, ++d) {
        a.set(x, y);
        Px::store(d, v);
    }
}

template <class Px>
void runSameMasks(Surface& s, CoverageMask& a, CoverageMask& b, std::int32_t x0, std::int32_t x1,
                  std::int32_t y, std::uint32_t v) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    typename Px::Type* d = Px::at(s, x0, y);
    for (std::int32_t x = x0; x < x1; ++x, ++d)
        if (a.test(x, y) == b.test(x, y)) Px::store(d, v);
}

// The rasterizer flush of a drawing mode: the coverage callback and the run
// form for fully covered runs (handed mask1 and mask2).  Null for a mode that
// draws nothing through the rasterizer (5, 6 and unknown modes) or a format
// that is not drawable.
CoverageCallback coverageCallbackFor(std::int32_t format, std::int32_t mode);
RunForm fullRunFor(std::int32_t format, std::int32_t mode);

// --- Stamps -------------------------------------------------------------------
// A stamp plot applies a policy at every offset of Painter::stamp, in list
// order.

template <auto Plot>
inline void plotStampWith(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    const Point* o = p.stamp.begin();
    const Point* end = p.stamp.end();
    for (; o != end; ++o) Plot(p, plotdetail::offset(x, o->x), plotdetail::offset(y, o->y), v);
}

template <class Px>
void plotStampStore(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    plotStampWith<&plotStore<Px>>(p, x, y, v);
}
template <class Px>
void plotStampMark(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    plotStampWith<&plotMark<Px>>(p, x, y, v);
}
template <class Px>
void plotStampUnderMask(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v) {
    plotStampWith<&plotUnderMask<Px>>(p, x, y, v);
}

namespace plotdetail {

// Longest walk: the stepper's error terms stay inside int32.
constexpr std::int64_t kMaxWalkDelta = 0x3FFFFFFF;

}  // namespace plotdetail

// Walks from -> to with the LineStepper, both ends included, and plots the
// whole stamp at every point.  A segment too long for the stepper's error
// terms draws nothing.
template <auto Plot>
void stampWalkWith(Painter& p, const Point& from, const Point& to, std::uint32_t v) {
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    if (dx < -plotdetail::kMaxWalkDelta || dx > plotdetail::kMaxWalkDelta ||
        dy < -plotdetail::kMaxWalkDelta || dy > plotdetail::kMaxWalkDelta)
        return;
    std::int32_t x = from.x;
    std::int32_t y = from.y;
    os::LineStepper walk;
    walk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
    do {
        plotStampWith<Plot>(p, x, y, v);
    } while (walk.step());
}

template <class Px>
void stampLineStore(Painter& p, const Point& from, const Point& to, std::uint32_t v) {
    stampWalkWith<&plotStore<Px>>(p, from, to, v);
}
template <class Px>
void stampLineUnderMask(Painter& p, const Point& from, const Point& to, std::uint32_t v) {
    stampWalkWith<&plotUnderMask<Px>>(p, from, to, v);
}

}  // namespace graphics
