#include "program/root/NavigatorMapHost.h"

#include "program/root/Navigator.h"

namespace program {

bool NavigatorMapHost::initializeMaps() { return navigator_.initializeMaps(); }

// The map is ready: the splash fades, which also makes the application ready.
void NavigatorMapHost::startupFinished() { navigator_.setSplashMode(0, 0); }

void NavigatorMapHost::quit(bool prompt) { navigator_.quit(false, !prompt); }

guidance::RouteManager* NavigatorMapHost::routeManager() { return navigator_.routes(); }

app::VehiclePosition* NavigatorMapHost::vehiclePosition() { return navigator_.vehiclePosition(); }

std::unique_ptr<screens::MapWindow> makeMapWindow(Navigator& navigator) {
    return std::make_unique<screens::MapWindow>(std::make_unique<NavigatorMapHost>(navigator));
}

}  // namespace program
