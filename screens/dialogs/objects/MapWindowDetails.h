// What the details dialog asks of the running program: the map window for
// the route commands, the cursor and the view's centre, the application's
// route manager for its route, its state and the pending point, the route
// calculation module for planning, and the last position of the vehicle.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"

namespace screens {

class MapWindow;

class MapWindowDetails final : public ObjectDetailsServices {
public:
    // Over that window; null: the map window of the moment
    // (MapWindow::instance()), and without one no route command is carried
    // out and the centre is (0, 0).
    explicit MapWindowDetails(MapWindow* window = nullptr) : window_(window) {}

    // The cursor goes to the point with the card, then the window carries
    // out the command.
    bool routeRequest(std::int32_t command, const app::RoutePlanPoint& point,
                      const ObjectCard* card) override;
    os::Point mapCenter() override;
    void setMapCenter(const os::Point& point) override;
    void setPendingPoint(const app::RoutePlanPoint& point) override;
    // A route that no new calculation hides (route manager state 5).
    bool hasRoute() override;
    // The route calculation module holds a plan (it is not idle).
    bool isPlanning() override;
    // Route manager states 4 (recalculating) and 5 (a new route).
    bool isCalculating() override;
    bool currentPosition(os::Point& out) override;

private:
    MapWindow* window() const;

    MapWindow* window_;
};

// The services of the running program's map window.
ObjectDetailsServices& programDetailsServices();

}  // namespace screens
