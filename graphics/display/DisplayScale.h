// The factors between the window layer's logical pixels and the device's
// pixels: pointer positions come in through fromDevice, the GL viewport goes
// out through toDevice.
#pragma once

#include "base/geometry/Geometry.h"

namespace graphics {

struct DisplayScale {
    float x = 1.0f;
    float y = 1.0f;

    void set(float value) { x = y = value; }
    void reset() { set(1.0f); }

    // Factors within 0.0001 of 1 count as 1, so a scale that was computed
    // from two nearly equal sizes does not disturb every coordinate.
    bool isIdentity() const;
    bool equals(const DisplayScale& other) const;

    // Each coordinate times its factor, plus a half, truncated toward zero:
    // positive values round to nearest, negative ones lean toward zero
    // (-3 at 2.0 gives -5).
    os::Point toDevice(os::Point p) const;
    // Each coordinate divided by its factor, truncated toward zero.
    os::Point fromDevice(os::Point p) const;
    // a *= x, b *= y; nothing for the identity.
    void scaleFloats(float& a, float& b) const;
};

}  // namespace graphics
