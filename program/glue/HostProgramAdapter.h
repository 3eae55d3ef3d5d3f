// The program's side of the embedding-host connectors: what they reach of
// the navigator, each handed out as it is held.  A member the navigator does
// not hold answers null.
#pragma once

#include "app/events/HostConnectors.h"

namespace app {
class Application;
}

namespace program {

class Navigator;

class HostProgramAdapter final : public app::HostProgram {
public:
    explicit HostProgramAdapter(Navigator& navigator);

    os::EventDispatcher& events() override;
    os::EventQueue& eventQueue() override;
    void postMessage(std::int32_t id, std::intptr_t parameter) override;
    std::int32_t registerMessage(os::Functor* handler) override;
    void unregisterMessage(std::int32_t& id) override;
    void terminate(std::int32_t code) override;
    void redraw(bool force) override;
    void showMainWindow() override;
    void hideMainWindow() override;
    void setGesturesEnabled(bool enabled) override;
    void soundStep() override;
    os::String versionText() override;
    settings::Settings& settings() override;
    app::FixDispatcher* fixDispatcher() override;
    app::CurrentMapModule* currentMapModule() override;
    app::RouteManagerSeam* routeManager() override;
    app::GpsControllerSeam* gpsController() override;
    app::MapWindowSeam* mapWindow() override;

private:
    Navigator& navigator_;
    // What outlives the navigator's own part: the connectors may go with
    // the application's module table, after that part has gone.
    app::Application& application_;
};

}  // namespace program
