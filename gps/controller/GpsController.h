// The GPS on/off controller: decides whether GPS data flows and from which
// source.  It owns the source hub and the demo route source, follows the
// GPS settings, keeps the stack of requests that switch the GPS off for a
// while (a route demo, holds while the user places a point, while the
// receiver search runs, while the maps reload), asks before it switches a
// running GPS off, and plays the connected sound when the first position
// arrives well after the GPS was switched on.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <vector>
#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"

#include "base/collections/List.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"

namespace os {
class RawDataLog;
}

namespace gps {

class GpsSourceHub;
class GpsSourceProvider;
class FixSource;

// The hub as the controller drives it.
class ControllerHub {
public:
    virtual ~ControllerHub() = default;
    virtual void connect(FixSource* defaultSource) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual FixSource* findSource(const os::String& name) = 0;
    virtual FixSource* autoSource() = 0;
    virtual void attachSources() = 0;
    virtual void detachSources() = 0;
    virtual void setRawDataLog(os::RawDataLog* log) = 0;
    virtual os::RawDataLog* rawDataLog() const = 0;
    // Takes the provider; false (the provider destroyed) when one of its
    // class is listed already.
    virtual bool addProvider(GpsSourceProvider* provider) = 0;
    // The hub itself, for those that listen to it; null for a hub that is
    // no real one.
    virtual GpsSourceHub* hub() { return nullptr; }
};

// The real hub behind the controller.
std::unique_ptr<ControllerHub> makeControllerHub(std::unique_ptr<GpsSourceHub> hub);

// What the controller asks of the rest of the program.
class ControllerServices {
public:
    virtual ~ControllerServices() = default;
    // A yes/no box; true for Yes.  The text is translated already.
    virtual bool askYesNo(const os::String& text) = 0;
    virtual void showWarning(const os::String& text) = 0;
    // Resets the fix processor, clears the last-position store and resets
    // the fix history.
    virtual void resetFixPipeline() = 0;
    // Queues the "GPSConnected" sound event, not forced through mute.
    virtual void playGpsConnected() = 0;
    // The map window follows the position again.
    virtual void followPosition() = 0;
    // The autodetect dialog in automatic mode, which may set GpsSource.
    virtual void runAutodetectAuto() = 0;
    // UTC now.
    virtual os::DateTime now() = 0;
    // The controller's own application message; 0 when none could be made.
    virtual std::int32_t registerMessage(os::Functor* handler) = 0;
    virtual void unregisterMessage(std::int32_t id) = 0;
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
    // The fix watcher, for complete fixes at priority 0.1, sent the current
    // state at once.
    virtual void subscribeWatcher(app::FixListener* watcher) = 0;
    virtual void unsubscribeWatcher(app::FixListener* watcher) = 0;
    // The application's event source, whose activation (the application
    // resumed) the watcher hears; null for none.
    virtual os::EventDispatcher* applicationEvents() = 0;
    // The raw-data log the hub gets when it has none.
    virtual std::unique_ptr<os::RawDataLog> makeRawDataLog() = 0;
};

class GpsController final : public app::GpsControllerSeam, private os::SettingListener, private os::Functor {
public:
    // Request kinds.
    static constexpr std::int32_t GPS_REQ_ROUTE_DEMO = 1;
    static constexpr std::int32_t GPS_REQ_MAP_POINT = 2;
    static constexpr std::int32_t GPS_REQ_AUTODETECT = 3;
    static constexpr std::int32_t GPS_REQ_APPLICATION = 4;
    static constexpr std::int32_t GPS_REQ_MAP_RELOAD = 5;
    // A switch-on this many seconds or less before the first position plays
    // no sound.
    static constexpr std::int64_t kQuietSeconds = 30;

    struct Request {
        std::int32_t kind = 0;
        bool wasConnected = false;
    };

    // Nothing is connected until initialize.  demoRouteSource may be null
    // (a route demo then connects no source).
    GpsController(std::unique_ptr<ControllerHub> hub, std::unique_ptr<FixSource> demoRouteSource,
                  std::unique_ptr<ControllerServices> services);
    ~GpsController() override;
    GpsController(const GpsController&) = delete;
    GpsController& operator=(const GpsController&) = delete;

    // At the map initialisation; mapEvents is the map holder's event source
    // (its map-opened and map-closing events), may be null.
    void initialize(os::EventDispatcher* mapEvents);
    void shutdown();

    // The source the hub connects: the demo route source while a route demo
    // is the newest request, else the one GpsSource names.
    FixSource* currentSource();
    void apply();
    // The GPS command of the menus, the settings page and scripts.
    void toggle() override;
    app::GpsSourceHub* sourceHub() override;
    void endMapPointHold();
    // Pops the newest request whatever its kind; whether the hub was
    // connected when it was pushed (false for an empty stack).
    bool popLatest();

    // Map reload; both swallow os::Exception.
    void onMapClosing();
    void onMapOpened();
    // The controller's deferred message.
    void onDeferredApply();

    ControllerHub& hub() { return *hub_; }
    const std::vector<Request>& requests() const { return requests_; }
    bool promptDone() const { return promptDone_; }
    std::int32_t messageId() const { return messageId_; }
    app::FixListener& fixWatcher();

    // --- app::GpsControllerSeam ---------------------------------------------------
    bool isHubRunning() override;
    bool isSwitchedOff() override;
    bool isRouteDemoActive() override;
    bool hasLiveSource() override;
    void switchOffOrResume(std::int32_t kind) override;
    void switchOnOrHold(std::int32_t kind) override;
    bool isNewestRequest(std::int32_t kind) override;
    bool hasSourceFactory(const app::Service* factory) override;
    void addSourceFactory(std::unique_ptr<app::Service> factory) override;
    // A source factory's provider joins the hub; null adds nothing.
    void addSourceProvider(GpsSourceProvider* provider);

    // The settings observer; public so that a change can be handed in.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

private:
    class FixWatcher;
    class EventHook;

    void invoke(std::int32_t messageId, std::intptr_t flag) override;
    void pushRequest(std::int32_t kind);
    std::int32_t newestKind() const;
    void hold(std::int32_t kind);
    void endRouteDemo();
    void onActivatedEvent();

    std::unique_ptr<ControllerServices> services_;
    std::unique_ptr<ControllerHub> hub_;
    std::unique_ptr<FixSource> demoRouteSource_;
    std::unique_ptr<FixWatcher> watcher_;
    std::unique_ptr<os::RawDataLog> rawDataLog_;
    std::vector<std::unique_ptr<EventHook>> hooks_;
    std::vector<std::unique_ptr<app::Service>> sourceFactories_;
    std::vector<Request> requests_;
    bool promptDone_ = false;
    bool initialized_ = false;
    std::int32_t messageId_ = 0;
};

// What the controller takes its providers from (the program's source
// factories): each gives its provider once.
class GpsSourceFactory : public app::Service {
public:
    // Null once given.
    virtual GpsSourceProvider* takeProvider() = 0;
};

}  // namespace gps
