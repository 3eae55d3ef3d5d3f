/*
 * Sets up the line walk: the longer axis becomes major, and doubled error terms let step() work in
 * whole numbers.
 */
#include "base/geometry/LineStepper.h"

namespace os {

namespace {

std::int32_t magnitude(std::int32_t v) { return v < 0 ? -v : v; }

}  // namespace

void LineStepper::init(std::int32_t dx, std::int32_t dy, std::int32_t* x, std::int32_t* y) {
    // A zero delta gets step 1, which is never applied.
    const std::int32_t xStep = dx >= 0 ? 1 : -1;
    const std::int32_t yStep = dy >= 0 ? 1 : -1;
    const std::int32_t ax = magnitude(dx);
    const std::int32_t ay = magnitude(dy);
    std::int32_t m;
    if (ax < ay) {
        major = y;
        minor = x;
        majorStep = yStep;
        minorStep = xStep;
        count = ay;
        m = ax;
    } else {
        major = x;
        minor = y;
        majorStep = xStep;
        minorStep = yStep;
        count = ax;
        m = ay;
    }
    // For (5, 2) the error starts at -1, then goes to 3 and -3, so y first moves on the second
    // step.
    straightIncrement = 2 * m;
    error = 2 * m - count;
    diagonalIncrement = 2 * m - 2 * count;
}

}  // namespace os
