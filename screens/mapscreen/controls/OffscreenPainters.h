// The off-screen painters the map screen and the splash draw into: one in
// the screen's own pixel format (what a screenshot or a faded frame is made
// of), and a counted one that several holders share.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Painter.h"

namespace screens {

class ScreenPainter : public graphics::Painter {
public:
    // A new surface in the screen's pixel format; a stride of -1 is the
    // natural one.
    ScreenPainter(std::int32_t width, std::int32_t height, std::int32_t stride);
};

class SharedPainter : public graphics::Painter {
public:
    // A new 32-bit surface with the natural stride, held once.
    SharedPainter(std::int32_t width, std::int32_t height);

    void addReference() { ++references_; }
    // Drops the holder's reference, freeing the painter with the last; the
    // holder is null afterwards in every case.
    static void release(SharedPainter*& holder);
    std::int32_t references() const { return references_; }

private:
    std::int32_t references_ = 1;
};

}  // namespace screens
