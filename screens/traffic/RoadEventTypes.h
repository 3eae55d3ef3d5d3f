// The names and pictures of the road event types.  The user reports types
// 1 to 4 (road accident, speed camera, roadworks, other warning); events of
// other users can carry types up to 25, which read as other warnings.
//
// Application thread only (the names are translated).
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"

namespace screens {

struct RoadEventType {
    static constexpr std::int32_t kAccident = 1;
    static constexpr std::int32_t kSpeedCamera = 2;
    static constexpr std::int32_t kRoadworks = 3;
    static constexpr std::int32_t kOther = 4;
    // The types the user can choose, and the highest a received event has.
    static constexpr std::int32_t kSelectable = 4;
    static constexpr std::int32_t kLast = 25;
};

// "Road accident", "SPEEDCAM", "Roadworks", "Other warnings" (types 5 and
// up too), "<invalid>" for 0 and below; translated.
os::String roadEventTypeName(std::int32_t type);
// "Accident", "SPEEDCAM", "Works", "Other", "<invalid>": the map's popups.
os::String roadEventTypeShortName(std::int32_t type);

// The map's picture of a type: "event_<type>.vgpb" for types 1 to 25,
// "event_0.vgpb" for any other type.
const graphics::ImageSpec& roadEventIcon(std::int32_t type);

// Which of the four type buttons stands for a type: type - 1, the fourth for
// types above 4, the first for types below 1.
std::int32_t roadEventTypeButton(std::int32_t type);
// The dialogs' icon of a type button (0 to 3): the skin's numbered series
// "pmevent_1" to "pmevent_4".
graphics::ImageSpec roadEventTypeImage(std::int32_t button);

// Whether the lanes of an event of that type can be blocked: road accidents
// and roadworks are on a lane, speed cameras and other warnings are not.
bool roadEventHasLanes(std::int32_t type);

}  // namespace screens
