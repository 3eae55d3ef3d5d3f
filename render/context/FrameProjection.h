// The 3D camera of one map frame, set up from the frame's view when the
// frame begins: the camera axes and eye, the Q16 model-view and projection
// matrices (perspective for the flat and tilted map, orthographic for the
// globe), the near and far distances, the distance ramp of the tilted
// ground and the frame's draw region.  The GL path loads the matrices as
// they are; the software 3D drawing uses the same terms.
//
// The matrices are worked out in floating point once per frame; every
// per-point step uses the Q16 terms.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry/Geometry.h"
#include "render/context/DrawRegion.h"
#include "render/context/FixedVectors.h"

namespace graphics {
struct GLFunctionTable;
}  // namespace graphics

namespace render {

class MapRenderContext;
class MapViewport;

// What a frame's camera is made from.
struct ProjectionInput {
    const MapViewport* view = nullptr;
    // The pixel rectangle of the window.
    os::Rect drawRect;
    // The skin's "LogPixel" general value: its low byte is the display scale.
    std::int32_t logPixel = 1;
    // The skin's "GLFloorHeight": the height of a building storey in
    // centimetres.
    std::int32_t floorHeight = 0;
    // The flags word of the frame's draw state; none without a draw state.
    std::optional<std::uint32_t> drawStateFlags;
    // The context whose tests the frame's draw region defers to (may be
    // null).
    const MapRenderContext* context = nullptr;
};

struct FramePerspective {
    // Map rows of the road mesh, and the margin of the far plane beyond the
    // ground of a top-down view.
    static constexpr std::int32_t kRowHeight = 512;
    // The focal factor 2.2 of the flat projection.
    static constexpr std::int32_t kFocal = 0x23333;
    // Draw-state flags that, both set, keep the ground ramp the identity.
    static constexpr std::uint32_t kFlatRampFlags = 0x2 | 0x20;
    // The smallest field of view the far distance is measured with.
    static constexpr float kMinFov = 10.9f;

    FixedVec3 axisUp;
    FixedVec3 axisRight;
    FixedVec3 axisForward;
    os::Point3 eye;
    os::Point3 target;
    std::int32_t projection[16] = {};
    // The camera rotation with column 0 scaled by xScale (map x is
    // longitude, compressed by the cosine of the latitude).
    std::int32_t modelView[16] = {};
    std::int32_t modelViewPlain[16] = {};
    std::int32_t modelViewProjection[16] = {};
    std::int32_t rampMatrix[16] = {};
    std::int32_t projectionCopy[16] = {};
    std::int32_t cameraDistance = 0;
    // 99/100 of 320 pixels times the display scale, in map units.
    std::int32_t objectHeightUnit = 0;
    std::int32_t xScale = 0x10000;
    std::int32_t invXScale = 0x10000;
    std::uint8_t isGlobeProjection = 0;
    // World units: map units / 65536.
    float nearDistance = 0;
    float farDistance = 0;
    float farByFov = 0;
    float farByMinFov = 0;
    FixedVec3 groundNormal;
    std::int32_t groundPlaneOffset = 0;
    DrawRegion frustum;
    os::Rect drawRect;
    double globeRadius = 0;
    std::int32_t globeShift = 0;

    // Sets up every term of the frame.  The far distance measured with the
    // smallest field of view is kept from an earlier frame while the view
    // shows no sky.
    void setUpProjection(const ProjectionInput& in);
    // Loads the matrices into GL and sets the depth-tested, unlit state the
    // 3D map draws in.
    void loadGLMatrices(const graphics::GLFunctionTable& gl) const;
    // A map point with a height into the frame's space: on the globe as
    // globeToSpace, otherwise {x, y, z / 2}.
    void projectHeightPoint(const os::Point3& in, os::Point3& out) const;
    // A map point with a height onto the globe of the frame.
    void globeToSpace(const os::Point3& in, os::Point3& out) const;
};

}  // namespace render
