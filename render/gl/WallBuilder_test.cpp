/*
 * Checks the outline table, the wall and line writer and the functions that fill batches, going
 * from single calls to whole buildings. The table tests read outline edges back out of the slots
 * and compare them with hand-drawn footprints. The writer tests hand a builder arrays that end in
 * guard values, so a write past the room shows up as a changed guard. The last tests draw one
 * square building into real batches on a recording GL and count what arrives in each buffer,
 * including the case where room is refused or handed back.
 */
#include "render/gl/WallBuilder.h"

#include <gtest/gtest.h>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace render {

namespace {

using Edge = std::pair<std::uint32_t, std::uint32_t>;

// The outline edges the table found, as (from, to) vertex numbers in the
// direction of their triangle.
std::set<Edge> outlineEdges(const OutlineEdgeTable& table, const std::vector<std::uint16_t>& indices) {
    std::set<Edge> edges;
    for (std::uint32_t s = 0; s < table.slotCount(); ++s) {
        // Slot values 0 and 1 are marks, not positions, so they must be filtered out before 2 is
        // subtracted; an unsigned 0 - 2 would index far outside the list.
        if (table.slot(s) < 2) continue;
        // For the square 0 1 2, 0 2 3 a slot holding 7 means position 5, vertex 3. Position 5 ends
        // its triangle, so the next one is 3, vertex 0, and the edge is (3, 0).
        const std::uint32_t at = table.slot(s) - 2u;
        edges.insert({indices[at], indices[OutlineEdgeTable::nextInTriangle(at)]});
    }
    return edges;
}

TEST(OutlineEdgeTable, FindsTheEdgesOfExactlyOneTriangle) {
    const struct {
        const char* name;
        std::uint32_t vertices;
        std::vector<std::uint16_t> indices;
        std::set<Edge> outline;
    } cases[] = {
        {"two triangles sharing an edge", 4, {0, 1, 2, 0, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        // Three vertices need two bits: with one, (0, 2) and (1, 2) would
        // share a slot and the lone triangle lose two walls.
        {"a lone triangle", 3, {0, 1, 2}, {{0, 1}, {1, 2}, {2, 0}}},
        // (0, 5) and (1, 5) both exist; so do (1, 4) and (1, 5).
        {"a hexagon with diagonals from 1",
         6,
         {0, 1, 5, 1, 4, 5, 1, 2, 4, 2, 3, 4},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}},
        // A damaged triangulation: (0, 2) is used three times and stays
        // inside once seen twice.
        {"an edge of three triangles",
         5,
         {0, 1, 2, 0, 2, 3, 2, 0, 4},
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {4, 2}}},
        // A triangle folded onto one vertex adds no edge there; its other
        // edge is (2, 0) twice over, so inside.
        {"a folded triangle", 3, {0, 1, 2, 0, 2, 2}, {{0, 1}, {1, 2}}},
        // A trailing part of a triangle is not read.
        {"a trailing partial triangle", 4, {0, 1, 2, 0, 2, 3, 3, 1}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
    };
    for (const auto& c : cases) {
        OutlineEdgeTable table;
        // An ASSERT ends the whole test at the first footprint that is refused, since the slots
        // read below mean nothing after a failed build.
        ASSERT_TRUE(
            table.build(c.indices.data(), static_cast<std::uint32_t>(c.indices.size()), 0, c.vertices))
            << c.name;
        // The pairs are directed: (3, 0) does not match (0, 3). The direction matters because the
        // side a wall faces follows from it.
        EXPECT_EQ(outlineEdges(table, c.indices), c.outline) << c.name;
        // The count is kept apart from the slots and has to agree with them. In the case of three
        // triangles, nine edge uses less the three of (0, 2) leave 6, so the third sighting must
        // not lower the count again.
        EXPECT_EQ(table.outlineCount(), c.outline.size()) << c.name;
    }
}

TEST(OutlineEdgeTable, SharedEdgeIsMarkedInsideAndSlotsAreSizedToTheFootprint) {
    OutlineEdgeTable table;
    // The vertices are numbered from 10, but slots use local numbers: 10 to 13 become 0 to 3.
    const std::uint16_t square[] = {10, 11, 12, 10, 12, 13};
    ASSERT_TRUE(table.build(square, 6, 10, 4));
    // Four vertices: slot v | u << 2, (4 - 1) | 4 << 2 slots.
    EXPECT_EQ(table.slotCount(), 19u);
    EXPECT_EQ(table.slotOf(0, 2), 2u);
    // The diagonal runs 2 -> 0 from position 2 and 0 -> 2 from position 3. Both directions must
    // reach the same slot, or the square would get walls through its middle.
    EXPECT_EQ(table.slot(table.slotOf(0, 2)), 1u);
    // Asked as (1, 0) the edge still lands in slot 1, the smaller vertex being the shifted one; it
    // was first seen at position 0.
    EXPECT_EQ(table.slot(table.slotOf(1, 0)), 0u + 2u);
    EXPECT_EQ(table.slot(table.slotOf(3, 0)), 5u + 2u);
}

TEST(OutlineEdgeTable, ReusedTableForgetsTheBuildingBefore) {
    OutlineEdgeTable table;
    // A fan of 40 vertices fills many slots ...
    std::vector<std::uint16_t> fan;
    // i runs from 1 to 38, which gives 38 triangles. Their outline is the 38 rim edges plus (0, 1)
    // and (39, 0), 40 in all; the spokes from 0 to 2 .. 38 are each used twice.
    for (std::uint16_t i = 1; i + 1 < 40; ++i)
        fan.insert(fan.end(), {0, i, static_cast<std::uint16_t>(i + 1)});
    ASSERT_TRUE(table.build(fan.data(), static_cast<std::uint32_t>(fan.size()), 0, 40));
    EXPECT_EQ(table.outlineCount(), 40u);
    const std::uint32_t bigSlots = table.slotCount();
    // ... a smaller footprint after it sees none of them ...
    const std::vector<std::uint16_t> triangle = {2, 0, 1};
    // The list starts at vertex 2 so that positions and vertex numbers differ; a table that stored
    // vertices instead of positions would fail here.
    ASSERT_TRUE(table.build(triangle.data(), 3, 0, 3));
    EXPECT_LT(table.slotCount(), bigSlots);
    // A slot left over from the fan would add a foreign edge, or hold a position beyond the three
    // indices of this triangle.
    EXPECT_EQ(outlineEdges(table, triangle), (std::set<Edge>{{2, 0}, {0, 1}, {1, 2}}));
    // ... and the table grows again for a larger one.
    ASSERT_TRUE(table.build(fan.data(), static_cast<std::uint32_t>(fan.size()), 0, 40));
    EXPECT_EQ(table.slotCount(), bigSlots);
    EXPECT_EQ(table.outlineCount(), 40u);
}

TEST(OutlineEdgeTable, DamagedFootprintsAreRejected) {
    OutlineEdgeTable table;
    const std::uint16_t square[] = {0, 1, 2, 0, 2, 3};
    // A successful build comes first, so that the first rejection below has an outline to drop.
    // The later cases start from the table that rejection emptied.
    ASSERT_TRUE(table.build(square, 6, 0, 4));
    const std::uint16_t pastTheEnd[] = {0, 1, 2, 0, 2, 4};
    // With the first vertex 5 and four vertices the valid numbers are 5 to 8; only the 4 falls
    // outside.
    const std::uint16_t belowTheFirst[] = {5, 6, 7, 4, 5, 7};
    const struct {
        const char* name;
        const std::uint16_t* indices;
        std::uint32_t count;
        std::uint32_t first;
        std::uint32_t vertices;
    } cases[] = {
        {"an index past the footprint", pastTheEnd, 6, 0, 4},
        {"an index below its first vertex", belowTheFirst, 6, 5, 4},
        {"no index list", nullptr, 6, 0, 4},
        {"more indices than a slot can number", square, OutlineEdgeTable::kMaxIndices + 1, 0, 4},
        // The table would take 2^16 x 2^16 slots.
        {"a footprint too large for the table", square, 6, 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        // The null list and the count of 0xFFFE over an array of six entries have to be refused
        // from the arguments alone, before an index is read.
        EXPECT_FALSE(table.build(c.indices, c.count, c.first, c.vertices)) << c.name;
        // A caller that ignores the result must find no edges of the building before, hence both
        // the count and the slots are empty.
        EXPECT_EQ(table.outlineCount(), 0u) << c.name;
        EXPECT_EQ(table.slotCount(), 0u) << c.name;
    }
}

// The shift by 9 leaves 7 fraction bits, so -1.0 becomes -128 and fits, while 1.0 would become 128
// and has to stop at 127. In between, 0xB505 is 46341, and 46341 / 512 rounds down to 90.
TEST(WallBuilder, NormalComponentsPackIntoSignedBytes) {
    const struct {
        std::int32_t q16;
        std::int8_t packed;
    } cases[] = {
        {std::numeric_limits<std::int32_t>::min(), -128},
        {-0x10001, -128},
        {-0x10000, -128},
        {-0x8000, -64},
        // An arithmetic shift: small negative components round down.
        {-1, -1},
        {0, 0},
        {0x1FF, 0},
        {0x200, 1},
        {0xB505, 90},
        {0xFFFF, 127},
        {0x10000, 127},
        {std::numeric_limits<std::int32_t>::max(), 127},
    };
    for (const auto& c : cases) EXPECT_EQ(packNormalByte(c.q16), c.packed) << c.q16;
}

// Arrays for a few walls with guard values behind them.
struct WallArrays {
    // The guards fill the arrays from the start, so they also show which entries inside the room
    // were left unwritten.
    static constexpr std::int32_t kGuard = 0x5A5A5A5A;
    static constexpr std::int8_t kGuardByte = 0x5A;
    static constexpr std::uint16_t kGuardIndex = 0x5A5A;

    // Each array is one element longer than the walls need: a vertex, a normal, a texture
    // coordinate pair or an index. For one wall that makes 15, 15, 10 and 7 entries.
    explicit WallArrays(std::uint32_t walls)
        : vertices(3 * 4 * walls + 3, kGuard),
          normals(3 * 4 * walls + 3, kGuardByte),
          texCoords(2 * 4 * walls + 2, kGuard),
          indices(6 * walls + 1, kGuardIndex) {}

    // The room passed on counts only the walls, never the guard element behind them. Without
    // texture the cursor is null, and no coordinates are expected.
    void attach(WallBuilder& b, std::uint16_t first, std::uint32_t walls, bool texture = true) {
        b.attach(vertices.data(), normals.data(), texture ? texCoords.data() : nullptr, indices.data(), first,
                 4 * walls, 6 * walls);
    }
    os::Point3 vertex(std::uint32_t i) const {
        return os::Point3{vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]};
    }
    std::vector<std::int8_t> normal(std::uint32_t i) const {
        return {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
    }

    std::vector<std::int32_t> vertices;
    std::vector<std::int8_t> normals;
    std::vector<std::int32_t> texCoords;
    std::vector<std::uint16_t> indices;
};

// The vertices go round the quad: q raised, p raised, p on the ground, q on the ground. Other
// tests rely on this order when they pick a wall's vertices by number.
TEST(WallBuilder, WallIsTwoTrianglesFromTheRaisedEdgeDown) {
    WallArrays arrays(1);
    WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 3, 100, 0x10000, false);
    arrays.attach(b, 7, 1);
    ASSERT_TRUE(WallBuilder::addEdge(b, os::Point3{0, 0, 20}, os::Point3{1000, 0, 30}));
    // Each end is raised from its own ground height by 3 x 100, so the top follows the slope: 30
    // becomes 330 and 20 becomes 320.
    EXPECT_EQ(arrays.vertex(0), (os::Point3{1000, 0, 330}));
    EXPECT_EQ(arrays.vertex(1), (os::Point3{0, 0, 320}));
    EXPECT_EQ(arrays.vertex(2), (os::Point3{0, 0, 20}));
    EXPECT_EQ(arrays.vertex(3), (os::Point3{1000, 0, 30}));
    // The two triangles share the diagonal from p on the ground (9) to q raised (7). Indices count
    // from the first vertex number, 7, and not from the start of the array.
    EXPECT_EQ(arrays.indices, (std::vector<std::uint16_t>{7, 8, 9, 9, 10, 7, WallArrays::kGuardIndex}));
    // Along +x the wall faces -y; every vertex carries the normal.
    for (std::uint32_t v = 0; v < 4; ++v) EXPECT_EQ(arrays.normal(v), (std::vector<std::int8_t>{0, -128, 0}));
    // 1000 long in units of 100, 3 storeys high.
    EXPECT_EQ(arrays.texCoords, (std::vector<std::int32_t>{0, 0, 10 << 16, 0, 10 << 16, 3 << 16, 0, 3 << 16,
                                                           WallArrays::kGuard, WallArrays::kGuard}));
    // Entry 12 is the first behind four vertices of three values.
    EXPECT_EQ(arrays.vertices[12], WallArrays::kGuard);
    EXPECT_EQ(arrays.normals[12], WallArrays::kGuardByte);
    // The number for the next wall has moved from 7 by four vertices, and both rooms are used up
    // exactly.
    EXPECT_EQ(b.vertexNumber, 11u);
    EXPECT_EQ(b.vertexRoom, 0u);
    EXPECT_EQ(b.indexRoom, 0u);
}

// The normal points to the right of the direction p -> q. Round a counter-clockwise footprint that
// is outwards, so reversing the edges would light the walls from the inside.
TEST(WallBuilder, NormalFacesAwayFromTheEdgesLeftSide) {
    constexpr std::int32_t kHalf = 0x8000;
    const struct {
        const char* name;
        os::Point3 q;
        std::int32_t xScale;
        std::int8_t x;
        std::int8_t y;
        std::int8_t z;
    } cases[] = {
        {"along +x", {500, 0, 0}, 0x10000, 0, -128, 0},
        {"along -x", {-500, 0, 0}, 0x10000, 0, 127, 0},
        // Along y the normal lies on x with the length of the x scale.
        {"along +y", {0, 500, 0}, kHalf, 64, 0, 0},
        {"along -y", {0, -500, 0}, kHalf, -64, 0, 0},
        // x shrinks to less than one unit: still along y.
        {"nearly along +y", {1, 500, 0}, kHalf, 64, 0, 0},
        {"no length", {0, 0, 0}, 0x10000, 0, 0, 127},
        // (dy, -dx) normalised: 1 / sqrt 2 is 0xB505 in Q16.
        {"diagonal", {300, 300, 0}, 0x10000, 90, -91, 0},
        // The x scale shortens x before the normal is taken: (300, -150).
        {"diagonal, x halved", {300, 300, 0}, kHalf, 114, -58, 0},
    };
    for (const auto& c : cases) {
        WallArrays arrays(1);
        WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 1, 100, c.xScale, false);
        arrays.attach(b, 0, 1, false);
        ASSERT_TRUE(WallBuilder::addEdge(b, os::Point3{0, 0, 0}, c.q)) << c.name;
        const std::vector<std::int8_t> normal = arrays.normal(0);
        // One step of tolerance allows for rounding in the normalisation. For the halved diagonal,
        // (300, -150) has a length of about 335.4, which gives 0.894 and -0.447, or 114 and -58
        // once packed.
        EXPECT_NEAR(normal[0], c.x, 1) << c.name;
        EXPECT_NEAR(normal[1], c.y, 1) << c.name;
        EXPECT_EQ(normal[2], c.z) << c.name;
        // The last vertex must agree with the first, because a wall is lit as one flat face.
        EXPECT_EQ(arrays.normal(3), normal) << c.name;
    }
}

TEST(WallBuilder, TextureRunsAlongTheWallInWholeUnitHeights) {
    const struct {
        std::int32_t length;
        std::int32_t unitHeight;
        std::int32_t units;
    } cases[] = {
        {50, 100, 1},
        {100, 100, 1},
        {250, 100, 2},
        {300, 100, 3},
        // Without a unit height a wall is one texture long.
        {300, 0, 1},
        {300, -5, 1},
    };
    for (const auto& c : cases) {
        WallArrays arrays(1);
        WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 2, c.unitHeight, 0x10000, false);
        arrays.attach(b, 0, 1);
        ASSERT_TRUE(WallBuilder::addEdge(b, os::Point3{0, 0, 0}, os::Point3{0, c.length, 0}));
        // Entry 2 is the coordinate along the wall at the second vertex, p raised. A length of 250
        // over 100 is cut to 2, and 50 over 100 is lifted from 0 to 1 so that a short wall still
        // shows texture.
        EXPECT_EQ(arrays.texCoords[2], c.units << 16) << c.length << " / " << c.unitHeight;
        // Entry 5 is the height coordinate of the third vertex, p on the ground: the two storeys,
        // counted downwards from 0 at the top.
        EXPECT_EQ(arrays.texCoords[5], 2 << 16);
    }
    // A planar texture takes the vertices' x and y.
    WallArrays arrays(1);
    WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 2, 100, 0x10000, true);
    arrays.attach(b, 0, 1);
    ASSERT_TRUE(WallBuilder::addEdge(b, os::Point3{5, 6, 0}, os::Point3{7, 8, 0}));
    // The coordinates are the plain map values, not shifted to Q16. Raised and ground vertices of
    // one end share them, so each pair comes twice, in the order q, p, p, q.
    EXPECT_EQ(std::vector<std::int32_t>(arrays.texCoords.begin(), arrays.texCoords.begin() + 8),
              (std::vector<std::int32_t>{7, 8, 5, 6, 5, 6, 7, 8}));
}

// An upright line uses only p, so an outline that runs round in one direction draws each corner
// once. The top line joins both ends, each raised by 4 x 100.
TEST(WallBuilder, EdgeLinesAreTwoVerticesWithoutNormals) {
    const os::Point3 p{10, 20, 5};
    const os::Point3 q{30, 40, 6};
    const struct {
        WallBuilder::Mode mode;
        os::Point3 from;
        os::Point3 to;
    } cases[] = {
        {WallBuilder::kUprightEdges, {10, 20, 5}, {10, 20, 405}},
        {WallBuilder::kTopOutline, {10, 20, 405}, {30, 40, 406}},
    };
    for (const auto& c : cases) {
        WallArrays arrays(1);
        WallBuilder b = WallBuilder::make(c.mode, 4, 100, 0x10000, true);
        // The arrays are attached directly because a line takes 2 vertices and 2 indices; the
        // helper would grant the room of a wall, and the second line at the end would fit.
        b.attach(arrays.vertices.data(), arrays.normals.data(), arrays.texCoords.data(),
                 arrays.indices.data(), 3, 2, 2);
        ASSERT_TRUE(WallBuilder::addEdge(b, p, q));
        EXPECT_EQ(arrays.vertex(0), c.from);
        EXPECT_EQ(arrays.vertex(1), c.to);
        EXPECT_EQ(arrays.indices[0], 3);
        EXPECT_EQ(arrays.indices[1], 4);
        EXPECT_EQ(arrays.indices[2], WallArrays::kGuardIndex);
        EXPECT_EQ(arrays.vertices[6], WallArrays::kGuard);
        // Lines leave the normals alone even though an array was handed over.
        EXPECT_EQ(arrays.normals[0], WallArrays::kGuardByte);
        EXPECT_EQ((std::vector<std::int32_t>(arrays.texCoords.begin(), arrays.texCoords.begin() + 5)),
                  (std::vector<std::int32_t>{c.from.x, c.from.y, c.to.x, c.to.y, WallArrays::kGuard}));
        // A second line finds no room.
        EXPECT_FALSE(WallBuilder::addEdge(b, p, q));
    }
}

TEST(WallBuilder, TwoTrianglesSharingAnEdgeGiveFourWalls) {
    const os::Point3 points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    BuildingFootprint building;
    building.points = points;
    building.pointCount = 4;
    building.indices = indices;
    building.indexCount = 6;
    building.unitHeight = 50;
    OutlineEdgeTable table;
    WallArrays arrays(4);
    WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 2, 50, 0x10000, false);
    arrays.attach(b, 0, 4, false);
    // No stored edges are set, so the walls come from the triangles: five distinct edges, less the
    // shared diagonal.
    EXPECT_EQ(addBuildingWalls(b, building, table), 4u);
    EXPECT_EQ(b.vertexRoom, 0u);
    // Each wall stands on one side of the square, raised by 2 x 50, and
    // faces outwards: the footprint runs counter-clockwise.
    std::set<std::pair<std::pair<std::int32_t, std::int32_t>, std::vector<std::int8_t>>> walls;
    // The walls are gathered in a set because the order in which the outline edges are written is
    // not part of what is tested.
    for (std::uint32_t w = 0; w < 4; ++w) {
        // Vertices 1 and 2 of each wall are the raised and the ground point of its starting
        // corner, which identifies the wall.
        const os::Point3 top = arrays.vertex(4 * w + 1);
        const os::Point3 bottom = arrays.vertex(4 * w + 2);
        EXPECT_EQ(top.z - bottom.z, 100);
        walls.insert({{bottom.x, bottom.y}, arrays.normal(4 * w)});
    }
    const std::set<std::pair<std::pair<std::int32_t, std::int32_t>, std::vector<std::int8_t>>> expected = {
        {{0, 0}, {0, -128, 0}},
        {{100, 0}, {127, 0, 0}},
        {{100, 100}, {0, 127, 0}},
        {{0, 100}, {-128, 0, 0}},
    };
    EXPECT_EQ(walls, expected);
    EXPECT_EQ(arrays.indices.back(), WallArrays::kGuardIndex);
}

TEST(WallBuilder, StoredEdgesAndDamagedFootprintsWriteNothingPastTheirRoom) {
    const os::Point3 points[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    // Index 9 names a point beyond the four, so the table refuses the whole footprint and not just
    // the second triangle.
    const std::uint16_t badIndices[] = {0, 1, 2, 0, 2, 9};
    // One edge names a point that does not exist; the rest are three walls,
    // one more than the room.
    const std::uint16_t edges[] = {0, 1, 1, 7, 1, 2, 2, 3};
    OutlineEdgeTable table;
    BuildingFootprint building;
    building.points = points;
    building.pointCount = 4;
    building.indices = badIndices;
    building.indexCount = 6;
    building.unitHeight = 10;
    {
        WallArrays arrays(2);
        WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 1, 10, 0x10000, false);
        arrays.attach(b, 0, 2);
        EXPECT_EQ(addBuildingWalls(b, building, table), 0u);
        EXPECT_TRUE(std::all_of(arrays.vertices.begin(), arrays.vertices.end(),
                                [](std::int32_t v) { return v == WallArrays::kGuard; }));
        EXPECT_TRUE(std::all_of(arrays.indices.begin(), arrays.indices.end(),
                                [](std::uint16_t v) { return v == WallArrays::kGuardIndex; }));
    }
    {
        // Stored edges take the place of the triangles, so the bad index list still set on the
        // footprint no longer matters.
        building.edges = edges;
        // The count is in pairs: four edges from eight numbers.
        building.edgeCount = 4;
        WallArrays arrays(2);
        WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 1, 10, 0x10000, false);
        arrays.attach(b, 0, 2);
        // The edge 0 -> 1 is written, 1 -> 7 is skipped, 1 -> 2 takes the last room and 2 -> 3 is
        // dropped. Only the two written ones are counted.
        EXPECT_EQ(addBuildingWalls(b, building, table), 2u);
        EXPECT_EQ(arrays.vertex(2), points[0]);
        // Vertex 6 is the ground start of the second wall. Point 1 there shows that the skipped
        // edge left no gap.
        EXPECT_EQ(arrays.vertex(6), points[1]);
        EXPECT_EQ(arrays.vertices[24], WallArrays::kGuard);
        EXPECT_EQ(arrays.texCoords[16], WallArrays::kGuard);
        EXPECT_EQ(arrays.normals[24], WallArrays::kGuardByte);
        EXPECT_EQ(arrays.indices[12], WallArrays::kGuardIndex);
    }
    // Vertex numbers stop at 16 bits.
    WallArrays arrays(1);
    WallBuilder b = WallBuilder::make(WallBuilder::kWalls, 1, 10, 0x10000, false);
    // Four vertices from 0xFFFD would end at 0x10000, which an index cannot hold, so the wall is
    // refused although the arrays have room.
    arrays.attach(b, 0xFFFD, 1);
    EXPECT_FALSE(WallBuilder::addEdge(b, points[0], points[1]));
    EXPECT_EQ(arrays.indices[0], WallArrays::kGuardIndex);
}

// A square footprint on a GL state without GL, its walls and edge lines
// going into real batches.
class BuildingBatches : public ::testing::Test {
protected:
    BuildingBatches() {
        walls.init(kWallBatchKind, nullptr, &state);
        lines.init(kEdgeBatchKind, nullptr, &state);
        // The footprint only points at the fixture's arrays, and a test may swap in arrays of its
        // own for the calls it makes.
        building.points = points;
        building.pointCount = 4;
        building.indices = indices;
        building.indexCount = 6;
        building.unitHeight = 300;
        material.key.type = 1021;
        material.key.style = 0x1234;
        material.storeys = 2;
    }

    // Nothing is checked here, so a test has to make sure that the batch has more than i buffers
    // first.
    static const os::GeometryBuffer& data(const Batch3D& batch, std::uint32_t i) {
        return *batch.buffer(i)->vertexData();
    }

    // The order of these members matters: the state is built from gl, and the batches are given
    // the state's address. Members are destroyed in reverse, so the batches go before both.
    graphics::RecordingGL gl;
    graphics::GLState state{gl};
    Batch3D walls;
    Batch3D lines;
    // The sides are 900 long and a storey is 300 high, so a wall measures three units by two
    // storeys and its top lies at 600.
    const os::Point3 points[4] = {{0, 0, 0}, {900, 0, 0}, {900, 900, 0}, {0, 900, 0}};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    BuildingFootprint building;
    WallMaterial material;
    OutlineEdgeTable table;
};

TEST_F(BuildingBatches, StyleKeysCarryTheFlagsOfTheArraysFilled) {
    const struct {
        const char* name;
        std::uint16_t flags;
        bool textured;
        bool planar;
        std::uint16_t walls;
        std::uint16_t upright;
        std::uint16_t top;
    } cases[] = {
        {"plain", 0x0000, false, false, 0x0308, 0x0A80, 0x0A00},
        // The roof's batch kind and its colours, normals and missing
        // indices are not the walls'; its buffer-object bit stays on walls.
        {"a mesh with colours and normals", 0x062B, false, false, 0x0309, 0x0A80, 0x0A00},
        {"a texture along the walls", 0x0010, true, false, 0x0318, 0x0A80, 0x0A00},
        {"a planar texture", 0x0000, true, true, 0x0318, 0x0A90, 0x0A10},
        // A textured flag the scene does not back is dropped.
        {"a texture not found", 0x0050, false, false, 0x0348, 0x0AC0, 0x0A40},
    };
    // Each case works on a copy of the material. A texture along the walls sets 0x0010 on the
    // walls alone (0x0318 against 0x0308); a planar one sets it on the lines too (0x0A90 against
    // 0x0A80), since lines write only planar coordinates.
    for (const auto& c : cases) {
        WallMaterial m = material;
        m.key.flags = c.flags;
        m.textured = c.textured;
        m.planarTexture = c.planar;
        EXPECT_EQ(wallStyleKey(m).flags, c.walls) << c.name;
        EXPECT_EQ(edgeStyleKey(m, true).flags, c.upright) << c.name;
        EXPECT_EQ(edgeStyleKey(m, false).flags, c.top) << c.name;
        EXPECT_EQ(wallStyleKey(m).type, 1021) << c.name;
        EXPECT_EQ(wallStyleKey(m).style, 0x1234) << c.name;
    }
}

TEST_F(BuildingBatches, WallsAndEdgeLinesFillTheirBatches) {
    drawBuilding(walls, &lines, material, building, 0x10000, table);
    ASSERT_EQ(walls.bufferCount(), 1u);
    const Batch3DBuffer& wallBuffer = *walls.buffer(0);
    EXPECT_EQ(wallBuffer.flags(), 0x0308);
    // Four walls of 4 vertices and 6 indices make 16 and 24; three normal bytes for each vertex
    // make 48.
    EXPECT_EQ(wallBuffer.count(), 16);
    EXPECT_EQ(wallBuffer.indexCount(), 24);
    EXPECT_EQ(data(walls, 0).byteTriples.size(), 48u);
    EXPECT_TRUE(data(walls, 0).wordPairs.isEmpty());
    // Entry 2 is the z of the first vertex, which is a raised one: 2 x 300.
    EXPECT_EQ(data(walls, 0).positions[2], 600);

    // Upright lines first, then the top outline, in buffers of their own.
    ASSERT_EQ(lines.bufferCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines.buffer(i)->count(), 8) << i;
        EXPECT_EQ(lines.buffer(i)->indexCount(), 8) << i;
        EXPECT_TRUE(data(lines, i).byteTriples.isEmpty()) << i;
    }
    // The two kinds of line differ in their style flags, which is why they do not share a buffer.
    EXPECT_EQ(lines.buffer(0)->flags(), 0x0A80);
    EXPECT_EQ(lines.buffer(1)->flags(), 0x0A00);
    const os::Vector<std::int32_t>& upright = data(lines, 0).positions;
    EXPECT_EQ(upright[2], 0);
    EXPECT_EQ(upright[5], 600);
    EXPECT_EQ(upright[0], upright[3]);
    const os::Vector<std::int32_t>& top = data(lines, 1).positions;
    EXPECT_EQ(top[2], 600);
    EXPECT_EQ(top[5], 600);
}

TEST_F(BuildingBatches, SecondBuildingNumbersItsVerticesAfterTheFirst) {
    material.textured = true;
    ASSERT_TRUE(drawBuildingWalls(walls, material, building, 0x10000, table));
    // Two stored edges: the room taken for four walls is given back but
    // for two.
    const std::uint16_t edges[] = {0, 1, 2, 3};
    building.edges = edges;
    building.edgeCount = 2;
    ASSERT_TRUE(drawBuildingWalls(walls, material, building, 0x10000, table));
    // Both buildings have the same style key and so end up in one buffer.
    ASSERT_EQ(walls.bufferCount(), 1u);
    const os::GeometryBuffer& d = data(walls, 0);
    // The first building leaves 16 vertices. The second takes room for 16 more and gives 8 back,
    // so 24 remain; the other arrays must shrink with them, or a later building would be
    // misaligned.
    EXPECT_EQ(walls.buffer(0)->count(), 24);
    EXPECT_EQ(d.shortTriples.size(), 36u);
    EXPECT_EQ(d.byteTriples.size(), 72u);
    EXPECT_EQ(d.wordPairs.size(), 48u);
    // Index 24 is the first of the second building and refers to vertex 16. Its second wall starts
    // at vertex 20, to which the closing index 35 returns.
    EXPECT_EQ(d.shortTriples[24], 16);
    EXPECT_EQ(d.shortTriples[35], 20);
    // The edge 0 -> 1 is 900 long, three units of 300.
    EXPECT_EQ(d.wordPairs[32 + 2], 3 << 16);
}

TEST_F(BuildingBatches, RefusedRoomDrawsNothingOfTheBuilding) {
    Batch3D noGL;
    noGL.init(kWallBatchKind, nullptr, nullptr);
    // When the walls are refused, the lines must stay empty as well, or a building would appear as
    // bare edges.
    drawBuilding(noGL, &lines, material, building, 0x10000, table);
    EXPECT_EQ(noGL.bufferCount(), 0u);
    EXPECT_EQ(lines.bufferCount(), 0u);

    // A footprint whose walls could pass 16-bit vertex numbers.
    building.pointCount = 0x4000;
    // Room is asked for by point count: 0x4000 x 4 is 0x10000 vertices. The array still holds four
    // points, so the refusal has to come before any are read.
    EXPECT_FALSE(drawBuildingWalls(walls, material, building, 0x10000, table));
    EXPECT_FALSE(walls.hasItems());

    // Damaged triangles find no outline: the room goes back.
    building.pointCount = 4;
    const std::uint16_t damaged[] = {0, 1, 2, 0, 2, 4};
    building.indices = damaged;
    drawBuilding(walls, &lines, material, building, 0x10000, table);
    EXPECT_FALSE(walls.hasItems());
    EXPECT_FALSE(lines.hasItems());
    // A buffer may well have been opened before the outline turned out empty, so the number of
    // buffers is left open and only their contents are checked.
    for (std::uint32_t i = 0; i < walls.bufferCount(); ++i) EXPECT_EQ(walls.buffer(i)->indexCount(), 0);
}

}  // namespace

}  // namespace render
