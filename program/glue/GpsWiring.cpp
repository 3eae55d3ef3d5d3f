/*
 * Builds the GPS controller with its source hub and services, and runs the steps that connect,
 * switch and disconnect it. The factory keeps raw pointers into the controller it made, and the
 * free functions reach that controller through the navigator's factory, which may be absent. The
 * parts of the fix pipeline arrive after the controller is built, through the hand functions, and
 * are held without ownership. The request from the environment is written into the settings before
 * the controller is initialized.
 */
#include "program/glue/GpsWiring.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/GpsReceiverSettings.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "app/window/NativeDialog.h"
#include "base/datetime/DateTime.h"
#include "base/log/ComPortLog.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "gps/controller/GpsController.h"
#include "gps/demo/DemoRouteHost.h"
#include "gps/demo/DemoRouteSource.h"
#include "gps/demo/DemoTrackSource.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsApiSource.h"
#include "gps/source/GpsSourceHub.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/root/Navigator.h"
#include "screens/gps/GpsAutodetectDialog.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {

namespace {

constexpr std::uint32_t kComPortCount = 20;
// "COM1:" is the first device of the list the serial ports read.
constexpr std::uint32_t kRequestedComPort = 1;

// Searching backwards from position 0 can match at the start only, so a mismatch does not scan the
// rest of the text.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Without a display nobody sees the autodetection's outcome or answers it:
// the terminal is told, and the dialog answers by itself.
screens::GpsAutodetectDlg::Tell unattendedAutodetect() {
    if (!questionsUnseen()) return {};
    return [](const os::String& outcome) { tellUnseen("GPS autodetection: " + os::toUtf8String(outcome)); };
}

// The source factories hand the hub one provider each.
class ProviderFactory final : public gps::GpsSourceFactory {
public:
    // Takes ownership: the provider is deleted with the factory unless takeProvider has handed it
    // on.
    explicit ProviderFactory(gps::GpsSourceProvider* provider) : provider_(provider) {}
    ~ProviderFactory() override { delete provider_; }
    // The first call passes ownership to the caller. Later calls return null, and the destructor
    // then deletes null, which does nothing.
    gps::GpsSourceProvider* takeProvider() override {
        gps::GpsSourceProvider* provider = provider_;
        provider_ = nullptr;
        return provider;
    }

private:
    gps::GpsSourceProvider* provider_;
};

}  // namespace

// Carries out what the controller asks of the program. The map window, sound module and fix
// dispatcher are looked up at each call and skipped when they are null. These services and their
// factory point at each other, so whichever goes first must clear the other's pointer: the
// destructor here calls forget, the factory's calls detach.
class ProgramControllerServices final : public gps::ControllerServices {
public:
    // Built while the application is: the fix pipeline comes later, handed
    // by the program.
    ProgramControllerServices(app::Application& application, gps::GpsSourceHub& hub,
                              ProgramGpsControllerFactory& factory)
        : navigator_(application), hub_(hub), factory_(&factory) {}
    // The controller goes with its services: its factory forgets it.
    ~ProgramControllerServices() override {
        if (factory_ != nullptr) factory_->forget(this);
    }
    // The factory went first.
    void detach() { factory_ = nullptr; }

    void setFixProcessor(gps::GpsFixProcessor* processor) { processor_ = processor; }
    void setLastPositionStore(gps::LastPositionStore* store) { store_ = store; }
    void setFixHistory(gps::FixHistory* history) { history_ = history; }

    // The text is passed as an argument and not as the format, so a percent sign in it is not read
    // as a placeholder.
    bool askYesNo(const os::String& text) override { return ui::askYesNo(u"%ls", text); }
    void showWarning(const os::String& text) override { app::showMessageBox(os::tr(u"Warning"), text); }
    // Each part is tested by itself, because a source can be switched before the pipeline is built
    // or after a part was taken back.
    void resetFixPipeline() override {
        if (processor_ != nullptr) processor_->reset();
        if (store_ != nullptr) store_->clear();
        if (history_ != nullptr) history_->reset();
    }
    void playGpsConnected() override {
        if (app::SoundModuleSeam* sound = navigator_.soundModule())
            sound->enqueue(new (std::nothrow) app::GpsSoundItem(app::GpsSoundItem::kConnected), false);
    }
    // A window object whose exists() is false is left alone.
    void followPosition() override {
        if (app::MapWindowSeam* window = navigator_.mapWindow(); window != nullptr && window->exists())
            window->keepVisible();
    }
    void runAutodetectAuto() override {
        screens::runGpsAutodetectAuto(hub_, &navigator_, unattendedAutodetect());
    }
    os::DateTime now() override { return os::DateTime(true); }
    std::int32_t registerMessage(os::Functor* handler) override {
        return navigator_.registerMessage(handler);
    }
    void unregisterMessage(std::int32_t id) override { navigator_.unregisterMessage(id); }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        navigator_.postMessage(id, parameter);
    }
    // Without a dispatcher the watcher is not subscribed, and the controller is not told.
    void subscribeWatcher(app::FixListener* watcher) override {
        if (app::FixDispatcher* dispatcher = navigator_.fixDispatcher())
            dispatcher->subscribe(watcher, 0.1f, app::FixDispatcher::kCompleteStream, true);
    }
    void unsubscribeWatcher(app::FixListener* watcher) override {
        if (app::FixDispatcher* dispatcher = navigator_.fixDispatcher()) dispatcher->unsubscribe(watcher);
    }
    os::EventDispatcher* applicationEvents() override { return &navigator_.events(); }
    std::unique_ptr<os::RawDataLog> makeRawDataLog() override { return std::make_unique<os::ComPortLog>(); }

private:
    app::Application& navigator_;
    gps::GpsSourceHub& hub_;
    ProgramGpsControllerFactory* factory_;
    // Not owned. Each is null until the program hands the part over, and must be set to null again
    // before the part is destroyed, since resetFixPipeline calls through it.
    gps::GpsFixProcessor* processor_ = nullptr;
    gps::LastPositionStore* store_ = nullptr;
    gps::FixHistory* history_ = nullptr;
};

namespace {

// The first hub() gives the wrapper that makeControllerHub put around the hub, the second the hub
// inside it. Callers check the result for null.
gps::GpsSourceHub* realHub(gps::GpsController& controller) { return controller.hub().hub(); }

}  // namespace

GpsRequest parseGpsRequest(const char* text) {
    GpsRequest request;
    if (text == nullptr || text[0] == '\0') return request;
    const std::string value(text);
    // Tested before the file system is asked, so a file named gpsd in the working directory is not
    // taken for a log, while "./gpsd" would be. "gpsdx" matches neither form and goes on to the
    // path tests.
    if (value == "gpsd" || startsWith(value, "gpsd:")) {
        request.kind = GpsRequest::Kind::Gpsd;
        request.value = value == "gpsd" ? std::string() : value.substr(5);
        return request;
    }
    std::error_code error;
    // With an error code the call does not throw for a missing path. The type is then not_found,
    // which matches neither test below and ends as Unknown, as a directory does. Links are
    // followed, so a link to a character device counts as a device wherever it lies.
    const std::filesystem::file_status status = std::filesystem::status(value, error);
    request.value = value;
    // The prefix alone is enough: "/dev/ttyUSB0" is a device even while no receiver is plugged in.
    if (startsWith(value, "/dev/") || status.type() == std::filesystem::file_type::character)
        request.kind = GpsRequest::Kind::Device;
    else if (status.type() == std::filesystem::file_type::regular)
        request.kind = GpsRequest::Kind::LogFile;
    else
        request.kind = GpsRequest::Kind::Unknown;
    return request;
}

bool applyGpsRequest(const GpsRequest& request) {
    settings::Settings& settings = settings::Settings::instance();
    switch (request.kind) {
    case GpsRequest::Kind::None:
        return true;
    case GpsRequest::Kind::Device:
        // The serial ports read their device list from the environment
        // when they are first listed, which is after this.
        setenv("ORVALIS_COM_PORTS", request.value.c_str(), 1);
        // Writes every port and not just the wanted one, so that ports enabled earlier do not stay
        // on: 0 becomes false, 1 true, and 2 to 19 false.
        for (std::uint32_t port = 0; port < kComPortCount; ++port)
            settings.Enable_COM.setAt(port, port == kRequestedComPort);
        settings.GpsSource.set(static_cast<std::uint32_t>(gps::kSourceComPorts));
        settings.ScanCOMPorts.set(true);
        return true;
    case GpsRequest::Kind::Gpsd:
        // A plain "gpsd" has no address and leaves the variable alone, so one set outside the
        // program stays in force.
        if (!request.value.empty()) setenv("ORVALIS_GPSD", request.value.c_str(), 1);
        settings.GpsSource.set(static_cast<std::uint32_t>(gps::kSourceGpsApi));
        settings.ScanCOMPorts.set(true);
        return true;
    case GpsRequest::Kind::LogFile:
        app::writeToStandardError("ORVALIS_GPS names the log " + request.value +
                                  ": scripts/run.sh replays logs through gpsfake; the GPS settings are kept");
        return false;
    case GpsRequest::Kind::Unknown:
        app::writeToStandardError(
            "ORVALIS_GPS=" + request.value +
            " is neither gpsd, gpsd:HOST:PORT, a device nor a log; the GPS settings are kept");
        return false;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return false;
}

std::unique_ptr<app::GpsControllerSeam> ProgramGpsControllerFactory::create(app::Application& application) {
    auto hub = std::make_unique<gps::GpsSourceHub>(application);
    // The system's GPS service comes first; the map initialisation adds the
    // serial receivers and the demo track after it.
    hub->addProvider(new gps::GpsApiSourceProvider());
    // The reference and the raw pointers below are taken before the owners are moved into the
    // controller. Moving a unique_ptr leaves the object where it is, so they stay valid as long as
    // the controller keeps its parts.
    gps::GpsSourceHub& hubRef = *hub;
    auto services = std::make_unique<ProgramControllerServices>(application, hubRef, *this);
    ProgramControllerServices* madeServices = services.get();
    auto demoHost = std::make_unique<gps::ApplicationDemoRouteHost>(application);
    gps::ApplicationDemoRouteHost* madeDemoRoute = demoHost.get();
    auto demoRoute = std::make_unique<gps::DemoRouteSource>(std::move(demoHost));
    auto controller = std::make_unique<gps::GpsController>(gps::makeControllerHub(std::move(hub)),
                                                           std::move(demoRoute), std::move(services));
    // Set once everything is built. A further create overwrites all three, and the factory then
    // follows the newest controller.
    controller_ = controller.get();
    services_ = madeServices;
    demoRoute_ = madeDemoRoute;
    return controller;
}

ProgramGpsControllerFactory::~ProgramGpsControllerFactory() {
    // A controller that outlives its factory must not tell it of its end.
    if (services_ != nullptr) services_->detach();
}

void ProgramGpsControllerFactory::forget(const ProgramControllerServices* services) {
    // Services of an earlier create may go after a newer controller was made. Their call must not
    // clear the pointers to the newer one.
    if (services != services_) return;
    controller_ = nullptr;
    services_ = nullptr;
    demoRoute_ = nullptr;
}

void ProgramGpsControllerFactory::handFixProcessor(gps::GpsFixProcessor* processor) {
    // Once the controller has gone, forget has made this null, so taking a part back late does
    // nothing.
    if (services_ != nullptr) services_->setFixProcessor(processor);
}

void ProgramGpsControllerFactory::handLastPositionStore(gps::LastPositionStore* store) {
    if (services_ != nullptr) services_->setLastPositionStore(store);
}

void ProgramGpsControllerFactory::handFixHistory(gps::FixHistory* history) {
    if (services_ != nullptr) services_->setFixHistory(history);
}

void ProgramGpsControllerFactory::handRouteManager(guidance::RouteManager* routes) {
    // The route manager goes to the host inside the route demo source and not to the services. The
    // controller owns that source, which is why forget clears this pointer along with the others.
    if (demoRoute_ != nullptr) demoRoute_->setRouteManager(routes);
}

std::unique_ptr<gps::GpsSourceFactory> makeSerialSourceFactory() {
    // The wrapper owns the new provider until the hub's side takes it.
    return std::make_unique<ProviderFactory>(
        new gps::ComGpsSourceProvider(std::make_unique<app::GpsReceiverSettings>()));
}

std::unique_ptr<gps::GpsSourceFactory> makeDemoTrackSourceFactory() {
    return std::make_unique<ProviderFactory>(new gps::DemoTrackProvider());
}

namespace {

// The factory the navigator built its controller with; null for another
// subsystem's.
ProgramGpsControllerFactory* programGpsFactory(Navigator& navigator) {
    return navigator.subsystems().applicationFactories().gpsController;
}

}  // namespace

// Asks the factory at each call. Callers should not keep the result, as the factory's pointer
// turns null when the controller goes.
gps::GpsController* programGpsController(Navigator& navigator) {
    ProgramGpsControllerFactory* factory = programGpsFactory(navigator);
    return factory != nullptr ? factory->controller() : nullptr;
}

void handFixProcessor(Navigator& navigator, gps::GpsFixProcessor* processor) {
    if (ProgramGpsControllerFactory* factory = programGpsFactory(navigator))
        factory->handFixProcessor(processor);
}

void handLastPositionStore(Navigator& navigator, gps::LastPositionStore* store) {
    if (ProgramGpsControllerFactory* factory = programGpsFactory(navigator))
        factory->handLastPositionStore(store);
}

void handFixHistory(Navigator& navigator, gps::FixHistory* history) {
    if (ProgramGpsControllerFactory* factory = programGpsFactory(navigator)) factory->handFixHistory(history);
}

void handRouteManager(Navigator& navigator, guidance::RouteManager* routes) {
    if (ProgramGpsControllerFactory* factory = programGpsFactory(navigator))
        factory->handRouteManager(routes);
}

void connectGps(Navigator& navigator) {
    // The result is not needed: an unusable request has been reported by then, and the start-up
    // goes on with the settings as they are. This comes before initialize and the switch step, so
    // both find the request's settings in place.
    applyGpsRequest(parseGpsRequest(std::getenv("ORVALIS_GPS")));
    gps::GpsController* controller = programGpsController(navigator);
    if (controller == nullptr) return;
    auto* maps = navigator.modules().find<app::CurrentMapModule>();
    // Without a map module the controller is started with no map events.
    controller->initialize(maps != nullptr ? &maps->events() : nullptr);
    gps::GpsSourceHub* hub = realHub(*controller);
    if (hub != nullptr && navigator.fixDispatcher() != nullptr) navigator.fixDispatcher()->connectHub(*hub);
}

void switchGps(Navigator& navigator) {
    // Passes 0 and not a request such as GPS_REQ_ROUTE_DEMO, so the settings decide. With
    // ScanCOMPorts on and GpsSource naming the demo track, this connects the demo track.
    if (gps::GpsController* controller = programGpsController(navigator)) controller->switchOffOrResume(0);
}

void disconnectGps(Navigator& navigator) {
    gps::GpsController* controller = programGpsController(navigator);
    if (controller == nullptr) return;
    // Fetched before the shutdown and used after it. The controller owns the hub, so shutdown must
    // leave the hub alive for disconnectHub.
    gps::GpsSourceHub* hub = realHub(*controller);
    controller->shutdown();
    if (hub != nullptr && navigator.fixDispatcher() != nullptr)
        navigator.fixDispatcher()->disconnectHub(*hub);
}

std::int32_t askGpsSource(Navigator& navigator) {
    gps::GpsController* controller = programGpsController(navigator);
    gps::GpsSourceHub* hub = controller != nullptr ? realHub(*controller) : nullptr;
    if (hub == nullptr) return 1;
    // The same run as the services' runAutodetectAuto, started by the program and not by the
    // controller.
    screens::runGpsAutodetectAuto(*hub, &navigator, unattendedAutodetect());
    return 1;
}

}  // namespace program
