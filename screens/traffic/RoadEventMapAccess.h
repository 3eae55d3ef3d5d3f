// The road events as the map screen reaches them: the layer drawn in each
// frame, the tap test on what it drew, the event the cursor card stands
// on, the votes of the event balloon's buttons and the "Event info" dialog
// behind its details button; and the map window's command for a road event
// at the cursor, which shows the event there or offers a new one.  Installed
// by the program as the map screen's RoadEventAccess and CursorRoadEvents.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/modules/StatusText.h"
#include "base/geometry/Geometry.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cursor/CursorServices.h"

namespace services::traffic {
class RoadEventsControl;
}

namespace screens {

class RoadEventMapAccess final : public RoadEventAccess, public CursorRoadEvents {
public:
    // The main map's view; null while there is none.
    using ViewSource = std::function<const render::MapViewport*()>;
    // Seconds since 1970 (UTC).
    using Clock = std::function<std::int64_t()>;

    // Without a view source the map window's view is taken, without a clock
    // the system's.  The service is not owned and outlives the access.
    explicit RoadEventMapAccess(services::traffic::RoadEventsControl& events, ViewSource view = {},
                                Clock clock = {});
    ~RoadEventMapAccess() override;

    // --- RoadEventAccess ------------------------------------------------------------------
    void drawEvents(render::MapRenderContext& ctx, const CursorCard& card) override;
    // The event picked at the card's point, else the one nearest to it.
    bool cardEvent(const CursorCard& card, RoadEventSummary& out) const override;
    // The first event drawn under the screen point becomes the card's event.
    bool pickAt(const CursorCard& card, const os::Point& screen) override;
    // At its own position, and at the point it was picked at.
    bool isAt(const RoadEventSummary& event, const os::Point& point) const override;
    // The short names.
    os::String typeName(std::int32_t type) const override;
    // For (1) confirms the event, against (0) rejects it.
    bool vote(const RoadEventSummary& event, std::int32_t value) override;
    // The "Event info" dialog of the event.
    void showDetails(const RoadEventSummary& event) override;
    std::int64_t nowSeconds() const override;

    // --- CursorRoadEvents -------------------------------------------------------------------
    // The event nearest to the point within the tap tolerance, with its
    // description.
    bool eventAt(const os::Point& point, os::String& text) override;

    // The map window's command at the cursor point: when the service takes
    // reports, the "Event info" dialog of the event there, else the "New
    // event" dialog, whose accepted record goes to the service as a new
    // event at the point.
    void openAt(const os::Point& point) override;

    // The positions the last frame drew events at, in drawing order.
    const std::vector<os::Point>& drawnPositions() const { return drawn_; }

    static RoadEventSummary summaryOf(const os::Point& position, const app::StatusText& description);
    static app::StatusText recordOf(const RoadEventSummary& event);

private:
    const render::MapViewport* view() const;
    bool findNear(const os::Point& point, os::Point& position, app::StatusText& description) const;

    services::traffic::RoadEventsControl& events_;
    ViewSource viewSource_;
    Clock clock_;
    std::vector<os::Point> drawn_;
    // The frame the drawn positions belong to.
    bool framed_ = false;
    render::MapViewport frameView_;
    std::int32_t frameIconSize_ = 0;
    os::Point frameScreen_{0, 0};
    // The event the last pick found, and the map point of the tap.
    bool picked_ = false;
    RoadEventSummary pickedEvent_;
    os::Point pickedAt_{0, 0};
};

}  // namespace screens
