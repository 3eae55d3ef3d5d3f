// The map screen's place names for the friends service: the nearest named
// place comes from the open map within the radius asked, the object name
// from the map window, and neither answers without its source.
#include "screens/friends/MapPlaceNames.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/testing/FakeCardServices.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using os::testing::toUtf8;

os::Point metresEast(float east) { return {os::geo::metresToUnits(east), 0}; }

map::ObjectInfo addressedAt(const char16_t* street, const char16_t* house, float east) {
    map::ObjectInfo o;
    o.kind = 0;
    o.typeCode = 0x2B01;
    o.name = os::String(u"Inn");
    o.address = os::String(u"Lane County");
    o.street = os::String(street);
    o.houseNumber = os::String(house);
    o.position = metresEast(east);
    return o;
}

// Names every point it is asked about, and keeps the points.
class NamingWindow final : public app::testing::QuietMapWindow {
public:
    bool exists() override { return present; }
    os::String describePoint(os::Point position) override {
        asked.push_back(position);
        return os::String(u"Main Street 4");
    }
    bool present = true;
    std::vector<os::Point> asked;
};

class MapPlaceNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    }
    void TearDown() override { app::testing::dropSettings(); }

    testing::FakeCardMap map;
    MapPlaceNames names;
};

TEST_F(MapPlaceNamesTest, TheNearestPlaceIsLookedForWithinTheRadiusAsked) {
    map.add(addressedAt(u"Mill Lane", u"7", 300));
    EXPECT_TRUE(names.placeNameNear({0, 0}, 100.0f).isEmpty()) << "300 m off is beyond 100 m";
    EXPECT_EQ(toUtf8(names.placeNameNear({0, 0}, 500.0f)), "Mill Lane, 7, Lane County");
    ASSERT_EQ(map.asked.size(), 2u);
    EXPECT_EQ(map.asked[0].query.radius, 100.0f);
    EXPECT_EQ(map.asked[1].query.radius, 500.0f);

    map.present = false;
    EXPECT_TRUE(names.placeNameNear({0, 0}, 500.0f).isEmpty()) << "no map, no name";
}

TEST_F(MapPlaceNamesTest, TheObjectNameComesFromTheMapWindowWhileItExists) {
    const os::Point at = metresEast(40);
    EXPECT_TRUE(names.objectNameAt(at).isEmpty()) << "no application";

    app::testing::QuietApplication application;
    EXPECT_TRUE(names.objectNameAt(at).isEmpty()) << "no map window";
    NamingWindow window;
    application.setMapWindow(&window);
    EXPECT_EQ(toUtf8(names.objectNameAt(at)), "Main Street 4");
    ASSERT_EQ(window.asked.size(), 1u);
    EXPECT_EQ(window.asked[0], at);
    window.present = false;
    EXPECT_TRUE(names.objectNameAt(at).isEmpty()) << "a window that is gone is not asked";
    EXPECT_EQ(window.asked.size(), 1u);
    application.setMapWindow(nullptr);
}

}  // namespace
}  // namespace screens
