#include "graphics/raster/core/EllipseStepper.h"

namespace graphics {

namespace {

// Centre plus or minus an offset, wrapping like every painter coordinate; a
// wrapped extent lies far outside any clip.
std::int32_t wrapAdd(std::int32_t base, std::int64_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(offset));
}

}  // namespace

void EllipseStepper::init(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height) {
    const std::int64_t a = width / 2;
    const std::int64_t b = height / 2;
    twoA2 = 2 * a * a;
    twoB2 = 2 * b * b;
    x = 0;
    y = b;
    stepX = b * b;
    decision = a * a - 2 * a * a * b;
    sumX = 0;
    slopeX = 0;
    slopeY = 2 * a * a * b;
    radiusX = a;
    radiusY = b;
    centerLeftX = wrapAdd(x0, width / 2);
    centerRightX = wrapAdd(centerLeftX, width & 1);
    centerTopY = wrapAdd(y0, height / 2);
    centerBottomY = wrapAdd(centerTopY, height & 1);
    report(x, y);
}

void EllipseStepper::report(std::int64_t px, std::int64_t py) {
    *outLeft = wrapAdd(centerLeftX, -px);
    *outRight = wrapAdd(centerRightX, px);
    *outTop = wrapAdd(centerTopY, -py);
    *outBottom = wrapAdd(centerBottomY, py);
}

// The x step of the first region with d the decision before it; also takes
// the y step when the midpoint has left the ellipse.
void EllipseStepper::xStep(std::int64_t d) {
    sumX += stepX;
    x += 1;
    slopeX += twoB2;
    stepX += twoB2;
    if (d + 2 * sumX > 0) {
        sumX += d;
        decision = d + twoA2;
        y -= 1;
        slopeY -= twoA2;
    }
}

bool EllipseStepper::stepRegion1() {
    if (slopeX >= slopeY) return false;
    xStep(decision);
    report(x, y);
    return true;
}

bool EllipseStepper::stepRow() {
    if (slopeX >= slopeY) {
        report(x, y);
        return false;
    }
    for (;;) {
        const std::int64_t rowY = y;
        xStep(decision);
        if (y != rowY) {
            report(x - 1, y + 1);
            return true;
        }
        if (slopeX >= slopeY) {
            report(x, y);
            return false;
        }
    }
}

bool EllipseStepper::stepRegion2() {
    if (y <= 0) return false;
    const std::int64_t d = decision;
    sumX += d;
    y -= 1;
    decision = d + twoA2;
    if (stepX + 2 * sumX < 0) {
        x += 1;
        sumX += stepX;
        stepX += twoB2;
    }
    report(x, y);
    return true;
}

std::int32_t EllipseStepper::coverage() const {
    // The divisions are 32-bit ones truncating toward zero in the original
    // range; the guards only keep a degenerate divisor from trapping.
    const std::int64_t s = sumX;
    const bool small = s >= -0x7FFFFF && s <= 0x7FFFFF;
    if (slopeX < slopeY) {
        const std::int64_t div = decision - twoA2;
        if (small) {
            if (div == 0) return 127;
            return static_cast<std::int32_t>(127 + (s * 256) / div);
        }
        const std::int64_t scaled = div / 256;
        if (scaled == 0) return 127;
        return static_cast<std::int32_t>(127 + s / scaled);
    }
    if (small) {
        if (stepX == 0) return 126;
        return static_cast<std::int32_t>(126 - (s * 128) / stepX);
    }
    const std::int64_t scaled = stepX / 128;
    if (scaled == 0) return 126;
    return static_cast<std::int32_t>(126 - s / scaled);
}

}  // namespace graphics
