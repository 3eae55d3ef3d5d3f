/*
 * Keeps button rectangles from a drawing pass so that later pointer events can be tested against
 * them. startDrawing must come before the rows are drawn, because it sets the row that slot 0
 * stands for.
 */
#include "screens/friends/common/RowButtons.h"

#include <cstddef>

#include "graphics/imagecache/ImageServices.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

void RowButtons::startDrawing(std::int32_t firstRow) {
    firstRow_ = firstRow;
    places_.clear();
}

void RowButtons::drawAtEnd(graphics::Canvas* canvas, graphics::Rect& rect, const graphics::ImageSpec& image,
                           std::int32_t row, bool measureOnly) {
    const graphics::Picture picture = ui::loadPicture(image);
    const std::int32_t left = rect.x1 - picture.naturalWidth;
    const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
    const graphics::Rect at(left, top, rect.x1, top + picture.naturalHeight);
    // The width is taken before the early return, so measuring and drawing leave the same room for
    // the row's text.
    rect.x1 = left;
    if (measureOnly || canvas == nullptr) return;
    ui::drawFrameBox(*canvas, at, image);
    const std::int32_t slot = row - firstRow_;
    if (slot < 0) return;
    // Slots passed over are filled with empty rectangles: with firstRow_ 10, drawing row 12 first
    // makes slots 0 to 2 and leaves 0 and 1 empty.
    if (places_.size() <= static_cast<std::size_t>(slot))
        places_.resize(static_cast<std::size_t>(slot) + 1, graphics::Rect(0, 0, 0, 0));
    places_[static_cast<std::size_t>(slot)] = at;
}

graphics::Rect RowButtons::of(std::int32_t row) const {
    const std::int32_t slot = row - firstRow_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= places_.size()) return graphics::Rect(0, 0, 0, 0);
    return places_[static_cast<std::size_t>(slot)];
}

bool RowButtons::hit(std::int32_t row, const graphics::Point& point) const {
    const graphics::Rect at = of(row);
    // The width test keeps a row without a stored button from being hit.
    return at.width() > 0 && at.contains(point);
}

bool RowButtons::press(std::int32_t row, const graphics::Point& point) {
    if (!hit(row, point)) return false;
    pressed_ = row;
    return true;
}

bool RowButtons::release() {
    if (pressed_ < 0) return false;
    pressed_ = -1;
    return true;
}

}  // namespace screens
