/*
 * Checks the routing record in two stages, then the vehicle tables it draws on. The first tests
 * need no application: they feed plain values to the mask, the comparison and the heading classes.
 * The fixture tests call fromSettings against a small application whose atlas, jam sources, fix
 * history and last position are fakes. Those fakes mostly read their answers through references or
 * pointers to values the test holds, so a table of cases can change them between snapshots without
 * building anything anew. Settings and the record clock are shared by the whole process, so tests
 * that change them put them back.
 */
#include "app/route/RouteOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/TrafficSource.h"
#include "app/route/Vehicles.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietTraffic.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"

namespace app {
namespace {

// Unsigned, so that bit(31) is well defined; n must stay within 0 to 31.
constexpr std::uint32_t bit(int n) { return 1u << n; }

TEST(RouteOptionsTest, FeatureMaskSetsOneVehicleOptionAndOptimizationBit) {
    // The first row in full: class 2 gives 0x004, optimisation 1 gives bit 9 or 0x200, and no
    // avoidance gives bit 10 or 0x400, together 0x604. In the row with two nines the flags count 2
    // + 4 = 6, hence bit 16.
    const struct Case {
        std::int32_t vehicle;
        std::int32_t optimization;
        std::int32_t o0, o1, o2, o3;
        std::uint32_t mask;
    } cases[] = {
        {2, 1, 0, 0, 0, 0, 0x604},
        {0, 0, 1, 1, 1, 1, bit(0) | bit(8) | bit(25)},
        // Each flag counts once, whatever its value; o0 is the lowest.
        {7, 0, 5, 0, 0, 0, bit(7) | bit(8) | bit(11)},
        {1, 0, 0, 0, 0, -3, bit(1) | bit(8) | bit(18)},
        {31, 1, 0, 9, 9, 0, bit(31) | bit(9) | bit(16)},
        // Optimisations 2 to 5 take the top four bits; 6 has none.
        {2, 2, 0, 0, 0, 0, bit(2) | bit(28) | bit(10)},
        {2, 5, 0, 0, 0, 0, bit(2) | bit(31) | bit(10)},
        {2, 6, 0, 0, 0, 0, bit(2) | bit(10)},
        // Classes of 32 and more have no bit; the class counts by its low
        // byte.
        {32, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {255, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {-1, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {0x102, 0, 0, 0, 0, 0, bit(2) | bit(8) | bit(10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteOptions::featureMask(c.vehicle, c.optimization, c.o0, c.o1, c.o2, c.o3), c.mask)
            << c.vehicle << " " << c.optimization << " " << c.o0 << c.o1 << c.o2 << c.o3;
    }
}

// Negative optimisations count below bit 8; those that would shift out of
// the word on either side give no bit and leave the others intact.
TEST(RouteOptionsTest, OptimizationsOutsideTheWordGiveNoBit) {
    // -1 lands on 8 - 1 = 7 and -8 on bit 0, the last one inside the word. 7 would need bit 33 and
    // 230 bit 256, which a shift count cut to five or eight bits would wrongly bring back into the
    // word. The two extremes of the type show that the sum itself does not overflow.
    const struct Case {
        std::int32_t optimization;
        std::uint32_t optimizationBit;
    } cases[] = {
        {-1, bit(7)}, {-8, bit(0)}, {-9, 0},  {-100, 0},      {INT32_MIN, 0},
        {7, 0},       {100, 0},     {230, 0}, {INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        // Class 3 and no avoidance give bits 3 and 10, which none of the expected optimisation
        // bits touches, so a stray bit cannot hide behind them.
        EXPECT_EQ(RouteOptions::featureMask(3, c.optimization, 0, 0, 0, 0),
                  bit(3) | bit(10) | c.optimizationBit)
            << c.optimization;
    }
}

// The avoid flags count in field order: toll roads lowest, ferries highest.
TEST(RouteOptionsTest, ARecordsMaskComesFromItsOwnFields) {
    RouteOptions options;
    EXPECT_EQ(options.featureMask(), bit(2) | bit(8) | bit(10));
    // Optimisation 3 gives 26 + 3 = 29; highways and ferries give 2 + 8 = 10, so bit 20.
    options.vehicleClass = 4;
    options.optimization = 3;
    options.avoidHighways = true;
    options.avoidFerries = true;
    EXPECT_EQ(options.featureMask(), bit(4) | bit(29) | bit(20));
    // Now the other two flags: toll roads and unpaved roads give 1 + 4 = 5, so bit 15. With both
    // pairs tested, swapping a flag of one pair with a flag of the other would change the mask.
    options.avoidHighways = false;
    options.avoidFerries = false;
    options.avoidTollRoads = true;
    options.avoidUnpavedRoads = true;
    EXPECT_EQ(options.featureMask(), bit(4) | bit(29) | bit(15));
}

// Has the signature of RouteOptions::Clock, so it can be installed as it is and called again for
// the expected time.
os::DateTime fixedNoon() { return os::DateTime::fromFields(2024, 5, 7, 12, 0, 0, 0, false); }

// The dimensions, load, zone and permits at their defaults: a record of no
// truck.
void expectNoTruckFields(const RouteOptions& options) {
    EXPECT_EQ(options.totalWeight, 0);
    EXPECT_EQ(options.axleWeight, 0);
    EXPECT_EQ(options.length, 0);
    EXPECT_EQ(options.width, 0);
    EXPECT_EQ(options.height, 0);
    EXPECT_EQ(options.loadFlags, 0u);
    EXPECT_EQ(options.environmentalZone, 0);
    EXPECT_EQ(options.permits.length(), 0u);
}

// Without an application nothing tells a heading: the defaults alone.
TEST(RouteOptionsTest, TheDefaultsAndTheTimeOfTheInstalledClock) {
    // The clock is needed only while the record is constructed, since the time is stored then; the
    // old one goes back before the first check can fail.
    const RouteOptions::Clock previous = RouteOptions::setClock(&fixedNoon);
    const RouteOptions options;
    RouteOptions::setClock(previous);
    EXPECT_EQ(os::DateTime::compare(options.time, fixedNoon()), 0);
    EXPECT_EQ(options.time.hour, 12);
    EXPECT_EQ(options.vehicleClass, 2);
    EXPECT_EQ(options.optimization, 0);
    EXPECT_EQ(options.extra, 0);
    EXPECT_TRUE(options.valueList.empty());
    EXPECT_FALSE(options.avoidTollRoads);
    EXPECT_FALSE(options.avoidHighways);
    EXPECT_FALSE(options.avoidUnpavedRoads);
    EXPECT_FALSE(options.avoidFerries);
    EXPECT_TRUE(options.useJams);
    EXPECT_FALSE(options.headingKnown);
    EXPECT_EQ(options.heading, 0.0f);
    expectNoTruckFields(options);
    EXPECT_EQ(options.avoidCountries.length(), 0u);

    // Without a clock of its own a record carries the system's local time.
    RouteOptions::setClock(nullptr);
    // The system time cannot be known beforehand, so only its validity and its being local are
    // checked.
    const RouteOptions now;
    EXPECT_TRUE(now.time.isValid());
    EXPECT_FALSE(now.time.utc);
    // previous still holds the clock from before the test, so the process is left as it was found.
    RouteOptions::setClock(previous);
}

TEST(RouteOptionsTest, EqualityIgnoresTimeAndTheReferencePathButNothingElse) {
    const RouteOptions::Clock previous = RouteOptions::setClock(&fixedNoon);
    const RouteOptions base;
    RouteOptions::setClock(previous);

    // Differs from base in exactly the two fields that the comparison skips. The cases below start
    // from this record, so an inequality there can only come from the field under test.
    RouteOptions later = base;
    later.time = os::DateTime::fromFields(2031, 1, 1, 0, 0, 0, 0, false);
    later.valueList = {4, 5, 6};
    EXPECT_TRUE(later == base);
    EXPECT_FALSE(later != base);

    // One entry for each field that operator== compares, each with a value other than the default.
    // A field newly added to the comparison needs its entry here, as nothing else would notice its
    // absence. The heading is changed while headingKnown is false, which shows that it counts even
    // then.
    const struct Case {
        const char* field;
        std::function<void(RouteOptions&)> change;
    } cases[] = {
        {"vehicleClass", [](RouteOptions& o) { o.vehicleClass = 7; }},
        {"optimization", [](RouteOptions& o) { o.optimization = 1; }},
        {"extra", [](RouteOptions& o) { o.extra = 2; }},
        {"avoidTollRoads", [](RouteOptions& o) { o.avoidTollRoads = true; }},
        {"avoidHighways", [](RouteOptions& o) { o.avoidHighways = true; }},
        {"avoidUnpavedRoads", [](RouteOptions& o) { o.avoidUnpavedRoads = true; }},
        {"avoidFerries", [](RouteOptions& o) { o.avoidFerries = true; }},
        {"useJams", [](RouteOptions& o) { o.useJams = false; }},
        {"headingKnown", [](RouteOptions& o) { o.headingKnown = true; }},
        {"heading", [](RouteOptions& o) { o.heading = 0.5f; }},
        {"totalWeight", [](RouteOptions& o) { o.totalWeight = 1; }},
        {"axleWeight", [](RouteOptions& o) { o.axleWeight = 1; }},
        {"length", [](RouteOptions& o) { o.length = 1; }},
        {"width", [](RouteOptions& o) { o.width = 1; }},
        {"height", [](RouteOptions& o) { o.height = 1; }},
        {"loadFlags", [](RouteOptions& o) { o.loadFlags = RouteOptions::kNotLaden; }},
        {"environmentalZone", [](RouteOptions& o) { o.environmentalZone = 4; }},
        {"permits", [](RouteOptions& o) { o.permits = os::String(u"B"); }},
        {"avoidCountries", [](RouteOptions& o) { o.avoidCountries = os::String(u"AT"); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the changes do not pile up.
        RouteOptions changed = later;
        c.change(changed);
        EXPECT_FALSE(changed == base) << c.field;
        // Checked apart from ==, although != is its negation, so that the two cannot drift apart.
        EXPECT_TRUE(changed != base) << c.field;
    }

    // Copies are deep: the copy's path goes its own way.
    RouteOptions copy = later;
    // later must still have its three ids and its empty permits after both changes to the copy.
    copy.valueList.push_back(7);
    copy.permits = os::String(u"C");
    EXPECT_EQ(later.valueList.size(), 3u);
    EXPECT_EQ(later.permits.length(), 0u);
}

// Points one degree of longitude or latitude away from the origin, in map
// units, in the given compass direction.
os::Point towards(float degrees) {
    const double unitsPerDegree = 5965232.355555556;
    // Compass angles run clockwise from north, so the sine gives the eastward part and the cosine
    // the northward one: 0 gives {0, 5965232} and 90 gives {5965232, 0}. The casts drop the
    // fraction.
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return os::Point{static_cast<std::int32_t>(std::sin(r) * unitsPerDegree),
                     static_cast<std::int32_t>(std::cos(r) * unitsPerDegree)};
}

TEST(RouteOptionsTest, HeadingClassComparesTheSegmentsBearingWithTheHeadingWithoutWrapping) {
    const os::Point origin{0, 0};
    // Checks the helper first, and stops the test if it fails: with wrong points the table below
    // would say nothing about headingClass.
    ASSERT_NEAR(os::geo::bearing(origin, towards(90.0f)), 90.0, 0.01);
    // The rows stay at least 5 degrees away from the limits of 30, 150, 210 and 330, so a slightly
    // inexact bearing cannot change a class. 10 against 35 differs by 25 and is along; 10 against
    // 45 differs by 35 and is across; 100 against 255 differs by 155 and is against.
    const struct Case {
        float bearing;
        float heading;
        std::int32_t headingClass;
    } cases[] = {
        {10.0f, 10.0f, 1},
        {10.0f, 35.0f, 1},
        {10.0f, 45.0f, 3},
        {100.0f, 255.0f, 2},
        {100.0f, 280.0f, 2},
        {100.0f, 315.0f, 3},
        {200.0f, 10.0f, 2},
        {270.0f, 90.0f, 2},
        {90.0f, 0.0f, 3},
        {300.0f, 100.0f, 2},
        {300.0f, 60.0f, 3},
        // No wrapping: 359 against 1 is 358 apart, which counts as along
        // the heading; 340 against 5 is 335 apart, along as well.
        {359.0f, 1.0f, 1},
        {340.0f, 5.0f, 1},
        {1.0f, 359.0f, 1},
        {330.0f, 100.0f, 3},
    };
    RouteOptions options;
    options.headingKnown = true;
    for (const Case& c : cases) {
        options.heading = c.heading;
        EXPECT_EQ(options.headingClass(origin, towards(c.bearing)), c.headingClass)
            << c.bearing << " against " << c.heading;
    }
    // With the heading known, 0 against 180 would be class 2; the 0 shows that the flag is looked
    // at first.
    options.headingKnown = false;
    options.heading = 180.0f;
    EXPECT_EQ(options.headingClass(origin, towards(0.0f)), 0);
}

// --- what the records ask of the rest of the program ---

class FakeFixHistory final : public testing::FakeVehiclePosition {
public:
    // Another name for the base class's fix, which is constructed before it; writing through it
    // changes the fake's own fix.
    MatchedFix& headings = fix;
};

class FakeLastPosition final : public LastPositionAccess {
public:
    bool lastHeading(float& out) override {
        // Leaves out untouched when there is nothing to tell, as a caller may expect on false.
        if (!known) return false;
        out = heading;
        return true;
    }

    bool known = false;
    float heading = 0.0f;
};

// The application with the seams of the fix history and the last position
// store; the operations of the run are not used.
class SeamApp final : public app::testing::QuietApplication {
public:
    void onExit() override {}
    VehiclePosition* vehiclePosition() const override { return history; }
    LastPositionAccess* lastPositionAccess() const override { return lastPosition; }

    // Neither pointer is owned. Null, the default, stands for an application without that source,
    // which the record has to cope with.
    VehiclePosition* history = nullptr;
    LastPositionAccess* lastPosition = nullptr;
};

// An atlas that answers the capability query with a fixed mask and keeps
// the vehicle class it was asked with.
class CapableMap final : public OpenedMap {
public:
    // Both references lead into the opener, so the opener has to live longer than any map it made.
    explicit CapableMap(std::uint32_t& mask, std::int32_t& askedClass)
        : mask_(mask), askedClass_(askedClass) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<OpenedMapDescription> descriptions() override { return {}; }
    std::uint32_t routingCapabilities(const RouteOptions& options) override {
        // Records the class at the moment of the question, which shows whether the caller had
        // filled it in by then.
        askedClass_ = options.vehicleClass;
        return mask_;
    }

private:
    std::uint32_t& mask_;
    std::int32_t& askedClass_;
};

class CapableOpener final : public MapOpener {
public:
    std::unique_ptr<OpenedMap> open(const PathAndIndex&, std::uint16_t, std::uint16_t) override {
        // The map reads the mask by reference, so a later change of mask also reaches a map that
        // is already open.
        return std::make_unique<CapableMap>(mask, askedClass);
    }
    std::uint32_t mask = 0;
    // No routing class is -1, so this value means that the atlas was never asked.
    std::int32_t askedClass = -1;
};

// The online jams and the user's jams, each with or without data.
class OnlineJams final : public testing::QuietTrafficSource {
public:
    // Held by reference, so a test can switch the data on and off after the source has been built.
    explicit OnlineJams(bool& data) : data_(data) {}
    bool hasData(std::int32_t) override { return data_; }
    std::int32_t kinds() override { return TrafficKind::kOnlineJams; }

private:
    bool& data_;
};

class UserJamStore final : public JamStore {
    // A table that ignores what is written to it; the store has to return a reference to some
    // table.
    class NoTable final : public JamTable {
    public:
        void setValue(std::uint32_t, std::uint8_t) override {}
        void markChanged() override {}
    };

public:
    explicit UserJamStore(bool& data) : data_(data) {}
    std::int32_t jamLevel(std::int32_t, std::uint32_t, std::int32_t&, std::int32_t&) override {
        // Leaves both output values alone; the record asks only whether there are jams, never for
        // a level.
        return TrafficSource::kNoInformation;
    }
    bool hasData() override { return data_; }
    void refresh() override {}
    void setReference(const os::Point&) override {}
    void setMap(OpenedMap*) override {}
    void reload() override {}
    JamTable& table(std::int32_t) override { return table_; }

private:
    bool& data_;
    // A member rather than a temporary, so the reference that table() returns stays valid as long
    // as the store.
    NoTable table_;
};

class JamServices final : public testing::QuietTrafficServices {
public:
    std::unique_ptr<TrafficSource> createJamsClient(const os::Path&) override {
        // The source refers to this object's flag, so the services must outlive the traffic module
        // that takes the source over.
        return std::make_unique<OnlineJams>(onlineData);
    }
    // Null means no source of this kind, which leaves the online jams and the user's jams to
    // decide.
    std::unique_ptr<TrafficSource> createTmcSource(Module&) override { return nullptr; }
    std::shared_ptr<JamStore> openJamStore(const os::String&, std::int32_t, std::int32_t) override {
        return std::make_shared<UserJamStore>(userJams);
    }
    bool gpsOn() override { return false; }
    bool lastKnownPosition(os::Point&) override { return false; }
    os::Point mapAnchorPosition() override { return os::Point{}; }

    bool onlineData = false;
    bool userJams = false;
};

class RouteOptionsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values left in the shared settings by an earlier test would otherwise enter the
        // snapshots.
        testing::freshSettings();
        ContentFolders::clearCacheFolder();
    }
    void TearDown() override {
        // The user-jam source leaves the settings registry before it goes.
        app_.modules().clear();
        // Only after the modules are gone, because the traffic module was built on this map
        // module. It is null in tests that open no atlas and add no traffic.
        if (maps_ != nullptr) maps_->close();
        testing::freshSettings();
        ContentFolders::clearCacheFolder();
    }
    static settings::Settings& s() { return settings::Settings::instance(); }

    // Opens the capable atlas as the current map.
    void openAtlas(std::uint32_t mask) {
        opener_.mask = mask;
        // Replaces the map module of an earlier call. It must not be called after addTraffic,
        // whose traffic module refers to the old one.
        maps_ = std::make_unique<CurrentMapModule>(opener_, nullptr);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(maps_->open(os::String(u"atlas"), 0, 0));
    }
    // Enters the traffic module into the application's module table.
    void addTraffic() {
        // The traffic module needs a map module to refer to, though not an open atlas, so one is
        // made when the test has none.
        if (maps_ == nullptr) maps_ = std::make_unique<CurrentMapModule>(opener_, nullptr);
        // The services are installed just for the construction of the module and taken out again
        // at once, so that no later test finds them.
        TrafficServices::install(&services_);
        app_.modules().enter(std::make_unique<ModuleSet>(*maps_, nullptr));
        TrafficServices::install(nullptr);
    }
    // Fills every truck setting, so that a kind without dimensions shows
    // that it takes none of them.
    static void fillTruckSettings() {
        // The measures differ from the built-in ones of kind 8, so a test can tell whether a value
        // came from here or from the vehicle table.
        s().EnvironmentalZone.set(4);
        s().HazardousMaterials.set(true);
        s().ExplosiveMaterials.set(true);
        s().HarmfulToWater.set(true);
        s().NotLaden.set(true);
        s().Permits.set(os::String(u"ABX"));
        s().VehicleTotalWeight.set(7000);
        s().VehicleAxleWeight.set(3000);
        s().VehicleLength.set(800);
        s().VehicleWidth.set(240);
        s().VehicleHeight.set(360);
    }

    // Members are destroyed in reverse order, so the device root outlasts all that follows, and
    // the opener and the services outlast the map module and the application that use them.
    os::testing::TempDeviceRoot root_;
    CapableOpener opener_;
    JamServices services_;
    // Outlives the application, whose traffic module follows it.
    std::unique_ptr<CurrentMapModule> maps_;
    SeamApp app_;
};

TEST_F(RouteOptionsSettingsTest, WithoutAtlasTrafficOrHistoryTheSettingsAloneCount) {
    // No atlas is open, the module table has no traffic module and both application pointers are
    // null, so every optional source is missing at once.
    const RouteOptions options = RouteOptions::fromSettings();
    // The settings' own defaults: unpaved roads and ferries avoided.
    EXPECT_EQ(options.vehicleClass, 2);
    EXPECT_EQ(options.optimization, 0);
    EXPECT_FALSE(options.avoidTollRoads);
    EXPECT_FALSE(options.avoidHighways);
    EXPECT_TRUE(options.avoidUnpavedRoads);
    EXPECT_TRUE(options.avoidFerries);
    // The record's own default is true, so false here proves that the snapshot overwrote it.
    EXPECT_FALSE(options.useJams) << "no traffic module";
    EXPECT_FALSE(options.headingKnown);
}

TEST_F(RouteOptionsSettingsTest, ACarTakesTheAvoidancesButNoTruckField) {
    fillTruckSettings();
    s().RoutingVehicle.set(2);
    s().RoutingOptimization.set(1);
    // The four avoidances are each set to the opposite of their default, so a flag that was not
    // read from the settings would show.
    s().RoutingAvoidTollRoads.set(true);
    s().RoutingAvoidHighways.set(true);
    s().RoutingAvoidUnpavedRoads.set(false);
    s().RoutingAvoidFerryConnections.set(false);
    s().AvoidCountries.set(os::String(u"CH,AT"));
    const RouteOptions options = RouteOptions::fromSettings();
    EXPECT_EQ(options.vehicleClass, 2);
    EXPECT_EQ(options.optimization, 1);
    EXPECT_TRUE(options.avoidTollRoads);
    EXPECT_TRUE(options.avoidHighways);
    EXPECT_FALSE(options.avoidUnpavedRoads);
    EXPECT_FALSE(options.avoidFerries);
    EXPECT_EQ(options.avoidCountries, os::String(u"CH,AT"));
    // The truck settings are filled, yet kind 2 has no dimensions and so takes none of them.
    expectNoTruckFields(options);
}

TEST_F(RouteOptionsSettingsTest, ATruckKindTakesItsDimensionsLoadAndPermits) {
    fillTruckSettings();
    // Kind 8 is a truck with built-in measures: its 3500 kilograms win over the 7000 in the
    // settings, while load, zone and permits do come from the settings.
    s().RoutingVehicle.set(8);
    s().RoutingAvoidHighways.set(true);
    s().AvoidCountries.set(os::String(u"FR"));
    RouteOptions options = RouteOptions::fromSettings();
    EXPECT_EQ(options.vehicleClass, 7);
    EXPECT_FALSE(options.avoidHighways) << "only a car avoids highways";
    EXPECT_EQ(options.totalWeight, 3500);
    EXPECT_EQ(options.axleWeight, 2500);
    EXPECT_EQ(options.length, 550);
    EXPECT_EQ(options.width, 230);
    EXPECT_EQ(options.height, 220);
    EXPECT_EQ(options.environmentalZone, 4);
    // The four load bits together: 1 + 2 + 4 + 8.
    EXPECT_EQ(options.loadFlags, 15u);
    EXPECT_EQ(options.permits, os::String(u"ABX"));
    EXPECT_EQ(options.avoidCountries, os::String(u"FR"));

    // Imperial units measure the truck in feet, which routing is given in
    // centimetres (the fraction dropped); the weights stay.
    s().OptionDistanceUnit.set(2);
    s().HazardousMaterials.set(false);
    s().NotLaden.set(false);
    options = RouteOptions::fromSettings();
    EXPECT_EQ(options.totalWeight, 3500);
    EXPECT_EQ(options.length, 550);
    EXPECT_EQ(options.width, 230);
    // Of the three lengths only the height shows the conversion, 219 instead of 220; the other two
    // come back to the same whole centimetre.
    EXPECT_EQ(options.height, 219);
    // With two of the four switched off, 2 + 4 = 6 remains. The flags are built anew in each
    // snapshot, so the earlier 15 leaves no trace.
    EXPECT_EQ(options.loadFlags, RouteOptions::kExplosiveMaterials | RouteOptions::kHarmfulToWater);

    // The custom truck measures with the settings.
    s().RoutingVehicle.set(10);
    // The imperial unit is still set, so this also shows that the custom measures are not
    // converted: 800 stays 800.
    options = RouteOptions::fromSettings();
    EXPECT_EQ(options.vehicleClass, 7);
    EXPECT_EQ(options.totalWeight, 7000);
    EXPECT_EQ(options.axleWeight, 3000);
    EXPECT_EQ(options.length, 800);
    EXPECT_EQ(options.width, 240);
    EXPECT_EQ(options.height, 360);
}

TEST_F(RouteOptionsSettingsTest, VignettesAreAvoidedOnlyWhereTheAtlasCanRouteAroundThem) {
    // Neither the default 0 nor the 2 that vignettes force, so the result tells which of the two
    // rules applied.
    s().RoutingOptimization.set(3);
    // Class 1 differs from the record's default 2, so the check after the loop can tell that the
    // class was set before the atlas was asked.
    s().RoutingVehicle.set(1);
    // 0x7F has every bit below the vignette bit and still changes nothing; 0x80 alone is enough,
    // but only together with the user's choice.
    const struct Case {
        bool atlas;
        std::uint32_t mask;
        bool avoidVignettes;
        std::int32_t optimization;
    } cases[] = {
        {false, 0, true, 3},   {true, 0x7F, true, 3},       {true, 0x80, false, 3},
        {true, 0x80, true, 2}, {true, 0xFFFFFFFF, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.atlas << " " << std::hex << c.mask << " " << c.avoidVignettes);
        // Without this the atlas of the previous row would stay the current map. The row without
        // an atlas comes first, when no map module exists yet.
        if (maps_ != nullptr) maps_->close();
        if (c.atlas) openAtlas(c.mask);
        s().RoutingAvoidVignettes.set(c.avoidVignettes);
        EXPECT_EQ(RouteOptions::fromSettings().optimization, c.optimization);
    }
    // The atlas is asked with the vehicle's class.
    EXPECT_EQ(opener_.askedClass, 1);
}

TEST_F(RouteOptionsSettingsTest, JamsCountByTheUsersChoiceAndTheProvidersData) {
    // Once for all rows: the sources read their flags by reference, so each row only has to change
    // those.
    addTraffic();
    // The user's choice needs data to count, and online data needs the choice; the user's own jams
    // count either way, as the last two rows show.
    const struct Case {
        bool useJams;
        bool onlineData;
        bool userJams;
        bool result;
    } cases[] = {
        {true, true, false, true},  {true, false, false, false}, {false, true, false, false},
        {false, false, true, true}, {true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useJams << c.onlineData << c.userJams);
        s().UseJams.set(c.useJams);
        services_.onlineData = c.onlineData;
        services_.userJams = c.userJams;
        EXPECT_EQ(RouteOptions::fromSettings().useJams, c.result);
    }
}

TEST_F(RouteOptionsSettingsTest, TheMatchedHeadingReplacesTheLastFixesAndAFailingHistoryKeepsIt) {
    FakeLastPosition last;
    last.known = true;
    last.heading = 45.0f;
    FakeFixHistory history;
    app_.lastPosition = &last;
    app_.history = &history;

    // Made by the constructor alone, which asks the last position store but not the fix history.
    const RouteOptions fresh;
    EXPECT_TRUE(fresh.headingKnown);
    EXPECT_EQ(fresh.heading, 45.0f);

    // 0x28 is the two asked bits together: 0x20 for the route heading and 0x08 for the plain one.
    // Bit 0x01 is neither, so 0x21 and 0x09 each carry one heading and 0x01 none.
    const struct Case {
        const char* what;
        std::uint32_t flags;
        bool throws;
        bool lastKnown;
        bool headingKnown;
        float heading;
    } cases[] = {
        {"both fields: the second", 0x28, false, true, true, 200.0f},
        {"the second alone", 0x21, false, false, true, 200.0f},
        {"the first alone", 0x09, false, true, true, 100.0f},
        {"neither: the last fix's", 0x01, false, true, true, 45.0f},
        {"neither and no last heading", 0x00, false, false, false, 0.0f},
        {"a failing history: the last fix's", 0x28, true, true, true, 45.0f},
        {"a failing history and no last heading", 0x28, true, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.headings.flags = c.flags;
        // 100, 200 and the last fix's 45 are all different, so the resulting heading names its
        // source.
        history.headings.heading = 100.0f;
        history.headings.routeHeading = 200.0f;
        // The failing rows keep both flags set, so an exception that went unnoticed would show as
        // 200.
        history.throws = c.throws;
        last.known = c.lastKnown;
        const RouteOptions options = RouteOptions::fromSettings();
        // Both headings must be asked for in every row, also in those where the history then
        // throws.
        EXPECT_EQ(history.askedFields, 0x28u);
        EXPECT_EQ(options.headingKnown, c.headingKnown);
        EXPECT_EQ(options.heading, c.heading);
    }
}

TEST(VehiclesTest, RoutingClassesOfTheVehicleKinds) {
    // Pairs of kind and class. Kinds 7 to 10 share class 7, and a kind outside the table, such as
    // 11 or -1, falls back to class 2.
    const std::int32_t classes[][2] = {{0, 0}, {1, 1}, {2, 2},  {3, 2},  {6, 2}, {7, 7},
                                       {8, 7}, {9, 7}, {10, 7}, {11, 2}, {-1, 2}};
    for (const auto& c : classes) EXPECT_EQ(routingClassOfVehicle(c[0]), c[1]) << c[0];
}

TEST(VehiclesTest, OnlyTruckKindsHaveDimensions) {
    // The measures depend on the distance unit and, for kind 10, on the vehicle settings, so both
    // must start from their defaults.
    testing::freshSettings();
    VehicleDimensions d;
    // A value no vehicle has; finding it again after each false result shows that the record was
    // left alone.
    d.totalWeight = -5;
    for (std::int32_t kind : {0, 1, 2, 6, 11}) {
        EXPECT_FALSE(vehicleDimensions(kind, d)) << kind;
        EXPECT_EQ(d.totalWeight, -5) << kind;
    }
    ASSERT_TRUE(vehicleDimensions(7, d));
    EXPECT_EQ(d.totalWeight, 12000);
    EXPECT_EQ(d.axleWeight, 8000);
    EXPECT_EQ(d.length, 750);
    EXPECT_EQ(d.width, 250);
    EXPECT_EQ(d.height, 350);
    EXPECT_FALSE(d.custom);
    ASSERT_TRUE(vehicleDimensions(9, d));
    EXPECT_EQ(d.totalWeight, 20000);
    EXPECT_EQ(d.axleWeight, 10000);
    EXPECT_EQ(d.length, 1875);
    EXPECT_EQ(d.width, 255);
    EXPECT_EQ(d.height, 400);
    // The imperial column (hundredths of a foot) in centimetres.
    settings::Settings::instance().OptionDistanceUnit.set(2);
    ASSERT_TRUE(vehicleDimensions(7, d));
    // The imperial measures come out equal to the metric ones or one centimetre below: 750 becomes
    // 749, while 350 stays.
    EXPECT_EQ(d.length, 749);
    EXPECT_EQ(d.width, 249);
    EXPECT_EQ(d.height, 350);
    ASSERT_TRUE(vehicleDimensions(9, d));
    EXPECT_EQ(d.length, 1874);
    EXPECT_EQ(d.width, 254);
    EXPECT_EQ(d.height, 399);
    // Kind 10 takes the settings in any unit.
    ASSERT_TRUE(vehicleDimensions(10, d));
    // The weight setting is at its default of 0, and custom tells that the measures come from the
    // settings.
    EXPECT_EQ(d.totalWeight, 0);
    EXPECT_TRUE(d.custom);
    // This test has no fixture to tidy up after it, and the imperial unit would otherwise stay set
    // for the tests that follow.
    testing::freshSettings();
}

}  // namespace
}  // namespace app
