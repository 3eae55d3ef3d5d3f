// The screens of the trips, the waypoints and the route files as the
// program opens them: the main menu's entries, the map's waypoint commands
// and keys, and the links that make or show a waypoint.  Each works on the
// trips module and the waypoint store of the moment; without them the
// screens show their empty states and the commands change nothing.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/uri/UriCommands.h"
#include "screens/mapscreen/services/TrackScreens.h"

namespace os {
struct DateTime;
}  // namespace os

namespace tracks {
class TripManager;
class Waypoint;
}  // namespace tracks

namespace program {

class ProgramTrackScreens final : public screens::TrackScreens {
public:
    // trips answers the trips module of the moment (null: none); null asks
    // the running navigator's module table.
    explicit ProgramTrackScreens(std::function<tracks::TripManager*()> trips = nullptr);

    bool openWaypoints() override;
    void openMyTrips() override;
    bool exportRoute() override;
    std::unique_ptr<app::RouteDescription> importRoute() override;

    static ProgramTrackScreens& instance();

private:
    std::function<tracks::TripManager*()> trips_;
};

// The waypoint commands of the map screen, over the loaded waypoints.
// Whether the store changed.
namespace waypoint_commands {
bool available();
// A waypoint that is not removed stands exactly at the point.
tracks::Waypoint* at(const os::Point& point);
// The waypoint dialog for a new waypoint at the point; with dialog clear it
// is stored as it is.
bool create(const os::Point& point, const os::DateTime& time, std::optional<float> altitude, bool dialog);
// With the question.
bool remove(const os::Point& point);
bool edit(const os::Point& point);
}  // namespace waypoint_commands

// The links' view of the waypoint store.
class ProgramUriWaypoints final : public app::WaypointStoreAccess {
public:
    std::vector<app::UriWaypoint> waypoints() override;
    app::UriWaypoint createWaypoint(const os::String& name, os::Point position) override;
    std::int32_t showWaypointDialog(app::UriWaypoint& waypoint) override;
    void add(const app::UriWaypoint& waypoint) override;
};

}  // namespace program
