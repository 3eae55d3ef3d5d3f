// The display-mode query the program makes for the screen's rotation, in the
// device's form: a mode record whose size and field mask must be right, and a
// result of 0 (done) or -2 (the mode asked for is not supported).
//
// The window layer installs a reporter for its window; until then the
// display reports rotation 0.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint32_t kDisplayModeSize = 192;
constexpr std::uint32_t kDisplayFieldOrientation = 0x00800000u;
constexpr std::uint32_t kDisplayTestOnly = 2;
constexpr std::int32_t kDisplayChangeSuccessful = 0;
constexpr std::int32_t kDisplayChangeBadMode = -2;

struct DisplayMode {
    std::uint32_t size = 0;
    std::uint32_t fields = 0;
    std::uint32_t orientation = 0;
};

// Fills mode.orientation when the record asks for the orientation only and
// flags holds the test flag.
std::int32_t changeDisplaySettings(DisplayMode& mode, std::uint32_t flags);

// Returns false when the display cannot tell.  Null puts the default back.
using OrientationReporter = bool (*)(std::uint32_t& orientation);
void setOrientationReporter(OrientationReporter reporter);

}  // namespace platform
