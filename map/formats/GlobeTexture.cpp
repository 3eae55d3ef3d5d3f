#include "map/formats/GlobeTexture.h"

#include <algorithm>
#include <cstring>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"

namespace map {

namespace {

// The 32-bit products and sums of the projection wrap as the processor's
// registers do; unsigned arithmetic gives that without undefined overflow.
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::uint32_t magnitude(std::int32_t v) {
    const std::int32_t sign = v >> 31;
    return static_cast<std::uint32_t>(v ^ sign) - static_cast<std::uint32_t>(sign);
}
// About floor(v 2^(K-1) / |D|): the upper word of q v.
inline std::int32_t hi(std::int32_t q, std::int32_t v) {
    return static_cast<std::int32_t>((std::int64_t{q} * v) >> 32);
}

// The face row and column of a direction, before the image offsets; false
// when the dominant component is too short to divide by.
[[gnu::always_inline]] inline bool faceCell(std::int32_t x1, std::int32_t y1, std::int32_t z2,
                                            std::int32_t exponent, std::int32_t& row, std::int32_t& column,
                                            GlobeFace& face) {
    const std::int32_t f = std::int32_t{1} << exponent;
    const std::int32_t h = f >> 1;
    const std::uint32_t ax = magnitude(x1);
    const std::uint32_t ay = magnitude(y1);
    const std::uint32_t az = magnitude(z2);
    // Ties go to X1 over the others and to Y1 over Z2.
    std::int32_t dominant;
    char axis;
    if (ax < ay) {
        axis = ay < az ? 'z' : 'y';
    } else {
        axis = ax < az ? 'z' : 'x';
    }
    dominant = axis == 'x' ? x1 : axis == 'y' ? y1 : z2;
    const std::uint32_t divisor = magnitude(dominant) >> (exponent - 1);
    if (divisor == 0) return false;
    const auto q = static_cast<std::int32_t>(0xFFFFFFFFu / divisor);
    switch (axis) {
    case 'x':
        row = hi(q, y1) - h + 1;
        if (x1 > 0) {
            column = f - hi(q, z2) - 1;
            face = GlobeFace::East;
        } else {
            column = hi(q, z2) - f + 1;
            face = GlobeFace::West;
        }
        break;
    case 'y':
        if (y1 > 0) {
            row = h - hi(q, z2) - 1;
            column = hi(q, x1);
            face = GlobeFace::North;
        } else {
            row = hi(q, z2) + h + 1;
            column = hi(q, x1) - f;
            face = GlobeFace::South;
        }
        break;
    default:
        if (z2 > 0) {
            row = hi(q, y1) - h + 1;
            column = hi(q, x1);
            face = GlobeFace::Front;
        } else {
            row = hi(q, y1) + h + 1;
            column = f - hi(q, x1) - 1;
            face = GlobeFace::Back;
        }
        break;
    }
    return true;
}

// The earth direction (X1, Y1, Z2) under a pixel.
struct Direction {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t z2;
};

inline Direction directionOf(const graphics::GlobeViewValues& view, std::int32_t dx, std::int32_t dy,
                             std::int32_t z) {
    const std::int32_t k = view.globeFactor;
    std::int32_t x = mul(k, dx);
    std::int32_t y = sub(0, mul(k, dy));
    const std::int32_t depth = mul(k, z);
    if (view.rotationDegrees != 0) {
        const std::int32_t c = view.rotationCos;
        const std::int32_t s = view.rotationSin;
        const std::int32_t turnedX = add(mul(c, x), mul(s, y)) >> 10;
        const std::int32_t turnedY = sub(mul(c, y), mul(s, x)) >> 10;
        x = turnedX;
        y = turnedY;
    }
    // Tilt by the centre latitude, then turn by the centre longitude.
    const std::int32_t z1 = sub(mul(view.centerLatitudeCos, depth), mul(view.centerLatitudeSin, y)) >> 15;
    const std::int32_t y1 = add(mul(view.centerLatitudeCos, y), mul(view.centerLatitudeSin, depth));
    const std::int32_t x1 = sub(mul(view.centerLongitudeCos, x), mul(view.centerLongitudeSin, z1));
    const std::int32_t z2 = add(mul(view.centerLongitudeSin, x), mul(view.centerLongitudeCos, z1));
    return Direction{x1, y1, z2};
}

inline std::int32_t clampTo(std::int32_t value, std::int32_t size) {
    return value < 0 ? 0 : value >= size ? size - 1 : value;
}

// The texture as the copies read it.
struct TexelSource {
    const std::uint8_t* pixels;
    std::intptr_t stride;
    const std::uint32_t* palette;

    const std::uint8_t* row(std::int32_t v) const { return pixels + static_cast<std::intptr_t>(v) * stride; }
};

// How a texel reaches a target pixel, each with its pixel size as a
// constant, so that a copy is one load and one store.
struct CopyIndex {
    static constexpr std::int32_t kBytes = 1;
    static void copy(std::uint8_t* out, const TexelSource& texture, std::int32_t u, std::int32_t v) {
        *out = texture.row(v)[u];
    }
};
template <std::int32_t N>
struct CopyPaletteEntry {
    static constexpr std::int32_t kBytes = N;
    static void copy(std::uint8_t* out, const TexelSource& texture, std::int32_t u, std::int32_t v) {
        std::memcpy(out, &texture.palette[texture.row(v)[u]], N);
    }
};
template <std::int32_t N>
struct CopyDirect {
    static constexpr std::int32_t kBytes = N;
    static void copy(std::uint8_t* out, const TexelSource& texture, std::int32_t u, std::int32_t v) {
        std::memcpy(out, texture.row(v) + static_cast<std::intptr_t>(u) * N, N);
    }
};

enum class CopyKind { None, Index, PaletteEntry, Direct };

CopyKind copyKindOf(const graphics::Surface& texture, const graphics::Surface& target) {
    if (texture.palette != nullptr && target.palette != nullptr) return CopyKind::Index;
    if (target.palette != nullptr || (target.bytesPerPixel != 2 && target.bytesPerPixel != 4))
        return CopyKind::None;
    if (texture.palette != nullptr) return CopyKind::PaletteEntry;
    if (texture.format != target.format || texture.bytesPerPixel != target.bytesPerPixel)
        return CopyKind::None;
    return CopyKind::Direct;
}

// What the pixels of one row, one column or one depth share: the products
// that do not depend on the other two, computed once for the four pixels of
// a step of the walk.  Each is the very product the pixel would compute, so
// the texels are those of directionOf.
struct RowTerms {
    std::int32_t y;
    bool on;
    std::int32_t k;  // Y = -k dy
    std::int32_t c;  // c Y
    std::int32_t s;  // s Y
};
struct ColumnTerms {
    std::int32_t x;
    bool on;
    std::int32_t k;  // X = k dx
    std::int32_t c;  // c X
    std::int32_t s;  // s X
};
struct DepthTerms {
    std::int32_t c;  // cos(latitude) Z
    std::int32_t s;  // sin(latitude) Z
};

// The frame's fixed values, so that a pixel costs only its own arithmetic.
// They are copies, not references into the view and the surfaces: a pixel
// store may alias anything, so values reached through a reference would be
// loaded again after every pixel.  paintDisc inlines the walks, so that
// these copies live in registers.
template <class Copy>
class DiscWriter {
public:
    explicit DiscWriter(const GlobeDrawParams& params)
        : k_(params.view->globeFactor),
          rotationCos_(params.view->rotationCos),
          rotationSin_(params.view->rotationSin),
          latitudeCos_(params.view->centerLatitudeCos),
          latitudeSin_(params.view->centerLatitudeSin),
          longitudeCos_(params.view->centerLongitudeCos),
          longitudeSin_(params.view->centerLongitudeSin),
          turned_(params.view->rotationDegrees != 0),
          shape_(params.shape),
          texture_{reinterpret_cast<const std::uint8_t*>(params.texture->target->pixels),
                   params.texture->target->stride, params.texture->target->palette},
          out_(reinterpret_cast<std::uint8_t*>(params.target->target->pixels)),
          outStride_(params.target->target->stride),
          outWidth_(params.target->target->width),
          outHeight_(params.target->target->height) {}

    RowTerms row(std::int32_t y, std::int32_t dy) const {
        const std::int32_t k = sub(0, mul(k_, dy));
        return RowTerms{y, static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(outHeight_), k,
                        mul(rotationCos_, k), mul(rotationSin_, k)};
    }
    ColumnTerms column(std::int32_t x, std::int32_t dx) const {
        const std::int32_t k = mul(k_, dx);
        return ColumnTerms{x, static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(outWidth_), k,
                           mul(rotationCos_, k), mul(rotationSin_, k)};
    }
    DepthTerms depth(std::int32_t z) const {
        const std::int32_t depth = mul(k_, z);
        return DepthTerms{mul(latitudeCos_, depth), mul(latitudeSin_, depth)};
    }

    [[gnu::always_inline]] void pixel(const ColumnTerms& column, const RowTerms& row,
                                      const DepthTerms& depth) {
        if (!column.on || !row.on) return;
        std::int32_t x = column.k;
        std::int32_t y = row.k;
        if (turned_) {
            x = add(column.c, row.s) >> 10;
            y = sub(row.c, column.s) >> 10;
        }
        const std::int32_t z1 = sub(depth.c, mul(latitudeSin_, y)) >> 15;
        const std::int32_t y1 = add(mul(latitudeCos_, y), depth.s);
        const std::int32_t x1 = sub(mul(longitudeCos_, x), mul(longitudeSin_, z1));
        const std::int32_t z2 = add(mul(longitudeSin_, x), mul(longitudeCos_, z1));
        std::int32_t texelRow;
        std::int32_t texelColumn;
        GlobeFace face;
        if (!faceCell(x1, y1, z2, shape_.faceExponent, texelRow, texelColumn, face)) return;
        const std::int32_t u = clampTo(add(texelColumn, shape_.width / 2), shape_.width);
        const std::int32_t v = clampTo(sub(shape_.height / 2, texelRow), shape_.height);
        Copy::copy(out_ + static_cast<std::intptr_t>(row.y) * outStride_ +
                       static_cast<std::intptr_t>(column.x) * Copy::kBytes,
                   texture_, u, v);
    }

private:
    std::int32_t k_;
    std::int32_t rotationCos_;
    std::int32_t rotationSin_;
    std::int32_t latitudeCos_;
    std::int32_t latitudeSin_;
    std::int32_t longitudeCos_;
    std::int32_t longitudeSin_;
    bool turned_;
    GlobeTextureShape shape_;
    TexelSource texture_;
    std::uint8_t* out_;
    std::intptr_t outStride_;
    std::int32_t outWidth_;
    std::int32_t outHeight_;
};

// The larger distance from the anchor to either end of a side, the limit of
// the walks: beyond it no offset reaches the surface.
std::int32_t walkLimit(std::int32_t anchor, std::int32_t size) {
    const std::int64_t limit = std::max<std::int64_t>(anchor, std::int64_t{size} - anchor);
    return static_cast<std::int32_t>(std::min<std::int64_t>(limit, INT32_MAX));
}

// A radius beyond this is no globe a view can show (k >= 1 keeps R near
// 2^15 at most), and would overflow the walk's steps.
constexpr std::int32_t kLargestRadius = 1 << 24;

// Enumerates the disc: the row pairs of the outer walk, the columns and
// depths of each pair's inner walk, four pixels a step.
template <class Copy>
void paintDisc(const GlobeDrawParams& params, std::int32_t radius, const os::Point& anchor) {
    DiscWriter<Copy> writer(params);
    const graphics::Surface& target = *params.target->target;
    const std::int32_t ax = anchor.x;
    const std::int32_t ay = anchor.y;
    const std::int32_t rowLimit = walkLimit(ay, target.height);
    const std::int32_t columnLimit = walkLimit(ax, target.width);
    forEachCircleSpan(
        radius, rowLimit, [&](std::int32_t b, std::int32_t halfWidth) __attribute__((always_inline)) {
            // Row offset b stands for rows ay + b and ay - b - 1.
            const RowTerms below = writer.row(add(ay, b), b);
            const RowTerms above = writer.row(sub(sub(ay, b), 1), -b - 1);
            if (!below.on && !above.on) return;
            forEachCircleSpan(
                halfWidth, columnLimit, [&](std::int32_t a, std::int32_t z) __attribute__((always_inline)) {
                    const DepthTerms depth = writer.depth(z);
                    const ColumnTerms right = writer.column(add(ax, a), a);
                    const ColumnTerms left = writer.column(sub(sub(ax, a), 1), -a - 1);
                    writer.pixel(right, below, depth);
                    writer.pixel(right, above, depth);
                    writer.pixel(left, below, depth);
                    writer.pixel(left, above, depth);
                });
        });
}

}  // namespace

void circleSpans(std::int32_t radius, std::int32_t limit, std::vector<CircleSpan>& out) {
    out.clear();
    forEachCircleSpan(radius, limit, [&out](std::int32_t offset, std::int32_t value) {
        out.push_back(CircleSpan{offset, value});
    });
}

std::int32_t GlobeTextureShape::faceExponentOf(std::int32_t height) {
    return static_cast<std::int32_t>(os::bitLength(static_cast<std::uint32_t>(height / 2 - 1)));
}

bool GlobeTextureShape::acceptable(std::int32_t width, std::int32_t height) {
    if (height < 4 || height % 2 != 0) return false;
    const std::int32_t face = height / 2;
    return (face & (face - 1)) == 0 && static_cast<std::int64_t>(width) == std::int64_t{3} * face;
}

GlobeTexel globeTexel(const graphics::GlobeViewValues& view, const GlobeTextureShape& shape, std::int32_t dx,
                      std::int32_t dy, std::int32_t z) {
    const Direction d = directionOf(view, dx, dy, z);
    std::int32_t row = 0;
    std::int32_t column = 0;
    GlobeFace face = GlobeFace::Front;
    faceCell(d.x1, d.y1, d.z2, shape.faceExponent, row, column, face);
    return GlobeTexel{clampTo(column + shape.width / 2, shape.width),
                      clampTo(shape.height / 2 - row, shape.height), face};
}

void copyTexel(graphics::Painter& target, std::int32_t x, std::int32_t y, const graphics::Painter& texture,
               std::int32_t u, std::int32_t v) {
    graphics::Surface& out = *target.target;
    const graphics::Surface& in = *texture.target;
    const std::int32_t n = out.palette != nullptr ? 1 : out.bytesPerPixel;
    std::uint8_t* pixel = out.row(y) + static_cast<std::intptr_t>(x) * n;
    if (in.palette != nullptr) {
        const std::uint8_t index = in.row(v)[u];
        if (out.palette != nullptr) {
            *pixel = index;
        } else {
            std::memcpy(pixel, &in.palette[index], static_cast<std::size_t>(n));
        }
        return;
    }
    std::memcpy(pixel, in.row(v) + static_cast<std::intptr_t>(u) * n, static_cast<std::size_t>(n));
}

void drawGlobeTexture(const GlobeDrawParams& params, std::int32_t radius, const os::Point& anchor) {
    if (params.view == nullptr || params.texture == nullptr || params.target == nullptr) return;
    if (params.view->globeFactor == 0) return;
    if (radius <= 0 || radius > kLargestRadius) return;
    const GlobeTextureShape& shape = params.shape;
    if (!GlobeTextureShape::acceptable(shape.width, shape.height)) return;
    if (!params.texture->isValid() || !params.target->isValid()) return;
    const graphics::Surface& texture = *params.texture->target;
    const graphics::Surface& target = *params.target->target;
    if (texture.width != shape.width || texture.height != shape.height ||
        shape.faceExponent != GlobeTextureShape::faceExponentOf(shape.height))
        return;
    const bool wide = target.bytesPerPixel == 4;
    switch (copyKindOf(texture, target)) {
    case CopyKind::Index:
        return paintDisc<CopyIndex>(params, radius, anchor);
    case CopyKind::PaletteEntry:
        return wide ? paintDisc<CopyPaletteEntry<4>>(params, radius, anchor)
                    : paintDisc<CopyPaletteEntry<2>>(params, radius, anchor);
    case CopyKind::Direct:
        return wide ? paintDisc<CopyDirect<4>>(params, radius, anchor)
                    : paintDisc<CopyDirect<2>>(params, radius, anchor);
    case CopyKind::None:
        return;
    }
}

}  // namespace map
