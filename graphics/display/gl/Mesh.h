// 3D geometry (buildings and the like) as meshes: vertex positions with
// optional normals, colours, texture coordinates and 16-bit indices, drawn
// either straight from client memory or from GL buffer objects into which
// the arrays were uploaded once.  The mesh pool hands out meshes of both
// kinds over pooled vertex arrays.
#pragma once

#include <cstdint>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLFunctionTable.h"

namespace graphics {

class GLState;

// A mesh's arrays, each possibly empty:
//   positions     x, y, z per vertex, 16.16 fixed point
//   shortTriples  indices
//   byteTriples   normals, three signed components per vertex
//   words         colours, bytes red, green, blue, alpha in memory
//   wordPairs     texture coordinates, 16.16
using VertexData = os::GeometryBuffer;

class Mesh : public os::GeometryHolder {
public:
    // Takes ownership of the vertex data.
    Mesh(bool lines, VertexData* vertexData) : os::GeometryHolder(vertexData), lines_(lines) {}

    // Moves the arrays into GL objects.
    virtual void upload() {}
    // Back to what a new mesh of its kind is, without vertex data, for the
    // pool to hand out again.
    virtual void recycle() = 0;
    // Returns the number of primitives drawn.
    virtual std::int32_t draw() = 0;
    // From now on the mesh is drawn without texture coordinates.
    virtual void dropTexCoords() = 0;

    // Null once the arrays went into GL objects.
    VertexData* vertexData() const { return buffer(); }
    bool lines() const { return lines_; }

protected:
    GLenum mode() const { return lines_ ? gl::kLines : gl::kTriangles; }
    std::int32_t primitives(std::uint32_t drawn) const;

private:
    bool lines_;
};

class ClientArrayMesh final : public Mesh {
public:
    ClientArrayMesh(GLState& glState, bool lines, VertexData* vertexData)
        : Mesh(lines, vertexData), glState_(glState) {}

    void recycle() override { normalStride_ = 0; }
    std::int32_t draw() override;
    void dropTexCoords() override;

private:
    std::int32_t normalStride_ = 0;
    GLState& glState_;
};

class BufferObjectMesh final : public Mesh {
public:
    BufferObjectMesh(GLState& glState, bool lines, VertexData* vertexData)
        : Mesh(lines, vertexData), glState_(glState) {}
    // Deletes the buffers (and unregisters them).
    ~BufferObjectMesh() override;

    // Only while the mesh holds vertex data, which then goes back to the
    // pool.
    void upload() override;
    // Deletes the buffers as the destructor does.
    void recycle() override;
    std::int32_t draw() override;
    // The uploaded coordinates stay in the buffer unused.
    void dropTexCoords() override { texCoordBytes_ = 0; }

    GLuint vertexBuffer() const { return vertexBuffer_; }
    GLuint indexBuffer() const { return indexBuffer_; }
    std::int32_t indexCount() const { return indexCount_; }

private:
    // Registered with the GL state's buffer registry, which zeroes them when
    // the context goes.
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    std::int32_t indexCount_ = 0;
    // Byte sizes of the arrays in the vertex buffer, which holds positions,
    // texture coordinates, colours and normals in that order.
    std::int32_t positionBytes_ = 0;
    std::int32_t normalBytes_ = 0;
    std::int32_t colourBytes_ = 0;
    std::int32_t texCoordBytes_ = 0;
    // Where colours and normals start: fixed at upload, since dropped
    // texture coordinates still lie before them.
    std::int32_t colourOffset_ = 0;
    std::int32_t normalOffset_ = 0;
    std::int32_t normalStride_ = 0;
    GLState& glState_;
};

class MeshPool final : public os::GeometryBufferPool {
public:
    // The arrays to make room in, for acquire() and grow().
    static constexpr std::uint32_t kIndices = VertexData::kShortTriples;
    static constexpr std::uint32_t kNormals = VertexData::kByteTriples;
    static constexpr std::uint32_t kColours = VertexData::kWords;
    static constexpr std::uint32_t kTexCoords = VertexData::kWordPairs;

    explicit MeshPool(GLState& glState) : glState_(glState) {}
    ~MeshPool() override;

    // A mesh owning the vertex data, drawn from client memory or from buffer
    // objects; null when memory ran out (the caller then keeps the data).
    Mesh* createMesh(bool lines, bool clientArrays, VertexData* vertexData);
    // Vertex data the mesh still holds goes back to the pool, and the mesh
    // itself is kept for the next mesh of its kind: the batches of a frame
    // give back and take again as many meshes every frame.  Null is
    // ignored.
    void destroyMesh(Mesh* mesh);
    // Meshes kept for reuse.
    std::uint32_t spareCount() const;

protected:
    os::GeometryHolder* wrap(std::int32_t clientArrays, std::int32_t lines,
                             os::GeometryBuffer* vertexData) override;

private:
    GLState& glState_;
    // By drawing from client memory (1) or not, and by lines (1) or not.
    os::Vector<Mesh*> spare_[2][2];
};

}  // namespace graphics
