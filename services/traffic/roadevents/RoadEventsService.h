// The road events service: the users' road events around the vehicle
// (accidents, speed cameras, roadworks, other warnings) over service 4 of
// the talk connection.  It asks the server for the events around the current
// position every five minutes, keeps the lists it receives in the road events
// store so that they survive a restart, acknowledges every list, and sends
// the user's own reports, confirmations and rejections.
//
// The packet source and handler run on the talk connection's thread; the
// map and the screens query on the application thread, against a counted
// reference to the store's current database, which a received list replaces
// as a whole.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"
#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"
#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/threads/Mutex.h"
#include "services/transport/TalkListeners.h"

namespace app {
class TimerService;
class TrafficSource;
}  // namespace app
namespace settings {
class Settings;
}

namespace services {
class TalkConnection;
}

namespace services::traffic {

class RoadEventsReceiver;
class RoadEventsSender;
class RoadEventsStore;
class SessionInfo;

// What the user asks of the server about one event.
struct RoadEventAction {
    static constexpr std::int32_t kConfirm = 0;
    static constexpr std::int32_t kReject = 1;
    static constexpr std::int32_t kNewEvent = 2;
    static constexpr std::int32_t kNone = 3;

    os::Point position;
    std::int32_t action = kNone;
    // The new event's type, lanes and description (kNewEvent only; its time
    // is not sent).
    app::StatusText description;
};

// What the screens and the map use of the service.  Application thread,
// except where said.
class RoadEventsControl {
public:
    virtual ~RoadEventsControl() = default;
    // Sent at the next chance, followed by an update request; an action not
    // yet sent is replaced.  Kept while the service is stopped and sent
    // after the next start.  Any thread.
    virtual void submitAction(const RoadEventAction& action) = 0;
    // Asks the server for the events around the position now (when
    // started).  Any thread.
    virtual void requestUpdate() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Asked before the road event screens open.
    virtual bool canSubmit() = 0;
    // Every stored event inside the rectangle (bounds inclusive), then the
    // traffic messages of the traffic source of kind 2 there.
    virtual void queryEvents(const os::Rect& rectangle, app::TrafficEventSink& sink) = 0;
};

// What the service asks of the program around it.
class RoadEventsHost {
public:
    virtual ~RoadEventsHost() = default;
    // The centre of an update request, in map units: the last known
    // position while GPS is connected and that position is not (0, 0),
    // otherwise the map point under the map view's anchor.  Talk thread.
    virtual os::Point updatePosition() = 0;
    // Draws the map again soon.  Any thread.
    virtual void redrawMap() = 0;
    // The application's traffic source of kind 2 (TMC), or null.
    virtual app::TrafficSource* tmcSource() = 0;
};

class RoadEventsService final : public app::Service, public RoadEventsControl {
public:
    static constexpr std::uint32_t kTalkService = 4;
    static constexpr std::uint32_t kUpdatePeriodMs = 300000;
    // The application message on which the map screen says "You can't send
    // info to server too often."
    static constexpr std::int32_t kTooOftenMessage = 33;

    // Loads "event.session" from the cache folder (a bad file is deleted),
    // opens the store "event" there (emptied when the session has expired)
    // and listens to EnableEvents.  Not started.  The talk connection, the
    // timers and the host are not owned and outlive the service.
    RoadEventsService(const os::Path& cacheFolder, TalkConnection& talk, app::TimerService& timers,
                      RoadEventsHost& host, settings::Settings& settings);
    // Saves the session info (a failure is ignored) and stops.
    ~RoadEventsService() override;
    RoadEventsService(const RoadEventsService&) = delete;
    RoadEventsService& operator=(const RoadEventsService&) = delete;

    void submitAction(const RoadEventAction& action) override;
    void requestUpdate() override;
    // Registers the packet source and handler for service 4 and a status
    // listener, starts the five-minute timer and asks for an update.
    void start() override;
    // Unregisters them and kills the timer; the stored events stay.
    void stop() override;
    bool canSubmit() override { return true; }
    void queryEvents(const os::Rect& rectangle, app::TrafficEventSink& sink) override;

    bool isStarted() const { return started_; }
    RoadEventsStore& store() { return *store_; }
    SessionInfo& sessionInfo() { return *session_; }
    // Called by the receiver after each list: the session is fresh again
    // and the list's acknowledgement is queued.  Talk thread.
    void onEventsReceived(std::uint32_t listId, std::uint8_t flag);

private:
    class UpdateTimer final : public os::Functor {
    public:
        explicit UpdateTimer(RoadEventsService& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.requestUpdate(); }

    private:
        RoadEventsService& owner_;
    };
    // Registered while the service runs: it keeps the connection's thread
    // running, and has nothing to do with what it hears.
    class QuietListener final : public TalkStatusListener {
    public:
        void onSessionReset() override {}
        void onSessionStarted() override {}
        void onStatus(bool, const os::String&) override {}
    };
    class EnabledListener final : public os::SettingListener {
    public:
        explicit EnabledListener(RoadEventsService& owner) : owner_(owner) {}
        void settingsChanged(const os::List<os::Setting*>& settings) override;

    private:
        RoadEventsService& owner_;
    };

    UpdateTimer timer_;
    QuietListener statusListener_;
    EnabledListener enabledListener_;
    std::unique_ptr<SessionInfo> session_;
    std::int32_t timerId_ = -1;
    os::Path cacheFolder_;
    bool started_ = false;
    std::unique_ptr<RoadEventsStore> store_;
    std::unique_ptr<RoadEventsSender> sender_;
    std::unique_ptr<RoadEventsReceiver> receiver_;

    TalkConnection& talk_;
    app::TimerService& timers_;
    RoadEventsHost& host_;
    settings::Settings& settings_;
    // Guards the sender's presence against submitAction from other threads,
    // and the action kept while stopped.
    os::Mutex senderLock_;
    RoadEventAction keptAction_;
};

}  // namespace services::traffic
