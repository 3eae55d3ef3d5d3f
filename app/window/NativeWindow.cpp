/*
 * Creates the surface's painter on first use; a resize before that only stores the size the
 * painter will start with.
 */
#include "app/window/NativeWindow.h"

namespace app {

graphics::Painter& WindowSurface::painter() {
    if (painter_ == nullptr) painter_ = std::make_unique<graphics::Painter>(format_, width_, height_);
    return *painter_;
}

void WindowSurface::resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    if (painter_ != nullptr) painter_->resize(os::Point{width, height}, -1);
}

}  // namespace app
