// The user's waypoints as the program holds them: one store, loaded when the
// maps open and released when they close.  The navigator's named waypoints
// read it, and the proximity alarm follows the position.
#pragma once

#include <cstdint>

#include "app/waypoints/NamedWaypoints.h"
#include "gps/pipeline/FixFollowers.h"
#include "tracks/waypoints/WaypointStore.h"

namespace program {

class ProgramWaypoints final : public app::WaypointList,
                               public gps::FixFollower,
                               private tracks::WaypointPositionSource {
public:
    // folder: where "DataWpts.02.bin" lies; empty is the content root.
    explicit ProgramWaypoints(const os::Path& folder = os::Path());
    ~ProgramWaypoints() override;
    ProgramWaypoints(const ProgramWaypoints&) = delete;
    ProgramWaypoints& operator=(const ProgramWaypoints&) = delete;

    // The maps open: the store is read (a damaged file says so) and the
    // alarm follows the position.
    void load();
    // The maps close: the alarm stops and the waypoints go.
    void release();
    tracks::WaypointStore& store() { return store_; }

    std::int32_t waypointCount() const override;
    bool isRemoved(std::int32_t index) const override;
    os::Point position(std::int32_t index) const override;
    os::String displayName(std::int32_t index) const override;

    void onPositionChanged() override;
    void onPositionLost() override;

private:
    os::Point currentPosition() override;
    bool currentSpeed(float& kmh) override;
    const tracks::Waypoint* at(std::int32_t index) const;

    tracks::WaypointStore store_;
    bool following_ = false;
};

}  // namespace program
