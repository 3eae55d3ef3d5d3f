// The tilted view's areas with a height (buildings) as 3D bodies through GL:
// the walls that face the camera, each shaded by the scene's light, the roof
// over them, and their outlines collected as strips for the outline pass
// that follows.  A building whose walls all face away draws nothing.
#include <algorithm>
#include <cstdint>

#include "base/system/Clock.h"
#include "graphics/display/gl/GLFunctionTable.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "render/context/FixedVectors.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/context/StripBuilder.h"
#include "render/draw/GLMapRenderer.h"
#include "render/draw/Skin.h"

namespace render {

namespace {

using graphics::Color;
namespace color = graphics::color;

constexpr graphics::GLenum kWallTriangleFan = 0x0006;
// The skin's colours of the building light.
constexpr std::int32_t kColourLightAmbient = 67;
constexpr std::int32_t kColourLightDiffuse = 68;
// Wall edges shorter than this on screen (24.8) that run straight down are
// not worth a wall.
constexpr std::int32_t kShortestUprightEdge = 5;

// c over base by c's alpha, opaque.
Color buildingBlendOver(Color c, Color base) {
    // The two weights add up to 256, so the shift by 8 takes their average. With alpha 128, a
    // channel of 10 over 200 gives (1280 + 25600) >> 8 = 105.
    const std::uint32_t a = color::alpha(c);
    const auto mix = [a](std::uint32_t top, std::uint32_t under) {
        const std::uint32_t v = (top * a + under * (256 - a)) >> 8;
        return v > 255 ? 255u : v;
    };
    return color::make(mix(color::red(c), color::red(base)), mix(color::green(c), color::green(base)),
                       mix(color::blue(c), color::blue(base)), 255);
}

// Sets the current GL colour for the draws that follow. Shifting an 8-bit channel left by 8 makes
// it 16.16 fixed point, so 255 becomes 65280, just under 1.0.
void buildingGLColour(const graphics::GLFunctionTable& gl, Color c) {
    gl.glColor4x(static_cast<graphics::GLfixed>(color::red(c) << 8),
                 static_cast<graphics::GLfixed>(color::green(c) << 8),
                 static_cast<graphics::GLfixed>(color::blue(c) << 8),
                 static_cast<graphics::GLfixed>(color::alpha(c) << 8));
}

// Keeps the low 32 bits, so a difference taken in 64 bits wraps instead of overflowing a signed
// 32-bit subtraction.
std::int32_t buildingLow32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// What every wall of one building shares.
struct BuildingWallLight {
    Color wall = 0;
    Color ambient = 0;
    Color diffuse = 0;
    // Only the light's two ground components are kept: the walls stand upright, so their normals
    // have no height part.
    std::int32_t lightX = 0;
    std::int32_t lightY = 0;
    // Scale in 16.16, so 0x10000 is 1.0. The rotation pair below has 1024 as 1.0, which makes the
    // defaults an unrotated view.
    std::int32_t xScale = 0x10000;
    std::int32_t rotationCos = 1024;
    std::int32_t rotationSin = 0;
};

// The wall's colour: its normal on the ground (the roof edge a to b turned
// by the view's rotation), lit by the light's direction.
Color buildingShadeWall(const BuildingWallLight& light, const os::Point3& a, const os::Point3& b) {
    // The scale is applied before the rotation and the normalising, so the normal follows the
    // ground as the view stretches it in x.
    const std::int64_t dx = (static_cast<std::int64_t>(std::int64_t{b.x} - a.x) * light.xScale) >> 16;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const std::int64_t nA = (light.rotationCos * dx - light.rotationSin * dy) >> 10;
    const std::int64_t nC = (-(light.rotationCos * dy) - light.rotationSin * dx) >> 10;
    std::int32_t unitA = 0;
    std::int32_t unitC = 0;
    unitVector2Q16(nA, nC, unitA, unitC);
    // Positive when the wall faces the light, negative when it faces away. For an edge running
    // straight up in y without rotation, unitA is 0 and unitC is -65536, so e equals lightX.
    const std::int64_t e = (-(std::int64_t{light.lightY} * unitA + std::int64_t{light.lightX} * unitC)) >> 16;
    const auto channel = [&](std::uint32_t diffuse, std::uint32_t wall, std::uint32_t ambient) {
        // The shift by 24 removes 16 fraction bits of e and 8 bits of the colour product, which
        // needs 64 bits. With diffuse 192, wall 200, e -37837 and ambient 96, the term is -87 and
        // the channel 9. A wall turned from the light thus falls below the ambient, and the final
        // clamp catches what leaves the byte range.
        return static_cast<std::int32_t>(((std::int64_t{diffuse} * wall * e) >> 24) + ambient);
    };
    return color::fromClamped(
        channel(color::red(light.diffuse), color::red(light.wall), color::red(light.ambient)),
        channel(color::green(light.diffuse), color::green(light.wall), color::green(light.ambient)),
        channel(color::blue(light.diffuse), color::blue(light.wall), color::blue(light.ambient)), 255);
}

}  // namespace

void MapRenderContext::drawTiltedPolygons3D() {
    if (tiltedPolygons_.isEmpty()) return;
    // Farthest first, so nearer buildings are drawn over those behind them. The list is sorted in
    // place and not emptied here, so a later call draws the same records again.
    std::sort(tiltedPolygons_.begin(), tiltedPolygons_.end(),
              [](const TiltedPolygon& a, const TiltedPolygon& b) { return a.depthKey > b.depthKey; });
    GLMapRenderer* renderer = GLMapRenderer::instance();
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    graphics::GLState* state = scene != nullptr ? scene->glState() : nullptr;
    if (renderer == nullptr || state == nullptr || !state->entryPointsComplete() || !skin_) return;
    const std::uint32_t start = os::getTickCount();
    clearGLSceneOnce();
    // One load serves all the records, because each building's vertices are taken relative to the
    // same perspective_.eye.
    perspective_.loadGLMatrices(state->functions());
    for (const TiltedPolygon& record : tiltedPolygons_) drawExtrudedPolygon(record, *state);
    RenderCounters::add(RenderCounters::k3DBuildingsTime, os::getTickCount() - start);
}

// Works in one pass over the rings: each point becomes a roof vertex in meshVertices_, and each
// pair of neighbours is tried as a wall at once. The roof and its outlines then reuse that array,
// so its order must match the order of record.points.
void MapRenderContext::drawExtrudedPolygon(const TiltedPolygon& record, const graphics::GLState& state) {
    if (!skin_ || record.points == nullptr || record.rings == nullptr) return;
    const PolygonStyleBand* band = skin_->polygonBandForView(view_, record.value);
    if (band == nullptr) return;
    const graphics::GLFunctionTable& gl = state.functions();
    const Color fill = band->fillColor;
    BuildingWallLight light;
    light.wall = band->color5 != 0 ? band->color5 : fill;
    light.ambient = skin_->colour(kColourLightAmbient);
    light.diffuse = skin_->colour(kColourLightDiffuse);
    light.lightX = state.lightPosition()[0];
    light.lightY = state.lightPosition()[1];
    light.xScale = perspective_.xScale;
    light.rotationCos = view_.rotationCos;
    light.rotationSin = view_.rotationSin;
    StripBuilder* strips = meshStrips_.get();
    const bool wallOutlines = band->color3 != 0 && strips != nullptr;
    const bool roofOutlines = band->color4 != 0 && strips != nullptr;
    const Color wallOutline = wallOutlines ? buildingBlendOver(band->color3, light.wall) : 0;
    const Color roofOutline = roofOutlines ? buildingBlendOver(band->color4, fill) : 0;

    // Everything relative to the eye.
    const os::Point3& eye = perspective_.eye;
    const std::int32_t roofZ = buildingLow32(std::int64_t{record.floors} * heightUnit() - eye.z);
    const std::int32_t groundZ = buildingLow32(-std::int64_t{eye.z});
    // fitTopRow is in pixels, while the screen points compared with it are 24.8.
    const std::int64_t lowestRow = std::int64_t{view_.fitTopRow} * 256;
    std::uint32_t& triangles = RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount);
    // Remembered to tell afterwards whether this building drew a wall; the counter itself runs on
    // across buildings.
    const std::uint32_t trianglesBefore = triangles;

    // The wall under the roof edge a-b (screen sa to sb), when it faces the
    // camera and lies below the top of the ground.
    const auto drawWall = [&](const os::Point3& a, const os::Point3& b, const os::Point& sa,
                              const os::Point& sb) {
        // Rings are expected to run so that walls facing the camera go right to left on screen. An
        // edge with equal x is kept here and left to the length test below.
        if (sb.x > sa.x) return false;
        const std::int64_t rise = std::int64_t{sb.y} - sa.y;
        if (sb.x == sa.x && (rise < 0 ? -rise : rise) < kShortestUprightEdge) return false;
        // Judged by the middle of the edge, so a wall that crosses the row is kept when its
        // midpoint lies below it.
        if ((std::int64_t{sa.y} + sb.y) / 2 <= lowestRow) return false;
        buildingGLColour(gl, buildingShadeWall(light, a, b));
        const graphics::GLfixed quad[12] = {a.x, a.y, a.z,     b.x, b.y, b.z,
                                            b.x, b.y, groundZ, a.x, a.y, groundZ};
        // The fan starts at the roof over b: roof b, ground b, ground a, then roof b, ground a,
        // roof a. GL reads the local quad during the draw call, so it need not outlive it.
        static constexpr std::uint16_t kFan[4] = {1, 2, 3, 0};
        gl.glVertexPointer(3, graphics::gl::kFixed, 0, quad);
        gl.glDrawElements(kWallTriangleFan, 4, graphics::gl::kUnsignedShort, kFan);
        triangles += 2;
        return true;
    };
    // Called only when wallOutlines is set, which also guarantees that strips is not null.
    const auto uprightEdge = [&](const os::Point3& roof) {
        strips->addSegment(roof, os::Point3{roof.x, roof.y, groundZ});
    };

    meshVertices_.resize(0);
    if (wallOutlines) strips->beginStrip(wallOutline, false);
    const os::Point* in = record.points;
    // A zero length ends the ring list. The step moves the point pointer by the current ring's
    // length before going on to the next, and it also runs after a continue.
    for (const std::uint16_t* ring = record.rings; *ring != 0; in += *ring, ++ring) {
        const std::uint32_t length = *ring;
        // Where this ring starts in the shared vertex array. The array grows for the whole ring
        // before any reference into it is taken, so those references stay valid in the loop.
        const std::uint32_t base = meshVertices_.size();
        // A vertex array that cannot grow ends the building's walls.
        if (!meshVertices_.reserveMore(length) || !meshVertices_.resize(base + length)) break;
        os::Point firstScreen;
        os::Point previousScreen;
        bool previousDrawn = false;
        bool firstDrawn = false;
        for (std::uint32_t j = 0; j < length; ++j) {
            os::Point screen;
            view_.mapToScreenPoint(in[j], screen);
            os::Point3& vertex = meshVertices_[base + j];
            vertex = os::Point3{buildingLow32(std::int64_t{in[j].x} - eye.x),
                                buildingLow32(std::int64_t{in[j].y} - eye.y), roofZ};
            if (j == 0) {
                firstScreen = previousScreen = screen;
                continue;
            }
            const os::Point3& before = meshVertices_[base + j - 1];
            const bool drawn = drawWall(before, vertex, previousScreen, screen);
            if (drawn && wallOutlines) {
                // Neighbouring walls share an upright edge. The left-hand one is added only if the
                // wall before did not already add it.
                if (!previousDrawn) uprightEdge(before);
                uprightEdge(vertex);
            }
            // Kept for the closing wall, which ends at the vertex where the first wall began.
            if (j == 1) firstDrawn = drawn;
            previousDrawn = drawn;
            previousScreen = screen;
        }
        if (length < 2) continue;
        // The closing wall, from the ring's last point back to its first.
        const os::Point3& lastVertex = meshVertices_[base + length - 1];
        const os::Point3& firstVertex = meshVertices_[base];
        if (drawWall(lastVertex, firstVertex, previousScreen, firstScreen) && wallOutlines) {
            // Here previousDrawn tells of the wall that ended at the last vertex. On a four-point
            // ring where only the first and closing walls are drawn, the first adds the edges at
            // points 0 and 1, and the closing one adds only point 3.
            if (!previousDrawn) uprightEdge(lastVertex);
            if (!firstDrawn) uprightEdge(firstVertex);
        }
    }
    // Closed before the early return below, so the strip is also ended when no wall was drawn; an
    // empty one is dropped by the builder.
    if (wallOutlines) strips->endStrip();
    if (triangles == trianglesBefore) return;

    // The roof, unless its vertex numbers point past the building's points.
    if (const std::uint16_t* roof = record.roofTriangles) {
        // The first entry is the number of indices and the indices follow it, as in {6, 0, 1, 2,
        // 0, 2, 3} for a square. They count through the points of all rings together.
        const std::uint16_t n = roof[0];
        bool inside = true;
        // The whole list is checked before drawing, since GL would read past the array for an
        // index too large. This matters when the ring loop stopped early and left fewer vertices.
        for (std::uint32_t k = 1; k <= n && inside; ++k) inside = roof[k] < meshVertices_.size();
        if (inside && n != 0) {
            buildingGLColour(gl, fill);
            gl.glVertexPointer(3, graphics::gl::kFixed, 0, meshVertices_.data());
            gl.glDrawElements(graphics::gl::kTriangles, n, graphics::gl::kUnsignedShort, roof + 1);
            triangles += n;
        }
    }
    if (roofOutlines) {
        // Each ring its own loop.
        std::uint32_t at = 0;
        // The size test stops at the first ring whose vertices were not built.
        for (const std::uint16_t* ring = record.rings; *ring != 0 && at + *ring <= meshVertices_.size();
             at += *ring, ++ring) {
            strips->beginStrip(roofOutline, true);
            strips->addPoints(meshVertices_.data() + at, *ring);
            strips->endStrip();
        }
    }
}

}  // namespace render
