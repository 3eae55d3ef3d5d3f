// The map screen's warning seams over a real warnings engine, which finds
// one speed camera on a scripted drive: the upcoming warnings automatic zoom
// reads, the display's two gauges with their visibility and taps, its panel
// (the exit services bubble), and the speed-camera layer drawn over an empty
// page; what they show without an engine; and the Settings menu's Alerts
// page run as the menu runs it.
#include "screens/warnings/WarningsSeams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/objects/FoundObject.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/SettingsSkinLook.h"
#include "screens/warnings/AlertsPage.h"
#include "screens/warnings/ExitServicesBubble.h"
#include "screens/warnings/WarningEventGauge.h"
#include "screens/warnings/WarningNotifyGauge.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/Widget.h"
#include "ui/dialogs/StdDlg.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/sources/PlacesAhead.h"
#include "warnings/testing/EngineFakes.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/FakeSpeedcamRecords.h"
#include "warnings/testing/ScriptedPath.h"

namespace screens {
namespace {

using warnings::testing::ScriptedPath;

constexpr os::Point kSeamsPage{320, 240};
constexpr graphics::Color kSeamsBlank = 0xFFE0E0E0u;
// Where the camera stands along the drive.
constexpr std::int32_t kCameraMetres = 1500;

// Links 10 to 12, 1000 m each.
os::RefPtr<ScriptedPath> seamsPath() {
    std::vector<warnings::testing::ScriptedElement> elements;
    for (std::int32_t link = 10; link <= 12; ++link)
        elements.push_back({ScriptedPath::elementOf(link), 1000, 1});
    return ScriptedPath::make(elements);
}

// A fixed 50 km/h camera on the link it stands on.
warnings::WarnRecord seamsCamera(std::int32_t metres) {
    warnings::WarnRecord record;
    const os::Point at = ScriptedPath::pointAt(metres);
    record.x = at.x;
    record.y = at.y;
    record.links.push_back({10 + metres / 1000, static_cast<std::uint16_t>(metres % 1000)});
    warnings::WarnController controller;
    controller.speedLimit = 50;
    controller.types = {0};
    record.controllers.push_back(controller);
    return record;
}

class PublishedLists final : public UpcomingWarningsListener {
public:
    void warningsPublished(UpcomingWarnings& source) override { sizes.push_back(source.warnings().size()); }
    std::vector<std::size_t> sizes;
};

class WarningsSeamsTest : public testing::SettingsSkinLook {
protected:
    WarningsSeamsTest() : SettingsSkinLook(kSeamsPage.x, kSeamsPage.y) {}

    void SetUp() override {
        SettingsSkinLook::SetUp();
        installWarningsSeams();
    }
    void TearDown() override {
        uninstallWarningsSeams();
        app_.modules().destroy<warnings::WarningsEngine>();
        module_.reset();
        SettingsSkinLook::TearDown();
    }

    // The engine over the speed-camera module with the one camera, in the
    // application's module table as the program keeps it.
    void startEngine(const std::vector<std::int32_t>& cameras = {kCameraMetres}) {
        auto files = std::make_unique<warnings::testing::FakeSpeedcamRecords>();
        for (const std::int32_t metres : cameras) files->add(seamsCamera(metres));
        module_ = std::make_unique<warnings::SpeedcamModule>(std::move(files));
        setWarningsSpeedcamModule(module_.get());
        pathAhead_.context = os::RefPtr<warnings::PathContext>(path_.get());
        app_.modules().enter(
            std::make_unique<warnings::WarningsEngine>(std::vector<warnings::WarningSource*>{module_.get()},
                                                       pathAhead_, module_->events()));
        ASSERT_NE(runningWarningsEngine(), nullptr);
    }

    // The view top-down over the camera, at a street's scale.
    static render::MapViewport cameraView() {
        render::MapViewport view;
        const render::testing::FixedUnits metric;
        view.setScreenRect(kSeamsPage, 0);
        view.setScale(kSeamsPage, metric, nullptr, 2.0f);
        view.setCenter(nullptr, ScriptedPath::pointAt(kCameraMetres));
        return view;
    }

    // A frame of the camera view drawing on the page while it lives.
    class OpenFrame {
    public:
        OpenFrame(graphics::Painter& page, render::Skin* skin)
            : ctx_(kScreen, nullptr, &metric_, nullptr, false) {
            ctx_.begin(&page, os::Rect(0, 0, kSeamsPage.x, kSeamsPage.y), cameraView(),
                       os::RefPtr<render::Skin>(skin), kScreen, nullptr, false, false);
            ctx_.beginDraw();
        }
        ~OpenFrame() { ctx_.endFrame(); }
        render::MapRenderContext& context() { return ctx_; }

    private:
        static constexpr render::FrameScreen kScreen{kSeamsPage.x, kSeamsPage.y, 0};
        const render::testing::FixedUnits metric_;
        render::MapRenderContext ctx_;
    };

    // One frame of the layer alone over an empty page.
    void drawLayer(WarningsMapLayer& layer, graphics::Painter& page) {
        page.fillRect(graphics::Rect(0, 0, kSeamsPage.x, kSeamsPage.y), kSeamsBlank);
        OpenFrame frame(page, skin_->skin());
        layer.draw(frame.context());
    }

    warnings::testing::FakeGps gps_;
    os::RefPtr<ScriptedPath> path_ = seamsPath();
    warnings::testing::FakePathAhead pathAhead_;
    std::unique_ptr<warnings::SpeedcamModule> module_;
    // The screen comes before the application, as in the program.
    app::testing::FakeNativeWindow window_{kSeamsPage.x, kSeamsPage.y};
    app::testing::FakeDisplay display_{window_, {kSeamsPage.x, kSeamsPage.y, 96}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::QuietApplication app_;
};

TEST_F(WarningsSeamsTest, TheUpcomingWarningsListTheCameraAndFollowTheDrive) {
    startEngine();
    std::unique_ptr<UpcomingWarnings> source = UpcomingWarnings::make();
    PublishedLists published;
    source->addListener(&published);
    source->addListener(&published);

    ASSERT_EQ(source->warnings().size(), 1u);
    const os::RefPtr<UpcomingWarning> camera = source->warnings()[0];
    EXPECT_EQ(camera->kind, warnings::kSpeedCategory);
    EXPECT_EQ(camera->point, ScriptedPath::pointAt(kCameraMetres));
    EXPECT_FLOAT_EQ(camera->distance, 1500.0f);

    // The same warning, its distance kept up to date as the vehicle moves.
    path_->driveTo(1000.0f);
    ASSERT_EQ(source->warnings().size(), 1u);
    EXPECT_EQ(source->warnings()[0].get(), camera.get());
    EXPECT_FLOAT_EQ(camera->distance, 500.0f);

    // Past the camera the engine drops it: a new list, told once to each
    // listener.
    published.sizes.clear();
    path_->driveTo(1700.0f);
    EXPECT_TRUE(source->warnings().empty());
    EXPECT_EQ(published.sizes, std::vector<std::size_t>{0u});
    source->removeListener(&published);
}

TEST_F(WarningsSeamsTest, TheDisplaysGaugesGetTheCameraAndTakeTheTaps) {
    startEngine();
    std::unique_ptr<MapWarningsDisplay> display = MapWarningsDisplay::make();
    std::unique_ptr<ui::Widget> first = display->makeWidget(MapWarningsDisplay::kFirstListMode);
    std::unique_ptr<ui::Widget> second = display->makeWidget(MapWarningsDisplay::kSecondListMode);
    auto* events = dynamic_cast<WarningEventGauge*>(first.get());
    auto* notify = dynamic_cast<WarningNotifyGauge*>(second.get());
    ASSERT_NE(events, nullptr) << "the first slot holds the event gauge";
    ASSERT_NE(notify, nullptr) << "the second slot holds the notify gauge";
    render::MapViewport view = cameraView();
    display->attach(first.get(), second.get(), view);

    EXPECT_TRUE(display->hasWarnings());
    EXPECT_FALSE(display->crowded());
    ASSERT_EQ(events->shownRows().size(), 1u);
    EXPECT_EQ(events->shownRows()[0]->position(), ScriptedPath::pointAt(kCameraMetres));
    // Not yet in its alert zone: the rows show, the panel does not.
    display->updateVisibility(false);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());

    // 40 m before it the camera is active.
    path_->driveTo(1460.0f);
    struct Step {
        const char* what;
        std::int32_t event;  // 0: none
        bool hideAll;
        bool taken;
        bool rowsHidden;
        bool panelHidden;
    };
    const Step steps[] = {
        {"the active camera shows the panel", 0, false, false, true, false},
        {"the panel's tap dismisses it", kWarningsDismissCommand, false, true, false, true},
        {"an active row's tap brings it back", kWarningsRestoreCommand, false, true, true, false},
        {"the route panels hide both", 0, true, false, true, true},
        {"a row's other command is not the display's", kWarningShowObjectCommand, false, false, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.event != 0) {
            EXPECT_EQ(display->onEvent(step.event, 0), step.taken);
        }
        display->updateVisibility(step.hideAll);
        EXPECT_EQ(first->isHidden(), step.rowsHidden);
        EXPECT_EQ(second->isHidden(), step.panelHidden);
    }
    EXPECT_EQ(display->firstOfKind(warnings::kFuelCategory), nullptr) << "no filling station among the rows";
    const os::RefPtr<UpcomingWarning> camera = display->firstOfKind(warnings::kSpeedCategory);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(display->numericValue(*camera), 40);
}

TEST_F(WarningsSeamsTest, MoreWarningsThanTheEventGaugesRowsCrowdTheDisplay) {
    struct Case {
        std::vector<std::int32_t> cameras;
        bool crowded;
    };
    const Case cases[] = {
        {{1500, 1700, 1900, 2100}, false},
        {{1500, 1700, 1900, 2100, 2300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras.size());
        startEngine(c.cameras);
        {
            // The widgets go before the display, as in the controls layer.
            std::unique_ptr<MapWarningsDisplay> display = MapWarningsDisplay::make();
            std::unique_ptr<ui::Widget> first = display->makeWidget(MapWarningsDisplay::kFirstListMode);
            std::unique_ptr<ui::Widget> second = display->makeWidget(MapWarningsDisplay::kSecondListMode);
            render::MapViewport view = cameraView();
            display->attach(first.get(), second.get(), view);
            EXPECT_TRUE(display->hasWarnings());
            EXPECT_EQ(display->crowded(), c.crowded);
        }
        app_.modules().destroy<warnings::WarningsEngine>();
    }
}

TEST_F(WarningsSeamsTest, TheLayerDrawsTheCameraWhereItStands) {
    startEngine();
    std::unique_ptr<WarningsMapLayer> layer = WarningsMapLayer::make();
    ASSERT_NE(layer, nullptr);
    graphics::Painter page(graphics::Argb32, kSeamsPage.x, kSeamsPage.y);
    drawLayer(*layer, page);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warnings_seams_layer").empty());

    // The icon covers the middle of the page, where the camera stands, and
    // nothing far from it.
    const os::Point middle{kSeamsPage.x / 2, kSeamsPage.y / 2};
    EXPECT_GT(pixelsOtherThan(page,
                              graphics::Rect(middle.x - 10, middle.y - 10, middle.x + 10, middle.y + 10),
                              kSeamsBlank),
              100);
    EXPECT_EQ(pixelsOtherThan(page, graphics::Rect(0, 0, 40, 40), kSeamsBlank), 0);

    // Once passed the camera is gone from the layer too.
    path_->driveTo(1700.0f);
    drawLayer(*layer, page);
    EXPECT_EQ(pixelsOtherThan(page, graphics::Rect(0, 0, kSeamsPage.x, kSeamsPage.y), kSeamsBlank), 0);
}

// A filling station whose detour leaves the road metres along the drive
// and heads north for 400 m.
os::RefPtr<warnings::WarningObject> seamsStation(float metres) {
    map::FoundObject found;
    map::ObjectInfo info;
    info.typeCode = 0x2F01;
    info.position = ScriptedPath::pointAt(metres, 450.0);
    map::FoundObject::setInfo(found, info);
    found.routeDistance = metres;
    found.setPriority(metres + 400.0f);
    const os::Point start = ScriptedPath::pointAt(metres);
    const os::Point end = ScriptedPath::pointAt(metres, 400.0);
    found.setRouteGeometry({{start.x, start.y, 0}, {end.x, end.y, 0}});
    return os::RefPtr<warnings::WarningObject>::adopt(
        new warnings::PoiWarning(found, warnings::kFuelSource, 0, nullptr));
}

TEST_F(WarningsSeamsTest, TheWarningsPanelIsTheExitServicesBubbleOverTheMapFrame) {
    startEngine();
    std::unique_ptr<MapWarningsDisplay> display = MapWarningsDisplay::make();
    EXPECT_EQ(display->makePanel(), nullptr) << "no panel before the map screen gave its render context";

    graphics::Painter page(graphics::Argb32, kSeamsPage.x, kSeamsPage.y);
    OpenFrame frame(page, skin_->skin());
    display->setRenderContext(&frame.context());
    std::unique_ptr<MapWarningsPanel> panel = display->makePanel();
    ASSERT_NE(panel, nullptr);
    const auto* bubble = dynamic_cast<const ExitServicesBubble*>(&panel->widget());
    ASSERT_NE(bubble, nullptr);

    const os::RefPtr<UpcomingWarning> near =
        os::RefPtr<UpcomingWarning>::adopt(new EngineUpcomingWarning(seamsStation(kCameraMetres)));
    EXPECT_EQ(near->kind, warnings::kFuelCategory);
    EXPECT_TRUE(panel->takeWarnings(std::span<const os::RefPtr<UpcomingWarning>>(&near, 1)));
    EXPECT_EQ(bubble->categories(), std::vector<std::int32_t>{warnings::kFuelCategory});
    EXPECT_EQ(bubble->distances(), std::vector<std::int32_t>{400});

    // Its exit far out of the view: the panel declines it and goes.
    const os::RefPtr<UpcomingWarning> far =
        os::RefPtr<UpcomingWarning>::adopt(new EngineUpcomingWarning(seamsStation(2900.0f)));
    EXPECT_FALSE(panel->takeWarnings(std::span<const os::RefPtr<UpcomingWarning>>(&far, 1)));
    EXPECT_FALSE(panel->takeWarnings({})) << "nothing to show";
}

TEST_F(WarningsSeamsTest, WithoutTheEngineTheSeamsShowNothingUntilItComes) {
    EXPECT_EQ(runningWarningsEngine(), nullptr);
    EXPECT_TRUE(UpcomingWarnings::make()->warnings().empty());
    std::unique_ptr<MapWarningsDisplay> display = MapWarningsDisplay::make();
    EXPECT_EQ(display->makeWidget(MapWarningsDisplay::kFirstListMode), nullptr);
    EXPECT_EQ(display->makeWidget(MapWarningsDisplay::kSecondListMode), nullptr);
    EXPECT_FALSE(display->hasWarnings());
    EXPECT_FALSE(display->onEvent(kWarningsDismissCommand, 0));
    EXPECT_EQ(WarningsMapLayer::make(), nullptr);

    startEngine();
    EXPECT_EQ(UpcomingWarnings::make()->warnings().size(), 1u);
    EXPECT_NE(MapWarningsDisplay::make()->makeWidget(MapWarningsDisplay::kFirstListMode), nullptr);
    EXPECT_NE(WarningsMapLayer::make(), nullptr);

    // Taken out again, the seams show nothing though the engine runs.
    uninstallWarningsSeams();
    EXPECT_TRUE(UpcomingWarnings::make()->warnings().empty());
    EXPECT_EQ(MapWarningsDisplay::make()->makeWidget(MapWarningsDisplay::kFirstListMode), nullptr);
    EXPECT_EQ(WarningsMapLayer::make(), nullptr);
}

TEST_F(WarningsSeamsTest, TheAlertsCommandHasItsPageWhileTheSeamsAreIn) {
    SettingsPageRegistry& pages = SettingsPageRegistry::instance();
    EXPECT_TRUE(pages.has(MainMenu::kAlertsSettings));
    uninstallWarningsSeams();
    EXPECT_FALSE(pages.has(MainMenu::kAlertsSettings));
    EXPECT_FALSE(pages.open(MainMenu::kAlertsSettings)) << "nothing opens";
}

// The Settings menu's command run as the menu runs it: the page comes up
// modally over the program's warning types and the command returns once it
// is closed.
class AlertsCommandRun : public skin::testing::DefaultSkinLook {
protected:
    static constexpr std::int32_t kRunWidth = 800;
    static constexpr std::int32_t kRunHeight = 480;
    // Posted to be handled inside the modal run.
    static constexpr std::int32_t kLookAndClose = 1;

    AlertsCommandRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kRunWidth, kRunHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t) {
            if (id != kLookAndClose) return;
            app::Window* top = app_.topWindow();
            page_ = dynamic_cast<AlertsPageDlg*>(top);
            if (page_ != nullptr) iconKind_ = page_->speedcamTypesIcon().kind;
            if (top != nullptr) top->closed = true;
        };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kRunWidth, kRunHeight);
    }
    void TearDown() override {
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    app::testing::FakeNativeWindow window_{kRunWidth, kRunHeight};
    app::testing::FakeDisplay display_{window_, {kRunWidth, kRunHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    // Only compared, never followed: the page is gone once closed.
    AlertsPageDlg* page_ = nullptr;
    std::int32_t iconKind_ = 0;
};

TEST_F(AlertsCommandRun, TheSettingsMenusAlertsOpensTheAlertsPage) {
    installWarningsSeams();
    app_.postMessage(kLookAndClose, 0);
    EXPECT_FALSE(SettingsPageRegistry::instance().open(MainMenu::kAlertsSettings))
        << "the page writes as it goes: nothing to complete";
    EXPECT_NE(page_, nullptr) << "the Alerts page was the top window";
    EXPECT_NE(iconKind_, 0) << "its types button carries the icon of type 0 from the program's catalogue";
    app::testing::pumpAll(app_.host().pump());
    EXPECT_TRUE(app_.windowStack().isEmpty());
    uninstallWarningsSeams();
}

}  // namespace
}  // namespace screens
