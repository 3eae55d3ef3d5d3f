// The vehicle's position as every area above the GPS pipeline asks for it:
// the map frame and its marker, the map screen's following, the route
// options, the links and the "here" actions.  The GPS subsystem's fix
// history implements it, asking the fix processor and the last position
// store for what it does not keep itself; the program hands it to those who
// ask.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace app {

// The latest fix matched to the road.  Each field is valid when its flag is
// set; a record with no flag set means there is no matched position.
struct MatchedFix {
    static constexpr std::uint32_t kPosition = 0x01;
    static constexpr std::uint32_t kHeading = 0x08;
    // The heading along the route the vehicle follows.
    static constexpr std::uint32_t kRouteHeading = 0x20;
    // Everything the history can tell, for a query that wants it all.
    static constexpr std::uint32_t kAll = 0x3F;

    os::Point position{0, 0};  // map units
    // The height the position lies at, in road heights (512 a level): the
    // row of the tilted view's roads the marker stands between.
    std::int32_t height = 0;
    float heading = 0;       // degrees clockwise from north
    float routeHeading = 0;  // degrees clockwise from north
    std::uint32_t flags = 0;

    bool hasPosition() const { return (flags & kPosition) != 0; }
};

class VehiclePosition {
public:
    virtual ~VehiclePosition() = default;

    // The latest matched fix with the fields asked for (MatchedFix's flags);
    // while a snapshot is held, the snapshot.  No flag set when there is no
    // matched position or it could not be worked out this time.
    virtual MatchedFix matchedFix(std::uint32_t fields = MatchedFix::kAll) = 0;
    // While held, every request for the matched fix gets the one taken when
    // the hold began, so that a frame sees one position.
    virtual void holdSnapshot(bool hold) = 0;
    // The last known position in map units; (0, 0) when none was ever kept.
    virtual os::Point lastKnownPosition() = 0;
    // The fix processor's position state (1: the position is lost), and the
    // flags of the fix it published last.
    virtual std::int32_t fixProcessorMode() = 0;
    virtual std::uint32_t currentFixFlags() = 0;
    // The GPS is on: its source hub runs.
    virtual bool gpsConnected() = 0;

    // The matched position alone; false while there is none.
    bool matchedPosition(std::int32_t& x, std::int32_t& y) {
        const MatchedFix fix = matchedFix(MatchedFix::kPosition);
        if (!fix.hasPosition()) return false;
        x = fix.position.x;
        y = fix.position.y;
        return true;
    }
};

}  // namespace app
