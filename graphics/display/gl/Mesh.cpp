/*
 * Draws meshes from client memory or from buffer objects and recycles them through a pool. A
 * buffer-object mesh starts with vertex data, packs it into GL buffers in upload(), gives the data
 * back and from then on draws by offsets; before a successful upload it draws nothing. A
 * client-array mesh keeps its data and hands GL the addresses on each draw. Both draws rely on no
 * array buffer being left bound and turn off the optional arrays they turned on. destroyMesh()
 * strips a mesh and keeps it as a spare, which createMesh() prefers over a new one.
 */
#include "graphics/display/gl/Mesh.h"

#include <new>

#include "graphics/display/gl/GLState.h"

namespace graphics {

namespace {

// Buffer-object arrays are given to GL as offsets into the bound buffer.
const void* bufferOffset(std::int32_t bytes) {
    // Widens the 32-bit offset to pointer size before the cast.
    return reinterpret_cast<const void*>(static_cast<std::intptr_t>(bytes));
}

}  // namespace

// drawn counts indices or vertices, not primitives.
std::int32_t Mesh::primitives(std::uint32_t drawn) const {
    return static_cast<std::int32_t>(os::GeometryBufferPool::primitiveCount(lines_ ? 1 : 0, drawn));
}

// The vertex array's client state isn't switched here, so it must already be enabled. The pointers
// are plain addresses, which GL accepts as such only while no buffer is bound.
std::int32_t ClientArrayMesh::draw() {
    VertexData* data = vertexData();
    if (data == nullptr) return 0;
    const GLFunctionTable& f = glState_.functions();
    const os::Vector<std::int8_t>& normals = data->byteTriples;
    const os::Vector<std::int32_t>& texCoords = data->wordPairs;
    const os::Vector<std::uint32_t>& colours = data->words;
    const os::Vector<std::uint16_t>& indices = data->shortTriples;
    const bool withNormals = !normals.isEmpty();
    const bool withTexCoords = !texCoords.isEmpty();
    const bool withColours = !colours.isEmpty();
    if (withNormals) {
        f.glEnableClientState(gl::kNormalArray);
        f.glNormalPointer(gl::kByte, normalStride_, normals.data());
    }
    if (withTexCoords) {
        f.glEnableClientState(gl::kTextureCoordArray);
        f.glTexCoordPointer(2, gl::kFixed, 0, texCoords.data());
    }
    if (withColours) {
        f.glEnableClientState(gl::kColorArray);
        f.glColorPointer(4, gl::kUnsignedByte, 0, colours.data());
    }
    f.glVertexPointer(3, gl::kFixed, 0, data->positions.data());
    std::uint32_t drawn;
    if (!indices.isEmpty()) {
        drawn = indices.size();
        f.glDrawElements(mode(), static_cast<GLsizei>(drawn), gl::kUnsignedShort, indices.data());
    } else {
        drawn = data->vertexCount();
        f.glDrawArrays(mode(), 0, static_cast<GLsizei>(drawn));
    }
    // An array left enabled would make GL read this mesh's pointer while drawing a later mesh that
    // lacks the array.
    if (withNormals) f.glDisableClientState(gl::kNormalArray);
    if (withTexCoords) f.glDisableClientState(gl::kTextureCoordArray);
    if (withColours) f.glDisableClientState(gl::kColorArray);
    return primitives(drawn);
}

void ClientArrayMesh::dropTexCoords() {
    // draw() takes an empty array as absent, so emptying it is enough.
    if (vertexData() != nullptr) vertexData()->wordPairs.resize(0);
}

// The buffers are deleted through the GL state, so the state must outlive the mesh.
BufferObjectMesh::~BufferObjectMesh() { recycle(); }

void BufferObjectMesh::recycle() {
    // A name of 0 was never made, or went with the context.
    if (vertexBuffer_ != 0) glState_.deleteBuffer(&vertexBuffer_);
    if (indexBuffer_ != 0) glState_.deleteBuffer(&indexBuffer_);
    // With the names at 0, draw() does nothing and a second recycle() deletes nothing.
    vertexBuffer_ = 0;
    indexBuffer_ = 0;
    indexCount_ = 0;
    positionBytes_ = normalBytes_ = colourBytes_ = texCoordBytes_ = 0;
    colourOffset_ = normalOffset_ = normalStride_ = 0;
}

// Packs the arrays one after another into one buffer. Four vertices with all arrays take 48 bytes
// of positions, 32 of texture coordinates, 16 of colours and 12 of normals, so colours start at
// 80, normals at 96, and the buffer is 108 bytes long.
void BufferObjectMesh::upload() {
    VertexData* data = vertexData();
    if (data == nullptr) return;
    const GLFunctionTable& f = glState_.functions();
    glState_.genBuffer(&vertexBuffer_);
    // Without a buffer the arrays stay for the next upload.
    if (vertexBuffer_ == 0) return;
    f.glBindBuffer(gl::kArrayBuffer, vertexBuffer_);
    positionBytes_ = static_cast<std::int32_t>(4 * data->positions.size());
    texCoordBytes_ = static_cast<std::int32_t>(4 * data->wordPairs.size());
    colourBytes_ = static_cast<std::int32_t>(4 * data->words.size());
    normalBytes_ = static_cast<std::int32_t>(data->byteTriples.size());
    colourOffset_ = positionBytes_ + texCoordBytes_;
    normalOffset_ = colourOffset_ + colourBytes_;
    // Null data only reserves the full size; the calls below fill in the parts.
    f.glBufferData(gl::kArrayBuffer, normalOffset_ + normalBytes_, nullptr, gl::kStaticDraw);
    f.glBufferSubData(gl::kArrayBuffer, 0, positionBytes_, data->positions.data());
    if (texCoordBytes_ > 0) {
        f.glBufferSubData(gl::kArrayBuffer, positionBytes_, texCoordBytes_, data->wordPairs.data());
    }
    if (colourBytes_ > 0) {
        f.glBufferSubData(gl::kArrayBuffer, colourOffset_, colourBytes_, data->words.data());
    }
    if (normalBytes_ > 0) {
        f.glBufferSubData(gl::kArrayBuffer, normalOffset_, normalBytes_, data->byteTriples.data());
    }
    if (!data->shortTriples.isEmpty()) {
        indexCount_ = static_cast<std::int32_t>(data->shortTriples.size());
        glState_.genBuffer(&indexBuffer_);
        if (indexBuffer_ == 0) {
            // Drawn without its indices the mesh would be a different shape.
            f.glBindBuffer(gl::kArrayBuffer, 0);
            glState_.deleteBuffer(&vertexBuffer_);
            // draw() now returns 0, and the vertex data is still held, so upload() can be tried
            // again.
            vertexBuffer_ = 0;
            return;
        }
        f.glBindBuffer(gl::kElementArrayBuffer, indexBuffer_);
        f.glBufferData(gl::kElementArrayBuffer, 2 * indexCount_, data->shortTriples.data(), gl::kStaticDraw);
        f.glBindBuffer(gl::kElementArrayBuffer, 0);
    }
    // Unbound so that client-array meshes can pass addresses again.
    f.glBindBuffer(gl::kArrayBuffer, 0);
    MeshPool* pool = glState_.meshPool();
    if (pool != nullptr) {
        // Giving the data away leaves vertexData() null, which makes a second upload() return at
        // once.
        pool->release(takeBuffer());
    } else {
        delete takeBuffer();
    }
}

std::int32_t BufferObjectMesh::draw() {
    // With no buffer bound GL would take the offsets below for addresses.
    if (vertexBuffer_ == 0) return 0;
    const GLFunctionTable& f = glState_.functions();
    f.glBindBuffer(gl::kArrayBuffer, vertexBuffer_);
    if (indexBuffer_ != 0) f.glBindBuffer(gl::kElementArrayBuffer, indexBuffer_);
    // Decided by the stored sizes, because the arrays themselves are gone after the upload.
    // dropTexCoords() works by zeroing its size, while the offsets of colours and normals stay as
    // they were.
    const bool withTexCoords = texCoordBytes_ > 0;
    const bool withColours = colourBytes_ > 0;
    const bool withNormals = normalBytes_ > 0;
    if (withTexCoords) {
        f.glEnableClientState(gl::kTextureCoordArray);
        f.glTexCoordPointer(2, gl::kFixed, 0, bufferOffset(positionBytes_));
    }
    if (withColours) {
        f.glEnableClientState(gl::kColorArray);
        f.glColorPointer(4, gl::kUnsignedByte, 0, bufferOffset(colourOffset_));
    }
    if (withNormals) {
        f.glEnableClientState(gl::kNormalArray);
        f.glNormalPointer(gl::kByte, normalStride_, bufferOffset(normalOffset_));
    }
    f.glVertexPointer(3, gl::kFixed, 0, bufferOffset(0));
    std::int32_t drawn;
    if (indexBuffer_ != 0) {
        drawn = indexCount_;
        f.glDrawElements(mode(), drawn, gl::kUnsignedShort, bufferOffset(0));
    } else {
        // A vertex is three 4-byte coordinates, so 48 bytes are 4 vertices.
        drawn = positionBytes_ / 12;
        f.glDrawArrays(mode(), 0, drawn);
    }
    if (withNormals) f.glDisableClientState(gl::kNormalArray);
    if (withTexCoords) f.glDisableClientState(gl::kTextureCoordArray);
    if (withColours) f.glDisableClientState(gl::kColorArray);
    f.glBindBuffer(gl::kArrayBuffer, 0);
    f.glBindBuffer(gl::kElementArrayBuffer, 0);
    return primitives(static_cast<std::uint32_t>(drawn));
}

MeshPool::~MeshPool() {
    for (auto& byKind : spare_)
        for (os::Vector<Mesh*>& meshes : byKind) meshes.deleteAll();
}

Mesh* MeshPool::createMesh(bool lines, bool clientArrays, VertexData* vertexData) {
    // Spares are sorted by kind and by lines, neither of which can change in an existing mesh, so
    // a spare needs nothing but new vertex data.
    os::Vector<Mesh*>& spare = spare_[clientArrays ? 1 : 0][lines ? 1 : 0];
    if (!spare.isEmpty()) {
        Mesh* mesh = spare.back();
        spare.popBack();
        mesh->setBuffer(vertexData);
        return mesh;
    }
    if (clientArrays) return new (std::nothrow) ClientArrayMesh(glState_, lines, vertexData);
    return new (std::nothrow) BufferObjectMesh(glState_, lines, vertexData);
}

void MeshPool::destroyMesh(Mesh* mesh) {
    if (mesh == nullptr) return;
    // Taken out first, since recycle() resets GL buffers and drawing fields but doesn't touch the
    // vertex data.
    release(mesh->takeBuffer());
    mesh->recycle();
    // The mesh doesn't record its kind, so its type tells which spare list it belongs to.
    const bool clientArrays = dynamic_cast<ClientArrayMesh*>(mesh) != nullptr;
    // Without room to keep it the mesh goes.
    if (!spare_[clientArrays ? 1 : 0][mesh->lines() ? 1 : 0].pushBack(mesh)) delete mesh;
}

std::uint32_t MeshPool::spareCount() const {
    std::uint32_t n = 0;
    for (const auto& byKind : spare_)
        for (const os::Vector<Mesh*>& meshes : byKind) n += meshes.size();
    return n;
}

os::GeometryHolder* MeshPool::wrap(std::int32_t clientArrays, std::int32_t lines,
                                   os::GeometryBuffer* vertexData) {
    // The two flags change places: createMesh() takes lines first.
    return createMesh(lines != 0, clientArrays != 0, vertexData);
}

}  // namespace graphics
