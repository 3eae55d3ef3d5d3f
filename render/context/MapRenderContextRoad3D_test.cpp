/*
 * Feeds road polylines to the render context and checks the pieces that arrive in the road mesh:
 * their height rows, cut points, caps, end points and junction numbers. Road3DTest writes its
 * lines into the shared record pool and point buffers, so each test runs between the pool's
 * beginFrame and endFrame, and then reads the mesh back row by row. ChevronChainFrame works on a
 * skinned frame instead: it records the painter calls made for collected pieces and compares them
 * with strips drawn directly along chains the test names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"
#include "render/context/RoadNodes.h"
#include "render/draw/ChevronStrip.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render::road3d_tests {

namespace {

// Holds a copy of the points, so it stays valid when the mesh is reset for the next case.
struct Piece {
    std::int32_t row = 0;
    std::vector<os::Point3> points;
    RoadPiece piece;
};

// A context without a frame: the road pieces need only its view and mesh.
class Road3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        PolylineRecordPool::instance().beginFrame();
        tilted_ = testing::calibratedView();
        tilted_.setTilt(testing::kScreen, 25);
        // Both conditions are premises of the row tests. In a view from above or at a coarse level
        // addRoad3D puts a line whole into the ground row, and every test that expects a cut would
        // fail for that reason alone.
        ASSERT_NE(tilted_.tiltInUse, tilted_.topDownTilt());
        ASSERT_FALSE(MapViewport::isCoarseLevel(tilted_.level));
        ctx_.view() = tilted_;
    }
    void TearDown() override { PolylineRecordPool::instance().endFrame(); }

    static std::int32_t lineWithHeights(const std::vector<os::Point3>& points) {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        const std::int32_t index = pool.allocate();
        PolylineRecord& r = pool.record(index);
        r.points3d = PointBuffer::append(static_cast<std::uint32_t>(points.size()));
        r.count = static_cast<std::int32_t>(points.size());
        // The buffer's address is asked for after append has made the room, and the record keeps
        // an offset into it, not a pointer.
        for (std::size_t i = 0; i < points.size(); ++i) PointBuffer::data()[r.points3d + i] = points[i];
        return index;
    }
    static std::int32_t flatLine(const std::vector<os::Point>& points) {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        const std::int32_t index = pool.allocate();
        PolylineRecord& r = pool.record(index);
        // Only points2d is set. addRoad3D recognises a flat line by a negative points3d and then
        // ignores heights and tilt.
        r.points2d = FlatPointBuffer::append(static_cast<std::uint32_t>(points.size()));
        r.count = static_cast<std::int32_t>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) FlatPointBuffer::data()[r.points2d + i] = points[i];
        return index;
    }

    // Type 258 lies below the junction types 272 to 287, so a line added with the default type
    // uses up no junction number.
    std::int32_t add(std::int32_t record, std::uint16_t type = 258) {
        return ctx_.addRoad3D(record, 1, type, style_, kStart, kEnd);
    }

    // Every piece of the mesh, row by row.
    std::vector<Piece> pieces() const {
        // The result is ordered by row and then by place in the row, not by when a piece was
        // added. On a descending road the piece added last therefore comes first; a test that
        // needs the order of adding sorts by firstPoint.
        std::vector<Piece> out;
        const RoadMesh& mesh = *ctx_.roadMesh();
        for (std::int32_t row = 0; row < RoadMesh::kRowCount; ++row)
            for (const RoadPiece& p : mesh.row(row)) {
                const os::Point3* points = mesh.piecePointsOf(row, p);
                out.push_back(Piece{row, std::vector<os::Point3>(points, points + p.pointCount), p});
            }
        return out;
    }

    // Both caps are set, because addRoad3D writes 0 to the caps at inner cuts and the tests must
    // be able to see which ones were cleared.
    static PolylineStyle capStyle() {
        PolylineStyle s;
        s.width = 9;
        s.color = 0xFF123456u;
        s.startCap = PolylineStyle::kCapArrowHead;
        s.endCap = PolylineStyle::kCapWrapped;
        return s;
    }

    // These are deliberately not points of the test lines: a piece that shows them got them from
    // the arguments. They also differ from the {0, 0} that inner pieces keep.
    static constexpr os::Point kStart{11, 12};
    static constexpr os::Point kEnd{21, 22};

    MapViewport tilted_;
    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::FixedUnits units_;
    // The context is given the address of units_, which is declared above it and so is destroyed
    // after it.
    MapRenderContext ctx_{FrameScreen{480, 272, 0}, nullptr, &units_, nullptr, false};
    PolylineStyle style_ = capStyle();
};

TEST_F(Road3DTest, ARampOverTwoLevelsIsCutAtTheLevelBetween) {
    // The ends are half-rows 0 and 4, more than 2 apart, so the run is cut. The first boundary is
    // 2 x 256 = 512, reached at x = 500. The next is 1024, which is not strictly below the end
    // height, so no further piece of a single point arises.
    EXPECT_EQ(add(lineWithHeights({{0, 0, 0}, {1000, 0, 1024}})), 1);
    const std::vector<Piece> got = pieces();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].row, 5);
    EXPECT_EQ(got[0].points, (std::vector<os::Point3>{{0, 0, 0}, {500, 0, 512}}));
    EXPECT_EQ(got[1].row, 7);
    EXPECT_EQ(got[1].points, (std::vector<os::Point3>{{500, 0, 512}, {1000, 0, 1024}}));
    // The pieces follow each other in the mesh's vertex array.
    EXPECT_EQ(got[0].piece.firstPoint, 0);
    // The crossing point is stored twice, as the end of one piece and the start of the next, so
    // the second piece begins at vertex 2 and not 1.
    EXPECT_EQ(got[1].piece.firstPoint, 2);

    // Three points in one rising run: the crossing lies on the second
    // segment, x = 1000 + 1000 x 112 / 624 truncated.
    ctx_.roadMesh()->reset();
    add(lineWithHeights({{0, 0, 0}, {1000, 0, 400}, {2000, 0, 1024}}));
    const std::vector<Piece> three = pieces();
    ASSERT_EQ(three.size(), 2u);
    // The point at height 400 stays inside the first piece: a change of segment makes no cut, only
    // a crossed boundary does.
    EXPECT_EQ(three[0].points, (std::vector<os::Point3>{{0, 0, 0}, {1000, 0, 400}, {1179, 0, 512}}));
    EXPECT_EQ(three[1].points, (std::vector<os::Point3>{{1179, 0, 512}, {2000, 0, 1024}}));
}

TEST_F(Road3DTest, ARunWithinOneRowStaysWhole) {
    struct Case {
        std::vector<os::Point3> points;
        std::int32_t row;
        const char* what;
    };
    // A row is the half-row plus 4. A height on a level gives an even half-row, 512 gives 2, and
    // one between levels an odd one, 300 gives 1. The climb from 0 to 512 spans 2 half-rows from
    // an even start, which is not cut: it goes to (0 + 2) / 2 = 1, row 5. From 600 down to 512 the
    // odd start, 3, decides: row 7.
    const std::vector<Case> cases = {
        {{{0, 0, 0}, {100, 0, 300}, {200, 0, 511}}, 5, "between ground and the first level"},
        {{{0, 0, 512}, {100, 0, 512}, {200, 0, 512}}, 6, "on the first level"},
        {{{0, 0, 0}, {100, 0, 512}}, 5, "from one level to the next"},
        {{{0, 0, 600}, {100, 0, 512}}, 7, "down onto a level from above"},
        {{{0, 0, 0}, {100, 0, 0}}, 4, "on the ground"},
        {{{0, 0, -300}, {100, 0, -10}}, 3, "in a tunnel"},
        {{{0, 0, 1100}, {100, 0, 1500}}, 9, "between the second and the third level"},
    };
    for (const Case& c : cases) {
        // Without the reset the pieces of earlier cases would still be in the mesh and the count
        // of one would fail.
        ctx_.roadMesh()->reset();
        add(lineWithHeights(c.points));
        const std::vector<Piece> got = pieces();
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].row, c.row) << c.what;
        EXPECT_EQ(got[0].points, c.points) << c.what;
    }
}

TEST_F(Road3DTest, DescendingRunsAndSegmentsThatStartOnALevel) {
    // The second segment starts exactly on the level: the piece ends there
    // without a point of its own.
    add(lineWithHeights({{0, 0, 1024}, {100, 0, 512}, {200, 0, 0}}));
    // Going down, the first boundary is 512 again. The first segment only reaches it and is not
    // cut; the second starts on it, which closes the upper piece without adding the point twice.
    // The upper piece was added first but comes second here, as row 5 is read before row 7.
    const std::vector<Piece> got = pieces();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].row, 5);
    EXPECT_EQ(got[0].points, (std::vector<os::Point3>{{100, 0, 512}, {200, 0, 0}}));
    EXPECT_EQ(got[1].row, 7);
    EXPECT_EQ(got[1].points, (std::vector<os::Point3>{{0, 0, 1024}, {100, 0, 512}}));
}

TEST_F(Road3DTest, OnlyTheFirstPieceKeepsTheStartAndOnlyTheLastTheEnd) {
    // Up over two levels and back down: two runs, four pieces.
    add(lineWithHeights({{0, 0, 0}, {1000, 0, 1024}, {2000, 0, 0}}));
    const RoadMesh& mesh = *ctx_.roadMesh();
    // In the order they were added: by first vertex.
    std::vector<Piece> got = pieces();
    ASSERT_EQ(got.size(), 4u);
    // firstPoint is the mesh's point count at the moment a piece is added, so sorting by it gives
    // back the order of adding.
    std::sort(got.begin(), got.end(),
              [](const Piece& a, const Piece& b) { return a.piece.firstPoint < b.piece.firstPoint; });
    // The climb fills rows 5 and 7. The descent is a run of its own, starts in row 7 and is cut at
    // 512, x = 1500, into row 5.
    const std::int32_t rows[] = {5, 7, 7, 5};
    for (std::size_t i = 0; i < got.size(); ++i) {
        const RoadPiece& p = got[i].piece;
        EXPECT_EQ(got[i].row, rows[i]) << i;
        EXPECT_EQ(p.style.startCap, i == 0 ? PolylineStyle::kCapArrowHead : 0) << i;
        EXPECT_EQ(p.style.endCap, i == 3 ? PolylineStyle::kCapWrapped : 0) << i;
        const os::Point none{0, 0};
        EXPECT_EQ(p.start, i == 0 ? kStart : none) << i;
        EXPECT_EQ(p.end, i == 3 ? kEnd : none) << i;
        EXPECT_EQ(p.style.color, style_.color) << i;
        EXPECT_EQ(p.style.width, 9) << i;
        EXPECT_EQ(p.type, 258) << i;
        EXPECT_EQ(p.flag, 1) << i;
    }
    // The summit ends one run and starts the next, so both pieces carry it and the road has no gap
    // there.
    EXPECT_EQ(got[1].points.back(), (os::Point3{1000, 0, 1024}));
    EXPECT_EQ(got[2].points.front(), (os::Point3{1000, 0, 1024}));
    EXPECT_EQ(got[3].points, (std::vector<os::Point3>{{1500, 0, 512}, {2000, 0, 0}}));
    // Four pieces of two points each; the shared points are counted once for each piece.
    EXPECT_EQ(mesh.pointCount(), 8);
    // The caller's style is left as it was.
    EXPECT_EQ(style_.startCap, PolylineStyle::kCapArrowHead);
}

TEST_F(Road3DTest, FlatViewsCoarseLevelsAndFlatPointsGoWholeToTheGround) {
    const std::vector<os::Point3> ramp = {{0, 0, 0}, {1000, 0, 1024}};
    // The untilted view, with a ramp that the tilted one would cut into rows 5 and 7. Here it must
    // arrive in one piece, with both caps and both end points on it.
    ctx_.view() = testing::calibratedView();
    add(lineWithHeights(ramp));
    std::vector<Piece> got = pieces();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row, 4);
    EXPECT_EQ(got[0].points, ramp) << "heights kept";
    EXPECT_EQ(got[0].piece.style.startCap, PolylineStyle::kCapArrowHead);
    EXPECT_EQ(got[0].piece.style.endCap, PolylineStyle::kCapWrapped);
    EXPECT_EQ(got[0].piece.start, kStart);
    EXPECT_EQ(got[0].piece.end, kEnd);

    // Flat points in the tilted view: at the ground row's height.
    ctx_.view() = tilted_;
    ctx_.roadMesh()->reset();
    // The view is tilted again, so it is the lack of heights alone that sends this line to the
    // ground row.
    add(flatLine({{5, 6}, {7, 8}, {9, 10}}));
    got = pieces();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row, 4);
    EXPECT_EQ(got[0].points, (std::vector<os::Point3>{{5, 6, 0}, {7, 8, 0}, {9, 10, 0}}));
}

TEST_F(Road3DTest, EmptyAndSinglePointLines) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    // The two return values differ on purpose: 0 says the line was not taken, while 1 for the
    // single point says it was, although a line of fewer than two points leaves no piece in the
    // mesh.
    EXPECT_EQ(add(pool.allocate()), 0) << "no points at all";
    EXPECT_EQ(add(lineWithHeights({{1, 2, 600}})), 1) << "taken and dropped";
    EXPECT_TRUE(pieces().empty());
}

TEST_F(Road3DTest, HeightsFarOutsideTheRowsFillOnlyTheRows) {
    add(lineWithHeights({{0, 0, -2000000000}, {4000, 0, 2000000000}}));
    const std::vector<Piece> got = pieces();
    std::vector<std::int32_t> rows;
    for (const Piece& p : got) rows.push_back(p.row);
    // Cutting starts at half-row -5, the last one below the rows, and stops after 9. The pieces
    // for those two fall on rows -1 and 13 and are thrown away, which leaves half-rows -3 to 7 in
    // steps of 2. Without these limits the loop would step through millions of levels.
    EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 3, 5, 7, 9, 11}));
    ASSERT_EQ(got.size(), 6u);
    // Each between its two levels: x = 4000 x (z + 2e9) / 4e9.
    EXPECT_EQ(got[0].points, (std::vector<os::Point3>{{1999, 0, -1024}, {1999, 0, -512}}));
    EXPECT_EQ(got[2].points, (std::vector<os::Point3>{{2000, 0, 0}, {2000, 0, 512}}));
}

TEST_F(Road3DTest, JunctionPiecesAreNumberedInTheOrderTheyCome) {
    for (const std::uint16_t type : {272, 258, 287, 272})
        add(lineWithHeights({{0, 0, 0}, {100, 0, 0}}), type);
    std::vector<Piece> got = pieces();
    ASSERT_EQ(got.size(), 4u);
    // All four lines lie in the ground row, so here the order read is the order added. The second
    // 0 is just the default of the type 258 piece, which takes no number; 287 is the last junction
    // type and still gets one.
    const std::uint16_t sequence[] = {0, 0, 1, 2};
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].piece.junctionSeq, sequence[i]) << i;
    // Asking for the number also takes it, so this check comes last.
    EXPECT_EQ(ctx_.nextJunctionSeq(), 3);
}

TEST_F(Road3DTest, ChevronChainsAreDrawnOnlyWithAPhaseAndThenForgotten) {
    add(lineWithHeights({{0, 0, 0}, {100, 0, 0}}));
    RoadFrameState& state = ctx_.roadState();
    // Row 4, index 0 is the line just added: it is level at height 0 and the first piece of the
    // ground row.
    ASSERT_TRUE(state.roadLines.pushBack(RoadPieceRef{4, 0}));
    // Phase 0 returns before the list is touched, so the pieces are kept. Any other phase empties
    // the list after the drawing step, whatever that step could draw.
    ctx_.drawChevronChains(0);
    EXPECT_EQ(state.roadLines.size(), 1u);
    ctx_.drawChevronChains(1234);
    EXPECT_EQ(state.roadLines.size(), 0u);
}

// Chevron chains on a frame: what the context draws for its collected
// pieces is what one strip draws along the joined points of each chain.
class ChevronChainFrame {
public:
    ChevronChainFrame() : data_(), frame_(data_) {
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        centre_ = view.center;
    }

    // A piece of type 256 from the centre's offsets, registered as the row
    // passes register the pieces whose arrows wait for the chains.
    // start: the offset of the point it joins by, when not its first.
    void piece(std::vector<os::Point> offsets, std::optional<os::Point> start = std::nullopt) {
        std::vector<os::Point3> points;
        // The mesh holds projected points, as the road drawing hands them.
        for (const os::Point& o : offsets) {
            const os::Point p = ctx().view().projectPoint(os::Point{centre_.x + o.x, centre_.y + o.y});
            points.push_back(os::Point3{p.x, p.y, 0});
        }
        RoadPiece p;
        p.type = 256;
        p.style.width = 12;
        p.style.arrowColor = 0xFF20C0F0u;
        p.style.arrowOutlineColor = 0xFF102030u;
        p.pointCount = static_cast<std::int32_t>(points.size());
        p.start = points.front().xy();
        // Only the point by which the piece is looked up changes. Its first vertex stays where
        // offsets put it, which leaves a gap that the joining has to close.
        if (start) p.start = ctx().view().projectPoint(os::Point{centre_.x + start->x, centre_.y + start->y});
        p.end = points.back().xy();
        // This must come before the registration below, which reads indexInRow back from the piece
        // that was passed in by reference.
        ctx().addRoadPiece(4, p, points.data());
        RoadFrameState& state = ctx().roadState();
        // Taken before the push, so it is the position the new entry will have. The two end point
        // indexes refer to positions in roadLines, not to places in the mesh.
        const std::int32_t at = static_cast<std::int32_t>(state.roadLines.size());
        ASSERT_TRUE(state.roadLines.pushBack(RoadPieceRef{4, p.indexInRow}));
        ASSERT_TRUE(state.segmentStartIndex.insert(p.start, at));
        ASSERT_TRUE(state.segmentEndIndex.insert(p.end, at));
        // A copy of its own is needed, because drawChevronChains empties roadLines and drawnAlong
        // still has to find the pieces afterwards.
        refs_.push_back(RoadPieceRef{4, p.indexInRow});
    }

    // The strips the context draws for its pieces, and those drawn straight
    // along the given chains (piece numbers in the order added).
    std::vector<graphics::testing::RecordedCall> drawnByChains(std::uint32_t phase) {
        graphics::testing::RecordingPainter recorder(frame_.painter);
        // This uses up the collected pieces, so a second call would record nothing unless pieces
        // were added in between.
        ctx().drawChevronChains(phase);
        return recorder.calls;
    }
    std::vector<graphics::testing::RecordedCall> drawnAlong(
        const std::vector<std::vector<std::int32_t>>& chains, std::uint32_t phase) {
        os::Vector<RoadPieceRef> list;
        for (const RoadPieceRef& r : refs_) EXPECT_TRUE(list.pushBack(r));
        graphics::testing::RecordingPainter recorder(frame_.painter);
        for (const std::vector<std::int32_t>& chain : chains) {
            os::Vector<os::Point3> points;
            EXPECT_TRUE(joinRoadPieces(*ctx().roadMesh(), list, chain.data(),
                                       static_cast<std::uint32_t>(chain.size()), points));
            // The colours, the type and the half width 6, from a width of 12, repeat what piece()
            // sets, since the context takes them from the first piece of a chain. If one side
            // changes, the other must follow or the comparison fails.
            ChevronStrip::drawWithHeight(ctx().view(), frame_.painter, points.data(), points.size(),
                                         0xFF20C0F0u, 0xFF102030u, 6, roadTypeScales(256), phase, scratch_);
        }
        return recorder.calls;
    }

    MapRenderContext& ctx() { return frame_.ctx; }

private:
    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    os::Point centre_{0, 0};
    std::vector<RoadPieceRef> refs_;
    ChevronScratch scratch_;
};

bool sameCalls(const std::vector<graphics::testing::RecordedCall>& a,
               const std::vector<graphics::testing::RecordedCall>& b) {
    // Equal sizes make it valid to index b by a's positions below. The order of the calls matters
    // too, as they are compared pair by pair.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].points != b[i].points || a[i].colour != b[i].colour ||
            a[i].colour2 != b[i].colour2)
            return false;
    return true;
}

TEST(ChevronChains, JoinedPiecesCarryOneStripAndTurnsStartANewOne) {
    ChevronChainFrame f;
    // Two pieces going on northwards, listed last first, the second
    // starting a little apart from where the first ends; then a piece
    // turning east at a right angle.
    f.piece({{300, 6300}, {400, 12000}}, os::Point{0, 6000});
    f.piece({{0, -3000}, {0, 6000}});
    // It starts exactly where piece 0 ends, so only the sharp turn can keep it out of that chain.
    f.piece({{400, 12000}, {6400, 12000}});
    const std::vector<graphics::testing::RecordedCall> chains = f.drawnByChains(4000);
    // Two empty recordings would compare as equal, so the next check means something only if
    // strips were drawn.
    EXPECT_FALSE(chains.empty());
    EXPECT_TRUE(sameCalls(chains, f.drawnAlong({{1, 0}, {2}}, 4000)));
    EXPECT_FALSE(sameCalls(chains, f.drawnAlong({{1}, {0}, {2}}, 4000))) << "the joint moved halfway";
    EXPECT_TRUE(f.ctx().roadState().roadLines.isEmpty());
}

}  // namespace

}  // namespace render::road3d_tests
