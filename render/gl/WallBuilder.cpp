/*
 * Turns building footprints into wall quads or edge lines inside the shared buffers of a 3D batch.
 * A pass derives a style key from the material, reserves room for the largest outline, attaches a
 * WallBuilder to the reserved arrays, adds the outline edge by edge and returns what was not used.
 * Outline edges come from the building's own edge list or, without one, from OutlineEdgeTable,
 * which finds the triangle edges that occur once. The key's flags decide which arrays are
 * reserved, so they must agree with what the builder's mode writes.
 */
#include "render/gl/WallBuilder.h"

#include "base/system/IntMath.h"
#include "render/context/FixedVectors.h"

namespace render {

namespace {

constexpr std::int32_t kWallOne = 0x10000;

// Keeps the low 32 bits, so 0x80000000 becomes -2147483648 instead of a signed overflow.
std::int32_t wallWrapped(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// z raised by the wall height; heights from damaged data wrap rather than
// overflow.
os::Point3 wallRaised(const os::Point3& p, std::int32_t height) {
    return os::Point3{p.x, p.y, wallWrapped(std::int64_t{p.z} + height)};
}

// The whole number of unit heights in the edge's length, at least 1.
std::int32_t wallLengthInUnits(std::int64_t dx, std::int64_t dy, std::int32_t unitHeight) {
    if (unitHeight <= 0) return 1;
    std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    // The squares must fit in 64 bits: long edges lose low bits first.
    std::uint32_t shift = 0;
    // Stops once both sides are below 2^31; each square is then below 2^62 and their sum below
    // 2^63. The shift is undone on the root.
    while ((ax | ay) >> 31 != 0) {
        ax >>= 1;
        ay >>= 1;
        ++shift;
    }
    const std::uint64_t length = std::uint64_t{os::isqrt64(ax * ax + ay * ay)} << shift;
    const std::uint64_t units = length / static_cast<std::uint64_t>(unitHeight);
    if (units <= 1) return 1;
    return units >= 0x7FFF ? 0x7FFF : static_cast<std::int32_t>(units);
}

// Writes the same normal for the four corners of a quad, 12 bytes in all, which makes the wall
// flat shaded.
void wallPutNormal(std::int8_t* out, std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::int8_t bytes[3] = {packNormalByte(x), packNormalByte(y), packNormalByte(z)};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c) out[3 * v + c] = bytes[c];
}

}  // namespace

// Maps the 16.16 range -1..1 to a signed byte: 0x8000 gives 64 and -0x10000 gives exactly -128.
// Exactly 0x10000 would shift to 128, which a signed byte cannot hold, so it is clamped to 127.
std::int8_t packNormalByte(std::int32_t component) {
    if (component < -kWallOne) return -128;
    if (component >= kWallOne) return 127;
    return static_cast<std::int8_t>(component >> 9);
}

// One table serves all callers of shared(), and build() overwrites it, so its slots must be read
// before the next build.
OutlineEdgeTable& OutlineEdgeTable::shared() {
    static OutlineEdgeTable table;
    return table;
}

// Marks the edges of a triangle list by how often they occur. A slot holds 0 for no edge, 1 for an
// edge met more than once, and i + 2 for an edge met once, where i is the position in the index
// list at which it starts. On failure the table is left empty, so no slots of an earlier building
// can be read.
bool OutlineEdgeTable::build(const std::uint16_t* indices, std::uint32_t indexCount,
                             std::uint32_t firstVertex, std::uint32_t vertexCount) {
    outlineCount_ = 0;
    shift_ = os::bitsFor(vertexCount);
    const std::uint64_t size =
        vertexCount == 0 ? 0 : (std::uint64_t{vertexCount - 1} | std::uint64_t{vertexCount} << shift_);
    if (size > kMaxSlots || indexCount > kMaxIndices || (indexCount != 0 && indices == nullptr) ||
        !slots_.resize(static_cast<std::uint32_t>(size))) {
        slots_.resize(0);
        return false;
    }
    for (std::uint16_t& s : slots_) s = 0;
    // A trailing incomplete triangle is ignored: 8 indices are read as 6.
    const std::uint32_t whole = indexCount - indexCount % 3;
    // All indices are checked before any slot is marked, so the marking loop can subtract
    // firstVertex and address slots without tests.
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint32_t a = indices[i];
        // The first test guards the second, since the unsigned subtraction would wrap for an index
        // below firstVertex.
        if (a < firstVertex || a - firstVertex >= vertexCount) {
            slots_.resize(0);
            outlineCount_ = 0;
            return false;
        }
    }
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint32_t u = indices[i] - firstVertex;
        const std::uint32_t v = indices[nextInTriangle(i)] - firstVertex;
        // A triangle folded onto one vertex has no edge there.
        if (u == v) continue;
        std::uint16_t& s = slots_[slotOf(u, v)];
        if (s == 0) {
            // The offset of 2 keeps position 0 apart from the two reserved values. Storing the
            // position also preserves the direction the triangle runs the edge in, which later
            // decides the side the wall faces.
            s = static_cast<std::uint16_t>(i + 2);
            ++outlineCount_;
        } else if (s != 1) {
            // A second occurrence makes the edge an inner one and takes it off the count; a third
            // finds 1 and changes nothing.
            s = 1;
            --outlineCount_;
        }
    }
    return true;
}

// Sets the measures that hold for the whole pass; attach() must follow before edges are added.
// With 3 storeys of unit height 300 the wall height is 900 and storeysQ16 is 3 << 16.
WallBuilder WallBuilder::make(Mode mode, std::uint16_t storeys, std::int32_t unitHeight, std::int32_t xScale,
                              bool planarTexture) {
    WallBuilder b;
    b.mode = mode;
    b.storeys = storeys;
    b.unitHeight = unitHeight;
    b.xScale = xScale;
    b.planarTexture = planarTexture;
    b.wallHeight = wallWrapped(std::int64_t{storeys} * unitHeight);
    b.storeysQ16 = static_cast<std::int32_t>(std::uint32_t{storeys} << 16);
    return b;
}

// Points the builder at reserved arrays. Normals are dropped for the line modes even if supplied,
// and a null texCoords turns texturing off. Numbering starts at first, the number the first new
// vertex has in the buffer, so the written indices refer to the right vertices.
void WallBuilder::attach(std::int32_t* vertices, std::int8_t* normals, std::int32_t* texCoords,
                         std::uint16_t* indices, std::uint16_t first, std::uint32_t vertexSlots,
                         std::uint32_t indexSlots) {
    vertexCursor = vertices;
    normalCursor = mode == kWalls ? normals : nullptr;
    texCoordCursor = texCoords;
    indexCursor = indices;
    firstVertex = first;
    vertexNumber = first;
    vertexRoom = vertexSlots;
    indexRoom = indexSlots;
    textureLength = texCoords != nullptr && !planarTexture;
}

// Appends one quad or one line for the edge from p to q. Room is checked before anything is
// written, so a false return leaves the arrays and the builder as they were.
bool WallBuilder::addEdge(WallBuilder& b, const os::Point3& p, const os::Point3& q) {
    const bool wall = b.mode == kWalls;
    const std::uint32_t vertices = wall ? 4 : 2;
    const std::uint32_t indices = wall ? 6 : 2;
    // Vertex numbers are 16 bits.
    if (b.vertexRoom < vertices || b.indexRoom < indices || b.vertexNumber + vertices > 0x10000) return false;
    const std::uint32_t n = b.vertexNumber;
    os::Point3 out[4];
    if (wall) {
        // The corners run top q, top p, bottom p, bottom q; the triangle order, the normal's side
        // and the texture coordinates below all depend on this.
        out[0] = wallRaised(q, b.wallHeight);
        out[1] = wallRaised(p, b.wallHeight);
        out[2] = p;
        out[3] = q;
        static constexpr std::uint16_t kWallTriangles[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i) b.indexCursor[i] = static_cast<std::uint16_t>(n + kWallTriangles[i]);
    } else {
        // An upright line stands on p alone: in a closed outline each corner starts one edge, so
        // it gets one line rather than two. The top outline joins both ends at wall height.
        out[0] = b.mode == kUprightEdges ? p : wallRaised(p, b.wallHeight);
        out[1] = wallRaised(b.mode == kUprightEdges ? p : q, b.wallHeight);
        b.indexCursor[0] = static_cast<std::uint16_t>(n);
        b.indexCursor[1] = static_cast<std::uint16_t>(n + 1);
    }
    for (std::uint32_t v = 0; v < vertices; ++v) {
        b.vertexCursor[3 * v] = wallWrapped(std::int64_t{out[v].x} - b.origin.x);
        b.vertexCursor[3 * v + 1] = wallWrapped(std::int64_t{out[v].y} - b.origin.y);
        b.vertexCursor[3 * v + 2] = wallWrapped(std::int64_t{out[v].z} - b.origin.z);
    }

    // The x difference is scaled before normals and lengths are taken from it, while the stored
    // positions stay unscaled. With xScale 0x8000 a difference of 100 counts as 50.
    const std::int64_t dx = ((std::int64_t{q.x} - p.x) * b.xScale) >> 16;
    const std::int64_t dy = std::int64_t{q.y} - p.y;
    if (wall && b.normalCursor != nullptr) {
        if (dx == 0) {
            // Running along y (or not at all): the normal lies on x.
            if (dy == 0)
                wallPutNormal(b.normalCursor, 0, 0, kWallOne);
            else
                wallPutNormal(b.normalCursor, dy > 0 ? b.xScale : -b.xScale, 0, 0);
        } else if (dy == 0) {
            wallPutNormal(b.normalCursor, 0, dx > 0 ? -kWallOne : kWallOne, 0);
        } else {
            std::int32_t nx = 0;
            std::int32_t ny = 0;
            // (dy, -dx) is the edge direction turned right, which points outwards when the outline
            // runs counter-clockwise with y up. For dx 3 and dy 4 it is (4, -3), which at unit
            // length packs to about 102 and -77. The axis-aligned branches above follow the same
            // rule.
            unitVector2Q16(dy, -dx, nx, ny);
            wallPutNormal(b.normalCursor, nx, ny, 0);
        }
        b.normalCursor += 3 * vertices;
    }
    if (b.texCoordCursor != nullptr) {
        std::int32_t* t = b.texCoordCursor;
        if (b.planarTexture) {
            for (std::uint32_t v = 0; v < vertices; ++v) {
                // Taken from the position before the origin is subtracted, so the texture does not
                // shift with the building's origin.
                t[2 * v] = out[v].x;
                t[2 * v + 1] = out[v].y;
            }
        } else if (wall && b.textureLength) {
            // The texture repeats once per storey in height and once per unit height along the
            // wall. A wall 5 units long with 3 storeys runs from 0 to 5 << 16 and from 0 to 3 <<
            // 16, with zero at the top of q.
            const std::int32_t length = wallLengthInUnits(dx, dy, b.unitHeight) << 16;
            const std::int32_t coords[8] = {0, 0, length, 0, length, b.storeysQ16, 0, b.storeysQ16};
            for (int i = 0; i < 8; ++i) t[i] = coords[i];
        } else {
            // The coordinates are already reserved in the buffer, so they must be filled even
            // where they carry no texture.
            for (std::uint32_t i = 0; i < 2 * vertices; ++i) t[i] = 0;
        }
        b.texCoordCursor += 2 * vertices;
    }
    b.vertexCursor += 3 * vertices;
    b.indexCursor += indices;
    // WallRoom::commit() reads what remains here to know how much to give back.
    b.vertexRoom -= vertices;
    b.indexRoom -= indices;
    b.vertexNumber += vertices;
    return true;
}

// Returns how many edges were added. An explicit edge list takes precedence over the triangles,
// and its order of p and q sets the side each wall faces.
std::uint32_t addBuildingWalls(WallBuilder& builder, const BuildingFootprint& building,
                               OutlineEdgeTable& table) {
    if (building.points == nullptr) return 0;
    std::uint32_t added = 0;
    if (building.edges != nullptr) {
        for (std::uint32_t e = 0; e < building.edgeCount; ++e) {
            const std::uint32_t p = building.edges[2 * e];
            const std::uint32_t q = building.edges[2 * e + 1];
            // A bad point number costs just this edge, whereas a refusal by addEdge() ends the
            // loop, since there is no room for more.
            if (p >= building.pointCount || q >= building.pointCount) continue;
            if (!WallBuilder::addEdge(builder, building.points[p], building.points[q])) break;
            ++added;
        }
        return added;
    }
    if (!table.build(building.indices, building.indexCount, building.firstVertex, building.pointCount))
        return 0;
    for (std::uint32_t s = 0; s < table.slotCount(); ++s) {
        const std::uint32_t held = table.slot(s);
        // Skips empty slots and inner edges; what is left is the outline, in slot order rather
        // than around the building. That does no harm, as no edge shares vertices with another.
        if (held < 2) continue;
        const std::uint32_t at = held - 2;
        const os::Point3& p = building.points[building.indices[at] - building.firstVertex];
        const os::Point3& q =
            building.points[building.indices[OutlineEdgeTable::nextInTriangle(at)] - building.firstVertex];
        if (!WallBuilder::addEdge(builder, p, q)) break;
        ++added;
    }
    return added;
}

}  // namespace render

namespace render {

namespace {

// The kept mask is applied before the added bits: wall flags of 0x00FF become 0x03FF, after which
// the named flags are settled one by one.
constexpr std::uint16_t kWallFlagsKept = 0x00F7;
constexpr std::uint16_t kWallFlagsAdded = 0x0308;
constexpr std::uint16_t kEdgeFlagsKept = 0x00FE;
constexpr std::uint16_t kEdgeFlagsAdded = 0x0A00;
constexpr std::uint16_t kUprightEdgeFlag = 0x0080;

// Room for the walls or lines of one building in one buffer of a batch,
// given back when an array is refused or left unused.
class WallRoom {
public:
    WallRoom(Batch3D& batch, const Batch3DStyleKey& key) : batch_(batch), key_(key) {}

    // Reserves all arrays or reports false. Each count is stored after its array is granted, so
    // that give() can tell which of the vertices, normals and texture coordinates to return. The
    // builder is attached last, once no step can fail any more.
    bool take(std::int32_t vertices, std::int32_t indices, WallBuilder& b) {
        if (vertices <= 0 || vertices > Batch3DBuffer::kMaxVertices) return false;
        index_ = batch_.findOrAddBuffer(key_, vertices);
        if (index_ < 0) return false;
        const bool normals = (key_.flags & Batch3DStyleKey::kNormals) != 0;
        const bool texCoords = (key_.flags & Batch3DStyleKey::kTextured) != 0;
        std::int32_t* v = batch_.addVertices(index_, vertices);
        if (v == nullptr) return false;
        vertices_ = vertices;
        std::int8_t* n = nullptr;
        if (normals && (n = batch_.addNormals(index_, vertices)) == nullptr) return give();
        normals_ = normals ? vertices : 0;
        std::int32_t* t = nullptr;
        if (texCoords && (t = batch_.addTexCoords(index_, vertices)) == nullptr) return give();
        texCoords_ = texCoords ? vertices : 0;
        std::int32_t first = 0;
        std::uint16_t* i = batch_.addIndices(index_, indices, vertices, &first);
        if (i == nullptr || first < 0 || first > 0xFFFF) return give();
        indices_ = indices;
        b.attach(v, n, t, i, static_cast<std::uint16_t>(first), static_cast<std::uint32_t>(vertices),
                 static_cast<std::uint32_t>(indices));
        return true;
    }

    // What the builder left unused goes back: the room was taken for the
    // largest outline the footprint can have.
    void commit(const WallBuilder& b) {
        // A footprint of 10 points with 8 outline edges reserves 40 wall vertices and 60 indices,
        // uses 32 and 48, and returns 8 and 12. The vertex arrays must shrink by the same number
        // to stay in step.
        const auto unusedVertices = static_cast<std::int32_t>(b.vertexRoom);
        const auto unusedIndices = static_cast<std::int32_t>(b.indexRoom);
        if (unusedIndices != 0) batch_.removeIndices(index_, unusedIndices);
        if (unusedVertices != 0) {
            if (texCoords_ != 0) batch_.removeTexCoords(index_, unusedVertices);
            if (normals_ != 0) batch_.removeNormals(index_, unusedVertices);
            batch_.removeVertices(index_, unusedVertices);
        }
    }

private:
    // Returns false so that take() can undo and report in one statement. The counts are cleared,
    // so a repeated call removes nothing.
    bool give() {
        if (indices_ != 0) batch_.removeIndices(index_, indices_);
        if (texCoords_ != 0) batch_.removeTexCoords(index_, texCoords_);
        if (normals_ != 0) batch_.removeNormals(index_, normals_);
        if (vertices_ != 0) batch_.removeVertices(index_, vertices_);
        indices_ = texCoords_ = normals_ = vertices_ = 0;
        return false;
    }

    Batch3D& batch_;
    Batch3DStyleKey key_;
    std::int32_t index_ = -1;
    std::int32_t vertices_ = 0;
    std::int32_t normals_ = 0;
    std::int32_t texCoords_ = 0;
    std::int32_t indices_ = 0;
};

// Room per footprint point, as a count the batch can be asked for.
std::int32_t wallRoomFor(std::uint32_t points, std::uint32_t perPoint) {
    // Multiplied in 64 bits and clamped, since a wrapped product could pass for a small, valid
    // request.
    const std::uint64_t room = std::uint64_t{points} * perPoint;
    return room > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(room);
}

// The builder is passed by value, so the cursors of one pass do not carry over to the next. True
// means that room was found, not that any edge was drawn: if the outline cannot be built, commit()
// returns the whole room and the result is still true.
bool drawBuildingPass(Batch3D& batch, const Batch3DStyleKey& key, WallBuilder builder,
                      const BuildingFootprint& building, OutlineEdgeTable& table,
                      std::uint32_t verticesPerPoint, std::uint32_t indicesPerPoint) {
    if (building.points == nullptr || building.pointCount == 0) return false;
    builder.origin = building.origin;
    WallRoom room(batch, key);
    if (!room.take(wallRoomFor(building.pointCount, verticesPerPoint),
                   wallRoomFor(building.pointCount, indicesPerPoint), builder))
        return false;
    addBuildingWalls(builder, building, table);
    room.commit(builder);
    return true;
}

}  // namespace

Batch3DStyleKey wallStyleKey(const WallMaterial& material) {
    Batch3DStyleKey key = material.key;
    std::uint16_t flags = (key.flags & kWallFlagsKept) | kWallFlagsAdded;
    // The pass writes indices and no colours, so those flags are cleared whatever the material
    // says. Texturing follows the material alone, and WallRoom reserves texture coordinates by
    // this flag.
    flags &= static_cast<std::uint16_t>(
        ~(Batch3DStyleKey::kNoIndices | Batch3DStyleKey::kColours | Batch3DStyleKey::kTextured));
    if (material.textured) flags |= Batch3DStyleKey::kTextured;
    key.flags = flags;
    return key;
}

Batch3DStyleKey edgeStyleKey(const WallMaterial& material, bool upright) {
    Batch3DStyleKey key = material.key;
    std::uint16_t flags = (key.flags & kEdgeFlagsKept) | kEdgeFlagsAdded;
    if (upright) flags |= kUprightEdgeFlag;
    // Normals go too, as attach() ignores them for lines. Texturing comes back for planar textures
    // alone, because other lines would receive nothing but zero coordinates.
    flags &= static_cast<std::uint16_t>(~(Batch3DStyleKey::kNoIndices | Batch3DStyleKey::kColours |
                                          Batch3DStyleKey::kNormals | Batch3DStyleKey::kTextured));
    if (material.textured && material.planarTexture) flags |= Batch3DStyleKey::kTextured;
    key.flags = flags;
    return key;
}

bool drawBuildingWalls(Batch3D& batch, const WallMaterial& material, const BuildingFootprint& building,
                       std::int32_t xScale, OutlineEdgeTable& table) {
    const WallBuilder builder = WallBuilder::make(WallBuilder::kWalls, material.storeys, building.unitHeight,
                                                  xScale, material.planarTexture);
    // An outline has as many edges as corners, so the room is one quad per point: 4 vertices and 6
    // indices.
    return drawBuildingPass(batch, wallStyleKey(material), builder, building, table, 4, 6);
}

bool drawBuildingEdges(Batch3D& batch, const WallMaterial& material, const BuildingFootprint& building,
                       bool upright, OutlineEdgeTable& table) {
    // The x scale affects only wall normals and wall texture lengths, so lines pass a neutral
    // 0x10000.
    const WallBuilder builder =
        WallBuilder::make(upright ? WallBuilder::kUprightEdges : WallBuilder::kTopOutline, material.storeys,
                          building.unitHeight, 0x10000, material.planarTexture);
    return drawBuildingPass(batch, edgeStyleKey(material, upright), builder, building, table, 2, 2);
}

void drawBuilding(Batch3D& walls, Batch3D* edgeLines, const WallMaterial& material,
                  const BuildingFootprint& building, std::int32_t xScale, OutlineEdgeTable& table) {
    // A building whose walls found no room draws no edges either.
    if (!drawBuildingWalls(walls, material, building, xScale, table) || edgeLines == nullptr) return;
    // Upright lines and top outline have different keys and take their room separately, so one can
    // be refused while the other is drawn. Without an edge list, each pass builds the table anew.
    drawBuildingEdges(*edgeLines, material, building, true, table);
    drawBuildingEdges(*edgeLines, material, building, false, table);
}

}  // namespace render
