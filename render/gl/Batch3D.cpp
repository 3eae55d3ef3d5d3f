/*
 * Collects vertices, normals, colours, texture coordinates and indices of 3D objects into pooled
 * meshes, one run of buffers per style key. A caller first asks for a buffer index with room for
 * its vertices, then appends through that index, vertices before indices, and can shrink the
 * arrays again to undo. Indices stay valid until the batch is cleared, because buffers are only
 * added at the end. A buffer whose mesh was given back keeps its key and gets a new mesh the next
 * time an object matches it.
 */
#include "render/gl/Batch3D.h"

#include <new>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/Mesh.h"
#include "render/context/PolygonBatches.h"

namespace render {

// The transform and extra fields take no part, so a buffer keeps the values of the key it was
// created with even when an object with others joins it.
bool Batch3DStyleKey::matches(const Batch3DStyleKey& other) const {
    return kind == other.kind && type == other.type && flags == other.flags &&
           drawOrderLess(style, other.style) == 0;
}

// --- Batch3DBuffer ------------------------------------------------------------------------------

Batch3DBuffer::~Batch3DBuffer() { releaseGLBuffer(); }

// The key itself changes: later objects with a textured key no longer match this buffer and go to
// another one, and vertexFormat() stops reporting texture coordinates.
void Batch3DBuffer::clearTextured() {
    key_.flags = static_cast<std::uint16_t>(key_.flags & ~Batch3DStyleKey::kTextured);
    // The GL buffer stops drawing coordinates no texture reads.
    if (mesh_) mesh_->dropTexCoords();
}

// The index bit is inverted, as its flag says that there are none. Flags 0x0018 (normals and
// textured) give 1 + 2 + 4 = 7, and flags 0 still give 1.
std::uint32_t Batch3DBuffer::vertexFormat() const {
    std::uint32_t format = 0;
    if (!(key_.flags & Batch3DStyleKey::kNoIndices)) format |= kFormatIndices;
    if (key_.flags & Batch3DStyleKey::kNormals) format |= kFormatNormals;
    if (key_.flags & Batch3DStyleKey::kTextured) format |= kFormatTexCoords;
    if (key_.flags & Batch3DStyleKey::kColours) format |= kFormatColours;
    return format;
}

// An existing mesh is kept as it is, whatever vertexCount and lines say; they matter only when a
// mesh is acquired.
bool Batch3DBuffer::ensureGLBuffer(graphics::GLState& gl, std::int32_t vertexCount, bool lines) {
    if (mesh_) return true;
    graphics::MeshPool* pool = gl.meshPool();
    if (!pool) return false;
    const bool clientArrays = !(key_.flags & Batch3DStyleKey::kBufferObject);
    // A negative count becomes 0 before the cast, since -1 would otherwise ask for 4294967295
    // vertices.
    const std::uint32_t room = vertexCount > 0 ? static_cast<std::uint32_t>(vertexCount) : 0;
    os::GeometryHolder* holder = pool->acquire(clientArrays, key_.type, room, vertexFormat(), lines);
    if (!holder) return false;
    mesh_ = static_cast<graphics::Mesh*>(holder);
    // Remembered so that releaseGLBuffer, which the destructor also calls, can find the pool
    // without being handed the GL state.
    gl_ = &gl;
    count_ = 0;
    return true;
}

// Without a pool the mesh is deleted directly. Clearing the pointer makes a second call do nothing
// to the mesh, and the untouched key lets ensureGLBuffer fit a new one.
void Batch3DBuffer::releaseGLBuffer() {
    if (mesh_ && gl_) {
        if (graphics::MeshPool* pool = gl_->meshPool()) {
            pool->destroyMesh(mesh_);
        } else {
            delete mesh_;
        }
    }
    mesh_ = nullptr;
    count_ = 0;
}

os::GeometryBuffer* Batch3DBuffer::vertexData() const { return mesh_ ? mesh_->vertexData() : nullptr; }

// The array holds single 16-bit indices in spite of its name, so its size is the index count
// itself.
std::int32_t Batch3DBuffer::indexCount() const {
    const os::GeometryBuffer* data = vertexData();
    return data ? static_cast<std::int32_t>(data->shortTriples.size()) : 0;
}

// Whole primitives only: 12 indices make 4 triangles or 6 lines, and a remainder is dropped.
std::int32_t Batch3DBuffer::primitiveCount(bool lines) const { return indexCount() / (lines ? 2 : 3); }

// --- Batch3D --------------------------------------------------------------------------------------

void Batch3D::init(std::uint32_t kind, MapDrawStateGL* drawState, graphics::GLState* gl) {
    destroy();
    kind_ = kind;
    drawState_ = drawState;
    gl_ = gl;
}

// Nothing is reserved in the count here; it rises only in addVertices. With 65000 vertices held, a
// request for 600 would make 65600, above the limit of 65534, so that buffer is passed over.
std::int32_t Batch3D::findOrAddBuffer(const Batch3DStyleKey& key, std::int32_t vertexCount) {
    if (!gl_ || vertexCount < 0 || vertexCount > Batch3DBuffer::kMaxVertices) return -1;
    const bool lines = kind_ == kLineKind;
    bool passedOver = false;
    // Counts down with an unsigned index: three buffers are visited as 2, 1, 0, and an empty list
    // skips the body.
    for (std::uint32_t i = buffers_.size(); i-- > 0;) {
        Batch3DBuffer* buffer = buffers_[i];
        if (!buffer->key_.matches(key)) continue;
        // A full buffer, or one whose storage went into GL objects, takes
        // nothing more.
        if (buffer->count_ + vertexCount > Batch3DBuffer::kMaxVertices ||
            (buffer->mesh_ && !buffer->mesh_->vertexData())) {
            passedOver = true;
            continue;
        }
        // A matching buffer whose mesh was released gets a fresh one here. If that fails the
        // search ends; no other buffer is tried.
        if (!buffer->ensureGLBuffer(*gl_, vertexCount, lines)) return -1;
        return static_cast<std::int32_t>(i);
    }
    Batch3DBuffer* buffer = new (std::nothrow) Batch3DBuffer(key);
    if (!buffer) return -1;
    buffer->reusedFlag = passedOver ? 1 : 0;
    // The mesh comes first, so a new buffer enters the list only with storage. If the list cannot
    // grow, deleting the buffer also gives its mesh back.
    if (!buffer->ensureGLBuffer(*gl_, vertexCount, lines) || !buffers_.pushBack(buffer)) {
        delete buffer;
        return -1;
    }
    return static_cast<std::int32_t>(buffers_.size() - 1);
}

// Callers may use vertexData() of the result without a null check of their own, which is why both
// the range and the storage are tested here.
Batch3DBuffer* Batch3D::usable(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= buffers_.size()) return nullptr;
    Batch3DBuffer* buffer = buffers_[static_cast<std::uint32_t>(index)];
    return buffer->vertexData() ? buffer : nullptr;
}

namespace {

// Grows the array by per × n elements; the start of the new ones, or null
// (the array unchanged) when memory ran out.
template <class T>
T* batchGrow(os::Vector<T>& array, std::int32_t n, std::uint32_t per) {
    // With 6 values held, adding 4 vertices of 3 makes 18 and answers element 6. Growing may move
    // the storage, so earlier pointers into the array must not be kept.
    const std::uint32_t old = array.size();
    if (!array.resize(old + per * static_cast<std::uint32_t>(n))) return nullptr;
    return array.data() + old;
}

template <class T>
void batchShrink(os::Vector<T>& array, std::int32_t n, std::uint32_t per) {
    if (n <= 0) return;
    // The product is taken in 64 bits because 3 × 0x7FFFFFFF does not fit in 32. Dropping more
    // than is held empties the array.
    const std::uint64_t drop = static_cast<std::uint64_t>(per) * static_cast<std::uint32_t>(n);
    array.resize(drop >= array.size() ? 0 : array.size() - static_cast<std::uint32_t>(drop));
}

// Of 30 values, the last 4 vertices of 3 start at element 18. Asking for more than the array holds
// answers null.
template <class T>
T* batchLast(os::Vector<T>& array, std::int32_t n, std::uint32_t per) {
    if (n <= 0) return nullptr;
    const std::uint64_t want = static_cast<std::uint64_t>(per) * static_cast<std::uint32_t>(n);
    if (want > array.size()) return nullptr;
    return array.data() + (array.size() - want);
}

}  // namespace

std::int32_t* Batch3D::addVertices(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    // Subtracting from the limit keeps the test free of overflow for a large n.
    if (!buffer || n <= 0 || n > Batch3DBuffer::kMaxVertices - buffer->count_) return nullptr;
    if (graphics::MeshPool* pool = gl_ ? gl_->meshPool() : nullptr)
        pool->grow(buffer->mesh_, static_cast<std::uint32_t>(n), buffer->vertexFormat());
    std::int32_t* added = batchGrow(buffer->vertexData()->positions, n, 3);
    if (added) buffer->count_ += n;
    return added;
}

void Batch3D::removeVertices(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    if (!buffer || n <= 0) return;
    batchShrink(buffer->vertexData()->positions, n, 3);
    // Read back from the array instead of subtracting n, because the shrink stops at empty:
    // removing 10 of 4 vertices leaves 0, not -6.
    buffer->count_ = static_cast<std::int32_t>(buffer->vertexData()->vertexCount());
}

// Normals, colours and texture coordinates are not checked against the vertex count; keeping the
// arrays equally long is up to the caller.
std::int8_t* Batch3D::addNormals(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    if (!buffer || n <= 0 || n > Batch3DBuffer::kMaxVertices) return nullptr;
    return batchGrow(buffer->vertexData()->byteTriples, n, 3);
}

void Batch3D::removeNormals(std::int32_t index, std::int32_t n) {
    if (Batch3DBuffer* buffer = usable(index)) batchShrink(buffer->vertexData()->byteTriples, n, 3);
}

std::uint32_t* Batch3D::addColours(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    if (!buffer || n <= 0 || n > Batch3DBuffer::kMaxVertices) return nullptr;
    return batchGrow(buffer->vertexData()->words, n, 1);
}

void Batch3D::removeColours(std::int32_t index, std::int32_t n) {
    if (Batch3DBuffer* buffer = usable(index)) batchShrink(buffer->vertexData()->words, n, 1);
}

std::int32_t* Batch3D::addTexCoords(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    if (!buffer || n <= 0 || n > Batch3DBuffer::kMaxVertices) return nullptr;
    return batchGrow(buffer->vertexData()->wordPairs, n, 2);
}

void Batch3D::removeTexCoords(std::int32_t index, std::int32_t n) {
    if (Batch3DBuffer* buffer = usable(index)) batchShrink(buffer->vertexData()->wordPairs, n, 2);
}

std::uint16_t* Batch3D::addIndices(std::int32_t index, std::int32_t n, std::int32_t base,
                                   std::int32_t* firstVertex) {
    Batch3DBuffer* buffer = usable(index);
    // Indices of one buffer never pass 16 bits; a larger request is damaged.
    if (!buffer || n <= 0 || n > 0x7FFFFFFF / 2) return nullptr;
    std::uint16_t* added = batchGrow(buffer->vertexData()->shortTriples, n, 1);
    // The item's vertices must already be in the buffer. If it holds 108 and the item added 8 of
    // them, the item starts at vertex 92 + 8 = 100. On failure firstVertex is left unwritten.
    if (added && firstVertex) *firstVertex = buffer->count_ - base;
    return added;
}

void Batch3D::removeIndices(std::int32_t index, std::int32_t n) {
    if (Batch3DBuffer* buffer = usable(index)) batchShrink(buffer->vertexData()->shortTriples, n, 1);
}

// Counts from the end of the array, so it finds an item's vertices only while nothing else has
// been appended after them.
std::int32_t* Batch3D::lastVertices(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    return buffer ? batchLast(buffer->vertexData()->positions, n, 3) : nullptr;
}

std::int32_t* Batch3D::lastTexCoords(std::int32_t index, std::int32_t n) {
    Batch3DBuffer* buffer = usable(index);
    return buffer ? batchLast(buffer->vertexData()->wordPairs, n, 2) : nullptr;
}

// Tests vertices, not buffers: records kept without a mesh have count 0 and do not make the batch
// drawable.
bool Batch3D::hasItems() const {
    for (const Batch3DBuffer* buffer : buffers_)
        if (buffer->count_ > 0) return true;
    return false;
}

void Batch3D::clear() {
    // The list holds plain owning pointers, and each destructor releases its mesh. Every buffer
    // index given out before is invalid afterwards.
    for (Batch3DBuffer* buffer : buffers_) delete buffer;
    buffers_.resize(0);
}

void Batch3D::destroy() {
    clear();
    buffers_.freeStorage();
}

}  // namespace render
