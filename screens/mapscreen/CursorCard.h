// The cursor card's state: the map point the user picked, the search
// tolerance around it and whether the card is shown.  The card's drawing,
// its object description and its popups come with the map screen's cards;
// until then the card is its state alone and draws nothing.
#pragma once

#include "base/geometry/Geometry.h"

namespace screens {

class CursorCard {
public:
    const os::Point& point() const { return point_; }
    float tolerance() const { return tolerance_; }
    bool hidden() const { return hidden_; }
    // The card shows an object found at its point (not just the point).
    bool hasObject() const { return hasObject_; }

    void moveTo(const os::Point& point) { point_ = point; }
    void setTolerance(float tolerance) { tolerance_ = tolerance; }
    void setObject(bool found) { hasObject_ = found; }
    void show() { hidden_ = false; }
    // Hides the card and forgets what it described.
    void hideAndClear() {
        hidden_ = true;
        hasObject_ = false;
    }

private:
    os::Point point_{0, 0};
    float tolerance_ = 0;
    bool hidden_ = true;
    bool hasObject_ = false;
};

}  // namespace screens
