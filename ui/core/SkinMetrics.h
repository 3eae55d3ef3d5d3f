// The loaded skin's general numbers that widgets size themselves by, and
// its colours; 0 while no skin is loaded, so that nothing is spaced or
// coloured before one is.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/skin/SkinServices.h"

namespace ui {

inline std::int32_t skinLogPixel() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->logPixel() : 0;
}

inline std::int32_t skinHorizontalMargin() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->horizontalMargin() : 0;
}

inline std::int32_t skinBottomMargin() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->bottomMargin() : 0;
}

inline graphics::Color skinColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(index) : 0;
}

}  // namespace ui
