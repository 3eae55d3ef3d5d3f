/*
 * Street names are placed on and drawn from a LabelTile here, against an owner that records
 * requests instead of serving a real layout. The placing tests write the tile's fields by hand so
 * that map units equal pixels, register streets as chains, run the stage, and then read the grid
 * cells, the labels' path ranges and the owner's reservations. The drawing tests do the reverse:
 * they prepare the tile from a view, put finished paths straight into it and read back what
 * reached the recording target. A label's path is a start and a count in a list shared by the
 * tile's streets, so several tests check that list's size as well. The helpers for grid cells,
 * corners and path stretches are also called on their own, at the values where their results
 * change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/system/IntMath.h"
#include "base/text/Encoding.h"
#include "graphics/text/ArabicLetters.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetChains.h"
#include "render/labels/StreetStage.h"
#include "render/testing/RecordingLabelTarget.h"
#include "render/testing/ViewFixtures.h"

namespace render {

namespace {

// The layout as a street name sees it: pools, a registry, a recording
// target, and a neighbour reservation that answers as the test says.
class StreetTestOwner : public LabelTileOwner {
public:
    StreetTestOwner() {
        // Cells of 8 pixels: half the small font's line.
        target.setFont(LabelTile::kTinyFont, 6, 16);
        // The same 0x8000 that StreetTileTest gives its tile as cosLat_, so the registry and the
        // tile work from one value.
        registry.setFrame(0, 0x8000);
    }

    LabelRecordPools& recordPools() override { return pools; }
    StreetRegistry* streetRegistry() override { return &registry; }
    LabelDrawTarget& drawTarget() override { return target; }
    const os::Rect& screenRect() const override { return screen; }
    const os::Rect& screenRect16() const override { return screen16; }
    // With no mask and no excluded areas, the grid cells and the tile's edge are what a test uses
    // to keep a name away.
    bool hasScreenMask() const override { return false; }
    bool isMasked(std::int32_t, std::int32_t) const override { return false; }
    bool overlapsExcluded(const os::Rect&) const override { return false; }
    bool queueNeighbourLabel(LabelTile&, const MapViewport&, const os::Rect&, std::int32_t, std::int32_t,
                             const MapLabel&, bool) override {
        return false;
    }
    bool reserveLinePath(LabelTile&, std::int32_t key, std::int32_t halfHeight, const PathPoint* points,
                         std::uint32_t count, bool& suspended) override {
        // Recorded before the answer is formed, so refused and suspended requests count too. The
        // points are copied, which lets a test compare them after the call has returned.
        reservations.push_back({key, halfHeight, std::vector<PathPoint>(points, points + count)});
        suspended = suspendReservations;
        // Suspension wins over acceptance. Both a refusal and a suspension return false, and the
        // caller can tell them apart only by the suspended flag.
        return acceptReservations && !suspendReservations;
    }
    std::int32_t scaleFactor() const override { return 1; }
    std::uint32_t mapStyleWord(std::int32_t) const override { return 0; }
    os::Point userPointMarkerSize() const override { return {0, 0}; }
    void pointIcon(const MapViewport&, std::uint16_t, const os::String&, std::uint8_t, LabelIconSpec& out,
                   bool& centered) override {
        out = kNoLabelIcon;
        centered = false;
    }
    void labelIcon(MapRenderContext&, std::uint16_t, const os::String&, std::uint8_t, std::int32_t, bool,
                   LabelIconSpec& out, bool& centered) override {
        out = kNoLabelIcon;
        centered = false;
    }
    std::uint16_t iconSizeClass(MapRenderContext&, std::int32_t) override { return 0; }
    bool hasOwnLabelIn(const os::String&, const os::Rect&) const override { return false; }

    struct Reservation {
        std::int32_t key;
        std::int32_t halfHeight;
        std::vector<PathPoint> points;
    };

    // The tile takes its records from these pools and its chains from this registry. Each test
    // declares the owner before the tile, so the tile is destroyed first and its owner is still
    // there while that happens.
    LabelRecordPools pools;
    StreetRegistry registry;
    testing::RecordingLabelTarget target;
    os::Rect screen{0, 0, 480, 272};
    // The same screen in 16.16 fixed point. The two rectangles are separate fields: a test that
    // moves one leaves the other where it was.
    os::Rect screen16{0, 0, 480 << 16, 272 << 16};
    bool acceptReservations = true;
    bool suspendReservations = false;
    std::vector<Reservation> reservations;
};

// 200 pixels are 25 cells of 8, numbered 0 to 24 for pixels 0 to 199. The grids get one cell more,
// so that a point at pixel 200 still has a column or row, 25.
constexpr std::int32_t kTilePixels = 200;
constexpr std::int32_t kCell = 8;

// A tile whose map units are its pixels (map y grows north, so pixel y is
// 200 - map y), cells of 8 and a grid of 26 x 26; no view needed.
class StreetTileTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration: the owner before the tile that
    // refers to it, and the units before the context that takes their address.
    explicit StreetTileTest(bool confined = false)
        : tile_(owner_, confined), ctx_(kFrame, nullptr, &units_, nullptr, false) {
        tile_.mapRect_ = os::Rect(0, 0, kTilePixels, kTilePixels);
        tile_.scaleNum_ = tile_.scaleDen_ = 1;
        tile_.cosLat_ = 0x8000;
        tile_.pixelWidth_ = tile_.pixelHeight_ = kTilePixels;
        tile_.cellWidth_ = tile_.cellHeight_ = kCell;
        tile_.fineGrid_->resize(kTilePixels / kCell + 1, kTilePixels / kCell + 1);
        tile_.fineGrid_->clear();
    }

    // A street along tile pixels (x, y); width and height of its text.
    StreetLabel& addStreet(const char16_t* name, std::initializer_list<os::Point> pixels,
                           std::uint16_t fullWidth, std::uint16_t mainWidth = 0, std::uint16_t priority = 0) {
        std::vector<os::Point> map;
        for (const os::Point& p : pixels) map.push_back({p.x, kTilePixels - p.y});
        // Read before newStreetLabel() adds its record, so the first street gets key 1, the second
        // 2, and no street of the fixture has key 0.
        const std::int32_t id = static_cast<std::int32_t>(tile_.streets_.size()) + 1;
        StreetLabel* label = tile_.newStreetLabel();
        label->priority = priority;
        label->key = id;
        label->fullWidth = fullWidth;
        label->mainWidth = mainWidth;
        label->height = 12;
        label->hasStyle = true;
        label->style = LabelTextLook{3, 0xFF000000u, 0xFFFFFFFFu};
        // Set before addPiece(), which takes the name from the label.
        label->main = os::String(name);
        label->chains = owner_.registry.addPiece(map.data(), static_cast<std::uint32_t>(map.size()), id,
                                                 label->main, id, 0);
        // The reference stays good while more streets are added: streets_ holds pointers to pool
        // records, so its growth does not move the records themselves.
        return *label;
    }

    GridCell cell(std::int32_t column, std::int32_t row) const { return tile_.fineGrid_->cell(column, row); }
    std::vector<PathPoint> placedPath(const StreetLabel& label) const {
        // An unplaced label has no range in placedPaths_; its start is a marker and must not be
        // used as an index.
        if (label.pathStart == StreetLabel::kUnplaced) return {};
        return std::vector<PathPoint>(tile_.placedPaths_.begin() + label.pathStart,
                                      tile_.placedPaths_.begin() + label.pathStart + label.pathCount);
    }

    static constexpr FrameScreen kFrame{480, 272, 0};
    StreetTestOwner owner_;
    LabelTile tile_;
    testing::FixedUnits units_;
    MapRenderContext ctx_;
};

TEST_F(StreetTileTest, PrioritiesPastNineteenCountAsNineteen) {
    const std::uint16_t priorities[] = {19, 0, 25, 3, 19};
    for (std::uint16_t p : priorities) tile_.newStreetLabel()->priority = p;
    tile_.sortStreets();
    // 0 first, then 3; then 19, 25 and 19 in list order.
    const std::vector<std::int32_t> order(tile_.streetOrder_.begin(), tile_.streetOrder_.end());
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 0, 2, 4}));
    // Priorities 0 and 3 fill the first two places of the order, so the last bucket starts at 2
    // and holds the three streets of 19, 25 and 19.
    EXPECT_EQ(tile_.streetBuckets_[19].start, 2);
    EXPECT_EQ(tile_.streetBuckets_[19].count, 3);
    EXPECT_EQ(tile_.streetCount_, 5);
}

// A run must hold the text plus the larger of two cells and a tenth of its width. For 100 pixels
// that is 100 + 16 = 116, as a tenth is just 10; for 300 it is 300 + 30 = 330. In the last case
// the full text would need 140 + 16 = 156 of the 120 there are, while the main text needs 116 and
// fits.
TEST_F(StreetTileTest, ANameNeedsItsWidthAndTwoCellsOrATenth) {
    struct Case {
        const char* what;
        std::int32_t runLength;
        std::uint16_t fullWidth, mainWidth;
        bool placed;
        std::uint8_t variant;
    } cases[] = {
        {"100 px on a run of 116", 116, 100, 0, true, StreetLabel::kFullText},
        {"100 px on a run of 115", 115, 100, 0, false, StreetLabel::kFullText},
        {"300 px on a run of 330", 330, 300, 0, true, StreetLabel::kFullText},
        {"300 px on a run of 329", 329, 300, 0, false, StreetLabel::kFullText},
        {"the main text when the full one does not fit", 120, 140, 100, true, StreetLabel::kMainText},
    };
    for (const Case& c : cases) {
        // A new owner and tile for each case, so that no cell or chain of the case before takes
        // part. The tile is 400 pixels wide because the longest run, 330 from x 20, ends at 350,
        // beyond the fixture's 200.
        StreetTestOwner owner;
        LabelTile tile(owner, false);
        tile.mapRect_ = os::Rect(0, 0, 400, 400);
        tile.scaleNum_ = tile.scaleDen_ = 1;
        tile.pixelWidth_ = tile.pixelHeight_ = 400;
        tile.cellWidth_ = tile.cellHeight_ = kCell;
        tile.fineGrid_->resize(51, 51);
        StreetLabel* label = tile.newStreetLabel();
        label->fullWidth = c.fullWidth;
        label->mainWidth = c.mainWidth;
        label->height = 12;
        label->hasStyle = true;
        label->main = os::String(u"Main");
        const os::Point map[] = {{20, 200}, {20 + c.runLength, 200}};
        label->chains = owner.registry.addPiece(map, 2, 1, label->main, 1, 0);
        tile.sortStreets();
        // The result is false for placed and unplaced names alike, so it says nothing about
        // success; that is read from pathStart.
        EXPECT_FALSE(tile.placeStreetLabel(0, ctx_.view())) << c.what;
        EXPECT_EQ(label->pathStart != StreetLabel::kUnplaced, c.placed) << c.what;
        // The variant means something for a placed name only; the failing rows fill the column
        // with a value that is not compared.
        if (c.placed) {
            EXPECT_EQ(label->variant(), c.variant) << c.what;
        }
    }
}

TEST_F(StreetTileTest, APlacedNameReservesTheMiddleOfItsRun) {
    StreetLabel& label = addStreet(u"High Street", {{20, 100}, {180, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    EXPECT_TRUE(tile_.streetsDone_);
    // The label keeps the whole free run from 20 to 180, although the grid below is marked just
    // for the part the text needs. Drawing trims the path to the text later.
    EXPECT_EQ(placedPath(label), (std::vector<PathPoint>{{20, 100, 0}, {180, 100, 0}}));
    // 116 px of 160, centred: from x 42 to 158.  A name 12 high covers two
    // rows of cells.
    for (std::int32_t column = 0; column < 26; ++column) {
        // The division gives columns 5 to 19, with the cells of both ends included.
        const bool under = column >= 42 / kCell && column <= 158 / kCell;
        EXPECT_EQ(cell(column, 12), under ? 0x2FFF : 0) << "column " << column;
    }
    // Pixel row 100 lies in cell row 12. With two rows to cover, the second is the one above it,
    // so 11 is taken and 13 stays free.
    EXPECT_EQ(cell(10, 11), 0x2FFF);
    EXPECT_EQ(cell(10, 13), 0);
}

// Placing a name overwrites main with the text to show. On a run of 160 pixels "Rue Haute" needs
// 116 and is joined into main; at a width of 300 it would need 330, so the main text with 60 + 16
// = 76 is taken and the prefix is left out. Code that wants the bare name has to read it before
// this stage.
TEST_F(StreetTileTest, APlacedNameKeepsTheTextOfItsVariantForDisplay) {
    struct Case {
        const char* what;
        const char16_t* prefix;
        const char16_t* main;
        std::uint16_t fullWidth, mainWidth;
        std::string shown;
    } cases[] = {
        {"the full text fits", u"Rue ", u"Haute", 100, 50, "Rue Haute"},
        {"only the main text fits", u"Rue ", u"Haute", 300, 60, "Haute"},
        {"no affixes", u"", u"Haute", 100, 0, "Haute"},
    };
    for (const Case& c : cases) {
        StreetTestOwner owner;
        LabelTile tile(owner, false);
        tile.mapRect_ = os::Rect(0, 0, 200, 200);
        tile.pixelWidth_ = tile.pixelHeight_ = 200;
        tile.cellWidth_ = tile.cellHeight_ = kCell;
        tile.fineGrid_->resize(26, 26);
        StreetLabel* label = tile.newStreetLabel();
        label->fullWidth = c.fullWidth;
        label->mainWidth = c.mainWidth;
        label->height = 12;
        label->hasStyle = true;
        label->prefix = os::String(c.prefix);
        label->main = os::String(c.main);
        const os::Point map[] = {{20, 100}, {180, 100}};
        label->chains = owner.registry.addPiece(map, 2, 1, label->main, 1, 0);
        EXPECT_FALSE(tile.placeStreetNames(ctx_)) << c.what;
        ASSERT_NE(label->pathStart, StreetLabel::kUnplaced) << c.what;
        EXPECT_EQ(os::toUtf8String(label->main), c.shown) << c.what;
    }
}

TEST_F(StreetTileTest, AnArabicNameIsShapedAndInVisualOrder) {
    const char16_t logical[] = {0x0628, 0x064A, 0x062A, 0};  // three joining letters
    // The width is given by hand, so the shaping has no influence on whether the name fits.
    StreetLabel& label = addStreet(logical, {{20, 100}, {180, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    ASSERT_EQ(label.main.length(), 3u);
    const char16_t* shown = label.main.c_str();
    // The glyphs go left to right: the first letter, in its initial form,
    // ends up at the right end.
    EXPECT_EQ(shown[2], graphics::shapeChar(logical, logical + 2, logical));
    // The second argument points at the last letter itself, not past it. The last letter stands
    // leftmost, at index 0.
    EXPECT_EQ(shown[0], graphics::shapeChar(logical, logical + 2, logical + 2));
    // Tells shaping from mere reversal: a reversed but unshaped string would have the logical
    // letter here.
    EXPECT_NE(shown[2], logical[0]);
}

TEST_F(StreetTileTest, TheStageRunsOnceAndSkipsLabelsWithoutStyle) {
    StreetLabel& first = addStreet(u"Mill Lane", {{20, 60}, {180, 60}}, 100);
    StreetLabel& spare = addStreet(u"Mill Road", {{20, 140}, {180, 140}}, 100);
    spare.hasStyle = false;
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    EXPECT_NE(first.pathStart, StreetLabel::kUnplaced);
    EXPECT_EQ(spare.pathStart, StreetLabel::kUnplaced);
    // A second run of the stage places nothing again.
    const std::uint32_t placed = tile_.placedPaths_.size();
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    EXPECT_EQ(tile_.placedPaths_.size(), placed);
}

TEST_F(StreetTileTest, AnOccupiedGridPushesTheNameToTheFreeRun) {
    // A label sits on the left part of the street.
    for (std::int32_t column = 2; column <= 6; ++column)
        tile_.fineGrid_->cell(column, 12) = makeCell(CellKind::Area, 1);
    // To the left of the label just x 4 to 15 is free, far too little for the 116 pixels needed.
    // To its right the run from 60 to 196 has 136.
    StreetLabel& label = addStreet(u"Long Road", {{4, 100}, {196, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    const std::vector<PathPoint> path = placedPath(label);
    ASSERT_GE(path.size(), 2u);
    // From the middle of the first free cell after the label.
    EXPECT_EQ(path.front().x, 7 * kCell + 4);
    EXPECT_EQ(path.back().x, 196);
}

TEST_F(StreetTileTest, ANameInsideTheTileNeedsNoNeighbour) {
    // Leaves the tile, but the part inside is long enough.
    StreetLabel& label = addStreet(u"Edge Road", {{40, 100}, {260, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    // The part inside, x 40 to 199, is 159 pixels long and the name needs 116, so the owner is not
    // asked although the street goes on to 260.
    EXPECT_TRUE(owner_.reservations.empty());
    // The kept path ends at 199, the last pixel of the tile, and not at 200.
    EXPECT_EQ(placedPath(label), (std::vector<PathPoint>{{40, 100, 0}, {199, 100, 0}}));
}

TEST_F(StreetTileTest, ANameCrossingTheEdgeIsCompletedInTheNeighbour) {
    StreetLabel& label = addStreet(u"Bridge Street", {{150, 100}, {300, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    // 49 px inside; the 67 missing are cut from the part beyond the edge
    // (66 after the 16.16 fraction truncates) and reserved there.
    ASSERT_EQ(owner_.reservations.size(), 1u);
    EXPECT_EQ(owner_.reservations[0].key, label.key);
    // Half of the text height of 12 that addStreet() sets.
    EXPECT_EQ(owner_.reservations[0].halfHeight, 6);
    EXPECT_EQ(owner_.reservations[0].points, (std::vector<PathPoint>{{199, 100, 0}, {265, 100, 0}}));
    // The point on the edge belongs to both parts: the reservation starts with it, and the label's
    // path has it once, between the inside and the outside stretch.
    EXPECT_EQ(placedPath(label), (std::vector<PathPoint>{{150, 100, 0}, {199, 100, 0}, {265, 100, 0}}));
}

TEST_F(StreetTileTest, ARunLeavingTheTileIsTriedBeforeAnInsideRunThatFits) {
    // A label across the street at x 128 to 143 leaves a free run of about
    // 128 pixels inside the tile, and one from 164 that leaves it.
    for (std::int32_t column = 16; column <= 17; ++column)
        tile_.fineGrid_->cell(column, 12) = makeCell(CellKind::Point, 2);
    StreetLabel& label = addStreet(u"Long Road", {{4, 100}, {380, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    // A reservation is proof enough of the choice, since a name in the inside run would not have
    // asked the neighbour for anything.
    ASSERT_EQ(owner_.reservations.size(), 1u);
    const std::vector<PathPoint> path = placedPath(label);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_GT(path.front().x, 143);
    EXPECT_EQ(path[1], (PathPoint{199, 100, 0}));
    EXPECT_GT(path.back().x, 199);
}

// The street is registered from outside to inside, but its joined path comes out the other way
// round. 50 pixels lie inside, so 66 of the 116 are still to be found; the truncated cut ends at
// -65 instead of -66.
TEST_F(StreetTileTest, APartBeforeTheTileIsJoinedFromTheInsideOutward) {
    StreetLabel& label = addStreet(u"West Way", {{-100, 100}, {50, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    ASSERT_EQ(owner_.reservations.size(), 1u);
    // The path runs from the inside's far end out through the entry point.
    EXPECT_EQ(placedPath(label), (std::vector<PathPoint>{{50, 100, 0}, {0, 100, 0}, {-65, 100, 0}}));
}

TEST_F(StreetTileTest, AFailedReservationLeavesTheNameUnplaced) {
    owner_.acceptReservations = false;
    StreetLabel& label = addStreet(u"Bridge Street", {{150, 100}, {300, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    // The owner is asked once and its refusal is final for this name: the 49 pixels inside cannot
    // hold it, and with a mainWidth of 0 there is no shorter text to try.
    EXPECT_EQ(owner_.reservations.size(), 1u);
    EXPECT_EQ(label.pathStart, StreetLabel::kUnplaced);
}

class ConfinedStreetTileTest : public StreetTileTest {
protected:
    // The tile is built as confined; everything else is as in the base fixture.
    ConfinedStreetTileTest() : StreetTileTest(true) {}
};

// The street is the one that ANameCrossingTheEdgeIsCompletedInTheNeighbour places with the
// neighbour's help, so the confined flag alone makes the difference.
TEST_F(ConfinedStreetTileTest, ANameNeverContinuesIntoANeighbour) {
    StreetLabel& label = addStreet(u"Bridge Street", {{150, 100}, {300, 100}}, 100);
    EXPECT_FALSE(tile_.placeStreetNames(ctx_));
    EXPECT_TRUE(owner_.reservations.empty());
    EXPECT_EQ(label.pathStart, StreetLabel::kUnplaced);
}

TEST_F(StreetTileTest, ASuspendedStageResumesAtTheSamePosition) {
    std::vector<StreetLabel*> labels;
    const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G"};
    for (std::int32_t i = 0; i < 7; ++i) {
        // Steps of 24 pixels are three cells. Each name covers two rows, for instance 0 and 1 at y
        // 12 and 3 and 4 at y 36, so no name blocks the next.
        const std::int32_t y = 12 + 24 * i;
        if (i == 5) {
            // The one street that crosses the edge, and so the one whose placing can be suspended
            // by the owner. The others have 160 pixels inside, more than the 116 they need.
            labels.push_back(&addStreet(names[i], {{150, y}, {300, y}}, 100));
        } else {
            labels.push_back(&addStreet(names[i], {{20, y}, {180, y}}, 100));
        }
    }
    owner_.suspendReservations = true;
    EXPECT_TRUE(tile_.runStages(ctx_));
    EXPECT_TRUE(tile_.streetsSuspended_);
    // All seven have priority 0 and keep their list order, so the position in the sorted order is
    // also the index in labels.
    EXPECT_EQ(tile_.suspendedStreet_, 5);
    EXPECT_FALSE(tile_.streetsDone_);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_NE(labels[i]->pathStart, StreetLabel::kUnplaced) << i;
    // The last street would fit inside the tile, but the stage stops at the suspended one and does
    // not go on past it.
    EXPECT_EQ(labels[6]->pathStart, StreetLabel::kUnplaced);
    const std::vector<std::uint16_t> starts = {labels[0]->pathStart, labels[4]->pathStart};
    // Taken after the interrupted attempt. Street 5 must later start at this very place, so a
    // suspended attempt may not leave points of its own in the shared list.
    const std::uint32_t placedBefore = tile_.placedPaths_.size();

    owner_.suspendReservations = false;
    EXPECT_FALSE(tile_.runStages(ctx_));
    EXPECT_TRUE(tile_.streetsDone_);
    EXPECT_FALSE(tile_.streetsSuspended_);
    // 0 to 4 are not placed again; 5 and 6 follow them.
    EXPECT_EQ(labels[0]->pathStart, starts[0]);
    EXPECT_EQ(labels[4]->pathStart, starts[1]);
    EXPECT_EQ(labels[5]->pathStart, placedBefore);
    EXPECT_EQ(labels[6]->pathStart, placedBefore + labels[5]->pathCount);
    EXPECT_EQ(tile_.placedPaths_.size(), placedBefore + labels[5]->pathCount + labels[6]->pathCount);
}

// The legs of the first case are 10 and about 11 long, both under the line of 16 that
// StreetTestOwner gives the small font. The turns come from the last leg: (77, 64) is about 40
// degrees, (50, 87) about 60.
TEST_F(StreetTileTest, CornersAreSmoothedBeforeTheRuns) {
    constexpr std::int32_t kRounded = -1;  // the corner on an arc, ends kept
    struct Case {
        const char* what;
        std::vector<PathPoint> points;
        std::int32_t size;
    } cases[] = {
        // Both legs shorter than the small font's line of 16.
        {"two short legs lose their shared point", {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}}, 2},
        {"a 40-degree turn is kept", {{0, 0, 0}, {100, 0, 0}, {177, 64, 0}}, 3},
        {"a 60-degree turn is rounded", {{0, 0, 0}, {100, 0, 0}, {150, 87, 0}}, kRounded},
        // A hairpin whose ends lie 23 apart (529 squared) loses its tip; 24
        // apart (576) it is rounded.
        {"a hairpin with ends 23 apart", {{0, 0, 0}, {11, 40, 0}, {23, 0, 0}}, 2},
        {"a hairpin with ends 24 apart", {{0, 0, 0}, {12, 40, 0}, {24, 0, 0}}, kRounded},
    };
    for (const Case& c : cases) {
        Path path;
        for (const PathPoint& p : c.points) path.pushBack(p);
        // Works on the path in place, so the originals in c.points remain for the comparison.
        tile_.treatCorners(path);
        if (c.size != kRounded) {
            // Two points mean that the corner was dropped, three that it was left alone. For a
            // rounded corner the number of arc points is left open and the points themselves are
            // checked.
            EXPECT_EQ(path.size(), static_cast<std::uint32_t>(c.size)) << c.what;
            continue;
        }
        // The corner itself gives way to points of an arc.
        ASSERT_GE(path.size(), 3u) << c.what;
        for (const PathPoint& p : path) EXPECT_FALSE(p == c.points[1]) << c.what;
        EXPECT_EQ(path[0], c.points.front()) << c.what;
        EXPECT_EQ(path.back(), c.points.back()) << c.what;
    }
}

// Of the old cell just the top bit survives. 0x8123 marked with index 5 becomes 0x9005: 0x8000 is
// kept, and 0x123 gives way to 0x1000 + 5. 0x5FFF with index 0 becomes 0x1000, so the 0x4000 bit
// is not kept. A reserving marker writes 0x2FFF and ignores its index of 7.
TEST(GridCellMarker, KeepsTheSideBit) {
    struct Case {
        GridCell old;
        bool reserve;
        std::int32_t index;
        GridCell marked;
    } cases[] = {
        {0x0000, true, 7, 0x2FFF},       {0x8000, true, 7, 0xAFFF},  {0x8123, false, 5, 0x9005},
        {0x0000, false, 0x1234, 0x1234}, {0x5FFF, false, 0, 0x1000},
    };
    for (const Case& c : cases) {
        GridCellMarker marker;
        marker.reserve = c.reserve;
        marker.labelIndex = c.index;
        GridCell cell = c.old;
        // True lets the walk go on to the next cell.
        EXPECT_TRUE(marker.visit(0, 0, cell));
        EXPECT_EQ(cell, c.marked) << std::hex << c.old;
    }
}

// Records every visit; stops after `limit` when it is set.
class VisitLog : public GridCellVisitor {
public:
    bool visit(std::int32_t column, std::int32_t row, GridCell&) override {
        cells.push_back({column, row});
        // The cell is recorded before the limit is tested, so the visit that reaches the limit
        // still counts: with a limit of 2 the second visit returns false and two cells are in the
        // log. A negative limit never stops the walk.
        return limit < 0 || static_cast<std::int32_t>(cells.size()) < limit;
    }
    std::vector<os::Point> cells;
    std::int32_t limit = -1;
};

TEST(WalkClippedGridCells, VisitsEachCellByItsOwnPlaceInsideTheGrid) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(10, 10));
    {
        VisitLog log;
        // A line that begins and ends in one cell visits nothing, even at a thickness of 3, and
        // still reports a complete walk.
        EXPECT_TRUE(walkClippedGridCells(grid, 3, 3, 3, 3, 3, log)) << "one cell";
        EXPECT_TRUE(log.cells.empty());
    }
    {
        VisitLog log;
        EXPECT_TRUE(walkClippedGridCells(grid, -20, -5, 30, -3, 1, log)) << "beyond the margin";
        EXPECT_TRUE(log.cells.empty());
    }
    {
        VisitLog log;
        EXPECT_TRUE(walkClippedGridCells(grid, -30, 5, 40, 5, 3, log));
        std::vector<os::Point> expected;
        // Three rows of the ten columns: the cells' own rows, not the center's.
        for (std::int32_t row : {4, 5, 6})
            for (std::int32_t column = 0; column < 10; ++column) expected.push_back({column, row});
        // Sorted by row, then column, because the order of the visits is not what is tested. The
        // comparison of the whole list also fails if a cell is visited twice.
        std::sort(log.cells.begin(), log.cells.end(),
                  [](const os::Point& a, const os::Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        EXPECT_EQ(log.cells, expected);
    }
    {
        VisitLog log;
        log.limit = 2;
        // False here means that the visitor stopped the walk; lines outside the grid returned true
        // above.
        EXPECT_FALSE(walkClippedGridCells(grid, 0, 0, 9, 0, 1, log));
        EXPECT_EQ(log.cells.size(), 2u);
    }
}

// The thickness is the height divided by the cell size of 8 and rounded up: 8 takes one row, 9
// takes two, 16 still two and 17 three.
TEST_F(StreetTileTest, ReservedThicknessFollowsTheTextHeight) {
    struct Case {
        std::uint16_t height;
        std::int32_t rows;
    } cases[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {16, 2}, {17, 3}};
    tile_.newStreetLabel();
    for (const Case& c : cases) {
        tile_.fineGrid_->clear();
        tile_.streets_[0]->height = c.height;
        tile_.markStreetSegment({0, 100, 0}, {190, 100, 0}, 0);
        std::int32_t rows = 0;
        // Column 10, pixels 80 to 87, lies well within the segment from 0 to 190, so the shape of
        // its ends does not disturb the count.
        for (std::int32_t row = 0; row < 26; ++row) rows += cell(10, row) == 0x2FFF ? 1 : 0;
        EXPECT_EQ(rows, c.rows) << "height " << c.height;
    }
}

TEST_F(StreetTileTest, ReservingAStretchOfAPath) {
    // A height of one cell marks a single row, which is why reading row 12 is enough below.
    tile_.newStreetLabel()->height = 8;
    struct Case {
        const char* what;
        std::int32_t textLength, offset;
        std::int32_t firstColumn, lastColumn;  // -1: nothing marked
    } cases[] = {
        {"from the start", 50, 0, 0, 50 / kCell},
        // Points along a segment go by a truncated 16.16 fraction: 30 of
        // 100 lands on 29, and 50 more of the 71 left on 78.
        {"from an offset", 50, 30, 29 / kCell, 78 / kCell},
        {"an offset into the second segment", 20, 120, 119 / kCell, 138 / kCell},
        {"longer than the path: all of it", 500, 0, 0, 160 / kCell},
        {"an offset beyond the path", 10, 170, -1, -1},
    };
    Path path;
    path.pushBack({0, 100, 0});
    path.pushBack({100, 100, 0});
    // The repeated point makes a segment of length 0. It must add nothing to the distance walked
    // and must not stop the walk: an offset of 120 still falls 20 into the stretch from 100 to
    // 160.
    path.pushBack({100, 100, 0});
    path.pushBack({160, 100, 0});
    for (const Case& c : cases) {
        tile_.fineGrid_->clear();
        tile_.reserveStreetPath(path.data(), static_cast<std::int32_t>(path.size()), c.textLength, 0,
                                c.offset);
        std::int32_t first = -1, last = -1;
        for (std::int32_t column = 0; column < 26; ++column) {
            // Cells that are not reserved are skipped, so first and last stay -1 when the offset
            // of 170 lies beyond the 160 pixels of the path.
            if (cell(column, 12) != 0x2FFF) continue;
            if (first < 0) first = column;
            last = column;
        }
        EXPECT_EQ(first, c.firstColumn) << c.what;
        EXPECT_EQ(last, c.lastColumn) << c.what;
    }
}

// A tile prepared for the calibrated view, its square centred on the view
// so that its pixels land on the screen; drawing goes through the
// recording target.
class StreetDrawTest : public ::testing::Test {
protected:
    StreetDrawTest() : tile_(owner_, false), ctx_(kFrame, nullptr, &units_, nullptr, false) {
        // The view has to be in place before the scale ratio and the centre are read from it and
        // before prepare() uses it.
        ctx_.view() = testing::calibratedView();
        std::int32_t num = 1, den = 1;
        ctx_.view().scaleRatio(num, den);
        const os::Point c = ctx_.view().center;
        // Turns 100 pixels into map units, so the square is about 200 pixels wide, and paths from
        // 20 to 180 fall inside the tile.
        const std::int32_t half = os::mulDiv(100, den, num);
        tile_.prepare(ctx_.view(), os::Rect(c.x - half, c.y - half, c.x + half, c.y + half));
        set_.reset(ScreenLabelSet::kModeFull);
    }

    // A placed label whose path is the given tile pixels.
    StreetLabel& placed(const char16_t* text, std::uint16_t width, std::initializer_list<PathPoint> path) {
        // Fills in what placing would have set, without chains or a search for a run, so the
        // drawing tests depend on the path they give and not on where a name would have gone.
        StreetLabel* label = tile_.newStreetLabel();
        label->fullWidth = width;
        label->height = 12;
        label->hasStyle = true;
        label->style = LabelTextLook{3, 0xFF000000u, 0xFFFFFFFFu};
        label->main = os::String(text);
        label->setVariant(StreetLabel::kFullText);
        // The start is the list's size before the points are added; taken afterwards it would
        // point behind the label's own path.
        label->pathStart = static_cast<std::uint16_t>(tile_.placedPaths_.size());
        label->pathCount = static_cast<std::uint16_t>(path.size());
        for (const PathPoint& p : path) tile_.placedPaths_.pushBack(p);
        return *label;
    }

    // Gives the street records back to the pool, as a reset would.
    void clearStreets() {
        // The records go back before the list that names them is emptied. References returned
        // earlier by placed() must not be used after this.
        for (StreetLabel* label : tile_.streets_) owner_.pools.streets.giveBack(label);
        tile_.streets_.resize(0);
        tile_.placedPaths_.resize(0);
    }

    void draw() {
        // The stages count as done, because paths put in by hand are to be drawn as they stand and
        // not placed anew.
        tile_.roadNumbersDone_ = tile_.streetsDone_ = tile_.areasDone_ = tile_.centeredDone_ = true;
        tile_.draw(ctx_, set_, true);
    }

    // The pointers lead into the target's own records, so they are of no use once the target is
    // cleared.
    std::vector<const testing::RecordingLabelTarget::Record*> drawn() const {
        std::vector<const testing::RecordingLabelTarget::Record*> out;
        for (const auto& r : owner_.target.records())
            if (r.call == testing::RecordingLabelTarget::Call::TextAlong) out.push_back(&r);
        return out;
    }

    // Screen pixels between two tile pixels.
    double screenDistance(const PathPoint& a, const PathPoint& b) const {
        const os::Point p = tile_.pixelToScreen3(a.x, a.y, a.z, ctx_.view());
        const os::Point q = tile_.pixelToScreen3(b.x, b.y, b.z, ctx_.view());
        return std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y) / 65536.0;
    }

    // The points are 16.16, where 100 pixels are 6553600; the square of that would overflow 32
    // bits, hence the doubles.
    static double length(const std::vector<os::Point>& points) {
        double total = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            total += std::hypot(static_cast<double>(points[i].x) - points[i - 1].x,
                                static_cast<double>(points[i].y) - points[i - 1].y);
        return total / 65536.0;
    }

    static constexpr FrameScreen kFrame{480, 272, 0};
    StreetTestOwner owner_;
    LabelTile tile_;
    testing::FixedUnits units_;
    MapRenderContext ctx_;
    ScreenLabelSet set_;
};

// The second path runs from right to left, so drawing it in its own order would put the text
// upside down. The points must come out with rising x in both cases.
TEST_F(StreetDrawTest, TheTextIsCentredOnItsPathAndReadsLeftToRight) {
    struct Case {
        const char* what;
        PathPoint from, to;
    } cases[] = {
        {"left to right", {20, 60, 0}, {180, 60, 0}},
        {"lower right to upper left", {180, 90, 0}, {20, 40, 0}},
    };
    for (const Case& c : cases) {
        owner_.target.clear();
        // Without this the name of the case before would still hold its place in the set and could
        // push out the new one.
        set_.reset(ScreenLabelSet::kModeFull);
        clearStreets();
        placed(u"High Street", 100, {c.from, c.to});
        draw();
        const auto records = drawn();
        ASSERT_EQ(records.size(), 1u) << c.what;
        const auto& r = *records[0];
        EXPECT_EQ(r.text, "High Street") << c.what;
        EXPECT_EQ(r.look.font, 3) << c.what;
        ASSERT_GE(r.points.size(), 2u) << c.what;
        EXPECT_LT(r.points.front().x, r.points.back().x) << c.what;
        // Trimmed to the text's 100 pixels out of the path's.
        ASSERT_GT(screenDistance(c.from, c.to), 120.0) << c.what;
        EXPECT_NEAR(length(r.points), 100.0, 1.0) << c.what;
        // The glyphs stand on the lower edge of the band, half the text's
        // height below the path, so that they cover the street.
        const os::Point start = tile_.pixelToScreen3(c.from.x, c.from.y, 0, ctx_.view());
        const os::Point end = tile_.pixelToScreen3(c.to.x, c.to.y, 0, ctx_.view());
        const double dx = end.x - static_cast<double>(start.x), dy = end.y - static_cast<double>(start.y);
        // The cross product divided by the path's length is the distance of the text's first point
        // from the path. Both factors are 16.16, the length takes one of them away and the 65536
        // the other, which leaves pixels.
        const double side = ((r.points.front().x - static_cast<double>(start.x)) * dy -
                             (r.points.front().y - static_cast<double>(start.y)) * dx) /
                            std::hypot(dx, dy) / 65536.0;
        // Half the height of 12. The sign depends on the direction of the path, which differs
        // between the cases, so the size is compared here and the side on the next line.
        EXPECT_NEAR(std::fabs(side), 6.0, 0.5) << c.what;
        // Screen y grows downwards, so the larger sum is the lower line.
        EXPECT_GT(r.points.front().y + r.points.back().y, start.y + end.y) << c.what << ": below the path";
    }
}

// The text may be longer than its path by up to one cell. screenLength has lost a fraction of less
// than a pixel, so the true limit lies between 8 and 9 above it; the widths at +7 and +10 stand
// clear on either side.
TEST_F(StreetDrawTest, APathShorterThanTheTextByMoreThanACellIsNotDrawn) {
    const PathPoint from{20, 60, 0}, to{180, 60, 0};
    const auto screenLength = static_cast<std::int32_t>(screenDistance(from, to));
    struct Case {
        std::int32_t width;
        bool drawn;
    } cases[] = {
        {screenLength + kCell - 1, true},
        {screenLength + kCell + 2, false},
    };
    // The widths are worked out with kCell, but this tile got its cells from prepare(), so the two
    // must agree for the cases to mean anything.
    ASSERT_EQ(tile_.cellWidth_, kCell);
    for (const Case& c : cases) {
        owner_.target.clear();
        set_.reset(ScreenLabelSet::kModeFull);
        clearStreets();
        placed(u"Wide Name", static_cast<std::uint16_t>(c.width), {from, to});
        draw();
        EXPECT_EQ(drawn().size(), c.drawn ? 1u : 0u) << "text " << c.width << " on " << screenLength;
    }
}

TEST_F(StreetDrawTest, ARefusedNameIsHiddenAndOnlyPlacedOnesAreDrawn) {
    StreetLabel& first = placed(u"First", 60, {{20, 60, 0}, {180, 60, 0}});
    StreetLabel& second = placed(u"Second", 60, {{20, 60, 0}, {180, 60, 0}});
    StreetLabel& unplaced = placed(u"Unplaced", 60, {{20, 120, 0}, {180, 120, 0}});
    // The points remain in the shared list; the marker in pathStart is enough to keep the name
    // from being drawn.
    unplaced.pathStart = StreetLabel::kUnplaced;
    StreetLabel& spare = placed(u"Spare", 60, {{20, 150, 0}, {180, 150, 0}});
    spare.hasStyle = false;
    draw();
    const auto records = drawn();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->text, "First");
    EXPECT_FALSE(first.hidden());
    // Both names have the same path and the first in the list takes it. The refusal is left on the
    // label as its hidden state, so it can be read after drawing.
    EXPECT_TRUE(second.hidden());
    EXPECT_EQ(set_.streetShapes().size(), 2u);
}

TEST_F(StreetDrawTest, APathWhollyOffTheScreenIsNotDrawn) {
    placed(u"Far Away", 60, {{20, 60, 0}, {180, 60, 0}});
    const os::Point corner = tile_.pixelToScreen3(0, 0, 0, ctx_.view());
    // A screen that lies beyond the tile's north-west corner.
    owner_.screen16 =
        os::Rect(corner.x - (50 << 16), corner.y - (50 << 16), corner.x - (40 << 16), corner.y - (40 << 16));
    // Just the 16.16 rectangle was moved; the one in whole pixels still covers 480 x 272, so the
    // decision rests on screen16.
    draw();
    EXPECT_TRUE(drawn().empty());
}

// The last argument picks the units: true works in 16.16 against screen16, false in whole pixels
// against screen. The result is the number of points written to out.
TEST_F(StreetDrawTest, ProjectionCutsThePathAtTheTopOfATiltedScreen) {
    const PathPoint path[] = {{100, 20, 0}, {100, 180, 0}};
    const os::Point a = tile_.pixelToScreen3(100, 20, 0, ctx_.view());
    const os::Point b = tile_.pixelToScreen3(100, 180, 0, ctx_.view());
    // The cut at the top needs the path to run downwards on the screen, from a to b.
    ASSERT_LT(a.y, b.y);
    os::Point out[2];
    std::int32_t length = 0;
    // The two flags are tested after the calls in whole pixels.
    bool outside = false, crossing = false;

    // The screen's map starts half way down the path.
    const std::int32_t top = a.y + (b.y - a.y) / 2;
    owner_.screen16 = os::Rect(0, top, 480 << 16, 272 << 16);
    ASSERT_EQ(tile_.projectStreetPath(ctx_.view(), path, 2, out, length, outside, crossing, true), 2);
    EXPECT_EQ(out[0].y, top);
    // The end inside the screen is passed on unchanged; the cut replaces the first point alone.
    EXPECT_EQ(out[1], b);
    // 16.16 like the points; the integer length of so long a vector keeps
    // its top 15 bits or so.
    EXPECT_NEAR(length, b.y - top, 512);

    // All of it above the top: at most one point is left.
    owner_.screen16 = os::Rect(0, b.y + (10 << 16), 480 << 16, 272 << 16);
    EXPECT_LE(tile_.projectStreetPath(ctx_.view(), path, 2, out, length, outside, crossing, true), 1);

    // Whole pixels, on a screen that holds the path: no flag.
    owner_.screen = os::Rect(0, (a.y >> 16) - 10, 480, (b.y >> 16) + 10);
    ASSERT_EQ(tile_.projectStreetPath(ctx_.view(), path, 2, out, length, outside, crossing, false), 2);
    EXPECT_EQ(out[1], (os::Point{b.x >> 16, b.y >> 16}));
    EXPECT_FALSE(outside);
    EXPECT_FALSE(crossing);
    // A screen that holds only the path's first end: outside and crossing.
    owner_.screen = os::Rect(0, (a.y >> 16) - 10, 480, (a.y >> 16) + 5);
    // The bottom is now 5 pixels below the path's first end, so the path starts on the screen and
    // leaves it through that edge.
    tile_.projectStreetPath(ctx_.view(), path, 2, out, length, outside, crossing, false);
    EXPECT_TRUE(outside);
    EXPECT_TRUE(crossing);
}

}  // namespace

}  // namespace render
