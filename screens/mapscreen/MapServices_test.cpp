// The plain map services: the settings, the day/night switch, the GPS
// controller and the atlas read for real; the services not built yet
// answer absent or off; an installed object takes over.
#include "screens/mapscreen/MapServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "base/files/Path.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"

namespace screens {
namespace {

// Runs tests on fresh settings. An installed services object is shared by the whole program, so
// TearDown takes it out even when a test ended early at a failed ASSERT; a later test then can't
// reach an object that died with this one.
class ServicesTestBase : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override {
        MapServices::install(nullptr);
        app::testing::freshSettings();
    }
};

using MapServicesTest = ServicesTestBase;

// A table pairs a setting with the method that must read it. The plain object is fetched once and
// asked again after a write, so an answer copied at first use would fail here.
TEST_F(MapServicesTest, PlainServicesReadTheSettingsTheMenusInvert) {
    using Flag = os::BoolSetting settings::Settings::*;
    using Read = bool (MapServices::*)() const;
    struct Case {
        const char* name;
        Flag setting;
        Read read;
    };
    const Case cases[] = {
        {"SoundMute", &settings::Settings::SoundMute, &MapServices::soundMuted},
        {"ClockFormat24H", &settings::Settings::ClockFormat24H, &MapServices::clockFormat24H},
        {"FriendsServiceEnabled", &settings::Settings::FriendsServiceEnabled,
         &MapServices::friendsServiceEnabled},
        {"CloudServiceEnabled", &settings::Settings::CloudServiceEnabled, &MapServices::cloudServiceEnabled},
    };
    const MapServices& plain = MapServices::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value doesn't matter: the three writes contain a change from true to false
        // and one back, so a method that answers a constant or sticks at its first answer fails at
        // least one of them.
        for (bool value : {true, false, true}) {
            (settings::Settings::instance().*c.setting).set(value);
            EXPECT_EQ((plain.*c.read)(), value);
        }
    }
}

// The test creates neither a DayNight nor an application, so its last two expectations also notice
// one that an earlier test left alive.
TEST_F(MapServicesTest, ServicesNotBuiltYetAnswerAbsentOrOff) {
    const MapServices& plain = MapServices::current();
    EXPECT_EQ(plain.updaterState(), MapServices::kUpdateIdle);
    EXPECT_EQ(plain.friendsState(), MapServices::kFriendsOff);
    EXPECT_EQ(plain.pendingFriendshipRequests(), 0);
    EXPECT_EQ(plain.pendingGroupCount(), 0);
    EXPECT_EQ(plain.cloudState(), MapServices::kCloudOff);
    EXPECT_EQ(plain.unreadNewsCount(), 0);
    EXPECT_FALSE(plain.hasChatService());
    EXPECT_FALSE(plain.hasTrafficModule());
    EXPECT_FALSE(plain.jamsOn());
    EXPECT_FALSE(plain.hasJamsService());
    // No day/night switch and no application: nothing to offer, no GPS.
    EXPECT_EQ(plain.nextDayNightMode(), 0);
    EXPECT_FALSE(plain.gpsSwitchedOn());
}

// current() answers with the object in force at the moment of the call, so the test asks it again
// after an install instead of keeping a reference.
TEST_F(MapServicesTest, AnInstalledObjectAnswersUntilThePlainOneIsPutBack) {
    // One method is overridden; the rest keep the plain answers, so a partial services object is
    // enough for an install.
    class Updating final : public MapServices {
    public:
        std::int32_t updaterState() const override { return kUpdateLoading; }
    };
    Updating updating;
    MapServices::install(&updating);
    EXPECT_EQ(&MapServices::current(), &updating);
    EXPECT_EQ(MapServices::current().updaterState(), MapServices::kUpdateLoading);
    // Comes before the end of the scope, because the installed object is used in place and not
    // copied, as the address check above shows.
    MapServices::install(nullptr);
    EXPECT_NE(&MapServices::current(), &updating);
    EXPECT_EQ(MapServices::current().updaterState(), MapServices::kUpdateIdle);
}

// --- Day and night ------------------------------------------------------------------------------

class ServicesSkinVariants final : public ui::SkinVariants {
public:
    bool isLoaded() const override { return true; }
    bool isDayShown() const override { return day; }
    // A request for the variant already on display changes nothing: with day true, wantDay true
    // gives kAlreadyShown, while wantDay false sets day to false and gives kSwitched.
    std::int32_t showVariant(bool wantDay) override {
        if (wantDay == day) return kAlreadyShown;
        day = wantDay;
        return kSwitched;
    }
    bool day = true;
};

// Gives the switch a default fix and no covered road, so the table rows below differ in their
// modes alone.
class ServicesDayNightHost final : public ui::DayNightHost {
public:
    app::GpsFix currentFix() override { return {}; }
    bool onCoveredRoad() override { return false; }
    void notifySkinChanged() override {}
};

// In these rows the mode offered next is the one that is neither the mode before nor the mode now.
// The first row goes from Auto to Night, so Day is left, and the view menu's third item must read
// "Day skin" and carry command 4108.
TEST_F(MapServicesTest, NextDayNightModeIsTheSwitchesAnswerAndPicksTheViewMenusSkinItem) {
    struct Case {
        std::int32_t before, now;
        std::int32_t next;
        const char16_t* item;
        std::uint16_t command;
    };
    const Case cases[] = {
        {ui::DayNight::kModeAuto, ui::DayNight::kModeNight, ui::DayNight::kModeDay, u"Day skin", 4108},
        {ui::DayNight::kModeNight, ui::DayNight::kModeDay, ui::DayNight::kModeAuto, u"Auto", 4109},
        {ui::DayNight::kModeAuto, ui::DayNight::kModeDay, ui::DayNight::kModeNight, u"Night skin", 4107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " then " << c.now);
        // The earlier mode has to be in the settings before the switch is built and updated;
        // setMode() below then makes the change the row describes.
        settings::Settings::instance().NightMode.set(c.before);
        // The host and the skin are declared before the switch that takes them by reference, so
        // they are destroyed after it.
        ServicesDayNightHost host;
        ServicesSkinVariants skin;
        ui::DayNight dayNight(host, skin);
        ASSERT_TRUE(dayNight.update());
        ASSERT_TRUE(dayNight.setMode(c.now));
        EXPECT_EQ(MapServices::current().nextDayNightMode(), c.next);
        const MapMenuContent menu = MapButtonMenus::viewMenu(nullptr, MapServices::current());
        // Stops the test on a shorter menu, since items[2] is read next.
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(std::u16string(menu.items[2].text.c_str(), menu.items[2].text.length()), c.item);
        EXPECT_EQ(menu.items[2].commandId, c.command);
    }
    // The loop body's scope ended the last DayNight, so the answer has to fall back to 0 and not
    // keep the last row's mode.
    EXPECT_EQ(MapServices::current().nextDayNightMode(), 0) << "the switch is gone";
}

// --- GPS ------------------------------------------------------------------------------------------

class ServicesGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return running; }
    // Kept the exact opposite of isHubRunning(), so the one flag moves both answers and they can't
    // contradict each other.
    bool isSwitchedOff() override { return !running; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool running = false;
};

class ServicesApplication final : public app::testing::QuietApplication {
public:
    void onExit() override {}
};

TEST_F(MapServicesTest, GpsIsSwitchedOnWhileTheControllersHubRuns) {
    // The platform window points to the display and the display refers to the native window, hence
    // this order. They stand outside the blocks so that they outlive both applications.
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform{&display};
    {
        // The two applications live in separate blocks, so the first one is gone before the second
        // is constructed.
        ServicesApplication application;
        auto owned = std::make_unique<ServicesGps>();
        // Taken before the move, because the application owns the controller afterwards; the
        // pointer serves to flip running and must not be used once the application is gone.
        ServicesGps* gps = owned.get();
        application.setGpsController(std::move(owned));
        EXPECT_FALSE(MapServices::current().gpsSwitchedOn());
        gps->running = true;
        EXPECT_TRUE(MapServices::current().gpsSwitchedOn());
        const MapMenuContent menu = MapButtonMenus::gpsMenu(MapServices::current());
        ASSERT_FALSE(menu.items.empty());
        EXPECT_EQ(std::u16string(menu.items[0].text.c_str(), menu.items[0].text.length()), u"GPS off");
    }
    {
        ServicesApplication bare;
        EXPECT_FALSE(MapServices::current().gpsSwitchedOn()) << "an application without a GPS controller";
    }
}

// --- The atlas in use -------------------------------------------------------------------------------

class ServicesOpenedMap final : public app::OpenedMap {
public:
    void setLanguage(std::uint16_t) override {}
    std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
};

class ServicesMapOpener final : public app::MapOpener {
public:
    // Answers with an empty map for whatever path it is given and reads no file, so the test turns
    // on where a map was opened from and not on its contents.
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<ServicesOpenedMap>();
    }
};

// The answer needs two things at once: an open map, and a remembered folder that is the content
// maps folder. The test starts with the folder alone, adds the map, then takes the folder away in
// two ways.
TEST_F(MapServicesTest, DefaultAtlasIsAnOpenMapFromTheContentMapsFolder) {
    os::testing::TempDeviceRoot root;
    // The folder exists, so remembering it below is turned down for being another folder and not
    // for being absent.
    root.makeFolder("Elsewhere");
    const os::Path contentMaps = app::ContentFolders::defaultMapsFolder();
    ASSERT_FALSE(contentMaps.isEmpty());
    ServicesMapOpener opener;
    app::CurrentMapModule maps(opener, nullptr);
    const MapServices& plain = MapServices::current();

    app::ContentFolders::rememberMapsFolder(contentMaps);
    EXPECT_FALSE(plain.hasDefaultAtlas()) << "no map is open";

    ASSERT_TRUE(maps.open(contentMaps.text(), 0, 0));
    EXPECT_TRUE(plain.hasDefaultAtlas());
    const MapMenuContent idle = MapButtonMenus::updatesMenu(MapServices::kUpdateIdle, plain);
    EXPECT_TRUE(idle.opens);

    // The map stays open from here on, so the changed answers come from the remembered folder
    // alone.
    app::ContentFolders::rememberMapsFolder(os::Path(u"\\Elsewhere"));
    EXPECT_FALSE(plain.hasDefaultAtlas()) << "a folder of the user's own";
    EXPECT_FALSE(MapButtonMenus::updatesMenu(MapServices::kUpdateIdle, plain).opens);

    app::ContentFolders::rememberMapsFolder(os::Path());
    EXPECT_FALSE(plain.hasDefaultAtlas()) << "no folder remembered";
    // Closes the map while the opener and the temporary root still exist.
    maps.close();
}

}  // namespace
}  // namespace screens
