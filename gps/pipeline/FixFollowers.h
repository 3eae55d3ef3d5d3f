// What the subsystems above GPS follow of the position: the gauge groups
// are told of every published fix and of the loss of the position; the
// waypoint proximity check runs after each change of the position and
// forgets its state when the position is lost.  The program installs the
// gauge groups' follower when it builds the fix processor; the proximity
// check comes with the waypoints.
#pragma once

#include <functional>

#include "app/fixdispatch/GpsFix.h"

namespace gps {

class FixFollower {
public:
    virtual ~FixFollower() = default;
    // By the fix processor, after it published the fix.
    virtual void onPublishedFix(const app::GpsFix&) {}
    // By the fix processor, when a fix without a position follows one with.
    virtual void onPositionLost() {}
    // By the fix history, after an update moved the position or turned it.
    virtual void onPositionChanged() {}
};

// Application thread only.  A follower is added once and must be removed
// before it goes.
void addFixFollower(FixFollower* follower);
void removeFixFollower(FixFollower* follower);
// Calls tell on each follower, in the order they were added; a follower
// may remove itself meanwhile.
void tellFixFollowers(const std::function<void(FixFollower&)>& tell);

}  // namespace gps
