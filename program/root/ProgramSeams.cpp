#include "program/root/ProgramSeams.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "app/fixdispatch/FixFacts.h"
#include "app/host/ApplicationHost.h"
#include "app/modules/ComPorts.h"
#include "app/modules/DevCommandModule.h"
#include "app/window/NativeWindow.h"
#include "base/streams/CrashReport.h"
#include "base/system/WaveOut.h"
#include "base/text/String.h"
#include "device/partners/VoicePromptNotifier.h"
#include "gps/GeoidSeparation.h"
#include "gps/demo/TrackReader.h"
#include "gps/serial/DeviceComPorts.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/skin/SkinServices.h"
#include "map/formats/objects/MapObject.h"
#include "program/glue/FriendsWiring.h"
#include "program/glue/GpsSettingsWiring.h"
#include "program/glue/NavigatorAtlasServices.h"
#include "program/glue/NavigatorKeyActions.h"
#include "program/glue/NavigatorMapServices.h"
#include "program/glue/NearestWiring.h"
#include "program/glue/ObjectTypeTextsWiring.h"
#include "program/glue/OnlineServices.h"
#include "program/glue/PoiServices.h"
#include "program/glue/ProfileHost.h"
#include "program/glue/SearchHistoryWiring.h"
#include "program/glue/SearchIndexWiring.h"
#include "program/glue/SoundService.h"
#include "program/glue/TrackScreensWiring.h"
#include "program/glue/VoiceScreensWiring.h"
#include "program/glue/WindowGLScene.h"
#include "program/root/Navigator.h"
#include "render/draw/GLMapRenderer.h"
#include "render/view/ViewScaleLevels.h"
#include "routing/graph/RoutingJams.h"
#include "routing/graph/TileGridIndex.h"
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"
#include "screens/cloud/CloudSettingsPage.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/dialogs/route/AtlasCountries.h"
#include "screens/friends/account/FriendsSettingsDlg.h"
#include "screens/friends/account/FriendsSwitchRow.h"
#include "screens/gauges/SunCalculation.h"
#include "screens/mapscreen/MapControls.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/profiles/ProfilesDlg.h"
#include "screens/search/PoiFilterGroupList.h"
#include "screens/search/SearchSeams.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/ProgramPages.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/TrafficOptionsRow.h"
#include "screens/voice/SoundPage.h"
#include "screens/voice/VoiceScreenServices.h"
#include "screens/warnings/WarningsSeams.h"
#include "settings/Settings.h"
#include "skin/skinfile/SkinNames.h"
#include "tracks/exchange/TrackFileFormats.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/SunTimes.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/lists/ListRowHelpers.h"
#include "ui/settings/PageRows.h"
#include "voice/sound/SoundModule.h"

namespace program {

namespace {

// Any thread: the update request is the pacer's, which takes requests from
// every thread.
void requestScreenUpdate() {
    if (Navigator* navigator = Navigator::instance()) navigator->requestUpdate();
}

// An animated dialog asks again at every frame it draws while it animates,
// so each request is one paced update; the updates end with the animation.
void requestDialogUpdate(bool) { requestScreenUpdate(); }

void postDeferredMessages() {
    if (Navigator* navigator = Navigator::instance()) navigator->postDeferredMessages();
}

// The colours a skin file names: the table's own names, then the colours
// every file may name without defining them.  Both are indices into the
// colour table of the skin in use.
bool lookUpSkinColour(const os::String& name, graphics::Color& colour) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return false;
    for (const skin::IndexedName& entry : skin::kColourNames) {
        if (name.equals(entry.name)) {
            colour = skin->colour(entry.index);
            return true;
        }
    }
    for (std::uint32_t i = 0; i < skin::kNamedColourCount; ++i) {
        if (name.equals(skin::kNamedColours[i].name)) {
            colour = skin->colour(static_cast<std::int32_t>(skin::kColourTableSize + i));
            return true;
        }
    }
    return false;
}

// A block another page lends a settings page, with the services it reads
// for as long as it is shown: the block goes before its services.
template <class Services>
class LentBlock final : public ui::VBox {
public:
    LentBlock(ui::Widget* parent, std::unique_ptr<Services> services)
        : VBox(parent, 0, kFillWidth), services_(std::move(services)) {}
    ~LentBlock() override {
        while (childCount() > 0) {
            ui::Widget* child = childAt(childCount() - 1);
            removeChild(child);
            delete child;
        }
    }
    Services& services() { return *services_; }
    // Shows block, which was made with no parent, as the holder's content.
    template <class Block>
    Block* hold(Block* block) {
        addWidget(block, 0);
        return block;
    }

private:
    std::unique_ptr<Services> services_;
};

// The System page's GPS receiver block and audio block, and the online
// services page's traffic row, which their screens' subsystems lend it.
void addSettingsRows(screens::SettingsRowRegistry& rows) {
    rows.add(screens::SettingsRowPage::kSystem, 1, [](ui::Widget& column) -> ui::Widget* {
        std::unique_ptr<screens::GpsSettingsServices> services = liveGpsSettings();
        if (!services) return nullptr;
        // In a section frame, as the page's own rows.
        auto* holder = new LentBlock<screens::GpsSettingsServices>(nullptr, std::move(services));
        ui::Widget* block = holder->hold(new screens::GpsSettingsPage(nullptr, holder->services()));
        ui::makeSectionFrame(&column, holder);
        return block;
    });
    rows.add(screens::SettingsRowPage::kSystem, 4, [](ui::Widget& column) -> ui::Widget* {
        Navigator* navigator = Navigator::instance();
        std::unique_ptr<screens::VoiceScreenServices> services =
            navigator != nullptr ? voiceScreenServices(*navigator) : nullptr;
        if (!services) return nullptr;
        auto* holder = new LentBlock<screens::VoiceScreenServices>(&column, std::move(services));
        return holder->hold(new screens::AudioBlock(nullptr, holder->services()));
    });
    rows.add(screens::SettingsRowPage::kOnlineServices, 2, [](ui::Widget& column) -> ui::Widget* {
        auto* row = new screens::TrafficOptionsRow();
        ui::makeSectionFrame(&column, row);
        return row;
    });
    rows.add(screens::SettingsRowPage::kOnlineServices, screens::OnlineServicesDlg::kFriendsSwitchPlace,
             &screens::makeFriendsSwitchRow);
    rows.add(screens::SettingsRowPage::kOnlineServices, screens::OnlineServicesDlg::kFriendsSettingsPlace,
             [](ui::Widget& column) -> ui::Widget* {
                 return screens::makeFriendsSettingsButton(column, [] { openFriendsSettings(); });
             });
    rows.add(screens::SettingsRowPage::kOnlineServices, 12, [](ui::Widget& column) -> ui::Widget* {
        return screens::makeCloudSettingsButton(column, &currentCloudSync);
    });
}

// The application's window as the GL scene sees it.
class NavigatorSceneWindow final : public graphics::SceneWindow {
public:
    void windowSize(std::int32_t& width, std::int32_t& height) const override {
        Navigator* navigator = Navigator::instance();
        app::NativeWindow* window = navigator != nullptr ? navigator->host().mainWindow() : nullptr;
        if (window == nullptr) return;
        const app::NativeWindow::Size size = window->clientSize();
        width = size.width;
        height = size.height;
    }
    graphics::DisplayScale displayScale() const override {
        graphics::DisplayScale scale;
        if (Navigator* navigator = Navigator::instance()) {
            const app::NativeWindow::Scale factors = navigator->coordinateScale();
            scale.x = factors.x;
            scale.y = factors.y;
        }
        return scale;
    }
    bool windowSurfaceFlag() const override {
        Navigator* navigator = Navigator::instance();
        return navigator != nullptr && navigator->host().isSurfaceReady();
    }
};

// The speed-limit signs follow the distance unit: metric signs show km/h,
// nautical ones knots and imperial ones mph, in the setting's own numbering.
class DistanceUnitSpeed final : public graphics::SpeedUnitSource {
public:
    std::int32_t speedUnit() const override {
        return static_cast<std::int32_t>(settings::Settings::instance().OptionDistanceUnit.get());
    }
};

DistanceUnitSpeed& speedUnit() {
    static DistanceUnitSpeed source;
    return source;
}

NavigatorSceneWindow& sceneWindow() {
    static NavigatorSceneWindow window;
    return window;
}

// The navigator's window surfaces as the GL scene binds them.
WindowGLScene& windowScene() {
    static WindowGLScene scene;
    return scene;
}

std::uint8_t level(std::int64_t value) {
    return static_cast<std::uint8_t>(value < 0 ? 0
                                     : value > graphics::GLSceneContext::kMaxLevel
                                         ? graphics::GLSceneContext::kMaxLevel
                                         : value);
}

// The main menu's Profiles: the profiles screen over the navigator, whose
// Reset runs the reset of the settings and the first-start steps again.
bool openProfiles() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return false;
    settings::Settings& settings = settings::Settings::instance();
    NavigatorProfileHost host(*navigator);
    NavigatorSettingsReset reset(*navigator, host);
    screens::ProfileDialogs dialogs;
    dialogs.enterName = [](const os::String& caption, os::String& text, const char16_t* forbidden) {
        ui::EntryDialogRequest request;
        request.caption = caption;
        request.text = text;
        for (const char16_t* c = forbidden; c != nullptr && *c != 0; ++c) request.characters.pushBack(*c);
        return ui::EntryDialogs::run(request, text) == 1;
    };
    dialogs.askYesNo = [](const os::String& question) { return ui::askYesNoText(question); };
    dialogs.resetSettings = [&settings, &reset] {
        return screens::resetSettingsCommand(settings, reset) == 1;
    };
    return screens::ProfilesDlg::run(settings, host, std::move(dialogs));
}

}  // namespace

void installProgramSeams() {
    // A fault writes its crash text to the error log and to stderr before
    // the process ends with the signal.  The handlers stay for the rest of
    // the process, so that a fault during the shut-down is reported too; the
    // device root, which fixes the error log's place, is set by now.
    os::installFaultHandlers();
    // The maps and the atlas turn their level values into the view's scale
    // levels (where the atlas moves a view that shows no map, for one).
    map::ScaleLevels::install(&render::ViewScaleLevels::instance());
    // The routing maps read their road spatial index, ring walker and street
    // grid through the routing engine, and the atlas's routing graph is the
    // routing area's reader of its image; before any map opens.  A routing
    // map builds its routes, and reads stored ones back, through the routing
    // engine; the atlas reads stored routes over all its maps and tells what
    // they can do through it, finding their routing operations (maps, view
    // records, junction table) through the routing engine's adapter.  Routes
    // over the atlas come from the engine the route calculation is handed
    // (ProgramSubsystems).
    routing::multimap::installAtlasRouting();
    // The maps' jams packets carry jam data that the routing engine reads.
    map::RoutingJams::install(&routing::RoutingJams::instance());
    // Version 3 routing tiles find their links by position through the
    // routing engine's grid of the tile.
    map::TileSpatialIndex::setFactory(&routing::TileGridIndex::make);
    // The screens turn altitudes above the ellipsoid into sea-level ones
    // with the GPS subsystem's geoid grid.
    app::setGeoidModel(&gps::geoidSeparation);
    gps::installTrackFormats(&tracks::TrackFileFormats::instance());
    // An atlas index gets the maps' names merged by the search subsystem.
    installSearchIndexBuilder();
    // The atlas's searches narrow each group's maps through those names.
    installGroupIndexReaders();
    // Automatic day and night follows the sun times the gauges calculate.
    screens::installSunTimes();
    graphics::SpeedUnitSource::setCurrent(&speedUnit());
    ui::Toolkit::setRepaintRequest(&requestScreenUpdate);
    ui::DialogServices::setUpdateRequest(&requestDialogUpdate);
    ui::DialogServices::setDeferredMessages(&postDeferredMessages);
    ui::SkinStyles::setColourLookup(&lookUpSkinColour);
    // The map screen's buttons over the map, and the navigator's services
    // they show.
    screens::MapControlFactory::install(&screens::OnMapControlFactory::instance());
    screens::MapServices::install(&NavigatorMapServices::instance());
    screens::ObjectTypeTexts::install(&ProgramObjectTypeTexts::instance());
    screens::TrackScreens::install(&ProgramTrackScreens::instance());
    // The map screen's main, Find, Settings and Route menus and the route
    // popup.
    screens::MapMenus::install(&screens::MapScreenMenus::instance());
    // The map screen's warnings (automatic zoom's warnings ahead, the
    // display with its gauges, the speed-camera layer) over the warnings
    // engine, and the Settings menu's Alerts page.
    screens::installWarningsSeams();
    // The Find menu's screens and the place search behind the balloons,
    // the point dialog and the cursor card's details; the avoided-countries
    // screens list the open atlas's countries.
    screens::installSearchSeams();
    screens::installAtlasCountries();
    // The nearest list searches along the route over the open atlas's roads.
    installNearestSearches();
    // The menus open their pages through one registry, which each
    // subsystem's screens fill: the Settings menu's Interface tile and the
    // main menu's Copyrights open the program's page and screen, the map
    // screen's GPS menu the GPS settings over the live navigator's GPS; the
    // other pages' tiles open nothing until their pages are built.
    screens::SettingsPageRegistry& pages = screens::SettingsPageRegistry::instance();
    screens::addProgramPages(pages);
    screens::addGpsPages(pages, &liveGpsSettings);
    // The System page's GPS and audio blocks and the online services page's
    // traffic row come from the GPS, sound and traffic sides.
    addSettingsRows(screens::SettingsRowRegistry::instance());
    // The main menu's "POI filter" opens the filter's group list.
    screens::addPoiFilterPage(pages);
    // The sound menu's "Settings" opens the Sound page over the navigator's
    // sound output.
    pages.add(screens::MenuCommand::kSoundSettings, [] {
        Navigator* navigator = Navigator::instance();
        return navigator != nullptr && openSoundPage(*navigator);
    });
    // The main menu's "Regional settings" chooses the voice among the
    // navigator's voice packs.
    pages.add(screens::MainMenu::kRegionalSettings, [] { return runRegionalPage(Navigator::instance()); });
    // The cloud menu's "Settings" opens the cloud page over the running
    // synchronisation.
    pages.add(screens::MenuCommand::kCloudSettings, [] {
        screens::CloudSettingsPage::show(currentCloudSync());
        return true;
    });
    // The friends menu's "Settings" opens the friends settings page.
    pages.add(screens::MenuCommand::kFriendsSettings, &openFriendsSettings);
    pages.add(screens::MainMenu::kProfiles, &openProfiles);
    // The Settings menu's "User maps" opens the Atlases screen; the menu
    // offers it while the developer switch is on.
    pages.add(screens::MainMenu::kUserMaps, [] {
        bool accepted = false;
        screens::AtlasesDlg::run(&accepted);
        return accepted;
    });
    const char* developer = std::getenv(app::DevCommandModule::kSwitchVariable);
    pages.offerUserMaps(developer != nullptr && std::strcmp(developer, "1") == 0);
    // A found place's card opens the map point dialog.
    screens::PointDialogs::install(&screens::mapcontrol::MapPointDialogs::instance());
    // The atlas screens and their indexing reach the navigator: the open
    // atlas, the maps to open, commands and quitting.  The pages' "Open
    // atlas" key runs the Atlases screen.
    screens::AtlasScreenServices::install(&NavigatorAtlasServices::instance());
    screens::KeyActionServices::install(&NavigatorKeyActions::instance());
    // Which serial ports the COM port source may open: the devices present.
    // Before the GPS is connected, which lists the ports.
    app::ComPorts::install(std::make_shared<gps::DeviceComPorts>());
    // The settings start-up moves an old search history into its file.
    installSearchHistoryHooks();
    // The sound output tells the programs that share the loudspeaker when a
    // voice prompt begins and ends; each output makes its notifier when it
    // is built, so before the voice plays.
    os::VoicePromptNotifier::setFactory(&device::makeVoicePromptNotifier);
    // The atlas's searches take their categories from the search's table,
    // and the map view draws what the POI filter allows.
    installPoiSeams();
    // The key click: the sound module plays it while it is built; before
    // and after no click sounds, as when the key sound is off.
    ui::Toolkit::setKeyClick([] {
        Navigator* navigator = Navigator::instance();
        if (SoundService* sound = navigator != nullptr ? navigator->sound() : nullptr)
            sound->module().keyClick();
    });
    //
    // The screen image behind the message boxes after start-up: the map
    // view (render) supplies it once built; until then those boxes draw
    // their own background.
}

void uninstallProgramSeams() {
    uninstallSearchHistoryHooks();
    ui::Toolkit::setKeyClick(nullptr);
    uninstallPoiSeams();
    os::VoicePromptNotifier::setFactory(nullptr);
    app::ComPorts::install(nullptr);
    gps::installTrackFormats(nullptr);
    screens::KeyActionServices::install(nullptr);
    screens::AtlasScreenServices::install(nullptr);
    screens::PointDialogs::install(nullptr);
    uninstallNearestSearches();
    screens::uninstallAtlasCountries();
    screens::uninstallSearchSeams();
    screens::uninstallWarningsSeams();
    screens::SettingsPageRegistry::instance().clear();
    screens::SettingsRowRegistry::instance().clear();
    screens::MapServices::install(nullptr);
    screens::ObjectTypeTexts::install(nullptr);
    screens::TrackScreens::install(nullptr);
    screens::MapMenus::install(nullptr);
    screens::MapControlFactory::install(nullptr);
    map::ScaleLevels::install(nullptr);
    routing::multimap::installAtlasRouting(false);
    map::RoutingJams::install(nullptr);
    map::TileSpatialIndex::setFactory(nullptr);
    app::setGeoidModel(nullptr);
    installSearchIndexBuilder(false);
    installGroupIndexReaders(false);
    ui::SunTimes::install(nullptr);
    graphics::SpeedUnitSource::setCurrent(nullptr);
    render::GLMapRenderer::destroyInstance();
    releaseSceneWindow();
    ui::StartupState::setComplete(false);
    ui::SkinStyles::setColourLookup(nullptr);
    ui::DialogServices::setDeferredMessages(nullptr);
    ui::DialogServices::setUpdateRequest(nullptr);
    ui::Toolkit::setRepaintRequest(nullptr);
}

void applySceneSettings() {
    settings::Settings& settings = settings::Settings::instance();
    graphics::GLSceneContext& scene = graphics::GLSceneContext::instance();
    scene.setWindow(&sceneWindow());
    scene.setContrast(level(settings.Contrast.get()));
    scene.setBrightness(level(settings.Brightness.get()));
    // The 3D map's GL state; none without a usable GL (it is made again once
    // the window's surface binds the scene).
    render::GLMapRenderer::create();
    if (Navigator* navigator = Navigator::instance()) navigator->setSceneContext(&windowScene());
}

void releaseSceneWindow() {
    if (Navigator* navigator = Navigator::instance();
        navigator != nullptr && navigator->sceneContext() == &windowScene()) {
        navigator->setSceneContext(nullptr);
        windowScene().release();
    }
    if (graphics::GLSceneContext* scene = graphics::GLSceneContext::current()) scene->setWindow(nullptr);
}

void completeStartup() {
    ui::KeyBindings::init();
    ui::StartupState::setComplete(true);
}

}  // namespace program
