// The GPS on/off controller, as everything below the GPS subsystem reaches
// it: the application's background handling, the embedding host's
// connectors and the program's commands.  The GPS subsystem's controller
// (gps/) implements this; the program builds it as its application object
// is built, owns it and answers Application::gpsController() with it.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"

namespace app {

class GpsSourceHub;

class GpsControllerSeam : public Service {
public:
    // Kinds of holds and resumptions.
    static constexpr std::int32_t kBackground = 4;

    // Whether the GPS source hub runs, that is whether GPS is on.
    virtual bool isHubRunning() = 0;
    // The user switched GPS off.
    virtual bool isSwitchedOff() = 0;
    // The newest request is a route demo, which replays the route as positions.
    virtual bool isRouteDemoActive() = 0;
    // The source hub is connected to a source that is not a demo (the
    // receiver or the system's location service).
    virtual bool hasLiveSource() = 0;
    // Ends the hold of the kind and applies the settings again.
    virtual void switchOffOrResume(std::int32_t kind) = 0;
    // Takes a hold of the kind, which disconnects the GPS; kind 1 ends the
    // route demo instead (what the map window does when the user stops it).
    virtual void switchOnOrHold(std::int32_t kind) = 0;
    // Whether the newest hold or resumption request is of the kind, so that
    // a caller ends only the hold it took.  A controller that keeps no
    // requests has none.
    virtual bool isNewestRequest(std::int32_t kind) {
        (void)kind;
        return false;
    }
    // The GPS command of the menus: switches the GPS off or on, or ends the
    // route demo or the hold of a map point.  A controller without a switch
    // of its own ignores it.
    virtual void toggle() {}
    // The source hub, for those that listen to the GPS sources; null for a
    // controller without one.
    virtual GpsSourceHub* sourceHub() { return nullptr; }
    // The factories the controller makes its GPS sources with; it owns them.
    // Whether that very object is in the list already.
    virtual bool hasSourceFactory(const Service* factory) = 0;
    virtual void addSourceFactory(std::unique_ptr<Service> factory) = 0;
};

}  // namespace app
