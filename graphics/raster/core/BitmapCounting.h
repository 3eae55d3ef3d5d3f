// How shared bitmaps and off-screen painters count their owners.  Every
// holder of an os::RefPtr<Bitmap> or os::RefPtr<Painter> needs these
// specialisations in view; they stand apart from Painter.h so that a holder
// does not have to parse the whole painter for them.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"

namespace graphics {
class Painter;
class Bitmap;
}  // namespace graphics

namespace os {

// A shared off-screen painter keeps its count after its state; at zero the
// painter is destroyed (Painter::destroy) and freed.  The count is the
// bitmap's: it changes atomically, as the image cache hands bitmaps to more
// than one thread.
template <>
struct RefCounting<graphics::Painter> {
    static constexpr bool kInterlocked = true;
    static std::int32_t& count(graphics::Painter* p);
    static void destroy(graphics::Painter* p);
};

// Images of the skin image cache: polymorphic, the count is the third word;
// at zero the deleting destructor runs.
template <>
struct RefCounting<graphics::Bitmap> {
    static constexpr bool kInterlocked = true;
    static std::int32_t& count(graphics::Bitmap* p);
    static void destroy(graphics::Bitmap* p);
};

}  // namespace os
