#include "map/decode/MapSearchFilter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "map/testing/TypeCodeRanges.h"

namespace map {
namespace {

constexpr float kMetres = 1000.0f;
// 60 degrees north: a longitude unit there is half as long as at the equator.
constexpr std::int32_t kSixtyNorth = 0x20000000 / 3 * 2;

MapSearchFilter filterAt(const os::Point& center, const os::String& name = os::String()) {
    return MapSearchFilter(center, kMetres, testing::typeCodes({{0, 0x2A00, 0x2A10}, {1, 0x0100, 0x0200}}),
                           name);
}

TEST(MapSearchFilterTest, RectangleAndRadiusFollowTheLatitude) {
    const std::int32_t h = os::geo::metresToUnits(kMetres);
    const MapSearchFilter equator = filterAt({1000000, 0});
    EXPECT_EQ(equator.radius(), h);
    EXPECT_EQ(equator.distanceLimit(), std::int64_t{h} * h);
    EXPECT_EQ(equator.box(), os::Rect(1000000 - h, -h, 1000000 + h, h));

    const MapSearchFilter north = filterAt({0, kSixtyNorth});
    EXPECT_NEAR(north.cosine(), 0x4000, 2);
    // Twice as many longitude units for the same ground.
    EXPECT_NEAR(north.box().x1, 2 * h, 8);
    EXPECT_EQ(north.box().y1 - kSixtyNorth, h);
    EXPECT_EQ(north.point(), (os::Point{0, kSixtyNorth}));
}

TEST(MapSearchFilterTest, ContainsPointOnlyWithinTheCircle) {
    const std::int32_t h = os::geo::metresToUnits(kMetres);
    struct Case {
        std::int32_t latitude;
        // Offsets from the center in hundredths of h, x in ground length.
        std::int32_t dx;
        std::int32_t dy;
        bool inside;
    };
    const Case cases[] = {
        {0, 0, 0, true},
        {0, 100, 0, true},
        {0, 0, -100, true},
        {0, 101, 0, false},
        {0, 80, 80, false},
        {0, 70, 70, true},
        {kSixtyNorth, 95, 0, true},
        {kSixtyNorth, 80, 80, false},
        {kSixtyNorth, 0, 99, true},
        {kSixtyNorth, 105, 0, false},
    };
    for (const Case& c : cases) {
        const MapSearchFilter filter = filterAt({0, c.latitude});
        // Longitude units for the ground offset at this latitude.
        const std::int64_t units = std::int64_t{h} * c.dx / 100 * 0x8000 / filter.cosine();
        const os::Point p{static_cast<std::int32_t>(units), c.latitude + h * c.dy / 100};
        EXPECT_EQ(filter.containsPoint(p), c.inside) << c.latitude << " " << c.dx << "," << c.dy;
    }
}

TEST(MapSearchFilterTest, LinesTouchWhenASegmentComesWithinTheRadius) {
    const std::int32_t h = os::geo::metresToUnits(kMetres);
    const MapSearchFilter filter = filterAt({0, 0});
    // A line passing the center at 0.9 h, with its ends far outside the
    // rectangle: only the segment between them comes near.
    const os::Point passing[2] = {{-5 * h, h * 9 / 10}, {5 * h, h * 9 / 10}};
    const os::Rect passingBounds(-5 * h, h * 9 / 10, 5 * h, h * 9 / 10);
    EXPECT_TRUE(filter.touchesLine(passing, 2, passingBounds));
    // Inside the rectangle's corner, yet farther than the radius.
    const os::Point corner[3] = {{h * 8 / 10, h}, {h, h * 8 / 10}, {h * 2, h * 2}};
    os::Rect cornerBounds;
    cornerBounds.extendPoints(corner, 3);
    EXPECT_FALSE(filter.touchesLine(corner, 3, cornerBounds));
    // Near points but bounds that miss the rectangle: the bounds decide.
    EXPECT_FALSE(filter.touchesLine(passing, 2, os::Rect(3 * h, 3 * h, 4 * h, 4 * h)));
    // One point makes no segment.
    const os::Point single[1] = {{0, 0}};
    EXPECT_FALSE(filter.touchesLine(single, 1, os::Rect(0, 0, 0, 0)));
}

TEST(MapSearchFilterTest, AreasTouchWhenHoldingTheCenterOrComingNear) {
    const std::int32_t h = os::geo::metresToUnits(kMetres);
    const MapSearchFilter filter = filterAt({0, 0});
    const std::uint16_t indices[3] = {0, 1, 2};
    // A large triangle around the center: distance 0.
    const os::Point around[3] = {{-9 * h, -9 * h}, {9 * h, -9 * h}, {0, 9 * h}};
    os::Rect aroundBounds;
    aroundBounds.extendPoints(around, 3);
    EXPECT_TRUE(filter.touchesArea(around, 3, indices, 3, aroundBounds));
    // Beside the center: its nearest edge at 0.5 h, then at 1.5 h.
    const os::Point nearBy[3] = {{h / 2, -h}, {3 * h, -h}, {h / 2, h}};
    os::Rect nearBounds;
    nearBounds.extendPoints(nearBy, 3);
    EXPECT_TRUE(filter.touchesArea(nearBy, 3, indices, 3, nearBounds));
    const os::Point farOff[3] = {{h * 3 / 2, -h}, {3 * h, -h}, {h * 3 / 2, h}};
    os::Rect farBounds;
    farBounds.extendPoints(farOff, 3);
    EXPECT_FALSE(filter.touchesArea(farOff, 3, indices, 3, farBounds));
    // No triangle at all.
    EXPECT_FALSE(filter.touchesArea(around, 2, nullptr, 0, aroundBounds));
}

TEST(MapSearchFilterTest, NamesAndTypes) {
    const MapSearchFilter any = filterAt({0, 0});
    EXPECT_TRUE(any.nameMatches(os::String(u"Mill Lane")));
    EXPECT_TRUE(any.nameMatches(os::String()));

    const MapSearchFilter named = filterAt({0, 0}, os::String(u"Mill Lane"));
    EXPECT_TRUE(named.nameMatches(os::String(u"Mill Lane")));
    EXPECT_FALSE(named.nameMatches(os::String(u"Mill Lan")));
    EXPECT_FALSE(named.nameMatches(os::String(u"mill lane")));
    EXPECT_FALSE(named.nameMatches(os::String()));

    EXPECT_TRUE(named.hasKind(0));
    EXPECT_TRUE(named.hasKind(1));
    EXPECT_FALSE(named.hasKind(2));
    EXPECT_TRUE(named.containsType(0, 0x2A05));
    EXPECT_FALSE(named.containsType(0, 0x2B00));
    EXPECT_TRUE(named.containsType(1, 0x01FF));
    EXPECT_FALSE(named.containsType(1, 0x0200));
}

}  // namespace
}  // namespace map
