// An application object for tests that need one live (its fix dispatcher,
// its services, its window stack) and none of a run's operations: every
// operation of the run does nothing, translations load as they are.
//
// It owns what a test gives it of the higher subsystems (route manager, GPS
// controller, battery monitor, position tracker, traffic counters) and
// answers the application's accessors with them; they end where the
// program's own would among the application's parts.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/online/TrafficCounters.h"
#include "app/route/RouteManagerSeam.h"
#include "base/threads/Mutex.h"

namespace app::testing {

class QuietApplication : public Application {
public:
    QuietApplication() = default;
    ~QuietApplication() override {
        endApplication([this] { gpsController_.reset(); }, [this] { batteryMonitor_.reset(); });
    }
    QuietApplication(const QuietApplication&) = delete;
    QuietApplication& operator=(const QuietApplication&) = delete;

    os::TrText productName() override { return {u"Orvalis", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override {}
    void checkInstallation() override {}
    void terminate(std::int32_t) override {}
    void initialize() override {}
    void shutdown() override {}
    void handleCommand(std::int32_t, std::intptr_t) override {}
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}
    bool loadTranslations(bool) override { return true; }
    void refreshHotelTypeFilter() override {}
    void redrawMap() override {}

    // Each takes the object over; null leaves none.
    void setRouteManager(std::unique_ptr<RouteManagerSeam> routes) { routeManager_ = std::move(routes); }
    void setGpsController(std::unique_ptr<GpsControllerSeam> gps) { gpsController_ = std::move(gps); }
    void setBatteryMonitor(std::unique_ptr<Service> monitor) { batteryMonitor_ = std::move(monitor); }

    GpsControllerSeam* gpsController() const override { return gpsController_.get(); }
    RouteManagerSeam* routeManager() const override { return routeManager_.get(); }
    Service* batteryMonitor() const { return batteryMonitor_.get(); }
    TrafficCounters* trafficStats() override {
        os::MutexLock lock(serviceLock());
        return trafficStats_.get();
    }

protected:
    // In the order the program declares them: the last one goes first.
    std::unique_ptr<RouteManagerSeam> routeManager_;
    std::unique_ptr<TrafficCounters> trafficStats_;
    std::unique_ptr<Service> batteryMonitor_;
    std::unique_ptr<GpsControllerSeam> gpsController_;
};

}  // namespace app::testing
