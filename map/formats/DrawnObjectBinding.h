// The painter's link to the drawn-object registry of the frame.  While an
// object that may span sections is drawn, culling is off, so the one time
// it is drawn it is drawn whole; the next section that holds it skips it.
// Without a registry (no draw state, or a frame that only places labels)
// nothing is registered and nothing is skipped.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

class DrawnObjectRegistry;
class MapRenderContextSeam;
struct MapDrawParams;

// What the section walk knows of an object when it asks for its key point.
struct DrawnObjectKey {
    DrawnObjectRegistry* registry = nullptr;
    bool registerNow = false;
    // The point to use when there is no registry.
    os::Point3 fallback;
};

class DrawnObjectBinding {
public:
    // Marks "no mode saved".
    static constexpr std::int32_t kNothingSaved = 1;

    // The walk serves params (may be null: nothing to draw for); a passive
    // binding never registers and never changes the mode.
    void bind(MapDrawParams* params) { params_ = params; }
    MapDrawParams* params() const { return params_; }
    void setPassive(bool passive) { passive_ = passive; }
    bool passive() const { return passive_; }

    // The registry in use, else the one of the render context being drawn
    // for, unless that context only places labels; null for none.
    DrawnObjectRegistry* registry() const;

    // Whether the key was drawn at the point this frame; also kept as
    // lastResult().
    bool isDrawn(std::uint32_t key, const os::Point3& at);

    // Before an object inside the box (inclusive bounds) is drawn: true
    // when it was drawn already and is to be skipped.  Otherwise the key
    // is registered at the box's centre and culling stays off until end().
    bool begin(std::uint32_t key, const os::Point3& low, const os::Point3& high);
    // After the object: the saved mode comes back and the registry lets
    // the key go.
    void end();

    bool lastResult() const { return lastResult_; }
    DrawnObjectRegistry* current() const { return current_; }
    std::int32_t savedMode() const { return savedMode_; }

    // With a registry, registers key now (its answer returned) or snaps
    // point to the registry's grid; without one, point becomes the
    // fallback.  0 unless registered.
    static std::int32_t keyPoint(const DrawnObjectKey& record, std::uint32_t key, os::Point3& point);
    // With a registry, the current key stops being current; a non-zero key
    // is also erased.
    static void forget(const DrawnObjectKey& record, std::uint32_t key);

private:
    MapDrawParams* params_ = nullptr;
    DrawnObjectRegistry* current_ = nullptr;
    std::int32_t savedMode_ = kNothingSaved;
    bool passive_ = false;
    bool lastResult_ = false;
};

}  // namespace map
