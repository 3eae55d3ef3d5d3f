/*
 * Serves the traffic core by delegation: sources and stores come from the makers given at
 * construction, GPS state and positions from the running application. Nothing of the application
 * is kept between calls; a query looks up the instance and then the part it needs, so a controller
 * or window set later is seen by the next call.
 */
#include "services/traffic/ProgramTrafficServices.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/MapWindowSeam.h"
#include "routing/multimap/routes/TrafficJamSource.h"

namespace services::traffic {

// Calling an empty std::function throws, so the maker is tested first; a missing one becomes a
// null result the caller has to check.
std::unique_ptr<app::TrafficSource> ProgramTrafficServices::createJamsClient(const os::Path& folder) {
    return makers_.jamsClient ? makers_.jamsClient(folder) : nullptr;
}

std::unique_ptr<app::TrafficSource> ProgramTrafficServices::createTmcSource(app::Module& provider) {
    return makers_.tmcSource ? makers_.tmcSource(provider) : nullptr;
}

std::shared_ptr<app::JamStore> ProgramTrafficServices::openJamStore(const os::String& name, std::int32_t a,
                                                                    std::int32_t b) {
    return makers_.jamStore ? makers_.jamStore(name, a, b) : nullptr;
}

// The jam source refers to combined itself, so combined must outlive the result.
std::unique_ptr<app::JamSource> ProgramTrafficServices::createJamSource(app::TrafficSource& combined) {
    return std::make_unique<routing::multimap::TrafficJamSource>(combined);
}

bool ProgramTrafficServices::gpsOn() {
    app::Application* application = app::Application::instance();
    app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
    return gps != nullptr && gps->isHubRunning();
}

bool ProgramTrafficServices::lastKnownPosition(os::Point& out) {
    app::Application* application = app::Application::instance();
    app::LastPositionAccess* store = application != nullptr ? application->lastPositionAccess() : nullptr;
    // out keeps the caller's value when there is no store.
    if (store == nullptr) return false;
    store->lastKnownPosition(out.x, out.y);
    return true;
}

os::Point ProgramTrafficServices::mapAnchorPosition() {
    app::Application* application = app::Application::instance();
    app::MapWindowSeam* window = application != nullptr ? application->mapWindow() : nullptr;
    os::Point centre{0, 0};
    // A window pointer alone is not enough: viewCenter is asked only while the window exists,
    // otherwise the preset origin is returned.
    if (window != nullptr && window->exists()) window->viewCenter(centre.x, centre.y);
    return centre;
}

}  // namespace services::traffic
