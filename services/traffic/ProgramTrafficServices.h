// The traffic services the program installs for the application core: the
// sources the traffic code builds come from the makers the program's
// wiring hands over, route requests read a combined source through the
// routing jam source over it, and the positions a user-jam reload centres
// on come from the application's GPS and map window.
#pragma once

#include <functional>
#include <memory>

#include "app/modules/TrafficSource.h"

namespace services::traffic {

class ProgramTrafficServices final : public app::TrafficServices {
public:
    // Each maker may be empty: the services then have no source of that
    // kind.
    struct Makers {
        std::function<std::unique_ptr<app::TrafficSource>(const os::Path& folder)> jamsClient;
        std::function<std::unique_ptr<app::TrafficSource>(app::Module& provider)> tmcSource;
        std::function<std::shared_ptr<app::JamStore>(const os::String& name, std::int32_t a, std::int32_t b)>
            jamStore;
    };

    explicit ProgramTrafficServices(Makers makers) : makers_(std::move(makers)) {}

    std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path& folder) override;
    std::unique_ptr<app::TrafficSource> createTmcSource(app::Module& provider) override;
    std::shared_ptr<app::JamStore> openJamStore(const os::String& name, std::int32_t a,
                                                std::int32_t b) override;
    // A routing jam source over the maps of the atlas.
    std::unique_ptr<app::JamSource> createJamSource(app::TrafficSource& combined) override;

    // GPS counts as on while its source hub runs.
    bool gpsOn() override;
    // The application's last known position; false without a store of it.
    bool lastKnownPosition(os::Point& out) override;
    // The centre of the map window's view, which it draws at the screen
    // anchor; (0, 0) without a map window.
    os::Point mapAnchorPosition() override;

private:
    Makers makers_;
};

}  // namespace services::traffic
