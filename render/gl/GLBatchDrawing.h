// How the GL map renderer draws the 3D batches of a frame, kind by kind:
// each buffer at its origin (the model-view moved there), with its style's
// colour and texture, in the strategy of its kind (areas sorted by style
// with their see-through faces and outlines, models twice in the tilted
// view, shadows flattened onto the ground), and the see-through pass of the
// routes after every kind.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/gl/Batch3D.h"

namespace render {

class GLMapRenderer;
class GLPassState;
class MapRenderContext;
class MapViewport;
struct BatchArrays;

// Where the 3D batches take the colour of area type 1030 from: the map
// screen's colour for the view.  The screen installs it; without one the
// type's area style colour serves.
class Area1030ColourSource {
public:
    virtual ~Area1030ColourSource() = default;
    virtual std::uint32_t colourFor(const MapViewport& view) = 0;

    // Not owned; null uninstalls.
    static void install(Area1030ColourSource* source);
    static Area1030ColourSource* installed();

protected:
    Area1030ColourSource() = default;
    Area1030ColourSource(const Area1030ColourSource&) = default;
    Area1030ColourSource& operator=(const Area1030ColourSource&) = default;
};

// Moves the model-view matrix to the origin of each buffer drawn.
class BatchPass {
public:
    enum class Origin { kUntextured, kTextured, kFlattened };

    BatchPass(GLMapRenderer& renderer, const MapRenderContext& ctx, std::int32_t kind, bool modelHandler,
              bool seeThrough);

    // The model-view for a buffer at the origin (map units), moved by a
    // turn of longitude next to the frame's clip rectangle when it lies
    // across the antimeridian (not on the globe).
    void setOrigin(const os::Point3& origin, Origin variant);
    // The pass's matrix unmoved, and no origin cached.
    void resetOrigin();

    const os::Point3& eye() const { return eye_; }
    bool transparentSeen = false;

private:
    void load(const std::int32_t* matrix);

    GLMapRenderer& renderer_;
    const MapRenderContext& ctx_;
    bool globe_ = false;
    os::Point3 eye_;
    os::Point3 cached_{0, 0, 0};
    bool hasCached_ = false;
    std::int32_t xScale_ = 0x10000;
    std::int32_t modelView_[16];
};

// The arrays of a buffer's GL buffer as one draw call takes them; false
// when it holds nothing to draw from client memory, or an index past its
// vertices.
bool batchArraysOf(const Batch3DBuffer& buffer, BatchArrays& out);

class GLBatchDrawing {
public:
    explicit GLBatchDrawing(GLMapRenderer& renderer) : renderer_(renderer) {}

    void drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx);
    void drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx);

    // Outline modes of a buffer: its runs, and the outline pass after them
    // (which draws outlined buffers in their style colour, shaded by layer).
    static constexpr std::int32_t kRunMode = 0;
    static constexpr std::int32_t kOutlineMode = 1;

    // The colours a buffer is drawn in (red in the low byte, alpha in the
    // top byte), from the frame's skin; white without one.
    // Its style's colour: the 3D model style of a point type (kind 1), the
    // area or line style of kind 2 (type 1030 from the installed colour
    // source), "DefaultModelsColor" for models (kind 4); for kind 0 by the
    // class in the flags' high byte: walls (3) the area style's third
    // colour when it has one, edge lines (10) "HouseEdgeColor" (half as
    // opaque for the upright ones, which carry the transparent flag), other
    // classes the area or line style.
    static std::uint32_t styleColour(const Batch3DBuffer& buffer, MapRenderContext& ctx);
    // Mode 0: the area style's outline colour when it shows, else the
    // skin's "OutlineColor"; mode 1: the style colour, for full-form styles
    // of layers 0 and 1 darkened by layer (levels -4 and -2), one step less
    // for transparent buffers.
    static std::uint32_t outlineColour(const Batch3DBuffer& buffer, MapRenderContext& ctx, std::int32_t mode);
    // The colour of the type's 3D model style.
    static std::uint32_t modelColour(const Batch3DBuffer& buffer, MapRenderContext& ctx);

private:
    struct Listed {
        Batch3D* batch;
        Batch3DBuffer* buffer;
        const os::Point3* origin;
        std::uint8_t cached;
    };
    // Which buffers drawKindPass draws.
    static constexpr std::int32_t kAll = 0;
    static constexpr std::int32_t kModelsOnly = 1;
    static constexpr std::int32_t kOthersOnly = 2;
    // Every buffer, at the untextured origin.
    static constexpr std::int32_t kUntexturedAll = 3;

    void setListedOrigin(const Listed& listed, BatchPass& pass);

    void drawBuffer(Batch3D& batch, Batch3DBuffer& buffer, GLPassState& handler, MapRenderContext& ctx,
                    std::int32_t outlineMode, bool seeThrough, bool shadow);
    void drawKindPass(const Batch3DDrawItem& item, BatchPass& pass, GLPassState& handler,
                      MapRenderContext& ctx, std::int32_t selectKinds);
    void drawModels(const Batch3DDrawItem* items, std::uint32_t count, BatchPass& pass, GLPassState& handler,
                    MapRenderContext& ctx);
    void drawAreas(const Batch3DDrawItem* items, std::uint32_t count, BatchPass& pass, GLPassState& handler,
                   MapRenderContext& ctx);
    void drawShadows(BatchPass& pass, MapRenderContext& ctx);
    std::uint32_t drawRun(std::uint32_t start, std::uint32_t end, BatchPass& pass, GLPassState& handler,
                          MapRenderContext& ctx);
    void drawOutlines(std::uint32_t start, std::uint32_t end, BatchPass& pass, GLPassState& handler,
                      MapRenderContext& ctx);
    void drawTransparent(std::uint32_t start, std::uint32_t end, BatchPass& pass, GLPassState& handler,
                         MapRenderContext& ctx);
    // The texture of a textured buffer, or -1: models without colours of
    // their own from the GL texture cache by their type (the cache's id),
    // other buffers from the draw state's style textures.
    static std::int32_t textureOf(Batch3D& batch, const Batch3DBuffer& buffer);

    GLMapRenderer& renderer_;
    // The frame's buffer list of one area kind, emptied after each use.
    os::Vector<Listed> list_;
};

}  // namespace render
