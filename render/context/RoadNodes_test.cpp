/*
 * Checks when lines go on in each other, how findRoadChains groups pieces and where joinRoadPieces
 * puts the joints. MeshPieces feeds a mesh from point lists; ChainFixture adds the piece list and
 * both point indexes, then runs the two chain functions and turns their output into standard
 * vectors for comparison. The pooled line test works on a shared pool instead, so it opens and
 * closes a frame around its records.
 */
#include "render/context/RoadNodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/context/RoadFrameState.h"
#include "render/context/RoadMesh.h"

namespace render::road_node_tests {

namespace {

// Directions at an angle to (1000, 0), rounded.
TEST(RoadContinuation, DirectionsWithinAboutFortyFiveDegrees) {
    struct Case {
        os::Point u, w;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {{1000, 0}, {1000, 0}, true, "straight on"},
        {{1000, 0}, {985, 174}, true, "10 degrees"},
        {{1000, 0}, {719, 695}, true, "44 degrees"},
        {{1000, 0}, {643, 766}, false, "50 degrees"},
        {{1000, 0}, {0, 1000}, false, "a right angle: the dot product is 0"},
        {{1000, 0}, {-1000, 10}, false, "turning back"},
        {{0, 0}, {1000, 0}, false, "no direction"},
        {{5, 0}, {4, 3}, true, "10 x 20 > 7 x 5 x 5"},
        {{5, 0}, {3, 4}, false, "10 x 15 < 7 x 5 x 5"},
        {{0x40000000, 0x40000000}, {0x40000000, 0x3FFFFFFF}, true, "long directions do not overflow"},
    };
    for (const Case& c : cases) EXPECT_EQ(directionsContinue(c.u, c.w), c.expected) << c.what;
}

class MeshPieces {
public:
    RoadPieceRef add(std::int32_t row, std::uint16_t type, std::vector<os::Point3> points) {
        RoadPiece piece;
        piece.type = type;
        // The piece's points will follow those already in the mesh, so the count has to be read
        // before addPiece.
        piece.firstPoint = mesh.pointCount();
        piece.pointCount = static_cast<std::int32_t>(points.size());
        EXPECT_TRUE(mesh.addPiece(row, piece, points.data()));
        return RoadPieceRef{row, piece.indexInRow};
    }
    RoadMesh mesh;
};

TEST(RoadContinuation, MeshPiecesBySegmentsAtTheirEndsAndByType) {
    MeshPieces m;
    // a runs east and ends turning north-east; b starts north-east.
    const RoadPieceRef a = m.add(4, 258, {{0, 0, 0}, {1000, 0, 0}, {2000, 1000, 0}});
    // Its first segment (1000, 1000) has the very direction of a's last, so the angle is 0; lying
    // in another row does not matter.
    const RoadPieceRef b = m.add(5, 258, {{2000, 1000, 0}, {3000, 2000, 0}, {3000, 5000, 0}});
    // Same geometry as b's first segment, so only the type can refuse it.
    const RoadPieceRef otherType = m.add(4, 259, {{2000, 1000, 0}, {3000, 2000, 0}});
    // Its direction (-1000, 1000) gives a dot product of 0 with a's last segment: a right angle.
    const RoadPieceRef steep = m.add(4, 258, {{2000, 1000, 0}, {1000, 2000, 0}});
    const RoadPieceRef tiny = m.add(4, 258, {{2000, 1000, 0}});
    EXPECT_TRUE(roadPiecesContinue(a, b, m.mesh, true));
    EXPECT_FALSE(roadPiecesContinue(a, otherType, m.mesh, true));
    EXPECT_FALSE(roadPiecesContinue(a, steep, m.mesh, true));
    EXPECT_FALSE(roadPiecesContinue(a, tiny, m.mesh, true));
    // Backward: a's first segment (east) against b's last (north): no; a
    // piece whose last segment runs east: yes.
    EXPECT_FALSE(roadPiecesContinue(a, b, m.mesh, false));
    // The last segment is (1000, 0), the same as a's first; the earlier bend plays no part.
    const RoadPieceRef before = m.add(6, 258, {{-3000, 500, 0}, {-1000, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(roadPiecesContinue(a, before, m.mesh, false));
}

// Pieces with their start and end points, entered into the two point
// indexes as the row passes do.
class ChainFixture : public MeshPieces {
public:
    // start and end are given apart from points, because the search uses them for lookup and the
    // points only for directions. Returns the list position, the value both indexes store.
    std::int32_t piece(std::uint16_t type, std::vector<os::Point3> points, os::Point start, os::Point end) {
        RoadPieceRef ref = add(4, type, std::move(points));
        // row gives read-only access, and the end points are set once the piece is in the mesh.
        RoadPiece& p = const_cast<RoadPiece&>(mesh.row(4)[static_cast<std::uint32_t>(ref.index)]);
        p.start = start;
        p.end = end;
        const std::int32_t at = static_cast<std::int32_t>(list.size());
        EXPECT_TRUE(list.pushBack(ref));
        // {0, 0} means no end point, so it is kept out of the indexes.
        if (start.x != 0 || start.y != 0) {
            EXPECT_TRUE(starts.insert(start, at));
        }
        if (end.x != 0 || end.y != 0) {
            EXPECT_TRUE(ends.insert(end, at));
        }
        return at;
    }
    // Each chain as its list positions.
    std::vector<std::vector<std::int32_t>> chains() {
        EXPECT_TRUE(findRoadChains(mesh, list, starts, ends, taken, pieces, chainStarts));
        std::vector<std::vector<std::int32_t>> out;
        for (std::uint32_t k = 0; k < chainStarts.size(); ++k) {
            const std::uint32_t to = k + 1 < chainStarts.size() ? chainStarts[k + 1] : pieces.size();
            out.emplace_back(pieces.begin() + chainStarts[k], pieces.begin() + to);
        }
        return out;
    }
    // The caller names the chain, so joints can be checked between pieces that findRoadChains
    // would not link.
    std::vector<os::Point3> joined(std::vector<std::int32_t> chain) {
        EXPECT_TRUE(
            joinRoadPieces(mesh, list, chain.data(), static_cast<std::uint32_t>(chain.size()), points));
        return std::vector<os::Point3>(points.begin(), points.end());
    }

    os::Vector<RoadPieceRef> list;
    PointHashMap starts;
    PointHashMap ends;
    os::Vector<std::uint8_t> taken;
    os::Vector<std::int32_t> pieces;
    os::Vector<std::uint32_t> chainStarts;
    os::Vector<os::Point3> points;
};

TEST(RoadChains, JoinedBackwardsAndForwardsWhileTheyGoOn) {
    ChainFixture f;
    const os::Point a{100, 100}, b{200, 100}, c{300, 150}, d{300, 400};
    // In the list out of order: the middle piece first.
    const std::int32_t middle = f.piece(256, {{200, 100, 0}, {300, 150, 0}}, b, c);
    // Found from middle by the backward walk: (100, 50) and (100, 0) give 100,000 against about
    // 78,000.
    const std::int32_t firstPiece = f.piece(256, {{100, 100, 0}, {200, 100, 0}}, a, b);
    // It starts where middle ends, but (100, 50) and (0, 250) give 125,000 against about 196,000,
    // so it begins a chain of its own.
    const std::int32_t steep = f.piece(256, {{300, 150, 0}, {300, 400, 0}}, c, d);
    // Straight on from steep, so only the type parts them.
    const std::int32_t otherType = f.piece(257, {{300, 400, 0}, {300, 700, 0}}, d, os::Point{300, 700});
    const std::int32_t noEnds =
        f.piece(256, {{300, 700, 0}, {300, 900, 0}}, os::Point{0, 0}, os::Point{0, 0});
    EXPECT_EQ(f.chains(),
              (std::vector<std::vector<std::int32_t>>{{firstPiece, middle}, {steep}, {otherType}, {noEnds}}));

    // The indexes hold the frame's queued segments too: a position past the
    // list is no piece.
    ChainFixture g;
    const std::int32_t one = g.piece(256, {{0, 0, 0}, {100, 0, 0}}, os::Point{1, 1}, os::Point{100, 0});
    const std::int32_t two = g.piece(256, {{100, 0, 0}, {200, 0, 0}}, os::Point{100, 0}, os::Point{200, 0});
    // This replaces position 1 for the point with 7, past a list of two, so the walk from one
    // finds nothing. When two looks backward it does find one, but that is already taken.
    ASSERT_TRUE(g.starts.insert(os::Point{100, 0}, 7));
    EXPECT_EQ(g.chains(), (std::vector<std::vector<std::int32_t>>{{one}, {two}}));
}

TEST(RoadChains, JointsAtTheCrossingOrHalfway) {
    ChainFixture f;
    // Touching at the shared point.
    const std::int32_t a = f.piece(256, {{0, 0, 10}, {1000, 0, 20}}, os::Point{1, 0}, os::Point{2, 0});
    const std::int32_t b =
        f.piece(256, {{1000, 0, 30}, {2000, 100, 40}, {3000, 100, 50}}, os::Point{2, 0}, os::Point{3, 0});
    // The joint keeps height 20 from a; b's 30 goes away with its first point.
    EXPECT_EQ(f.joined({a, b}),
              (std::vector<os::Point3>{{0, 0, 10}, {1000, 0, 20}, {2000, 100, 40}, {3000, 100, 50}}));
    // Crossing short of the end: the joint moves back to the crossing, its
    // height taken along the chain's segment.
    const std::int32_t c = f.piece(256, {{500, -100, 0}, {500, 900, 0}}, os::Point{4, 0}, os::Point{5, 0});
    // x 500 is halfway along a, so the height is halfway from 10 to 20.
    EXPECT_EQ(f.joined({a, c}), (std::vector<os::Point3>{{0, 0, 10}, {500, 0, 15}, {500, 900, 0}}));
    // Apart: halfway in x and y, the chain's height kept.
    const std::int32_t d = f.piece(256, {{1100, 40, 99}, {2000, 40, 99}}, os::Point{6, 0}, os::Point{7, 0});
    const std::int32_t e = f.piece(256, {{2100, 300, 7}, {3000, 300, 7}}, os::Point{8, 0}, os::Point{9, 0});
    // The second joint averages d's last point (2000, 40) with e's first (2100, 300) to (2050,
    // 170).
    EXPECT_EQ(f.joined({a, d, e}),
              (std::vector<os::Point3>{{0, 0, 10}, {1050, 20, 20}, {2050, 170, 99}, {3000, 300, 7}}));
}

TEST(RoadContinuation, PooledPolylinesReadTheirPointsWhereTheyAre) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    pool.beginFrame();
    const auto flatLine = [&](std::uint16_t type, std::vector<os::Point> points) {
        const std::int32_t index = pool.allocate();
        PolylineRecord& r = pool.record(index);
        r.roadType = type;
        r.points2d = FlatPointBuffer::append(static_cast<std::uint32_t>(points.size()));
        r.count = static_cast<std::int32_t>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            FlatPointBuffer::data()[static_cast<std::size_t>(r.points2d) + i] = points[i];
        return index;
    };
    const std::int32_t a = flatLine(260, {{0, 0}, {1000, 0}});
    // Its direction is (985, 174), about 10 degrees off a's.
    const std::int32_t b = flatLine(260, {{1000, 0}, {1985, 174}});
    const std::int32_t c = flatLine(261, {{1000, 0}, {2000, 0}});
    const std::int32_t d = pool.allocate();
    PolylineRecord& high = pool.record(d);
    // The same type as a, so the refusal below comes from the direction (643, 766) alone.
    high.roadType = 260;
    // Only this record takes its points from the 3D buffer, so one comparison mixes both kinds.
    high.points3d = PointBuffer::append(2);
    high.count = 2;
    PointBuffer::data()[high.points3d] = os::Point3{1000, 0, 512};
    PointBuffer::data()[high.points3d + 1] = os::Point3{1643, 766, 512};
    EXPECT_TRUE(pooledPolylinesContinue(pool.record(a), pool.record(b), true));
    // Swapping the lines and the direction compares the same two segments again.
    EXPECT_TRUE(pooledPolylinesContinue(pool.record(b), pool.record(a), false));
    EXPECT_FALSE(pooledPolylinesContinue(pool.record(a), pool.record(c), true)) << "different types";
    EXPECT_FALSE(pooledPolylinesContinue(pool.record(a), pool.record(d), true)) << "50 degrees";
    pool.endFrame();
}

}  // namespace

}  // namespace render::road_node_tests
