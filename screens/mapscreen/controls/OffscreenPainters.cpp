/*
 * Builds the two kinds of off-screen surface and frees the shared one when its last holder lets
 * go.
 */
#include "screens/mapscreen/controls/OffscreenPainters.h"

#include "graphics/display/Screen.h"
#include "graphics/raster/core/PixelFormat.h"

namespace screens {

ScreenPainter::ScreenPainter(std::int32_t width, std::int32_t height, std::int32_t stride)
    : Painter(graphics::ScreenInfo::pixelFormat(), width, height, stride) {}

SharedPainter::SharedPainter(std::int32_t width, std::int32_t height)
    : Painter(graphics::Argb32, width, height, -1) {}

void SharedPainter::release(SharedPainter*& holder) {
    SharedPainter* painter = holder;
    holder = nullptr;
    if (painter == nullptr) return;
    // The count is read before it is lowered, so 1 means this holder was the last.
    if (painter->references_-- == 1) delete painter;
}

}  // namespace screens
