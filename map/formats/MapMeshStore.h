// Where the tree walk puts the meshes it decodes for drawing: the map draw
// state's mesh store.  A mesh is begun for its type, its arrays are taken
// one by one, and it is finished with its index count or given back whole.
// Any array may be refused (null): the mesh is then given back and not
// drawn.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "map/formats/PackedStyle16.h"

namespace map {

class TinsDataBlock;

// What a mesh is drawn as.
struct MeshTypeRecord {
    std::uint16_t code = 0;
    // The record's flags; the high byte is its shading kind.
    std::uint16_t flags = 0;
    std::uint8_t objectClass = 0;
    std::uint8_t height = 0;
    std::uint16_t language = 0;
    // The draw-order key in force.
    PackedStyle16 key;
};

class MapMeshStore {
public:
    // flags(): kNormals and kTexCoords when the store draws them; the high
    // byte kGeneratedWalls when it builds walls around raised meshes.
    static constexpr std::uint32_t kNormals = 0x08;
    static constexpr std::uint32_t kTexCoords = 0x10;
    static constexpr std::uint32_t kGeneratedWalls = 9;

    virtual ~MapMeshStore() = default;
    virtual std::uint32_t flags() const = 0;
    // With generated walls: whether the store makes texture coordinates
    // for meshes of the type.
    virtual bool texturesWalls(const MeshTypeRecord& type) const = 0;
    // The texture handle of entry number (from 1) of the data's texture
    // table, for textured meshes.
    virtual std::uint16_t textureHandle(TinsDataBlock& data, std::uint32_t number) = 0;

    // False when no mesh can be begun.
    virtual bool begin(const MeshTypeRecord& type) = 0;
    virtual os::Point3* vertices(std::uint32_t count) = 0;
    virtual std::uint16_t* indices(std::uint32_t count) = 0;
    // Three signed bytes per vertex.
    virtual std::int8_t* normals(std::uint32_t count) = 0;
    // Two values per vertex.
    virtual std::int32_t* texCoords(std::uint32_t count) = 0;
    virtual std::uint32_t* colours(std::uint32_t count) = 0;
    virtual void finish(std::uint32_t indexCount) = 0;
    // Gives back everything taken since begin.
    virtual void abort() = 0;
    // The walls and roof of a finished raised mesh: its vertices (z not yet
    // raised), its triangles, z per height step and the view's x scale.
    virtual void buildExtrusion(const os::Point3* vertices, std::uint32_t vertexCount,
                                const std::uint16_t* indices, std::uint32_t indexCount,
                                std::int32_t heightUnit, std::int32_t xScale) = 0;

protected:
    MapMeshStore() = default;
    MapMeshStore(const MapMeshStore&) = default;
    MapMeshStore& operator=(const MapMeshStore&) = default;
};

}  // namespace map
