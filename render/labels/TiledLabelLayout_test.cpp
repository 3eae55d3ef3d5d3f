/*
 * Checks a cache of square map tiles that hold labels, using a half-size view and a target that
 * records draw calls. A test opens a frame and says which tiles it sees, computeDecodeArea picks
 * missing ones, labels are queued between beginCollect and endCollect, and a draw pass places what
 * finished tiles hold. Time comes from a manual clock, so tile times and budgets come out as exact
 * numbers. The tests of plain functions need no fixture; the others get a fresh layout each, owned
 * by the frame's context.
 */
#include "render/labels/TiledLabelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/system/Clock.h"
#include "map/formats/MapRenderContextSeam.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/SkinStores.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/testing/RecordingLabelTarget.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::lineRecord;
using testing::pointRecord;
using testing::RecordingLabelTarget;
using testing::SkinDataBuilder;
using testing::SkinnedFrame;

// Well above 0x3200000 bytes, the smallest amount of memory with which a layout reports a byte
// budget.
constexpr std::size_t kPlentyOfMemory = 0x10000000;
constexpr std::uint16_t kStreet = 2;
constexpr std::uint16_t kPoi = 0x2F01;
constexpr std::int16_t kPoiIcon = 40;

SkinDataBuilder labelSkin() {
    SkinDataBuilder data;
    graphics::PolylineStyle street = lineRecord(0, 73, 30, 0xFF000000u, 3);
    street.c7 = 0xFF101010u;
    street.c8 = 0xFFFFFFFFu;
    data.add(street);
    data.add(pointRecord(kPoi, kPoi, 30, kPoiIcon));
    return data;
}

// A frame of the half-size calibrated view with a layout over a recording
// target; what the frame "sees" is set with show() in whole tiles.
class LayoutTest : public ::testing::Test {
protected:
    // With the default of 0 bytes the layout has no budget, so a level switch drops the old
    // level's tiles. The raw pointer is taken before the move, because setLabelLayout hands the
    // ownership to the context and leaves the local pointer null.
    explicit LayoutTest(std::size_t available = 0) : data_(labelSkin()), frame_(data_) {
        target_.setDefaultFont(6, 12);
        target_.setIconSize(kPoiIcon, 16, 16);
        auto layout = std::make_unique<TiledLabelLayout>(available, &target_);
        layout_ = layout.get();
        frame_.ctx.setLabelLayout(std::move(layout));
    }

    // The order matters: beginFrame reads the view of the context that frame_.open has just set
    // up, and takes the level and tile size from it. A test that calls frame_.open alone leaves
    // the layout at level -1.
    void open(const MapViewport& view = SkinnedFrame::halfView()) {
        frame_.open(nullptr, view);
        layout_->beginFrame(frame_.ctx);
    }
    MapRenderContext& ctx() { return frame_.ctx; }
    std::int32_t side() const { return layout_->tileSide(); }
    // Tile (i, j) counted in tiles from the tile that holds the view's
    // centre; j grows to the north.
    os::Rect tile(std::int32_t i, std::int32_t j) const {
        // Both the view's centre and the tile shift come from the current frame, so open() has to
        // run before tile(). Opening a view at another level changes the squares that the same (i,
        // j) stands for.
        const os::Rect home =
            tileSquareAt(frame_.ctx.view().center.x, frame_.ctx.view().center.y, layout_->tileShift());
        const std::int32_t x0 = home.x0 + i * side();
        const std::int32_t y0 = home.y0 + j * side();
        // Corners are inclusive, hence the -1: with a side of 16 the home tile at 0 covers 0 to
        // 15, and tile (1, 0) starts at 16 without sharing a coordinate.
        return os::Rect(x0, y0, x0 + side() - 1, y0 + side() - 1);
    }
    // Tiles (i0, j0) to (i1, j1) are what the frame shows.
    void show(std::int32_t i0, std::int32_t j0, std::int32_t i1, std::int32_t j1) {
        const os::Rect a = tile(i0, j0);
        const os::Rect b = tile(i1, j1);
        // Pulled in by one unit on each side, so the seen area ends strictly inside the outer
        // tiles and cannot touch the next ones by a shared edge. Giving the same rectangle twice
        // describes a single visible area.
        const os::Rect seen(a.x0 + 1, a.y0 + 1, b.x1 - 1, b.y1 - 1);
        frame_.ctx.setDualClipRects(seen, seen);
    }
    // A label pass over what computeDecodeArea chose.
    void collect(std::uint32_t ms = 0) {
        // The clock moves between the two calls because the layout measures a pass from
        // beginCollect to endCollect. collect(90) over nine chosen tiles is therefore recorded as
        // 10 ms a tile. The false marks a normal pass, as opposed to one that redraws dirty tiles.
        layout_->beginCollect();
        clock_.advance(ms);
        layout_->endCollect(false);
    }
    // A frame that shows tiles (-1, -1) to (1, 1), and a label pass over the
    // decode area it chose; call through ASSERT_NO_FATAL_FAILURE.
    void beginHomePass() {
        open();
        show(-1, -1, 1, 1);
        ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
        // The pass is left open on purpose: the caller queues its labels and then ends it with
        // endCollect(false), which finishes the chosen tiles.
        layout_->beginCollect();
    }
    // A point label whose text shows, queued in the pass that collects.
    void queuePoint(std::uint16_t type, const char16_t* text, const os::Point& at) {
        // The style is filled in by hand rather than looked up, so a type without a record in
        // labelSkin(), such as 0x0800, can be queued as well.
        LabelStyle style;
        style.font = 1;
        style.color = 0xFF000000u;
        map::PointLabelRequest label;
        label.typeCode = type;
        label.labelText = text;
        label.point = at;
        label.showText = 1;
        layout_->queuePointLabel(ctx(), 7, style, label);
    }
    // Shortcut to a finished tile without a decode pass. Both flags are needed: a tile with
    // laidOut_ alone has been decoded but still counts as unfinished. The layout keeps ownership,
    // so the pointer is good only until a frame start, a level switch or releaseMemory drops the
    // tile.
    LabelTile* finished(const os::Rect& square) {
        LabelTile* t = layout_->findOrCreateTile(square);
        t->laidOut_ = true;
        t->closed_ = true;
        return t;
    }

    // Declaration order is part of the setup. ticks_ refers to clock_, and target_ and data_ come
    // before frame_, whose context owns the layout that draws to target_. Members are destroyed in
    // reverse, so the layout goes before the things it points to.
    os::ManualTickSource clock_{1000};
    os::ScopedTickSource ticks_{clock_};
    RecordingLabelTarget target_;
    SkinDataBuilder data_;
    SkinnedFrame frame_;
    // Not owned. The context inside frame_ holds the layout, so this pointer stays usable for the
    // whole test.
    TiledLabelLayout* layout_ = nullptr;
};

// The same fixture with enough memory for a budget, so tiles of levels other than the view's may
// stay cached between frames.
class BudgetLayoutTest : public LayoutTest {
protected:
    BudgetLayoutTest() : LayoutTest(kPlentyOfMemory) {}
};

// --- Tile arithmetic --------------------------------------------------------------

TEST(TileArithmetic, SquaresHaveCornersAtMultiplesOfTheSide) {
    struct Case {
        std::int32_t x, y, shift;
        os::Rect square;
    };
    // The negative rows need rounding down, not towards zero: -17 with a side of 16 belongs to the
    // square -32 to -17, while a truncating division would give -16 as its corner. The last row
    // has a side of 0x40000000; its far corner 0x40000000 + 0x3FFFFFFF is exactly INT32_MAX, so
    // the sum must be formed without passing the 32-bit range.
    const Case cases[] = {
        {0, 0, 4, {0, 0, 15, 15}},
        {17, 31, 4, {16, 16, 31, 31}},
        {-1, -16, 4, {-16, -16, -1, -1}},
        {-17, 5, 4, {-32, 0, -17, 15}},
        {INT32_MAX, INT32_MIN, 30, {0x40000000, INT32_MIN, INT32_MAX, INT32_MIN + 0x3FFFFFFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileSquareAt(c.x, c.y, c.shift), c.square) << c.x << "," << c.y << " shift " << c.shift;
}

TEST(TileArithmetic, TileShiftFollowsTheProjectionAndTheLevel) {
    struct Case {
        std::int32_t projection;
        std::uint32_t level;
        bool glMode;
        std::int32_t shift;
    };
    // Mercator: 40 - levelZoom (22 at level 5, 13 at level 14), +2 in GL
    // mode, else -2 at far levels (past 13).
    const Case cases[] = {
        {ProjectionMode::kMercator, 5, false, 18},
        {ProjectionMode::kMercator, 5, true, 20},
        {ProjectionMode::kMercator, 14, false, 25},
        {ProjectionMode::kMercator, 14, true, 29},
    };
    // The two corrections exclude each other. Level 14 starts from 40 - 13 = 27 and becomes 25
    // without GL mode but 29 with it, not 27 as it would if both applied.
    for (const Case& c : cases) {
        // Sets the projection for this round of the loop only; the view is built after it, so it
        // is made under the projection being tested.
        testing::ProjectionScope projection(c.projection);
        MapViewport view = SkinnedFrame::halfView();
        view.level = c.level;
        EXPECT_EQ(tileShiftFor(view, 240, 136, c.glMode), c.shift)
            << "level " << c.level << " gl " << c.glMode;
    }
}

TEST(TileArithmetic, FlatTilesSpanTheLargerScreenSideAndGrowAtTheTopLevels) {
    testing::ProjectionScope flat(0);
    MapViewport view = SkinnedFrame::halfView();
    // The length of 240 pixels in map units at this level. The expected shift is derived from it
    // instead of being written down, so the test follows the view's scale.
    const std::int32_t across = view.pixelsToMap(240, 0);
    ASSERT_GT(across, 0);
    const std::int32_t shift = tileShiftFor(view, 240, 136, false);
    // floor(log2): the side is at most the screen's map length and more
    // than half of it.
    EXPECT_LE(std::int64_t{1} << shift, across);
    // Together with the check above this pins the shift to a single value. The 64-bit constants
    // keep the doubled side from overflowing for large shifts.
    EXPECT_GT(std::int64_t{2} << shift, across);
    // The taller side does not count when the other is larger.
    EXPECT_EQ(tileShiftFor(view, 136, 240, false), shift);
    for (std::uint32_t level : {0u, 1u}) {
        view.level = level;
        const std::int32_t d = view.pixelsToMap(240, 0);
        // Finds floor(log2(d)) by doubling. For d = 5 the loop passes 2 and 4 and stops at 8,
        // giving 2, since 4 is the largest power of two that fits. The top levels add 2 to that,
        // which makes the tile side four times as long.
        std::int32_t log2 = 0;
        while ((std::int64_t{2} << log2) <= d) ++log2;
        EXPECT_EQ(tileShiftFor(view, 240, 136, false), log2 + 2) << "level " << level;
    }
}

TEST(TileArithmetic, MergedRunsJoinRowsAndThenEqualRunsBelow) {
    struct Case {
        const char* what;
        std::vector<os::Rect> tiles;  // sorted by (y0, x0)
        std::vector<os::Rect> runs;
    };
    // Tiles of side 16 with inclusive corners, so neighbours touch without overlapping: t(0, 0)
    // ends at 15 and t(1, 0) begins at 16.
    const auto t = [](std::int32_t i, std::int32_t j) {
        return os::Rect(i * 16, j * 16, i * 16 + 15, j * 16 + 15);
    };
    // Rows are joined first, and a run then grows downward only if the next row's run has the same
    // x range and touches it. The block becomes (0, 0)-(31, 15) and (0, 16)-(31, 31), then one
    // square. In the L the second row spans 0 to 15 against 0 to 31 above, so the runs stay apart.
    const Case cases[] = {
        {"one tile", {t(0, 0)}, {t(0, 0)}},
        {"a row of three", {t(0, 0), t(1, 0), t(2, 0)}, {os::Rect(0, 0, 47, 15)}},
        {"a gap splits the row", {t(0, 0), t(2, 0)}, {t(0, 0), t(2, 0)}},
        {"two equal rows make a block", {t(0, 0), t(1, 0), t(0, 1), t(1, 1)}, {os::Rect(0, 0, 31, 31)}},
        {"three rows chain", {t(3, 0), t(3, 1), t(3, 2)}, {os::Rect(48, 0, 63, 47)}},
        {"an L stays two runs", {t(0, 0), t(1, 0), t(0, 1)}, {os::Rect(0, 0, 31, 15), t(0, 1)}},
        {"a row apart does not join", {t(0, 0), t(0, 2)}, {t(0, 0), t(0, 2)}},
    };
    for (const Case& c : cases) {
        os::Vector<TileRun> tiles;
        // The tiles are appended in the listed order, and the cases are written sorted by row and
        // then column because the merge looks at neighbours in that order.
        for (const os::Rect& r : c.tiles) {
            TileRun run;
            run.rect = r;
            ASSERT_TRUE(tiles.pushBack(run));
        }
        os::Vector<os::Rect> out;
        mergeTileRuns(tiles, out);
        EXPECT_EQ(std::vector<os::Rect>(out.begin(), out.end()), c.runs) << c.what;
    }
}

TEST(TileArithmetic, PinnedCatchAreaHalvesFromLevelThree) {
    struct Case {
        std::int32_t level;
        std::int32_t half;
    };
    // From level 3 on the half side is 0x40000000 shifted right by level - 2: level 10 shifts by 8
    // and gives 0x400000. At level 40 the shift would be 38, more than a 32-bit value allows, and
    // the expected result is 0, so the area shrinks to the point itself.
    const Case cases[] = {{0, 0x40000000}, {2, 0x40000000}, {3, 0x20000000}, {10, 0x400000}, {40, 0}};
    const os::Point p{1000, -2000};
    for (const Case& c : cases)
        EXPECT_EQ(pinnedCatchArea(p, c.level),
                  os::Rect(p.x - c.half, p.y - c.half, p.x + c.half, p.y + c.half))
            << "level " << c.level;
    // At the edge of the coordinate range the area stops there.
    EXPECT_EQ(pinnedCatchArea(os::Point{INT32_MAX, INT32_MIN}, 0),
              os::Rect(INT32_MAX - 0x40000000, INT32_MIN, INT32_MAX, INT32_MIN + 0x40000000));
}

// --- Icon order ---------------------------------------------------------------------

TEST(IconOrder, RankThenHighlightThenLastPlaceThenScreenRow) {
    // The defaults are middle values, so a case can move any one key up or down and still have a
    // meaningful partner to compare with.
    struct Keys {
        std::uint16_t rank = 5;
        std::uint8_t highlighted = 0;
        std::int16_t order = 3;
        std::int32_t screenY = 0x100000;
        std::int16_t pixelY = 10;
        std::int16_t pixelX = 10;
    };
    struct Case {
        const char* what;
        Keys a, b;
        bool aFirst;
    };
    Keys base;
    // Copies the base keys and applies one change, so whatever decides a case is visible in its
    // lambda.
    auto with = [&](auto change) {
        Keys k = base;
        change(k);
        return k;
    };
    const Case cases[] = {
        {"lower rank first", with([](Keys& k) { k.rank = 4; }), base, true},
        {"rank beats highlight", with([](Keys& k) {
             // The highlight alone would put this label first; the worse rank of 6 against 5 has
             // to win over it.
             k.rank = 6;
             k.highlighted = 1;
         }),
         base, false},
        {"highlighted first", with([](Keys& k) { k.highlighted = 1; }), base, true},
        {"placed earlier first", with([](Keys& k) { k.order = 2; }), base, true},
        {"unplaced counts as 0xFFFF", with([](Keys& k) { k.order = -1; }), base, false},
        {"more than two pixels lower first", with([](Keys& k) {
             // screenY is in 16.16 fixed point, so 0x20000 is two pixels and this is the smallest
             // step beyond them. pixelY is set to 0 to pull the other way: if the screen row were
             // ignored, the base label with its 10 would come first.
             k.screenY += 0x20001;
             k.pixelY = 0;
         }),
         base, true},
        {"two pixels are not enough", with([](Keys& k) {
             // Exactly two pixels counts as the same row, so the decision falls through to pixelY,
             // where 0 loses to 10.
             k.screenY += 0x20000;
             k.pixelY = 0;
         }),
         base, false},
        {"then the larger tile y", with([](Keys& k) { k.pixelY = 11; }), base, true},
        {"then the larger tile x", with([](Keys& k) { k.pixelX = 11; }), base, true},
        {"equal keys keep their order", base, base, false},
    };
    for (const Case& c : cases) {
        MapLabel a, b;
        // Fills both labels through the same code, pairing each label with its keys. The rank is
        // stored in the label's priority and the earlier place in drawIndex, where -1 means not
        // placed yet and compares as 0xFFFF.
        for (auto [label, keys] : {std::pair<MapLabel*, const Keys*>{&a, &c.a}, {&b, &c.b}}) {
            label->priority = keys->rank;
            label->highlighted = keys->highlighted;
            label->drawIndex = keys->order;
            label->screenY = keys->screenY;
            label->pixelY = keys->pixelY;
            label->pixelX = keys->pixelX;
        }
        // For equal keys the answer must be false in both directions. A sort needs such a strict
        // order; answering true for equal labels would break it.
        EXPECT_EQ(iconOrderBefore(a, b), c.aFirst) << c.what;
    }
}

// --- The cache ----------------------------------------------------------------------

TEST_F(LayoutTest, WithoutALevelNothingIsQueuedOrDecoded) {
    EXPECT_EQ(layout_->currentLevel(), -1);
    // Opens the frame without telling the layout, which is why it has no level here. open() would
    // call beginFrame and set one.
    frame_.open();
    EXPECT_EQ(layout_->computeDecodeArea(ctx(), false, false), 0);
    layout_->queueTextLabel(ctx().view().center, u"Home");
    const os::Point c = ctx().view().center;
    const os::Point line[2] = {c, os::Point{c.x + 100, c.y + 100}};
    layout_->queueLineLabel(ctx(), kStreet, 0, u"Main Street", 1, line, 2, 3, 0, 0);
    // Looks through all levels, as a label queued without a level must not end up in a tile of
    // some other level either.
    for (std::int32_t level = 0; level < TiledLabelLayout::kLevelCount; ++level)
        EXPECT_TRUE(layout_->tilesOfLevel(level).isEmpty());
}

TEST_F(LayoutTest, DecodeAreaIsAtMostThreeByThreeTilesInColumns) {
    open();
    // Five columns by four rows is larger than one pass may take in both directions, so the area
    // has to be cut in x and in y. It starts at the corner with the smallest coordinates.
    show(-2, -2, 2, 1);  // 5 x 4 tiles
    ASSERT_TRUE(layout_->hasMissingTiles());
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    const os::Rect area = layout_->decodeArea();
    EXPECT_EQ(area, os::Rect(tile(-2, -2).x0, tile(-2, -2).y0, tile(0, 0).x1, tile(0, 0).y1));
    const os::Vector<os::Rect>& tiles = layout_->decodeTiles();
    ASSERT_EQ(tiles.size(), 9u);
    // Tiles are listed column by column, y running fastest. Tile (i, j) has the index (i + 2) * 3
    // + (j + 2): (-2, -1) is 1, (-1, -2) is 3 and (0, 0) is 8.
    EXPECT_EQ(tiles[0], tile(-2, -2));
    EXPECT_EQ(tiles[1], tile(-2, -1));
    EXPECT_EQ(tiles[3], tile(-1, -2));
    EXPECT_EQ(tiles[8], tile(0, 0));
    // The pass finishes those tiles; the next pass takes the rest.
    collect();
    for (const os::Rect& r : std::vector<os::Rect>{tile(-2, -2), tile(0, 0)})
        EXPECT_TRUE(layout_->hasTile(r.x0, r.y0, true));
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    // The nine finished tiles are skipped, so the next area starts outside them. If the pass had
    // not closed its tiles, the same area would be chosen again and the view would never fill.
    EXPECT_FALSE(layout_->decodeArea().overlaps(area));
}

TEST_F(LayoutTest, MissingTilesAndPendingTiles) {
    open();
    show(0, 0, 1, 0);
    EXPECT_TRUE(layout_->hasMissingTiles());
    // One finished tile of two is not enough; hasMissingTiles turns false once each visible tile
    // is finished.
    finished(tile(0, 0));
    EXPECT_TRUE(layout_->hasMissingTiles());
    finished(tile(1, 0));
    EXPECT_FALSE(layout_->hasMissingTiles());
    // A pending tile is missing even when nothing of it shows.
    layout_->addPending(tile(7, 7));
    EXPECT_TRUE(layout_->hasMissingTiles());
    // With nothing visible missing, the pass decodes the pending tile
    // without finishing it.
    layout_->removePending(tile(7, 7));
    // Column 2 lies just outside the shown columns 0 and 1, so this tile can be chosen only
    // through the pending list.
    layout_->addPending(tile(2, 0));
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    EXPECT_EQ(layout_->pendingMode, 1);
    EXPECT_EQ(layout_->decodeArea(), tile(2, 0));
    collect();
    EXPECT_EQ(layout_->pendingMode, 0);
    EXPECT_TRUE(layout_->pendingTiles().isEmpty());
    // The last argument of hasTile asks for a finished tile. With false it finds the pending tile
    // that was just decoded, with true it does not, so a later pass can still complete it when it
    // comes into view.
    EXPECT_TRUE(layout_->hasTile(tile(2, 0).x0, tile(2, 0).y0, false));
    EXPECT_FALSE(layout_->hasTile(tile(2, 0).x0, tile(2, 0).y0, true));
}

TEST_F(LayoutTest, AFrameStartDropsPendingTilesThatLeftTheViewsSurroundings) {
    open();
    show(0, 0, 0, 0);
    layout_->addPending(tile(1, 0));  // next to the view: kept
    layout_->addPending(tile(3, 0));  // two tiles off: dropped
    layout_->addPending(tile(1, 0));  // asked twice, kept once
    ASSERT_EQ(layout_->pendingTiles().size(), 2u);
    // The pending list is trimmed against what the frame sees at this call, so show() has to come
    // before it. The one-tile margin keeps squares that labels of the visible tile may still reach
    // into.
    layout_->beginFrame(ctx());
    ASSERT_EQ(layout_->pendingTiles().size(), 1u);
    EXPECT_EQ(layout_->pendingTiles()[0], tile(1, 0));
}

TEST_F(LayoutTest, TimeLimitedPassesCountTilesByTheMeasuredTime) {
    open();
    show(-1, -1, 1, 1);
    // No measurement yet: not limited.
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), true, false), 1);
    EXPECT_EQ(layout_->decodeTiles().size(), 9u);
    collect(90);  // 10 ms a tile
    // Times are kept in 16.16 fixed point: 90 ms over nine tiles is 10 ms, stored as 10 * 65536.
    EXPECT_EQ(layout_->tileMs(layout_->currentLevel()), 10 * 65536);

    // 25 ms left and 10 ms a tile: two tiles, on the list path.
    show(-1, 2, 3, 2);
    // The clock goes back to its start before the frame is reopened, because the budget is counted
    // from the frame's opening. The advance further down then leaves exactly 25 ms of it.
    clock_.set(1000);
    frame_.close();
    open();
    // Asked for again because open() begins a new frame with its own clip rectangles. Row 2 was
    // not shown before, so its five tiles are missing.
    show(-1, 2, 3, 2);
    clock_.advance(RenderQualityGovernor::kPassBudgetMs - 25);
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), true, false), 1);
    // 25 / 10 rounds down to two tiles. They are neighbours in one row, so they merge into a
    // single run, and the decode area is that run.
    EXPECT_EQ(layout_->decodeTiles().size(), 2u);
    EXPECT_EQ(layout_->decodeRuns().size(), 1u);
    EXPECT_EQ(layout_->decodeArea(), os::Rect(tile(-1, 2).x0, tile(-1, 2).y0, tile(0, 2).x1, tile(0, 2).y1));
    layout_->beginCollect();
    layout_->endCollect(false);

    // No time left: skipped, unless forced, and then one tile.
    clock_.advance(1000);
    EXPECT_EQ(ctx().remainingBudgetMs(), 0u);
    EXPECT_EQ(layout_->computeDecodeArea(ctx(), true, false), 0);
    // The forced call ignores the spent budget but still takes the minimum of one tile, so a frame
    // that is late makes some progress without growing much later.
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), true, true), 1);
    EXPECT_EQ(layout_->decodeTiles().size(), 1u);
}

TEST_F(LayoutTest, TileTimeIsAMovingAverageAndDirtyPassesLeaveIt) {
    open();
    const std::int32_t level = layout_->currentLevel();
    show(0, 0, 0, 0);
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    collect(100);
    // The first measurement is taken as it is; averaging it with an initial zero would give 40 ms
    // and let later passes take too many tiles.
    EXPECT_EQ(layout_->tileMs(level), 100 * 65536);
    show(1, 0, 1, 0);
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    collect(200);
    // 0.6 x 100 + 0.4 x 200 with the weights in 16.16 (0x999A, 0x6666):
    // 40 units of 1/65536 under 140 ms.
    EXPECT_EQ(layout_->tileMs(level), 100 * 0x999A + 200 * 0x6666);
    // Remembered to compare with after two passes that must not be measured: one over dirty tiles
    // and one without a chosen tile.
    const std::int32_t before = layout_->tileMs(level);

    os::Vector<os::Rect> dirty;
    ASSERT_TRUE(dirty.pushBack(tile(0, 0)));
    layout_->markDirty(dirty);
    EXPECT_TRUE(layout_->hasDirtyTiles());
    os::Vector<os::Rect> rects;
    layout_->dirtyTileRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], tile(0, 0));
    // No computeDecodeArea here: the tiles to redo come from markDirty. The 500 ms would move the
    // average strongly if they were counted, and endCollect(true) is what tells the layout to
    // leave it.
    layout_->beginCollect();
    clock_.advance(500);
    layout_->endCollect(true);
    EXPECT_FALSE(layout_->hasDirtyTiles());
    EXPECT_EQ(layout_->tileMs(level), before);
    // A pass that decoded nothing leaves it too.
    layout_->beginCollect();
    clock_.advance(500);
    layout_->endCollect(false);
    EXPECT_EQ(layout_->tileMs(level), before);
}

TEST_F(LayoutTest, LabelModeAnswersFollowTheRunsOfAListPass) {
    open();
    // Cached: the middle of a 3 x 2 block; missing: its four corners.
    show(0, 0, 2, 1);
    finished(tile(1, 0));
    finished(tile(1, 1));
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    // This pass is here for its time. Without a measurement the limited pass further down would
    // count as unlimited and would not go through the list of runs.
    collect(40);
    // Reopens the whole block and then finishes the middle column again, which restores the
    // starting pattern after the pass above has completed the missing tiles.
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 2; ++j) layout_->findOrCreateTile(tile(i, j))->closed_ = false;
    finished(tile(1, 0));
    finished(tile(1, 1));
    clock_.set(1000);
    frame_.close();
    open();
    show(0, 0, 2, 1);
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), true, false), 1);
    // The missing tiles form two columns separated by the cached one, so they cannot merge into
    // one run. Each column's two tiles do merge, as they have the same x range and touch.
    ASSERT_EQ(layout_->decodeRuns().size(), 2u);
    EXPECT_EQ(layout_->decodeRuns()[0], os::Rect(tile(0, 0).x0, tile(0, 0).y0, tile(0, 1).x1, tile(0, 1).y1));
    EXPECT_EQ(layout_->decodeRuns()[1], os::Rect(tile(2, 0).x0, tile(2, 0).y0, tile(2, 1).x1, tile(2, 1).y1));
    ASSERT_EQ(layout_->cachedRuns().size(), 1u);

    const os::Rect left = tile(0, 0);
    const os::Rect middle = tile(1, 0);
    const os::Rect far = tile(5, 5);
    // Starts in the left run and ends 10 units inside the cached middle column, so part of it is
    // being decoded and part is already there.
    const os::Rect across(left.x0 + 10, left.y0 + 10, middle.x0 + 10, left.y0 + 20);
    // Starts 10 units west of the whole decode area, where no run and no cached tile lies.
    const os::Rect overEdge(left.x0 - 10, left.y0 + 10, left.x0 + 10, left.y0 + 20);
    const os::Rect inside(left.x0 + 10, left.y0 + 10, left.x0 + 20, left.y0 + 20);
    struct Case {
        const char* what;
        os::Rect r;
        bool overlaps;
        std::int32_t cls;
    };
    // The classes are 0 for no contact with a run, 1 for wholly inside a run and 2 for partly
    // inside. areaOverlaps is true for both 1 and 2, so code that must not repeat a label over a
    // cached tile needs areaClassify.
    const Case cases[] = {
        {"outside the area", far, false, 0},
        {"inside the cached middle only",
         os::Rect(middle.x0 + 10, middle.y0 + 10, middle.x0 + 20, middle.y0 + 20), false, 0},
        {"inside a run", inside, true, 1},
        {"a run and a cached tile", across, true, 2},
        {"over the area's edge", overEdge, true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_->areaOverlaps(c.r), c.overlaps) << c.what;
        EXPECT_EQ(layout_->areaClassify(c.r), c.cls) << c.what;
    }
    // The corner itself belongs to the run because rectangles are inclusive. A point in the cached
    // middle is not held, although it lies between the two runs.
    EXPECT_TRUE(layout_->areaHoldsPoint(os::Point{left.x0, left.y0}));
    EXPECT_FALSE(layout_->areaHoldsPoint(os::Point{middle.x0 + 5, middle.y0 + 5}));
}

TEST_F(LayoutTest, ALevelSwitchWithoutABudgetDropsTheOldLevelAtTheNextFrame) {
    // The budget begins exactly at 0x3200000 bytes; one byte less gives a layout without one.
    EXPECT_FALSE(TiledLabelLayout(0x31FFFFF).hasBudget());
    EXPECT_TRUE(TiledLabelLayout(0x3200000).hasBudget());
    open();
    ASSERT_FALSE(layout_->hasBudget());
    show(0, 0, 1, 0);
    finished(tile(0, 0));
    finished(tile(1, 0));
    // A tile far off the view is dropped even at the view level.
    finished(tile(9, 9));
    const std::int32_t first = layout_->currentLevel();
    frame_.close();
    open();
    show(0, 0, 1, 0);
    // beginFrame is called once more because the one inside open() ran before show() had set the
    // visible tiles.
    layout_->beginFrame(ctx());
    EXPECT_EQ(layout_->tilesOfLevel(first).size(), 2u);
    MapViewport other = SkinnedFrame::halfView();
    other.level = other.level + 1;
    frame_.close();
    open(other);
    EXPECT_NE(layout_->currentLevel(), first);
    EXPECT_TRUE(layout_->tilesOfLevel(first).isEmpty());
    // Dropped tiles are kept for reuse instead of being deleted: the far tile (9, 9) from the
    // earlier frame and the two of the old level make three.
    EXPECT_EQ(layout_->spareTileCount(), 3u);
}

TEST_F(BudgetLayoutTest, WithABudgetTheViewLevelSurvivesTheLastPass) {
    open();
    ASSERT_TRUE(layout_->hasBudget());
    const std::int32_t first = layout_->currentLevel();
    show(0, 0, 0, 0);
    finished(tile(0, 0));
    // Another level keeps its tiles within the margin of 4 tiles while
    // the budget holds.
    MapViewport other = SkinnedFrame::halfView();
    other.level = other.level + 1;
    frame_.close();
    open(other);
    // This is where the budget makes the difference: without one, the same switch of level empties
    // the old level at once.
    EXPECT_EQ(layout_->tilesOfLevel(first).size(), 1u);
    // Over the budget: the other level goes, the view level stays.
    const std::int32_t second = layout_->currentLevel();
    show(0, 0, 0, 0);
    std::int32_t n = 0;
    // Raises the used bytes by enlarging the point buffers of a few tiles. n walks the nine
    // squares around the centre in turn: n = 0 is (-1, -1), n = 4 is (0, 0), and n = 9 starts
    // again. The limit of 4096 rounds ends the loop if the count does not grow, and the assertion
    // after it then reports that.
    while (layout_->usedBytes() <= TiledLabelLayout::kByteBudget && n < 4096) {
        finished(tile(n % 3 - 1, n / 3 % 3 - 1));
        LabelTile* t = layout_->tilesOfLevel(second).back();
        // Asks for 0x10000 more points than the buffer already has room for, so each round
        // allocates even when the same tile is met again.
        ASSERT_TRUE(t->carriedPoints_.reserve(t->carriedPoints_.capacity() + 0x10000));
        ++n;
    }
    ASSERT_GT(layout_->usedBytes(), TiledLabelLayout::kByteBudget);
    // The trimming happens at the frame start. Used bytes may still exceed the budget afterwards,
    // since the tiles of the view's own level have to stay to be drawn.
    layout_->beginFrame(ctx());
    EXPECT_TRUE(layout_->tilesOfLevel(first).isEmpty());
    EXPECT_FALSE(layout_->tilesOfLevel(second).isEmpty());
}

TEST_F(LayoutTest, MemoryReleaseDeletesEveryTile) {
    open();
    show(0, 0, 1, 1);
    finished(tile(0, 0));
    finished(tile(1, 1));
    const std::uint32_t used = layout_->usedBytes();
    ASSERT_GT(used, 0u);
    // A request for 1 still frees the whole cache, and the return value is the number of bytes
    // held before. The spare tiles go too, unlike at a level switch, where dropped tiles are kept
    // as spares.
    EXPECT_EQ(layout_->releaseMemory(1), used);
    EXPECT_TRUE(layout_->tilesOfLevel(layout_->currentLevel()).isEmpty());
    EXPECT_EQ(layout_->spareTileCount(), 0u);
    EXPECT_FALSE(layout_->hasTile(tile(0, 0).x0, tile(0, 0).y0, false));
    // Tiles come back on the next pass.
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    collect();
    EXPECT_TRUE(layout_->hasTile(tile(0, 0).x0, tile(0, 0).y0, true));
}

// --- Line labels ------------------------------------------------------------------------

TEST_F(LayoutTest, LineLabelsReachEveryTileTheyCrossOnce) {
    open();
    show(-1, -1, 1, 1);
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    layout_->beginCollect();
    const os::Rect a = tile(-1, 0);
    // A single point has no direction to write a name along, so it is ignored, and no tile may be
    // created for it.
    const os::Point one[1] = {os::Point{a.x0 + 10, a.y0 + 10}};
    layout_->queueLineLabel(ctx(), kStreet, 0, u"Lone Lane", 1, one, 1, 3, 0, 0);
    EXPECT_TRUE(layout_->tilesOfLevel(layout_->currentLevel()).isEmpty());
    // Two segments in one square, then one into the next square.
    const os::Point line[4] = {os::Point{a.x0 + 10, a.y0 + 10}, os::Point{a.x0 + 20, a.y0 + 30},
                               os::Point{a.x0 + 40, a.y0 + 30}, os::Point{a.x1 + 50, a.y0 + 30}};
    // Three segments touch two squares. The first two stay inside the same square, so its label
    // has to be added once and not once for each segment.
    layout_->queueLineLabel(ctx(), kStreet, 0, u"Main Street", 2, line, 4, 3, 0, 0);
    layout_->endCollect(false);
    LabelTile* first = layout_->tileAt(line[0]);
    LabelTile* second = layout_->tileAt(line[3]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // The sizes of both lists are added because a line label may be filed as a street name or as a
    // road number; the test needs one entry in total, whichever list holds it.
    EXPECT_EQ(first->streets_.size() + first->roadNumbers_.size(), 1u);
    EXPECT_EQ(second->streets_.size() + second->roadNumbers_.size(), 1u);
}

class ReserveTest : public LayoutTest {
protected:
    // One finished tile is all the frame shows. The size checks protect the tests below, whose
    // paths use offsets of 20 to 40 pixels from the tile's edges.
    void SetUp() override {
        open();
        show(0, 0, 0, 0);
        home_ = finished(tile(0, 0));
        ASSERT_GT(home_->pixelWidth(), 40);
        ASSERT_GT(home_->pixelHeight(), 40);
    }
    // A path from the middle of the home tile to dx pixels past its east edge.
    std::vector<PathPoint> eastward(std::int32_t dx) const {
        // Path points are in the home tile's pixels. An x beyond pixelWidth() lies in the east
        // tile at x - pixelWidth(), so eastward(30) ends at pixel 30 of the neighbour.
        const std::int32_t y = home_->pixelHeight() / 2;
        return {PathPoint{home_->pixelWidth() / 2, y, 0}, PathPoint{home_->pixelWidth() + dx, y, 0}};
    }
    // A false result has two meanings, told apart by suspended: true means try again when the
    // neighbour is ready, false means the path is refused for good.
    bool reserve(const std::vector<PathPoint>& path, bool& suspended) {
        return layout_->reserveLinePath(*home_, 77, 6, path.data(), static_cast<std::uint32_t>(path.size()),
                                        suspended);
    }
    LabelTile* home_ = nullptr;
};

TEST_F(ReserveTest, APathInsideItsTileIsAcceptedAndMarksNoNeighbour) {
    const std::int32_t w = home_->pixelWidth();
    const std::vector<PathPoint> path = {PathPoint{20, 20, 0}, PathPoint{w - 20, 30, 0},
                                         PathPoint{w - 20, 30, 0}};
    // Starts with the opposite of the expected value, so the check below also shows that the call
    // writes it.
    bool suspended = true;
    EXPECT_TRUE(reserve(path, suspended));
    EXPECT_FALSE(suspended);
    ASSERT_EQ(home_->pathPieces_.size(), 1u);
    EXPECT_EQ(home_->pathPieces_[0].neighbourMask, 0u);
    // The repeated point is kept once.
    EXPECT_EQ(home_->carriedPoints_.size(), 2u);
    EXPECT_TRUE(layout_->pendingTiles().isEmpty());
    // Fewer than two points: refused.
    EXPECT_FALSE(layout_->reserveLinePath(*home_, 77, 6, path.data(), 1, suspended));
}

TEST_F(ReserveTest, AMissingNeighbourSuspendsAndIsAskedForWhileOnScreen) {
    bool suspended = false;
    EXPECT_FALSE(reserve(eastward(30), suspended));
    EXPECT_TRUE(suspended);
    EXPECT_EQ(layout_->neighbourhood().status(), TileNeighbourhood::kNoTile);
    ASSERT_EQ(layout_->pendingTiles().size(), 1u);
    // The suspended path asks for the square it needs, so that a later pass decodes it and the
    // path can be tried again.
    EXPECT_EQ(layout_->pendingTiles()[0], tile(1, 0));
    // Off the screen the neighbour is not asked for.
    show(5, 5, 5, 5);
    // Takes back the request made above; otherwise the list would not be empty, whatever the
    // second call does.
    layout_->removePending(tile(1, 0));
    EXPECT_FALSE(reserve(eastward(30), suspended));
    EXPECT_TRUE(suspended);
    EXPECT_TRUE(layout_->pendingTiles().isEmpty());
}

TEST_F(ReserveTest, ANeighbourNeitherFinishedNorUsableSuspends) {
    // The tile exists but has been neither decoded nor closed, which gives another status than a
    // square without a tile. The result is the same: the path waits.
    LabelTile* east = layout_->findOrCreateTile(tile(1, 0));
    bool suspended = false;
    EXPECT_FALSE(reserve(eastward(30), suspended));
    EXPECT_TRUE(suspended);
    EXPECT_EQ(layout_->neighbourhood().status(), TileNeighbourhood::kNotFinished);
    // Decoded, unfinished and out of view it may take the path.
    east->laidOut_ = true;
    EXPECT_TRUE(reserve(eastward(30), suspended));
    EXPECT_FALSE(suspended);
}

TEST_F(ReserveTest, ClaimedCellsReadAsStreetAndTheNeighbourKnowsTheStreet) {
    LabelTile* east = finished(tile(1, 0));
    bool suspended = true;
    ASSERT_TRUE(reserve(eastward(40), suspended));
    EXPECT_FALSE(suspended);
    ASSERT_EQ(home_->pathPieces_.size(), 1u);
    // Bit 5 of the mask is the east square, and entry 3 in the east tile's list is its west one.
    // They are the places on either side of 4, the middle of a 3 by 3 block counted from 0.
    EXPECT_EQ(home_->pathPieces_[0].neighbourMask, 1u << 5);
    EXPECT_EQ(east->neighbours_[3].carried, 1);
    const std::int32_t row = (home_->pixelHeight() / 2) / east->cellHeight();
    // The path ends at pixel 40 of the east tile, and the cell that holds its end may be covered
    // only in part. The loop therefore stops before it: with cells 8 pixels wide it would test
    // columns 0 to 4.
    const std::int32_t lastColumn = 40 / east->cellWidth();
    for (std::int32_t c = 0; c < lastColumn; ++c)
        EXPECT_EQ(cellKind(east->fineGrid().cell(c, row)), CellKind::Street) << "column " << c;
    bool known = false;
    // The neighbour gets an entry with the street's key but no style. That is enough to recognise
    // the street there, while the name itself is drawn from the home tile.
    for (const StreetLabel* s : east->streets_)
        if (s->key == 77) known = !s->hasStyle;
    EXPECT_TRUE(known);
    // A second name over the same cells is blocked there.
    EXPECT_FALSE(layout_->reserveLinePath(*home_, 78, 6, eastward(40).data(), 2, suspended));
    EXPECT_FALSE(suspended);
    EXPECT_EQ(layout_->neighbourhood().status(), TileNeighbourhood::kBlocked);
}

TEST_F(ReserveTest, AOneCellGridAdvancesByOneCell) {
    // A grid of one cell advances by no cell at all; taken as one, the
    // walk neither divides by zero nor reaches outside the grid.
    LabelTile* east = finished(tile(1, 0));
    ASSERT_TRUE(home_->fineGrid().resize(1, 1));
    ASSERT_TRUE(east->fineGrid().resize(1, 1));
    const std::int32_t w = home_->cellWidth();
    const std::int32_t y = home_->cellHeight() / 2;
    // Starts in the middle of the home tile's single cell and goes one cell width east, which
    // lands in the single cell of the neighbour's grid.
    const std::vector<PathPoint> path = {PathPoint{w / 2, y, 0}, PathPoint{w / 2 + w, y, 0}};
    bool suspended = true;
    EXPECT_TRUE(layout_->reserveLinePath(*home_, 5, 0, path.data(), 2, suspended));
    EXPECT_FALSE(suspended);
    EXPECT_EQ(cellKind(east->fineGrid().cell(0, 0)), CellKind::Street);
}

TEST_F(ReserveTest, LabelsCrossingAWestOrEastEdgeGoToAVisibleNeighbourOnly) {
    MapLabel newcomer;
    newcomer.priority = 3;
    newcomer.flags = MapLabel::kAlive;
    const std::int32_t w = home_->pixelWidth();
    // Crosses the east edge: 4 pixels lie in the home tile, and the rest falls on pixels 0 to 20
    // of the neighbour, in rows 20 to 30.
    const os::Rect outside(w - 4, 20, w + 20, 30);
    // The east square is off the screen: refused, and no tile is made.
    EXPECT_FALSE(layout_->queueNeighbourLabel(*home_, ctx().view(), outside, 1, 0, newcomer, false));
    EXPECT_EQ(layout_->tileAt(os::Point{tile(1, 0).x0, tile(1, 0).y0}), nullptr);
    // Visible: the neighbour is made and takes the part in its own pixels.
    show(0, 0, 1, 0);
    EXPECT_TRUE(layout_->queueNeighbourLabel(*home_, ctx().view(), outside, 1, 0, newcomer, false));
    LabelTile* east = layout_->tileAt(os::Point{tile(1, 0).x0, tile(1, 0).y0});
    ASSERT_NE(east, nullptr);
    // y = 25 is the middle of the label's rows 20 to 30. The claimed cell is marked as a
    // neighbour's label, a kind of its own beside street cells.
    EXPECT_EQ(cellKind(east->fineGrid().cell(0, 25 / east->cellHeight())), CellKind::Neighbour);
    EXPECT_FALSE(layout_->queueNeighbourLabel(*home_, ctx().view(), outside, 0, 0, newcomer, false))
        << "only west or east";
}

TEST_F(ReserveTest, PathsBeyondTheEdgeOfTheWorldAreBlocked) {
    const std::int32_t s = side();
    // The last square before the world's east edge; its inclusive right side is kWorldX - 1.
    const os::Rect lastColumn(TiledLabelLayout::kWorldX - s, 0, TiledLabelLayout::kWorldX - 1, s - 1);
    show(0, 0, 0, 0);
    LabelTile* edge = finished(lastColumn);
    bool suspended = true;
    const std::vector<PathPoint> path = {PathPoint{edge->pixelWidth() / 2, 10, 0},
                                         PathPoint{edge->pixelWidth() + 30, 10, 0}};
    EXPECT_FALSE(layout_->reserveLinePath(*edge, 1, 4, path.data(), 2, suspended));
    // A square beyond the edge will never be decoded, so the path must not wait for it. Suspending
    // here would leave the label pending for ever.
    EXPECT_FALSE(suspended);
    EXPECT_EQ(layout_->neighbourhood().status(), TileNeighbourhood::kBlocked);
}

// --- Pinned labels and the draw pass ------------------------------------------------------

TEST_F(LayoutTest, PinnedLabelsDrawTheirImageAndNameEvenWithLabelsOff) {
    open();
    PinnedLabel named;
    named.type = kPoi;
    named.text = u"Museum";
    named.point = ctx().view().center;
    layout_->addPinned(named);
    // addPinned marks the caller's own object, so it has to be passed as a variable that can be
    // changed.
    EXPECT_TRUE(named.pinned);
    PinnedLabel bare = named;
    bare.text = u"";
    bare.flagA = 1;
    layout_->addPinned(bare);
    ASSERT_EQ(layout_->pinned().size(), 2u);

    // Labels off for this frame: reset, then the pending labels.
    layout_->reset();
    layout_->drawPending(ctx());
    std::int32_t images = 0;
    std::vector<std::string> texts;
    for (const RecordingLabelTarget::Record& r : target_.records()) {
        if (r.call == RecordingLabelTarget::Call::Image) ++images;
        if (r.call == RecordingLabelTarget::Call::Text) {
            texts.push_back(r.text);
            EXPECT_EQ(r.alignment, 8);
        }
    }
    EXPECT_EQ(images, 2);
    EXPECT_EQ(texts, std::vector<std::string>{"Museum"});
    os::Rect rect;
    EXPECT_TRUE(layout_->pinnedScreenRect(named, rect));
    std::uint16_t type = 0;
    os::Point at;
    std::uint8_t flag = 0;
    // The rectangle found for a drawn label leads back to its type and map point, which is how a
    // tap on the screen finds the object.
    EXPECT_TRUE(layout_->pinnedAt(rect, type, at, flag));
    EXPECT_EQ(type, kPoi);
    EXPECT_EQ(at, named.point);
    layout_->removePinned(named);
    EXPECT_FALSE(layout_->pinnedScreenRect(named, rect));
    // Removing one label leaves the other, although both have the same type and the same point.
    EXPECT_EQ(layout_->pinned().size(), 1u);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST_F(LayoutTest, ADrawPassPlacesTheIconsAndTextsOfFinishedTiles) {
    ASSERT_NO_FATAL_FAILURE(beginHomePass());
    const os::Point c = ctx().view().center;
    queuePoint(kPoi, u"Museum", c);
    layout_->endCollect(false);
    LabelTile* home = layout_->tileAt(c);
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->labels().size(), 1u);
    // A finished tile takes no more point labels.
    queuePoint(kPoi, u"Museum", c);
    EXPECT_EQ(home->labels().size(), 1u);

    // Emptied first so that the count after the draw speaks for this pass alone.
    ctx().placedLabels().resize(0);
    layout_->draw(ctx());
    std::int32_t images = 0;
    for (const RecordingLabelTarget::Record& r : target_.records())
        if (r.call == RecordingLabelTarget::Call::Image) ++images;
    EXPECT_EQ(images, 1);
    EXPECT_EQ(target_.texts(), std::vector<std::string>{"Museum"});
    ASSERT_EQ(ctx().placedLabels().size(), 1u);
    EXPECT_EQ(ctx().placedLabels()[0].point, c);
    EXPECT_EQ(ctx().placedLabels()[0].type, kPoi);
    // It was placed first: the next frame orders it by that place.
    EXPECT_EQ(home->labels()[0]->drawIndex, 0);
}

// The object picked on the map is drawn on top with its icon and the name it
// was picked under: the icon it covers is hidden, and so is that icon's own
// text, whatever name it carries, so that no second name stands beside it.
TEST_F(LayoutTest, APinnedLabelHidesTheTextOfTheIconItCovers) {
    struct Case {
        const char16_t* picked;
        std::vector<std::string> texts;
    };
    // In the first case both names are equal, and two texts would show that the covered icon still
    // draws its own. In the second the names differ, and the picked one has to be the one that
    // remains.
    for (const Case& k : {Case{u"Museum", {"Museum"}}, Case{u"Art Museum", {"Art Museum"}}}) {
        // The target is shared by both rounds, so the first round's records would otherwise be
        // read as texts of the second.
        target_.clear();
        ASSERT_NO_FATAL_FAILURE(beginHomePass());
        const os::Point c = ctx().view().center;
        queuePoint(kPoi, u"Museum", c);
        layout_->endCollect(false);
        PinnedLabel picked;
        picked.type = kPoi;
        picked.text = k.picked;
        picked.point = c;
        layout_->addPinned(picked);
        layout_->draw(ctx());
        EXPECT_EQ(target_.texts(), k.texts);
        // Left in place, this label would be drawn again in the next round beside the new one.
        layout_->removePinned(picked);
    }
}

// The weather icons stand at the settlements of the finished tiles in view,
// ranked by their kind and beside the names' other side.
TEST_F(LayoutTest, WeatherPlacesAreTheSettlementsOfFinishedTilesInView) {
    ASSERT_NO_FATAL_FAILURE(beginHomePass());
    const os::Point c = ctx().view().center;
    // Three kinds of point are queued, and only the first may be listed as a settlement. The other
    // two stand a quarter of a tile side away to the north-east and the south-west, within the
    // nine tiles of the pass.
    queuePoint(0x0800, u"Town", c);
    queuePoint(kPoi, u"Museum", os::Point{c.x + side() / 4, c.y + side() / 4});
    queuePoint(0x1200, u"Sea", os::Point{c.x - side() / 4, c.y - side() / 4});
    os::Vector<WeatherPlace> places;
    layout_->collectWeatherPlaces(places);
    EXPECT_TRUE(places.isEmpty()) << "no tile is finished while the pass collects";
    layout_->endCollect(false);

    layout_->collectWeatherPlaces(places);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].x, c.x);
    EXPECT_EQ(places[0].y, c.y);
    // The rank equals the high byte of the type code: 0x0800 >> 8 is 0x08.
    EXPECT_EQ(places[0].rank, 0x08);
    const MapLabel* town = layout_->tileAt(c)->labels()[0];
    // Just the bits for the text's position are passed on. They tell the weather icon which side
    // the name takes, so it can use the other one.
    EXPECT_EQ(places[0].flags, town->flags & MapLabel::kTextPositionMask);

    // The tile out of view lists nothing.
    show(5, 5, 6, 6);
    // Emptied by hand, so that finding it empty afterwards is owed to this call.
    places.resize(0);
    layout_->collectWeatherPlaces(places);
    EXPECT_TRUE(places.isEmpty());
}

TEST_F(LayoutTest, AViewAcrossTheDateLineIsWalkedEastThenWest) {
    MapViewport view = SkinnedFrame::halfView();
    // Centred on 180 degrees, so about half of the view lies on either side of the line. The
    // centre has to be set before open(), which derives the clip rectangles from it.
    view.setCenter(nullptr, testing::degrees(180.0, 55.75));
    open(view);
    const os::Rect& clip = ctx().frameClipRect();
    ASSERT_GT(clip.x1, TiledLabelLayout::kWorldX) << "the view must reach past 180 degrees";
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    const os::Rect east = layout_->decodeArea();
    // Tiles with an x past kWorldX do not exist; that ground is found again from -kWorldX upward.
    // One decode area therefore never spans the line, and the first pass takes the side with
    // positive x.
    EXPECT_GT(east.x0, 0);
    // With the east finished the west is walked.
    collect();
    ASSERT_EQ(layout_->computeDecodeArea(ctx(), false, false), 1);
    const os::Rect west = layout_->decodeArea();
    EXPECT_LT(west.x1, 0);
    // The west part begins exactly at the world's edge, so no strip is left out between the last
    // eastern tile and the first western one.
    EXPECT_EQ(west.x0, -TiledLabelLayout::kWorldX);
    collect();
    EXPECT_FALSE(layout_->hasMissingTiles());
}

TEST_F(LayoutTest, APinnedLabelOffTheScreenOfATiltedViewDrawsAndHidesNothing) {
    testing::RecordedScene scene;
    MapViewport tilted = SkinnedFrame::halfView();
    tilted.setTilt(SkinnedFrame::kSize, 25);
    open(tilted);
    ASSERT_TRUE(TiledLabelLayout::viewIsTransformed(ctx().view()));
    // Far behind the viewer: not visible.
    const os::Point c = ctx().view().center;
    // Forty tile sides to the south, since y grows to the north. The assertion below confirms that
    // the tilted view cannot show the point; without it the rest of the test would prove nothing.
    const os::Point behind{c.x, c.y - 40 * side()};
    ASSERT_FALSE(ctx().isPointVisible(behind, true));
    PinnedLabel far;
    far.type = kPoi;
    far.text = u"Far away";
    far.point = behind;
    // A rectangle as if left from an earlier draw. Off the screen it must not be used: neither
    // pinnedScreenRect nor a search over the full 240 by 136 screen may find the label by it.
    far.rect = os::Rect(10, 10, 30, 30);
    layout_->addPinned(far);
    layout_->reset();
    layout_->drawPending(ctx());
    EXPECT_TRUE(target_.records().empty());
    os::Rect rect;
    EXPECT_FALSE(layout_->pinnedScreenRect(far, rect));
    std::uint16_t type = 0;
    os::Point at;
    std::uint8_t flag = 0;
    EXPECT_FALSE(layout_->pinnedAt(os::Rect(0, 0, 240, 136), type, at, flag));
}

}  // namespace
}  // namespace render
