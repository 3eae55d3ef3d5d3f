// The decoders' mesh store over the draw state's batches: a mesh goes into
// the buffer of its style in the batch of its kind, and a mesh that is
// given back takes back everything it added.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "map/formats/MapMeshStore.h"
#include "render/gl/MapDrawStateGL.h"

namespace render {

class Batch3DMeshStore final : public map::MapMeshStore {
public:
    explicit Batch3DMeshStore(MapDrawStateGL& state) : state_(state) {}

    // kNormals and kTexCoords; walls are built around raised meshes.
    std::uint32_t flags() const override;
    bool texturesWalls(const map::MeshTypeRecord& type) const override;
    // The GL texture cache's id of the data's texture; TextureCache::kNoId
    // without a GL state.
    std::uint16_t textureHandle(map::TinsDataBlock& data, std::uint32_t number) override;

    bool begin(const map::MeshTypeRecord& type) override;
    os::Point3* vertices(std::uint32_t count) override;
    std::uint16_t* indices(std::uint32_t count) override;
    std::int8_t* normals(std::uint32_t count) override;
    std::int32_t* texCoords(std::uint32_t count) override;
    std::uint32_t* colours(std::uint32_t count) override;
    // The mesh's indices are moved to the vertices it was given; then the
    // walls of an extrusion asked for are built.
    void finish(std::uint32_t indexCount) override;
    void abort() override;
    // Keeps a copy of the footprint: the walls are built once the roof is
    // finished.  They may go into the roof's own buffer, which would move
    // the roof's vertices while its decoder still writes to them and put
    // the walls where finish looks for the roof's last vertices.
    void buildExtrusion(const os::Point3* vertices, std::uint32_t vertexCount, const std::uint16_t* indices,
                        std::uint32_t indexCount, std::int32_t heightUnit, std::int32_t xScale) override;

    // The object of the mesh begun last.
    const Object3D& object() const { return object_; }
    bool open() const { return open_; }

private:
    void buildWalls();

    MapDrawStateGL& state_;
    Object3D object_;
    bool open_ = false;
    std::int32_t vertices_ = 0;
    std::int32_t indices_ = 0;
    std::int32_t normals_ = 0;
    std::int32_t texCoords_ = 0;
    std::int32_t colours_ = 0;
    std::int32_t firstVertex_ = 0;
    // Where the mesh's indices start in its buffer.
    std::int32_t firstIndex_ = 0;
    // The footprint of the extrusion the open mesh asked for.
    bool extrusion_ = false;
    os::Vector<os::Point3> footprint_;
    os::Vector<std::uint16_t> footprintIndices_;
    std::int32_t heightUnit_ = 0;
    std::int32_t xScale_ = 0;
};

}  // namespace render
