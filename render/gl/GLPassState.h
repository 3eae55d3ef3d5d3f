// The fixed-function GL state of the 3D map's batch kinds.  The batches of
// a tilted frame are drawn kind by kind (0 to 12) and, within a kind, style
// by style; each kind has one GLPassState that switches the state before and
// after its pass, before and after each style and around the outlines and
// see-through faces, and that issues the draw call of a buffer.  The
// renderer owns one table of them.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/display/gl/GLFunctionTable.h"

namespace graphics {
class GLState;
}  // namespace graphics

namespace render {

class GLMapRenderer;
class MapRenderContext;

// The style of the objects a buffer holds, as the pass states read it.
struct MapDrawingStyle {
    // Bits of flags.
    static constexpr std::uint16_t kKeepCulling = 0x04;
    static constexpr std::uint16_t kLit = 0x08;
    // The blend kind that blends.
    static constexpr std::uint8_t kBlendKind = 10;

    std::int16_t typeCode = 0;
    std::uint16_t flags = 0;
    // Values of 13 and above count as 0.
    std::uint8_t blendKind = 0;
    // The packed texture kind (map::PackedStyle16's value).
    std::uint16_t packedTexture = 0;
    // 1 point styles, 2 area and line styles, 4 models.
    std::uint8_t category = 0;
};

// The arrays of one draw call.  With array and index buffers the pointers
// are byte offsets into them (as GL takes them); with 0 they point into
// client memory.
struct BatchArrays {
    // Bits of vertexFormat: which arrays are given.
    static constexpr std::uint32_t kPositions = 0x1;
    static constexpr std::uint32_t kNormals = 0x2;
    static constexpr std::uint32_t kTexCoords = 0x4;
    static constexpr std::uint32_t kColours = 0x8;

    std::uint32_t vertexFormat = 0;
    graphics::GLuint arrayBuffer = 0;
    graphics::GLuint indexBuffer = 0;
    // Three 16.16 values a vertex.
    const void* positions = nullptr;
    // Three signed bytes a vertex, normalStride bytes apart (0: packed).
    const void* normals = nullptr;
    std::int32_t normalStride = 0;
    // Four bytes (red, green, blue, alpha) a vertex.
    const void* colours = nullptr;
    // Two 16.16 values a vertex.
    const void* texCoords = nullptr;
    // 16-bit; without them the vertices are drawn in their order.
    const void* indices = nullptr;
    std::int32_t indexCount = 0;
    std::int32_t vertexCount = 0;
};

class GLPassState {
public:
    // The GL state outlives the pass state; so does the renderer, whose fog
    // flag and depth-offset projection the pass states use.
    GLPassState(std::int32_t kind, graphics::GLState& glState, GLMapRenderer& renderer);
    virtual ~GLPassState() = default;
    GLPassState(const GLPassState&) = delete;
    GLPassState& operator=(const GLPassState&) = delete;

    // The pass of the kind: depthTested draws only where something nearer
    // was drawn already (the see-through pass).
    virtual void beginPass(const MapRenderContext& ctx, bool depthTested);
    virtual void endPass(const MapRenderContext& ctx, bool depthTested);
    // One style of the pass, in pairs with the same style: the colour (red
    // in its low byte, alpha in its top byte), a texture or -1.  textured:
    // the colour is the primary colour and the texture gives alpha only.
    virtual void beginStyle(const MapRenderContext& ctx, const MapDrawingStyle& style, bool textured,
                            std::uint32_t colour, std::int32_t textureId);
    virtual void endStyle(const MapRenderContext& ctx, const MapDrawingStyle& style);
    // Around the outlines and see-through faces of kinds 2, 7 and 8: no
    // depth writes.
    virtual void beforeTranslucent();
    virtual void afterTranslucent();

    // Draws the indexed triangles (lines for kind 10) of the arrays, or
    // without indices their vertices in order, with a client array enabled
    // for each array given and disabled again after.  Answers the
    // primitives drawn; nothing without positions or a count.
    std::int32_t draw(const BatchArrays& arrays) const;

    std::int32_t kind() const { return kind_; }
    bool blended() const { return blended_; }
    bool fogged() const { return fogged_; }
    // Models (kind 4) and their see-through copies (kind 11).
    bool isModel() const { return kind_ == 4 || kind_ == 11; }
    // The kinds that may draw a buffer shaded: in its style's colour, its
    // texture giving only alpha.  They are the fogged kinds, whose faces
    // turn flat-shaded under fog; the draw state decides per buffer.
    bool shades() const { return fogged_; }

    // The alpha reference of the alpha test, 0.425 in 16.16.
    static constexpr graphics::GLfixed kAlphaReference = 27852;
    // The line width after a kind-10 pass, 2.0 in 16.16.
    static constexpr graphics::GLfixed kRestingLineWidth = 131072;
    // The depth bias of kind 10's lines (16.16 on the projection's depth
    // term).
    static constexpr std::int32_t kLineDepthBias = 128;

private:
    void setTextureCombiner(bool modulated) const;
    void texParameter(graphics::GLenum name, graphics::GLint value) const;
    void texEnv(graphics::GLenum name, graphics::GLint value) const;
    bool hasStencil() const;
    // The context's model matrix over the model-view, for the passes that
    // take it (2, 4, 6, 7 and 8); endPass pops only what beginPass pushed.
    void pushModelMatrix(const MapRenderContext& ctx);
    void popModelMatrix();

    std::int32_t kind_;
    bool blended_;
    bool fogged_;
    bool fogOn_ = false;
    bool textured_ = false;
    bool textureBound_ = false;
    bool blendOn_ = false;
    bool modelPushed_ = false;
    graphics::GLState& glState_;
    const graphics::GLFunctionTable& gl_;
    GLMapRenderer& renderer_;
};

// One pass state per batch kind, index = kind.
class PassStateTable {
public:
    explicit PassStateTable(std::uint32_t count) : count_(count) {}
    virtual ~PassStateTable();
    PassStateTable(const PassStateTable&) = delete;
    PassStateTable& operator=(const PassStateTable&) = delete;

    // Makes every entry with create(); false when memory ran out (the
    // entries made so far stay).
    bool fill();
    // Null past the entries.
    GLPassState* at(std::int32_t kind) const {
        return kind >= 0 && static_cast<std::uint32_t>(kind) < items_.size() ? items_[kind] : nullptr;
    }
    std::uint32_t size() const { return items_.size(); }

protected:
    virtual GLPassState* create(std::int32_t kind) = 0;

private:
    std::uint32_t count_;
    os::Vector<GLPassState*> items_;
};

// The texture tests on a style of both style operations.
namespace passstyle {
// A packed texture kind whose S coordinate is never clamped.
bool clamplessS(std::uint16_t packed);
// Category 2, type 1029.
bool roadSheet(const MapDrawingStyle& style);
// Category 2, types 1025, 1026, 1032 to 1035: textures of premultiplied
// alpha.
bool premultiplied(const MapDrawingStyle& style);
}  // namespace passstyle

}  // namespace render
