// Integer walks that step coordinates living in the caller's variables, so
// the caller reads the current point directly: the Bresenham line walk and
// the octant walk of a circle.
#pragma once

#include <cstdint>

namespace os {

// Steps along a straight line one unit at a time.  After init the starting
// point is not stepped; after count successful steps the coordinates have
// moved by (dx, dy) and the next step answers false.  |dx| and |dy| must not
// exceed 0x3FFFFFFF, so that the error terms stay in 32 bits.
struct LineStepper {
    std::int32_t* major;  // advances on every step
    std::int32_t* minor;  // advances on some steps
    std::int32_t count;   // steps left
    std::int32_t majorStep;
    std::int32_t minorStep;
    std::int32_t error;
    std::int32_t straightIncrement;  // added on a step that leaves minor alone
    std::int32_t diagonalIncrement;  // added on a step that moves minor

    // Ties (|dx| = |dy|) make x the major coordinate.
    void init(std::int32_t dx, std::int32_t dy, std::int32_t* x, std::int32_t* y);

    bool step() {
        if (count == 0) return false;
        if (error >= 0) {
            *minor += minorStep;
            error = add(error, diagonalIncrement);
        } else {
            error = add(error, straightIncrement);
        }
        *major += majorStep;
        --count;
        return true;
    }

private:
    static std::int32_t add(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
};

// The midpoint walk of one octant of a circle, from the top (0, r) until x
// passes y.  The circle code starts it at x = -1, y = r with decision = -r,
// dx = -1 and dy = -2r, so that the first step gives (0, r).
struct CircleStepper {
    std::int32_t* x;
    std::int32_t* y;
    std::int32_t decision;
    std::int32_t dx;
    std::int32_t dy;

    // The walk of a circle of the diameter over the caller's x and y: x -1,
    // y and -decision half the diameter, dy minus the diameter's even part.
    void init(std::int32_t diameter) {
        *x = -1;
        *y = diameter / 2;
        decision = diameter / -2;
        dx = -1;
        dy = static_cast<std::int32_t>(0u - 2u * (static_cast<std::uint32_t>(diameter) / 2u));
    }

    // True while x <= y.
    bool step() {
        if (decision >= 0) {
            *y -= 1;
            dy += 2;
            decision += dy;
        }
        *x += 1;
        dx += 2;
        decision += dx;
        return *x <= *y;
    }
};

}  // namespace os
