// Which junctions of an engine route the driver is told about, and what he
// is told there.  The junction analysis (describeManeuver) describes each
// transition once; a route keeps that description on the later element as a
// JunctionRecord, together with what the route's own walk changes: the turn
// angle grows when close turns of one direction are merged, and a junction
// whose turn went into a neighbour is marked merged.
//
// How the analysis answers the route's questions:
// - a junction is told when the map names a maneuver type for it
//   (transitionCode), gives it a text or enters a marked zone there; it is
//   not told inside a roundabout, when leaving one, when it was merged, or
//   when nothing else could be taken and the name stays; a classified
//   junction that goes straight on (no side) under 60 degrees is not told;
// - kinds, first match: a label (the transition text), a roundabout (its
//   exit number), a marker (leaving a roundabout), a fork of the classified
//   side and ordinal, a plain turn;
// - a marked zone wraps the maneuver with its value, a maneuver type of the
//   map replaces the turn code.
//
// The analysis knows no driving side here: the graph has none, so traffic is
// taken to keep right.
#pragma once

#include <cstdint>

#include "guidance/route/Route.h"
#include "routing/junction/JunctionManeuver.h"

namespace guidance {
class Maneuver;
}  // namespace guidance

namespace routing {

// Merging joins junctions that lie at most this many metres apart.
inline constexpr float kJunctionMergeDistance = 20.0f;

struct JunctionRecord {
    ManeuverInfo analysis;
    // The turn angle the route tells: the analysis's, plus the angles of the
    // junctions merged into this one.
    std::int32_t angle = 0;
    // This junction's turn was added to a neighbour's.
    bool merged = false;

    // A record of a finished analysis.
    static JunctionRecord of(const ManeuverInfo& info) {
        JunctionRecord record;
        record.analysis = info;
        record.angle = info.turnAngle;
        return record;
    }

    bool entersOrLeavesRoundabout() const { return analysis.entersRoundabout || analysis.leavesRoundabout; }
};

// Whether the driver is told about the junction at all.
bool isManeuver(const JunctionRecord& junction);

// Whether other's turn may be merged into junction's: neither enters nor
// leaves a roundabout and both turn the same way (a straight one goes with
// either).  The distance is the caller's.
bool canMerge(const JunctionRecord& junction, const JunctionRecord& other);

// The angle a classified turn is told with: a slight turn to a side is told
// as at least 30 degrees to that side, a branch without a side as 1 degree.
std::int32_t snappedAngle(std::uint8_t side, std::int32_t angle);

// The analysis's other roads as a maneuver's direction word: at most four
// distinct directions, none of them straight back; the bytes are kept
// halved.
std::uint32_t directionWord(std::uint32_t otherRoads);

// The route point flags of the junction's maneuver point.
std::uint32_t maneuverPointFlags(const JunctionRecord& junction, bool reverseRight);

// The maneuver told at the junction, with the points before it (shape) and
// after it (tail); null when nothing is told there (or memory ran out).
// reverseRight: the route's mode flag, a reversal turns to the right.
guidance::Maneuver* makeJunctionManeuver(const JunctionRecord& junction, bool reverseRight,
                                         guidance::RouteIteratorHolder shape,
                                         guidance::RouteIteratorHolder tail);

}  // namespace routing
