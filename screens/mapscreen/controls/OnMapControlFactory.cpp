#include "screens/mapscreen/controls/OnMapControlFactory.h"

#include "app/core/Application.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/ProgressStatusBar.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/controls/FramedButtons.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/ManeuverGauge.h"
#include "screens/mapscreen/controls/RouteBackground.h"
#include "screens/mapscreen/controls/RouteGauge.h"
#include "screens/mapscreen/controls/RouteGaugePanels.h"
#include "screens/mapscreen/controls/Signposts.h"
#include "screens/mapscreen/controls/SpeedGauge.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/mapscreen/controls/TextGauges.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The lanes gauge starts with the lanes the route manager knows now.
std::unique_ptr<ui::Widget> makeLanesGauge() {
    auto gauge = std::make_unique<LanesGauge>(nullptr);
    app::Application* application = app::Application::instance();
    if (app::RouteManagerSeam* route = application != nullptr ? application->routeManager() : nullptr) {
        app::RouteLanes lanes;
        route->getLanes(lanes);
        gauge->setLanes(lanes);
    }
    return gauge;
}

}  // namespace

std::unique_ptr<ui::Widget> OnMapControlFactory::makeControl(const MapControlSlot& slot,
                                                             MapControlsLayer& layer) {
    MapWindow& window = layer.window();
    using K = MapControlKind;
    switch (slot.kind) {
    case K::kSound:
        return std::make_unique<SoundButton>(nullptr, window);
    case K::kJams:
        return std::make_unique<JamsButton>(nullptr, window);
    case K::kSatellites:
        return std::make_unique<SatellitesButton>(nullptr, window);
    case K::kAutoPosition:
        return std::make_unique<AutoPositionButton>(nullptr, window);
    case K::kZoomIn:
        return createZoomInButton(nullptr, layer.view());
    case K::kZoomOut:
        return createZoomOutButton(nullptr, layer.view());
    case K::kSwitch3D:
        return createSwitch3DButton(nullptr, window, layer.view());
    case K::kCompass:
        return std::make_unique<CompassButton>(nullptr, window);
    case K::kManeuverGauge:
        return std::make_unique<ManeuverGauge>(nullptr, &window);
    case K::kBattery:
        return std::make_unique<BatteryButton>(nullptr);
    case K::kChat:
        return std::make_unique<ChatButton>(nullptr);
    case K::kUpdate:
        return std::make_unique<UpdateButton>(nullptr, window);
    case K::kEvents:
        return createEventsButton(nullptr);
    case K::kFriends:
        return std::make_unique<FriendsButton>(nullptr, window);
    case K::kCloud:
        return std::make_unique<CloudButton>(nullptr, window);
    case K::kWeather:
        return std::make_unique<WeatherButton>(nullptr);
    case K::kClock:
        return std::make_unique<ClockButton>(nullptr, window);
    case K::kNews:
        return std::make_unique<NewsButton>(nullptr, window);
    case K::kBottomInfoBar:
        return std::make_unique<BottomInfoBar>(nullptr);
    case K::kTopInfoBar:
        return std::make_unique<TopInfoBar>(nullptr);
    case K::kScaleGauge:
        return std::make_unique<ScaleGauge>(nullptr, &layer.view());
    case K::kSpeedGauge:
        return std::make_unique<SpeedGauge>(nullptr);
    case K::kStatusBalloon:
        return std::make_unique<StatusProgressGauge>(nullptr);
    case K::kRotateStrip:
        return std::make_unique<RotateControl>(nullptr, layer.view());
    case K::kLanesGauge:
        return makeLanesGauge();
    case K::kMenuButton:
        return std::make_unique<MenuButton>(nullptr);
    case K::kCursorButton:
        return std::make_unique<ContextButton>(nullptr, img::kCmOnmap, os::TrText{slot.captions[0], nullptr},
                                               slot.cursorCommand);
    case K::kWaypointButton:
        return std::make_unique<ToggleContextButton>(nullptr, img::kCmCreateWp,
                                                     os::TrText{slot.captions[0], nullptr}, img::kCmDeleteWp,
                                                     os::TrText{slot.captions[1], nullptr},
                                                     slot.cursorCommand);
    case K::kRouteBackground:
        return std::make_unique<RouteBackground>(nullptr);
    case K::kTimeToDestination:
    case K::kDistanceToDestination:
    case K::kArrivalTime:
        return std::make_unique<RouteGauge>(nullptr, &window, slot.kind);
    default:
        return nullptr;
    }
}

std::unique_ptr<RoutePanel> OnMapControlFactory::makeRoutePanel(std::int32_t variant,
                                                                MapControlsLayer& layer) {
    return makeRouteGaugePanel(variant, layer);
}

OnMapControlFactory& OnMapControlFactory::instance() {
    static OnMapControlFactory factory;
    return factory;
}

}  // namespace screens
