// The program's GPS: the controller with its source hub, the sources the
// hub knows (the system's GPS service first, then the serial receivers, then
// the demo track), the steps of the start-up and shut-down that drive it,
// and ORVALIS_GPS, which sets the GPS up for a run as the settings page would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/Application.h"
#include "app/core/Services.h"

namespace gps {
class ApplicationDemoRouteHost;
class FixHistory;
class GpsController;
class GpsFixProcessor;
class GpsSourceFactory;
class LastPositionStore;
}  // namespace gps
namespace guidance {
class RouteManager;
}  // namespace guidance

namespace program {

class Navigator;

// What ORVALIS_GPS names.
struct GpsRequest {
    enum class Kind { None, Device, Gpsd, LogFile, Unknown };
    Kind kind = Kind::None;
    // The device path, the gpsd address ("" for the default one) or the log
    // file.
    std::string value;
};

// "gpsd" or "gpsd:HOST:PORT"; a device (a character device or a path
// under /dev/); an existing file, which is a log to replay; anything else
// is unknown.  Empty or null is none.
GpsRequest parseGpsRequest(const char* text);

// Sets the GPS settings (and the environment the serial ports and the gpsd
// client read) for the request: a device becomes COM1, the only port
// enabled, with the source "COM ports"; gpsd is the source "Operating system
// (GPS API)".  The GPS is switched on.  A log file or an unknown value
// changes nothing and is reported on standard error (scripts/run.sh replays
// logs); false then.
bool applyGpsRequest(const GpsRequest& request);

class ProgramControllerServices;

// Builds the controller for the application: the real hub, with the
// system's GPS service as its first source.  It keeps what it built until
// the controller goes, so that the program can hand the controller what
// the navigator builds after it (see handFixProcessor below).
class ProgramGpsControllerFactory final : public app::ServiceFactory<app::GpsControllerSeam> {
public:
    ProgramGpsControllerFactory() = default;
    ProgramGpsControllerFactory(const ProgramGpsControllerFactory&) = delete;
    ProgramGpsControllerFactory& operator=(const ProgramGpsControllerFactory&) = delete;
    ~ProgramGpsControllerFactory() override;

    std::unique_ptr<app::GpsControllerSeam> create(app::Application& application) override;

    // The controller built last, while it lives; null otherwise.
    gps::GpsController* controller() const { return controller_; }
    void handFixProcessor(gps::GpsFixProcessor* processor);
    void handLastPositionStore(gps::LastPositionStore* store);
    void handFixHistory(gps::FixHistory* history);
    void handRouteManager(guidance::RouteManager* routes);

private:
    friend class ProgramControllerServices;
    // The controller's services as they go, and with them the controller.
    void forget(const ProgramControllerServices* services);

    gps::GpsController* controller_ = nullptr;
    ProgramControllerServices* services_ = nullptr;
    gps::ApplicationDemoRouteHost* demoRoute_ = nullptr;
};

// The serial receivers' and the demo track's entries of the hub, as the
// program's source factories.
std::unique_ptr<gps::GpsSourceFactory> makeSerialSourceFactory();
std::unique_ptr<gps::GpsSourceFactory> makeDemoTrackSourceFactory();

// The start-up and shut-down steps.  connectGps applies ORVALIS_GPS, starts
// the controller and connects the fix dispatcher to the hub; switchGps is
// the start-up's switch (on as the settings say); disconnectGps undoes
// connectGps.
void connectGps(Navigator& navigator);
void switchGps(Navigator& navigator);
void disconnectGps(Navigator& navigator);
// The first start's question for a GPS source: the autodetection in
// automatic mode.  1 when it ran.
std::int32_t askGpsSource(Navigator& navigator);

// The navigator's controller when it is the GPS subsystem's; null otherwise.
gps::GpsController* programGpsController(Navigator& navigator);

// The controller is built with the navigator, before what it works on: the
// fix pipeline its services reset when the source changes, and the route
// manager its route demo drives.  The program hands each to the navigator's
// controller as it builds it, and takes it back (null) before it goes;
// without the GPS subsystem's controller nothing is handed.
void handFixProcessor(Navigator& navigator, gps::GpsFixProcessor* processor);
void handLastPositionStore(Navigator& navigator, gps::LastPositionStore* store);
void handFixHistory(Navigator& navigator, gps::FixHistory* history);
void handRouteManager(Navigator& navigator, guidance::RouteManager* routes);

}  // namespace program
