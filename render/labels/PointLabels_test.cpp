/*
 * Checks how point labels win and lose space in a map tile, from the bare comparison and geometry
 * functions up to drawing on the screen. The fixture lays objects out one after another in a real
 * tile, while a test owner supplies icons, masks and neighbour answers and records what the tile
 * asks of it. Results are read back from the label records, from the coarse grid that holds icons
 * and from the fine grid that holds texts. Order matters throughout, since each layout call meets
 * what earlier calls left in the grids. The last group uses a tile around the view's centre,
 * because icon lookup, screen boxes, settlement lists and drawing depend on a view.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/labels/LabelGrid.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/testing/TestLabelOwner.h"

namespace render {

namespace {

using os::Point;
using os::Rect;
using testing::LabelFrame;
using testing::TestLabelOwner;

constexpr std::uint16_t kIconType = 10;      // a 24 x 24 icon centred on its anchor
constexpr std::uint16_t kStandingType = 11;  // a 24 x 24 icon standing on its anchor
const Rect kTileRect{0, 0, 640, 480};
// Both colour words have a non-zero top byte, so texts with this look count as visible; the look
// with zero top bytes further down is ignored.
const LabelTextLook kLook{3, 0xFF000000u, 0xFFFFFFFFu};

// The owner is shared by the tiles a test makes, so recorded requests and owner switches outlive a
// tile, while grids and labels start afresh with each one.
class PointLabelTest : public ::testing::Test {
protected:
    // The last argument of setIcon chooses centred (true) or standing (false). The alternate icon
    // 2 is 16 x 16 so that a test can tell from the width alone that it has replaced a 24 x 24
    // icon.
    PointLabelTest() {
        owner.target.setFont(LabelTile::kTinyFont, 6, 12);
        owner.setIcon(kIconType, 1, 24, 24, true);
        owner.setIcon(kStandingType, 3, 24, 24, false);
        owner.alternateIcon = 2;
        owner.target.setIconSize(2, 16, 16);
    }

    // One tile pixel covers den map units. With the defaults, map units and tile pixels have the
    // same size and only the y axis differs. A failed prepare is reported but does not stop the
    // test, and the tile is still returned.
    std::unique_ptr<LabelTile> makeTile(bool confined = false, const Rect& rect = kTileRect,
                                        std::int32_t den = 1) {
        auto tile = std::make_unique<LabelTile>(owner, confined);
        MapViewport view = LabelFrame::unitView();
        view.ratioDen = den;
        EXPECT_TRUE(tile->prepare(view, rect));
        return tile;
    }

    // A point object at tile pixel (x, y) of kTileRect.
    static PointLabelObject object(std::int32_t x, std::int32_t y, const char16_t* name,
                                   std::uint16_t type = 0) {
        PointLabelObject o;
        o.name = os::String(name);
        // Map y grows upwards and pixel y downwards: pixel y 200 becomes map y 480 - 200 = 280.
        o.point = Point{x, 480 - y};
        o.type = type;
        o.textStyle = 7;
        // Fixed when the object is made: a test that starts with an empty name and sets one later
        // has a name for comparisons but still shows no text.
        o.showName = name[0] != 0;
        return o;
    }

    // Returns the record the call added, or null if it added none. A record that was kept but lost
    // its text is still returned, so callers must look at textStyle to learn whether the text
    // found room.
    MapLabel* layout(LabelTile& tile, std::uint16_t priority, const PointLabelObject& o) {
        // The list is compared by size because records that die stay in it; only a growing list
        // shows that the new label was kept.
        const std::uint32_t before = tile.labels().size();
        tile.layoutPointLabel(frame.ctx, priority, &kLook, o);
        return tile.labels().size() > before ? tile.labels().back() : nullptr;
    }

    TestLabelOwner owner;
    LabelFrame frame;
};

// compareLabels answers whether the newcomer wins. Insisting counts only between equal priorities:
// 19 insisting still loses to 0, while 19 insisting beats a plain 19. If both insist or neither
// does, the existing label stays.
TEST(PointLabelOrderTest, SmallerPriorityWinsAndInsistingBreaksTies) {
    struct Case {
        std::uint16_t existing;
        std::uint8_t existingInsists;
        std::uint16_t newcomer;
        std::uint8_t newcomerInsists;
        bool newcomerWins;
    };
    const Case cases[] = {
        {25, 0, 19, 0, true}, {19, 0, 25, 0, false}, {0, 0, 19, 1, false},  {19, 0, 0, 0, true},
        {19, 0, 19, 1, true}, {19, 1, 19, 1, false}, {19, 0, 19, 0, false}, {19, 1, 19, 0, false},
    };
    for (const Case& c : cases) {
        MapLabel existing;
        MapLabel newcomer;
        existing.priority = c.existing;
        existing.insists = c.existingInsists;
        newcomer.priority = c.newcomer;
        newcomer.insists = c.newcomerInsists;
        EXPECT_EQ(compareLabels(existing, newcomer), c.newcomerWins)
            << c.existing << "/" << int(c.existingInsists) << " against " << c.newcomer << "/"
            << int(c.newcomerInsists);
    }
}

// Mode 0 is below, 1 above and 2 beside the icon; side 0 is right and 1 left. Below and above, the
// text starts or ends at the anchor's x; beside, it is centred on the icon's height: (20 + 40 -
// 12) / 2 = 24.
TEST(PointLabelGeometryTest, TextGoesBelowAboveOrBesideTheIcon) {
    struct Case {
        Rect icon;
        std::int32_t mode, side;
        Rect text;
    };
    const Point anchor{20, 30};
    const Point size{50, 12};
    const Case cases[] = {
        {{10, 20, 30, 40}, 0, 0, {20, 42, 70, 54}},
        {{10, 20, 30, 40}, 0, 1, {-30, 42, 20, 54}},
        {{10, 20, 30, 40}, 1, 0, {20, 6, 70, 18}},
        {{10, 20, 30, 40}, 1, 1, {-30, 6, 20, 18}},
        {{10, 20, 30, 40}, 2, 0, {32, 24, 82, 36}},
        {{10, 20, 30, 40}, 2, 1, {-42, 24, 8, 36}},
        // Halved toward zero: (-5 + 0 - 12) / 2 = -8.
        {{10, -5, 30, 0}, 2, 0, {32, -8, 82, 4}},
    };
    for (const Case& c : cases) {
        // The 2 is the gap between icon and text: below an icon ending at y 40 the text starts at
        // 42, and to the right of one ending at x 30 it starts at 32.
        EXPECT_EQ(LabelTile::textRect(c.icon, anchor, size, 2, c.mode, c.side), c.text)
            << "mode " << c.mode << " side " << c.side;
    }
}

// Boxes are in 16.16 fixed point. Width 25 gives 25 / 2 = 12 pixels to each side, so 88 to 112.
// Height 13 is kept in full: the centred box ends at 50 + 6 = 56 and starts at 43, the standing
// one ends on the anchor at 50 and starts at 37.
TEST(PointLabelGeometryTest, IconBoxesAreEvenAndStandOrCentre) {
    const Point at{100 << 16, 50 << 16};
    EXPECT_EQ(LabelTile::iconBox(Point{25, 13}, at, true),
              (Rect{88 << 16, (56 - 13) << 16, 112 << 16, 56 << 16}));
    EXPECT_EQ(LabelTile::iconBox(Point{25, 13}, at, false),
              (Rect{88 << 16, (50 - 13) << 16, 112 << 16, 50 << 16}));
}

// Two labels are namesakes if their texts are equal and they lie within a box whose size follows
// the smaller of the two levels. The half side halves from level to level here: 2^30 at level 2,
// 2^29 at level 3, 2^28 at level 4. The edge itself still counts as near.
TEST(PointLabelGeometryTest, NearNamesakesShareTheWiderNameBox) {
    struct Case {
        const char16_t* textB;
        std::uint8_t levelA, levelB;
        std::int32_t bx;
        bool near;
    };
    const Case cases[] = {
        {u"Mill", 3, 5, 1 << 29, true},         // on the edge of level 3's box
        {u"Mill", 3, 5, (1 << 29) + 1, false},  // just past it
        {u"Mill", 5, 3, (1 << 29), true},       // the smaller level's box counts
        {u"Mill", 4, 5, (1 << 29), false},      // level 4: half side 2^28
        {u"Mill", 2, 9, (1 << 30), true},       // below level 3: 2^30
        {u"Mills", 3, 5, 10, false},            // other text
    };
    for (const Case& c : cases) {
        MapLabel a;
        MapLabel b;
        a.text = os::String(u"Mill");
        b.text = os::String(c.textB);
        a.level = c.levelA;
        b.level = c.levelB;
        b.mapX = c.bx;
        EXPECT_EQ(LabelTile::isNearNamesake(a, b), c.near)
            << int(c.levelA) << " " << int(c.levelB) << " " << c.bx;
        // The answer must not depend on which label was laid out first.
        EXPECT_EQ(LabelTile::isNearNamesake(b, a), c.near);
    }
}

// The icons span x 288 to 312 and 293 to 317, so they overlap. With equal priority the newcomer
// gets no record, but the survivor is marked as contested.
TEST_F(PointLabelTest, TheFirstOfTwoEqualIconsKeepsItsPlace) {
    auto tile = makeTile();
    MapLabel* first = layout(*tile, 5, object(300, 200, u"", kIconType));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(layout(*tile, 5, object(305, 205, u"", kIconType)), nullptr);
    EXPECT_EQ(tile->labels().size(), 1u);
    EXPECT_TRUE(first->alive());
    EXPECT_TRUE(first->contested());
    // The refused label's record must not stay behind in the pool.
    EXPECT_EQ(owner.pools.mapLabels.count(), 1u);
    EXPECT_EQ(tile->coarseGrid().cell(2, 1), makeCell(CellKind::Point, 0));
}

TEST_F(PointLabelTest, AnIconTakesAWholeLabelButATextOnlyItsText) {
    auto tile = makeTile();
    // Icons: the loser dies.
    MapLabel* weak = layout(*tile, 5, object(300, 200, u"", kIconType));
    MapLabel* strong = layout(*tile, 1, object(300, 200, u"", kIconType));
    ASSERT_TRUE(weak && strong);
    EXPECT_FALSE(weak->alive());
    EXPECT_TRUE(strong->alive());
    EXPECT_TRUE(strong->contested());
    // The cell holds the label's index in the tile's list. The dead label keeps slot 0, so the
    // winner is number 1; taking dead labels out of the list would make the indices in the grids
    // point at the wrong labels.
    EXPECT_EQ(tile->coarseGrid().cell(2, 1), makeCell(CellKind::Point, 1));

    // Texts: the loser keeps its place without its text.
    MapLabel* shop = layout(*tile, 5, object(100, 100, u"Bakery"));
    MapLabel* hall = layout(*tile, 1, object(100, 100, u"Hall"));
    ASSERT_TRUE(shop && hall);
    EXPECT_TRUE(shop->alive());
    // A textStyle of -1 means that the label has no text; the record itself stays alive.
    EXPECT_EQ(shop->textStyle, -1);
    EXPECT_EQ(hall->textStyle, 7);
    EXPECT_EQ(hall->flags & MapLabel::kTextPositionMask, MapLabel::kTextRight);
    // Only a fight over an icon marks the winner as contested, not one over a text.
    EXPECT_FALSE(hall->contested());
    // A weaker text finds the place taken and keeps none.
    MapLabel* kiosk = layout(*tile, 9, object(100, 100, u"Kiosk"));
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(kiosk->textStyle, -1);
    EXPECT_EQ(kiosk->flags & MapLabel::kTextPositionMask, 0);
}

TEST_F(PointLabelTest, AnInsistingNamesakeTakesTheIconWithoutContest) {
    auto tile = makeTile();
    PointLabelObject a = object(300, 200, u"", kIconType);
    // The name is set after the object was made with an empty one, so it takes part in the
    // namesake check without a text being laid out.
    a.name = os::String(u"Mill");
    a.level = 3;
    MapLabel* old = layout(*tile, 5, a);
    a.insists = 1;
    MapLabel* replacement = layout(*tile, 5, a);
    ASSERT_TRUE(old && replacement);
    EXPECT_FALSE(old->alive());
    EXPECT_FALSE(replacement->contested());
    a.name = os::String(u"Mint");
    // The replacement insists as well, so at equal priority it would keep its place. Priority 4
    // against 5 lets the other name win, and as it is no namesake the win counts as contested.
    MapLabel* other = layout(*tile, 4, a);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->contested());
}

// Without an icon the text starts one pixel from the anchor and is 10 x 6 = 60 pixels wide. The
// right place may cross the east edge if the neighbour agrees; a confined tile does not ask and
// goes left at once.
TEST_F(PointLabelTest, TextsAreTriedRightThenLeftWithinTheTile) {
    struct Case {
        const char* name;
        std::int32_t x;
        bool confined;
        bool neighbourAccepts;
        bool blockRight;
        std::uint8_t side;
        std::size_t requests;
    };
    const Case cases[] = {
        {"room on the right", 100, false, true, false, MapLabel::kTextRight, 0},
        {"right blocked", 100, false, true, true, MapLabel::kTextLeft, 0},
        // The left place would start left of the tile: never tried.
        {"west edge", 5, false, true, true, 0, 0},
        {"east edge, neighbour takes it", 630, false, true, false, MapLabel::kTextRight, 1},
        {"east edge, neighbour refuses", 630, false, false, false, MapLabel::kTextLeft, 1},
        {"east edge, confined", 630, true, true, false, MapLabel::kTextLeft, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up in the shared owner, so each case has to start from an empty list.
        owner.neighbourRequests.clear();
        owner.acceptNeighbours = c.neighbourAccepts;
        auto tile = makeTile(c.confined);
        // A street right of the anchor.
        if (c.blockRight) {
            // Covers x + 2 to x + 70 and so meets the right place, x + 1 to x + 61. The left place
            // stays free, except at x 5, where it would start at 5 - 1 - 60 = -56.
            ASSERT_TRUE(tile->markRect(Rect{c.x + 2, 190, c.x + 70, 210}, kNoCellOwner, 2));
        }
        MapLabel* label = layout(*tile, 5, object(c.x, 200, u"Tower Hill"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->flags & MapLabel::kTextPositionMask, c.side);
        EXPECT_EQ(label->textStyle, c.side ? 7 : -1);
        ASSERT_EQ(owner.neighbourRequests.size(), c.requests);
        if (c.requests) {
            const TestLabelOwner::NeighbourRequest& r = owner.neighbourRequests[0];
            EXPECT_EQ(r.direction, 1);
            EXPECT_FALSE(r.coarse);
            EXPECT_EQ(r.index, 0);
            // Only the part beyond the edge is sent. The text runs from 631 to 691, so the
            // neighbour is asked for 640 to 691, in the sender's pixels.
            EXPECT_EQ(r.outside, (Rect{640, 194, 631 + 60, 206}));
        }
    }
}

// An icon has no second place to try, so a neighbour's refusal costs the whole label. A confined
// tile places the icon without asking, even though it sticks out.
TEST_F(PointLabelTest, IconsCrossingAnEdgeAskTheNeighbourUnlessConfined) {
    struct Case {
        bool confined;
        bool accepts;
        bool placed;
        std::size_t requests;
    };
    for (const Case c :
         {Case{false, true, true, 1}, Case{false, false, false, 1}, Case{true, false, true, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.confined << c.accepts);
        owner.neighbourRequests.clear();
        owner.acceptNeighbours = c.accepts;
        auto tile = makeTile(c.confined);
        EXPECT_EQ(layout(*tile, 5, object(5, 200, u"", kIconType)) != nullptr, c.placed);
        ASSERT_EQ(owner.neighbourRequests.size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(owner.neighbourRequests[0].direction, -1);
            EXPECT_TRUE(owner.neighbourRequests[0].coarse);
            // The icon spans x -7 to 17; the part outside ends at -1, the last column before the
            // tile.
            EXPECT_EQ(owner.neighbourRequests[0].outside, (Rect{-7, 188, -1, 212}));
        }
    }
}

// Beside an icon at y 3 the text would span -3 to 9, and at y 477 it would span 471 to 483, both
// past an edge of the tile. The first therefore goes below and the second above; at y 240 there is
// room beside the icon.
TEST_F(PointLabelTest, TextsAtTheTopAndBottomEdgesGoBelowAndAbove) {
    struct Case {
        std::int32_t y;
        std::uint8_t vertical;
        std::int32_t radius;
    };
    // Icon 24 x 24 centred; text 60 x 12 from the anchor (below and above)
    // or beside the icon, one pixel away.
    const Case cases[] = {
        {3, MapLabel::kTextBelow, 60},
        {477, MapLabel::kTextAbove, 60},
        {240, 0, 12 + 1 + 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto tile = makeTile();
        MapLabel* label = layout(*tile, 5, object(300, c.y, u"Tower Hill", kIconType));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->flags & MapLabel::kTextPositionMask, c.vertical | MapLabel::kTextRight);
        EXPECT_EQ(label->radius, c.radius);
    }
    // Without a text: half the icon.
    auto tile = makeTile();
    EXPECT_EQ(layout(*tile, 5, object(300, 240, u"", kIconType))->radius, 12);
}

TEST_F(PointLabelTest, TheRecordKeepsWhatDrawingNeeds) {
    auto tile = makeTile();
    PointLabelObject o = object(300, 200, u"Tower Hill", kStandingType);
    o.iconName = os::String(u"tower");
    o.level = 4;
    o.iconVariant = 2;
    o.insists = 1;
    o.contested = 1;
    MapLabel* label = layout(*tile, 6, o);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, MapLabel::kPoint);
    EXPECT_EQ(label->type, kStandingType);
    EXPECT_EQ(label->priority, 6);
    EXPECT_EQ(label->pixelX, 300);
    EXPECT_EQ(label->pixelY, 200);
    // The record keeps the map position next to the pixel position: pixel y 200 is map y 280.
    EXPECT_EQ(label->mapY, 280);
    EXPECT_EQ(label->textWidth, 60);
    EXPECT_EQ(label->textHeight, 12);
    EXPECT_EQ(label->level, 4);
    EXPECT_EQ(label->iconVariant, 2);
    EXPECT_TRUE(label->iconName == os::String(u"tower"));
    // Compared as a whole, so no further flag may be set. The contested mark is taken over from
    // the object even though no other label was met.
    EXPECT_EQ(label->flags, MapLabel::kAlive | MapLabel::kContested | MapLabel::kTextRight);
    // Layout leaves the icon itself unresolved: width, icon spec and size class stay unset until
    // the label gets its screen box.
    EXPECT_EQ(label->iconWidth, 0);
    EXPECT_FALSE(hasIcon(label->iconSpec));
    EXPECT_EQ(label->iconKey, MapLabel::kUnknownSizeClass);
    EXPECT_EQ(label->drawIndex, -1);
    EXPECT_EQ(label->style.colour, kLook.colour);
    // The icon stands on the anchor: its box from y 176 to 200, the text
    // beside it.
    EXPECT_EQ(tile->coarseGrid().cell(2, 1), makeCell(CellKind::Point, 0));
    // Fine cells are 6 pixels wide and high. The icon ends at x 312, so the text starts at 313;
    // its top is (176 + 200 - 12) / 2 = 182. Pixel (315, 182) therefore lies in the text's first
    // cells.
    EXPECT_EQ(tile->fineGrid().cell(315 / 6, 182 / 6), makeCell(CellKind::Point, 0));
}

TEST_F(PointLabelTest, LabelsThatShowNothingOrLieElsewhereAreIgnored) {
    auto tile = makeTile();
    const LabelTextLook clear{3, 0x00FFFFFFu, 0x00000000u};
    tile->layoutPointLabel(frame.ctx, 1, &clear, object(100, 100, u"Hidden"));
    tile->layoutPointLabel(frame.ctx, 1, nullptr, object(100, 100, u"No style"));
    tile->layoutPointLabel(frame.ctx, 1, &kLook, object(700, 100, u"Outside"));
    tile->layoutPointLabel(frame.ctx, 1, &kLook, object(100, 100, u""));  // no text, no icon
    EXPECT_TRUE(tile->labels().isEmpty());
    // The tile's far corner belongs to it.
    tile->layoutPointLabel(frame.ctx, 1, &kLook, object(640, 0, u"Corner"));
    EXPECT_EQ(tile->labels().size(), 1u);
}

// Matches by text alone and ignores position and type, so that several labels of a tile match at
// once.
class MatchText : public LabelDuplicateMatcher {
public:
    bool matches(const os::String& text, const Point&, std::uint16_t) const override {
        return text == os::String(u"Fuel");
    }
};

// The search runs in list order, passes over claimed labels and stops at its first hit. The new
// label lies far from the others, so none of them can die from an overlap instead.
TEST_F(PointLabelTest, ADuplicateReplacesOnlyTheFirstMatchingLiveLabel) {
    auto tile = makeTile();
    MapLabel* claimed = layout(*tile, 5, object(100, 100, u"Fuel"));
    MapLabel* first = layout(*tile, 5, object(200, 100, u"Fuel"));
    MapLabel* second = layout(*tile, 5, object(300, 100, u"Fuel"));
    MapLabel* other = layout(*tile, 5, object(400, 100, u"Food"));
    ASSERT_TRUE(claimed && first && second && other);
    claimed->claimed = true;
    const MatchText matcher;
    PointLabelObject o = object(500, 300, u"Fuel");
    o.duplicates = &matcher;
    ASSERT_NE(layout(*tile, 5, o), nullptr);
    EXPECT_TRUE(claimed->alive());
    EXPECT_FALSE(first->alive());
    EXPECT_TRUE(second->alive());
    EXPECT_TRUE(other->alive());
}

// The receiver moves the sent rectangle by one tile width: x 650 to 670 from the west becomes 10
// to 30, and -30 to -10 from the east becomes 610 to 630. Weaker labels in the way are removed; a
// stronger label, a street or a masked cell makes it refuse.
TEST_F(PointLabelTest, NeighbourLabelsTakeCellsOfWeakerLabels) {
    struct Case {
        const char* name;
        std::int32_t direction;
        Rect sent;            // in the sender's pixels
        std::int32_t column;  // a column it covers here
        bool side;
    };
    const Case cases[] = {
        {"from the west", 1, Rect{650, 100, 670, 110}, 3, false},
        {"from the east", -1, Rect{-30, 100, -10, 110}, 103, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = makeTile();
        MapLabel newcomer;
        newcomer.priority = 3;
        ASSERT_TRUE(tile->acceptFromNeighbour(frame.ctx.view(), c.sent, c.direction, 42, newcomer, false));
        // Column 3 starts at pixel 18 and column 103 at 618, both inside the moved rectangle. The
        // cell keeps the sender's label number 42 and the side it came from.
        EXPECT_EQ(tile->fineGrid().cell(c.column, 17), makeCell(CellKind::Neighbour, 42, c.side));
        // Row 19 starts at pixel 114, below the rectangle's end at 110.
        EXPECT_EQ(tile->fineGrid().cell(c.column, 19), 0);
    }

    auto tile = makeTile();
    MapLabel* weak = layout(*tile, 5, object(12, 100, u"Abc"));
    MapLabel* strong = layout(*tile, 1, object(12, 300, u"Abc"));
    ASSERT_TRUE(weak && strong);
    MapLabel newcomer;
    newcomer.priority = 3;
    // Text of the weak label: x 13 to 31, y 94 to 106.
    EXPECT_TRUE(tile->acceptFromNeighbour(frame.ctx.view(), Rect{650, 100, 660, 104}, 1, 7, newcomer, false));
    // Here the loser dies together with its text, unlike a label that loses only its text to
    // another label of the same tile.
    EXPECT_FALSE(weak->alive());
    EXPECT_EQ(weak->textStyle, -1);
    EXPECT_FALSE(
        tile->acceptFromNeighbour(frame.ctx.view(), Rect{650, 300, 660, 304}, 1, 8, newcomer, false));
    EXPECT_TRUE(strong->alive());
    EXPECT_EQ(strong->textStyle, 7);
    ASSERT_TRUE(tile->markRect(Rect{300, 300, 310, 310}, kNoCellOwner, 2));
    // Moved by 640, the rectangle starts at x 300, on the street marked just above. Priority does
    // not help against a street.
    EXPECT_FALSE(
        tile->acceptFromNeighbour(frame.ctx.view(), Rect{940, 300, 945, 305}, 1, 9, newcomer, false));
    // Icons never meet streets on the coarse grid.
    EXPECT_TRUE(tile->acceptFromNeighbour(frame.ctx.view(), Rect{940, 300, 945, 305}, 1, 9, newcomer, true));
    // The cells asked for next are free, so only the mask can cause the refusal.
    owner.masked = true;
    EXPECT_FALSE(
        tile->acceptFromNeighbour(frame.ctx.view(), Rect{650, 400, 660, 404}, 1, 10, newcomer, false));
}

// The mask affects the two kinds differently: a label with only a text is kept without it, while
// one with only an icon gets no record.
TEST_F(PointLabelTest, AMaskedCellRefusesTextsAndIcons) {
    auto tile = makeTile();
    owner.masked = true;
    MapLabel* label = layout(*tile, 5, object(100, 100, u"Abc"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textStyle, -1);
    EXPECT_EQ(layout(*tile, 5, object(300, 300, u"", kIconType)), nullptr);
}

// User points take their colours from the owner's style words 2 and 7. Their priority 0xFFFF is
// the weakest there is, as smaller values win.
TEST_F(PointLabelTest, UserPointsGoRightThenLeftOrNowhere) {
    owner.styleWords[2] = 0xFF102030u;
    owner.styleWords[7] = 0xFF405060u;
    struct Case {
        const char* name;
        std::int32_t x;
        bool blocked;
        std::uint8_t side;
    };
    const Case cases[] = {
        {"right", 100, false, MapLabel::kTextRight},
        // The right place would reach the east edge.
        {"left at the east edge", 630, false, MapLabel::kTextLeft},
        {"no room", 100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = makeTile();
        if (c.blocked) {
            // Covers both places around x 100: the left text at 71 to 95 and the right one at 105
            // to 129.
            ASSERT_TRUE(tile->markRect(Rect{60, 190, 140, 210}, 0, 6));
        }
        tile->layoutUserPoint(Point{c.x, 280}, os::String(u"Home"));
        // Without room for its text a user point leaves no record, whereas a point object would
        // stay without its text.
        if (!c.side) {
            EXPECT_TRUE(tile->labels().isEmpty());
            continue;
        }
        ASSERT_EQ(tile->labels().size(), 1u);
        const MapLabel& label = *tile->labels()[0];
        EXPECT_EQ(label.kind, MapLabel::kUserPoint);
        EXPECT_EQ(label.type, 0xFFFF);
        EXPECT_EQ(label.priority, 0xFFFF);
        EXPECT_EQ(label.textStyle, 0);
        EXPECT_EQ(label.flags, MapLabel::kAlive | c.side);
        EXPECT_EQ(label.style.font, 14);
        EXPECT_EQ(label.style.colour, 0xFF102030u);
        EXPECT_EQ(label.style.shadow, 0xFF405060u);
        EXPECT_EQ(label.textWidth, 24);
        // Marker 8 x 8 around the anchor, text one pixel beside it.
        const std::int32_t x = c.side == MapLabel::kTextRight ? (c.x + 5) / 6 : (c.x - 29) / 6;
        EXPECT_EQ(tile->fineGrid().cell(x, 200 / 6), makeCell(CellKind::Point, 0));
    }
    auto tile = makeTile();
    tile->layoutUserPoint(Point{100, 280}, os::String());
    EXPECT_TRUE(tile->labels().isEmpty());
}

// A tile around the centre of the calibrated view, at one tile pixel per
// 20 map units, so that a coarse cell is about a third of the screen high.
class VisiblePointLabelTest : public PointLabelTest {
protected:
    // The tile spans 40000 map units each way, which at 20 units per pixel is 2000 x 2000 pixels.
    // It is made in the body because makeTile needs the base fixture's owner with its icons set
    // up.
    VisiblePointLabelTest()
        : center(LabelFrame::viewCenter()),
          rect{center.x - 20000, center.y - 20000, center.x + 20000, center.y + 20000} {
        tile = makeTile(false, rect, 20);
    }

    // Offsets are in map units from the centre, with y growing upwards, so 20 units move the label
    // by one tile pixel.
    MapLabel* at(std::int32_t dx, std::int32_t dy, const char16_t* name, std::uint16_t type) {
        PointLabelObject o;
        o.name = os::String(name);
        o.showName = name[0] != 0;
        o.point = Point{center.x + dx, center.y + dy};
        o.type = type;
        return layout(*tile, 5, o);
    }

    // Gives the expected screen position in 16.16 fixed point, taken from the same view that the
    // tile is given.
    Point screenOf(const MapLabel& label) const {
        Point s{0, 0};
        frame.ctx.view().mapToScreenQ16(label.mapX, label.mapY, s);
        return s;
    }

    // Must stay declared before rect: members are initialised in declaration order, and rect is
    // computed from it.
    Point center;
    Rect rect;
    // Destroyed before the base fixture's owner, which the tile refers to.
    std::unique_ptr<LabelTile> tile;
};

TEST_F(VisiblePointLabelTest, VisibleLabelsGetTheirIconBoxOnTheScreen) {
    MapLabel* centred = at(0, 0, u"", kIconType);
    // 2000 map units are 100 tile pixels, enough to keep the two 24 pixel icons from colliding.
    MapLabel* standing = at(0, 2000, u"", kStandingType);
    // Inside the tile, off the screen.
    MapLabel* far = at(18000, 0, u"", kIconType);
    ASSERT_TRUE(centred && standing && far);
    // Preset to a value other than -1, so that the check below proves that collecting resets the
    // labels it leaves out.
    far->drawIndex = 3;
    centred->setFlag(MapLabel::kStale, true);
    os::Vector<MapLabel*> out;
    tile->collectVisible(frame.ctx, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], centred);
    EXPECT_EQ(out[1], standing);
    EXPECT_EQ(far->drawIndex, -1);
    EXPECT_FALSE(centred->stale());

    const Point s = screenOf(*centred);
    EXPECT_EQ(centred->screenX, s.x);
    EXPECT_EQ(centred->iconWidth, 24);
    EXPECT_EQ(centred->iconKey, MapLabel::kUnknownSizeClass);
    EXPECT_EQ(centred->screenBox,
              (Rect{s.x - (12 << 16), s.y - (12 << 16), s.x + (12 << 16), s.y + (12 << 16)}));
    const Point t = screenOf(*standing);
    // A standing icon reaches its full 24 pixels up from the anchor and ends on it; the centred
    // one above reaches 12 each way.
    EXPECT_EQ(standing->screenBox, (Rect{t.x - (12 << 16), t.y - (24 << 16), t.x + (12 << 16), t.y}));
    EXPECT_TRUE(centred->iconImage);

    tile->clearDrawIndices();
    EXPECT_EQ(centred->drawIndex, -1);
}

TEST_F(VisiblePointLabelTest, IconsAreLookedUpAgainOnlyWhenNeeded) {
    MapLabel* label = at(0, 0, u"", kIconType);
    ASSERT_NE(label, nullptr);
    tile->updateScreenBox(frame.ctx, *label, false, false);
    // Counted after the first update, which fills the icon in; the second finds it there and must
    // not ask the owner again.
    const std::int32_t calls = owner.labelIconCalls;
    tile->updateScreenBox(frame.ctx, *label, false, false);
    EXPECT_EQ(owner.labelIconCalls, calls);
    // A contested label asks for the alternate icon, whose image replaces
    // the old one.
    label->setFlag(MapLabel::kContested, true);
    tile->updateScreenBox(frame.ctx, *label, false, true);
    EXPECT_EQ(owner.labelIconCalls, calls + 1);
    EXPECT_EQ(label->iconSpec.iconB, 2);
    EXPECT_EQ(label->iconWidth, 16);
    // Forcing refreshes only labels that are not contested.
    tile->updateScreenBox(frame.ctx, *label, true, false);
    EXPECT_EQ(owner.labelIconCalls, calls + 1);
    label->setFlag(MapLabel::kContested, false);
    tile->updateScreenBox(frame.ctx, *label, true, false);
    EXPECT_EQ(owner.labelIconCalls, calls + 2);
    EXPECT_EQ(label->iconSpec.iconB, 2);  // forced: the alternate icon
}

// The upper byte of the type is reported as the class, but the lower byte matters too: 0x0100 is
// listed and 0x0150 is not.
TEST_F(VisiblePointLabelTest, SettlementsAreListedByType) {
    struct Case {
        std::uint16_t type;
        bool listed;
    };
    const Case cases[] = {{0x1100, true}, {0x1200, false}, {0x0150, false}, {0x0100, true}, {0x0000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tile->reset(false);
        tile = makeTile(false, rect, 20);
        ASSERT_NE(at(0, 0, u"Town", c.type), nullptr);
        os::Vector<SettlementEntry> out;
        tile->collectSettlements(frame.ctx, out);
        ASSERT_EQ(out.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(out[0].typeClass, c.type >> 8);
            EXPECT_EQ(out[0].mapX, center.x);
            EXPECT_EQ(out[0].position, tile->labels()[0]->flags & MapLabel::kTextPositionMask);
        }
    }
    // One of the layout's own labels names the place.
    tile = makeTile(false, rect, 20);
    ASSERT_NE(at(0, 0, u"Town", 0x0800), nullptr);
    // Added only after the loop, since the owner is shared and the label would be seen by the
    // cases above. It lies 1000 map units, or 50 tile pixels, from the town, and the entry then
    // gets position 1.
    owner.ownLabels.emplace_back(os::String(u"Town"), Point{center.x + 1000, center.y});
    os::Vector<SettlementEntry> out;
    tile->collectSettlements(frame.ctx, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position, 1);
}

TEST_F(VisiblePointLabelTest, UserPointTextsAreOfferedToTheScreenAndDrawn) {
    tile->layoutUserPoint(center, os::String(u"Home"));
    ASSERT_EQ(tile->labels().size(), 1u);
    const MapLabel& label = *tile->labels()[0];
    ScreenLabelSet screenSet;
    screenSet.reset(ScreenLabelSet::kModeFull);
    tile->drawUserPoints(frame.ctx, screenSet);
    ASSERT_EQ(owner.target.records().size(), 1u);
    // Refers into the target's records, so it must not be used after the target is cleared below.
    const auto& r = owner.target.records()[0];
    EXPECT_EQ(r.text, "Home");
    EXPECT_EQ(r.look.font, 14);
    const Point s = screenOf(label);
    // Beside the 8 x 8 marker, one pixel away, centred on it.
    EXPECT_EQ(r.box, (Rect{s.x + (5 << 16), s.y - (6 << 16), s.x + (29 << 16), s.y + (6 << 16)}));
    EXPECT_FALSE(label.textHidden);

    // The same place is taken now: refused and hidden.
    owner.target.clear();
    // The set was not reset, so it still holds the text from the first drawing, and that is enough
    // to refuse the same label.
    tile->drawUserPoints(frame.ctx, screenSet);
    EXPECT_TRUE(owner.target.records().empty());
    EXPECT_TRUE(label.textHidden);

    owner.target.setReady(false);
    // Emptied first, so that only the target not being ready can keep the text from being drawn.
    screenSet.reset(ScreenLabelSet::kModeFull);
    tile->drawUserPoints(frame.ctx, screenSet);
    EXPECT_TRUE(owner.target.records().empty());
}

}  // namespace

}  // namespace render
