// The default skin's day and night files read back by the skin file parser:
// every type the demo atlas draws has a style with zoom bands, the brands are
// keyed as the lookup finds them, and the palettes keep lines and labels
// apart from the land under them.
#include "tools/skinmaker/MapLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/frame/MapFrame.h"
#include "skin/skinfile/SkinNames.h"
#include "skin/testing/ParseOutcome.h"
#include "tools/demoatlas/DrawnTypes.h"

namespace skin::maker {
namespace {

using map::demo::DrawnKind;
using map::demo::DrawnType;

// Colours as the parser stores them: red in the low byte.
int luma(std::uint32_t c) {
    const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>((c >> 16) & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}
bool visible(std::uint32_t c) { return (c >> 24) != 0; }
int distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

class MapLookFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (std::int32_t n = 1; n <= kMapLookIconCount; ++n) icons_.pushBack(n);
        const skin::testing::Outcome outcome =
            skin::testing::parseText(defaultSkinFile(GetParam()), data_, icons_);
        ASSERT_EQ(outcome.kind, "") << std::string(outcome.message.begin(), outcome.message.end());
    }

    // The level bounds of the records that start at (type, subtype): the
    // bands of that style entry, in file order.
    std::vector<std::int32_t> polygonBands(std::uint16_t type) const {
        std::vector<std::int32_t> bounds;
        for (const graphics::PolygonStyle& s : data_.polygons)
            if (s.typeBegin == type) bounds.push_back(s.n2);
        return bounds;
    }
    std::vector<std::int32_t> polylineBands(std::uint16_t type, std::uint16_t subtype) const {
        std::vector<std::int32_t> bounds;
        for (const graphics::PolylineStyle& s : data_.polylines)
            if (s.typeBegin == type && s.subBegin == subtype) bounds.push_back(s.n);
        return bounds;
    }
    std::vector<std::int32_t> pointBands(std::uint16_t type) const {
        std::vector<std::int32_t> bounds;
        for (const graphics::PointStyle& s : data_.points)
            if (s.type == type || (s.rangeEnd != 0 && s.type <= type && type <= s.rangeEnd))
                bounds.push_back(s.n);
        return bounds;
    }
    std::uint32_t land() const {
        for (const graphics::PolygonStyle& s : data_.polygons)
            if (s.typeBegin == map::demo::kLandAreaType) return s.c1;
        ADD_FAILURE() << "no land style";
        return 0;
    }

    os::Vector<std::int32_t> icons_;
    graphics::SkinData data_;
};

// Two bands at least, in rising bounds, as the band choice expects them.
void expectZoomBands(const std::vector<std::int32_t>& bounds, const std::string& what) {
    EXPECT_GE(bounds.size(), 2u) << what;
    EXPECT_TRUE(std::is_sorted(bounds.begin(), bounds.end()) &&
                std::adjacent_find(bounds.begin(), bounds.end()) == bounds.end())
        << what;
}

TEST_P(MapLookFile, EveryTypeTheDemoAtlasDrawsHasZoomBands) {
    for (const DrawnType& t : map::demo::drawnTypes()) {
        const std::string what =
            "kind " + std::to_string(static_cast<int>(t.kind)) + " type " + std::to_string(t.code);
        switch (t.kind) {
        case DrawnKind::Area:
            // The land is one colour at every level.
            if (t.code == map::demo::kLandAreaType) {
                EXPECT_FALSE(polygonBands(t.code).empty()) << what;
            } else
                expectZoomBands(polygonBands(t.code), what);
            break;
        case DrawnKind::Line:
            // In the tilted view the subtype is the height row.
            for (std::uint16_t subtype = 0; subtype < 16; ++subtype)
                expectZoomBands(polylineBands(t.code, subtype), what + " subtype " + std::to_string(subtype));
            break;
        case DrawnKind::Point:
            expectZoomBands(pointBands(t.code), what);
            break;
        }
    }
}

// The trips the map shows are lines of the frame's track type: drawn, at
// every level, with a pen.
TEST_P(MapLookFile, TheTripsHaveALineAtEveryLevel) {
    std::vector<const graphics::PolylineStyle*> bands;
    for (const graphics::PolylineStyle& s : data_.polylines)
        if (s.typeBegin == render::MapFrame::kTrackType && s.subBegin == 0) bands.push_back(&s);
    ASSERT_FALSE(bands.empty());
    for (const graphics::PolylineStyle* s : bands) EXPECT_NE(s->pen, skin::kPenNone) << "bound " << s->n;
    EXPECT_GE(bands.back()->n, 29) << "the last band reaches every level";
}

// Every icon the file names outside the map and on it is a picture at its own
// size: a preferred width asks for a vector image of that width, which the
// package does not hold, and the icon would measure one pixel.
TEST_P(MapLookFile, NoSectionAsksForAnIconWidth) {
    const auto expectOwnSize = [](const graphics::IconDescription& icon, const std::string& what) {
        EXPECT_EQ(icon.widthA, 0) << what;
        EXPECT_EQ(icon.widthB, 0) << what;
    };
    expectOwnSize(data_.defaultPointIcon, "points' default icon");
    expectOwnSize(data_.interfacePoints, "interfacepoints");
    expectOwnSize(data_.interfacePolygons, "interfacepolygons");
    expectOwnSize(data_.interfacePolylines, "interfacepolylines");
    for (const graphics::InterfaceIcon& r : data_.interfaceIcons)
        expectOwnSize(r.icon, "interface_icons type " + std::to_string(r.type));
    ASSERT_GT(data_.interfaceBrandIcons.size(), 0u);
    for (const graphics::InterfaceBrandIcon& r : data_.interfaceBrandIcons) {
        expectOwnSize(r.icon, "interface_brand_points type " + std::to_string(r.type));
        EXPECT_GT(r.icon.iconA, 0) << "a brand's icon of its own";
        const os::String& brand = data_.interfaceBrandNames[static_cast<std::uint32_t>(r.brand)];
        // Keyed as the lookup finds the brands: upper case.
        for (std::uint32_t i = 0; i < brand.length(); ++i)
            EXPECT_FALSE(brand.c_str()[i] >= u'a' && brand.c_str()[i] <= u'z');
    }
    for (const os::Vector<graphics::PointStyle>* section :
         {&data_.points, &data_.brandPoints, &data_.starPoints})
        for (const graphics::PointStyle& s : *section)
            EXPECT_EQ(s.preferredWidth, 0) << "point type " << s.type;
}

TEST_P(MapLookFile, BrandKeysAreUpperCase) {
    ASSERT_GT(data_.brandNames.size(), 0u);
    for (const os::String& name : data_.brandNames) {
        ASSERT_GT(name.length(), 0u);
        const char16_t* c = name.c_str();
        for (std::uint32_t i = 0; i < name.length(); ++i)
            EXPECT_FALSE(c[i] >= u'a' && c[i] <= u'z') << "brand " << std::string(c, c + name.length());
    }
}

TEST_P(MapLookFile, LinesAndLabelsStandOutFromTheLand) {
    // The background: "BackgroundColor" near, "BackgroundColorMap" far out;
    // light by day, dark by night, and the land's style the same.
    const std::uint32_t grounds[] = {data_.colours[0], data_.colours[1]};
    for (std::uint32_t ground : grounds) EXPECT_EQ(luma(ground) > 128, !GetParam());
    EXPECT_EQ(luma(land()) > 128, !GetParam());
    constexpr int kContrast = 24;
    for (const graphics::PolylineStyle& s : data_.polylines) {
        if (s.pen == skin::kPenNone) continue;
        for (std::uint32_t ground : grounds) {
            const int line = std::abs(luma(s.t1) - luma(ground));
            const int edge = visible(s.outlineColour) ? std::abs(luma(s.outlineColour) - luma(ground)) : 0;
            EXPECT_GE(std::max(line, edge), kContrast) << "line type " << s.typeBegin << " bound " << s.n;
        }
        EXPECT_GE(std::abs(luma(s.c7) - luma(s.c8)), 128) << "label of line type " << s.typeBegin;
    }
    // Areas from the land they lie on; the far background only under the
    // bands that reach out to it (level 16).
    constexpr int kFarBackground = 16;
    constexpr int kAreaDistance = 30;
    for (const graphics::PolygonStyle& s : data_.polygons) {
        if (s.patternIndex == -2) continue;
        if (s.typeBegin != map::demo::kLandAreaType) {
            for (std::uint32_t ground : grounds) {
                if (ground == grounds[1] && s.n2 <= kFarBackground) continue;
                const int fill = distance(s.c1, ground);
                const int edge = visible(s.c2) ? distance(s.c2, ground) : 0;
                EXPECT_GE(std::max(fill, edge), kAreaDistance)
                    << "area type " << s.typeBegin << " bound " << s.n2;
            }
        }
        EXPECT_GE(s.patternIndex, -1) << s.typeBegin;
        // "brushes.png" holds 16 frames.
        EXPECT_LT(s.patternIndex, 16) << s.typeBegin;
        EXPECT_GE(std::abs(luma(s.c6) - luma(s.c7)), 128) << "label of area type " << s.typeBegin;
    }
    for (const graphics::PointStyle& s : data_.points)
        EXPECT_GE(std::abs(luma(s.c1) - luma(s.c2)), 128) << "label of point type " << s.type;
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, MapLookFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace skin::maker
