// What a map frame needs to draw its 3D objects through OpenGL ES in a test:
// a GL scene context over the system's GL (pinned to Mesa's software
// renderer) bound to a pbuffer beside the page, as the window layer binds
// it, the program's GL map renderer installed, and a draw state for the
// frames, flagged as the map screen flags it for each view.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"

namespace render {

class MapDrawStateGL;
class MapViewport;

namespace testing {

class GLFrameScene {
public:
    // The 3D quality setting the frames are drawn with: the street levels
    // (up to 5) in 3D.
    static constexpr std::int32_t k3DQuality = 6;

    // A scene for pages of the size; ready() tells whether GL could be had.
    explicit GLFrameScene(os::Point size);
    ~GLFrameScene();
    GLFrameScene(const GLFrameScene&) = delete;
    GLFrameScene& operator=(const GLFrameScene&) = delete;

    bool ready() const;
    // The draw state with the map screen's flags for the view; null when
    // not ready.
    MapDrawStateGL* drawStateFor(const MapViewport& view);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace testing
}  // namespace render
