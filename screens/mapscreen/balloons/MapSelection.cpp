/*
 * Keeps one selected object, the rectangle it was last drawn in and the icons of a frame, and
 * answers hit tests on them; a rectangle counts only from setDrawnRect() until the next select()
 * or clear().
 */
#include "screens/mapscreen/balloons/MapSelection.h"

namespace screens {

void MapSelection::select(const SelectedObject& object) {
    object_ = object;
    selected_ = true;
    drawn_ = false;
}

bool MapSelection::clear() {
    const bool was = selected_;
    selected_ = false;
    drawn_ = false;
    object_ = SelectedObject{};
    return was;
}

void MapSelection::setDrawnRect(const os::Rect& rect) {
    if (!selected_) return;
    drawnRect_ = rect;
    drawn_ = true;
}

bool MapSelection::drawnRect(os::Rect& out) const {
    if (!selected_ || !drawn_) return false;
    out = drawnRect_;
    return true;
}

bool MapSelection::hitsSelection(const os::Point& screen) const {
    os::Rect rect;
    return drawnRect(rect) && rect.containsPoint(screen);
}

bool MapSelection::iconAt(const os::Point& screen, DrawnIcon& out) const {
    // The index is tested before it is decremented, so the unsigned counter stops after icon 0 and
    // an empty list is skipped.
    for (std::uint32_t i = icons_.size(); i-- > 0;) {
        if (!icons_[i].rect.containsPoint(screen)) continue;
        out = icons_[i];
        return true;
    }
    return false;
}

}  // namespace screens
