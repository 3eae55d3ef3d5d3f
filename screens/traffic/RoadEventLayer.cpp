/*
 * Turns the road events of a map region into icons and a list of drawn positions, and later
 * matches a tap against that list. collect() hands the layer itself to the service as the sink,
 * and an event the service reports comes back through add(), which filters, declutters and draws
 * it. hitTest() is static and works from the kept positions, so it needs a view that projects them
 * as the drawing one did.
 */
#include "screens/traffic/RoadEventLayer.h"

#include <algorithm>
#include <cstdlib>

#include "screens/traffic/RoadEventTypes.h"
#include "services/traffic/roadevents/RoadEventsService.h"

namespace screens {

namespace {

// 24.8 to whole pixels, halves away from zero.
std::int32_t wholePixels(std::int32_t q8) { return (q8 + (q8 >= 0 ? 128 : -128)) / 256; }

os::Point wholePixels(const os::Point& q8) { return os::Point{wholePixels(q8.x), wholePixels(q8.y)}; }

os::Rect squareAround(const os::Point& point, std::int32_t halfWidth, std::int32_t halfHeight) {
    return os::Rect(point.x - halfWidth, point.y - halfHeight, point.x + halfWidth, point.y + halfHeight);
}

}  // namespace

RoadEventLayer::RoadEventLayer(RoadEventLayerView& view, std::vector<os::Point>& drawn)
    : view_(view), drawn_(drawn) {
    // Cleared here and not in collect(), so a level at which collect() returns early still leaves
    // no old positions to tap.
    drawn_.clear();
}

void RoadEventLayer::collect(services::traffic::RoadEventsControl& events, const os::Rect& region) {
    const std::int32_t level = view_.scaleLevel();
    const bool mercator = view_.mercator();
    if (level > (mercator ? kLastMercatorLevel : kLastLevel)) return;
    declutter_ = level > (mercator ? kMercatorDeclutterAbove : kDeclutterAbove);
    placed_.clear();
    if (declutter_) {
        // Room for as many squares as icons fit the screen three by three.
        const os::Point screen = view_.screenSize();
        // 64 bits keep the products from overflowing. An 800 by 480 screen with 20 pixel icons
        // reserves 384000 / 3600 = 106 squares, and the vector still grows past that if it must.
        const std::int64_t icon = view_.iconSizeAtRow(screen.y / 2);
        if (icon > 0 && screen.x > 0 && screen.y > 0)
            placed_.reserve(static_cast<std::size_t>(std::int64_t{screen.x} * screen.y / (9 * icon * icon)));
    }
    events.queryEvents(region, *this);
}

void RoadEventLayer::add(const os::Point& position, const app::StatusText& description) {
    if (!view_.isPointVisible(position)) return;
    const os::Point screen = wholePixels(view_.toScreenQ8(position));
    const std::int32_t size = view_.iconSizeAtRow(screen.y);
    if (size <= 0) return;
    if (declutter_) {
        // The new icon's middle is tested, not its whole area, so of two close events the one
        // reported first stays.
        for (const os::Rect& square : placed_)
            if (square.containsPoint(screen)) return;
        const std::int32_t half = size * 3 / 2;
        placed_.push_back(squareAround(screen, half, half));
    }
    drawn_.push_back(position);
    view_.drawIcon(roadEventIcon(description.kind), screen, size);
}

bool RoadEventLayer::hitTest(const std::vector<os::Point>& points, const RoadEventLayerView& view,
                             const os::Point& tap, os::Point& out) {
    if (points.empty()) return false;
    const std::int32_t size = view.iconSizeAtRow(tap.y);
    if (size <= 0) return false;
    const os::Point tolerance = view.tapToleranceAt(tap);
    const std::int32_t halfWidth = std::max(size, tolerance.x) / 2 + 1;
    const std::int32_t halfHeight = std::max(size, tolerance.y) / 2 + 1;
    for (const os::Point& position : points) {
        const os::Point screen = wholePixels(view.toScreenQ8(position));
        if (!squareAround(screen, halfWidth, halfHeight).containsPoint(tap)) continue;
        out = position;
        return true;
    }
    return false;
}

}  // namespace screens
