// The map object a map view shows selected (drawn highlighted under its
// balloon), where the view drew it last, and the clickable icons the last
// frame drew.  The balloons select and clear; the map's drawing reports
// the rectangles.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace screens {

struct SelectedObject {
    std::uint16_t type = 0;
    os::String name;
    os::Point position{0, 0};
    // 0 to 5 stars, 255 unrated.
    std::uint8_t rating = 255;
};

// A clickable icon as a frame drew it.
struct DrawnIcon {
    os::Rect rect{0, 0, 0, 0};
    std::uint16_t type = 0;
    os::Point position{0, 0};
    std::uint8_t id = 0;
};

class MapSelection {
public:
    void select(const SelectedObject& object);
    // Whether something was selected.
    bool clear();
    bool hasSelection() const { return selected_; }
    const SelectedObject& selected() const { return object_; }

    // The screen rectangle the selected object took in the last frame; a
    // new selection has none until it is drawn.
    void setDrawnRect(const os::Rect& rect);
    bool drawnRect(os::Rect& out) const;
    bool hitsSelection(const os::Point& screen) const;

    void clearIcons() { icons_.clearAndFree(); }
    void addIcon(const DrawnIcon& icon) { icons_.pushBack(icon); }
    // The icon drawn last (on top) at the point.
    bool iconAt(const os::Point& screen, DrawnIcon& out) const;

private:
    SelectedObject object_;
    bool selected_ = false;
    bool drawn_ = false;
    os::Rect drawnRect_{0, 0, 0, 0};
    os::Vector<DrawnIcon> icons_;
};

}  // namespace screens
