#include "graphics/raster/core/Surface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "base/memory/Memory.h"
#include "base/system/Exception.h"
#include "base/system/FatalError.h"

namespace graphics {

namespace {

// The largest block a surface asks for, in 32-bit words.
constexpr std::int64_t kMaxWords = 0x3FFFFFFF;
// What the out-of-memory handler is told for a request no heap can serve.
constexpr std::size_t kImpossibleBytes = 0xFFFFFFFFu;
constexpr std::size_t kPaletteBytes = 256 * sizeof(std::uint32_t);

std::int32_t bytesPerPixelOf(std::int32_t format) {
    return format == Argb32 ? 4 : (format == Rgb565 || format == Rgb555) ? 2 : 0;
}

// The format the per-format routines work in.  A palette surface holds one
// byte a pixel, so routines that store two or four bytes a pixel would run
// past its rows: for them it is not drawable.
std::int32_t drawableFormat(const Surface& s) {
    return s.palette ? static_cast<std::int32_t>(PixelFormatNone) : s.format;
}

std::int64_t naturalStride(std::int32_t width, std::int32_t format, bool hasPalette) {
    const std::int64_t w = width;
    if (hasPalette) return (w + 3) & ~std::int64_t{3};
    if (format == Rgb565 || format == Rgb555) return 2 * ((w + 1) & ~std::int64_t{1});
    return 4 * w;
}

// A requested stride must hold a row and keep every pixel aligned; -1 asks
// for the natural one.
bool strideAcceptable(std::int32_t width, std::int32_t format, std::int32_t stride, bool hasPalette) {
    if (stride == -1) return true;
    if (stride < 0) return false;
    const std::int64_t pixelBytes = hasPalette ? 1 : bytesPerPixelOf(format);
    if (static_cast<std::int64_t>(stride) < pixelBytes * std::max(width, 0)) return false;
    return pixelBytes == 0 || stride % pixelBytes == 0;
}

[[noreturn]] void throwBadStride() {
    throw os::Exception(u"Surface row stride is shorter than a row or not aligned to its pixels");
}

// A request past the word limit, a negative size or a row beyond 32 bits
// cannot be served.  It fails as a refused throwing request fails in
// os::Memory: the out-of-memory handler decides, told the impossible size;
// std::bad_alloc from it goes on, a handler that gives up (or none) ends the
// process, and one that asks for another attempt is asked again.  The heap is
// not tried and the holders are not asked to release: no memory could serve
// the request, and on a 64-bit heap the nominal size might even be granted.
[[noreturn]] void failImpossible() {
    for (;;) {
        os::OutOfMemoryInfo info{kImpossibleBytes, os::Memory::availableBytes()};
        if (!os::Memory::callOutOfMemoryHandler(&info)) os::fatalError(0);
    }
}

// Bytes of height rows of stride bytes, or -1 when no block can hold them.
std::int64_t blockBytes(std::int32_t width, std::int32_t height, std::int32_t stride, std::int64_t natural) {
    if (width < 0 || height < 0 || natural > INT_MAX) return -1;
    const std::int64_t bytes = static_cast<std::int64_t>(height) * stride;
    if ((bytes + 3) / 4 > kMaxWords) return -1;
    return bytes;
}

// A block of at least bytes (rounded up to whole words, one word at least so
// that an empty surface still has pixels).  The throwing form releases and
// retries through os::Memory and never returns null; the no-throw form
// releases and retries, then gives null.
std::uint32_t* newBlock(std::int64_t bytes, bool noThrow) {
    if (bytes < 0) {
        if (noThrow) return nullptr;
        failImpossible();
    }
    const std::size_t size = static_cast<std::size_t>(std::max<std::int64_t>((bytes + 3) & ~3, 4));
    void* p = noThrow ? os::Memory::reallocate(nullptr, size, true) : os::Memory::allocate(size);
    return static_cast<std::uint32_t*>(p);
}

// --- Per-pair routines ------------------------------------------------------

template <int F>
using PixelOf = std::conditional_t<F == Argb32, std::uint32_t, std::uint16_t>;

template <int From, int To>
constexpr std::uint32_t convertPixel(std::uint32_t v) {
    if constexpr (From == To)
        return v;
    else if constexpr (From == Argb32)
        return To == Rgb565 ? color::toRgb565(v) : color::toRgb555(v);
    else if constexpr (To == Argb32)
        return From == Rgb565 ? color::fromRgb565(v) : color::fromRgb555(v);
    else if constexpr (From == Rgb565)
        return color::rgb565To555(v);
    else
        return color::rgb555To565(v);
}

template <int F>
inline void blendInto(PixelOf<F>* d, std::uint32_t v, std::uint32_t a) {
    if constexpr (F == Argb32)
        pixel::blendPixel32(d, v, a);
    else if constexpr (F == Rgb565)
        pixel::blendPixel565(d, v, a);
    else
        pixel::blendPixel555(d, v, a);
}

using CopyRoutine = void (*)(const Surface&, Surface&, const Rect&, const Point&);

template <int From, int To>
void copyPair(const Surface& source, Surface& dest, const Rect& r, const Point& p) {
    const std::int32_t n = r.x1 - r.x0;
    if constexpr (From == To) {
        // Row bytes as they are.  Within one surface the rows are taken in
        // the order that reads each source row before it is overwritten.
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(PixelOf<From>);
        const bool upward = &source == &dest && r.y0 > p.y;
        for (std::int32_t i = 0, rows = r.y1 - r.y0; i < rows; ++i) {
            const std::int32_t k = upward ? rows - 1 - i : i;
            const auto* s = reinterpret_cast<const PixelOf<From>*>(source.row(p.y + k)) + p.x;
            auto* d = reinterpret_cast<PixelOf<To>*>(dest.row(r.y0 + k)) + r.x0;
            std::memmove(d, s, bytes);
        }
    } else {
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            const auto* s = reinterpret_cast<const PixelOf<From>*>(source.row(p.y + y - r.y0)) + p.x;
            auto* d = reinterpret_cast<PixelOf<To>*>(dest.row(y)) + r.x0;
            for (std::int32_t i = 0; i < n; ++i)
                d[i] = static_cast<PixelOf<To>>(convertPixel<From, To>(s[i]));
        }
    }
}

constexpr CopyRoutine kCopyRoutines[3][3] = {
    {copyPair<Argb32, Argb32>, copyPair<Argb32, Rgb565>, copyPair<Argb32, Rgb555>},
    {copyPair<Rgb565, Argb32>, copyPair<Rgb565, Rgb565>, copyPair<Rgb565, Rgb555>},
    {copyPair<Rgb555, Argb32>, copyPair<Rgb555, Rgb565>, copyPair<Rgb555, Rgb555>},
};

using KeyedRoutine = void (*)(const Surface&, Surface&, Color, std::uint32_t, std::int32_t, std::int32_t);

// Source pixels equal to the key (in the source's format) leave the
// destination; the others are widened or narrowed to the destination's format
// and blended with the opacity.  A 16-bit destination that already holds the
// converted pixel is left as it is.
template <int From, int To>
void blendKeyedPair(const Surface& source, Surface& dest, Color key, std::uint32_t a, std::int32_t width,
                    std::int32_t height) {
    const std::uint32_t sourceKey = color::toNative(From, key);
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const PixelOf<From>*>(source.row(y));
        auto* d = reinterpret_cast<PixelOf<To>*>(dest.row(y));
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = s[x];
            if (v == sourceKey) continue;
            blendInto<To>(d + x, convertPixel<From, To>(v), a);
        }
    }
}

constexpr KeyedRoutine kKeyedRoutines[3][3] = {
    {blendKeyedPair<Argb32, Argb32>, blendKeyedPair<Argb32, Rgb565>, blendKeyedPair<Argb32, Rgb555>},
    {blendKeyedPair<Rgb565, Argb32>, blendKeyedPair<Rgb565, Rgb565>, blendKeyedPair<Rgb565, Rgb555>},
    {blendKeyedPair<Rgb555, Argb32>, blendKeyedPair<Rgb555, Rgb565>, blendKeyedPair<Rgb555, Rgb555>},
};

// 0 to 2 for the three drawable formats, -1 otherwise.
int pairIndex(const Surface& s) {
    const std::int32_t f = drawableFormat(s);
    return f >= Argb32 && f <= Rgb555 ? f - 1 : -1;
}

}  // namespace

// --- Construction and storage ------------------------------------------------

Surface::Surface(std::int32_t f) : format(f), bytesPerPixel(bytesPerPixelOf(f)) {}

Surface::Surface(std::int32_t f, const Point& size, std::int32_t requestedStride)
    : format(f), bytesPerPixel(bytesPerPixelOf(f)) {
    allocate(size.x, size.y, requestedStride, false);
}

Surface::Surface(const Surface& source, bool noThrow)
    : format(source.format), bytesPerPixel(source.bytesPerPixel) {
    if (!source.pixels) {
        // Nothing to copy: the copy is as unusable as its source.
        width = source.width;
        height = source.height;
        stride = source.stride;
        return;
    }
    // The palette comes first, so that the source's stride is taken as the
    // one-byte rows it describes.
    if (source.palette) {
        palette = static_cast<std::uint32_t*>(noThrow ? os::Memory::reallocate(nullptr, kPaletteBytes, true)
                                                      : os::Memory::allocate(kPaletteBytes));
        if (!palette) {
            width = source.width;
            height = source.height;
            stride = source.stride;
            return;
        }
        std::memcpy(palette, source.palette, kPaletteBytes);
    }
    try {
        allocate(source.width, source.height, source.stride, noThrow);
    } catch (...) {
        freeBuffers();
        throw;
    }
    if (pixels)
        std::memcpy(pixels, source.pixels,
                    static_cast<std::size_t>(static_cast<std::int64_t>(height) * stride));
}

Surface::~Surface() { freeBuffers(); }

std::int32_t Surface::strideFor(std::int32_t width, std::int32_t format, std::int32_t stride,
                                bool hasPalette) {
    if (stride != -1) return stride;
    const std::int64_t natural = naturalStride(width, format, hasPalette);
    return static_cast<std::int32_t>(std::min<std::int64_t>(natural, INT_MAX));
}

void Surface::allocate(std::int32_t w, std::int32_t h, std::int32_t requestedStride, bool noThrow) {
    const bool hasPalette = palette != nullptr;
    if (!strideAcceptable(w, format, requestedStride, hasPalette)) {
        if (!noThrow) throwBadStride();
        // Sized, but without pixels.
        pixels = nullptr;
        width = w;
        height = h;
        stride = strideFor(w, format, -1, hasPalette);
        capacity = 0;
        return;
    }
    width = w;
    height = h;
    stride = strideFor(w, format, requestedStride, hasPalette);
    const std::int64_t bytes = blockBytes(w, h, stride, naturalStride(w, format, hasPalette));
    capacity = bytes < 0 ? 0 : static_cast<std::uint32_t>(bytes);
    pixels = nullptr;
    pixels = newBlock(bytes, noThrow);
}

void Surface::reshape(std::int32_t w, std::int32_t h, std::int32_t requestedStride) {
    if (!pixels) {
        allocate(w, h, requestedStride, false);
        return;
    }
    const bool hasPalette = palette != nullptr;
    if (!strideAcceptable(w, format, requestedStride, hasPalette)) throwBadStride();
    width = w;
    height = h;
    stride = strideFor(w, format, requestedStride, hasPalette);
    const std::int64_t bytes = blockBytes(w, h, stride, naturalStride(w, format, hasPalette));
    if (bytes >= 0 && bytes <= static_cast<std::int64_t>(capacity)) return;
    os::Memory::free(pixels);
    pixels = nullptr;
    capacity = bytes < 0 ? 0 : static_cast<std::uint32_t>(bytes);
    pixels = newBlock(bytes, false);
}

void Surface::resize(const Point& size, std::int32_t requestedStride, bool keep) {
    if (!pixels || !keep) {
        reshape(size.x, size.y, requestedStride);
        return;
    }
    const std::int32_t oldWidth = width;
    const std::int32_t oldHeight = height;
    const std::int32_t oldStride = stride;
    const std::uint32_t oldCapacity = capacity;
    std::uint32_t* const oldPixels = pixels;
    try {
        allocate(size.x, size.y, requestedStride, false);
    } catch (...) {
        // The surface stays as it was, block and all.
        width = oldWidth;
        height = oldHeight;
        stride = oldStride;
        capacity = oldCapacity;
        pixels = oldPixels;
        throw;
    }
    // A palette surface holds one byte a pixel whatever its format.
    const std::int64_t pixelBytes = palette ? 1 : bytesPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(pixelBytes * std::min(oldWidth, width));
    const std::int32_t rows = std::min(oldHeight, height);
    const auto* from = reinterpret_cast<const std::uint8_t*>(oldPixels);
    for (std::int32_t y = 0; y < rows && rowBytes > 0; ++y)
        std::memcpy(row(y), from + static_cast<std::int64_t>(y) * oldStride, rowBytes);
    os::Memory::free(oldPixels);
}

void Surface::swap(Surface& a, Surface& b) {
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.pixels, b.pixels);
    std::swap(a.capacity, b.capacity);
    std::swap(a.format, b.format);
    std::swap(a.stride, b.stride);
    std::swap(a.bytesPerPixel, b.bytesPerPixel);
    std::swap(a.palette, b.palette);
}

void Surface::setPalette(const std::uint32_t* entries256) {
    if (!palette) {
        palette = static_cast<std::uint32_t*>(os::Memory::allocate(kPaletteBytes));
        stride = strideFor(width, format, -1, true);
        // Rows of the width rounded up to 4 fit the block of any stride that
        // holds a row of 2 or 4 bytes a pixel; a narrower block is replaced.
        const std::int64_t bytes = blockBytes(width, height, stride, stride);
        if (pixels && (bytes < 0 || bytes > static_cast<std::int64_t>(capacity))) {
            os::Memory::free(pixels);
            pixels = nullptr;
            capacity = bytes < 0 ? 0 : static_cast<std::uint32_t>(bytes);
            pixels = newBlock(bytes, false);
        }
    }
    std::memcpy(palette, entries256, kPaletteBytes);
}

void Surface::freeBuffers() {
    os::Memory::free(pixels);
    os::Memory::free(palette);
    pixels = nullptr;
    palette = nullptr;
    capacity = 0;
}

// --- Fills --------------------------------------------------------------------

void Surface::fillRect(const Rect& r, Color c) { fillRectNative(r, nativeColor(c)); }

void Surface::fillRectNative(const Rect& r, std::uint32_t value) {
    if (!pixels || r.x1 <= r.x0 || r.y1 <= r.y0) return;
    const std::int32_t f = drawableFormat(*this);
    std::size_t bytes;
    if (f == Argb32) {
        fillRow32(r.x0, r.x1, r.y0, value);
        bytes = static_cast<std::size_t>(r.x1 - r.x0) * 4;
    } else if (f == Rgb565 || f == Rgb555) {
        fillRow16(r.x0, r.x1, r.y0, value);
        bytes = static_cast<std::size_t>(r.x1 - r.x0) * 2;
    } else {
        return;
    }
    const std::uint8_t* first = row(r.y0) + static_cast<std::int64_t>(r.x0) * bytesPerPixel;
    for (std::int32_t y = r.y0 + 1; y < r.y1; ++y)
        std::memcpy(row(y) + static_cast<std::int64_t>(r.x0) * bytesPerPixel, first, bytes);
}

void Surface::fillRectAlpha(const Rect& r, Color c) {
    if (!pixels || r.x1 <= r.x0 || r.y1 <= r.y0) return;
    const std::uint32_t a = c >> 24;
    const std::int32_t f = drawableFormat(*this);
    if (f == Argb32) {
        // Onto alpha 0 the colour lands premultiplied; elsewhere the channels
        // blend and the colour's alpha replaces the pixel's.
        const std::uint32_t premultiplied = pixel::lanes::scale(c, a) | (a << 24);
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            std::uint32_t* d = pixel32(r.x0, y);
            for (std::int32_t i = 0, n = r.x1 - r.x0; i < n; ++i) {
                const std::uint32_t dst = d[i];
                d[i] = (dst >> 24) == 0 ? premultiplied : pixel::lanes::mix(c, dst, a) | (a << 24);
            }
        }
    } else if (f == Rgb565 || f == Rgb555) {
        const std::uint32_t v = nativeColor(c);
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            std::uint16_t* d = pixel16(r.x0, y);
            const std::int32_t n = r.x1 - r.x0;
            if (f == Rgb565)
                for (std::int32_t i = 0; i < n; ++i) pixel::blendPixel565(d + i, v, a);
            else
                for (std::int32_t i = 0; i < n; ++i) pixel::blendPixel555(d + i, v, a);
        }
    }
}

void Surface::fillRow(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    const std::int32_t f = drawableFormat(*this);
    if (f == Argb32)
        fillRow32(x0, x1, y, value);
    else if (f == Rgb565 || f == Rgb555)
        fillRow16(x0, x1, y, value);
}

void Surface::fillRow32(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    if (x1 <= x0) return;
    std::fill_n(pixel32(x0, y), x1 - x0, value);
}

void Surface::fillRow16(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    if (x1 <= x0) return;
    std::fill_n(pixel16(x0, y), x1 - x0, static_cast<std::uint16_t>(value));
}

void Surface::fillColumn(std::int32_t y0, std::int32_t y1, std::int32_t x, std::uint32_t value) {
    const std::int32_t f = drawableFormat(*this);
    if (y1 <= y0) return;
    if (f == Argb32) {
        for (std::int32_t y = y0; y < y1; ++y) *pixel32(x, y) = value;
    } else if (f == Rgb565 || f == Rgb555) {
        const auto v = static_cast<std::uint16_t>(value);
        for (std::int32_t y = y0; y < y1; ++y) *pixel16(x, y) = v;
    }
}

// --- Single pixels -------------------------------------------------------------

void Surface::storePixel(std::int32_t x, std::int32_t y, std::uint32_t value) {
    const std::int32_t f = drawableFormat(*this);
    if (f == Argb32)
        *pixel32(x, y) = value;
    else if (f == Rgb565 || f == Rgb555)
        *pixel16(x, y) = static_cast<std::uint16_t>(value);
}

void Surface::setPixelColor(std::int32_t x, std::int32_t y, Color c) { storePixel(x, y, nativeColor(c)); }

void Surface::darkenAt(std::int32_t x, std::int32_t y, std::uint32_t alpha) {
    switch (drawableFormat(*this)) {
    case Argb32:
        pixel::darkenPixel32(pixel32(x, y), alpha);
        break;
    case Rgb565:
        pixel::darkenPixel565(pixel16(x, y), alpha);
        break;
    case Rgb555:
        pixel::darkenPixel555(pixel16(x, y), alpha);
        break;
    default:
        break;
    }
}

void Surface::halvePixel(std::int32_t x, std::int32_t y) {
    switch (drawableFormat(*this)) {
    case Argb32: {
        std::uint32_t* d = pixel32(x, y);
        *d = ((*d >> 1) & 0x007F7F7Fu) | (*d & 0xFF000000u);
        break;
    }
    case Rgb565: {
        std::uint16_t* d = pixel16(x, y);
        *d = static_cast<std::uint16_t>((*d & 0xF7DFu) >> 1);
        break;
    }
    case Rgb555: {
        std::uint16_t* d = pixel16(x, y);
        *d = static_cast<std::uint16_t>((*d & 0x7BDEu) >> 1);
        break;
    }
    default:
        break;
    }
}

void Surface::halveRow(std::int32_t x0, std::int32_t x1, std::int32_t y) {
    if (x1 <= x0) return;
    const std::int32_t n = x1 - x0;
    const std::int32_t f = drawableFormat(*this);
    if (f == Argb32) {
        std::uint32_t* d = pixel32(x0, y);
        for (std::int32_t i = 0; i < n; ++i) d[i] = ((d[i] >> 1) & 0x007F7F7Fu) | (d[i] & 0xFF000000u);
    } else if (f == Rgb565 || f == Rgb555) {
        const std::uint32_t mask = f == Rgb565 ? 0x7BEFu : 0x3DEFu;
        std::uint16_t* d = pixel16(x0, y);
        for (std::int32_t i = 0; i < n; ++i) d[i] = static_cast<std::uint16_t>((d[i] >> 1) & mask);
    }
}

void Surface::blendPixelAt(std::int32_t x, std::int32_t y, std::uint32_t value, std::uint32_t alpha) {
    if (alpha == 0) return;
    if (alpha >= 255) {
        storePixel(x, y, value);
        return;
    }
    switch (drawableFormat(*this)) {
    case Argb32:
        pixel::blendPixel32(pixel32(x, y), value, alpha);
        break;
    case Rgb565:
        pixel::blendPixel565(pixel16(x, y), value, alpha);
        break;
    case Rgb555:
        pixel::blendPixel555(pixel16(x, y), value, alpha);
        break;
    default:
        break;
    }
}

void Surface::drawFrame(const Rect& r, Color c) {
    if (!pixels || r.x1 <= r.x0 || r.y1 <= r.y0) return;
    const std::uint32_t v = nativeColor(c);
    fillColumn(r.y0, r.y1, r.x0, v);
    fillColumn(r.y0, r.y1, r.x1 - 1, v);
    fillRow(r.x0, r.x1, r.y0, v);
    fillRow(r.x0, r.x1, r.y1 - 1, v);
}

bool Surface::findValue(const Rect& r, std::uint32_t value) const {
    if (!pixels || drawableFormat(*this) != Argb32) return false;
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(row(y));
        for (std::int32_t x = r.x0; x < r.x1; ++x)
            if (p[x] == value) return true;
    }
    return false;
}

// --- Two surfaces ------------------------------------------------------------

void Surface::copyRect(const Surface& source, Surface& dest, const Rect& r, const Point& p) {
    if (!source.pixels || !dest.pixels || r.x1 <= r.x0 || r.y1 <= r.y0) return;
    const int from = pairIndex(source);
    const int to = pairIndex(dest);
    if (from < 0 || to < 0) return;
    kCopyRoutines[from][to](source, dest, r, p);
}

void Surface::blendKeyed(const Surface& source, Surface& dest, Color key, std::uint32_t opacity) {
    if (!source.pixels || !dest.pixels) return;
    const int from = pairIndex(source);
    const int to = pairIndex(dest);
    if (from < 0 || to < 0) return;
    // Callers pass surfaces of one size; the common part keeps any other pair
    // inside both blocks.
    const std::int32_t w = std::min(source.width, dest.width);
    const std::int32_t h = std::min(source.height, dest.height);
    if (w <= 0 || h <= 0) return;
    kKeyedRoutines[from][to](source, dest, key, std::min<std::uint32_t>(opacity, 255), w, h);
}

}  // namespace graphics

// --- Reference counting ----------------------------------------------------------

namespace os {

std::int32_t& RefCounting<graphics::Surface>::count(graphics::Surface* p) { return p->refCount; }

void RefCounting<graphics::Surface>::destroy(graphics::Surface* p) {
    p->freeBuffers();
    delete p;
}

}  // namespace os
