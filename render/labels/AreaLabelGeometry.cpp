/*
 * Places the text of areas and centred labels: it picks a spot for an area's text, builds the
 * boxes that text covers, and gives the drawing origin and serving order of centred text.
 * Positions are summed in 64 bits and cut to 32 only at the end.
 */
#include "render/labels/AreaLabelGeometry.h"

#include "render/labels/AreaPolygonStore.h"

namespace render {

namespace {

// Label boxes come from map data and font metrics: the sums wrap as 32-bit
// values instead of overflowing.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

// The corner opposite p1: (0, 0), (10, 0), (10, 5) give (0, 5).
os::Point parallelogramCorner(const os::Point& p0, const os::Point& p1, const os::Point& p2) {
    return os::Point{wrap(std::int64_t{p2.x} + p0.x - p1.x), wrap(std::int64_t{p2.y} + p0.y - p1.y)};
}

os::Rect areaTextBox(const os::Point& center, std::int32_t width, std::int32_t height) {
    // Adding the full width to the left edge keeps odd sizes whole: width 5 spans -2 to +3.
    const std::int64_t left = std::int64_t{center.x} - width / 2;
    const std::int64_t top = std::int64_t{center.y} - height / 2;
    return os::Rect(wrap(left), wrap(top), wrap(left + width), wrap(top + height));
}

bool chooseAreaSpot(const os::Vector<AreaRing*>& rings, std::int32_t textWidth, std::int32_t textHeight,
                    AreaSpotTarget& target, os::Point& outPixel) {
    // Rings are tried from last to first, and an empty list gives false.
    for (std::uint32_t i = rings.size(); i-- > 0;) {
        AreaRing* ring = rings[i];
        if (ring->pointCount() <= 2) continue;
        const os::Point center = ring->areaCenter();
        if (center == AreaRing::kNoAreaCenter) continue;
        // Written before the claim, so after a false result this may hold a refused spot.
        outPixel = target.toTilePixel(center);
        if (target.claim(areaTextBox(outPixel, textWidth, textHeight))) return true;
    }
    return false;
}

// Both sides use the halved width, so width 5 spans only -2 to +2.
os::Rect centeredTileBox(const os::Point& pixel, std::int32_t width, std::int32_t height) {
    return os::Rect(wrap(std::int64_t{pixel.x} - width / 2), wrap(std::int64_t{pixel.y} - height),
                    wrap(std::int64_t{pixel.x} + width / 2), pixel.y);
}

os::Rect centeredScreenBox(const os::Point& screen, std::int32_t width, std::int32_t height,
                           std::int32_t descender) {
    const std::int64_t base = std::int64_t{screen.y} + descender;
    return os::Rect(wrap(std::int64_t{screen.x} - width / 2), wrap(base - height),
                    wrap(std::int64_t{screen.x} + width / 2), wrap(base));
}

os::Point centeredTextOrigin(const os::Point& screen, std::int32_t width, std::int32_t height,
                             std::int32_t descender, std::int32_t capHeight, bool rightToLeft) {
    const std::int64_t half = width / 2;
    const std::int64_t x = rightToLeft ? screen.x + half : screen.x - half;
    const std::int64_t y = std::int64_t{screen.y} + descender + (std::int64_t{capHeight} - height) / 2;
    return os::Point{wrap(x), wrap(y)};
}

std::uint32_t centeredServePosition(std::uint32_t i, std::uint32_t count, std::uint32_t shown) {
    if (shown > count) shown = count;
    // The rest are served backwards: with count 5 and shown 2 the order is 0, 1, 4, 3, 2. i must
    // be below count.
    return i < shown ? i : shown + count - i - 1;
}

}  // namespace render
