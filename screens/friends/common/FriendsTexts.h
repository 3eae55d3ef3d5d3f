// Texts and choices that many friends screens share: when something
// happened, how far a point is from here, and which of a user's devices
// stands for the user when one position is needed.
#pragma once

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
struct DateTime;
}
namespace services {
class Device;
class User;
}  // namespace services

namespace screens {

// "Now" (only with liveFlag, under 15 seconds), the capitalised duration
// words and "ago" under 6 hours, else the local "Today %H:%M",
// "Yesterday %H:%M" or "%d %B %H:%M".  The time is UTC or local; a time in
// the future counts as just now.
os::String relativeTimeText(const os::DateTime& time, bool liveFlag);
// The same at the given moment (UTC).
os::String relativeTimeText(const os::DateTime& time, bool liveFlag, const os::DateTime& nowUtc);

// The distance from the own last known position, in the current units; empty
// while no position is known.
os::String distanceFromHereText(const os::Point& point);
// The same from here; empty when here is (0, 0).
os::String distanceFromHereText(const os::Point& point, const os::Point& here);

// The own last known position in map units; (0, 0) when none is known.
os::Point ownLastKnownPosition();

// The user's device that comes first in the nearest-first device order from
// the own last known position (or from here); null when the user has none.
const services::Device* primaryDevice(const services::User& user);
const services::Device* primaryDevice(const services::User& user, const os::Point& here);

}  // namespace screens
