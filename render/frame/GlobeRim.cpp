/*
 * Blacks out the screen around the globe's disc, then lays a soft atmosphere ring over the disc's
 * edge. The black goes on as bands above and below the disc and as strips beside it, row by row.
 * The ring comes from an alpha mask of one octant, which is drawn eight times by mirroring and by
 * turning rows into columns. The caller's RingMask carries the mask from frame to frame and is
 * rebuilt when the radii change. Black must come before the ring, whose outer half lies on it.
 */
#include "render/frame/GlobeRim.h"

#include "base/geometry/Geometry.h"
#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/Painter.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Alpha of a pixel whose centre lies at the squared distance d (quarter
// pixels) from the centre: rising from the inner radius to the middle one,
// falling from there to the outer one.
struct RimAlpha {
    // Radii are squared and multiplied by 4 to match rimDistance, which doubles both coordinates
    // before squaring them. No square root is needed.
    std::int64_t a2;
    std::int64_t r2;
    std::int64_t o2;
    // Slopes in 32.32 fixed point: 255 divided by the width of the band in squared distance. An
    // empty band gets slope 0, which also avoids a division by zero; a radius of 10 gives outer 10
    // * 105 / 100 = 10, so nothing falls off outside it.
    std::uint64_t rising;
    std::uint64_t falling;

    RimAlpha(std::int32_t a, std::int32_t r, std::int32_t o)
        : a2(4 * std::int64_t{a} * a),
          r2(4 * std::int64_t{r} * r),
          o2(4 * std::int64_t{o} * o),
          rising(r2 > a2 ? (std::uint64_t{255} << 32) / static_cast<std::uint64_t>(r2 - a2) : 0),
          falling(o2 > r2 ? (std::uint64_t{255} << 32) / static_cast<std::uint64_t>(o2 - r2) : 0) {}

    // The product stays within 255 << 32, as the distance into a band is no more than the divisor
    // of its slope. With radii 99, 100 and 105, the pixel i = 0, j = 99 has d = 1 + 199 * 199 =
    // 39602; that is 398 of the 796 between a2 and r2, so alpha is 127.
    std::uint8_t at(std::int64_t d) const {
        if (d > a2 && d <= r2)
            return static_cast<std::uint8_t>((static_cast<std::uint64_t>(d - a2) * rising) >> 32);
        if (d > r2 && d < o2)
            return static_cast<std::uint8_t>((static_cast<std::uint64_t>(o2 - d) * falling) >> 32);
        return 0;
    }
};

// Pixel i covers i to i + 1 from the centre, so its middle is at i + 0.5. Doubling gives the odd
// number 2i + 1 and keeps the sum exact in integers.
std::int64_t rimDistance(std::int32_t i, std::int32_t j) {
    const std::int64_t u = 2 * std::int64_t{i} + 1, v = 2 * std::int64_t{j} + 1;
    return u * u + v * v;
}

// Black left and right of the disc in each row it crosses.  Pixel rows
// c.y - 1 - k and c.y + k lie k rows from the centre, and so do columns.
void fillBesideDisc(graphics::Painter& painter, RingMask& cache, const os::Point& c, std::int32_t r) {
    os::Vector<std::int32_t>& half = cache.halfWidths;
    if (!half.resize(static_cast<std::uint32_t>(r) + 1)) return;
    // -1 marks a row the walk never reaches; it is then blacked across its whole width.
    for (std::uint32_t k = 0; k < half.size(); ++k) half[k] = -1;
    std::int32_t x = 0, y = 0;
    os::CircleStepper walk{&x, &y, 0, 0, 0};
    walk.init(2 * r);
    while (walk.step()) {
        // The walk may visit a row several times, so the widest x wins. Storing the swapped point
        // as well fills in the mirrored octant.
        if (y >= 0 && y <= r && x > half[static_cast<std::uint32_t>(y)])
            half[static_cast<std::uint32_t>(y)] = x;
        if (x >= 0 && x <= r && y > half[static_cast<std::uint32_t>(x)])
            half[static_cast<std::uint32_t>(x)] = y;
    }
    const std::int32_t width = painter.width();
    for (std::int32_t k = 0; k <= r; ++k) {
        const std::int32_t e = half[static_cast<std::uint32_t>(k)];
        // With c.x = 100 and e = 30 the black covers columns 0 to 68 and 131 onwards, leaving the
        // 62 disc columns 69 to 130. For an unreached row, left = width fills the row and right =
        // width skips the second strip.
        const std::int32_t left = e < 0 ? width : c.x - 1 - e;
        const std::int32_t right = e < 0 ? width : c.x + e + 1;
        for (const std::int32_t row : {c.y - 1 - k, c.y + k}) {
            if (row < 0 || row >= painter.height()) continue;
            if (left > 0) painter.fillRect(os::Rect(0, row, left, row + 1), GlobeRim::kSpace);
            if (right < width) painter.fillRect(os::Rect(right, row, width, row + 1), GlobeRim::kSpace);
        }
    }
}

void drawRing(graphics::Painter& painter, const RingMask& mask, const os::Point& c) {
    for (std::uint32_t j = 0; j < mask.rows.size(); ++j) {
        const RingMask::Row& row = mask.rows[j];
        if (row.count == 0) continue;
        const std::uint8_t* bytes = mask.alpha.data() + row.offset;
        const std::int32_t k = static_cast<std::int32_t>(j);
        const std::int32_t i0 = row.first, i1 = row.first + static_cast<std::int32_t>(row.count);
        // The octants above and below the centre: rows.
        painter.drawMask(os::Rect(c.x + i0, c.y - 1 - k, c.x + i1, c.y - k), bytes, 0, GlobeRim::kAtmosphere);
        // Left copies are mirrored: column c.x + i becomes c.x - 1 - i, so offsets 3 and 4 land on
        // -5 and -4.
        painter.drawMask(os::Rect(c.x - i1, c.y - 1 - k, c.x - i0, c.y - k), bytes, 4, GlobeRim::kAtmosphere);
        painter.drawMask(os::Rect(c.x + i0, c.y + k, c.x + i1, c.y + k + 1), bytes, 0, GlobeRim::kAtmosphere);
        painter.drawMask(os::Rect(c.x - i1, c.y + k, c.x - i0, c.y + k + 1), bytes, 4, GlobeRim::kAtmosphere);
        // Beside the centre the same bytes run down a column (upwards above
        // the centre: read from the end); the diagonal pixel is the rows'.
        const std::int32_t t1 = i1 < k ? i1 : k;
        // Stopping at k leaves out i = k, which the rows have already drawn; blending it twice
        // would make the diagonal too strong.
        if (t1 <= i0) continue;
        const graphics::Color ring = GlobeRim::kAtmosphere;
        painter.drawMask(os::Rect(c.x + k, c.y - t1, c.x + k + 1, c.y - i0), bytes, 2, ring);
        painter.drawMask(os::Rect(c.x - 1 - k, c.y - t1, c.x - k, c.y - i0), bytes, 2, ring);
        painter.drawMask(os::Rect(c.x + k, c.y + i0, c.x + k + 1, c.y + t1), bytes, 0, ring);
        painter.drawMask(os::Rect(c.x - 1 - k, c.y + i0, c.x - k, c.y + t1), bytes, 0, ring);
    }
}

}  // namespace

bool GlobeRim::buildMask(RingMask& cache, std::int32_t inner, std::int32_t middle, std::int32_t outer) {
    if (cache.inner == inner && cache.middle == middle && cache.outer == outer) return true;
    // The radii are invalid while the mask is being built and are stored last, so a build that
    // fails is not reused and the next call tries again.
    cache.inner = cache.middle = cache.outer = -1;
    cache.alpha.resize(0);
    cache.rows.resize(0);
    if (outer < 0 || !cache.rows.resize(static_cast<std::uint32_t>(outer) + 1)) return false;
    const RimAlpha alpha(inner, middle, outer);
    for (std::int32_t j = 0; j <= outer; ++j) {
        RingMask::Row& row = cache.rows[static_cast<std::uint32_t>(j)];
        row = RingMask::Row{};
        row.offset = cache.alpha.size();
        std::int32_t first = -1, last = -1;
        // Columns stop at the diagonal, since the rest follows by symmetry. Distance grows with i
        // and alpha rises once and falls once, so the visible pixels of a row form a single run
        // from first to last.
        for (std::int32_t i = 0; i <= j; ++i) {
            if (alpha.at(rimDistance(i, j)) == 0) continue;
            if (first < 0) first = i;
            last = i;
        }
        if (first < 0) continue;
        row.first = first;
        for (std::int32_t i = first; i <= last; ++i) {
            if (!cache.alpha.pushBack(alpha.at(rimDistance(i, j)))) {
                cache.alpha.resize(0);
                cache.rows.resize(0);
                return false;
            }
        }
        row.count = static_cast<std::uint32_t>(last - first + 1);
    }
    cache.inner = inner;
    cache.middle = middle;
    cache.outer = outer;
    return true;
}

void GlobeRim::draw(RingMask& cache, graphics::Painter& painter, const MapViewport& view,
                    const map::Map* atlas) {
    if (atlas == nullptr || view.tiltInUse != view.topDownTilt() || view.isPlainTopDown()) return;
    std::int32_t r = 0;
    if (!view.screenExceedsGlobe(os::Point{painter.width(), painter.height()}, &r) || r < 0) return;
    os::Point c{0, 0};
    view.screenAnchor(c);
    // The disc takes rows c.y - 1 - r to c.y + r. With c.y = 300 and r = 200 the bands end at row
    // 98 and start again at 501, and fillBesideDisc handles the rows between.
    if (c.y - r - 1 > 0) painter.fillRect(os::Rect(0, 0, painter.width(), c.y - r - 1), kSpace);
    if (c.y + r + 1 < painter.height())
        painter.fillRect(os::Rect(0, c.y + r + 1, painter.width(), painter.height()), kSpace);
    fillBesideDisc(painter, cache, c, r);
    // The products are 64-bit so that a large radius cannot overflow. For r = 200 the ring runs
    // from 198 to 210.
    const std::int32_t inner = static_cast<std::int32_t>(std::int64_t{r} * 99 / 100);
    const std::int32_t outer = static_cast<std::int32_t>(std::int64_t{r} * 105 / 100);
    if (!buildMask(cache, inner, r, outer)) return;
    drawRing(painter, cache, c);
}

}  // namespace render
