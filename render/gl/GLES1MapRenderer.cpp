/*
 * Drives OpenGL ES 1.1 fixed-point state for the map. At the start of a scene prepare() turns the
 * skin, the view and the caller's flags into light colours and fog values held in members, and
 * setupSceneState() sends these to GL with the frame's matrices. Matrix, winding and clear calls
 * go straight through and keep no state here, while batch drawing is handed to GLBatchDrawing,
 * which is given this renderer. One shared instance is made over the current scene's GL state by
 * create() and stays until destroyInstance().
 */
#include "render/gl/GLES1MapRenderer.h"

#include <cmath>
#include <memory>
#include <new>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "render/context/FrameProjection.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/gl/GLBatchDrawing.h"
#include "render/gl/GLPassState.h"

namespace render {

namespace {

namespace gl = graphics::gl;
using graphics::GLenum;
using graphics::GLfixed;

constexpr GLenum kRendererCw = 0x0900;
constexpr GLenum kRendererCcw = 0x0901;
constexpr GLenum kRendererLightModelAmbient = 0x0B53;
constexpr GLenum kRendererDiffuse = 0x1201;
constexpr GLenum kRendererFogMode = 0x0B65;
constexpr GLenum kRendererFogColor = 0x0B66;
constexpr GLenum kRendererFogStart = 0x0B63;
constexpr GLenum kRendererFogEnd = 0x0B64;
constexpr GLenum kRendererLinear = 0x2601;
// The skin's colours of the 3D light.
constexpr std::int32_t kRendererLightAmbientColour = 67;
constexpr std::int32_t kRendererLightDiffuseColour = 68;
constexpr std::int32_t kRendererTopDownTilt = 90;

// The renderer create() made, deleted by destroyInstance().
std::unique_ptr<GLMapRenderer>& createdMapRenderer() {
    static std::unique_ptr<GLMapRenderer> renderer;
    return renderer;
}

// A light colour byte as 16.16: byte / 256.
GLfixed rendererLightComponent(std::uint32_t byte) { return static_cast<GLfixed>((byte & 0xFF) << 8); }
// A fog or clear colour byte as 16.16: byte / 255.
GLfixed rendererFogComponent(std::uint32_t byte) { return static_cast<GLfixed>((byte & 0xFF) * 65536 / 255); }

// A distance in world units as 16.16, held within GL's fixed range.
GLfixed rendererFogDistance(float distance, std::int32_t percent) {
    // Worked in double because a float's 24 significant bits are too few for a full 16.16 value. A
    // distance of 300 at 40 percent is 120 units, which gives 7864320; from 32768 units up the
    // result is held at the largest value.
    const double v = static_cast<double>(distance) * percent * 0.01 * 65536.0;
    // Only NaN differs from itself; it has to go before the cast, which is undefined for it.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return static_cast<GLfixed>(-0x7FFFFFFF - 1);
    return static_cast<GLfixed>(v);
}

class RendererPassStates final : public PassStateTable {
public:
    RendererPassStates(graphics::GLState& glState, GLMapRenderer& renderer)
        : PassStateTable(GLMapRenderer::kBatchKinds), glState_(glState), renderer_(renderer) {}

protected:
    GLPassState* create(std::int32_t kind) override {
        return new (std::nothrow) GLPassState(kind, glState_, renderer_);
    }

private:
    graphics::GLState& glState_;
    GLMapRenderer& renderer_;
};

}  // namespace

// The two helpers are made in the body because they take *this: they are declared ahead of
// glState_ and gl_, so in the initialiser list they would get a renderer whose references are not
// bound yet.
GLES1MapRenderer::GLES1MapRenderer(graphics::GLState& glState) : glState_(glState), gl_(glState.functions()) {
    batchKinds_.reset(new (std::nothrow) RendererPassStates(glState, *this));
    // Runs on the finished table, since a virtual create() called from the base constructor would
    // not reach the override.
    if (batchKinds_) batchKinds_->fill();
    batches_.reset(new (std::nothrow) GLBatchDrawing(*this));
}

void GLES1MapRenderer::setupSceneState(MapRenderContext& ctx, const std::uint32_t* flags) {
    setupSceneState(static_cast<const MapRenderContext&>(ctx), flags != nullptr ? flags[0] : 0);
}

void GLES1MapRenderer::drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) {
    if (batches_) batches_->drawSets(items, count, ctx);
}

void GLES1MapRenderer::drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count,
                                      MapRenderContext& ctx) {
    if (batches_) batches_->drawSeeThrough(items, count, ctx);
}

// Defined here, where the helper types are complete, as the header only declares them. batches_ is
// destroyed before batchKinds_, in reverse order of declaration.
GLES1MapRenderer::~GLES1MapRenderer() = default;

GLPassState* GLES1MapRenderer::batchKind(std::int32_t kind) const {
    return batchKinds_ ? batchKinds_->at(kind) : nullptr;
}

void GLES1MapRenderer::prepare(const MapRenderContext& ctx, std::uint32_t flags) {
    const Skin* skin = ctx.skin();
    // Read ahead of the fog exits so that a frame without fog still gets its light; no skin gives
    // black.
    ambient_ = skin != nullptr ? skin->colour(kRendererLightAmbientColour) : 0;
    diffuse_ = skin != nullptr ? skin->colour(kRendererLightDiffuseColour) : 0;
    fogEnabled_ = false;
    const MapViewport& view = ctx.view();
    // This exit leaves the percentages and colour of an earlier frame in the members, so
    // fogEnabled_ alone tells whether they apply.
    if ((flags & kNoFog) != 0 || view.tiltInUse == kRendererTopDownTilt) return;
    // A skin without fog steps gives no fog (not a fog from 0 to 0).
    if (skin == nullptr || skin->fogSteps().isEmpty()) {
        fogNearPercent_ = fogFarPercent_ = -1;
        return;
    }
    graphics::Color colour = 0;
    std::int32_t value = 0;
    skin->fogAt(view.scale, fogNearPercent_, fogFarPercent_, colour, value);
    fogColour_ = colour;
    // Both ends are needed: 40 with -1 gives no fog.
    fogEnabled_ = fogNearPercent_ != -1 && fogFarPercent_ != -1;
}

void GLES1MapRenderer::setupSceneState(const MapRenderContext& ctx, std::uint32_t flags) {
    prepare(ctx, flags);
    const FramePerspective& p = ctx.perspective();
    // Model-view is loaded second and so is the current matrix mode when the setup returns.
    matrixMode(0);
    loadMatrix(p.projection);
    matrixMode(1);
    loadMatrix(p.modelView);
    gl_.glDisable(gl::kBlend);
    gl_.glEnable(gl::kCullFace);
    gl_.glFrontFace(kRendererCw);
    // Red comes from the low byte: 0x20 becomes 0x2000, or 0.125. A byte of 255 gives 0xFF00, just
    // under 1.0, unlike the fog colour, where 255 gives exactly 1.0.
    const GLfixed ambient[4] = {rendererLightComponent(ambient_), rendererLightComponent(ambient_ >> 8),
                                rendererLightComponent(ambient_ >> 16), 0x10000};
    gl_.glLightModelxv(kRendererLightModelAmbient, ambient);
    // The light is made ready while lighting as a whole stays off, so a single enable of kLighting
    // brings it in.
    gl_.glDisable(gl::kLighting);
    gl_.glEnable(gl::kLight0);
    const GLfixed diffuse[4] = {rendererLightComponent(diffuse_), rendererLightComponent(diffuse_ >> 8),
                                rendererLightComponent(diffuse_ >> 16), 0x10000};
    gl_.glLightxv(gl::kLight0, kRendererDiffuse, diffuse);
    gl_.glEnable(gl::kColorMaterial);
    gl_.glEnable(gl::kDepthTest);
    gl_.glTexEnvx(gl::kTextureEnv, gl::kTextureEnvMode, gl::kModulate);
    // From here only the fog's parameters are set; GL's fog itself is not enabled, and
    // fogEnabled() tells whether they are valid.
    if (!fogEnabled_) return;
    gl_.glFogx(kRendererFogMode, kRendererLinear);
    const GLfixed fog[4] = {rendererFogComponent(fogColour_), rendererFogComponent(fogColour_ >> 8),
                            rendererFogComponent(fogColour_ >> 16), 0x10000};
    gl_.glFogxv(kRendererFogColor, fog);
    gl_.glFogx(kRendererFogStart, rendererFogDistance(p.farDistance, fogNearPercent_));
    gl_.glFogx(kRendererFogEnd, rendererFogDistance(p.farDistance, fogFarPercent_));
}

// Turns lighting off too, in case it was enabled since the setup. Matrices, winding, light colours
// and fog parameters stay as they are.
void GLES1MapRenderer::resetSceneState() {
    gl_.glDisable(gl::kLighting);
    gl_.glDisable(gl::kLight0);
    gl_.glDisable(gl::kCullFace);
    gl_.glDisable(gl::kColorMaterial);
    gl_.glDisable(gl::kDepthTest);
}

// Any kind but 0 and 2 means model-view, -1 included.
void GLES1MapRenderer::matrixMode(std::int32_t kind) {
    gl_.glMatrixMode(kind == 0 ? gl::kProjection : kind == 2 ? gl::kTexture : gl::kModelview);
}

void GLES1MapRenderer::loadMatrix(const std::int32_t* matrix) {
    if (matrix != nullptr) {
        gl_.glLoadMatrixx(matrix);
    } else {
        gl_.glLoadIdentity();
    }
}

void GLES1MapRenderer::pushMatrix() { gl_.glPushMatrix(); }

void GLES1MapRenderer::pushAndLoadMatrix(const std::int32_t* matrix) {
    gl_.glPushMatrix();
    loadMatrix(matrix);
}

void GLES1MapRenderer::popMatrix() { gl_.glPopMatrix(); }

void GLES1MapRenderer::translate(std::int32_t x, std::int32_t y, std::int32_t z) {
    gl_.glTranslatex(x, y, z);
}

void GLES1MapRenderer::rotate(std::int32_t angle, std::int32_t x, std::int32_t y, std::int32_t z) {
    gl_.glRotatex(angle, x, y, z);
}

void GLES1MapRenderer::scale(std::int32_t x, std::int32_t y, std::int32_t z) { gl_.glScalex(x, y, z); }

void GLES1MapRenderer::orthoFloat(float left, float right, float bottom, float top, float zNear, float zFar) {
    gl_.glOrthof(left, right, bottom, top, zNear, zFar);
}

void GLES1MapRenderer::orthoFixed(std::int32_t left, std::int32_t right, std::int32_t bottom,
                                  std::int32_t top, std::int32_t zNear, std::int32_t zFar) {
    gl_.glOrthox(left, right, bottom, top, zNear, zFar);
}

// Moves element 10, the factor of eye depth in the column-major projection, in a local copy. Needs
// endDepthOffset() to restore the pushed matrix, and leaves projection as the current mode.
void GLES1MapRenderer::beginDepthOffset(const MapRenderContext& ctx, std::int32_t offset) {
    gl_.glMatrixMode(gl::kProjection);
    gl_.glPushMatrix();
    const FramePerspective& p = ctx.perspective();
    std::int32_t matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = p.projectionCopy[i];
    // Wraps as the 32-bit sum would, without overflowing.
    matrix[10] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.projection[10]) +
                                           static_cast<std::uint32_t>(offset));
    gl_.glLoadMatrixx(matrix);
}

// Selects projection again because drawing in between may have changed the mode, and the pop would
// then hit another stack. Projection is still current on return.
void GLES1MapRenderer::endDepthOffset() {
    gl_.glMatrixMode(gl::kProjection);
    gl_.glPopMatrix();
}

void GLES1MapRenderer::setReversedWinding() { gl_.glFrontFace(kRendererCcw); }

void GLES1MapRenderer::setNormalWinding() { gl_.glFrontFace(kRendererCw); }

void GLES1MapRenderer::clear(std::uint32_t colour, bool withDepth) { glState_.clear(colour, withDepth); }

GLMapRenderer* GLMapRenderer::create() {
    if (GLMapRenderer* installed = instance()) return installed;
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    graphics::GLState* state = scene != nullptr ? scene->glState() : nullptr;
    if (state == nullptr || !state->entryPointsComplete()) return nullptr;
    std::unique_ptr<GLMapRenderer>& created = createdMapRenderer();
    created.reset(new (std::nothrow) GLES1MapRenderer(*state));
    install(created.get());
    return created.get();
}

void GLMapRenderer::destroyInstance() {
    // Moved into a local so that the instance is already uninstalled when the renderer is deleted
    // at the end of the scope. A second call moves out null and deletes nothing.
    const std::unique_ptr<GLMapRenderer> created = std::move(createdMapRenderer());
    install(nullptr);
}

}  // namespace render
