// An atlas-level routing graph for the tests and fuzz seeds of the
// restricted walk: map 3 in graph slot 0, map 4 in slot 1 (identities
// below).  Slot 0: node 0 a shared element grouped with slot 1's node 0;
// node 1 one edge per rule case (plain, penalised, penalised without delay
// rules, banned, open on side 0 only, closed, timed outside and inside its
// window, a rule for other vehicles) with turn table 1; node 2 two cost
// rows.  Turn table 1 is 2 x 2 with a penalty and a ban on two entries.
#pragma once

#include <cstdint>

#include "mapwriter/RoutingGraphFileWriter.h"

namespace routing::testing {

// Rule lists by number (0: none).
enum RestrictedGraphList : std::uint32_t {
    kEdgePenalty = 1,
    kEdgeForbidden = 2,
    kTimedClosed = 3,
    kTimedOpen = 4,
    kTurnPenalty = 5,
    kTurnForbidden = 6,
    kOtherVehicles = 7,
};

// requestKey: the profile key of the request whose cost row is column 1 of
// cost class 1 (node 2).
map::writer::RoutingGraphFileDescription restrictedGraphFile(std::uint32_t requestKey);

}  // namespace routing::testing
