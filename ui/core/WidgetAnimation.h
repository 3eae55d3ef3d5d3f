// The frames of a widget's own animation.  How the frames are filled and
// advanced is the animating widget's business; the base widget only needs
// to know whether the animation still runs and how to throw it away.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace ui {

struct WidgetAnimation {
    // One block of values per frame.
    os::Vector<os::Vector<std::int32_t>> frames;
    std::uint32_t index = 0;

    bool isRunning() const { return index < frames.size(); }
};

}  // namespace ui
