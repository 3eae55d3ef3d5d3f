// How the application object holds what later subsystems make.  Every owned
// member of a subsystem above the application core is held through Service,
// the one base with a virtual destructor that the core declares; where the
// core itself calls the member, it holds it through a small interface that
// derives from Service and names just those calls.  The subsystem derives
// its class from that base and hands instances over through a factory.
#pragma once

#include <cstdint>
#include <memory>

namespace app {

class Application;

class Service {
public:
    virtual ~Service() = default;
};

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;
    // May build nothing: the member then stays empty.
    virtual std::unique_ptr<Service> create(Application& application) = 0;
};

// The GPS on/off controller, as the application's background handling uses it.
class GpsControl : public Service {
public:
    // Kinds of holds and resumptions.
    static constexpr std::int32_t kBackground = 4;

    // Whether the GPS source hub runs, that is whether GPS is on.
    virtual bool isHubRunning() = 0;
    // The user switched GPS off.
    virtual bool isSwitchedOff() = 0;
    // Ends the hold of the kind and applies the settings again.
    virtual void switchOffOrResume(std::int32_t kind) = 0;
    // Takes a hold of the kind, which disconnects the GPS.
    virtual void switchOnOrHold(std::int32_t kind) = 0;
};

// The route manager, as far as the application's background handling and
// its change of language ask.
class RouteState : public Service {
public:
    virtual bool hasRoute() = 0;
    // The language of the names in instructions from now on.
    virtual void setLanguage(std::uint16_t language) = 0;
};

// The main map window, as far as the application core reaches it.  The
// window stack owns the window: it registers itself with the application
// while it exists (Application::setMapWindow) and leaves when it goes.
class MapWindow {
public:
    virtual ~MapWindow() = default;
    // Drops the drawing the map view keeps, so that the next redraw builds
    // it anew (names in another language, for one).
    virtual void flushMapView() = 0;
};

}  // namespace app
