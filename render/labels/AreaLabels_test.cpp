/*
 * Drives a LabelTile through its stages: labels are added, placed once, and then drawn into a
 * screen label set, with the results read from the tile's own lists and from a recording draw
 * target. Outlines and points are written in tile pixels and converted to map points through the
 * current tile. A tile takes no labels for a stage that has run, so table cases start by replacing
 * tile_. The record pools belong to the owner and outlive such a replacement. Drawing leaves state
 * behind for the next frame, a hidden flag and the order of the centered entries, so the steps of
 * the multi-frame tests depend on each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "render/labels/AreaPolygonStore.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/testing/LabelTileFixture.h"

namespace render {

namespace {

using os::Point;
using os::Rect;
using testing::RecordingLabelTarget;

// The top byte of each colour is its opacity; addAreaLabel drops a look only when both top bytes
// are zero, so this one passes.
constexpr LabelTextLook kLook{3, 0xFF102030u, 0xFFFFFFFFu};

class AreaLabelTest : public testing::LabelTileFixture {
protected:
    AreaLabelTest() : tile_(makeTile()) {}

    // The map outline of the pixel rectangle.
    std::vector<Point> box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        // The corners go round the rectangle in order, so the first three also serve as p0, p1, p2
        // of a parallelogram. The conversion reads tile_, so a test that replaces the tile does so
        // before building its outlines.
        return {at(*tile_, x0, y0), at(*tile_, x1, y0), at(*tile_, x1, y1), at(*tile_, x0, y1)};
    }

    // The key does two jobs: pieces with the same key join one area in the store, and the label
    // keeps it as textStyle, which is how anchorOf and findAreaSpot find their way back to it.
    void addArea(const char16_t* text, std::int32_t key, const std::vector<Point>& outline,
                 const LabelTextLook* look = &kLook, bool parallelogram = false) {
        tile_->addAreaLabel(7, os::String(text), key, outline.data(),
                            static_cast<std::uint32_t>(outline.size()), parallelogram, look);
    }

    // The placed anchor of the label of the key, or {-1, -1} when it died.
    Point anchorOf(std::int32_t key) const {
        // A live label that has not been placed yet also gives {-1, -1}, since addAreaLabel starts
        // both pixel fields at -1. The answer tells placed from dead only after placeAreaLabels.
        for (const MapLabel* l : tile_->labels())
            if (l->kind == MapLabel::kArea && l->textStyle == key)
                return l->alive() ? Point{l->pixelX, l->pixelY} : Point{-1, -1};
        // No label has the key at all; the separate value keeps a label that was never made from
        // passing as one that died.
        return Point{-2, -2};
    }

    // Being a member of the derived class, the tile is destroyed before the base fixture's
    // members, so the owner whose pools it uses is still there.
    std::unique_ptr<LabelTile> tile_;
};

TEST_F(AreaLabelTest, OnlyTheFirstPieceOfAnAreaMakesALabelAndUnusableAreasMakeNone) {
    // Only the opacity byte counts: 0x00FFFFFF is invisible although its other bits are set, while
    // 0x80 in the shadow below is enough to keep the label.
    const LabelTextLook clear{3, 0x00FFFFFFu, 0x00000000u};
    const LabelTextLook shadowOnly{3, 0x00FFFFFFu, 0x80000000u};
    struct Case {
        const char* what;
        const char16_t* text;
        std::uint32_t points;
        const LabelTextLook* look;
        bool afterStage;
        std::uint32_t labels;
    };
    const Case cases[] = {
        {"a named polygon", u"Park", 4, &kLook, false, 1},
        {"an empty name", u"", 4, &kLook, false, 0},
        {"two points", u"Park", 2, &kLook, false, 0},
        {"no style", u"Park", 4, nullptr, false, 0},
        {"both colours transparent", u"Park", 4, &clear, false, 0},
        {"a visible shadow is enough", u"Park", 4, &shadowOnly, false, 1},
        {"offered after the area stage", u"Park", 4, &kLook, true, 0},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        // Running the stage on an empty tile still sets areasDone_, which makes addAreaLabel
        // return before it looks at the outline.
        if (c.afterStage) tile_->placeAreaLabels();
        std::vector<Point> outline = box(40, 40, 120, 120);
        // Cutting the outline to two corners leaves fewer than the three points that addAreaLabel
        // asks for; the other cases keep all four.
        outline.resize(c.points);
        addArea(c.text, 5, outline, c.look);
        EXPECT_EQ(tile_->labels().size(), c.labels) << c.what;
    }

    // Three pieces of one area, one of them far from the others: one label,
    // and the pool lends one record.
    tile_ = makeTile();
    // The pool is the owner's and shared by its tiles, so the test compares with the count before
    // adding instead of expecting an absolute number.
    const std::size_t before = owner_.pools.mapLabels.count();
    addArea(u"Lake", 9, box(20, 20, 60, 60));
    addArea(u"Lake", 9, box(60, 20, 100, 60));
    addArea(u"Lake", 9, box(150, 150, 190, 190));
    ASSERT_EQ(tile_->labels().size(), 1u);
    EXPECT_EQ(owner_.pools.mapLabels.count(), before + 1);
    const MapLabel& label = *tile_->labels()[0];
    EXPECT_EQ(label.kind, MapLabel::kArea);
    EXPECT_EQ(label.priority, MapLabel::kNoPriority);
    EXPECT_EQ(label.textStyle, 9);
    // The text measures 6 pixels a letter and 12 in height, so the four letters of "Lake" give 24
    // x 12.
    EXPECT_EQ(label.textWidth, 4 * 6);
    EXPECT_EQ(label.textHeight, 12);
    EXPECT_TRUE(label.alive());
    EXPECT_FALSE(label.contested());
    EXPECT_EQ(label.pixelX, -1);
}

TEST_F(AreaLabelTest, ThreeParallelogramCornersGetTheFourthBeforeTheOutlineIsStored) {
    // The fourth corner (40, 100) makes a rectangle centred on (90, 70); the
    // triangle alone would put its centre at about (107, 60).
    const std::vector<Point> corners = {at(*tile_, 40, 40), at(*tile_, 140, 40), at(*tile_, 140, 100)};
    // The fourth corner is p2 + p0 - p1: (140 + 40 - 140, 100 + 40 - 40) = (40, 100).
    addArea(u"Field", 3, corners, &kLook, true);
    ASSERT_EQ(tile_->labels().size(), 1u);
    // Read before placeAreaLabels merges the pieces, so the four points counted below are those
    // handed to the store, not a product of merging.
    ASSERT_EQ(tile_->areaShapes_->ringCount(), 1u);
    EXPECT_EQ(tile_->areaShapes_->ring(0).pointCount(), 4u);
    tile_->placeAreaLabels();
    const Point p = anchorOf(3);
    // The anchor has gone from pixels to map units and back, so a pixel of rounding is allowed.
    EXPECT_NEAR(p.x, 90, 1);
    EXPECT_NEAR(p.y, 70, 1);
}

TEST_F(AreaLabelTest, TheLabelGoesToTheLargestPieceWhereItFitsElseItDies) {
    // "Wood" is 24 x 12 pixels.  A piece whose centre lies near the tile's
    // edge leaves no room there.
    struct Piece {
        std::int32_t x0, y0, x1, y1;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        Point expected;
    };
    const std::int32_t w = tile_->pixelWidth();
    // The text box must lie wholly in the tile around the piece's centre. The piece from -100 to
    // 10 has its centre at x = -45, so the text would span -57 to -33 and the spot is refused,
    // though part of the piece is inside. In the last case the second centre is at x = -28, which
    // fails as well, and the label loses its alive flag.
    const Case cases[] = {
        {"the largest piece", {{20, 20, 60, 60}, {100, 100, 200, 200}}, {150, 150}},
        {"order of arrival does not matter", {{100, 100, 200, 200}, {20, 20, 60, 60}}, {150, 150}},
        {"the largest sticks out west: the smaller one", {{-100, 100, 10, 300}, {20, 20, 60, 60}}, {40, 40}},
        {"the largest sticks out east", {{w - 10, 100, w + 200, 300}, {20, 20, 60, 60}}, {40, 40}},
        {"no room anywhere", {{-100, 100, 10, 300}, {-60, 20, 4, 60}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        for (const Piece& p : c.pieces) addArea(u"Wood", 1, box(p.x0, p.y0, p.x1, p.y1));
        tile_->placeAreaLabels();
        const Point got = anchorOf(1);
        EXPECT_NEAR(got.x, c.expected.x, 1) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1) << c.what;
    }
}

// Placement walks the labels in the order they were added. "Park" and "Pond" share the centre (80,
// 80), so "Park" marks the cells first and "Pond", having no other ring to try, dies.
TEST_F(AreaLabelTest, PlacedLabelsHoldTheirCellsAgainstLaterAreasAndTheStageRunsOnce) {
    addArea(u"Park", 1, box(40, 40, 120, 120));
    addArea(u"Pond", 2, box(50, 50, 110, 110));
    addArea(u"Zoo", 3, box(140, 140, 180, 180));
    tile_->placeAreaLabels();
    EXPECT_NE(anchorOf(1).x, -1);
    EXPECT_EQ(anchorOf(2).x, -1) << "same centre, cells taken";
    EXPECT_NE(anchorOf(3).x, -1);
    EXPECT_TRUE(tile_->areasDone_);
    // Nothing joins after the stage.
    addArea(u"Late", 4, box(200, 20, 220, 40));
    // The dead "Pond" still counts: placement clears its flag but leaves it in the list, so
    // indices into labels() stay valid.
    EXPECT_EQ(tile_->labels().size(), 3u);
}

TEST_F(AreaLabelTest, DrawingOffersTheBoxToTheScreenAndAHiddenLabelNeedsTenFreePixels) {
    const Point c = middle(*tile_);
    addArea(u"Park", 1, box(c.x - 40, c.y - 40, c.x + 40, c.y + 40));
    tile_->placeAreaLabels();
    MapRenderContext& frame = openFrame();
    // This is the tile's own record, not a copy, so its textHidden can be read after each frame
    // below.
    const MapLabel& label = *tile_->labels()[0];
    const Point s = tile_->pixelToScreen(label.pixelX, label.pixelY, frame.view());
    // Screen boxes of area labels are in 16.16 fixed point; "Park" is 24 x 12 pixels, hence half
    // sizes of 12 and 6 shifted by 16.
    const Rect drawnBox(s.x - (12 << 16), s.y - (6 << 16), s.x + (12 << 16), s.y + (6 << 16));

    // A rectangle to the right of the label, `gap` pixels away.
    auto offerWithNeighbour = [&](std::int32_t gap) {
        // Each offer gets a fresh set holding just the neighbour, placed before the label so that
        // the label is tested against it. What carries over from one offer to the next is the
        // label's textHidden.
        ScreenLabelSet set;
        set.reset(ScreenLabelSet::kModeFull);
        const Rect other(drawnBox.x1 + (gap << 16), drawnBox.y0, drawnBox.x1 + ((gap + 20) << 16),
                         drawnBox.y1);
        set.placeRect(other, false, 0, nullptr);
        target().clear();
        tile_->drawAreaLabels(frame, set);
        return target().texts();
    };

    struct Step {
        const char* what;
        std::int32_t gap;
        bool drawn;
    };
    // The order of the steps matters. The refusal at -4 sets textHidden, which the third step
    // needs; the fourth clears it again. Thus the same gap of 5 pixels refuses the label while it
    // is hidden and keeps it while it is shown.
    const Step steps[] = {
        {"free: drawn", 40, true},
        {"overlapped: refused", -4, false},
        {"hidden, a neighbour 5 px away: stays hidden", 5, false},
        {"hidden, the neighbour 11 px away: back", 11, true},
        {"shown, a neighbour 5 px away: stays", 5, true},
    };
    for (const Step& step : steps) {
        const std::vector<std::string> texts = offerWithNeighbour(step.gap);
        EXPECT_EQ(texts.size(), step.drawn ? 1u : 0u) << step.what;
        EXPECT_EQ(label.textHidden, !step.drawn) << step.what;
    }
    // The text's box is the anchor on the screen +- half its size, drawn
    // from its top-left corner.
    offerWithNeighbour(40);
    ASSERT_EQ(target().records().size(), 1u);
    const RecordingLabelTarget::Record& r = target().records()[0];
    EXPECT_EQ(r.box, drawnBox);
    EXPECT_EQ(r.alignment, 0);
    EXPECT_EQ(r.look.colour, kLook.colour);

    // The layout's excluded rectangle keeps the label away without asking.
    owner_.excluded16 = drawnBox;
    // The excluded rectangle is checked before placeRect, and the label is skipped there, so
    // unlike a refusal by the set this leaves textHidden as it was.
    EXPECT_TRUE(offerWithNeighbour(40).empty());
}

// ---- centered labels ----------------------------------------------------------------------

class CenteredLabelTest : public AreaLabelTest {
protected:
    // The pixel is the middle of the text's bottom edge, not its centre: a 12 x 12 label at (50,
    // 50) covers x 44..56 and y 38..50.
    void addCentered(const char16_t* text, std::int32_t px, std::int32_t py) {
        const Point p = at(*tile_, px, py);
        tile_->addCenteredLabel(os::Point3{p.x, p.y, 0}, os::String(text), &kLook);
    }
    // Relative to the tile's middle, which shows in the middle of the screen.
    void addCenteredNearMiddle(const char16_t* text, std::int32_t dx, std::int32_t dy) {
        const Point m = middle(*tile_);
        const Point p = at(*tile_, m.x + dx, m.y + dy);
        tile_->addCenteredLabel(os::Point3{p.x, p.y, 0}, os::String(text), &kLook);
    }

    // Right after placement the list runs from the last label added to the first. Each drawn frame
    // reorders it, drawn entries in front and the others from the back, so the result depends on
    // when this is called.
    std::vector<std::string> placedTexts() const {
        std::vector<std::string> out;
        for (const CenteredEntry& e : tile_->centeredPlaced_) out.push_back(os::toUtf8String(e.label->text));
        return out;
    }

    // The labels drawn by one frame, with the given labels blocked on the
    // screen beforehand.
    std::vector<std::string> drawFrame(const std::vector<const char*>& blocked) {
        MapRenderContext& frame = openFrame();
        ScreenLabelSet set;
        set.reset(ScreenLabelSet::kModeFull);
        for (const char* text : blocked) {
            for (const CenteredEntry& e : tile_->centeredPlaced_) {
                if (os::toUtf8String(e.label->text) != text) continue;
                Point s;
                frame.view().mapToScreen(e.label->mapX, e.label->mapY, false, s);
                // The blocker reaches 20 pixels to either side, 30 up and 10 down, well beyond a
                // one-letter label of 6 x 12 standing on the point. It is in whole pixels, as
                // placePixelRect takes them, not in 16.16.
                set.placePixelRect(Rect(s.x - 20, s.y - 30, s.x + 20, s.y + 10), false, 0, nullptr);
            }
        }
        target().clear();
        tile_->drawCenteredLabels(frame, set);
        return target().texts();
    }
};

TEST_F(CenteredLabelTest, LabelsCloserThanTheSpacingKeepOnlyTheOneAddedLater) {
    // "AB" is 12 x 12 pixels; its box stands on the point, so the later
    // label "CD" at (100, 100) spans x 94..106, y 88..100, grown by 30 on every
    // side.
    struct Case {
        const char* what;
        std::int32_t dx;
        std::int32_t dy;
        std::vector<std::string> placed;
    };
    // "CD" is placed first and its clearance covers x 64..136, y 58..130. With dx = 41 "AB" starts
    // at x = 135 and overlaps by one pixel; with dx = 42 it starts at 136, the exclusive edge, and
    // fits. Downwards, its top lies at 129 or 130 against the edge at 130.
    const Case cases[] = {
        {"29 px apart across", 12 + 29, 0, {"CD"}},
        {"30 px apart across: touching is no overlap", 12 + 30, 0, {"CD", "AB"}},
        {"29 px apart down", 0, 12 + 29, {"CD"}},
        {"30 px apart down", 0, 12 + 30, {"CD", "AB"}},
        {"far apart", 100, 100, {"CD", "AB"}},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        addCentered(u"AB", 100 + c.dx, 100 + c.dy);
        addCentered(u"CD", 100, 100);
        MapRenderContext& frame = openFrame();
        tile_->placeCenteredLabels(frame);
        EXPECT_EQ(placedTexts(), c.placed) << c.what;
        // Placement counts every placed entry as shown, so the first frame serves them in
        // placement order instead of from the back.
        EXPECT_EQ(tile_->centeredPlacedCount_, static_cast<std::int32_t>(c.placed.size())) << c.what;
        // A refused label goes back to the pool at once.
        EXPECT_EQ(owner_.pools.centered.count(), c.placed.size()) << c.what;
    }
}

TEST_F(CenteredLabelTest, ALabelCrossingTheTileEdgeIsDroppedNotMoved) {
    const std::int32_t w = tile_->pixelWidth();
    const std::int32_t h = tile_->pixelHeight();
    struct Case {
        const char* what;
        Point p;
        bool placed;
    };
    // "AB": 12 wide, 12 high, standing on the point.
    const Case cases[] = {
        {"inside", {50, 50}, true},
        {"left edge at 0", {6, 50}, true},
        {"crosses the west edge", {5, 50}, false},
        {"crosses the east edge", {w - 5, 50}, false},
        {"top edge at 0", {50, 12}, true},
        {"crosses the north edge", {50, 11}, false},
        {"bottom on the south edge", {50, h}, true},
        {"crosses the south edge", {50, h + 1}, false},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        addCentered(u"AB", c.p.x, c.p.y);
        tile_->placeCenteredLabels(openFrame());
        EXPECT_EQ(tile_->centeredPlaced_.size(), c.placed ? 1u : 0u) << c.what;
        if (!c.placed) {
            // The record went back to the pool, so its slot is cleared to keep the tile from
            // reaching it again; the slot itself stays in the list.
            EXPECT_EQ(tile_->centered_[0], nullptr) << c.what;
        }
    }
    // Nothing joins after the stage.
    addCentered(u"AB", 50, 50);
    // The one entry is the cleared slot of the last case; the late label adds none.
    EXPECT_EQ(tile_->centered_.size(), 1u);
}

TEST_F(CenteredLabelTest, TheLabelsShownLastFrameAreServedFirst) {
    // Placed from the last added: C, B, A.  In a rotated view every label is
    // tested on the screen; a blocked one is not drawn and comes after those
    // that were.
    view_.setRotation(30);
    struct Case {
        const char* what;
        std::vector<const char*> blockedFirst;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    // With C and A blocked, the first frame serves C, B, A: C goes to position 2, B to 0 and A to
    // 1, leaving B, A, C with one shown. The next frame serves position 0, then 2, then 1, which
    // is B, C, A.
    const Case cases[] = {
        {"nothing blocked", {}, {"C", "B", "A"}, {"C", "B", "A"}},
        {"B blocked goes last", {"B"}, {"C", "A"}, {"C", "A", "B"}},
        // The others keep their order behind the one drawn.
        {"C and A blocked", {"C", "A"}, {"B"}, {"B", "C", "A"}},
        {"all blocked", {"C", "B", "A"}, {}, {"C", "B", "A"}},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        addCenteredNearMiddle(u"A", -80, -40);
        addCenteredNearMiddle(u"B", 0, 20);
        addCenteredNearMiddle(u"C", 80, -40);
        tile_->placeCenteredLabels(openFrame());
        ASSERT_EQ(tile_->centeredPlaced_.size(), 3u) << c.what;
        EXPECT_EQ(drawFrame(c.blockedFirst), c.first) << c.what;
        // The number drawn is what the next frame takes as its count of entries to serve first.
        EXPECT_EQ(tile_->centeredPlacedCount_, static_cast<std::int32_t>(c.first.size())) << c.what;
        // Hidden labels come back: they are far from every other label.
        EXPECT_EQ(drawFrame({}), c.second) << c.what;
    }
}

TEST_F(CenteredLabelTest, TopDownUnrotatedDrawsWithoutScreenTests) {
    addCenteredNearMiddle(u"A", 0, 0);
    tile_->placeCenteredLabels(openFrame());
    // The blocker lies over "A", but in this view the label is drawn as soon as its box meets the
    // screen, without asking the set.
    EXPECT_EQ(drawFrame({"A"}), std::vector<std::string>{"A"});
}

// A target with a descender of -3 and a cap height of 9 pixels.
class MetricTarget : public RecordingLabelTarget {
public:
    // A nonzero descender and a cap height other than the text height make both terms of the
    // text's vertical position show in the result.
    void textMetrics(std::int32_t, std::int32_t& descender, std::int32_t& capHeight) override {
        descender = -3;
        capHeight = 9;
    }
};

TEST_F(CenteredLabelTest, TheTextStartsAtTheBoxsLeftEdgeOrItsRightEdgeInARightToLeftLanguage) {
    MetricTarget metrics;
    metrics.setDefaultFont(6, 12);
    owner_.target = &metrics;
    // Back to the default language and target whatever fails below.
    struct Restore {
        // A destructor does the reset because a failing ASSERT returns from the test body at once.
        // Declared after metrics, this object is destroyed first, so the owner never keeps a
        // pointer to a dead target.
        testing::FixtureTileOwner& owner;
        ~Restore() {
            os::Locale::instance().setLanguage(1033);
            owner.target = owner.ownTarget.get();
        }
    } restore{owner_};
    struct Case {
        std::uint16_t language;
        bool fromRight;
    };
    for (const Case c : {Case{1033, false}, Case{1025, true}}) {
        os::Locale::instance().setLanguage(c.language);
        tile_ = makeTile();
        addCenteredNearMiddle(u"ABCD", 0, 0);
        MapRenderContext& frame = openFrame();
        tile_->placeCenteredLabels(frame);
        metrics.clear();
        ScreenLabelSet set;
        tile_->drawCenteredLabels(frame, set);
        ASSERT_EQ(metrics.records().size(), 1u);
        const CenteredLabel& label = *tile_->centeredPlaced_[0].label;
        Point s;
        frame.view().mapToScreen(label.mapX, label.mapY, false, s);
        // 24 x 12: from sx - 12 or sx + 12, on y = sy - 3 + (9 - 12) / 2.
        const std::int32_t x = c.fromRight ? s.x + 12 : s.x - 12;
        const RecordingLabelTarget::Record& r = metrics.records()[0];
        EXPECT_EQ(r.box.x0, x << 16) << c.language;
        // (9 - 12) / 2 is -1, truncated toward zero, which with the descender of -3 gives sy - 4.
        EXPECT_EQ(r.box.y0, (s.y - 4) << 16) << c.language;
        EXPECT_EQ(r.alignment, 0x108) << c.language;
        // The text is handed over as a point, a box without width or height, and the alignment
        // value sets it on its baseline there.
        EXPECT_EQ(r.box.x1, r.box.x0) << c.language;
        EXPECT_EQ(r.box.y1, r.box.y0) << c.language;
    }
}

}  // namespace

}  // namespace render
