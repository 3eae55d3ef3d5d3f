// The atlas's drawing restrictions of a frame: a coarser map drawn only into
// the screen cells its finer maps leave open, a map drawn only inside clip
// polygons.  The fills draw as usual; the pixels the frame had when a
// restriction began are put back where it forbade drawing when it ends.
#include <algorithm>
#include <cstring>

#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"

namespace render {

void MapRenderContext::takeSnapshot(PixelSnapshot& snapshot, graphics::Painter* painter) {
    snapshot.painter = nullptr;
    if (!painter || !painter->isValid() || painter->target->palette) return;
    const graphics::Surface& surface = *painter->target;
    const std::int32_t bpp = surface.bytesPerPixel;
    if (bpp <= 0 || surface.width <= 0 || surface.height <= 0) return;
    const std::uint64_t rowBytes =
        static_cast<std::uint64_t>(surface.width) * static_cast<std::uint32_t>(bpp);
    const std::uint64_t total = rowBytes * static_cast<std::uint32_t>(surface.height);
    if (total > 0xFFFFFFFFu || !snapshot.bytes.resizeNoInit(static_cast<std::uint32_t>(total))) return;
    for (std::int32_t y = 0; y < surface.height; ++y)
        std::memcpy(snapshot.bytes.data() + rowBytes * static_cast<std::uint32_t>(y), surface.row(y),
                    rowBytes);
    snapshot.painter = painter;
    snapshot.width = surface.width;
    snapshot.height = surface.height;
    snapshot.bytesPerPixel = bpp;
}

void MapRenderContext::restorePixel(const PixelSnapshot& snapshot, std::int32_t x, std::int32_t y) {
    const std::uint32_t bpp = static_cast<std::uint32_t>(snapshot.bytesPerPixel);
    const std::uint64_t at = (static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(snapshot.width) +
                              static_cast<std::uint32_t>(x)) *
                             bpp;
    std::memcpy(snapshot.painter->target->row(y) + static_cast<std::uint32_t>(x) * bpp,
                snapshot.bytes.data() + at, bpp);
}

void MapRenderContext::setCellMask(const graphics::Painter* mask, std::uint32_t emptyCode,
                                   std::int32_t cellSize) {
    endCellMask();
    if (!mask || cellSize <= 0) return;
    takeSnapshot(maskSnapshot_, painter_);
    cellMask_ = mask;
    cellMaskEmpty_ = emptyCode;
    cellMaskSize_ = cellSize;
}

void MapRenderContext::endCellMask() {
    const graphics::Painter* mask = cellMask_;
    cellMask_ = nullptr;
    if (!mask || !maskSnapshot_.painter) return;
    const PixelSnapshot& s = maskSnapshot_;
    // The painter may have been resized meanwhile: only what both share.
    const std::int32_t width = std::min(s.width, s.painter->width());
    const std::int32_t height = std::min(s.height, s.painter->height());
    // Cell codes are 32-bit values; a mask of another kind opens no cell.
    const bool codes = mask->isValid() && mask->target->bytesPerPixel == 4;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t cy = y / cellMaskSize_;
        const std::uint32_t* row = codes && cy < mask->height()
                                       ? reinterpret_cast<const std::uint32_t*>(mask->target->row(cy))
                                       : nullptr;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t cx = x / cellMaskSize_;
            const bool open = row && cx < mask->width() && row[cx] == cellMaskEmpty_;
            if (!open) restorePixel(s, x, y);
        }
    }
    maskSnapshot_.painter = nullptr;
}

void MapRenderContext::setClipPolygons(const std::vector<std::vector<os::Point>>* polygons) {
    endClipPolygons();
    if (!polygons) return;
    takeSnapshot(clipSnapshot_, painter_);
    clipPolygons_ = polygons;
}

void MapRenderContext::endClipPolygons() {
    const std::vector<std::vector<os::Point>>* polygons = clipPolygons_;
    clipPolygons_ = nullptr;
    if (!polygons || !clipSnapshot_.painter) return;
    const PixelSnapshot& s = clipSnapshot_;
    const std::int32_t width = std::min(s.width, s.painter->width());
    const std::int32_t height = std::min(s.height, s.painter->height());
    if (!clipInside_.resizeNoInit(static_cast<std::uint32_t>(width))) {
        clipSnapshot_.painter = nullptr;
        return;
    }
    // Whole-pixel rings of the polygons, one after the other, with their
    // lengths.
    os::Vector<os::Point> rings;
    os::Vector<std::uint32_t> lengths;
    for (const std::vector<os::Point>& polygon : *polygons) {
        if (polygon.size() < 3) continue;
        const std::uint32_t n =
            view_.projectPolyline(polygon.data(), static_cast<std::uint32_t>(polygon.size()), clipRing_, true,
                                  nullptr);
        if (n < 3 || clipRing_.size() < n) continue;
        rings.append(clipRing_.data(), n);
        lengths.pushBack(n);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        std::fill(clipInside_.begin(), clipInside_.begin() + width, std::uint8_t{0});
        std::uint32_t first = 0;
        for (const std::uint32_t n : lengths) {
            // Crossings of the row's centre line, as x doubled (the pixel
            // centres are at odd half-pixels), even-odd within one ring.
            clipCrossings_.resize(0);
            for (std::uint32_t i = 0, j = n - 1; i < n; j = i++) {
                const os::Point& a = rings[first + i];
                const os::Point& b = rings[first + j];
                if ((a.y <= y) == (b.y <= y)) continue;
                // Wider than 64 bits: projected points may lie far off the
                // screen.
                const __int128 num = static_cast<__int128>(std::int64_t{2} * y + 1 - 2 * std::int64_t{a.y}) *
                                     (std::int64_t{b.x} - a.x);
                const std::int64_t den = std::int64_t{b.y} - a.y;
                const __int128 at = 2 * static_cast<__int128>(a.x) + num / den;
                constexpr std::int64_t kFar = std::int64_t{1} << 40;
                clipCrossings_.pushBack(at < -kFar  ? -kFar
                                        : at > kFar ? kFar
                                                    : static_cast<std::int64_t>(at));
            }
            std::sort(clipCrossings_.begin(), clipCrossings_.end());
            for (std::uint32_t k = 0; k + 1 < clipCrossings_.size(); k += 2) {
                // Pixel x is inside when its centre 2x + 1 lies in [from, to).
                const std::int64_t from = std::max<std::int64_t>(0, (clipCrossings_[k] + 0) / 2);
                const std::int64_t to = std::min<std::int64_t>(width, (clipCrossings_[k + 1] + 1) / 2);
                for (std::int64_t x = from; x < to; ++x) {
                    const std::int64_t centre = 2 * x + 1;
                    if (centre >= clipCrossings_[k] && centre < clipCrossings_[k + 1])
                        clipInside_[static_cast<std::uint32_t>(x)] = 1;
                }
            }
            first += n;
        }
        for (std::int32_t x = 0; x < width; ++x)
            if (!clipInside_[static_cast<std::uint32_t>(x)]) restorePixel(s, x, y);
    }
    clipSnapshot_.painter = nullptr;
}

}  // namespace render
