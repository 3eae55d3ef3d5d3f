// The skin object built from the default package, day and night, as the
// program builds it: every font, style, brush and 3D object it names loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/streams/Stream.h"
#include "base/testing/TempDeviceRoot.h"
#include "render/draw/BrushStrip.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "skin/skinfile/SkinFileParser.h"
#include "skin/testing/DefaultSkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"

namespace render {
namespace {

// Writes the default skin package into a temporary device folder, builds a Skin from its day or
// night variant, and compares the skin's answers with the records the parser produced. The test
// parameter is true for night. Each test parses the skin file twice: into a local record that
// stays whole for comparison, and through build into the fixture's record, which the skin empties.
// The skin only borrows its provider, so it lives as a local of the test body while the fixture
// holds the package.
class DefaultPackageSkin : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string bytes = read.str();
        // A file that cannot be opened also ends up here as an empty string. A fatal failure in
        // SetUp keeps the test body from running without a package.
        ASSERT_FALSE(bytes.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
        root_.makeFolder("Program");
        skin::testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", bytes);
        package_ = os::RefPtr<skin::testing::DefaultSkinServices>::adopt(
            new skin::testing::DefaultSkinServices(u"\\Program\\Orvalis.ys2", {800, 480, 32}));
    }

    // The variant's skin file parsed and built, as the skin holder does.
    std::unique_ptr<Skin> build(bool night) {
        graphics::SkinProvider& provider = package_->resources();
        const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night));
        // ASSERT_NE needs a function returning void, so the failure is recorded here and the null
        // result stops the caller at its own ASSERT_NE.
        EXPECT_NE(file, nullptr);
        if (!file) return nullptr;
        skin::SkinFileParser(*file, provider.poiNumbers()).parseInto(data_);
        return std::make_unique<Skin>(provider, data_);
    }

    // Declared before package_ and so destroyed after it: the package is released while the device
    // root still exists.
    os::testing::TempDeviceRoot root_;
    os::RefPtr<skin::testing::DefaultSkinServices> package_;
    graphics::SkinData data_;
};

// Sets level and scale to the same number, so 16 gives level 16 and scale 16.0; the rest stays as
// MapViewport constructs it.
MapViewport viewAt(std::uint32_t level) {
    MapViewport view;
    view.level = level;
    view.scale = static_cast<float>(level);
    return view;
}

TEST_P(DefaultPackageSkin, EveryFontStyleAndObjectLoads) {
    const bool night = GetParam();
    // The records are kept aside: the skin takes the parse result over.
    graphics::SkinProvider& provider = package_->resources();
    graphics::SkinData parsed;
    {
        const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night));
        ASSERT_NE(file, nullptr);
        skin::SkinFileParser(*file, provider.poiNumbers()).parseInto(parsed);
    }
    const os::Vector<graphics::PolygonStyle> polygons = parsed.polygons;
    const os::Vector<graphics::PolylineStyle> polylines = parsed.polylines;
    const os::Vector<graphics::PointStyle> points = parsed.points;
    const os::Vector<graphics::PointStyle> brands = parsed.brandPoints;
    const os::Vector<os::String> brandNames = parsed.brandNames;
    const std::uint32_t fontRecords = parsed.fonts.size();
    auto skin = build(night);
    ASSERT_NE(skin, nullptr);

    ASSERT_EQ(skin->fontCount(), fontRecords);
    for (std::uint32_t id = 0; id < skin->fontCount(); ++id)
        EXPECT_NE(skin->font(static_cast<std::int32_t>(id)), nullptr) << id;
    EXPECT_GT(skin->defaultFontMetric(), 0);
    EXPECT_EQ(skin->modelCount(), Skin::kModelCount);
    ASSERT_NE(skin->brushes(), nullptr);
    EXPECT_GT(skin->fogSteps().size(), 0u);
    EXPECT_GT(skin->buildingOpacitySteps().size(), 0u);
    EXPECT_GE(skin->logPixel(), 1);
    // 800 x 480 is a landscape screen.
    EXPECT_EQ(skin->levelStep(7).l[0], 12);
    EXPECT_EQ(skin->levelStep(6).l[0], 11);

    // Every area type has its band at every level, brushes included.
    ASSERT_GT(polygons.size(), 0u);
    for (std::uint32_t level : {2u, 9u, 16u, 22u}) {
        const MapViewport view = viewAt(level);
        for (const graphics::PolygonStyle& r : polygons) {
            // The max lets a record whose typeEnd lies below its typeBegin still cover its first
            // type: 75 and 0 give the single pass t = 75, while 10 and 12 give 10, 11 and 12.
            for (std::uint32_t t = r.typeBegin; t <= std::max<std::uint32_t>(r.typeBegin, r.typeEnd); ++t) {
                // Null also when the band's brush cannot be drawn, so this check covers the
                // brushes too.
                const PolygonStyleBand* band = skin->polygonBandForView(view, t);
                ASSERT_NE(band, nullptr) << "type " << t << " level " << level;
                if (band->pattern >= 0) {
                    EXPECT_EQ(band->fill.kind, graphics::FillPattern) << t;
                }
            }
        }
        for (const graphics::PolylineStyle& r : polylines) {
            // Only the first type and subtype of a record are asked for. The band is used up
            // within this pass because the next call may rewrite the slot behind it.
            const LineStyleBand* band = skin->objectStyle(view, r.typeBegin, r.subBegin);
            ASSERT_NE(band, nullptr) << "line type " << r.typeBegin;
            // A pen of style kPenNone draws nothing, so only the other styles must come out at
            // least one pixel wide.
            if (band->style1 != kPenNone) {
                EXPECT_GT(band->pen1.width, 0) << r.typeBegin;
            }
        }
        for (const graphics::PointStyle& r : points)
            EXPECT_NE(skin->pointStyle(r.type, os::String(), 255, 0, &view), nullptr) << "point " << r.type;
    }
    // Every brand record has its entry, under the name as the file writes it.
    for (const graphics::PointStyle& r : brands) {
        // For a brand record, group is the index of its name in brandNames.
        const os::String& asWritten = brandNames[static_cast<std::uint32_t>(r.group)];
        // Looks in the table directly because pointStyle upper-cases the brand first and could not
        // show that the name is kept as written.
        EXPECT_NE(skin->brandPointStyles()->find(NamedTypeKey{r.type, asWritten}), nullptr)
            << "brand of type " << r.type;
    }
}

// The position marker takes its fill and size from the "PosCursor" pen and
// its outlines and no-GPS fill from the colours named for it, as parsed.
TEST_P(DefaultPackageSkin, ThePositionMarkerIsTheSkinsPositionCursor) {
    const bool night = GetParam();
    graphics::SkinProvider& provider = package_->resources();
    graphics::SkinData parsed;
    {
        const std::unique_ptr<os::InputStream> file(provider.openSkinFile(!night));
        ASSERT_NE(file, nullptr);
        skin::SkinFileParser(*file, provider.poiNumbers()).parseInto(parsed);
    }
    // Guards the index below; a shorter pen list ends the test here.
    ASSERT_GT(parsed.routeStyles.size(), Skin::kPenPositionCursor);
    const graphics::RouteStyle cursor = parsed.routeStyles[Skin::kPenPositionCursor];
    auto skin = build(night);
    ASSERT_NE(skin, nullptr);
    const graphics::MarkerStyle marker = skin->marker();
    EXPECT_EQ(marker.fill, cursor.colour);
    EXPECT_EQ(marker.pixels, cursor.width.first);
    EXPECT_EQ(marker.mapLength, cursor.width.second);
    EXPECT_EQ(marker.mode, cursor.width.flags);
    EXPECT_GE(marker.pixels, 12) << "the arrow must be large enough to show its heading";
    const graphics::RouteStyleColours route = skin->routeStyle();
    EXPECT_EQ(route.markerOutline1, skin->colour(Skin::kColorPositionOutline1));
    EXPECT_EQ(route.markerOutline2, skin->colour(Skin::kColorPositionOutline2));
    EXPECT_EQ(route.missingFixFill, skin->colour(Skin::kColorPositionNoGps));
    EXPECT_NE(route.missingFixFill, marker.fill) << "a lost fix must look different";
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, DefaultPackageSkin, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes the last part of the test's name, so the two runs of each
                             // test can be told apart and filtered.
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace render
