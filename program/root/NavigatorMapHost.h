// The map screen's view of the program: the second start-up stage, the
// splash that fades once the map is ready, and the way out.
#pragma once

#include <memory>

#include "screens/mapscreen/MapWindow.h"

namespace program {

class Navigator;

class NavigatorMapHost final : public screens::MapWindowHost {
public:
    explicit NavigatorMapHost(Navigator& navigator) : navigator_(navigator) {}
    bool initializeMaps() override;
    void startupFinished() override;
    void quit(bool prompt) override;
    // The navigator's, which is built before the map window and goes after it.
    guidance::RouteManager* routeManager() override;
    app::VehiclePosition* vehiclePosition() override;

private:
    Navigator& navigator_;
};

// The program's map window over the navigator.
std::unique_ptr<screens::MapWindow> makeMapWindow(Navigator& navigator);

}  // namespace program
