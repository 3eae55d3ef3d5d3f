#include "program/root/Navigator.h"

#include <atomic>
#include <mutex>

#include "app/host/ApplicationHost.h"
#include "app/mapbuttons/MapButtons.h"
#include "app/route/RouteManagerSeam.h"
#include "app/window/Window.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "program/glue/GpsWiring.h"
#include "program/glue/MapButtonOffers.h"
#include "program/root/ProgramSeams.h"
#include "program/root/Subsystems.h"

namespace program {

namespace {

// Atomic so that instance() may be read from any thread without the lock;
// the lock serialises the posts with the navigator's going away.
std::atomic<Navigator*> gNavigator{nullptr};
// A quit asked for while no navigator existed, or before its messages ran.
bool gQuitPending = false;

std::mutex& liveMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

template <class T>
std::unique_ptr<T> Navigator::make(app::ServiceFactory<T>* factory) {
    return factory != nullptr ? factory->create(*this) : nullptr;
}

Navigator::Navigator(Subsystems& subsystems) : subsystems_(subsystems) {
    // What the subsystems build with the application, before anything else
    // of the navigator's own.
    const ApplicationFactories factories = subsystems_.applicationFactories();
    batteryMonitor_ = make<app::Service>(factories.batteryMonitor);
    gpsController_ = make<app::GpsControllerSeam>(factories.gpsController);
    // Started in the second stage and stopped at shut-down.
    memberSeams_.batteryMonitor = subsystems_.service(ServiceId::BatteryMonitor, *this).into(batteryMonitor_);
    mapButtonOffers_ = std::make_unique<MapButtonOffers>(*this);
    app::MapButtons::setAvailability(mapButtonOffers_.get());
    // The close goes through the exit sequence alone, which closes the
    // dialogs one per step.
    watchDesktopClose();
    quitSilentlyId_ = registerMessage(&quitSilentlyMessage_);
    std::lock_guard<std::mutex> lock(liveMutex());
    gNavigator.store(this, std::memory_order_release);
}

void Navigator::takePendingQuit() {
    std::lock_guard<std::mutex> lock(liveMutex());
    if (!gQuitPending || !host().postMessage(quitSilentlyId_, 0)) return;
    gQuitPending = false;
    quitSilentlyPosted_ = true;
}

Navigator::~Navigator() {
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        Navigator* self = this;
        gNavigator.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    unregisterMessage(quitSilentlyId_);
    uninstallProgramSeams();
    if (&app::MapButtons::availability() == mapButtonOffers_.get()) app::MapButtons::setAvailability(nullptr);
    // The host's connectors reach the navigator's own members; when a run
    // ends without its shut-down they must go before those do.
    destroyModule(ModuleId::HostConnectors);
}

void Navigator::endMembers() {
    endApplication([this] { gpsController_.reset(); },
                   [this] {
                       ownedObjects_.clear();
                       batteryMonitor_.reset();
                       timeZones_.reset();
                   });
}

Navigator* Navigator::instance() { return gNavigator.load(std::memory_order_acquire); }

bool Navigator::postToLive(std::int32_t id, std::intptr_t parameter) {
    std::lock_guard<std::mutex> lock(liveMutex());
    Navigator* navigator = gNavigator.load(std::memory_order_acquire);
    if (navigator == nullptr) return false;
    navigator->postMessage(id, parameter);
    return true;
}

Navigator::QuitRequest Navigator::requestQuitSilently() {
    std::lock_guard<std::mutex> lock(liveMutex());
    Navigator* navigator = gNavigator.load(std::memory_order_acquire);
    if (navigator == nullptr) {
        if (gQuitPending) return QuitRequest::AlreadyRequested;
        gQuitPending = true;
        return QuitRequest::Pending;
    }
    if (navigator->quitSilentlyPosted_ || gQuitPending) return QuitRequest::AlreadyRequested;
    // Before its message loop runs the navigator cannot take the message:
    // the request waits for takePendingQuit.
    if (!navigator->host().postMessage(navigator->quitSilentlyId_, 0)) {
        gQuitPending = true;
        return QuitRequest::Pending;
    }
    navigator->quitSilentlyPosted_ = true;
    return QuitRequest::Posted;
}

bool Navigator::quitWasRequested() const {
    std::lock_guard<std::mutex> lock(liveMutex());
    return quitSilentlyPosted_ || gQuitPending || exiting_;
}

}  // namespace program
