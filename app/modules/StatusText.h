// The text item of a traffic event as the map shows it: a road event's
// description, or the map item of a TMC message.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/text/String.h"

namespace app {

struct StatusText {
    // The event type, or the pictogram kind of a TMC message.
    std::int32_t kind = 1;
    // Bit 0 right, bit 1 middle, bit 2 left lane.
    std::uint8_t lanes = 0;
    std::uint8_t readOnly = 0;
    os::String text;
    // Seconds since 1970 UTC.
    std::uint32_t time = os::DateTime(true).toUnixSeconds();
};

}  // namespace app
