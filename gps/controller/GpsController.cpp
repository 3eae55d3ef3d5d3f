/*
 * Decides when the hub is connected and to which fix source. The ScanCOMPorts setting is the
 * on/off switch and GpsSource names the source; on top of them lies a stack of requests that
 * suspend the GPS or replace it with the route demo. Each request remembers whether the hub was
 * connected when it was made, and taking it off the stack calls apply() only if it was. A changed
 * source is applied at once to a connected hub, while a changed switch is posted as a message and
 * handled in onDeferredApply(). initialize() must run before settings and events have an effect,
 * and shutdown() undoes it.
 */
#include "gps/controller/GpsController.h"

#include "app/events/WindowEvents.h"
#include "app/map/CurrentMapModule.h"
#include "base/log/ComPortLog.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "settings/Settings.h"

namespace gps {

namespace {

settings::Settings& options() { return settings::Settings::instance(); }

// -1 (stored as its unsigned form) means no source chosen.
std::int32_t chosenSource() { return static_cast<std::int32_t>(options().GpsSource.get()); }

// Passes each call on to the GpsSourceHub it owns, so that the controller depends on the
// ControllerHub interface alone.
class RealHub final : public ControllerHub {
public:
    explicit RealHub(std::unique_ptr<GpsSourceHub> hub) : hub_(std::move(hub)) {}
    void connect(FixSource* source) override { hub_->connect(source); }
    void disconnect() override { hub_->disconnect(); }
    bool isConnected() const override { return hub_->isConnected(); }
    FixSource* findSource(const os::String& name) override { return hub_->findSource(name); }
    FixSource* autoSource() override { return hub_->autoSource(); }
    void attachSources() override { hub_->attachSources(); }
    void detachSources() override { hub_->detachSources(); }
    void setRawDataLog(os::RawDataLog* log) override { hub_->setRawDataLog(log); }
    os::RawDataLog* rawDataLog() const override { return hub_->rawDataLog(); }
    bool addProvider(GpsSourceProvider* provider) override { return hub_->addProvider(provider); }
    // Ownership stays here; the pointer is good only as long as this object lives.
    GpsSourceHub* hub() override { return hub_.get(); }

private:
    std::unique_ptr<GpsSourceHub> hub_;
};

}  // namespace

std::unique_ptr<ControllerHub> makeControllerHub(std::unique_ptr<GpsSourceHub> hub) {
    return std::make_unique<RealHub>(std::move(hub));
}

// Plays "GPSConnected" once per run, when the first position comes more
// than half a minute away from the moment the GPS was switched on; a
// position right after start-up is no news worth a sound.
class GpsController::FixWatcher final : public app::FixListener {
public:
    explicit FixWatcher(ControllerServices& services) : services_(services), stampTime_(services.now()) {}

    // Works on the change from no position to a position, which is why the last fix is kept. A fix
    // without flags is stored as an invalid mode, so it clears the earlier position.
    void onFix(const app::GpsFix& incoming) override {
        app::GpsFix fix = incoming;
        if (fix.flags == 0) {
            fix = app::GpsFix();
            fix.flags = app::GpsFix::FIX_MODE;
            fix.fixMode = app::GpsFix::kModeInvalid;
        }
        const bool hadPosition = (last_.flags & app::GpsFix::FIX_POSITION) != 0;
        if (!hadPosition && (fix.flags & app::GpsFix::FIX_POSITION) != 0) announce();
        last_ = fix;
    }

    // Takes the resume as the switch-on moment and notes whether the GPS was on then, which
    // decides if a later switch may move that moment.
    void onActivated() {
        switchOnTime_ = services_.now();
        gpsOnAtActivation_ = options().ScanCOMPorts.get();
    }

    // Moves the switch-on moment only if the GPS was off at the last resume and is on now.
    // Switching off, or off and on again after a resume with the GPS on, leaves it alone.
    void onGpsSwitched() {
        if (!gpsOnAtActivation_ && options().ScanCOMPorts.get()) switchOnTime_ = services_.now();
    }

private:
    void announce() {
        // The one chance is spent by the first position even if no sound was played, because
        // announced_ is set either way.
        if (announced_) return;
        const std::int64_t seconds = os::TimeStamp::diffMs(switchOnTime_, stampTime_) / 1000;
        stampTime_ = services_.now();
        if (seconds < -kQuietSeconds || seconds > kQuietSeconds) services_.playGpsConnected();
        announced_ = true;
    }

    ControllerServices& services_;
    app::GpsFix last_;
    os::DateTime stampTime_;
    // Until the first resume or switch-on is recorded this is the epoch, far from any present
    // clock time, so the difference lies outside the quiet span.
    os::DateTime switchOnTime_ = os::DateTime::epoch;
    bool announced_ = false;
    bool gpsOnAtActivation_ = true;
};

// One event subscription of the controller.
class GpsController::EventHook final : public os::EventObserver {
public:
    using Handler = void (GpsController::*)();
    EventHook(GpsController& owner, os::EventDispatcher& source, std::uint32_t classId, Handler handler)
        : owner_(owner), source_(source), classId_(classId), handler_(handler) {
        source_.subscribe(classId_, this);
    }
    ~EventHook() override { source_.unsubscribe(classId_, this); }
    void onEvent(os::EventBase&) override { (owner_.*handler_)(); }

private:
    GpsController& owner_;
    os::EventDispatcher& source_;
    std::uint32_t classId_;
    Handler handler_;
};

// Only stores its parts and subscribes to nothing. services must not be null, since the watcher
// takes a reference to it and asks it for the time at once.
GpsController::GpsController(std::unique_ptr<ControllerHub> hub, std::unique_ptr<FixSource> demoRouteSource,
                             std::unique_ptr<ControllerServices> services)
    : services_(std::move(services)),
      hub_(std::move(hub)),
      demoRouteSource_(std::move(demoRouteSource)),
      watcher_(std::make_unique<FixWatcher>(*services_)) {}

// The watcher goes while services_, which it refers to, still exists. A reference obtained from
// fixWatcher() ends here.
GpsController::~GpsController() {
    if (initialized_) shutdown();
    hooks_.clear();
    watcher_.reset();
    demoRouteSource_.reset();
    hub_.reset();
}

app::FixListener& GpsController::fixWatcher() { return *watcher_; }

// A second call does nothing until shutdown() has run. mapEvents may be null, which leaves out the
// map hooks; otherwise it must live until shutdown(), because the hooks unsubscribe from it.
void GpsController::initialize(os::EventDispatcher* mapEvents) {
    if (initialized_) return;
    initialized_ = true;
    messageId_ = services_->registerMessage(this);
    hub_->attachSources();
    services_->subscribeWatcher(watcher_.get());
    // A log the hub already has is left in place, so a non-null rawDataLog_ means that the
    // controller made it and must take it away again.
    if (hub_->rawDataLog() == nullptr) {
        rawDataLog_ = services_->makeRawDataLog();
        hub_->setRawDataLog(rawDataLog_.get());
    }
    os::SettingsRegistry& registry = options().registry();
    registry.addListener(this, options().ScanCOMPorts);
    registry.addListener(this, options().GpsSource);
    if (mapEvents != nullptr) {
        hooks_.push_back(std::make_unique<EventHook>(*this, *mapEvents, app::MapOpenedEvent::staticClassId(),
                                                     &GpsController::onMapOpened));
        hooks_.push_back(std::make_unique<EventHook>(*this, *mapEvents, app::MapClosingEvent::staticClassId(),
                                                     &GpsController::onMapClosing));
    }
    if (os::EventDispatcher* events = services_->applicationEvents()) {
        hooks_.push_back(std::make_unique<EventHook>(*this, *events,
                                                     app::ApplicationResumedEvent::staticClassId(),
                                                     &GpsController::onActivatedEvent));
    }
}

void GpsController::onActivatedEvent() { watcher_->onActivated(); }

// Hooks and listeners go first, so that no event or setting change starts a connection during the
// teardown.
void GpsController::shutdown() {
    if (!initialized_) return;
    initialized_ = false;
    hooks_.clear();
    options().registry().removeListenerFromAll(this);
    services_->unsubscribeWatcher(watcher_.get());
    try {
        hub_->disconnect();
    } catch (const os::Exception&) {
        // The sources are going anyway.
    }
    // The hub has to drop its pointer before the log is destroyed.
    if (rawDataLog_ != nullptr) {
        hub_->setRawDataLog(nullptr);
        rawDataLog_.reset();
    }
    hub_->detachSources();
    if (messageId_ != 0) services_->unregisterMessage(messageId_);
    messageId_ = 0;
}

// 0 stands for an empty stack.
std::int32_t GpsController::newestKind() const { return requests_.empty() ? 0 : requests_.back().kind; }

// A route demo on top of the stack wins over the chosen source. Without a source name the hub
// picks one itself. The result can be null, which apply() and hasLiveSource() allow for.
FixSource* GpsController::currentSource() {
    if (newestKind() == GPS_REQ_ROUTE_DEMO) return demoRouteSource_.get();
    const os::String& name = sourceKindName(chosenSource());
    if (name.isEmpty()) return hub_->autoSource();
    return hub_->findSource(name);
}

// Connects the current source after resetting the fix pipeline. The first call also deals with a
// disabled source, by a question if it can be enabled here and by a warning if not. A "no" still
// connects it.
void GpsController::apply() {
    services_->resetFixPipeline();
    if (promptDone_) {
        hub_->connect(currentSource());
        return;
    }
    FixSource* source = currentSource();
    if (source != nullptr && !source->isEnabled()) {
        if (source->canEnable()) {
            if (services_->askYesNo(os::tr(
                    u"Warning! GPS is turned off. GPS needs to be enabled for better positioning. Do you "
                    u"want to enable GPS now?")))
                source->enable();
        } else {
            services_->showWarning(os::tr(
                u"Please, make sure GPS is enabled in your phone settings and allow Orvalis to use the "
                u"location information"));
        }
    }
    hub_->connect(source);
    // Set only after connect() returns, so if that throws, the next call asks again.
    promptDone_ = true;
}

// Must be called before the hub is disconnected, or the request would remember false and the GPS
// would not come back.
void GpsController::pushRequest(std::int32_t kind) { requests_.push_back({kind, hub_->isConnected()}); }

// Returns whether the GPS ran when the newest request was made; false for an empty stack, so
// callers then leave the hub alone.
bool GpsController::popLatest() {
    if (requests_.empty()) return false;
    const bool wasConnected = requests_.back().wasConnected;
    requests_.pop_back();
    return wasConnected;
}

void GpsController::switchOffOrResume(std::int32_t kind) {
    switch (kind) {
    case 0:
        // Kind 0 drops all holds at once, and the switch alone decides whether the GPS runs.
        requests_.clear();
        if (!options().ScanCOMPorts.get()) return;
        if (chosenSource() != -1)
            apply();
        else
            options().ScanCOMPorts.set(false);
        return;
    case GPS_REQ_ROUTE_DEMO: {
        if (newestKind() == GPS_REQ_ROUTE_DEMO) return;
        const bool connected = hub_->isConnected();
        if (connected && !services_->askYesNo(os::tr(u"Turn off GPS?"))) return;
        // Pushed before disconnect(), to remember the connection, and before apply(), where
        // currentSource() must find the demo on top.
        pushRequest(GPS_REQ_ROUTE_DEMO);
        if (connected) hub_->disconnect();
        apply();
        return;
    }
    case GPS_REQ_MAP_POINT:
    case GPS_REQ_AUTODETECT:
    case GPS_REQ_APPLICATION:
    case GPS_REQ_MAP_RELOAD:
        // Takes off the newest request without comparing its kind, so holds have to be released in
        // the reverse order of their making.
        if (popLatest()) apply();
        return;
    default:
        return;
    }
}

// Acts only on a demo at the top of the stack; one covered by a later hold stays.
void GpsController::endRouteDemo() {
    if (newestKind() != GPS_REQ_ROUTE_DEMO) return;
    hub_->disconnect();
    if (popLatest()) apply();
}

// Holds can nest. With the GPS running, the first stores true and disconnects, the second stores
// false; releasing the second does nothing, and releasing the first connects again.
void GpsController::hold(std::int32_t kind) {
    const bool connected = hub_->isConnected();
    pushRequest(kind);
    if (connected) hub_->disconnect();
}

void GpsController::switchOnOrHold(std::int32_t kind) {
    switch (kind) {
    case GPS_REQ_ROUTE_DEMO:
        endRouteDemo();
        return;
    case GPS_REQ_MAP_POINT:
    case GPS_REQ_AUTODETECT:
    case GPS_REQ_APPLICATION:
        hold(kind);
        return;
    case GPS_REQ_MAP_RELOAD:
        // The demo ends first, so that the hold remembers whether the GPS from before the demo is
        // running again.
        endRouteDemo();
        hold(kind);
        return;
    default:
        return;
    }
}

app::GpsSourceHub* GpsController::sourceHub() { return hub_->hub(); }

void GpsController::toggle() {
    const std::int32_t newest = newestKind();
    if (newest == GPS_REQ_ROUTE_DEMO) {
        if (options().ScanCOMPorts.get()) options().ScanCOMPorts.set(false);
        // Without this, ending the demo would pop a request with wasConnected set and connect the
        // GPS that was just switched off.
        for (Request& request : requests_) request.wasConnected = false;
        switchOnOrHold(GPS_REQ_ROUTE_DEMO);
    } else if (newest == GPS_REQ_MAP_POINT) {
        if (popLatest()) apply();
    } else {
        // Only the setting changes here; settingsChanged() and the posted message do the rest.
        options().ScanCOMPorts.set(!options().ScanCOMPorts.get());
    }
}

void GpsController::endMapPointHold() {
    if (newestKind() != GPS_REQ_MAP_POINT) return;
    if (popLatest()) apply();
}

void GpsController::settingsChanged(const os::List<os::Setting*>& changed) {
    bool switchChanged = false;
    bool sourceChanged = false;
    bool sourceIsNone = false;
    for (os::Setting* setting : changed) {
        if (setting == &options().GpsSource) {
            sourceChanged = true;
            sourceIsNone = chosenSource() == -1;
            // An unconnected hub needs nothing, because the next apply() reads the new source
            // anyway.
            if (hub_->isConnected()) {
                hub_->disconnect();
                if (!sourceIsNone)
                    apply();
                else
                    options().ScanCOMPorts.set(false);
            }
        } else if (setting == &options().ScanCOMPorts) {
            watcher_->onGpsSwitched();
            switchChanged = true;
        }
    }
    // If the same batch sets the source to none, nothing is posted, as onDeferredApply() could
    // otherwise start an autodetection just after the source was cleared.
    if (switchChanged && !(sourceChanged && sourceIsNone) && messageId_ != 0)
        services_->postMessage(messageId_, 0);
}

void GpsController::invoke(std::int32_t id, std::intptr_t) {
    if (id == messageId_) onDeferredApply();
}

// Reads the switch when the message arrives, not when it was posted. Switching on and off again
// before that leaves an unconnected hub as it is.
void GpsController::onDeferredApply() {
    const bool on = options().ScanCOMPorts.get();
    const bool connected = hub_->isConnected();
    if (on && !connected) {
        if (chosenSource() == -1) services_->runAutodetectAuto();
        // Asked again because the autodetection may have chosen a source; if there is still none,
        // the switch goes back to off.
        if (chosenSource() != -1)
            apply();
        else
            options().ScanCOMPorts.set(false);
        services_->followPosition();
    } else if (on) {
        services_->followPosition();
    } else if (connected) {
        hub_->disconnect();
    }
}

// Holds the GPS until onMapOpened() releases it.
void GpsController::onMapClosing() {
    try {
        switchOnOrHold(GPS_REQ_MAP_RELOAD);
    } catch (const os::Exception&) {
        // A map that cannot be let go of keeps the GPS as it was.
    }
}

void GpsController::onMapOpened() {
    try {
        // With no request on the stack, as when no map was closed before, this changes nothing.
        if (popLatest()) apply();
    } catch (const os::Exception&) {
        // The GPS stays held until the next change.
    }
}

// Reports the connection, whereas isSwitchedOff() reports the setting; during a hold both can be
// false.
bool GpsController::isHubRunning() { return hub_->isConnected(); }
bool GpsController::isSwitchedOff() { return !options().ScanCOMPorts.get(); }
bool GpsController::isRouteDemoActive() { return newestKind() == GPS_REQ_ROUTE_DEMO; }

bool GpsController::hasLiveSource() {
    if (!hub_->isConnected() || isRouteDemoActive()) return false;
    FixSource* source = currentSource();
    return source != nullptr && !source->isSimulation();
}

// The test for an empty stack keeps kind 0 from matching when there is no request.
bool GpsController::isNewestRequest(std::int32_t kind) { return !requests_.empty() && newestKind() == kind; }

// Compares addresses, not contents.
bool GpsController::hasSourceFactory(const app::Service* factory) {
    for (const auto& held : sourceFactories_)
        if (held.get() == factory) return true;
    return false;
}

void GpsController::addSourceFactory(std::unique_ptr<app::Service> factory) {
    if (factory == nullptr || hasSourceFactory(factory.get())) return;
    sourceFactories_.push_back(std::move(factory));
}

void GpsController::addSourceProvider(GpsSourceProvider* provider) {
    if (provider != nullptr) hub_->addProvider(provider);
}

}  // namespace gps
