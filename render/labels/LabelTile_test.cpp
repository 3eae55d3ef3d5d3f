/*
 * Exercises a label tile from sizing and coordinate conversion through grid marking, neighbour
 * links, staged layout and drawing to the return of its records. The fixture gives each test a
 * fresh owner whose record pools and drawing target are shared by the tiles made in that test.
 * Preparing a tile sizes and clears its grids, so that step comes before marking, linking or
 * drawing. Many tests write straight into the tile's lists and flags to reach a state without
 * running a whole layout, then compare raw grid cells with packed values. The last test drives a
 * record pool alone, without a tile.
 */
#include "render/labels/LabelTile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/testing/TestLabelOwner.h"

namespace render {

namespace {

using os::Point;
using os::Rect;
using testing::LabelFrame;
using testing::TestLabelOwner;

// With the unit view one map unit is one pixel, so this tile is 640 by 480 pixels.
const Rect kTileRect{0, 0, 640, 480};

class LabelTileTest : public ::testing::Test {
protected:
    // The font has to be set before any tile is prepared, because the cell size is half its line
    // height: 12 gives cells of 6 pixels.
    LabelTileTest() { owner.target.setFont(LabelTile::kTinyFont, 6, 12); }

    // Failures are reported with EXPECT because the ASSERT macros return without a value, which a
    // function returning a pointer cannot do.
    std::unique_ptr<LabelTile> makeTile(bool confined = false, const Rect& rect = kTileRect) {
        auto tile = std::make_unique<LabelTile>(owner, confined);
        EXPECT_TRUE(tile->prepare(LabelFrame::unitView(), rect));
        return tile;
    }

    // A live or dead point label listed in the tile, owning nothing yet.
    MapLabel* addLabel(LabelTile& tile, bool alive, std::int16_t x = 0, std::int16_t y = 0,
                       std::int16_t radius = 0) {
        // The record belongs to the owner's pool and the tile only lists it, so the tile hands it
        // back on reset or destruction. Its index in grid cells is the order in which it was
        // added, starting at 0.
        MapLabel* label = owner.pools.mapLabels.take();
        label->flags = alive ? MapLabel::kAlive : 0;
        label->pixelX = x;
        label->pixelY = y;
        label->radius = radius;
        EXPECT_TRUE(tile.labels_.pushBack(label));
        return label;
    }

    // Must outlive the tiles, which return their records to these pools when destroyed. Tiles are
    // locals of the test bodies, so they go first.
    TestLabelOwner owner;
};

// Grid sizes are the pixel size divided by the cell size, plus one. At unit scale 640 / 6 + 1 =
// 107 columns and 480 / 6 + 1 = 81 rows; coarse cells are 20 times larger, so 640 / 120 + 1 = 6
// and 480 / 120 + 1 = 5.
TEST_F(LabelTileTest, PreparedSizesFollowScaleLatitudeAndFont) {
    struct Case {
        const char* name;
        Rect rect;
        std::int32_t num, den, lineHeight;
        std::int32_t width, height, cell, columns, rows, coarseColumns, coarseRows;
    };
    const std::int32_t north60 = 0x20000000 / 3 * 2;  // 60 degrees
    // The shift drops the 15 fraction bits of the cosine, so a cosine of one half (16384) makes
    // 640 map units about 320 pixels wide.
    const std::int32_t cos60Width =
        static_cast<std::int32_t>((std::int64_t{640} * os::fixedCos(north60)) >> 15);
    const Case cases[] = {
        {"unit scale", kTileRect, 1, 1, 12, 640, 480, 6, 107, 81, 6, 5},
        {"half scale", kTileRect, 1, 2, 12, 320, 240, 6, 54, 41, 3, 3},
        // Smaller than one cell: still one cell of each grid.
        {"tiny tile", Rect{0, 0, 4, 4}, 1, 1, 12, 4, 4, 6, 1, 1, 1, 1},
        // Line heights under 2 would make cells of 0 pixels.
        {"one-pixel font", Rect{0, 0, 10, 10}, 1, 1, 1, 10, 10, 1, 11, 11, 1, 1},
        {"no font", Rect{0, 0, 10, 10}, 1, 1, 0, 10, 10, 1, 11, 11, 1, 1},
        // The edge nearer the equator sets the longitude compression, in
        // either hemisphere.
        {"north", Rect{0, north60, 640, north60 + 480}, 1, 1, 12, cos60Width, 480, 6, cos60Width / 6 + 1, 81,
         cos60Width / 120 + 1, 5},
        {"south", Rect{0, -north60 - 480, 640, -north60}, 1, 1, 12, cos60Width, 480, 6, cos60Width / 6 + 1,
         81, cos60Width / 120 + 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.target.setFont(LabelTile::kTinyFont, 6, c.lineHeight);
        MapViewport view = LabelFrame::unitView();
        view.ratioNum = c.num;
        view.ratioDen = c.den;
        // A new tile for each case keeps sizes from the previous scale or font out of the result.
        LabelTile tile(owner, false);
        ASSERT_TRUE(tile.prepare(view, c.rect));
        EXPECT_EQ(tile.pixelWidth(), c.width);
        EXPECT_EQ(tile.pixelHeight(), c.height);
        EXPECT_EQ(tile.cellWidth(), c.cell);
        EXPECT_EQ(tile.cellHeight(), c.cell);
        EXPECT_EQ(tile.coarseCellWidth(), 20 * c.cell);
        EXPECT_EQ(tile.fineGrid().columns(), c.columns);
        EXPECT_EQ(tile.fineGrid().rows(), c.rows);
        EXPECT_EQ(tile.coarseGrid().columns(), c.coarseColumns);
        EXPECT_EQ(tile.coarseGrid().rows(), c.coarseRows);
    }
    // If the cosine came out as one, the north and south rows would pass without any compression
    // being tested.
    EXPECT_NE(cos60Width, 640);
}

// Preparing a tile a second time must wipe everything that depended on its old position: marks,
// stage flags, the suspended street and the neighbour links.
TEST_F(LabelTileTest, PrepareClearsGridsStagesAndNeighbours) {
    auto tile = makeTile();
    // Shares the first tile's right edge, which puts it in neighbour slot 5.
    auto other = makeTile(false, Rect{640, 0, 1280, 480});
    tile->linkNeighbour(*other);
    ASSERT_TRUE(tile->testAndMarkCells(3, 3, 4, 4, 0, 6));
    tile->streetsDone_ = tile->areasDone_ = true;
    tile->streetsSuspended_ = true;
    tile->suspendedStreet_ = 5;
    ASSERT_TRUE(tile->prepare(LabelFrame::unitView(), kTileRect));
    EXPECT_EQ(tile->fineGrid().cell(3, 3), 0);
    EXPECT_FALSE(tile->streetsDone_ || tile->areasDone_ || tile->streetsSuspended_);
    EXPECT_EQ(tile->suspendedStreet_, 0);
    EXPECT_EQ(tile->neighbour(5).tile, nullptr);
}

// Map y grows upwards and pixel y downwards. With the tile's lower edge at 2000, map y 2050 is 50
// pixels above the bottom, so its pixel row is 480 - 50 = 430. The z value passes through
// unchanged.
TEST_F(LabelTileTest, ConversionsFlipYAndRoundTrip) {
    auto tile = makeTile(false, Rect{1000, 2000, 1640, 2480});
    EXPECT_EQ(tile->mapToPixel(1000, 2000), (Point{0, 480}));
    EXPECT_EQ(tile->mapToPixel(1640, 2480), (Point{640, 0}));
    EXPECT_EQ(tile->mapToPixel(1100, 2050), (Point{100, 430}));
    const PathPoint z = tile->mapToPixelZ(PathPoint{1100, 2050, 77});
    EXPECT_EQ(z, (PathPoint{100, 430, 77}));
    // The last point lies outside the tile: conversions must not clamp, since labels and paths may
    // cross the edges.
    for (const Point p : {Point{0, 0}, Point{100, 430}, Point{639, 1}, Point{-20, 500}}) {
        EXPECT_EQ(tile->mapToPixel(tile->pixelToMap(p.x, p.y).x, tile->pixelToMap(p.x, p.y).y), p);
    }
    EXPECT_EQ(tile->pixelToMap(100, 430), (Point{1100, 2050}));

    // At half scale the tile is 240 pixels high, so map y 2100 becomes 240 - 100 / 2 = 190. The
    // offsets are even, which keeps the way back exact.
    MapViewport half = LabelFrame::unitView();
    half.ratioDen = 2;
    ASSERT_TRUE(tile->prepare(half, Rect{1000, 2000, 1640, 2480}));
    EXPECT_EQ(tile->mapToPixel(1100, 2100), (Point{50, 190}));
    EXPECT_EQ(tile->pixelToMap(50, 190), (Point{1100, 2100}));
}

// The arguments are a corner and a size. A box may end exactly on the far edge, as 600 + 40 = 640
// does, while starting at 601 is one pixel too far.
TEST_F(LabelTileTest, FitsInTileIncludesTheFarEdges) {
    auto tile = makeTile();
    EXPECT_TRUE(tile->fitsInTile(0, 0, 640, 480));
    EXPECT_TRUE(tile->fitsInTile(600, 470, 40, 10));
    EXPECT_FALSE(tile->fitsInTile(601, 470, 40, 10));
    EXPECT_FALSE(tile->fitsInTile(-1, 0, 10, 10));
    EXPECT_FALSE(tile->fitsInTile(0, 471, 10, 10));
}

TEST_F(LabelTileTest, MarksAreClampedIntoTheGrid) {
    struct Case {
        const char* name;
        std::int32_t c0, r0, c1, r1;
        Rect marked;  // inclusive cells
    };
    // The grid has 107 columns and 81 rows, so the last valid cell is 106, 80 and larger indices
    // are cut back to it.
    const Case cases[] = {
        {"beyond the far corner", 100, 75, 200, 200, Rect{100, 75, 106, 80}},
        {"before the near corner", -5, -9, 1, 2, Rect{0, 0, 1, 2}},
        {"whole grid and more", -1, -1, 500, 500, Rect{0, 0, 106, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = makeTile();
        // The mark kind is passed as a plain number; 5 is stored as an area cell, here with owner
        // index 9.
        ASSERT_TRUE(tile->testAndMarkCells(c.c0, c.r0, c.c1, c.r1, 9, 5));
        const LabelGrid& grid = tile->fineGrid();
        std::int32_t count = 0;
        for (std::int32_t r = 0; r < grid.rows(); ++r) {
            for (std::int32_t col = 0; col < grid.columns(); ++col) {
                const GridCell cell = grid.cell(col, r);
                const bool inside =
                    col >= c.marked.x0 && col <= c.marked.x1 && r >= c.marked.y0 && r <= c.marked.y1;
                EXPECT_EQ(cell, inside ? makeCell(CellKind::Area, 9) : 0) << col << "," << r;
                count += inside;
            }
        }
        // Counting the expected cells proves that the loops really reached the whole marked range;
        // the first case gives 7 * 6 = 42.
        EXPECT_EQ(count, (c.marked.x1 - c.marked.x0 + 1) * (c.marked.y1 - c.marked.y0 + 1));
    }
}

// Both corners are divided by the cell size of 6 and both ends are marked: pixels 7 to 17 cover
// columns 1 to 2, pixels 5 to 6 cover rows 0 to 1.
TEST_F(LabelTileTest, MarkRectDividesByTheCellSizeAndKeepsTheSideBit) {
    auto tile = makeTile();
    // A free cell can already carry the side bit. Marking replaces its kind and index but has to
    // leave that bit alone.
    tile->fineGrid().cell(2, 1) = makeCell(CellKind::Free, 0, true);
    ASSERT_TRUE(tile->markRect(Rect{7, 5, 17, 6}, 3, 6));
    EXPECT_EQ(tile->fineGrid().cell(1, 0), makeCell(CellKind::Centered, 3));
    EXPECT_EQ(tile->fineGrid().cell(2, 1), makeCell(CellKind::Centered, 3, true));
    EXPECT_EQ(tile->fineGrid().cell(3, 1), 0);
    EXPECT_EQ(tile->fineGrid().cell(0, 0), 0);
}

// Cells of point and neighbour labels name an owner that can die later, so the owner is looked up
// when the cell is tested. The other kinds block whatever state the listed labels are in.
TEST_F(LabelTileTest, OccupiedCellsBlockUnlessTheirLabelDied) {
    struct Case {
        const char* name;
        CellKind kind;
        bool ownerAlive;
        bool blocks;
    };
    const Case cases[] = {
        {"live point label", CellKind::Point, true, true},
        {"dead point label", CellKind::Point, false, false},
        {"live neighbour label", CellKind::Neighbour, true, true},
        {"dead neighbour label", CellKind::Neighbour, false, false},
        {"street", CellKind::Street, true, true},
        {"road number", CellKind::RoadNumber, true, true},
        {"area", CellKind::Area, true, true},
        {"centered", CellKind::Centered, true, true},
    };
    for (const Case& c : cases) {
        // These are the mark kinds for road numbers, areas and centered labels, in that order; all
        // three must treat occupied cells alike.
        for (const std::int32_t kind : {4, 5, 6}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", kind " << kind);
            auto tile = makeTile();
            auto west = makeTile(false, Rect{-640, 0, 0, 480});
            tile->linkNeighbour(*west);
            // Dead labels fill index 0 in both tiles, so a lookup that ignored the cell's index
            // would find a dead owner and wrongly let the live cases through.
            addLabel(*west, false);
            addLabel(*tile, false);
            addLabel(*west, c.ownerAlive);
            addLabel(*tile, c.ownerAlive);
            // Index 1 names the label under test in either tile; the side
            // bit clear means the west neighbour.
            tile->fineGrid().cell(20, 20) = makeCell(c.kind, 1);
            EXPECT_EQ(tile->testAndMarkCells(20, 20, 21, 21, 2, kind), !c.blocks);
            // Placement is all or nothing: when cell 20, 20 blocks, the free cell at 21, 21 must
            // stay empty too.
            EXPECT_EQ(tile->fineGrid().cell(21, 21),
                      c.blocks ? GridCell{0} : makeCell(static_cast<CellKind>(kind), 2));
        }
    }
}

// The test area of a road number is its own range widened by six cells. With column 40 taken, a
// range starting at 46 reaches back to 40 and is refused, while one starting at 47 reaches only 41
// and is placed.
TEST_F(LabelTileTest, RoadNumbersKeepSixCellsClearButMarkOnlyTheirOwn) {
    struct Case {
        std::int32_t distance;
        bool placed;
    };
    for (const Case c : {Case{6, false}, Case{7, true}}) {
        SCOPED_TRACE(c.distance);
        auto tile = makeTile();
        ASSERT_TRUE(tile->testAndMarkCells(40, 40, 40, 40, 0, 5));
        EXPECT_EQ(tile->testAndMarkCells(40 + c.distance, 40, 45 + c.distance, 41, 1, 4), c.placed);
        // The cell just before the range belongs to the clearance, which is tested but never
        // marked.
        EXPECT_EQ(tile->fineGrid().cell(39 + c.distance, 40), 0);
        EXPECT_EQ(tile->fineGrid().cell(40 + c.distance, 40),
                  c.placed ? makeCell(CellKind::RoadNumber, 1) : GridCell{0});
        // Other kinds test only their own cells.
        EXPECT_TRUE(tile->testAndMarkCells(41, 40, 41, 40, 2, 5));
    }
}

TEST_F(LabelTileTest, TheFourThousandNinetySixthPointLabelIsDropped) {
    LabelFrame frame;
    auto tile = makeTile();
    const LabelTextLook look{1, 0xFF000000u, 0};
    PointLabelObject object;
    object.name = os::String(u"Well");
    object.point = Point{100, 100};
    // The same object is laid out each time, so the count also shows that equal labels at one
    // point are not merged.
    for (std::int32_t i = 0; i < 4096; ++i) tile->layoutPointLabel(frame.ctx, 3, &look, object);
    EXPECT_EQ(tile->labels().size(), LabelTile::kMaxLabels);
    // The pool count has to stop with the list; a higher count would mean that a dropped label
    // kept its record.
    EXPECT_EQ(owner.pools.mapLabels.count(), LabelTile::kMaxLabels);
    object.name = os::String(u"Other");
    // User points go into the same list and obey the same limit.
    tile->layoutUserPoint(Point{300, 300}, object.name);
    EXPECT_EQ(tile->labels().size(), LabelTile::kMaxLabels);
}

// Drawing needs the stages to have run and the owner's target to be ready. Each refused call
// leaves the drawn flag clear, so a later call can still succeed.
TEST_F(LabelTileTest, StagesRunOnceAndGateDrawing) {
    LabelFrame frame;
    ScreenLabelSet screenSet;
    auto tile = makeTile();
    tile->draw(frame.ctx, screenSet, false);
    EXPECT_FALSE(tile->drawn_);
    // With no streets or areas to lay out, a single call finishes all four stages and returns
    // false.
    EXPECT_FALSE(tile->runStages(frame.ctx));
    EXPECT_TRUE(tile->roadNumbersDone_ && tile->streetsDone_ && tile->areasDone_ && tile->centeredDone_);
    owner.target.setReady(false);
    tile->draw(frame.ctx, screenSet, false);
    EXPECT_FALSE(tile->drawn_);
    owner.target.setReady(true);
    tile->draw(frame.ctx, screenSet, true);
    EXPECT_TRUE(tile->drawn_);
}

// Slots number a 3 by 3 block row by row from the top left, with map y upwards: slot = (1 - y) * 3
// + x + 1. The tile at 1, 0 is therefore in slot 5 and sees this one in slot 3; the two numbers
// add up to 8.
TEST_F(LabelTileTest, NeighboursAreLinkedBothWays) {
    struct Case {
        Point corner;  // of the other tile, in tile sides
        std::int32_t mine, theirs;
    };
    const Case cases[] = {
        {{-1, 1}, 0, 8}, {{0, 1}, 1, 7},   {{1, 1}, 2, 6},  {{-1, 0}, 3, 5},
        {{1, 0}, 5, 3},  {{-1, -1}, 6, 2}, {{0, -1}, 7, 1}, {{1, -1}, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mine);
        auto tile = makeTile();
        auto other = makeTile(false, Rect{640 * c.corner.x, 480 * c.corner.y, 640 * (c.corner.x + 1),
                                          480 * (c.corner.y + 1)});
        // One call fills the slots on both sides, so the other tile needs no call of its own.
        tile->linkNeighbour(*other);
        EXPECT_EQ(tile->neighbour(c.mine).tile, other.get());
        EXPECT_EQ(other->neighbour(c.theirs).tile, tile.get());
        // Slot 4 is the tile's own place in the block and stays empty.
        EXPECT_EQ(tile->neighbour(4).tile, nullptr);
    }
}

// A street name placed in one tile can run into the next. Linking must mark the cells it covers
// there and keep the receiving tile from writing the same name again.
TEST_F(LabelTileTest, StreetPathsOfANeighbourAreCarriedIn) {
    auto tile = makeTile();
    auto east = makeTile(false, Rect{640, 0, 1280, 480});
    // A placed name in the east tile runs from its pixel (30, 60) west
    // across the edge to (-30, 60); a second one stays at home.
    ASSERT_TRUE(east->carriedPoints_.pushBack(Point{30, 60}));
    ASSERT_TRUE(east->carriedPoints_.pushBack(Point{-30, 60}));
    ASSERT_TRUE(east->carriedPoints_.pushBack(Point{300, 300}));
    ASSERT_TRUE(east->carriedPoints_.pushBack(Point{400, 300}));
    // A piece names its first and last point by index, then the street key. Its last field has one
    // bit for each neighbour slot it reaches: bit 3 is the west side, where the receiving tile
    // lies.
    ASSERT_TRUE(east->pathPieces_.pushBack(PathPiece{0, 1, 77, 6, 1u << 3}));
    ASSERT_TRUE(east->pathPieces_.pushBack(PathPiece{2, 3, 78, 6, 0}));
    // This tile already knows key 77 from a road of its own.
    StreetLabel* own = owner.pools.streets.take();
    own->key = 77;
    own->hasStyle = true;
    ASSERT_TRUE(tile->streets_.pushBack(own));
    // Lies under the carried path and has the side bit set, to show that carried marks keep it as
    // well.
    tile->fineGrid().cell(105, 10) = makeCell(CellKind::Free, 0, true);

    tile->linkNeighbour(*east);
    // Only the piece with the matching bit is counted; the second has no bits set.
    EXPECT_EQ(tile->neighbour(5).carried, 1);
    EXPECT_EQ(tile->neighbour(5).tile, east.get());
    ASSERT_EQ(tile->streets_.size(), 1u);
    // The existing record with key 77 is reused and loses its style instead of a second record
    // being added.
    EXPECT_FALSE(own->hasStyle);
    // From pixel 670 to 610 in this tile: the cells from column 101 to the
    // last, row 10, two cells thick.
    const LabelGrid& grid = tile->fineGrid();
    // The name belongs to another tile, so the cell holds the no-owner value instead of an index
    // into this tile's lists.
    EXPECT_EQ(grid.cell(102, 10), makeCell(CellKind::Street, kNoCellOwner));
    EXPECT_EQ(grid.cell(105, 10), makeCell(CellKind::Street, kNoCellOwner, true));
    EXPECT_EQ(grid.cell(50, 50), 0);
    EXPECT_EQ(grid.cell(95, 10), 0);

    // A tile that meets the name for the first time keeps a record that
    // stops it from writing the name again.
    auto fresh = makeTile();
    fresh->linkNeighbour(*east);
    ASSERT_EQ(fresh->streets_.size(), 1u);
    EXPECT_EQ(fresh->streets_[0]->key, 77);
    EXPECT_TRUE(fresh->streets_[0]->hidden());
    EXPECT_FALSE(fresh->streets_[0]->hasStyle);
    // The piece does not reach the tile to the north.
    auto north = makeTile(false, Rect{640, 480, 1280, 960});
    // Seen from the east tile, the northern one is in slot 1, whose bit is not set in either
    // piece.
    north->linkNeighbour(*east);
    EXPECT_EQ(north->streets_.size(), 0u);
    EXPECT_EQ(north->neighbour(7).carried, 0);
}

// The bounds start as the tile's map rectangle and widen by the radius of each live label. They
// are computed once and kept, so later changes to labels show only after another prepare, which
// leaves the label list itself in place.
TEST_F(LabelTileTest, LabelBoundsGrowByLiveLabelsAndStayUntilPrepared) {
    auto tile = makeTile(false, Rect{1000, 2000, 1640, 2480});
    addLabel(*tile, true, 100, 100, 20);
    EXPECT_EQ(tile->labelBounds(), (Rect{1000, 2000, 1640, 2480}));
    addLabel(*tile, true, 630, 10, 30);
    MapLabel* dead = addLabel(*tile, false, 10, 470, 50);
    EXPECT_EQ(tile->labelBounds(), (Rect{1000, 2000, 1640, 2480}));  // kept from the first call
    ASSERT_TRUE(tile->prepare(LabelFrame::unitView(), Rect{1000, 2000, 1640, 2480}));
    // The label at pixel 630, 10 with radius 30 reaches x 660 and y -20, which is 1660 and 2500 on
    // the map.
    EXPECT_EQ(tile->labelBounds(), (Rect{1000, 2000, 1660, 2500}));
    dead->setFlag(MapLabel::kAlive, true);
    ASSERT_TRUE(tile->prepare(LabelFrame::unitView(), Rect{1000, 2000, 1640, 2480}));
    // Once alive, the label at 10, 470 with radius 50 reaches x -40 and y 520, which moves the
    // lower corner to 960, 1960.
    EXPECT_EQ(tile->labelBounds(), (Rect{960, 1960, 1660, 2500}));
}

TEST_F(LabelTileTest, ResetGivesEveryRecordBackAndCountsTheBytes) {
    auto tile = makeTile();
    addLabel(*tile, true);
    ASSERT_TRUE(tile->roadNumbers_.pushBack(owner.pools.roadNumbers.take()));
    ASSERT_TRUE(tile->streets_.pushBack(owner.pools.streets.take()));
    ASSERT_TRUE(tile->centered_.pushBack(owner.pools.centered.take()));
    // Reset has to skip empty entries instead of giving them to the pool.
    ASSERT_TRUE(tile->centered_.pushBack(nullptr));  // a centered label that failed
    ASSERT_TRUE(tile->carriedPoints_.reserve(10));
    ASSERT_TRUE(tile->pathPieces_.reserve(3));
    // Two bytes for each cell of the fine and coarse grids.
    const std::uint32_t grids = 2 * (107 * 81) + 2 * (6 * 5);
    // Uses the capacity, not the 10 points asked for, because reserve may allocate more.
    const std::uint32_t carried = tile->carriedPoints_.capacity() * 8;
    const std::uint32_t pieces = tile->pathPieces_.capacity() * 20;
    const std::uint32_t before = tile->byteSize();
    // The values are unsigned, so the subtraction below would wrap around if the total were
    // smaller than its parts.
    EXPECT_GE(before, grids + carried + pieces);
    const std::uint32_t shapes = before - grids - carried - pieces;

    // Reset returns the number of bytes it freed. Without the full flag the storage for path
    // pieces is kept, and a second reset with the flag frees it.
    EXPECT_EQ(tile->reset(false), grids + carried + shapes);
    EXPECT_EQ(owner.pools.bytesInUse(), 0u);
    EXPECT_EQ(owner.pools.mapLabels.count() + owner.pools.streets.count() + owner.pools.centered.count() +
                  owner.pools.roadNumbers.count(),
              0u);
    EXPECT_TRUE(tile->labels().isEmpty());
    EXPECT_EQ(tile->fineGrid().columns(), 0);
    EXPECT_EQ(tile->byteSize(), pieces);
    EXPECT_EQ(tile->reset(true), pieces);
    EXPECT_EQ(tile->byteSize(), 0u);
    // A recycled tile works as a new one.
    ASSERT_TRUE(tile->prepare(LabelFrame::unitView(), kTileRect));
    EXPECT_TRUE(tile->testAndMarkCells(0, 0, 1, 1, 0, 5));
}

// The inner scope destroys the tile while its owner is still alive, so the pools can be checked
// afterwards.
TEST_F(LabelTileTest, DestructionGivesTheRecordsBack) {
    {
        auto tile = makeTile();
        addLabel(*tile, true);
        ASSERT_TRUE(tile->streets_.pushBack(owner.pools.streets.take()));
    }
    EXPECT_EQ(owner.pools.bytesInUse(), 0u);
}

// Word 2 of the style gives the colour and word 7 the shadow. The tile holds copies, so a changed
// word takes effect only when the skin is refreshed.
TEST_F(LabelTileTest, UserPointColoursComeFromTheSkinEveryFrame) {
    owner.styleWords[2] = 0xFF112233u;
    owner.styleWords[7] = 0x80445566u;
    auto tile = makeTile();
    EXPECT_EQ(tile->userPointStyle_.font, 14);
    EXPECT_EQ(tile->userPointStyle_.colour, 0xFF112233u);
    EXPECT_EQ(tile->userPointStyle_.shadow, 0x80445566u);
    owner.styleWords[2] = 0xFF000001u;
    LabelFrame frame;
    tile->refreshSkin(frame.ctx);
    EXPECT_EQ(tile->userPointStyle_.colour, 0xFF000001u);
    owner.scale = 2;
    // This tile is never prepared: the spacing and the confined setting come from the constructor
    // alone.
    LabelTile scaled(owner, true);
    EXPECT_EQ(scaled.spacingX_, 60);
    EXPECT_TRUE(scaled.confined());
}

// A record that was given back is handed out again at the same address but with default fields, so
// nothing of its last use leaks into the next. Bytes in use count records, bytes owned count whole
// pages.
TEST(LabelRecordPoolTest, RecordsAreReusedAndCounted) {
    LabelRecordPool<StreetLabel> pool;
    StreetLabel* a = pool.take();
    a->main = os::String(u"Long Street");
    a->key = 5;
    EXPECT_EQ(pool.bytesInUse(), sizeof(StreetLabel));
    EXPECT_EQ(pool.releaseChunks(), 0u);
    pool.giveBack(a);
    EXPECT_EQ(pool.bytesInUse(), 0u);
    StreetLabel* b = pool.take();
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->key, 0);
    EXPECT_EQ(b->main.length(), 0u);
    EXPECT_EQ(b->pathStart, StreetLabel::kUnplaced);
    EXPECT_EQ(b->variant(), StreetLabel::kNoVariant);
    // More than a page's worth.
    std::vector<StreetLabel*> many;
    for (int i = 0; i < 200; ++i) many.push_back(pool.take());
    EXPECT_GT(pool.bytesOwned(), os::ChunkAllocator::PageBytes);
    for (StreetLabel* s : many) pool.giveBack(s);
    pool.giveBack(b);
    const std::size_t owned = pool.bytesOwned();
    // With all records returned, one page is kept for reuse and the result is the number of bytes
    // released.
    EXPECT_EQ(pool.releaseChunks(), owned - os::ChunkAllocator::PageBytes);
    EXPECT_EQ(pool.bytesOwned(), os::ChunkAllocator::PageBytes);
}

}  // namespace

}  // namespace render
