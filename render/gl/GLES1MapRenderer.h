// The program's map renderer over OpenGL ES 1.1 (fixed point): every call
// goes through the function table of the GL state it was made over.
#pragma once

#include <cstdint>
#include <memory>

#include "render/draw/GLMapRenderer.h"
#include "render/gl/Batch3D.h"

namespace graphics {
class GLState;
struct GLFunctionTable;
}  // namespace graphics

namespace render {

class GLBatchDrawing;
class PassStateTable;

// Also the draw state's renderer of the 3D batches (Batch3DRenderer).
class GLES1MapRenderer : public GLMapRenderer, public Batch3DRenderer {
public:
    // The state outlives the renderer.  The pass states of the 13 kinds are
    // made here; a kind whose pass state could not be allocated has none.
    explicit GLES1MapRenderer(graphics::GLState& glState);
    ~GLES1MapRenderer() override;

    void setupSceneState(const MapRenderContext& ctx, std::uint32_t flags) override;
    void resetSceneState() override;
    void matrixMode(std::int32_t kind) override;
    void loadMatrix(const std::int32_t* matrix) override;
    void pushMatrix() override;
    void pushAndLoadMatrix(const std::int32_t* matrix) override;
    void popMatrix() override;
    void translate(std::int32_t x, std::int32_t y, std::int32_t z) override;
    void rotate(std::int32_t angle, std::int32_t x, std::int32_t y, std::int32_t z) override;
    void scale(std::int32_t x, std::int32_t y, std::int32_t z) override;
    void orthoFloat(float left, float right, float bottom, float top, float zNear, float zFar) override;
    void orthoFixed(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top,
                    std::int32_t zNear, std::int32_t zFar) override;
    void beginDepthOffset(const MapRenderContext& ctx, std::int32_t offset) override;
    void endDepthOffset() override;
    void setReversedWinding() override;
    void setNormalWinding() override;
    void clear(std::uint32_t colour, bool withDepth) override;
    GLPassState* batchKind(std::int32_t kind) const override;
    bool fogEnabled() const override { return fogEnabled_; }

    // --- Batch3DRenderer ------------------------------------------------------------------
    // The scene state with the draw state's flags word (the first word).
    void setupSceneState(MapRenderContext& ctx, const std::uint32_t* flags) override;
    void resetSceneState(std::int32_t) override { resetSceneState(); }
    void drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) override;
    void drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) override;

    // What the last setupSceneState read from the skin: the light colours
    // (red in the low byte), the fog percentages (-1 for none) and colour.
    std::uint32_t ambient() const { return ambient_; }
    std::uint32_t diffuse() const { return diffuse_; }
    std::int32_t fogNearPercent() const { return fogNearPercent_; }
    std::int32_t fogFarPercent() const { return fogFarPercent_; }
    std::uint32_t fogColour() const { return fogColour_; }

    graphics::GLState& glState() const { return glState_; }

private:
    // Light colours and fog of the frame.
    void prepare(const MapRenderContext& ctx, std::uint32_t flags);

    std::unique_ptr<PassStateTable> batchKinds_;
    std::unique_ptr<GLBatchDrawing> batches_;
    bool fogEnabled_ = false;
    std::uint32_t ambient_ = 0;
    std::uint32_t diffuse_ = 0;
    std::int32_t fogNearPercent_ = -1;
    std::int32_t fogFarPercent_ = -1;
    std::uint32_t fogColour_ = 0;
    graphics::GLState& glState_;
    const graphics::GLFunctionTable& gl_;
};

}  // namespace render
