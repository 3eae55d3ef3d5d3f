// A navigator over an atlas already open in its current map module, with
// the GPS on, its fix listeners subscribed and a route manager over the
// maps: what the glue's tests over real maps drive.
#pragma once

#include <memory>
#include <utility>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "base/files/Path.h"
#include "guidance/manager/RouteManager.h"
#include "map/atlas/Atlas.h"
#include "program/root/Navigator.h"
#include "program/testing/OpenAtlasOpener.h"
#include "program/testing/ServicesAccess.h"

namespace program::testing {

// GPS that is on.
class RunningGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return true; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return true; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
};

class NavigatorOnAtlas {
public:
    // Builds the navigator over subsystems (which must outlive this) and
    // opens atlas through its map module at indexPath; false when the atlas
    // does not open.
    bool open(Subsystems& subsystems, std::unique_ptr<map::Atlas> atlas, const char16_t* indexPath) {
        opener_ = std::make_unique<OpenAtlasOpener>(std::move(atlas));
        navigator_ = std::make_unique<Navigator>(subsystems);
        maps_ = static_cast<app::CurrentMapModule*>(
            navigator_->modules().enter(std::make_unique<app::CurrentMapModule>(*opener_, nullptr)));
        NavigatorServicesAccess::setGpsController(*navigator_, std::make_unique<RunningGps>());
        NavigatorServicesAccess::buildFixListeners(*navigator_);
        NavigatorServicesAccess::subscribeFixListeners(*navigator_);
        auto routes = std::make_unique<guidance::RouteManager>(*navigator_, nullptr, maps_,
                                                               os::Path(u"\\DataRoute.bin"));
        routes_ = routes.get();
        // As the program hands the manager its tracker.
        routes_->setRoadMatcher(navigator_->roadMatcher());
        NavigatorServicesAccess::setRouteManager(*navigator_, std::move(routes));
        return maps_->open(indexPath, 1033, 1033);
    }
    ~NavigatorOnAtlas() { close(); }

    // The route manager, the tracker and the maps go before the navigator.
    void close() {
        if (navigator_ == nullptr) return;
        NavigatorServicesAccess::unsubscribeFixListeners(*navigator_);
        NavigatorServicesAccess::setRouteManager(*navigator_, nullptr);
        NavigatorServicesAccess::dropPositionTracker(*navigator_);
        navigator_->modules().destroy<app::CurrentMapModule>();
        navigator_.reset();
        maps_ = nullptr;
        routes_ = nullptr;
    }

    Navigator* navigator() const { return navigator_.get(); }
    app::CurrentMapModule* maps() const { return maps_; }
    guidance::RouteManager* routes() const { return routes_; }

private:
    std::unique_ptr<OpenAtlasOpener> opener_;
    std::unique_ptr<Navigator> navigator_;
    app::CurrentMapModule* maps_ = nullptr;
    guidance::RouteManager* routes_ = nullptr;
};

}  // namespace program::testing
