/*
 * Writes a drawn surface as a PNG into a folder chosen on each call; a failed save, or a painter
 * with no target, gives an empty string.
 */
#include "graphics/testing/LookPng.h"

#include <cstdlib>
#include <filesystem>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/debug/SaveSurface.h"

namespace graphics {

namespace testing {

std::string saveForLooking(const Surface& surface, const std::string& name) {
    const char* dir = std::getenv("ORVALIS_LOOK_DIR");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path folder =
        dir != nullptr && *dir != 0 ? std::filesystem::path(dir) : std::filesystem::path("look");
    // Passing an error_code keeps a file system error from throwing; a folder that could not be
    // made then shows as a failed save.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / (name + ".png")).string();
    return saveSurfacePng(surface, path.c_str()) ? path : std::string();
}

std::string saveForLooking(const Painter& painter, const std::string& name) {
    return painter.target != nullptr ? saveForLooking(*painter.target, name) : std::string();
}

}  // namespace testing

}  // namespace graphics
