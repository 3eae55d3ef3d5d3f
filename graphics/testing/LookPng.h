// Saves what a test drew as a PNG, so that a person can look at it.
#pragma once

#include <string>

namespace graphics {
class Painter;
class Surface;

namespace testing {

// Writes the surface as a PNG named name + ".png" into the folder named by
// ORVALIS_LOOK_DIR, else into "look" under the working folder (for ctest, the
// test's build folder).  Returns the path written, or "" when it could not be.
std::string saveForLooking(const Surface& surface, const std::string& name);
std::string saveForLooking(const Painter& painter, const std::string& name);

}  // namespace testing

}  // namespace graphics
