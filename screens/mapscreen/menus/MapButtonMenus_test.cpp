// What the map buttons' popup menus offer, state by state: the items in
// order with their texts, command ids, images and greyed forms, the menus
// that do not open at all, and the texts translated in their contexts.
#include "screens/mapscreen/menus/MapButtonMenus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/menus/MapMenuHost.h"
#include "settings/Settings.h"

namespace screens {
namespace {

namespace img = graphics::img;
using graphics::ImageSpec;

// Services that answer what the test sets.
class MenuStateServices final : public MapServices {
public:
    // The getters hold no state and read the public fields below at each call, so assigning a
    // field changes the next menu that is built but not one already returned. The updates test
    // hands its state to updatesMenu as an argument and leaves updater at idle.
    std::int32_t updaterState() const override { return updater; }
    bool hasDefaultAtlas() const override { return defaultAtlas; }
    std::int32_t friendsState() const override { return friends; }
    std::int32_t pendingFriendshipRequests() const override { return requests; }
    std::int32_t pendingGroupCount() const override { return groups; }
    std::int32_t cloudState() const override { return cloud; }
    std::int32_t unreadNewsCount() const override { return unreadNews; }
    bool hasTrafficModule() const override { return trafficModule; }
    bool jamsOn() const override { return jams; }
    bool hasJamsService() const override { return jamsService; }
    // The number selects the view menu's last item: 1 gives "Day skin" (4108), 2 "Night skin"
    // (4107) and 3 "Auto" (4109). With 0, or a number outside these such as 4, the item is left
    // out rather than greyed.
    std::int32_t nextDayNightMode() const override { return nextMode; }
    bool gpsSwitchedOn() const override { return gps; }
    bool soundMuted() const override { return muted; }
    bool clockFormat24H() const override { return clock24; }
    bool friendsServiceEnabled() const override { return friendsEnabled; }
    bool cloudServiceEnabled() const override { return cloudEnabled; }

    std::int32_t updater = kUpdateIdle;
    // True by default, like trafficModule, so that the menus with a precondition open unless a
    // case clears it. The other defaults describe services that are off with nothing pending,
    // which is what greys the cloud and news items checked at the end of the wording test.
    bool defaultAtlas = true;
    std::int32_t friends = kFriendsOff;
    std::int32_t requests = 0;
    std::int32_t groups = 0;
    std::int32_t cloud = kCloudOff;
    std::int32_t unreadNews = 0;
    bool trafficModule = true;
    bool jams = false;
    bool jamsService = true;
    // Zero means no day/night item. The test without a map window relies on this default when it
    // expects exactly two items.
    std::int32_t nextMode = 0;
    bool gps = false;
    bool muted = false;
    bool clock24 = false;
    // Independent of friends: this one stands for the user's switch, the other for the connection.
    // The cases combine them freely, for example online but switched off, to show which item
    // follows which answer.
    bool friendsEnabled = false;
    bool cloudEnabled = false;
};

// Supplies the two things the view menu's contents depend on from a window: whether the map was
// turned by hand, and the viewport with its tilt and level.
class MenuStateHost final : public MapMenuHost {
public:
    // Null is enough here because these tests only build contents; no menu is run, so no command
    // has to be delivered.
    ui::MenuOwner* menuReceiver() override { return nullptr; }
    bool manualRotation() const override { return turnedByHand; }
    const render::MapViewport& viewport() const override { return view; }

    bool turnedByHand = false;
    render::MapViewport view;
};

// Copies exactly length() units into a standard string, which compares by value. The copy is
// complete before the call returns, so a temporary os::String made from a caption may be passed
// in.
std::u16string menuText(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Keeps the menu's order, so one comparison with the expected list checks the wording, the order
// and the number of items together. The two helpers below do the same for ids and greying, and
// index i means the same item in all three lists.
std::vector<std::u16string> menuTexts(const MapMenuContent& menu) {
    std::vector<std::u16string> out;
    for (const MapMenuItem& item : menu.items) out.push_back(menuText(item.text));
    return out;
}

std::vector<std::uint16_t> menuIds(const MapMenuContent& menu) {
    std::vector<std::uint16_t> out;
    for (const MapMenuItem& item : menu.items) out.push_back(item.commandId);
    return out;
}

// Reads the flag alone. Whether a greyed item also has a greyed picture is a separate matter,
// checked through expectImages.
std::vector<bool> menuGreyed(const MapMenuContent& menu) {
    std::vector<bool> out;
    for (const MapMenuItem& item : menu.items) out.push_back(item.disabled);
    return out;
}

// The three images of an item: normal, pressed, disabled.
struct ItemImages {
    // Compared by address, so an item must point at the very named image and not at an equal copy.
    // Where disabled repeats the normal image, the item is expected to have no greyed picture of
    // its own in that state.
    const ImageSpec* image;
    const ImageSpec* pressed;
    const ImageSpec* disabled;
};

// The item must exist, so a caller picks an index only after it knows the menu's size. A mismatch
// is recorded without ending the test, so one run reports wrong normal, pressed and disabled
// images together.
void expectImages(const MapMenuItem& item, const ItemImages& expected) {
    EXPECT_EQ(item.image, expected.image)
        << "normal image of " << ::testing::PrintToString(menuText(item.text));
    EXPECT_EQ(item.pressedImage, expected.pressed) << "pressed image";
    EXPECT_EQ(item.disabledImage, expected.disabled) << "disabled image";
}

// The settings are reached through a singleton that outlives the fixture, and the view tests write
// MapOrientation into it. Resetting on both sides keeps that value from reaching the next test,
// whichever order they run in.
class MapButtonMenusTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::freshSettings(); }

    // Made anew for each test but shared by the cases looped over inside one, so a case has to set
    // each field its result depends on; otherwise it would inherit the value of the case before.
    MenuStateServices services_;
    MenuStateHost host_;
};

// States 1 to 4 are run without the default atlas to show that they open regardless, while 0 and 5
// are run both with and without it. With the atlas, 5 offers the list of 0 preceded by "Update
// all" (4172).
TEST_F(MapButtonMenusTest, UpdatesMenuOffersTheActionsOfTheUpdateStateAndNeedsTheDefaultAtlasWhenIdle) {
    // first holds the images of the menu's first item. Cases that expect no items leave it empty,
    // which makes its pointers null, and it is then not compared.
    struct Case {
        std::int32_t state;
        bool defaultAtlas;
        bool opens;
        std::vector<std::u16string> texts;
        std::vector<std::uint16_t> ids;
        ItemImages first;
    };
    const Case cases[] = {
        {1,
         false,
         true,
         {u"Pause", u"Cancel download", u"Details"},
         {4178, 4180, 4181},
         {&img::kPmOrvalisUpdatePause, &img::kPmOrvalisUpdatePauseP, &img::kPmOrvalisUpdatePause}},
        {2,
         false,
         true,
         {u"Resume", u"Cancel download", u"Details"},
         {4179, 4180, 4181},
         {&img::kPmOrvalisUpdateResume, &img::kPmOrvalisUpdateResumeP, &img::kPmOrvalisUpdateResume}},
        {3,
         false,
         true,
         {u"Install"},
         {4177},
         {&img::kPmOrvalisUpdateInstall, &img::kPmOrvalisUpdateInstallP, &img::kPmOrvalisUpdateInstall}},
        {4,
         false,
         true,
         {u"Cancel download", u"Details"},
         {4180, 4181},
         {&img::kPmOrvalisUpdateCancel, &img::kPmOrvalisUpdateCancelP, &img::kPmOrvalisUpdateCancel}},
        {5,
         true,
         true,
         {u"Update all", u"Purchase maps", u"Download maps", u"Updates"},
         {4172, 4173, 4174, 4176},
         {&img::kNpUpdateNow, &img::kNpUpdateNowP, &img::kNpUpdateNow}},
        {0,
         true,
         true,
         {u"Purchase maps", u"Download maps", u"Updates"},
         {4173, 4174, 4176},
         {&img::kPmMarketMap, &img::kPmMarketMapP, &img::kPmMarketMap}},
        {0, false, false, {}, {}, {}},
        {5, false, false, {}, {}, {}},
        // A state the button never has: an empty menu all the same.
        {6, false, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << ", default atlas " << c.defaultAtlas);
        // Set before the build, because the contents are fixed from the services' answers at the
        // time of the call.
        services_.defaultAtlas = c.defaultAtlas;
        const MapMenuContent menu = MapButtonMenus::updatesMenu(c.state, services_);
        // Checked for the menus that do not open as well: the caption is filled in even when opens
        // is false and there are no items.
        EXPECT_EQ(menuText(os::String(menu.caption.text)), u"My Orvalis");
        EXPECT_EQ(menu.opens, c.opens);
        EXPECT_EQ(menuTexts(menu), c.texts);
        EXPECT_EQ(menuIds(menu), c.ids);
        EXPECT_EQ(menuGreyed(menu), std::vector<bool>(c.texts.size(), false)) << "nothing is ever greyed";
        // front() on an empty vector is undefined behaviour, and three of the cases expect no
        // items.
        if (!menu.items.empty()) expectImages(menu.items.front(), c.first);
    }
}

TEST_F(MapButtonMenusTest, ViewMenuOffersTheOrientationTheViewAndTheDayNightModeNotShown) {
    constexpr std::uint32_t kTiltingLevel = 5;  // the tilt table allows a tilt up to level 9
    // Beyond the last level that allows a tilt, so the change to 3D is still listed but greyed.
    constexpr std::uint32_t kFlatLevel = 12;
    // orientation is the stored setting: 0 for north up, 1 for track up. tilt is 90 when looking
    // straight down and less when the view leans. second describes the 2D/3D item, which stands at
    // index 1 in each case.
    struct Case {
        const char* what;
        std::int32_t orientation;
        bool turnedByHand;
        std::int32_t tilt;
        std::uint32_t level;
        std::int32_t nextMode;
        std::vector<std::u16string> texts;
        std::vector<std::uint16_t> ids;
        std::vector<bool> greyed;
        ItemImages second;
    };
    // Here the disabled image is the normal one as long as the item can be used; the flat level
    // alone expects kSm3dViewD. The friends, cloud and jams items differ: they carry their greyed
    // picture even while they are enabled.
    const ItemImages threeD{&img::kSm3dView, &img::kSm3dViewP, &img::kSm3dView};
    // The first item offers the other orientation when the map is unturned: setting 0 gives "Track
    // Up" (4159) and 1 gives "North Up" (4158). After a turn by hand it offers the stored
    // orientation itself, as the way back to it: 0 gives "North Up", 1 gives "Track Up". The
    // second item follows the tilt: 90 offers 3D (4161), 50 offers 2D (4160).
    const Case cases[] = {
        {"north up, unturned",
         0,
         false,
         90,
         kTiltingLevel,
         1,
         {u"Track Up", u"Panoramic view (3D)", u"Day skin"},
         {4159, 4161, 4108},
         {false, false, false},
         threeD},
        {"track up turned by hand",
         1,
         true,
         90,
         kTiltingLevel,
         2,
         {u"Track Up", u"Panoramic view (3D)", u"Night skin"},
         {4159, 4161, 4107},
         {false, false, false},
         threeD},
        {"track up",
         1,
         false,
         90,
         kTiltingLevel,
         3,
         {u"North Up", u"Panoramic view (3D)", u"Auto"},
         {4158, 4161, 4109},
         {false, false, false},
         threeD},
        {"north up turned by hand",
         0,
         true,
         50,
         8,
         1,
         {u"North Up", u"Plain view (2D)", u"Day skin"},
         {4158, 4160, 4108},
         {false, false, false},
         {&img::kSm2dView, &img::kSm2dViewP, &img::kSm2dView}},
        {"top-down where no tilt is allowed",
         0,
         false,
         90,
         kFlatLevel,
         2,
         {u"Track Up", u"Panoramic view (3D)", u"Night skin"},
         {4159, 4161, 4107},
         {false, true, false},
         {&img::kSm3dView, &img::kSm3dViewP, &img::kSm3dViewD}},
        {"no day/night switch",
         0,
         false,
         90,
         kTiltingLevel,
         0,
         {u"Track Up", u"Panoramic view (3D)"},
         {4159, 4161},
         {false, false},
         threeD},
        {"a mode the switch does not offer",
         0,
         false,
         90,
         kTiltingLevel,
         4,
         {u"Track Up", u"Panoramic view (3D)"},
         {4159, 4161},
         {false, false},
         threeD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written to the process-wide settings, not to the host: viewMenu combines this value with
        // the host's hand turn. Each case sets all five inputs, so the cases do not depend on
        // their order.
        settings::Settings::instance().MapOrientation.set(c.orientation);
        host_.turnedByHand = c.turnedByHand;
        host_.view.tiltInUse = c.tilt;
        host_.view.level = c.level;
        services_.nextMode = c.nextMode;
        const MapMenuContent menu = MapButtonMenus::viewMenu(&host_, services_);
        EXPECT_EQ(menuText(os::String(menu.caption.text)), u"Compass");
        EXPECT_TRUE(menu.opens);
        EXPECT_EQ(menuTexts(menu), c.texts);
        EXPECT_EQ(menuIds(menu), c.ids);
        EXPECT_EQ(menuGreyed(menu), c.greyed);
        // Guards the index on the next line. A failed ASSERT leaves the whole test function, so
        // the remaining cases are not run after it.
        ASSERT_GE(menu.items.size(), 2u);
        expectImages(menu.items[1], c.second);
    }
}

TEST_F(MapButtonMenusTest, ViewMenuWithoutMapWindowReadsTheMainViewAndNoHandTurn) {
    // A reference to the view shared by the whole process, so what is written below is seen by
    // viewMenu, and by later tests unless it is put back.
    render::MapViewport& main = render::MapViewport::main();
    // Has to be a copy by value; a second reference would follow the changes and leave nothing to
    // restore.
    const render::MapViewport kept = main;
    // Any tilt below 90 would do: it makes the menu offer "Plain view (2D)", which shows that the
    // main view was read.
    main.tiltInUse = 40;
    main.level = 6;
    settings::Settings::instance().MapOrientation.set(0);
    const MapMenuContent menu = MapButtonMenus::viewMenu(nullptr, services_);
    // Restored before the checks, because the ASSERT below returns from the test when it fails and
    // would otherwise leave the shared view tilted. The menu already holds its own contents, so
    // the restore does not alter it.
    render::MapViewport::assign(main, kept);
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menuText(menu.items[0].text), u"Track Up");
    EXPECT_EQ(menuText(menu.items[1].text), u"Plain view (2D)");
}

// Three inputs act separately. The switch words the first item and greys "Information" when off;
// the connection greys the four items from "Friends" to "Groups" unless it is online, so
// connecting counts as not online; a count above zero is appended in brackets, as in "Groups (2)".
TEST_F(MapButtonMenusTest, FriendsMenuGreysTheOnlineItemsWhileNotOnlineAndCountsWhatIsPending) {
    struct Case {
        const char* what;
        bool enabled;
        std::int32_t state;
        std::int32_t requests, groups;
        std::vector<std::u16string> texts;
        std::vector<bool> greyed;
        ItemImages toggle;
    };
    // Named after the action offered, not the present state: an enabled service shows the off
    // images beside "Turn off". The toggle is usable in each case, so its disabled image is simply
    // the normal one.
    const ItemImages off{&img::kPmFriendsOff, &img::kPmFriendsOffP, &img::kPmFriendsOff};
    const ItemImages on{&img::kPmFriendsOn, &img::kPmFriendsOnP, &img::kPmFriendsOn};
    const Case cases[] = {
        {"enabled, signed out",
         true,
         MapServices::kFriendsOff,
         0,
         0,
         {u"Turn off", u"Friends", u"Find friends", u"Friendship requests", u"Groups", u"Settings",
          u"Information"},
         {false, true, true, true, true, false, false},
         off},
        {"disabled, connecting",
         false,
         MapServices::kFriendsConnecting,
         0,
         0,
         {u"Turn on", u"Friends", u"Find friends", u"Friendship requests", u"Groups", u"Settings",
          u"Information"},
         {false, true, true, true, true, false, true},
         on},
        {"online with three requests and two groups",
         true,
         MapServices::kFriendsOnline,
         3,
         2,
         {u"Turn off", u"Friends", u"Find friends", u"Friendship requests (3)", u"Groups (2)", u"Settings",
          u"Information"},
         {false, false, false, false, false, false, false},
         off},
        {"online but switched off",
         false,
         MapServices::kFriendsOnline,
         0,
         1,
         {u"Turn on", u"Friends", u"Find friends", u"Friendship requests", u"Groups (1)", u"Settings",
          u"Information"},
         {false, false, false, false, false, false, true},
         on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.friendsEnabled = c.enabled;
        services_.friends = c.state;
        services_.requests = c.requests;
        services_.groups = c.groups;
        const MapMenuContent menu = MapButtonMenus::friendsMenu(services_);
        EXPECT_EQ(menuText(os::String(menu.caption.text)), u"Select action");
        EXPECT_EQ(menuTexts(menu), c.texts);
        // The same list for each case: ids belong to the items and not to their wording, so 4189
        // stands for both "Turn on" and "Turn off". The display order is not the numeric one,
        // since 4192 comes before 4190 and 4194 before 4193.
        EXPECT_EQ(menuIds(menu), (std::vector<std::uint16_t>{4189, 4192, 4190, 4191, 4194, 4193, 4195}));
        EXPECT_EQ(menuGreyed(menu), c.greyed);
        // Needed before items 3 and 6 are indexed below.
        ASSERT_EQ(menu.items.size(), 7u);
        expectImages(menu.items[0], c.toggle);
        expectImages(menu.items[3],
                     {&img::kPmFriendsRequest, &img::kPmFriendsRequestP, &img::kPmFriendsRequestD});
        expectImages(menu.items[6], {&img::kPmInfo, &img::kPmInfoP, &img::kPmInfoD});
    }
}

// The traffic module decides whether the menu opens at all. Inside it, "Update now" needs both
// jams switched on and a jams service, "Information" needs only jams switched on, and the toggle
// and "Settings" stay usable.
TEST_F(MapButtonMenusTest, JamsMenuNeedsTheTrafficModuleAndGreysWhatJamsOffOrNoServiceRuleOut) {
    struct Case {
        const char* what;
        bool module, jams, service;
        bool opens;
        std::vector<std::u16string> texts;
        std::vector<bool> greyed;
    };
    const std::vector<std::u16string> whenOff{u"Turn on", u"Update now", u"Settings", u"Information"};
    const std::vector<std::u16string> whenOn{u"Turn off", u"Update now", u"Settings", u"Information"};
    // The first case has jams and the service on, so the absent module alone must keep the menu
    // shut. The next three change one input at a time, from jams off to everything available.
    const Case cases[] = {
        {"no traffic module", false, true, true, false, {}, {}},
        {"jams off", true, false, true, true, whenOff, {false, true, false, true}},
        {"jams on without a jams service", true, true, false, true, whenOn, {false, true, false, false}},
        {"jams on with a jams service", true, true, true, true, whenOn, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.trafficModule = c.module;
        services_.jams = c.jams;
        services_.jamsService = c.service;
        const MapMenuContent menu = MapButtonMenus::jamsMenu(services_);
        EXPECT_EQ(menu.opens, c.opens);
        EXPECT_EQ(menuTexts(menu), c.texts);
        EXPECT_EQ(menuGreyed(menu), c.greyed);
        // A menu that does not open has no items, so the indexing below would run past the end.
        // Its caption is left unchecked.
        if (!c.opens) continue;
        EXPECT_EQ(menuText(os::String(menu.caption.text)), u"Traffic jams");
        EXPECT_EQ(menuIds(menu), (std::vector<std::uint16_t>{4162, 4166, 4165, 4167}));
        // The picture shows what the tap will do: with jams on, the item is "Turn off" and carries
        // the off images. The command id stays 4162 either way.
        expectImages(menu.items[0], c.jams ? ItemImages{&img::kSmJamOff, &img::kSmJamOffP, &img::kSmJamOff}
                                           : ItemImages{&img::kSmJamOn, &img::kSmJamOnP, &img::kSmJamOn});
        expectImages(menu.items[1], {&img::kPmReloadJam, &img::kPmReloadJamP, &img::kPmReloadJamD});
        // "Information" has a greyed form of its own too.
        expectImages(menu.items[3], {&img::kPmInfo, &img::kPmInfoP, &img::kPmInfoD});
    }
}

// The one- to four-item menus whose words follow one state each.
TEST_F(MapButtonMenusTest, ClockSoundGpsCloudAndNewsMenusAreWordedAndGreyedByTheirState) {
    using Build = std::function<MapMenuContent(const MapServices&)>;
    // The five builders share one signature, which lets a single table drive them. state changes
    // only the answers its menu reads; what it leaves alone keeps the defaults of
    // MenuStateServices.
    struct Case {
        const char* what;
        std::function<void(MenuStateServices&)> state;
        Build build;
        const char16_t* caption;
        std::vector<std::u16string> texts;
        std::vector<std::uint16_t> ids;
        std::vector<bool> greyed;
        ItemImages first;
    };
    // The cloud cases separate two answers: the enabled switch words the toggle, and the state
    // greys "Synchronize now" and "Information". Both are usable while synchronising or with
    // problems, and greyed when off or in an unknown state such as 7. The last two cases leave the
    // switch at its default, hence "Turn on".
    const Case cases[] = {
        {"clock in 24-hour format",
         [](MenuStateServices& s) { s.clock24 = true; },
         MapButtonMenus::clockMenu,
         u"Clock format",
         {u"12 hour format"},
         {4171},
         {false},
         {&img::kPmClockFormat, &img::kPmClockFormatP, &img::kPmClockFormat}},
        {"clock in 12-hour format",
         [](MenuStateServices& s) { s.clock24 = false; },
         MapButtonMenus::clockMenu,
         u"Clock format",
         {u"24 hour format"},
         {4171},
         {false},
         {&img::kPmClockFormat, &img::kPmClockFormatP, &img::kPmClockFormat}},
        {"sound muted",
         [](MenuStateServices& s) { s.muted = true; },
         MapButtonMenus::soundMenu,
         u"Sound",
         {u"Sound on", u"Settings"},
         {4163, 4164},
         {false, false},
         {&img::kPmSoundOn, &img::kPmSoundOnP, &img::kPmSoundOn}},
        {"sound on",
         [](MenuStateServices& s) { s.muted = false; },
         MapButtonMenus::soundMenu,
         u"Sound",
         {u"Sound off", u"Settings"},
         {4163, 4164},
         {false, false},
         {&img::kPmSoundOff, &img::kPmSoundOffP, &img::kPmSoundOff}},
        {"GPS on",
         [](MenuStateServices& s) { s.gps = true; },
         MapButtonMenus::gpsMenu,
         u"Satellites",
         {u"GPS off", u"Satellites", u"Settings"},
         {4170, 4149, 4169},
         {false, false, false},
         {&img::kPmSatellitesOff, &img::kPmSatellitesOffP, &img::kPmSatellitesOff}},
        {"GPS off",
         [](MenuStateServices& s) { s.gps = false; },
         MapButtonMenus::gpsMenu,
         u"Satellites",
         {u"GPS on", u"Satellites", u"Settings"},
         {4170, 4149, 4169},
         {false, false, false},
         {&img::kPmSatellitesOn, &img::kPmSatellitesOnP, &img::kPmSatellitesOn}},
        {"cloud enabled but off",
         [](MenuStateServices& s) {
             // Switched on but not running: the toggle already reads "Turn off", yet there is
             // nothing to synchronise with, so items 1 and 3 are greyed.
             s.cloudEnabled = true;
             s.cloud = MapServices::kCloudOff;
         },
         MapButtonMenus::cloudMenu,
         u"Orvalis.Cloud",
         {u"Turn off", u"Synchronize now", u"Settings", u"Information"},
         {4197, 4198, 4199, 4200},
         {false, true, false, true},
         {&img::kPmCloudOff, &img::kPmCloudOffP, &img::kPmCloudOff}},
        {"cloud disabled while synchronising",
         [](MenuStateServices& s) {
             // The reverse pairing: the toggle reads "Turn on" while the state still leaves all
             // four items usable, which shows that the switch does not grey anything.
             s.cloudEnabled = false;
             s.cloud = MapServices::kCloudSyncing;
         },
         MapButtonMenus::cloudMenu,
         u"Orvalis.Cloud",
         {u"Turn on", u"Synchronize now", u"Settings", u"Information"},
         {4197, 4198, 4199, 4200},
         {false, false, false, false},
         {&img::kPmCloudOn, &img::kPmCloudOnP, &img::kPmCloudOn}},
        {"cloud with problems",
         [](MenuStateServices& s) { s.cloud = MapServices::kCloudProblems; },
         MapButtonMenus::cloudMenu,
         u"Orvalis.Cloud",
         {u"Turn on", u"Synchronize now", u"Settings", u"Information"},
         {4197, 4198, 4199, 4200},
         {false, false, false, false},
         {&img::kPmCloudOn, &img::kPmCloudOnP, &img::kPmCloudOn}},
        {"cloud in a state it does not name",
         [](MenuStateServices& s) { s.cloud = 7; },
         MapButtonMenus::cloudMenu,
         u"Orvalis.Cloud",
         {u"Turn on", u"Synchronize now", u"Settings", u"Information"},
         {4197, 4198, 4199, 4200},
         {false, true, false, true},
         {&img::kPmCloudOn, &img::kPmCloudOnP, &img::kPmCloudOn}},
        {"no unread news",
         [](MenuStateServices& s) { s.unreadNews = 0; },
         MapButtonMenus::newsMenu,
         u"Orvalis.News",
         {u"Read", u"Settings", u"Mark all as read"},
         {4201, 4202, 4203},
         {false, false, true},
         {&img::kPmNewsRead, &img::kPmNewsReadP, &img::kPmNewsRead}},
        {"two unread news",
         [](MenuStateServices& s) { s.unreadNews = 2; },
         MapButtonMenus::newsMenu,
         u"Orvalis.News",
         {u"Read", u"Settings", u"Mark all as read"},
         {4201, 4202, 4203},
         {false, false, false},
         {&img::kPmNewsRead, &img::kPmNewsReadP, &img::kPmNewsRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case in place of the fixture's services_, because a case sets only
        // some fields and must not see what an earlier one changed.
        MenuStateServices services;
        c.state(services);
        const MapMenuContent menu = c.build(services);
        EXPECT_TRUE(menu.opens);
        // The expected caption is a plain pointer, but the left side is a std::u16string, so the
        // characters are compared and not the addresses.
        EXPECT_EQ(menuText(os::String(menu.caption.text)), c.caption);
        EXPECT_EQ(menuTexts(menu), c.texts);
        EXPECT_EQ(menuIds(menu), c.ids);
        EXPECT_EQ(menuGreyed(menu), c.greyed);
        ASSERT_FALSE(menu.items.empty());
        expectImages(menu.items.front(), c.first);
    }
    // The greyed forms have pictures of their own.
    MenuStateServices none;
    // Built from the defaults, cloud off and no unread news, so the items picked out below are
    // among the greyed ones.
    const MapMenuContent cloud = MapButtonMenus::cloudMenu(none);
    expectImages(cloud.items[1], {&img::kPmCloudSync, &img::kPmCloudSyncP, &img::kPmCloudSyncD});
    expectImages(cloud.items[3], {&img::kPmInfo, &img::kPmInfoP, &img::kPmInfoD});
    const MapMenuContent news = MapButtonMenus::newsMenu(none);
    expectImages(news.items[2], {&img::kPmNewsReadAll, &img::kPmNewsReadAllP, &img::kPmNewsReadAllD});
}

TEST_F(MapButtonMenusTest, TextsAreTranslatedAndTheNewsItemsInTheirOwnContext) {
    os::testing::TempDeviceRoot root;
    // The folder must exist in the temporary root before the file is written into it, and it is
    // the one loadLanguage is given below.
    root.makeFolder("lang");
    // In a MO file the byte 4 separates a context from its text. "Read", "Settings" and "Mark all
    // as read" appear with and without the context, each with a different translation, so the
    // result tells which key was looked up. A hex escape takes in every hex digit after it: a text
    // starting with a letter from A to F would need the literal split after \x04.
    root.writeFile("lang/de_DE.mo",
                   os::testing::moBytes(
                       {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                        {"Read", "Gelesen"},
                        {std::string("news popup\x04Read"), "Lesen"},
                        {std::string("news popup\x04Mark all as read"), "Alle als gelesen markieren"},
                        {"Mark all as read", "Alles gelesen"},
                        {"Settings", "Einstellungen"},
                        {std::string("news popup\x04Settings"), "Nachrichten-Einstellungen"},
                        {"Friendship requests (%d)", "Anfragen (%d)"},
                        {"Friendship requests", "Anfragen"}}));
    os::Translator& translator = os::Translator::instance();
    // 1031 is the Windows language id of German (Germany), matching de_DE.mo. If loading fails the
    // test ends here, since the comparisons below would only report untranslated texts.
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1031), os::String(u"\\lang")));
    // Texts are translated while the menu is built, so the three menus must be built between
    // loading and unloading; what they hold afterwards is already German.
    const MapMenuContent news = MapButtonMenus::newsMenu(services_);
    services_.friends = MapServices::kFriendsOnline;
    services_.requests = 3;
    const MapMenuContent withRequests = MapButtonMenus::friendsMenu(services_);
    // Only the count changes, so the difference between the two friends menus comes from it alone.
    services_.requests = 0;
    const MapMenuContent withoutRequests = MapButtonMenus::friendsMenu(services_);
    // The translator is a singleton: without this the German texts would stay loaded for later
    // tests that expect English.
    translator.unload();

    EXPECT_EQ(menuTexts(news),
              (std::vector<std::u16string>{u"Lesen", u"Einstellungen", u"Alle als gelesen markieren"}))
        << "the settings item has no context of its own";
    // The whole pattern is the key, and the number goes into its translation: "Friendship requests
    // (%d)" becomes "Anfragen (%d)" and then "Anfragen (3)". With no requests the separate key
    // without the brackets is used, so a language file needs both.
    EXPECT_EQ(menuText(withRequests.items[3].text), u"Anfragen (3)");
    EXPECT_EQ(menuText(withoutRequests.items[3].text), u"Anfragen");
}

}  // namespace
}  // namespace screens
