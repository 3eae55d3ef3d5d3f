// The user's waypoints as the program holds them: one store, loaded when the
// maps open and released when they close.  The navigator's named waypoints
// read it, the proximity alarm follows the position, the cursor card finds
// the waypoint under it, and what the store tells its listeners reaches the
// application's waypoint listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/waypoints/NamedWaypoints.h"
#include "gps/pipeline/FixFollowers.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "tracks/waypoints/WaypointStore.h"

namespace program {

class ProgramWaypoints final : public app::WaypointList,
                               public gps::FixFollower,
                               public screens::CursorWaypoints,
                               private tracks::WaypointPositionSource,
                               private tracks::WaypointStoreListener {
public:
    // folder: where "DataWpts.02.bin" lies; empty is the content root.
    // redraw: asks the map to draw again; null is the running map window.
    explicit ProgramWaypoints(const os::Path& folder = os::Path(), std::function<void()> redraw = nullptr);
    ~ProgramWaypoints() override;
    ProgramWaypoints(const ProgramWaypoints&) = delete;
    ProgramWaypoints& operator=(const ProgramWaypoints&) = delete;

    // The maps open: the store is read (a damaged file says so) and the
    // alarm follows the position.
    void load();
    // The maps close: the alarm stops and the waypoints go.
    void release();
    tracks::WaypointStore& store() { return store_; }
    // The waypoints between load and release; null otherwise.
    static ProgramWaypoints* loaded();

    std::int32_t waypointCount() const override;
    bool isRemoved(std::int32_t index) const override;
    os::Point position(std::int32_t index) const override;
    os::String displayName(std::int32_t index) const override;

    void onPositionChanged() override;
    void onPositionLost() override;

    // The cards stay valid until the waypoints are released.
    void waypoints(std::vector<const screens::CardWaypoint*>& out) override;
    bool isRemoved(const screens::CardWaypoint& card) override;

private:
    class Card;

    void onWaypointsReloaded() override;
    void onWaypointAdded(tracks::Waypoint* waypoint) override;
    void onWaypointChanged(tracks::Waypoint* waypoint) override;
    os::Point currentPosition() override;
    bool currentSpeed(float& kmh) override;
    const tracks::Waypoint* at(std::int32_t index) const;

    tracks::WaypointStore store_;
    bool following_ = false;
    // One card per record, kept while the store is: cards are held by
    // pointer beyond a listing.
    std::unordered_map<const tracks::Waypoint*, std::unique_ptr<Card>> cards_;
};

}  // namespace program
