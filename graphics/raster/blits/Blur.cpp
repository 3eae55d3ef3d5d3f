// Box blur: a vertical then a horizontal pass of running window sums, each
// average looked up in a division table so that no pixel divides.
#include <algorithm>
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Beyond this divisor the table alone would take more than 16 MB; windows
// that size are far larger than any surface, so such a call draws nothing.
constexpr std::int64_t kMaxDivisor = 65536;

// Channels of one pixel as small integers, and back.  The 16-bit formats keep
// their raw field values: the table never yields more than the field's
// largest value, so nothing is widened or narrowed.
struct Pixel32 {
    using Word = std::uint32_t;
    static void split(Word v, std::uint32_t c[3]) {
        c[0] = v & 0xFF;
        c[1] = (v >> 8) & 0xFF;
        c[2] = (v >> 16) & 0xFF;
    }
    static Word join(const std::uint32_t c[3], Word center) {
        return c[0] | (c[1] << 8) | (c[2] << 16) | (center & 0xFF000000u);
    }
};

struct Pixel565 {
    using Word = std::uint16_t;
    static void split(Word v, std::uint32_t c[3]) {
        c[0] = v >> 11;
        c[1] = (v >> 5) & 0x3F;
        c[2] = v & 0x1F;
    }
    static Word join(const std::uint32_t c[3], Word) {
        return static_cast<Word>((c[0] << 11) | (c[1] << 5) | c[2]);
    }
};

struct Pixel555 {
    using Word = std::uint16_t;
    static void split(Word v, std::uint32_t c[3]) {
        c[0] = (v >> 10) & 0x1F;
        c[1] = (v >> 5) & 0x1F;
        c[2] = v & 0x1F;
    }
    static Word join(const std::uint32_t c[3], Word) {
        return static_cast<Word>((c[0] << 10) | (c[1] << 5) | c[2]);
    }
};

void fillTable(std::uint8_t* table, std::uint32_t divisor) {
    const std::uint32_t n = 256 * divisor;
    for (std::uint32_t i = 0; i < n; ++i) table[i] = static_cast<std::uint8_t>(i / divisor);
}

// One window pass along a line of count pixels: at(i) is the address of the
// line's pixel i for 0 <= i < count (indices beyond repeat the ends); the
// results for first <= i < last go to out[i - first].
template <typename Format, typename At>
void blurLine(At at, std::int32_t count, std::int32_t first, std::int32_t last, std::int32_t radius,
              std::uint32_t weight, const std::uint8_t* table, typename Format::Word* out) {
    using Word = typename Format::Word;
    auto read = [&](std::int64_t i) -> Word {
        return *at(static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, count - 1)));
    };
    std::uint32_t sum[3] = {0, 0, 0};
    std::uint32_t c[3];
    for (std::int64_t i = static_cast<std::int64_t>(first) - radius;
         i < static_cast<std::int64_t>(first) + radius; ++i) {
        Format::split(read(i), c);
        for (int k = 0; k < 3; ++k) sum[k] += c[k];
    }
    for (std::int32_t i = first; i < last; ++i) {
        Format::split(read(static_cast<std::int64_t>(i) + radius), c);
        for (int k = 0; k < 3; ++k) sum[k] += c[k];
        const Word center = read(i);
        std::uint32_t mid[3];
        Format::split(center, mid);
        std::uint32_t result[3];
        for (int k = 0; k < 3; ++k) result[k] = table[sum[k] + weight * mid[k]];
        out[i - first] = Format::join(result, center);
        Format::split(read(static_cast<std::int64_t>(i) - radius), c);
        for (int k = 0; k < 3; ++k) sum[k] -= c[k];
    }
}

template <typename Format>
void blurRect(Surface& s, const Rect& r, std::int32_t rv, std::int32_t rh, std::int32_t d) {
    using Word = typename Format::Word;
    const std::int64_t dv = 2 * static_cast<std::int64_t>(rv) + 1 + d;
    const std::int64_t dh = 2 * static_cast<std::int64_t>(rh) + 1 + d;
    if (std::max(dv, dh) > kMaxDivisor) return;
    os::Vector<std::uint8_t> table;
    os::Vector<Word> column;
    os::Vector<Word> row;
    if (!table.resizeNoInit(static_cast<std::uint32_t>(256 * std::max(dv, dh))) ||
        !column.resizeNoInit(static_cast<std::uint32_t>(r.y1 - r.y0)) ||
        !row.resizeNoInit(static_cast<std::uint32_t>(r.x1 - r.x0)))
        return;
    const std::uint32_t weight = static_cast<std::uint32_t>(d);

    fillTable(table.data(), static_cast<std::uint32_t>(dv));
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
        auto at = [&](std::int32_t y) { return reinterpret_cast<Word*>(s.row(y)) + x; };
        blurLine<Format>(at, s.height, r.y0, r.y1, rv, weight, table.data(), column.data());
        for (std::int32_t y = r.y0; y < r.y1; ++y) *at(y) = column[static_cast<std::uint32_t>(y - r.y0)];
    }

    if (dh != dv) fillTable(table.data(), static_cast<std::uint32_t>(dh));
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        Word* line = reinterpret_cast<Word*>(s.row(y));
        auto at = [&](std::int32_t x) { return line + x; };
        blurLine<Format>(at, s.width, r.x0, r.x1, rh, weight, table.data(), row.data());
        std::copy(row.data(), row.data() + (r.x1 - r.x0), line + r.x0);
    }
}

}  // namespace

void Painter::blur(const Rect& r, std::int32_t verticalRadius, std::int32_t horizontalRadius,
                   std::int32_t centerWeight) {
    Surface& s = *target;
    if (!drawable(*this)) return;
    if (verticalRadius < 0 || horizontalRadius < 0 || centerWeight < 0) return;
    Rect area = r;
    clipRect(area);
    // The clip lies inside the surface; a surface shrunk under a shared
    // painter must still not be left.
    area.x0 = std::max(area.x0, 0);
    area.y0 = std::max(area.y0, 0);
    area.x1 = std::min(area.x1, s.width);
    area.y1 = std::min(area.y1, s.height);
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
    switch (s.format) {
    case Argb32:
        blurRect<Pixel32>(s, area, verticalRadius, horizontalRadius, centerWeight);
        break;
    case Rgb565:
        blurRect<Pixel565>(s, area, verticalRadius, horizontalRadius, centerWeight);
        break;
    case Rgb555:
        blurRect<Pixel555>(s, area, verticalRadius, horizontalRadius, centerWeight);
        break;
    default:
        break;
    }
}

}  // namespace graphics
