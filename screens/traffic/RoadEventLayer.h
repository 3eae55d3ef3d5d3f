// The road events on the map: the map drawing asks the road events service
// for the events in the visible region and draws each one's icon, leaving
// out, from level 8 on (7 in the Mercator projection), every event whose
// point falls within 1.5 icon sizes of one already drawn.  The positions
// drawn are kept for the tap test until the next frame.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"
#include "base/geometry/Geometry.h"
#include "graphics/skin/ImageSpec.h"

namespace services::traffic {
class RoadEventsControl;
}

namespace screens {

// What the layer needs of a map view.
class RoadEventLayerView {
public:
    virtual ~RoadEventLayerView() = default;
    virtual std::int32_t scaleLevel() const = 0;
    // The view draws in the Mercator projection mode.
    virtual bool mercator() const = 0;
    virtual os::Point screenSize() const = 0;
    virtual bool isPointVisible(const os::Point& point) const = 0;
    // In 1/256 pixel.
    virtual os::Point toScreenQ8(const os::Point& point) const = 0;
    // The size of a map icon at that screen row: 0 for none.
    virtual std::int32_t iconSizeAtRow(std::int32_t row) const = 0;
    // The pixels that the tap tolerance square around a screen point covers.
    virtual os::Point tapToleranceAt(const os::Point& screen) const = 0;
    // The picture with its middle on the screen point, size pixels wide.
    virtual void drawIcon(const graphics::ImageSpec& icon, const os::Point& screen, std::int32_t size) = 0;
};

class RoadEventLayer final : public app::TrafficEventSink {
public:
    // Above these levels nothing is collected.
    static constexpr std::int32_t kLastLevel = 16;
    static constexpr std::int32_t kLastMercatorLevel = 12;
    // Above these levels the icons are decluttered.
    static constexpr std::int32_t kDeclutterAbove = 7;
    static constexpr std::int32_t kMercatorDeclutterAbove = 6;

    // drawn is cleared and receives the map positions drawn, in drawing order.
    RoadEventLayer(RoadEventLayerView& view, std::vector<os::Point>& drawn);

    // Draws the events the service has in region.
    void collect(services::traffic::RoadEventsControl& events, const os::Rect& region);
    // One event handed over by the service.
    void add(const os::Point& position, const app::StatusText& description) override;

    // The first drawn position whose icon square, at least the tap
    // tolerance's, holds the tap; false when none does.
    static bool hitTest(const std::vector<os::Point>& points, const RoadEventLayerView& view,
                        const os::Point& tap, os::Point& out);

private:
    RoadEventLayerView& view_;
    std::vector<os::Point>& drawn_;
    std::vector<os::Rect> placed_;
    bool declutter_ = false;
};

}  // namespace screens
