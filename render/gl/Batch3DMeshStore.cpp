/*
 * Writes one decoded mesh at a time into the draw state's current buffer and can take it back
 * whole. The calls run begin, vertices, then indices and the optional per-vertex arrays, and end
 * in finish or abort. Counters record what the open mesh added to each array, which is what abort
 * removes from the ends. The decoder numbers its vertices from 0; finish checks those numbers,
 * shifts them to the mesh's place in the buffer, and only then builds walls from the saved
 * footprint.
 */
#include "render/gl/Batch3DMeshStore.h"

#include <algorithm>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureCache.h"
#include "map/formats/decoding/TinsData.h"
#include "render/context/MapRenderContext.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/WallBuilder.h"

namespace render {

namespace {

// Pads the array to per × vertices elements with fill, so a drawing that
// enables it never reads past its end.
template <class T>
bool meshPad(os::Vector<T>& array, std::uint32_t wanted, T fill) {
    const std::uint32_t old = array.size();
    // An array that is already long enough is left alone; padding never shortens it or changes
    // values written before.
    if (old >= wanted) return true;
    if (!array.resize(wanted)) return false;
    for (std::uint32_t i = old; i < wanted; ++i) array[i] = fill;
    return true;
}

}  // namespace

std::uint32_t Batch3DMeshStore::flags() const { return kNormals | kTexCoords | kGeneratedWalls << 8; }

// The same answer for every type; buildWalls relies on it when it sets planarTexture to false.
bool Batch3DMeshStore::texturesWalls(const map::MeshTypeRecord& /*type*/) const { return false; }

std::uint16_t Batch3DMeshStore::textureHandle(map::TinsDataBlock& data, std::uint32_t number) {
    graphics::GLState* gl = state_.glState();
    graphics::TextureCache* cache = gl ? gl->textureRegistry() : nullptr;
    if (!cache) return graphics::TextureCache::kNoId;
    return data.textureId(*cache, number);
}

bool Batch3DMeshStore::begin(const map::MeshTypeRecord& type) {
    // A mesh still open is taken back first, since resetting the counters below would lose track
    // of what it added.
    if (open_) abort();
    object_ = Object3D{type.code, type.flags, type.language, type.height, type.objectClass};
    state_.mapDayNightCode(object_);
    // A key value of 0 selects nothing and leaves the draw state's key as it was.
    if (type.key.value() != 0) state_.selectKey(type.key.value());
    vertices_ = indices_ = normals_ = texCoords_ = colours_ = 0;
    firstVertex_ = 0;
    firstIndex_ = 0;
    extrusion_ = false;
    // The vertex count is not known yet, so 0 is passed. On failure the mesh stays closed, and
    // every later request for an array answers null.
    if (state_.beginObject(object_, 0) < 0) return false;
    open_ = true;
    return true;
}

os::Point3* Batch3DMeshStore::vertices(std::uint32_t count) {
    // One block of vertices per mesh; a second request is refused. The other arrays need this
    // count, so vertices must come first.
    if (!open_ || vertices_ != 0 || count == 0 || count > Batch3DBuffer::kMaxVertices) return nullptr;
    // The buffer of the style that still has room for the whole mesh.
    if (state_.beginObject(object_, static_cast<std::int32_t>(count)) < 0) return nullptr;
    std::int32_t* added = state_.addVertices(static_cast<std::int32_t>(count));
    if (!added) return nullptr;
    vertices_ = static_cast<std::int32_t>(count);
    // The integers are handed out as points, which works only while a point is exactly three of
    // them without padding.
    static_assert(sizeof(os::Point3) == 3 * sizeof(std::int32_t));
    return reinterpret_cast<os::Point3*>(added);
}

std::uint16_t* Batch3DMeshStore::indices(std::uint32_t count) {
    if (!open_ || vertices_ == 0 || count == 0 || count > 0x7FFFFFF) return nullptr;
    const Batch3DBuffer* buffer =
        state_.currentBatch()->buffer(static_cast<std::uint32_t>(state_.currentBufferIndex()));
    // Taken before the append, so it marks the mesh's first index; finish starts its check and
    // shift there.
    firstIndex_ = buffer->indexCount();
    std::uint16_t* added = state_.addIndices(static_cast<std::int32_t>(count), vertices_, &firstVertex_);
    if (added) indices_ += static_cast<std::int32_t>(count);
    return added;
}

std::int8_t* Batch3DMeshStore::normals(std::uint32_t count) {
    // One normal per vertex, granted once. The texture coordinates and colours follow the same
    // rule, so each counter is either 0 or the vertex count.
    if (!open_ || static_cast<std::int32_t>(count) != vertices_ || normals_) return nullptr;
    std::int8_t* added = state_.addNormals(vertices_);
    if (added) normals_ = vertices_;
    return added;
}

std::int32_t* Batch3DMeshStore::texCoords(std::uint32_t count) {
    if (!open_ || static_cast<std::int32_t>(count) != vertices_ || texCoords_) return nullptr;
    std::int32_t* added = state_.addTexCoords(vertices_);
    if (added) texCoords_ = vertices_;
    return added;
}

std::uint32_t* Batch3DMeshStore::colours(std::uint32_t count) {
    if (!open_ || static_cast<std::int32_t>(count) != vertices_ || colours_) return nullptr;
    std::uint32_t* added = state_.addColours(vertices_);
    if (added) colours_ = vertices_;
    return added;
}

// A decoder may use fewer indices than it reserved, but not more. Meshes without vertices, or
// whose buffer has no storage left, are taken back.
void Batch3DMeshStore::finish(std::uint32_t indexCount) {
    if (!open_) return;
    Batch3D* batch = state_.currentBatch();
    Batch3DBuffer* buffer =
        batch ? batch->buffer(static_cast<std::uint32_t>(state_.currentBufferIndex())) : nullptr;
    os::GeometryBuffer* data = buffer ? buffer->vertexData() : nullptr;
    if (!data || vertices_ == 0 || static_cast<std::int32_t>(indexCount) > indices_) {
        abort();
        return;
    }
    // Damaged triangles that name a vertex the mesh does not have are not
    // drawn at all.
    std::uint16_t* first = data->shortTriples.data() + firstIndex_;
    // All indices are checked before one is changed, because they can be compared with the mesh's
    // own vertex count only while they still start at 0.
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        if (first[i] >= vertices_) {
            abort();
            return;
        }
    }
    // With 100 vertices in the buffer before this mesh, index 5 becomes 105. The sum fits 16 bits
    // because a buffer holds at most 65534 vertices.
    for (std::uint32_t i = 0; i < indexCount; ++i)
        first[i] = static_cast<std::uint16_t>(first[i] + firstVertex_);
    // Of 36 reserved indices with 30 used, the last 6 are dropped, so the next mesh's indices
    // follow directly.
    if (static_cast<std::int32_t>(indexCount) < indices_)
        state_.removeIndices(indices_ - static_cast<std::int32_t>(indexCount));
    // Every array the buffer's format draws covers every vertex.
    const std::uint32_t format = buffer->vertexFormat();
    // The count of the whole buffer, not of this mesh: 108 vertices need 324 normal bytes, 216
    // texture coordinates and 108 colours. Missing normals and coordinates become 0, missing
    // colours have all bits set.
    const std::uint32_t n = static_cast<std::uint32_t>(buffer->count());
    bool complete = true;
    if (format & Batch3DBuffer::kFormatNormals) complete &= meshPad<std::int8_t>(data->byteTriples, 3 * n, 0);
    if (format & Batch3DBuffer::kFormatTexCoords)
        complete &= meshPad<std::int32_t>(data->wordPairs, 2 * n, 0);
    if (format & Batch3DBuffer::kFormatColours)
        complete &= meshPad<std::uint32_t>(data->words, n, 0xFFFFFFFFu);
    if (!complete) {
        abort();
        return;
    }
    // These steps belong to the mesh just added and come before the walls, which may append
    // vertices to the same buffer.
    state_.relativeVertices(object_, vertices_);
    state_.scaleTexCoords(object_, vertices_);
    if (extrusion_) buildWalls();
    extrusion_ = false;
    open_ = false;
}

// Removing from the end is exact only while the mesh's elements are the last in each array, so
// nothing else may be added to the buffer while a mesh is open. Arrays the mesh never asked for
// have a counter of 0. A call without an open mesh does nothing.
void Batch3DMeshStore::abort() {
    if (!open_) return;
    state_.removeIndices(indices_);
    state_.removeColours(colours_);
    state_.removeTexCoords(texCoords_);
    state_.removeNormals(normals_);
    state_.removeVertices(vertices_);
    vertices_ = indices_ = normals_ = texCoords_ = colours_ = 0;
    extrusion_ = false;
    open_ = false;
}

void Batch3DMeshStore::buildExtrusion(const os::Point3* vertices, std::uint32_t vertexCount,
                                      const std::uint16_t* indices, std::uint32_t indexCount,
                                      std::int32_t heightUnit, std::int32_t xScale) {
    // A new request replaces an earlier one, and the flag is set again only after both copies are
    // complete, so a refused request leaves no walls to build.
    extrusion_ = false;
    if (!open_ || !vertices || (!indices && indexCount != 0)) return;
    // Without room for the copy the roof is drawn without walls.
    if (!footprint_.resize(vertexCount) || !footprintIndices_.resize(indexCount)) return;
    std::copy_n(vertices, vertexCount, footprint_.data());
    // The index pointer may be null when the count is 0, so the copy is skipped then.
    if (indexCount != 0) std::copy_n(indices, indexCount, footprintIndices_.data());
    heightUnit_ = heightUnit;
    xScale_ = xScale;
    extrusion_ = true;
}

// Runs from finish while the draw state still points at the roof's buffer, from which the walls
// take their key and textured flag. Without that buffer or a current set, no walls are built.
void Batch3DMeshStore::buildWalls() {
    Batch3D* roof = state_.currentBatch();
    const Batch3DBuffer* roofBuffer =
        roof ? roof->buffer(static_cast<std::uint32_t>(state_.currentBufferIndex())) : nullptr;
    Batch3DSet* set = state_.currentSet();
    if (!roofBuffer || !set) return;
    // The walls go beside the roof, into the instance that holds it, and
    // are drawn from the same origin.
    Batch3DInstance* instance = set->hasObjectKey() ? set->currentInstance : nullptr;
    Batch3D& walls = instance ? instance->batch(kWallBatchKind) : set->batch(kWallBatchKind);
    WallMaterial material;
    material.key = roofBuffer->key();
    material.storeys = object_.height;
    material.textured = roofBuffer->textured();
    // texturesWalls: the store lays no texture flat over raised meshes.
    material.planarTexture = false;
    BuildingFootprint building;
    // Only pointers are passed, so the footprint arrays must stay unchanged until drawBuilding
    // returns.
    building.points = footprint_.data();
    building.pointCount = footprint_.size();
    building.indices = footprintIndices_.data();
    building.indexCount = footprintIndices_.size();
    building.unitHeight = heightUnit_;
    // With a nonzero second code, or without a context, the origin keeps its default value.
    // Otherwise it is the instance's position or, outside an instance, the camera's.
    if (object_.secondCode == 0 && state_.context())
        building.origin = instance ? instance->position() : state_.context()->cameraPosition();
    // The skin has no setting for building edges: walls only.
    drawBuilding(walls, nullptr, material, building, xScale_, OutlineEdgeTable::shared());
}

}  // namespace render
