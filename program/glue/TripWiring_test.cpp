#include "program/glue/TripWiring.h"

#include <gtest/gtest.h>

#include "base/text/Encoding.h"
#include "base/text/Units.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/testing/FakeCardServices.h"
#include "settings/Settings.h"

namespace program {
namespace {

// About one metre in map units on the equator.
constexpr std::int32_t kMetre = 54;

map::ObjectInfo placeAt(const char16_t* name, std::int32_t metresEast) {
    map::ObjectInfo object;
    object.name = os::String(name);
    object.position = os::Point{metresEast * kMetre, 0};
    return object;
}

class TripPlaceNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        savedOrder_ = s.OptionPA_StreetAddressFormat.get();
        s.OptionPA_StreetAddressFormat.set(1);
    }
    void TearDown() override { settings::Settings::instance().OptionPA_StreetAddressFormat.set(savedOrder_); }

    screens::testing::FakeCardMap map;
    ProgramTripPlaceNames names;

private:
    std::int32_t savedOrder_ = 0;
};

// The nearest object with a name within the distance names the trip end:
// an unnamed one nearer and a named one too far do not count.
TEST_F(TripPlaceNamesTest, TheNearestNamedObjectWithinTheDistanceWins) {
    map.add(placeAt(u"", 10));
    map::ObjectInfo bakery = placeAt(u"Bakery", 300);
    bakery.street = os::String(u"Main Street");
    bakery.houseNumber = os::String(u"12");
    bakery.place = os::String(u"Oldtown");
    map.add(bakery);
    map::ObjectInfo farther = placeAt(u"Mill", 600);
    farther.place = os::String(u"Newtown");
    map.add(farther);
    map.add(placeAt(u"Tower", 2000));

    tracks::TripPlace place;
    ASSERT_TRUE(names.nearestPlace({0, 0}, 1000.0f, 0x3c, place));
    EXPECT_EQ(os::toUtf8String(place.place), "Oldtown");
    EXPECT_EQ(os::toUtf8String(place.namePair), "Main Street, 12");
    EXPECT_EQ(os::toUtf8String(place.address), "Main Street, 12, Oldtown");

    EXPECT_FALSE(names.nearestPlace({0, 0}, 200.0f, 0x3c, place)) << "nothing named within 200 m";
    EXPECT_TRUE(place.address.isEmpty());
    map.present = false;
    EXPECT_FALSE(names.nearestPlace({0, 0}, 1000.0f, 0x3c, place)) << "no map, no name";
}

// A point nothing describes is named by its coordinates in the user's format.
TEST_F(TripPlaceNamesTest, APointWithoutMapIsNamedByItsCoordinates) {
    map.present = false;
    const os::Point point{5965232 * 13, 5965232 * 52};
    os::String coordinates;
    os::Units::formatPoint(coordinates, point, settings::Settings::instance().OptionPositionFormat.get());
    ASSERT_FALSE(coordinates.isEmpty());
    EXPECT_EQ(os::toUtf8String(names.describe(point)), os::toUtf8String(coordinates));
}

}  // namespace
}  // namespace program
