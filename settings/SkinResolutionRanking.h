// Orders a skin package's resolution folders for the display, best first,
// and tells which of them the display can use at all.  The skin loader then
// tries the usable folders in that order.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace settings {

// A folder of the package: width x height x colour depth, or width 0 for the
// scalable folder.
struct ResolutionFolder {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::uint8_t usable = 0;
};

// Sorts the folders in place, best first, and sets each one's usable flag.
// The scalable folder ranks first; then folders of the screen's depth that
// fit it (larger first, the screen's orientation first); then every other
// folder that fits (nearest depth, larger, larger when scaled to the
// screen, same orientation, nearest shape).  A folder fits when it is
// smaller than the screen upright or turned by a quarter.  Folders that
// rank equal keep their order, so the package decides ties the same way on
// every run.  Usable: the scalable folder and every folder that fits.
void rankResolutions(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t screenDepth,
                     os::Vector<ResolutionFolder*>& folders);

}  // namespace settings
