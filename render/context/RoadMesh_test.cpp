/*
 * Exercises the mesh through its public calls: pieces are added to rows, then read back as points
 * by row and index. The junction tests share a fixture that first surrounds a point with plain
 * lines, since a piece is cut only where the mesh already holds more than two such ends. Those
 * lines take up row slots, so the piece under test is usually found at index 1 of its row.
 */
#include "render/context/RoadMesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/geometry/MapUnits.h"

namespace render {

namespace {

// Within 272..287, so it may be cut, and within 256..329, so its own ends never count toward a
// junction.
constexpr std::uint16_t kJunctionRoad = 273;
// Below 256, so isJunction counts its ends.
constexpr std::uint16_t kOtherLine = 100;

TEST(RoadMeshRows, HeightsFallIntoLevelRowsAndTheRowsBetween) {
    struct Case {
        std::int32_t z;
        std::int32_t row;
    };
    // For example, -1 gives 2 * 0 - 1 = -1 and so row 3, while -512 gives -2 and so row 2.
    const Case cases[] = {{0, 4},   {100, 5},  {512, 6},   {-1, 3},   {-512, 2},
                          {511, 5}, {1024, 8}, {-1024, 0}, {2048, 12}};
    for (const Case& c : cases) EXPECT_EQ(RoadMesh::kGroundRow + heightHalfRow(c.z), c.row) << c.z;
}

// Returns a copy, because piecePoints points into the shared vertex array, which can move when a
// later piece is added.
std::vector<os::Point3> pointsOf(const RoadMesh& mesh, std::int32_t row, std::uint32_t index) {
    const RoadPiece& piece = mesh.row(row)[index];
    const os::Point3* p = mesh.piecePoints(row, static_cast<std::int32_t>(index));
    return std::vector<os::Point3>(p, p + piece.pointCount);
}

TEST(RoadMeshRows, FlatPiecesTakeTheHeightOfTheirRowAndKeepTheirOrder) {
    RoadMesh mesh;
    const os::Point line[2] = {{10, 20}, {30, 40}};
    // One piece serves all three adds: each overwrites firstPoint and indexInRow, and the row
    // keeps its own copy.
    RoadPiece piece;
    piece.pointCount = 2;
    ASSERT_TRUE(mesh.addFlatPiece(0, piece, line));
    ASSERT_TRUE(mesh.addFlatPiece(12, piece, line));
    ASSERT_TRUE(mesh.addFlatPiece(12, piece, line));
    EXPECT_EQ(piece.indexInRow, 1);
    EXPECT_EQ(mesh.pointCount(), 6);
    // (0 - 4) * 512 = -2048, and for row 12 (12 - 4) * 512 = 4096.
    EXPECT_EQ(pointsOf(mesh, 0, 0), (std::vector<os::Point3>{{10, 20, -2048}, {30, 40, -2048}}));
    EXPECT_EQ(pointsOf(mesh, 12, 0), (std::vector<os::Point3>{{10, 20, 4096}, {30, 40, 4096}}));
    EXPECT_EQ(mesh.row(12)[1].firstPoint, 4);
    // Rows out of range take nothing.
    EXPECT_FALSE(mesh.addFlatPiece(13, piece, line));
    // The row is checked before any point is appended, so the vertex count stays at 6.
    EXPECT_FALSE(mesh.addFlatPiece(-1, piece, line));
    EXPECT_EQ(mesh.pointCount(), 6);
}

TEST(RoadMeshMemory, RegistersWhileItLivesAndGivesBackOnlyWhenAskedForLess) {
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    const std::uint32_t before = registry.holderCount();
    {
        RoadMesh mesh;
        EXPECT_EQ(registry.holderCount(), before + 1);
        EXPECT_EQ(mesh.releaseMemory(os::MemoryPressure::Everything), 0u);
        EXPECT_EQ(mesh.releaseMemory(1), 0u);

        const os::Point line[3] = {{0, 0}, {1, 1}, {2, 2}};
        RoadPiece piece;
        piece.pointCount = 3;
        ASSERT_TRUE(mesh.addFlatPiece(4, piece, line));
        // The answer counts elements in use, not capacity: three vertices and one piece.
        const std::uint32_t held = 3 * sizeof(os::Point3) + sizeof(RoadPiece);
        EXPECT_EQ(mesh.releaseMemory(held + 1), 0u);
        EXPECT_EQ(mesh.releaseMemory(held), held);
        // The pieces stay: only spare room is given back.
        EXPECT_EQ(mesh.row(4).size(), 1u);
        EXPECT_EQ(mesh.pointCount(), 3);
        mesh.reset();
        // Nothing is in use after reset, so the answer is 0, yet Everything skips the size check
        // and the kept capacity is still freed.
        EXPECT_EQ(mesh.releaseMemory(os::MemoryPressure::Everything), 0u);
        EXPECT_EQ(mesh.row(4).capacity(), 0u);
    }
    EXPECT_EQ(registry.holderCount(), before);
}

// A mesh with three non-road lines ending at the junction point j around
// the given row (one below, one in it, one above).
class JunctionMesh : public ::testing::Test {
protected:
    // Spreads the lines over row - 1, row and row + 1 in turn. Their far ends lie 5000 units
    // apart, so j is the only point they share.
    void endLinesAt(const os::Point3& j, std::int32_t row, std::int32_t lines,
                    std::uint16_t type = kOtherLine) {
        for (std::int32_t i = 0; i < lines; ++i) {
            const os::Point3 line[2] = {{j.x + 5000 * (i + 1), j.y, j.z}, j};
            RoadPiece piece;
            piece.type = type;
            piece.pointCount = 2;
            ASSERT_TRUE(mesh.addPiece(row - 1 + i % 3, piece, line));
        }
    }
    // The two caps differ and the copied fields are not at their defaults, so a test can tell
    // which part kept which cap and whether a cut part took over the rest.
    static RoadPiece junctionPiece(std::int32_t count) {
        RoadPiece piece;
        piece.type = kJunctionRoad;
        piece.pointCount = count;
        piece.junctionSeq = 7;
        piece.flag = 1;
        piece.style.startCap = PolylineStyle::kCapRound;
        piece.style.endCap = PolylineStyle::kCapArrowHead;
        piece.style.color = 0xFF112233u;
        return piece;
    }

    RoadMesh mesh;
    const os::Point3 j{100000, 200000, 256};
};

TEST_F(JunctionMesh, CountsOnlyMoreThanTwoNonRoadEndsInTheRowsAround) {
    // Two lines reach rows 4 and 5 only; two ends are not enough, and the single line added later
    // makes the third.
    endLinesAt(j, 5, 2);
    EXPECT_FALSE(mesh.isJunction(j, 5));
    // Road types never count.
    endLinesAt(j, 5, 3, 300);
    EXPECT_FALSE(mesh.isJunction(j, 5));
    endLinesAt(j, 5, 1);
    EXPECT_TRUE(mesh.isJunction(j, 5));
    // The rows two away do not see the lines of rows 4..6.
    EXPECT_FALSE(mesh.isJunction(j, 8));
    // The height must match too: one unit higher is another point.
    EXPECT_FALSE(mesh.isJunction(os::Point3{j.x, j.y, j.z + 1}, 5));
}

TEST_F(JunctionMesh, TwoPointPieceClimbingToAJunctionAtItsStartIsCutAtItsMiddle) {
    endLinesAt(j, 4, 3);
    // The start is higher, 256 against -1, so the start's part is lifted. The odd sums show the
    // rounding: z is (256 - 1) / 2 = 127, and y is 399997 / 2 = 199998, which is j.y - 2.
    const os::Point3 line[2] = {j, {j.x + 1001, j.y - 3, -1}};
    RoadPiece piece = junctionPiece(2);
    ASSERT_TRUE(mesh.addPieceLiftingJunctions(4, piece, line));
    const os::Point3 mid{j.x + 500, j.y - 2, 127};

    ASSERT_EQ(mesh.row(5).size(), 2u);  // one of the lines, then the lifted part
    const RoadPiece& lifted = mesh.row(5)[1];
    EXPECT_EQ(pointsOf(mesh, 5, 1), (std::vector<os::Point3>{j, mid}));
    EXPECT_EQ(lifted.style.startCap, PolylineStyle::kCapRound);
    EXPECT_EQ(lifted.style.endCap, 0);
    EXPECT_EQ(lifted.type, kJunctionRoad);
    EXPECT_EQ(lifted.junctionSeq, 7);
    EXPECT_EQ(lifted.flag, 1);
    EXPECT_EQ(lifted.style.color, 0xFF112233u);

    ASSERT_EQ(mesh.row(4).size(), 2u);
    const RoadPiece& rest = mesh.row(4)[1];
    // The midpoint is stored twice, once for each part, so the two meet without a gap; neither has
    // a cap at the cut.
    EXPECT_EQ(pointsOf(mesh, 4, 1), (std::vector<os::Point3>{mid, line[1]}));
    EXPECT_EQ(rest.style.startCap, 0);
    EXPECT_EQ(rest.style.endCap, PolylineStyle::kCapArrowHead);
}

TEST_F(JunctionMesh, PieceThatDoesNotClimbToItsJunctionGoesInWhole) {
    endLinesAt(j, 5, 3);
    // The line rises away from j, so the start is not its higher end; the higher end has no lines
    // around it, so neither cut applies.
    const os::Point3 line[3] = {j, {j.x + 400, j.y, 300}, {j.x + 800, j.y, 400}};
    RoadPiece piece = junctionPiece(3);
    ASSERT_TRUE(mesh.addPieceLiftingJunctions(5, piece, line));
    ASSERT_EQ(mesh.row(5).size(), 2u);
    EXPECT_EQ(pointsOf(mesh, 5, 1), (std::vector<os::Point3>(line, line + 3)));
    EXPECT_EQ(mesh.row(5)[1].style.startCap, PolylineStyle::kCapRound);
    EXPECT_EQ(mesh.row(5)[1].style.endCap, PolylineStyle::kCapArrowHead);
    EXPECT_EQ(mesh.row(6).size(), 1u);
}

TEST_F(JunctionMesh, TenPointsClimbingToAJunctionAtTheEndLiftTheirLastTwentyMetres) {
    // Six metres between points, on a line.
    const std::int32_t step = static_cast<std::int32_t>(6.0f / os::geo::metresPerUnit) + 1;
    std::vector<os::Point3> line;
    // Heights rise from 0 to 256, so only the cut at the end can apply.
    for (std::int32_t i = 0; i < 10; ++i) line.push_back(os::Point3{j.x - (9 - i) * step, j.y, i * 256 / 9});
    line.back() = j;
    endLinesAt(j, 4, 3);
    RoadPiece piece = junctionPiece(10);
    ASSERT_TRUE(mesh.addPieceLiftingJunctions(4, piece, line.data()));

    ASSERT_EQ(mesh.row(4).size(), 2u);
    // Going back from point 9, point 6 is about 18 metres away and point 5 about 24, the first to
    // reach 20. Points 0..5 stay and 5..9 go up, sharing point 5.
    EXPECT_EQ(pointsOf(mesh, 4, 1), (std::vector<os::Point3>(line.begin(), line.begin() + 6)));
    EXPECT_EQ(mesh.row(4)[1].style.startCap, PolylineStyle::kCapRound);
    EXPECT_EQ(mesh.row(4)[1].style.endCap, 0);
    ASSERT_EQ(mesh.row(5).size(), 2u);
    EXPECT_EQ(pointsOf(mesh, 5, 1), (std::vector<os::Point3>(line.begin() + 5, line.end())));
    EXPECT_EQ(mesh.row(5)[1].style.startCap, 0);
    EXPECT_EQ(mesh.row(5)[1].style.endCap, PolylineStyle::kCapArrowHead);
}

TEST_F(JunctionMesh, OtherTypesAreNeverCut) {
    endLinesAt(j, 5, 3);
    const os::Point3 line[2] = {j, {j.x + 1000, j.y, 0}};
    RoadPiece piece = junctionPiece(2);
    // Outside 272..287, so the piece goes straight to addPiece with both caps and no search for a
    // junction.
    piece.type = 290;
    ASSERT_TRUE(mesh.addPieceLiftingJunctions(4, piece, line));
    EXPECT_EQ(pointsOf(mesh, 4, 1), (std::vector<os::Point3>(line, line + 2)));
    EXPECT_EQ(mesh.row(5).size(), 1u);
}

}  // namespace

}  // namespace render
