// A place of a frame that can carry a weather icon: a town or village whose
// name the frame's labels show.
#pragma once

#include <cstdint>

namespace render {

struct WeatherPlace {
    // Map units.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Bit 1: the icon stands to the right of the place (its name is on the
    // left), else to its left.
    std::uint8_t flags = 0;
    // Smaller ranks are larger places and come first.
    std::uint8_t rank = 0;
};

}  // namespace render
