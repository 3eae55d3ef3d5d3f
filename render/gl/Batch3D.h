// The GL vertex buffers of the 3D view, grouped by batch kind and style.
// While the maps are decoded, the draw state appends each 3D object's
// vertices, normals, colours, texture coordinates and triangles to the
// buffer of its style key in the batch of its kind; at the end of the
// frame the GL renderer draws the batches together.
//
// A buffer keeps its arrays in a pooled mesh of the GL state (its "GL
// buffer"); the buffer record itself outlives the mesh, so a style key
// keeps its place frame after frame while the vertex storage goes back to
// the pool after each drawing.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace graphics {
class GLState;
class Mesh;
}  // namespace graphics

namespace os {
class GeometryBuffer;
}  // namespace os

namespace render {

class MapDrawStateGL;
class MapRenderContext;

// The fields of a buffer that decide which buffer an object goes into.
struct Batch3DStyleKey {
    // Bits of flags.
    static constexpr std::uint16_t kBufferObject = 0x0001;  // drawn from uploaded GL buffers
    static constexpr std::uint16_t kNoIndices = 0x0002;
    static constexpr std::uint16_t kNormals = 0x0008;
    static constexpr std::uint16_t kTextured = 0x0010;
    static constexpr std::uint16_t kColours = 0x0020;
    static constexpr std::uint16_t kOutlined = 0x0040;
    static constexpr std::uint16_t kTransparent = 0x0080;

    // Values of kind.
    static constexpr std::uint8_t kGeneral = 0;
    static constexpr std::uint8_t kPointStyle = 1;
    static constexpr std::uint8_t kAreaStyle = 2;
    static constexpr std::uint8_t kModel = 4;

    std::uint16_t type = 0;
    // High byte: the object class of kind-0 buffers.
    std::uint16_t flags = 0;
    // The draw state's transform kind around the buffer (0 none, 1..4).
    std::uint16_t transform = 0;
    // A map::PackedStyle16 value.
    std::uint16_t style = 0;
    std::uint8_t extra = 0;
    std::uint8_t kind = kAreaStyle;

    // Kind, type, flags and style equal; styles compared in draw order.
    bool matches(const Batch3DStyleKey& other) const;
};

class Batch3DBuffer {
public:
    // Bits of vertexFormat(), also the arrays of the buffer's GL buffer
    // (os::GeometryBuffer::kShortTriples, kByteTriples, kWordPairs, kWords).
    static constexpr std::uint32_t kFormatIndices = 1;
    static constexpr std::uint32_t kFormatNormals = 2;
    static constexpr std::uint32_t kFormatTexCoords = 4;
    static constexpr std::uint32_t kFormatColours = 8;
    // A buffer never holds more vertices than 16-bit indices reach.
    static constexpr std::int32_t kMaxVertices = 0xFFFE;

    explicit Batch3DBuffer(const Batch3DStyleKey& key) : key_(key) {}
    ~Batch3DBuffer();
    Batch3DBuffer(const Batch3DBuffer&) = delete;
    Batch3DBuffer& operator=(const Batch3DBuffer&) = delete;

    const Batch3DStyleKey& key() const { return key_; }
    std::uint16_t type() const { return key_.type; }
    std::uint16_t flags() const { return key_.flags; }
    std::uint16_t transform() const { return key_.transform; }
    std::uint16_t style() const { return key_.style; }
    std::uint8_t kind() const { return key_.kind; }
    bool textured() const { return (key_.flags & Batch3DStyleKey::kTextured) != 0; }
    bool transparent() const { return (key_.flags & Batch3DStyleKey::kTransparent) != 0; }
    bool outlined() const { return (key_.flags & Batch3DStyleKey::kOutlined) != 0; }
    // A textured buffer without a texture loses the textured flag for good,
    // and its GL buffer its texture coordinates.
    void clearTextured();

    // Bit 0: flags bit 1 clear (indices); bit 1: flags bit 3 (normals);
    // bit 2: flags bit 4 (texture coordinates); bit 3: flags bit 5 (colours).
    std::uint32_t vertexFormat() const;

    // Only when it has none: a pooled mesh with room for vertexCount
    // vertices in the arrays of vertexFormat(); count becomes 0.  False
    // when memory ran out (the buffer then has no GL buffer).
    bool ensureGLBuffer(graphics::GLState& gl, std::int32_t vertexCount, bool lines);
    // Gives the mesh back to the pool; count 0.
    void releaseGLBuffer();
    bool hasGLBuffer() const { return mesh_ != nullptr; }
    // The mesh's arrays; null without a GL buffer, or once its storage
    // went into GL objects.  positions: 3 per vertex; shortTriples:
    // indices; byteTriples: 3 normal bytes per vertex; words: 1 colour per
    // vertex (red first in memory); wordPairs: 2 texture coordinates.
    os::GeometryBuffer* vertexData() const;
    graphics::Mesh* mesh() const { return mesh_; }

    // Vertices held.
    std::int32_t count() const { return count_; }
    std::int32_t indexCount() const;
    // Triangles (lines for line buffers) the indices make.
    std::int32_t primitiveCount(bool lines) const;

    // Where the buffer is drawn from, in map units.
    os::Point3 origin;
    std::uint8_t cachedFlag = 0;
    // A matching buffer was passed over when this one was made.
    std::uint8_t reusedFlag = 0;
    // The buffer's position in the frame's buffer list while it is sorted.
    std::uint16_t index = 0;

private:
    friend class Batch3D;

    Batch3DStyleKey key_;
    graphics::GLState* gl_ = nullptr;
    graphics::Mesh* mesh_ = nullptr;
    std::int32_t count_ = 0;
};

// The buffers of one batch kind in a batch set or instance.
class Batch3D {
public:
    static constexpr std::uint32_t kKindCount = 13;
    // Batch kind that draws lines.
    static constexpr std::uint32_t kLineKind = 10;

    Batch3D() = default;
    ~Batch3D() { destroy(); }
    Batch3D(const Batch3D&) = delete;
    Batch3D& operator=(const Batch3D&) = delete;

    // GL state from the draw state (may be null: nothing is ever added).
    void init(std::uint32_t kind, MapDrawStateGL* drawState, graphics::GLState* gl);
    std::uint32_t kind() const { return kind_; }
    MapDrawStateGL* drawState() const { return drawState_; }
    graphics::GLState* glState() const { return gl_; }

    // The buffer index for the key with room for vertexCount more
    // vertices: scanning from the last buffer back, the first of equal key
    // whose count + vertexCount stays within kMaxVertices and whose GL
    // buffer (if any) still holds its storage; otherwise a new buffer.  -1
    // when memory ran out.
    std::int32_t findOrAddBuffer(const Batch3DStyleKey& key, std::int32_t vertexCount);

    // Append n elements to the buffer at index, answering the first new one,
    // or shrink by n.  Null (nothing changed) for an index out of range, a
    // buffer without GL buffer or storage, n of 0, more than kMaxVertices
    // vertices, or no memory.  Positions are x, y, z; normals three bytes;
    // colours one word; texture coordinates two words per vertex.
    std::int32_t* addVertices(std::int32_t index, std::int32_t n);
    void removeVertices(std::int32_t index, std::int32_t n);
    std::int8_t* addNormals(std::int32_t index, std::int32_t n);
    void removeNormals(std::int32_t index, std::int32_t n);
    std::uint32_t* addColours(std::int32_t index, std::int32_t n);
    void removeColours(std::int32_t index, std::int32_t n);
    std::int32_t* addTexCoords(std::int32_t index, std::int32_t n);
    void removeTexCoords(std::int32_t index, std::int32_t n);
    // n indices; firstVertex gets the vertex number the item's indices
    // count from: the vertices already held minus base (the caller's
    // vertices of the item added before).
    std::uint16_t* addIndices(std::int32_t index, std::int32_t n, std::int32_t base,
                              std::int32_t* firstVertex);
    void removeIndices(std::int32_t index, std::int32_t n);
    std::int32_t* lastVertices(std::int32_t index, std::int32_t n);
    std::int32_t* lastTexCoords(std::int32_t index, std::int32_t n);

    std::uint32_t bufferCount() const { return buffers_.size(); }
    Batch3DBuffer* buffer(std::uint32_t index) const {
        return index < buffers_.size() ? buffers_[index] : nullptr;
    }
    // Some buffer holds vertices.
    bool hasItems() const;
    // Every buffer's GL buffer is released and the buffer deleted.
    void clear();
    // Clear, and the vector's storage is freed.
    void destroy();

private:
    Batch3DBuffer* usable(std::int32_t index) const;

    std::uint32_t kind_ = 0;
    MapDrawStateGL* drawState_ = nullptr;
    graphics::GLState* gl_ = nullptr;
    os::Vector<Batch3DBuffer*> buffers_;
};

// One entry of a kind's draw list: a batch, where it is drawn from, and
// whether its buffers keep their GL buffers after drawing (1: an instance's
// batch) or give them back (0: the set's own batch).
struct Batch3DDrawItem {
    Batch3D* batch = nullptr;
    const os::Point3* origin = nullptr;
    std::uint8_t cached = 0;
};

// What the draw state needs of the GL renderer at the end of a frame.  The
// GL map renderer implements it; without one nothing is drawn.
class Batch3DRenderer {
public:
    virtual ~Batch3DRenderer() = default;
    // The scene's GL state for the frame (flags: the draw state's flags
    // word, followed by its two fog words).
    virtual void setupSceneState(MapRenderContext& ctx, const std::uint32_t* flags) = 0;
    virtual void resetSceneState(std::int32_t arg) = 0;
    // Draws the entries of one batch kind (all of the same kind).
    virtual void drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) = 0;
    // The see-through pass of route-like buffers.
    virtual void drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext& ctx) = 0;
};

}  // namespace render
