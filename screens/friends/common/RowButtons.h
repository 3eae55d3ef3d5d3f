// The one button each drawn row of a friends list carries at its right end
// (a privacy button, a ban marker): where the last drawing put it, and
// which row's button is held down.  A list draws only its visible rows, so
// the places are kept by a row's place in the drawing, from its first row.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/skin/ImageSpec.h"

namespace screens {

class RowButtons {
public:
    // A drawing that starts at firstRow; the last one's places are dropped.
    void startDrawing(std::int32_t firstRow);
    // The row's button at the right end of rect, which gives up its width;
    // drawn on canvas and kept unless the row is only measured.
    void drawAtEnd(graphics::Canvas* canvas, graphics::Rect& rect, const graphics::ImageSpec& image,
                   std::int32_t row, bool measureOnly);
    // Where the last drawing put the row's button; empty for none.
    graphics::Rect of(std::int32_t row) const;
    bool hit(std::int32_t row, const graphics::Point& point) const;
    // Holds the row's button down when the point is on it; whether it was.
    bool press(std::int32_t row, const graphics::Point& point);
    // Lets a held button go; whether one was held.
    bool release();
    // The row whose button is held down; -1 for none.
    std::int32_t pressed() const { return pressed_; }

private:
    std::int32_t firstRow_ = 0;
    std::vector<graphics::Rect> places_;
    std::int32_t pressed_ = -1;
};

}  // namespace screens
