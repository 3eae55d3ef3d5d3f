// What the map view's tests share: unit preferences of a fixed system, the
// projection word set for one test, a GL scene over the recording GL (the
// tilted view makes the scene context), and the calibrated 480 x 272 view.
#pragma once

#include <cstdint>

#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/testing/RecordingGL.h"
#include "render/view/MapViewport.h"

namespace render {

namespace testing {

class FixedUnits : public os::UnitPreferences {
public:
    explicit FixedUnits(std::int32_t system = 0) { distanceUnit = system; }
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// Sets the projection word while it lives, then puts back the start value.
class ProjectionScope {
public:
    explicit ProjectionScope(std::int32_t mode) { ProjectionMode::set(mode); }
    ~ProjectionScope() { ProjectionMode::set(ProjectionMode::kGlobeZoomedOut); }
    ProjectionScope(const ProjectionScope&) = delete;
    ProjectionScope& operator=(const ProjectionScope&) = delete;
};

// The scene context the tilted view asks for, over the recording GL, so
// that no test needs a real GL.
class RecordedScene {
public:
    RecordedScene() : scene_(gl_) {}

private:
    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_;
};

inline constexpr os::Point kScreen{480, 272};

inline os::Point degrees(double longitude, double latitude) {
    return os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
}

// 480 x 272 with the anchor low on the screen (anchor mode 2), scale 3.0 in
// metres, centred on 37.6 E 55.75 N, top-down.
inline MapViewport calibratedView() {
    MapViewport view;
    const FixedUnits metric;
    view.setScreenRect(kScreen, 2);
    view.setScale(kScreen, metric, nullptr, 3.0f);
    view.setCenter(nullptr, degrees(37.6, 55.75));
    return view;
}

}  // namespace testing

}  // namespace render
