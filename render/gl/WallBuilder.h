// The walls of extruded buildings for the 3D batches: a footprint
// triangulated on the ground, lifted by its storeys, gets one upright quad
// for every edge of its outline, lit through a normal per wall, and, when
// the skin asks for them, lines along its upright corners and its top.
//
// The outline is either a list of edges the map stores or the edges that
// belong to exactly one triangle of the footprint, found through one table
// shared by every building: no sorting, one pass over the triangles.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/gl/Batch3D.h"

namespace render {

// A Q16 normal component as a signed byte: -128 below -1.0, 127 at or
// above 1.0, else the component >> 9.
std::int8_t packNormalByte(std::int32_t component);

// Which edges of a triangulated footprint lie on its outline.  For a
// footprint of c vertices the edge between local vertices u < v has the
// slot v | u << s, s being the bits that number the c vertices; a slot holds
// 0 (not seen), 1 (seen twice or more: inside) or p + 2, p being the index
// position of the edge's first vertex (seen once: outline).
class OutlineEdgeTable {
public:
    // Footprints whose table would pass this many slots get no outline:
    // the table grows with the square of the vertex count.
    static constexpr std::uint32_t kMaxSlots = 1u << 22;
    // Slots hold index positions + 2 in 16 bits.
    static constexpr std::uint32_t kMaxIndices = 0xFFFD;

    // The one table every building of the application thread reuses.
    static OutlineEdgeTable& shared();

    // The next index position in the same triangle.
    static std::uint32_t nextInTriangle(std::uint32_t i) { return i % 3 == 2 ? i - 2 : i + 1; }

    // Sizes and zeroes the table for vertexCount vertices numbered from
    // firstVertex and enters every edge of the whole triangles of the
    // index list.  False, with no outline, when an index lies outside the
    // footprint, the list is too long or the table cannot grow.
    bool build(const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t firstVertex,
               std::uint32_t vertexCount);

    // Edges seen exactly once by the last build.
    std::uint32_t outlineCount() const { return outlineCount_; }
    std::uint32_t slotCount() const { return slots_.size(); }
    std::uint16_t slot(std::uint32_t i) const { return slots_[i]; }
    // The slot of the edge u-v (either order) in the last build.
    std::uint32_t slotOf(std::uint32_t u, std::uint32_t v) const {
        return u < v ? v | u << shift_ : u | v << shift_;
    }

private:
    os::Vector<std::uint16_t> slots_;
    std::uint32_t shift_ = 0;
    std::uint32_t outlineCount_ = 0;
};

// Walls (mode 0) or edge lines (modes 1 and 2) written behind the cursors
// of a batch buffer's arrays.  Every wall takes 4 vertices and 6 indices,
// every line 2 and 2; an edge that would pass the room given is dropped.
struct WallBuilder {
    enum Mode : std::uint8_t { kWalls = 0, kUprightEdges = 1, kTopOutline = 2 };

    std::uint16_t storeys = 0;
    // The buffer's vertex number of the first vertex written.
    std::uint16_t firstVertex = 0;
    std::uint16_t* indexCursor = nullptr;
    // x, y, z per vertex.
    std::int32_t* vertexCursor = nullptr;
    // Null for edge lines.
    std::int8_t* normalCursor = nullptr;
    // Null when the material has no texture.
    std::int32_t* texCoordCursor = nullptr;
    // Q16: makes x distances comparable with y distances; 1.0 for lines.
    std::int32_t xScale = 0x10000;
    Mode mode = kWalls;
    bool planarTexture = false;
    std::int32_t unitHeight = 0;
    std::int32_t wallHeight = 0;
    std::int32_t storeysQ16 = 0;
    // Texture coordinates run along the wall in unit heights.
    bool textureLength = false;
    std::uint32_t vertexNumber = 0;
    // Vertices and indices still free behind the cursors.
    std::uint32_t vertexRoom = 0;
    std::uint32_t indexRoom = 0;
    // Where the buffer is drawn from: vertices are written relative to it
    // (planar texture coordinates keep the map's x and y).
    os::Point3 origin;

    // A builder without arrays yet; the wall height is storeys x unit
    // height (kept to 32 bits).
    static WallBuilder make(Mode mode, std::uint16_t storeys, std::int32_t unitHeight, std::int32_t xScale,
                            bool planarTexture);

    // Points the builder at the arrays of a buffer: room for that many
    // vertices (and their normals and texture coordinates when given) and
    // indices, the first vertex written having the number first.
    void attach(std::int32_t* vertices, std::int8_t* normals, std::int32_t* texCoords, std::uint16_t* indices,
                std::uint16_t first, std::uint32_t vertexSlots, std::uint32_t indexSlots);

    // One wall or one edge line for the edge p -> q; false when there was
    // no room for it.
    static bool addEdge(WallBuilder& builder, const os::Point3& p, const os::Point3& q);
};

// A building's footprint as the decoders hand it over: ground points and
// the triangles over them.
struct BuildingFootprint {
    const os::Point3* points = nullptr;
    std::uint32_t pointCount = 0;
    // Triangles, vertex numbers counted from firstVertex.
    const std::uint16_t* indices = nullptr;
    std::uint32_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    // Map height of one storey.
    std::int32_t unitHeight = 0;
    // The outline the map stores, as pairs of point numbers; without it the
    // outline comes from the triangles.
    const std::uint16_t* edges = nullptr;
    std::uint32_t edgeCount = 0;
    // Where the batch buffer is drawn from.
    os::Point3 origin;
};

// Runs addEdge for every outline edge of the footprint: the stored pairs,
// else the edges the table finds once (from the vertex at index position p
// to the next vertex of its triangle).  Edges whose points lie outside the
// footprint are skipped.  Answers the edges added.
std::uint32_t addBuildingWalls(WallBuilder& builder, const BuildingFootprint& building,
                               OutlineEdgeTable& table);

// What a building is drawn with: the style key of its roof mesh, its
// storeys, and whether its style has a texture, laid flat over x and y or
// along the walls.
struct WallMaterial {
    Batch3DStyleKey key;
    std::uint16_t storeys = 0;
    bool textured = false;
    bool planarTexture = false;
};

// The batch kinds whose handlers draw walls (lit triangles) and edge lines.
constexpr std::uint32_t kWallBatchKind = 3;
constexpr std::uint32_t kEdgeBatchKind = Batch3D::kLineKind;

// The style keys of a building's walls and of its edge lines: the roof's
// key with the flags the wall handlers expect, and only the array bits of
// the arrays the builder fills (never colours; normals only on walls;
// texture coordinates when they are written).
Batch3DStyleKey wallStyleKey(const WallMaterial& material);
Batch3DStyleKey edgeStyleKey(const WallMaterial& material, bool upright);

// The walls of the building into a buffer of the batch: room for four
// vertices and six indices per footprint point is taken, what the walls
// leave unused is given back.  False, with nothing added, when the batch
// refuses the room or an array.
bool drawBuildingWalls(Batch3D& batch, const WallMaterial& material, const BuildingFootprint& building,
                       std::int32_t xScale, OutlineEdgeTable& table);
// Its upright corner lines (upright) or its top outline, two vertices and
// two indices per footprint point at most.
bool drawBuildingEdges(Batch3D& batch, const WallMaterial& material, const BuildingFootprint& building,
                       bool upright, OutlineEdgeTable& table);
// The walls, then, when edgeLines is given (the skin draws building
// edges), the upright lines and the top outline into it; nothing more when
// the walls found no room.
void drawBuilding(Batch3D& walls, Batch3D* edgeLines, const WallMaterial& material,
                  const BuildingFootprint& building, std::int32_t xScale, OutlineEdgeTable& table);

}  // namespace render
