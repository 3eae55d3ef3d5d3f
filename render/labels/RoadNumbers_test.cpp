#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "render/labels/LabelTile.h"
#include "render/labels/RoadNumberLayout.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetChains.h"
#include "render/testing/LabelTileFixture.h"

namespace render {

namespace {

using os::Point;
using os::Rect;
using testing::RecordingLabelTarget;

constexpr LabelTextLook kLook{3, 0xFF102030u, 0xFFFFFFFFu};
// Road numbers are measured in PointLabelFont: glyphs 7 wide on a line of
// 10; the road's own font has glyphs 6 wide on a line of 12.  The fine cell
// is 8 pixels, half a cell 4.
constexpr std::int32_t kNumberGlyph = 7;
constexpr std::int32_t kHalfCell = 4;

class RoadNumberTest : public testing::LabelTileFixture {
protected:
    RoadNumberTest() : tile_(makeTile()) { target().setFont(LabelTile::kUserPointFont, kNumberGlyph, 10); }

    // A road through the tile pixels, as its street-chain set holds it.
    StreetChainSet& road(const std::vector<Point>& pixels, const LabelTile* tile = nullptr) {
        if (!tile) tile = tile_.get();
        std::vector<Point> points;
        for (const Point& p : pixels) points.push_back(at(*tile, p.x, p.y));
        chains_.push_back(
            std::make_unique<StreetChainSet>(static_cast<std::int32_t>(chains_.size()), u"road"));
        chains_.back()->addPolyline(points.data(), static_cast<std::uint32_t>(points.size()), 32768, 256, 1,
                                    1, nullptr);
        return *chains_.back();
    }

    void addRoad(LabelTile& tile, const os::String& name, StreetChainSet* chains, std::int32_t key = 1,
                 const LabelTextLook* look = &kLook) {
        tile.addRoadLabel(5, 3, name, key, chains, look);
    }

    std::unique_ptr<LabelTile> tile_;
    std::vector<std::unique_ptr<StreetChainSet>> chains_;
};

std::string utf8(const os::String& s) { return os::toUtf8String(s); }

TEST_F(RoadNumberTest, NamesWithNumbersKeepShieldsAndOtherNamesKeepStreetLabels) {
    const os::String longNumber = os::String(u"\x02").concat(os::String(std::u16string(70, u'9').c_str()));
    struct Case {
        const char* what;
        os::String name;
        // Road numbers: their texts and shield kinds; none for a street.
        std::vector<std::string> numbers;
        std::vector<std::int32_t> kinds;
        std::string prefix;
        std::string suffix;
        std::uint16_t height;
    };
    const Case cases[] = {
        // 10 high, grown by one cell (8) after the first number.
        {"code 2 and a number",
         os::String(u"\x02"
                    u"12"),
         {"12"},
         {2},
         "",
         "",
         18},
        {"codes 2 and 5",
         os::String(u"\x02"
                    u"12\x05"
                    u"7"),
         {"12", "7"},
         {2, 5},
         "",
         "",
         18},
        {"a third number is read, not kept",
         os::String(u"\x02"
                    u"12\x05"
                    u"7\x03"
                    u"8"),
         {"12", "7"},
         {2, 5},
         "",
         "",
         18},
        {"prefix and suffix",
         os::String(u"A\x1B\x02"
                    u"12\x1C"
                    u"North"),
         {"12"},
         {2},
         "A",
         "North",
         18},
        {"a part of 70 characters is cut at 63", longNumber, {std::string(63, '9')}, {2}, "", "", 18},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        StreetChainSet& chains = road({{10, 100}, {200, 100}});
        addRoad(*tile_, c.name, &chains);
        ASSERT_EQ(tile_->roadNumbers_.size(), 1u) << c.what;
        EXPECT_TRUE(tile_->streets_.isEmpty()) << c.what;
        const RoadNumberLabel& label = *tile_->roadNumbers_[0];
        ASSERT_EQ(label.numberCount, static_cast<std::int32_t>(c.numbers.size())) << c.what;
        for (std::int32_t i = 0; i < label.numberCount; ++i) {
            EXPECT_EQ(utf8(label.numbers[i]), c.numbers[i]) << c.what;
            EXPECT_EQ(label.shieldKinds[i], c.kinds[i]) << c.what;
            EXPECT_EQ(label.numberWidths[i], c.numbers[i].size() * kNumberGlyph) << c.what;
        }
        EXPECT_EQ(utf8(label.prefix), c.prefix) << c.what;
        EXPECT_EQ(utf8(label.suffix), c.suffix) << c.what;
        EXPECT_EQ(label.prefixWidth, c.prefix.size() * kNumberGlyph) << c.what;
        EXPECT_EQ(label.suffixWidth, c.suffix.size() * kNumberGlyph) << c.what;
        EXPECT_EQ(label.height, c.height) << c.what;
        EXPECT_EQ(label.chains, &chains) << c.what;
    }
}

TEST_F(RoadNumberTest, StreetNamesAreMeasuredWholeAndWithoutTheirPrefixAndSuffix) {
    struct Case {
        const char* what;
        const char16_t* name;
        std::string main, prefix, suffix;
        std::uint16_t fullWidth, mainWidth;
    };
    const Case cases[] = {
        {"plain", u"Elm Road", "Elm Road", "", "", 8 * 6, 0},
        // 0x1E appends a space to the prefix, 0x1F puts one before the suffix.
        {"prefix and suffix with their spaces",
         u"Rue\x1E"
         u"Haute\x1F"
         u"Nord",
         "Haute", "Rue ", " Nord", 14 * 6, 5 * 6},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        StreetChainSet& chains = road({{10, 100}, {200, 100}});
        tile_->addRoadLabel(5, 3, os::String(c.name), 4, &chains, &kLook);
        ASSERT_EQ(tile_->streets_.size(), 1u) << c.what;
        EXPECT_TRUE(tile_->roadNumbers_.isEmpty()) << c.what;
        const StreetLabel& s = *tile_->streets_[0];
        EXPECT_EQ(utf8(s.main), c.main) << c.what;
        EXPECT_EQ(utf8(s.prefix), c.prefix) << c.what;
        EXPECT_EQ(utf8(s.suffix), c.suffix) << c.what;
        EXPECT_EQ(s.fullWidth, c.fullWidth) << c.what;
        EXPECT_EQ(s.mainWidth, c.mainWidth) << c.what;
        EXPECT_EQ(s.height, 12) << c.what;
        EXPECT_EQ(s.type, 5) << c.what;
        EXPECT_EQ(s.priority, 3) << c.what;
        EXPECT_EQ(s.key, 4) << c.what;
        EXPECT_EQ(s.variant(), StreetLabel::kNoVariant) << c.what;
        EXPECT_FALSE(s.hidden()) << c.what;
        EXPECT_EQ(s.pathStart, StreetLabel::kUnplaced) << c.what;
        EXPECT_EQ(s.pathCount, StreetLabel::kUnplaced) << c.what;
    }
}

// A street is labelled once in a tile: a second offer under its key, or
// under another key over the same street name's pieces (another map of the
// set handing over the same street), is ignored; another street is not.
TEST_F(RoadNumberTest, AStreetIsKeptOnceInATile) {
    StreetChainSet& elm = road({{10, 100}, {200, 100}});
    StreetChainSet& oak = road({{10, 150}, {200, 150}});
    addRoad(*tile_, os::String(u"Elm Road"), &elm, 1);
    addRoad(*tile_, os::String(u"Elm Road"), &elm, 1);
    addRoad(*tile_, os::String(u"Elm Road"), &elm, 9);
    ASSERT_EQ(tile_->streets_.size(), 1u);
    EXPECT_EQ(tile_->streets_[0]->key, 1);
    addRoad(*tile_, os::String(u"Oak Road"), &oak, 2);
    ASSERT_EQ(tile_->streets_.size(), 2u);
    EXPECT_EQ(tile_->streets_[1]->chains, &oak);
}

TEST_F(RoadNumberTest, RoadsThatCannotBeLabelledAreIgnored) {
    const LabelTextLook clear{3, 0x00FFFFFFu, 0x00000000u};
    struct Case {
        const char* what;
        const char16_t* name;
        bool chains;
        const LabelTextLook* look;
        bool afterStage;
    };
    const Case cases[] = {
        {"an empty name", u"", true, &kLook, false},
        {"no chains",
         u"\x02"
         u"12",
         false, &kLook, false},
        {"both colours transparent",
         u"\x02"
         u"12",
         true, &clear, false},
        {"after the road-number stage",
         u"\x02"
         u"12",
         true, &kLook, true},
        {"a suffix must not be empty",
         u"\x02"
         u"12\x1C",
         true, &kLook, false},
        {"an empty prefix",
         u"\x1B\x02"
         u"12",
         true, &kLook, false},
        {"a number after the suffix",
         u"\x02"
         u"12\x1C"
         u"S\x02"
         u"7",
         true, &kLook, false},
        {"a street's suffix must not be empty", u"Elm\x1C", true, &kLook, false},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        StreetChainSet& chains = road({{10, 100}, {200, 100}});
        if (c.afterStage) tile_->placeRoadNumbers(openFrame());
        addRoad(*tile_, os::String(c.name), c.chains ? &chains : nullptr, 1, c.look);
        EXPECT_TRUE(tile_->roadNumbers_.isEmpty()) << c.what;
        EXPECT_TRUE(tile_->streets_.isEmpty()) << c.what;
    }

    // A second piece of a road already held, whichever kind it became.
    tile_ = makeTile();
    StreetChainSet& chains = road({{10, 100}, {200, 100}});
    addRoad(*tile_,
            os::String(u"\x02"
                       u"12"),
            &chains, 7);
    addRoad(*tile_,
            os::String(u"\x02"
                       u"12"),
            &chains, 7);
    addRoad(*tile_, os::String(u"Elm"), &chains, 7);
    addRoad(*tile_, os::String(u"Elm"), &chains, 8);
    addRoad(*tile_,
            os::String(u"\x02"
                       u"12"),
            &chains, 8);
    EXPECT_EQ(tile_->roadNumbers_.size(), 1u);
    EXPECT_EQ(tile_->streets_.size(), 1u);
}

TEST_F(RoadNumberTest, ANumberStandsOnTheFreeSpotNearestTheMiddleOfItsSegment) {
    // "12": 14 pixels wide, 18 high; 11 pixels left of the anchor and 15
    // right: one cell either side, one row above and below.
    const std::int32_t w = tile_->pixelWidth();
    StreetChainSet& chains = road({{-50, 100}, {w + 50, 100}});
    addRoad(*tile_,
            os::String(u"\x02"
                       u"12"),
            &chains);
    // The segment clipped to the tile runs from x 0 to w - 1; its middle
    // cell is the search's start.
    const std::int32_t middle = ((w - 1) / 2) / 8;
    struct Case {
        const char* what;
        bool blocked;
        std::int32_t column;
    };
    // A label held from middle - 1 to middle + 1 keeps the number 6 cells
    // (and its own cell) away: the walk towards the first end stops at
    // middle - 9.
    const Case cases[] = {{"free", false, middle}, {"the middle taken", true, middle - 9}};
    for (const Case& c : cases) {
        tile_ = makeTile();
        addRoad(*tile_,
                os::String(u"\x02"
                           u"12"),
                &chains);
        if (c.blocked) {
            ASSERT_TRUE(tile_->testAndMarkCells(middle - 1, 11, middle + 1, 13, 0, 5));
        }
        tile_->placeRoadNumbers(openFrame());
        const RoadNumberLabel& label = *tile_->roadNumbers_[0];
        ASSERT_TRUE(label.flags & RoadNumberLabel::kPlaced) << c.what;
        EXPECT_EQ(label.x, c.column * 8 + 4) << c.what;
        EXPECT_EQ(label.y, 100) << c.what;
        EXPECT_EQ(label.shownCount, 1) << c.what;
        EXPECT_EQ(label.leftExtent, kHalfCell + 7) << c.what;
        EXPECT_EQ(label.rightExtent, 2 * kHalfCell + 7) << c.what;
        EXPECT_TRUE(tile_->roadNumbersDone_);
    }
}

TEST_F(RoadNumberTest, TheHeightAtTheSpotIsInterpolatedAlongTheSegment) {
    // Heights ride in z times 65536.  A segment running more across than up
    // is interpolated by x, else by y.
    struct Case {
        const char* what;
        Point from, to;
        std::int16_t h0, h1;
    };
    const Case cases[] = {
        {"level", {20, 100}, {180, 100}, 40, 40},
        {"across, climbing", {20, 100}, {180, 110}, 0, 160},
        {"up, falling", {100, 40}, {110, 360}, 320, 0},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        const Point a = at(*tile_, c.from.x, c.from.y);
        const Point b = at(*tile_, c.to.x, c.to.y);
        const Point points[] = {a, b};
        const std::int16_t heights[] = {c.h0, c.h1};
        chains_.push_back(std::make_unique<StreetChainSet>(0, u"road"));
        chains_.back()->addPolyline(points, 2, 32768, 256, 1, 1, heights);
        addRoad(*tile_,
                os::String(u"\x02"
                           u"12"),
                chains_.back().get());
        tile_->placeRoadNumbers(openFrame());
        const RoadNumberLabel& label = *tile_->roadNumbers_[0];
        ASSERT_TRUE(label.flags & RoadNumberLabel::kPlaced) << c.what;
        const bool byX = std::abs(c.to.y - c.from.y) < std::abs(c.to.x - c.from.x);
        const double f = byX ? double(label.x - c.from.x) / (c.to.x - c.from.x)
                             : double(label.y - c.from.y) / (c.to.y - c.from.y);
        EXPECT_NEAR(label.z / 65536.0, c.h0 + (c.h1 - c.h0) * f, 0.01) << c.what;
    }
}

TEST_F(RoadNumberTest, WhenTheWidestLayoutDoesNotFitThePrefixAndSuffixGoBeforeAnyNumber) {
    const std::int32_t w = tile_->pixelWidth();
    struct Case {
        const char* what;
        const char16_t* name;
        std::vector<Point> road;
        bool placed;
        bool affixes;
        std::int32_t shown;
    };
    const Case cases[] = {
        {"room for everything",
         u"Route\x1B\x02"
         u"12\x05"
         u"7",
         {{0, 100}, {w - 1, 100}},
         true,
         true,
         2},
        // Near the west edge there is no room for a prefix of 35 pixels.
        {"the prefix does not fit",
         u"Route\x1B\x02"
         u"12",
         {{0, 100}, {20, 100}},
         true,
         false,
         1},
        // Near the east edge a second shield does not fit, even without
        // the suffix.
        {"the second number does not fit",
         u"\x02"
         u"12\x05"
         u"7\x1C"
         u"Nord",
         {{w - 20, 100}, {w - 1, 100}},
         true,
         false,
         1},
        {"not even one number",
         u"\x02"
         u"12",
         {{0, 100}, {4, 100}},
         false,
         false,
         0},
    };
    for (const Case& c : cases) {
        tile_ = makeTile();
        StreetChainSet& chains = road(c.road);
        addRoad(*tile_, os::String(c.name), &chains);
        tile_->placeRoadNumbers(openFrame());
        const RoadNumberLabel& label = *tile_->roadNumbers_[0];
        EXPECT_EQ((label.flags & RoadNumberLabel::kPlaced) != 0, c.placed) << c.what;
        if (!c.placed) continue;
        EXPECT_EQ((label.flags & RoadNumberLabel::kAffixesShown) != 0, c.affixes) << c.what;
        EXPECT_EQ(label.shownCount, c.shown) << c.what;
        const RoadNumberExtents e = roadNumberExtents(label, c.shown, c.affixes, kHalfCell);
        EXPECT_EQ(label.leftExtent, e.left) << c.what;
        EXPECT_EQ(label.rightExtent, e.right) << c.what;
        EXPECT_GE(label.x - label.leftExtent, 0) << c.what;
        EXPECT_LT(label.x + label.rightExtent, w) << c.what;
    }
}

TEST_F(RoadNumberTest, TheSameNumberInANeighbourKeepsThisTilesCopyAway) {
    // The road runs along row 100 through the east part of this tile into
    // its eastern neighbour, where the same number stands 50 pixels past the
    // shared edge.  It starts 40 pixels short of the square kept free around
    // that spot, so that the middle of its part in this tile lies inside the
    // square and the walk towards its start leaves it.
    const std::int32_t w = tile_->pixelWidth();
    struct Case {
        const char* what;
        std::int32_t neighbourEntry;
        bool neighbourDone;
        std::int32_t neighbourKey;
        std::int32_t scale;
        bool keptAway;
    };
    const Case cases[] = {
        {"east neighbour with the same road", 5, true, 1, 1, true},
        {"at scale 2 the clearance doubles", 5, true, 1, 2, true},
        {"the neighbour's stage has not run", 5, false, 1, 1, false},
        {"another road there", 5, true, 2, 1, false},
    };
    for (const Case& c : cases) {
        owner_.scale = c.scale;
        tile_ = makeTile();
        std::unique_ptr<LabelTile> east = makeTile(false, 1, 0);
        StreetChainSet& chains = road({{w + 50 - 100 * c.scale - 40, 100}, {w + 100, 100}});
        addRoad(*tile_,
                os::String(u"\x02"
                           u"12"),
                &chains, 1);
        addRoad(*east,
                os::String(u"\x02"
                           u"12"),
                &chains, c.neighbourKey);
        RoadNumberLabel& theirs = *east->roadNumbers_[0];
        theirs.flags = RoadNumberLabel::kPlaced;
        theirs.x = 50;
        theirs.y = 100;
        east->roadNumbersDone_ = c.neighbourDone;
        tile_->neighbours_[c.neighbourEntry].tile = east.get();

        tile_->placeRoadNumbers(openFrame());
        const RoadNumberLabel& ours = *tile_->roadNumbers_[0];
        ASSERT_TRUE(ours.flags & RoadNumberLabel::kPlaced) << c.what;
        // The square of 100 x scale pixels around the neighbour's spot,
        // counted in whole cells.
        const std::int32_t firstExcluded = (w + 50 - 100 * c.scale) / 8;
        EXPECT_EQ(ours.x / 8 < firstExcluded, c.keptAway) << c.what << " at x " << ours.x;
    }
    owner_.scale = 1;
}

TEST_F(RoadNumberTest, ShieldsAreFilledInTheColoursOfTheirKindBesideThePlainPrefixAndSuffix) {
    const Point m = middle(*tile_);
    StreetChainSet& chains = road({{m.x - 100, m.y}, {m.x + 100, m.y}});
    addRoad(*tile_,
            os::String(u"N\x1B\x02"
                       u"12\x03"
                       u"7\x1C"
                       u"S"),
            &chains);
    MapRenderContext& frame = openFrame();
    tile_->placeRoadNumbers(frame);
    const RoadNumberLabel& label = *tile_->roadNumbers_[0];
    ASSERT_TRUE(label.flags & RoadNumberLabel::kAffixesShown);
    ScreenLabelSet set;
    set.reset(ScreenLabelSet::kModeFull);
    target().clear();
    tile_->drawRoadNumbers(frame, set);

    const Point s = tile_->pixelToScreen3(label.x, label.y, label.z, frame.view());
    const std::int32_t left = s.x - (label.leftExtent << 16);
    const std::int32_t top = s.y - (9 << 16);
    const std::int32_t bottom = s.y + (9 << 16);
    auto x = [&](std::int32_t pixels) { return left + (pixels << 16); };
    using Call = RecordingLabelTarget::Call;
    struct Expected {
        Call call;
        std::string text;
        // Item or text box, pixels from the label's left end.
        std::int32_t x0, x1;
        std::uint32_t colour;
        std::uint32_t shadow;
    };
    // Prefix "N": 7 + 4 wide.  Shield "12" (kind 2: words 24 and 25): 14 + 8
    // wide, then a gap of 4.  Shield "7" (kind 3: words 26 and 27): 7 + 8.
    // Suffix "S": 7 + 4.  Texts start half a cell into their item.
    const Expected expected[] = {
        {Call::Text, "N", 4, 11, kLook.colour, kLook.shadow},
        {Call::Box, "", 11, 33, 0xFF000019u, 0},
        {Call::Text, "12", 15, 33, 0xFF000018u, 0},
        {Call::Box, "", 37, 52, 0xFF00001Bu, 0},
        {Call::Text, "7", 41, 52, 0xFF00001Au, 0},
        {Call::Text, "S", 60, 67, kLook.colour, kLook.shadow},
    };
    const std::vector<RecordingLabelTarget::Record>& records = target().records();
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordingLabelTarget::Record& r = records[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.call, e.call) << i;
        EXPECT_EQ(r.box, Rect(x(e.x0), top, x(e.x1), bottom)) << i;
        if (e.call == Call::Box) {
            EXPECT_EQ(r.fill, e.colour) << i;
            EXPECT_EQ(r.frame, kShieldFrameColour) << i;
        } else {
            EXPECT_EQ(r.text, e.text) << i;
            EXPECT_EQ(r.look.font, LabelTile::kUserPointFont) << i;
            EXPECT_EQ(r.look.colour, e.colour) << i;
            EXPECT_EQ(r.look.shadow, e.shadow) << i;
            EXPECT_EQ(r.alignment, 0x104) << i;
        }
    }

    // Refused on the screen: nothing drawn, and hidden for the next frame.
    set.reset(ScreenLabelSet::kModeFull);
    set.placeRect(Rect(x(0), top, x(20), bottom), false, 0, nullptr);
    target().clear();
    tile_->drawRoadNumbers(frame, set);
    EXPECT_TRUE(target().records().empty());
    EXPECT_TRUE(label.flags & RoadNumberLabel::kHidden);
}

TEST(RoadNumberLayout, ShieldColoursByKind) {
    struct Case {
        std::int32_t kind;
        std::int32_t text;
        std::int32_t fill;
    };
    const Case cases[] = {{1, 22, 23}, {4, 22, 23}, {0, 22, 23}, {7, 22, 23},
                          {2, 24, 25}, {5, 24, 25}, {3, 26, 27}, {6, 26, 27}};
    for (const Case& c : cases) {
        const ShieldColourWords w = shieldColourWords(c.kind);
        EXPECT_EQ(w.text, c.text) << c.kind;
        EXPECT_EQ(w.fill, c.fill) << c.kind;
    }
}

}  // namespace

}  // namespace render
