// The sentence that names the lanes a user road event blocks, for the
// event's balloon and its information dialog.
#pragma once

#include "base/text/String.h"

namespace screens {

struct RoadEventSummary;

// The blocked lanes right, middle, left, translated, joined by ", " and
// ended by "."; empty when the event names no lane.  Bits without a lane
// are ignored, so an event that names only those gives "." alone.
os::String roadEventLaneText(const RoadEventSummary& event);

}  // namespace screens
