/*
 * Checks how PathRunFinder cuts a label path into pieces and joins them into runs across a tile.
 * One group of tests drives it by hand: start takes the path, setBlocked says whether the next
 * stop is occupied, advanceTo moves along the current segment, and finish comes before the runs
 * are read. Another group calls build, which takes the occupied cells from a LabelGrid instead. A
 * last kind checks the order of two runs. Runs name their pieces by index, so both lists are read
 * together.
 */
#include "render/labels/PathRunFinder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "render/labels/LabelGrid.h"

namespace render {

namespace {

Path pathOf(std::initializer_list<PathPoint> points) {
    Path path;
    for (const PathPoint& p : points) path.pushBack(p);
    return path;
}

// Copies the points into a std::vector so that EXPECT_EQ can compare whole point lists, order
// included, in one go.
std::vector<PathPoint> pointsOf(const Path& path) { return std::vector<PathPoint>(path.begin(), path.end()); }

// A 100 x 100 pixel tile with cells of 8.
struct FinderFixture : ::testing::Test {
    // googletest builds a new fixture for each test, so no runs carry over. 100 pixels at 8 a cell
    // make 12.5 cells, hence the 13 x 13 grids below, whose last column and row are half covered.
    FinderFixture() { finder.setTile(100, 100, 8, 8); }
    PathRunFinder finder;
};

using RunFinderAdvance = FinderFixture;

TEST_F(RunFinderAdvance, PiecesOnlyGoForward) {
    const Path path = pathOf({{10, 50, 0}, {90, 50, 0}});
    finder.start(path);
    // The steps form one sequence, not separate cases: an accepted step moves the stop from which
    // the later ones are measured, so a change of order changes the results.
    struct Step {
        std::int32_t x;
        bool blocked;
        bool accepted;
    } steps[] = {
        {30, false, true},   // a piece from 10 to 30
        {20, false, false},  // behind the last stop
        {30, false, false},  // on it
        {40, true, false},   // blocked, within two cells of 30
        {46, true, false},   // 36 from the start: still not beyond 30 + 16
        {50, true, true},    // blocked: moves without a piece
        {70, false, true},   // a new run from 50
        {95, false, false},  // past the segment's end
        {10, false, false},  // the segment's start
    };
    for (const Step& s : steps) {
        finder.setBlocked(s.blocked);
        // The y passed is 0 although the path lies at 50: on this flat segment x alone decides,
        // and the expected points take their y from the segment.
        EXPECT_EQ(finder.advanceTo(s.x, 0), s.accepted) << "to x " << s.x;
    }
    finder.finish();
    ASSERT_EQ(finder.pieces().size(), 2u);
    EXPECT_EQ(finder.pieces()[0].start, (PathPoint{10, 50, 0}));
    EXPECT_EQ(finder.pieces()[0].end, (PathPoint{30, 50, 0}));
    EXPECT_EQ(finder.pieces()[0].length, 20);
    EXPECT_EQ(finder.pieces()[1].start, (PathPoint{50, 50, 0}));
    EXPECT_EQ(finder.pieces()[1].length, 20);
    ASSERT_EQ(finder.runs().size(), 2u);
    // lastPiece is inclusive: the first run holds piece 0 alone and the second starts at piece 1.
    EXPECT_EQ(finder.runs()[0].lastPiece, 0);
    EXPECT_EQ(finder.runs()[1].firstPiece, 1);
    EXPECT_EQ(finder.runs()[1].flags, PathRunFinder::kRunInside);
}

TEST_F(RunFinderAdvance, SteepSegmentsFollowYAndCarryHeight) {
    // The stop at y 50 is (50 - 10) / 80, or half the way, so x is 20 + 10 / 2 = 25 and z is half
    // of 80 * 65536. The x handed to advanceTo is ignored, as y is the longer axis.
    const Path path = pathOf({{20, 10, 0}, {30, 90, 80 * 65536}});
    finder.start(path);
    ASSERT_TRUE(finder.advanceTo(0, 50));
    ASSERT_EQ(finder.pieces().size(), 1u);
    // x from the slope, z by the same share of the way.
    EXPECT_EQ(finder.pieces()[0].end, (PathPoint{25, 50, 40 * 65536}));
    // 40 of y along a segment 80.6 long.
    EXPECT_EQ(finder.pieces()[0].length, 40);
}

TEST_F(RunFinderAdvance, ASegmentWithoutLengthTakesNothing) {
    // The points differ in height alone, so the segment has no length in the plane and even a stop
    // on the point itself must be refused.
    const Path path = pathOf({{20, 10, 0}, {20, 10, 5}});
    finder.start(path);
    EXPECT_FALSE(finder.advanceTo(20, 10));
    EXPECT_TRUE(finder.pieces().isEmpty());
}

TEST_F(RunFinderAdvance, APieceLeavingTheTileKnowsItsInsidePart) {
    const Path path = pathOf({{50, 50, 0}, {150, 50, 0}});
    finder.start(path);
    ASSERT_TRUE(finder.advanceTo(150, 50));
    finder.finish();
    ASSERT_EQ(finder.pieces().size(), 1u);
    const RunPiece& piece = finder.pieces()[0];
    EXPECT_EQ(piece.flags, PathRunFinder::kPieceCrosses);
    // The crossing is the last pixel inside, 99, and not the tile's width of 100. The inside part
    // is therefore 99 - 50 = 49 of the full 100.
    EXPECT_EQ(piece.firstCrossing, (PathPoint{99, 50, 0}));
    const PathRun& run = finder.runs()[0];
    EXPECT_EQ(run.length, 100);
    EXPECT_EQ(run.insideLength, 49);
    // Neither wholly inside nor wholly outside: it crosses the edge.
    EXPECT_EQ(run.flags, 0);
}

TEST_F(RunFinderAdvance, ARunCutAtBothEdges) {
    const Path path = pathOf({{-50, 50, 0}, {50, 50, 0}, {150, 50, 0}});
    finder.start(path);
    ASSERT_TRUE(finder.advanceTo(50, 50));
    // The second segment goes on from the shared point at x 50, and as nothing was blocked there
    // its piece joins the same run.
    finder.beginSegment(1);
    ASSERT_TRUE(finder.advanceTo(150, 50));
    finder.finish();
    ASSERT_EQ(finder.runs().size(), 1u);
    EXPECT_EQ(finder.runs()[0].flags, 0);

    RunParts parts;
    ASSERT_TRUE(finder.splitRunAtEdge(0, parts));
    // Before the tile, listed from the entry point outward.
    EXPECT_EQ(pointsOf(parts.before), (std::vector<PathPoint>{{0, 50, 0}, {-50, 50, 0}}));
    EXPECT_EQ(pointsOf(parts.inside), (std::vector<PathPoint>{{0, 50, 0}, {50, 50, 0}, {99, 50, 0}}));
    EXPECT_EQ(pointsOf(parts.after), (std::vector<PathPoint>{{99, 50, 0}, {150, 50, 0}}));
    // 50 + 99 + 51 gives the full 200: a crossing point is listed in both parts it separates, but
    // no stretch is counted twice.
    EXPECT_EQ(parts.beforeLength, 50);
    EXPECT_EQ(parts.insideLength, 99);
    EXPECT_EQ(parts.afterLength, 51);

    Path points;
    // Unlike the split parts, the points of the whole run leave out the crossings at 0 and 99.
    ASSERT_TRUE(finder.runPoints(0, points));
    EXPECT_EQ(pointsOf(points), (std::vector<PathPoint>{{-50, 50, 0}, {50, 50, 0}, {150, 50, 0}}));
}

TEST(RunFinderOrder, RunsLeavingTheTileComeFirstThenShortOnes) {
    const auto inside = PathRunFinder::kRunInside;
    // The values in braces are first piece, last piece, length, inside length and flags. In the
    // third case the run of 100 precedes the run of 50 because its inside part is smaller, 10
    // against 20. Equal runs must give false both ways round, as a strict ordering requires.
    struct Case {
        const char* what;
        PathRun a, b;
        bool aFirst;
    } cases[] = {
        {"leaving before inside", {0, 0, 500, 10, 0}, {0, 0, 50, 50, inside}, true},
        {"inside after leaving", {0, 0, 50, 50, inside}, {0, 0, 500, 10, 0}, false},
        {"smaller inside part first", {0, 0, 100, 10, 0}, {0, 0, 50, 20, 0}, true},
        {"then the shorter", {0, 0, 40, 40, inside}, {0, 0, 30, 30, inside}, false},
        {"equal runs keep their order", {0, 0, 30, 30, inside}, {0, 0, 30, 30, inside}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathRunFinder::runBefore(c.a, c.b), c.aFirst) << c.what;
}

using RunFinderBuild = FinderFixture;

TEST_F(RunFinderBuild, AFreeGridGivesOneRunAlongTheWholePath) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(13, 13));
    const Path path = pathOf({{4, 52, 0}, {60, 52, 0}, {96, 20, 0}});
    ASSERT_TRUE(finder.build(path, 12, grid));
    ASSERT_EQ(finder.runs().size(), 1u);
    EXPECT_EQ(finder.runs()[0].flags, PathRunFinder::kRunInside);
    // The second segment spans 36 by 32, which is 48.17 long and counts as 48.
    EXPECT_EQ(finder.runs()[0].length, 56 + 48);
    Path points;
    ASSERT_TRUE(finder.runPoints(0, points));
    EXPECT_EQ(pointsOf(points), pointsOf(path));
}

TEST_F(RunFinderBuild, AnOccupiedStretchSplitsTheRunWithAGap) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(13, 13));
    // A label on cells 5 and 6 of row 6, across the path.
    grid.cell(5, 6) = makeCell(CellKind::Point, 3);
    grid.cell(6, 6) = makeCell(CellKind::Point, 3);
    const Path path = pathOf({{4, 52, 0}, {96, 52, 0}});
    ASSERT_TRUE(finder.build(path, 8, grid));
    ASSERT_EQ(finder.runs().size(), 2u);
    const RunPiece& before = finder.pieces()[static_cast<std::uint32_t>(finder.runs()[0].lastPiece)];
    const RunPiece& after = finder.pieces()[static_cast<std::uint32_t>(finder.runs()[1].firstPiece)];
    // The first run stops in the first occupied cell; the second does not
    // start in the first free one (7) but more than two cells further on.
    EXPECT_EQ(before.end.x, 5 * 8 + 4);
    // 44, 60 and 68 are the middles of cells 5, 7 and 8. 60 is exactly 16 past the stop at 44,
    // which does not count as beyond two cells, so 68 is the first start allowed.
    EXPECT_EQ(after.start.x, 8 * 8 + 4);
    EXPECT_GE(after.start.x - before.end.x, 16);
    EXPECT_EQ(finder.pieces().back().end.x, 96);
}

TEST_F(RunFinderBuild, OccupiedCellsBesideTheBandDoNotBlock) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(13, 13));
    // Two rows above the path: outside a band one cell thick, inside one
    // five cells thick.
    grid.cell(6, 4) = makeCell(CellKind::Area, 1);
    const Path path = pathOf({{4, 52, 0}, {96, 52, 0}});
    ASSERT_TRUE(finder.build(path, 8, grid));
    EXPECT_EQ(finder.runs().size(), 1u);
    // A thickness of 40 covers rows 4 to 8 around row 6. The same finder is built three times, and
    // the counts 1, 2, 1 show that a build replaces the former runs.
    ASSERT_TRUE(finder.build(path, 40, grid));
    EXPECT_EQ(finder.runs().size(), 2u);
    // The side bit alone is nothing.
    grid.cell(6, 4) = kCellSideBit;
    ASSERT_TRUE(finder.build(path, 40, grid));
    EXPECT_EQ(finder.runs().size(), 1u);
}

TEST_F(RunFinderBuild, ABlockedBorderStillLeavesThePartBeyondIt) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(13, 13));
    // Row 6 is occupied from x 64 to the tile's edge. Beyond the edge there are no cells to block,
    // so the second run starts at the last inside pixel, 99.
    for (std::int32_t c = 8; c < 13; ++c) grid.cell(c, 6) = makeCell(CellKind::RoadNumber, 0);
    const Path path = pathOf({{20, 52, 0}, {160, 52, 0}});
    ASSERT_TRUE(finder.build(path, 8, grid));
    ASSERT_EQ(finder.runs().size(), 2u);
    const PathRun& outside = finder.runs()[1];
    const RunPiece& piece = finder.pieces()[static_cast<std::uint32_t>(outside.firstPiece)];
    EXPECT_EQ(piece.start.x, 99);
    EXPECT_EQ(piece.end.x, 160);
}

TEST_F(RunFinderBuild, SegmentsMissingTheTileAreOutsidePieces) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(13, 13));
    const Path path = pathOf({{-80, -50, 0}, {-10, -50, 0}});
    ASSERT_TRUE(finder.build(path, 8, grid));
    ASSERT_EQ(finder.runs().size(), 1u);
    EXPECT_EQ(finder.runs()[0].flags, PathRunFinder::kRunOutside);
    EXPECT_EQ(finder.runs()[0].length, 70);
    // A single point has no segment, so there is nothing to build.
    EXPECT_FALSE(finder.build(pathOf({{5, 5, 0}}), 8, grid));
}

}  // namespace

}  // namespace render
