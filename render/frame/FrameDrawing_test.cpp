// The small drawing pieces beside the frame: point labels and their online
// source, the waypoint symbols, the circle walk, the globe's rim and the sky
// and haze of the tilted view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/geometry/LineStepper.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/testing/TestMap.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/GlobeRim.h"
#include "render/frame/PointLabel.h"
#include "render/frame/SkyPainter.h"
#include "render/frame/WaypointSymbols.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::SkinnedFrame;

// Copies by length rather than up to a terminator, so a comparison sees the whole string.
std::u16string text(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Pins the table from both sides: the valid numbers 0 to 222 give their names, and a number past
// them leaves the caller's string alone.
TEST(WaypointSymbols, TheTableHolds223NamesByNumber) {
    EXPECT_EQ(waypointSymbolCount(), 223u);
    struct Case {
        std::uint32_t index;
        const char16_t* name;
    };
    // The numbers sit where one run of names meets the next, so an entry added or dropped inside a
    // run shows at its end. The digits 0 to 9, for instance, fill 188 to 217, which is 30 entries.
    for (const Case c :
         {Case{0, u"Anchor"}, Case{18, u"Waypoint"}, Case{175, u"Square, Blue"}, Case{176, u"Letter A, Red"},
          Case{187, u"Letter D, Blue"}, Case{188, u"Number 0, Red"}, Case{217, u"Number 9, Blue"},
          Case{218, u"Triangle, Blue"}, Case{220, u"Triangle, Red"}, Case{221, u"Home"},
          Case{222, u"Work"}}) {
        os::String out;
        waypointSymbolName(c.index, out);
        EXPECT_EQ(text(out), c.name) << c.index;
    }
    // The first number past the end, its neighbour and the largest value, which would read as -1
    // if the bound were checked signed. The preset text tells an untouched string from an emptied
    // one.
    for (const std::uint32_t past : {223u, 224u, 0xFFFFFFFFu}) {
        os::String out(u"kept");
        waypointSymbolName(past, out);
        EXPECT_EQ(text(out), u"kept") << past;
    }
}

// The walk from init: the octant of the nearest points from the top, for
// an even and an odd diameter, and none for diameter 0 past the centre.
TEST(CircleStepperInit, WalksTheOctantFromTheTop) {
    using Points = std::vector<os::Point>;
    struct Case {
        std::int32_t diameter;
        Points octant;
    };
    const Case cases[] = {
        {20, Points{{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 7}}},
        {21, Points{{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 7}}},
        // Half of 0 is 0: the first step is already past the octant.
        {0, Points{}},
    };
    for (const Case& c : cases) {
        // Neither value is a possible result here, so the checks below show that init() writes
        // both coordinates through the pointers.
        std::int32_t x = 99, y = 99;
        os::CircleStepper walk{&x, &y, 0, 0, 0};
        walk.init(c.diameter);
        // One left of the top, because step() moves before the caller reads the point: the first
        // point seen then has x = 0.
        EXPECT_EQ(x, -1);
        EXPECT_EQ(y, c.diameter / 2);
        // Diameter 20 gives y 10, decision -10 and dy -20. Diameter 21 halves to 10 as well, so
        // both walk the same octant.
        EXPECT_EQ(walk.decision, -(c.diameter / 2));
        EXPECT_EQ(walk.dy, -2 * (c.diameter / 2));
        Points seen;
        while (walk.step()) seen.push_back(os::Point{x, y});
        EXPECT_EQ(seen, c.octant) << c.diameter;
    }
}

// Installs a service for the length of each test. The seam keeps only the address, so the
// destructor takes it out again while service_ still exists: a destructor's body runs before the
// members are destroyed.
class PointLabelRecord : public ::testing::Test {
protected:
    class Service final : public OnlinePoiService {
    public:
        void pointsIn(const os::Rect&, os::Vector<OnlinePoiCard>&) override {}
        // The one type this service calls online; any other code has to be refused whatever its
        // place and record.
        void addOnlinePoiTypes(map::ObjectTypeSet& out) const override { out.add(0, 0x2F01, 0); }
        // Compares addresses only, so a test makes a match by passing the same pointer as record
        // and as object.
        bool matches(const void* record, const void* object, const os::Point&, std::uint16_t) const override {
            return record == object;
        }
    };
    PointLabelRecord() { OnlinePoiService::install(&service_); }
    ~PointLabelRecord() override { OnlinePoiService::install(nullptr); }
    Service service_;
};

TEST_F(PointLabelRecord, TheRecordCarriesEveryField) {
    const PoiLabelSource source(this, os::Point{5, 6});
    // The arguments differ from one another wherever their types would let two be swapped
    // unnoticed, apart from the flags, which are all true. The label hands back the very address
    // of the source, so the source has to outlive it.
    const PointLabel label(0x2F01, os::String(u"icon"), os::Point{5, 6}, os::String(u"Name"), 77, 21, true, 3,
                           true, 40, &source, true);
    EXPECT_EQ(label.typeCode, 0x2F01);
    EXPECT_EQ(text(label.styleName), u"icon");
    EXPECT_EQ(text(label.labelText), u"Name");
    EXPECT_EQ(label.point, (os::Point{5, 6}));
    EXPECT_EQ(label.identifier, 77);
    EXPECT_EQ(label.precision, 21);
    EXPECT_EQ(label.showText, 1);
    EXPECT_EQ(label.moreObjects, 3);
    EXPECT_EQ(label.isOnline, 1);
    EXPECT_EQ(label.priority, 40);
    EXPECT_EQ(label.source(), &source);
    EXPECT_EQ(label.pending, 1);
}

// The same place: within 50 metres (edges included), of an online type,
// and the service's match.
TEST_F(PointLabelRecord, TheSourceMatchesObjectsAtItsPlaceOnly) {
    const os::Point at = testing::degrees(37.6, 55.75);
    const PoiLabelSource source(this, at);
    const os::Rect reach = source.reach();
    EXPECT_TRUE(reach.containsPoint(at));
    struct Case {
        os::Point point;
        std::uint16_t code;
        const void* object;
        bool same;
    };
    // Two accepted cases, the place itself and a corner of the reach, then refusals that each
    // break a single condition: one unit past the right edge, one unit before y0, a type the
    // service did not add, and an object that is not the record.
    const Case cases[] = {
        {at, 0x2F01, this, true},
        {os::Point{reach.x1, reach.y0}, 0x2F01, this, true},
        {os::Point{reach.x1 + 1, at.y}, 0x2F01, this, false},
        {os::Point{at.x, reach.y0 - 1}, 0x2F01, this, false},
        {at, 0x2F02, this, false},
        {at, 0x2F01, &source, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(source(c.point, c.object, c.code), c.same) << c.point.x << " " << c.code;
    // The same arguments as the first accepted case: with no service installed there is nobody to
    // confirm the match, so the answer turns to false.
    OnlinePoiService::install(nullptr);
    EXPECT_FALSE(source(at, this, 0x2F01));
}

// --- The globe's rim -------------------------------------------------------------------------

class GlobeRimTest : public ::testing::Test {
protected:
    static constexpr os::Point kSize{320, 240};

    // The globe seen from far away, its centre in the middle of the picture.
    static MapViewport globeView(float level) {
        MapViewport view;
        const testing::FixedUnits metric;
        view.setScreenRect(kSize, 0);
        view.setScale(kSize, metric, nullptr, level);
        view.setCenter(nullptr, testing::degrees(20.0, 10.0));
        return view;
    }

    testing::ProjectionScope projection_{ProjectionMode::kGlobeZoomedOut};
    map::testing::TestMap atlas_{map::MapFileLocation{}};
    graphics::Painter painter_{graphics::Argb32, kSize.x, kSize.y};
    // Kept between draws, so a test can see whether a second draw reuses the mask.
    RingMask ring_;
};

// Above level 20: black space around the disc and the atmosphere ring over
// its rim, the globe's own pixels inside left alone.
TEST_F(GlobeRimTest, TheRimSurroundsTheGlobe) {
    const MapViewport view = globeView(28);
    std::int32_t r = 0;
    ASSERT_TRUE(view.screenExceedsGlobe(kSize, &r));
    // The bounds keep the probes below meaningful. With r at most 139 the ring ends at 139 * 105 /
    // 100 = 145 pixels, while the picture's corner is 200 pixels from its centre, so the corner
    // must be space.
    ASSERT_GT(r, 60);
    ASSERT_LT(r, 140);
    const graphics::Color land = graphics::color::make(70, 140, 60);
    painter_.fillRect(os::Rect(0, 0, kSize.x, kSize.y), land);
    GlobeRim::draw(ring_, painter_, view, &atlas_);
    // Saved before the comparison, so the picture can be looked at even when it differs from the
    // golden.
    graphics::testing::saveForLooking(painter_, "globe_rim");
    EXPECT_EQ(graphics::testing::compareWithGolden(painter_, __FILE__, "globe_rim"), "");

    os::Point c;
    view.screenAnchor(c);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return graphics::testing::nativeAt(painter_, x, y);
    };
    // The mask drops the top byte, so only the colour channels are compared.
    EXPECT_EQ(at(0, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(at(c.x, c.y) & 0xFFFFFFu, land & 0xFFFFFFu);
    // Eight-fold: the ring's pixels mirror about the centre lines.
    for (std::int32_t k = 0; k < c.y - 1; ++k) {
        // The centre lies between two pixels, hence the -1 on one side: with c.x = 160, column 160
        // mirrors to 159. For an r of 100 and c.y = 120, row 69 mirrors to 170 in the next check.
        // The third check swaps right and up, the mirror about the diagonal.
        EXPECT_EQ(at(c.x + k, c.y - 1 - r / 2), at(c.x - 1 - k, c.y - 1 - r / 2)) << k;
        EXPECT_EQ(at(c.x + k, c.y - 1 - r / 2), at(c.x + k, c.y + r / 2)) << k;
        EXPECT_EQ(at(c.x + k, c.y - 1 - r / 2), at(c.x + r / 2, c.y - 1 - k)) << k;
    }
    // The mask of the same radii is kept.
    const std::uint8_t* kept = ring_.alpha.data();
    GlobeRim::draw(ring_, painter_, view, &atlas_);
    // A mask rebuilt in a new buffer would show as another address.
    EXPECT_EQ(ring_.alpha.data(), kept);
    EXPECT_EQ(ring_.middle, r);
    // Whole-number division rounds both radii down: an r of 90 gives 89 inside and 94 outside.
    EXPECT_EQ(ring_.inner, r * 99 / 100);
    EXPECT_EQ(ring_.outer, r * 105 / 100);
}

// Each case takes away one condition for the rim, and the picture must then keep its fill colour
// untouched.
TEST_F(GlobeRimTest, NoRimWithoutAGlobeAroundWhichToDrawIt) {
    const graphics::Color land = graphics::color::make(70, 140, 60);
    struct Case {
        const char* name;
        float level;
        std::int32_t projection;
        bool tilted;
        bool atlas;
    };
    const Case cases[] = {
        {"the globe covers the screen", 14, ProjectionMode::kGlobe, false, true},
        {"a flat view zoomed out", 28, 0, false, true},
        {"no atlas", 28, ProjectionMode::kGlobeZoomedOut, false, false},
        {"tilted", 28, ProjectionMode::kGlobeZoomedOut, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, and has to be set before the view is built under it.
        testing::ProjectionScope mode(c.projection);
        MapViewport view = globeView(c.level);
        if (c.tilted) view.tiltInUse = 60;
        // Filled anew each round, so that pixels drawn in one case cannot spoil the next.
        painter_.fillRect(os::Rect(0, 0, kSize.x, kSize.y), land);
        GlobeRim::draw(ring_, painter_, view, c.atlas ? &atlas_ : nullptr);
        // Two opposite corners, where the black space would show first, and the centre.
        for (const os::Point p : {os::Point{0, 0}, os::Point{319, 239}, os::Point{160, 120}})
            EXPECT_EQ(graphics::testing::nativeAt(painter_, p.x, p.y), land) << p.x << " " << p.y;
    }
}

// --- Sky and haze ---------------------------------------------------------------------------------

class SkyTest : public ::testing::Test {
protected:
    SkyTest() : frame_(builder_.colour(0, graphics::color::make(30, 40, 90))) {}

    // The bitmaps of the variant drawn over a ground colour, the far row at
    // 30 and the fit-top row at 70.
    void drawSky(std::uint8_t variant) {
        std::unique_ptr<graphics::Painter> sky, haze;
        graphics::Color above = 0;
        // The bitmaps start null and the colour 0, so a build that sets nothing fails the checks
        // below. The colour above goes on to draw(), which needs it for the rows over the sky
        // bitmap.
        SkyPainter::build(sky, haze, above, graphics::Argb32, SkinnedFrame::kSize.x, *frame_.skin, variant);
        ASSERT_NE(sky, nullptr);
        ASSERT_NE(haze, nullptr);
        EXPECT_EQ(above, variant ? graphics::color::make(100, 150, 214) : graphics::color::make(16, 24, 66));
        MapViewport view = SkinnedFrame::halfView();
        view.farRow = 50;
        view.fitTopRow = 90;
        // The ground goes down first because sky and haze are drawn over it; its colour is neither
        // of the two colours above the sky, so an untouched pixel can be told apart.
        frame_.painter.fillRect(os::Rect(0, 0, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y),
                                graphics::color::make(120, 160, 100));
        SkyPainter::draw(frame_.painter, sky.get(), haze.get(), above, view);
    }

    // Must stay declared before frame_: members are built in this order, and frame_ is made from
    // the builder.
    testing::SkinDataBuilder builder_;
    SkinnedFrame frame_;
};

TEST_F(SkyTest, TheDaySkyAndHaze) {
    drawSky(1);
    graphics::testing::saveForLooking(frame_.painter, "sky_day");
    EXPECT_EQ(graphics::testing::compareWithGolden(frame_.painter, __FILE__, "sky_day"), "");
    // Above the sky bitmap the colour above; at the far row the bitmap's
    // last row; below the haze the ground untouched.
    EXPECT_EQ(graphics::testing::nativeAt(frame_.painter, 5, 5), graphics::color::make(100, 150, 214));
    EXPECT_EQ(graphics::testing::nativeAt(frame_.painter, 5, 15), graphics::color::make(100, 150, 214));
    EXPECT_EQ(graphics::testing::nativeAt(frame_.painter, 5, 100), graphics::color::make(120, 160, 100));
}

TEST_F(SkyTest, TheNightSkyAndHaze) {
    drawSky(0);
    graphics::testing::saveForLooking(frame_.painter, "sky_night");
    EXPECT_EQ(graphics::testing::compareWithGolden(frame_.painter, __FILE__, "sky_night"), "");
    // Variant 0 has its own colour above the sky; the rest of the night picture is left to the
    // golden.
    EXPECT_EQ(graphics::testing::nativeAt(frame_.painter, 5, 5), graphics::color::make(16, 24, 66));
}

// The bitmaps are LogPixel x 35 rows high, as wide as the screen; none for
// a LogPixel of 0.
TEST(SkyBitmaps, GrowWithTheSkinsPixelFactor) {
    // Factor 1 gives 35 rows and factor 2 gives 70; factor 0 would give bitmaps without rows, so
    // none are made.
    for (const std::uint32_t logPixel : {0u, 1u, 2u}) {
        testing::SkinDataBuilder builder;
        builder.general(0, logPixel);
        SkinnedFrame frame(builder);
        for (const std::uint8_t variant : {std::uint8_t{0}, std::uint8_t{1}}) {
            std::unique_ptr<graphics::Painter> sky, haze;
            graphics::Color above = 0;
            // The width and format differ from those drawSky() passes, which shows that the
            // bitmaps follow the arguments.
            SkyPainter::build(sky, haze, above, graphics::Rgb565, 200, *frame.skin, variant);
            if (logPixel == 0) {
                EXPECT_EQ(sky, nullptr);
                EXPECT_EQ(haze, nullptr);
                continue;
            }
            ASSERT_NE(sky, nullptr);
            ASSERT_NE(haze, nullptr);
            EXPECT_EQ(sky->height(), static_cast<std::int32_t>(35 * logPixel));
            EXPECT_EQ(haze->height(), static_cast<std::int32_t>(35 * logPixel));
            EXPECT_EQ(sky->width(), 200);
            EXPECT_EQ(sky->format(), graphics::Rgb565);
        }
    }
}

}  // namespace
}  // namespace render
