// The main menu's dispatcher against a recording host: every command's
// effect, whether the menu closes after it and whether it ends on the map;
// the flags that bring menus back when a menu is created; the Settings
// menu's kept position; the items of the main, Find and Settings menus.
#include "screens/mapscreen/menus/MainMenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "screens/testing/MenuFakes.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::MenuLog;

class MainMenuTest : public testing::PageFixture {
protected:
    MainMenuTest() {
        auto routes = std::make_unique<testing::ScriptedRouteManager>(log_);
        routes_ = routes.get();
        app_.setRoutes(std::move(routes));
        takeCommands();
    }
    ~MainMenuTest() override { MainMenu::settingsMenuPosition() = ui::MenuPageStore(); }

    // Runs the command from a close flag that says the opposite of what is
    // expected of most; the log with the messages it posted.
    std::string run(std::uint16_t id, bool& close, bool& toMap) {
        close = true;
        toMap = MainMenu::runCommand(host_, id, close);
        for (const auto& [message, parameter] : takeCommands())
            log_.add("post:" + std::to_string(message) + "/" + std::to_string(parameter));
        return log_.take();
    }

    MenuLog log_;
    testing::InstalledMenuFakes fakes_{log_};
    testing::ScriptedRouteManager* routes_ = nullptr;
    testing::RecordingMenuHost host_{log_};
};

// The dispatcher's table.  R: the opened dialog's report decides (each such
// row runs once cancelled and once completed, and the completed run ends
// with the way back to the map, "top").
TEST_F(MainMenuTest, EveryCommandHasItsEffectItsCloseFlagAndItsWayToTheMap) {
    enum Column { kNo, kYes, kResult };
    struct Row {
        std::uint16_t id;
        Column close;
        Column toMap;
        const char* effect;
    };
    const Row rows[] = {
        {21, kYes, kNo, "post:21/0"},
        {22, kYes, kNo, "post:22/0"},
        {24, kYes, kNo, "post:24/0"},
        {25, kYes, kNo, "post:25/0"},
        {4096, kNo, kNo, "page:map"},
        {4097, kNo, kNo, "page:navigation"},
        {4098, kYes, kNo, "page:navigation"},
        {4099, kNo, kNo, "language"},
        {4100, kNo, kNo, "page:online"},
        {4101, kNo, kNo, "page:interface"},
        {4103, kNo, kNo, "page:system"},
        {4104, kResult, kNo, "update"},
        {4105, kNo, kNo, "page:alerts"},
        {4107, kYes, kNo, ""},
        {4108, kYes, kNo, ""},
        {4109, kYes, kNo, ""},
        {4111, kNo, kResult, "page:routePlan"},
        {4112, kYes, kNo, "clearRoute"},
        {4113, kNo, kNo, "menu:find+edit"},
        {4114, kNo, kNo, "menu:find+edit"},
        {4115, kNo, kYes, "fitRoute,top"},
        {4116, kNo, kYes, "recalculate,top"},
        {4117, kNo, kResult, "resetPlan,import"},
        {4118, kNo, kResult, "export"},
        {4119, kResult, kResult, "page:buttons"},
        {4120, kResult, kResult, "page:buttons"},
        {4121, kResult, kResult, "page:poi"},
        {4122, kResult, kResult, "page:atlases"},
        {4123, kResult, kResult, "search:address"},
        {4124, kNo, kNo, "search:nearest"},
        {4125, kResult, kResult, "search:coordinates"},
        {4126, kResult, kResult, "search:history"},
        {4127, kResult, kResult, "search:favourites"},
        {4128, kResult, kResult, "waypoints"},
        {4130, kNo, kNo, "menu:main"},
        {4131, kNo, kNo, "menu:find"},
        {4132, kNo, kNo, "menu:find"},
        {4133, kNo, kNo, "products:host"},
        {4134, kNo, kNo, "menu:settings"},
        {4135, kNo, kNo, "page:about"},
        {4136, kNo, kNo, "page:copyrights"},
        {4137, kNo, kNo, "music"},
        // No FM transmitter and no Bluetooth module.
        {4138, kNo, kNo, ""},
        {4139, kNo, kNo, ""},
        {4140, kNo, kNo, "menu:route"},
        {4141, kYes, kYes, "quit,top"},
        {4142, kNo, kNo, "page:profiles,post:60/0"},
        {4143, kNo, kNo, "pick"},
        // Straight to the map, then the main menu comes back rebuilt.
        {4144, kNo, kNo, "top,menu:main+rebuild"},
        // The way back runs directly: the call itself does not end on the map.
        {4145, kNo, kNo, "top"},
        // Pages 1 and 2 cannot be had without the map's views; pages 3 to 5
        // are posted to the map window with the way back to the map.
        {4146, kYes, kNo, ""},
        {4147, kYes, kNo, ""},
        {4148, kYes, kNo, "post:16/4145"},
        {4149, kYes, kNo, "post:17/4145"},
        {4150, kYes, kNo, "post:18/4145"},
        {4153, kResult, kResult, "friends"},
        {4157, kNo, kNo, "trips"},
    };
    std::set<std::uint16_t> listed;
    for (const Row& row : rows) {
        listed.insert(row.id);
        for (bool completes : {false, true}) {
            if (!completes && row.close != kResult && row.toMap != kResult) continue;
            SCOPED_TRACE(std::to_string(row.id) + (completes ? " completed" : " cancelled"));
            fakes_.setCompletes(completes);
            host_.routeEdit = 0;
            PageDlg::record() = PageRecord();
            bool close = false;
            bool toMap = false;
            std::string effect = run(row.id, close, toMap);
            const bool expectClose = row.close == kResult ? completes : row.close == kYes;
            const bool expectToMap = row.toMap == kResult ? completes : row.toMap == kYes;
            std::string expected = row.effect;
            if (row.id == 4117 && completes) expected += ",takePlan:2";
            if (row.toMap == kResult && completes) expected += ",top";
            EXPECT_EQ(effect, expected);
            EXPECT_EQ(close, expectClose);
            EXPECT_EQ(toMap, expectToMap);
        }
    }
    // The coordinates search starts at the view's centre: latitude y,
    // longitude x.
    EXPECT_EQ(settings::Settings::instance().FindByCoordsLat.get(), 5678);
    EXPECT_EQ(settings::Settings::instance().FindByCoordsLon.get(), 1234);

    // Any other id is the map window's: nothing here, the menu closes, no
    // way to the map.
    for (std::uint32_t id = 4096; id <= 4300; ++id) {
        if (listed.count(static_cast<std::uint16_t>(id)) != 0) continue;
        SCOPED_TRACE(id);
        bool close = false;
        bool toMap = true;
        EXPECT_EQ(run(static_cast<std::uint16_t>(id), close, toMap), "");
        EXPECT_TRUE(close);
        EXPECT_FALSE(toMap);
    }
    for (std::uint16_t id : {0, 1, 20, 23, 26, 4095, 60000}) {
        SCOPED_TRACE(id);
        bool close = false;
        bool toMap = true;
        EXPECT_EQ(run(id, close, toMap), "");
        EXPECT_TRUE(close);
        EXPECT_FALSE(toMap);
    }
}

// Route editing is entered by "Edit route" and left by Find, Route and Map.
TEST_F(MainMenuTest, TheRouteEditFlagIsSetByEditRouteAndClearedByFindRouteAndMap) {
    struct Case {
        std::uint16_t id;
        std::uint8_t before;
        std::uint8_t after;
    };
    const Case cases[] = {{4113, 0, 1}, {4114, 0, 1}, {4131, 1, 0}, {4132, 1, 0},
                          {4140, 1, 0}, {4145, 1, 0}, {4096, 1, 1}, {4134, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        host_.routeEdit = c.before;
        bool close = false;
        bool toMap = false;
        run(c.id, close, toMap);
        EXPECT_EQ(host_.routeEdit, c.after);
    }
}

TEST_F(MainMenuTest, ALanguageOrAProfileChangeFlagsTheMenusForRebuildingAndAsksForThem) {
    bool close = false;
    bool toMap = false;
    // Cancelled: nothing changes, nothing is posted.
    host_.rebuild = 1;
    EXPECT_EQ(run(4099, close, toMap), "language");
    EXPECT_EQ(host_.rebuild, 0);
    fakes_.pages.language = 0x0409;
    EXPECT_EQ(run(4099, close, toMap), "language,flush,post:60/0");
    EXPECT_EQ(host_.rebuild, 1);

    host_.profileChanged = 1;
    EXPECT_EQ(run(4142, close, toMap), "page:profiles");
    EXPECT_EQ(host_.profileChanged, 0);
    fakes_.pages.completes = true;
    EXPECT_EQ(run(4142, close, toMap), "page:profiles,post:60/0");
    EXPECT_EQ(host_.profileChanged, 1);
}

// The FM transmitter and Bluetooth take the sound only where they exist.
TEST_F(MainMenuTest, TheAudioOutputFollowsOnlyAModuleThatExists) {
    os::IntSetting& output = settings::Settings::instance().AudioOutput;
    output.set(0);
    bool close = false;
    bool toMap = false;
    run(4138, close, toMap);
    run(4139, close, toMap);
    EXPECT_EQ(output.get(), 0);
    fakes_.devices.present = true;
    EXPECT_EQ(run(4138, close, toMap), "fm");
    EXPECT_EQ(output.get(), 1);
    EXPECT_EQ(run(4139, close, toMap), "bluetooth");
    EXPECT_EQ(output.get(), 2);
}

// A page opened from the menus closes back to the way the page record
// keeps, else to the main menu while it is open, else to the map.
TEST_F(MainMenuTest, APageClosesBackToTheRecordsWayElseTheMainMenuElseTheMap) {
    testing::RecordingMenuHost other(log_);
    struct Case {
        std::int32_t returnPage;
        bool mainMenuOpen;
        const char* posted;
    };
    const Case cases[] = {{4, true, "post:16/0"}, {0, true, "post:16/4144"}, {0, false, "post:16/4145"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        PageDlg::record() = PageRecord();
        PageDlg::record().returnPage = c.returnPage;
        host_.mainMenu = c.mainMenuOpen ? reinterpret_cast<ui::MenuDlg*>(&other) : nullptr;
        bool close = false;
        bool toMap = false;
        EXPECT_EQ(run(4148, close, toMap), c.posted);
        EXPECT_TRUE(close);
    }
    host_.mainMenu = nullptr;
}

// Only "Settings" of the main menu starts the Settings menu over.
TEST_F(MainMenuTest, OnlyTheSettingsCommandResetsTheSettingsMenuPosition) {
    for (std::uint32_t id = 0; id <= 4200; ++id) {
        if (id == 4134) continue;
        MainMenu::settingsMenuPosition() = ui::MenuPageStore{8, 40};
        bool close = false;
        bool toMap = false;
        run(static_cast<std::uint16_t>(id), close, toMap);
        ASSERT_EQ(MainMenu::settingsMenuPosition().firstIndex, 8) << id;
        ASSERT_EQ(MainMenu::settingsMenuPosition().scrollOffset, 40) << id;
    }
    MainMenu::settingsMenuPosition() = ui::MenuPageStore{8, 40};
    bool close = false;
    bool toMap = false;
    EXPECT_EQ(run(4134, close, toMap), "menu:settings");
    EXPECT_EQ(MainMenu::settingsMenuPosition().firstIndex, 0);
    EXPECT_EQ(MainMenu::settingsMenuPosition().scrollOffset, 0);
}

// What opens on top of a menu at its creation, by the host's flags; the
// rebuild and profile flags are spent whatever happened, route editing is
// not.
TEST_F(MainMenuTest, ACreatedMenuBringsBackTheMenuItsFlagsAskFor) {
    MenuListDlg main({u"Main menu", nullptr}, host_, false, nullptr);
    MenuListDlg route({u"Route", nullptr}, host_, true, nullptr);
    MenuListDlg settingsMenu({u"Settings", nullptr}, host_, true, nullptr);
    MenuListDlg find({u"Find", nullptr}, host_, true, nullptr);
    host_.mainMenu = &main;
    host_.routeMenu = &route;
    host_.settingsMenu = &settingsMenu;
    host_.findMenu = &find;
    enum Which { kMain, kRoute, kSettings, kFind };
    ui::MenuDlg* const pages[] = {&main, &route, &settingsMenu, &find};
    struct Case {
        Which created;
        std::uint8_t rebuild, profile, edit;
        const char* opened;
    };
    const Case cases[] = {
        {kMain, 1, 0, 0, "menu:settings+rebuild"},
        {kMain, 0, 1, 0, "menu:settings"},
        {kMain, 0, 0, 1, ""},
        {kRoute, 0, 0, 1, "menu:find+edit"},
        {kRoute, 1, 1, 0, ""},
        {kSettings, 0, 1, 0, "cmd:4142,page:profiles"},
        {kSettings, 1, 0, 0, ""},
        {kFind, 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        host_.rebuild = c.rebuild;
        host_.profileChanged = c.profile;
        host_.routeEdit = c.edit;
        PageDlg::record().stepping = 1;
        host_.onMenuOpened(pages[c.created]);
        EXPECT_EQ(log_.take(), c.opened);
        EXPECT_EQ(host_.rebuild, 0);
        EXPECT_EQ(host_.profileChanged, 0);
        EXPECT_EQ(host_.routeEdit, c.edit);
        EXPECT_EQ(PageDlg::record().stepping, 0) << "a menu ends the stepping through the pages";
    }
    host_.mainMenu = host_.routeMenu = host_.settingsMenu = host_.findMenu = nullptr;
}

TEST_F(MainMenuTest, TheMenuAndFindKeysOpenTheirMenusOnlyWhenReleasedAfterTheirPress) {
    auto key = [](std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); };
    EXPECT_FALSE(MainMenu::onKeyUp(host_, key(18))) << "never pressed";
    host_.keyDown(key(18));
    EXPECT_TRUE(MainMenu::onKeyUp(host_, key(18)));
    EXPECT_EQ(log_.take(), "menu:main");
    host_.keyDown(key(156));
    host_.routeEdit = 1;
    EXPECT_TRUE(MainMenu::onKeyUp(host_, key(156)));
    EXPECT_EQ(log_.take(), "menu:find");
    for (std::uint8_t code : {3, 8, 40}) {
        host_.keyDown(key(code));
        EXPECT_FALSE(MainMenu::onKeyUp(host_, key(code))) << int(code);
    }
    EXPECT_EQ(log_.take(), "");
}

// The way back to the map closes the window above it with -2 and says so.
TEST_F(MainMenuTest, TheWayBackToTheMapClosesTheWindowAboveIt) {
    std::uint8_t closedOther = 7;
    EXPECT_TRUE(host_.showOnTop(&closedOther));
    EXPECT_EQ(closedOther, 0) << "no window on top";
    EXPECT_EQ(log_.take(), "top");
    EXPECT_EQ(fakes_.pages.refreshes, 1);
}

// --- The items ------------------------------------------------------------------------------

struct MainItemRow {
    const char16_t* text;
    std::uint16_t command;
    const graphics::ImageSpec* image;
    const graphics::ImageSpec* pressed;
    const graphics::ImageSpec* disabledImage;
    bool disabled;
};

void expectMainItems(const MapMenuContent& content, const std::vector<MainItemRow>& rows) {
    ASSERT_EQ(content.items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const MapMenuItem& item = content.items[i];
        EXPECT_EQ(std::u16string(item.text.c_str(), item.text.length()), rows[i].text);
        EXPECT_EQ(item.commandId, rows[i].command);
        EXPECT_EQ(item.image, rows[i].image);
        EXPECT_EQ(item.pressedImage, rows[i].pressed);
        EXPECT_EQ(item.disabledImage, rows[i].disabledImage);
        EXPECT_EQ(item.disabled, rows[i].disabled);
    }
}

TEST(MainMenuItems, TheMainMenuOffersFindRouteMyOrvalisAndSettings) {
    expectMainItems(MainMenu::mainMenuItems(),
                    {{u"Find", 4131, &img::kSmFind, &img::kSmFindP, &img::kSmFind, false},
                     {u"Route", 4140, &img::kSmNavigation, &img::kSmNavigationP, &img::kSmNavigation, false},
                     {u"My Orvalis", 4133, &img::kSmMarket, &img::kSmMarketP, &img::kSmMarket, false},
                     {u"Settings", 4134, &img::kSmSettings, &img::kSmSettingsP, &img::kSmSettings, false}});
}

// Without a map the searches are greyed and show their disabled pictures
// everywhere; "Friends" greys while the service is not online but keeps
// its own pictures.
TEST(MainMenuItems, TheFindMenuGreysWhatCannotBeSearchedNow) {
    const std::vector<MainItemRow> tail = {
        {u"Waypoints", 4128, &img::kSmWaypoints, &img::kSmWaypointsP, &img::kSmWaypoints, false},
        {u"History", 4126, &img::kSmFindHistory, &img::kSmFindHistoryP, &img::kSmFindHistory, false},
        {u"Favorites", 4127, &img::kSmFindFavorities, &img::kSmFindFavoritiesP, &img::kSmFindFavorities,
         false},
        {u"By coordinates", 4125, &img::kSmFindByCoord, &img::kSmFindByCoordP, &img::kSmFindByCoord, false},
        {u"On the map", 4143, &img::kSmMapPage, &img::kSmMapPageP, &img::kSmMapPage, false}};
    for (std::int32_t friendsState : {0, 1, 2}) {
        for (bool mapOpen : {false, true}) {
            SCOPED_TRACE(std::to_string(friendsState) + (mapOpen ? " map" : " no map"));
            std::vector<MainItemRow> rows;
            if (mapOpen) {
                rows.push_back({u"By Address", 4123, &img::kSmFindByAddress, &img::kSmFindByAddressP,
                                &img::kSmFindByAddress, false});
                rows.push_back({u"Nearest Places", 4124, &img::kSmFindNearest, &img::kSmFindNearestP,
                                &img::kSmFindNearest, false});
            } else {
                rows.push_back({u"By Address", 4123, &img::kSmFindByAddressD, &img::kSmFindByAddressD,
                                &img::kSmFindByAddressD, true});
                rows.push_back({u"Nearest Places", 4124, &img::kSmFindNearestD, &img::kSmFindNearestD,
                                &img::kSmFindNearestD, true});
            }
            rows.push_back({u"Friends", 4153, &img::kSmFriendsSearch, &img::kSmFriendsSearchP,
                            &img::kSmFriendsSearchD, friendsState != 1});
            rows.insert(rows.end(), tail.begin(), tail.end());
            expectMainItems(MainMenu::findMenuItems(mapOpen, friendsState), rows);
        }
    }
}

TEST(MainMenuItems, TheSettingsMenuShowsUserMapsOnlyUnderTheDeveloperSwitch) {
    std::vector<MainItemRow> rows = {
        {u"Map", 4096, &img::kSmMap, &img::kSmMapP, &img::kSmMap, false},
        {u"Navigation", 4097, &img::kSmNavigation, &img::kSmNavigationP, &img::kSmNavigation, false},
        {u"Interface", 4101, &img::kSmInterfaceSettings, &img::kSmInterfaceSettingsP,
         &img::kSmInterfaceSettings, false},
        {u"POI filter", 4121, &img::kSmPoiFilter, &img::kSmPoiFilterP, &img::kSmPoiFilter, false},
        {u"Online services", 4100, &img::kSmOnLineServices, &img::kSmOnLineServicesP, &img::kSmOnLineServices,
         false},
        {u"Alerts", 4105, &img::kSmWarns, &img::kSmWarnsP, &img::kSmWarns, false},
        {u"Regional settings", 4099, &img::kSmRegionalSett, &img::kSmRegionalSettP, &img::kSmRegionalSett,
         false},
        {u"System", 4103, &img::kSmDevPowerOpt, &img::kSmDevPowerOptP, &img::kSmDevPowerOpt, false},
        {u"Dashboard", 4148, &img::kSmGaugesPage, &img::kSmGaugesPageP, &img::kSmGaugesPage, false},
        {u"Profiles", 4142, &img::kSmProfile, &img::kSmProfileP, &img::kSmProfile, false},
        {u"About", 4135, &img::kSmAbout, &img::kSmAboutP, &img::kSmAbout, false},
        {u"Copyrights", 4136, &img::kSmCopyright, &img::kSmCopyrightP, &img::kSmCopyright, false}};
    expectMainItems(MainMenu::settingsMenuItems(false), rows);
    rows.insert(rows.begin() + 1,
                {u"User maps", 4122, &img::kSmOpenAtlas, &img::kSmOpenAtlasP, &img::kSmOpenAtlas, false});
    expectMainItems(MainMenu::settingsMenuItems(true), rows);
}

}  // namespace
}  // namespace screens
