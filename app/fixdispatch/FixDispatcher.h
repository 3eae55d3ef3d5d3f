// The one way GPS results reach the program: the dispatcher listens to the
// GPS source hub and passes fixes, the on/off state, the receiver status text
// and the satellites to its subscribers in order of priority, on the
// application thread.  On the way it decides whether the receiver's clock
// can be trusted, holds fixes back after the reception dropped while the
// position is matched to the route, and keeps an estimated position moving
// along the route while the receiver reports none.
#pragma once

#include <cstdint>
#include <functional>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace app {

class TimerService;

struct FixSubscription {
    FixListener* listener = nullptr;
    float priority = 0;
    // FixDispatcher::kFastStream or kCompleteStream.
    std::int32_t stream = 0;
};

// The invoke of its functor part is the tick of the extrapolation timer.
class FixDispatcher : public os::Functor {
public:
    // Early position reports together with the complete fixes.
    static constexpr std::int32_t kFastStream = 1;
    // Complete fixes only, one per receiver cycle.
    static constexpr std::int32_t kCompleteStream = -1;

    static constexpr std::uint32_t kExtrapolationPeriodMs = 1500;
    // A receiver time that stays the same for longer than this, before the
    // clock was trusted, makes it untrusted for the rest of the run.
    static constexpr std::uint32_t kStalledClockMs = 5000;
    // Changes of the receiver time after which its clock is trusted.
    static constexpr std::int32_t kTrustedAfterChanges = 10;
    // Positions must be back this long, and this far from the last 3D
    // position, before held fixes pass again.
    static constexpr std::uint32_t kSettleMs = 5000;
    static constexpr float kSettleDistanceM = 100.0f;

    // How the program's core listeners subscribe at start-up, in the order
    // they are subscribed.
    struct CoreSubscription {
        float priority;
        std::int32_t stream;
        bool sendNow;
    };
    static constexpr CoreSubscription kPositionTracker{1.0f, kCompleteStream, true};
    static constexpr CoreSubscription kFixProcessor{0.9f, kCompleteStream, true};
    static constexpr CoreSubscription kLastPositionStore{0.85f, kFastStream, true};
    static constexpr CoreSubscription kFixHistory{0.8f, kFastStream, true};
    static constexpr CoreSubscription kRouteManager{0.7f, kCompleteStream, false};
    static constexpr CoreSubscription kGpsTimeListener{0.1f, kFastStream, false};

    // The device clock as UTC, whose times replace those of a receiver
    // whose clock is not trusted.
    using UtcClock = std::function<os::DateTime()>;

    // timers: where the extrapolation timer runs; null means the live
    // application's.  clock: null means the system clock.
    explicit FixDispatcher(TimerService* timers = nullptr, UtcClock clock = nullptr);
    // Stops the extrapolation timer, which would otherwise tick into a
    // destroyed dispatcher.
    ~FixDispatcher() override;
    FixDispatcher(const FixDispatcher&) = delete;
    FixDispatcher& operator=(const FixDispatcher&) = delete;

    // Registers the fast, the complete and the status connection with the
    // hub's current source, each asking for the current state at once.
    void connectHub(GpsSourceHub& hub);
    // Removes the three connections and stops the extrapolation timer.
    void disconnectHub(GpsSourceHub& hub);

    // The history that tells whether the position is matched to the route
    // and where the route puts it; null (the default) means never matched.
    // The dispatcher keeps only the pointer: a history must be unset (null)
    // before it is destroyed.  Unsetting it stops the extrapolation.
    void setFixHistory(FixHistory* history);
    // The history set; null for none.
    FixHistory* fixHistory() const { return fixHistory_; }

    // A listener already subscribed keeps its place and is sent nothing.  A
    // null listener or a stream other than 1 or -1 is ignored.  With sendNow
    // the listener is sent, at once, the current fix of its stream, the GPS
    // state, the status text and the satellites.
    void subscribe(FixListener* listener, float priority, std::int32_t stream, bool sendNow);
    void unsubscribe(FixListener* listener);

    // What the hub's connections forward; the application thread only.
    void deliverFix(const GpsFix& fix, std::int32_t stream);
    void onHubGpsStopped(bool off);
    void onHubStatusText(const os::String& text);
    void onHubSatellites(const SatelliteInfo* satellites, std::uint32_t count);

    // The extrapolation tick: an estimated fix along the route on the
    // complete stream.
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

    // --- State, for the application and for tests -----------------------------
    const GpsFix& currentFix(std::int32_t stream) const {
        return stream == kFastStream ? currentFix_[0] : currentFix_[1];
    }
    bool isGpsOff() const { return gpsOff_ != 0; }
    const os::String& statusText() const { return statusText_; }
    const SatelliteList& satellites() const { return satellites_; }
    // 0 passing, 1 waiting for a position, 2 settling.
    std::int32_t holdState() const { return holdState_; }
    bool isClockDecided() const { return clockDecided_; }
    bool isReceiverClockUsable() const { return receiverClockUsable_; }
    bool isExtrapolating() const { return extrapolationTimer_ != -1; }
    std::uint32_t subscriberCount();

private:
    // One registration with the hub.  Each forwards only its own part of
    // what the hub reports.
    class Connection final : public GpsSourceListener {
    public:
        // stream 0: the status connection.
        Connection(FixDispatcher& owner, std::int32_t stream) : owner_(owner), stream_(stream) {}
        void onGpsStopped(bool off) override;
        void onStatusText(const os::String& text) override;
        void onFix(const GpsFix& fix) override;
        void onSatellites(const SatelliteInfo* satellites, std::uint32_t count) override;

    private:
        FixDispatcher& owner_;
        std::int32_t stream_;
    };

    // now: the fix's reading of the coarse tick counter.
    void checkReceiverClock(std::uint32_t seconds, std::uint32_t now);
    // Complete-stream fixes only.
    void runHoldFilter(const GpsFix& fix, std::uint32_t now);
    bool isMatchedToRoute() { return fixHistory_ != nullptr && fixHistory_->matchFlag(); }
    std::int32_t startTimer();
    void stopTimer();
    os::DateTime deviceUtc() const;

    os::Mutex lock_;
    // Highest priority first; equal priorities in order of subscription.
    os::Vector<FixSubscription> subscriptions_;
    Connection fastConnection_{*this, kFastStream};
    Connection completeConnection_{*this, kCompleteStream};
    Connection statusConnection_{*this, 0};
    // [0] the fast stream's, [1] the complete stream's.
    GpsFix currentFix_[2];
    // When the last complete-stream fix was stored.  Measured on the (coarse)
    // tick counter rather than the calendar clock: it only ever gives the time
    // since then, which a change of the device's clock must not distort.
    std::uint32_t lastCompleteFixTick_ = 0;
    bool hasCompleteFixTick_ = false;
    std::int32_t gpsOff_ = 1;
    os::String statusText_;
    SatelliteList satellites_;

    // Receiver clock check.
    std::uint32_t lastChangeTick_ = 0;
    std::int32_t changeCount_ = 0;
    std::uint32_t lastFixSeconds_ = 0;
    bool clockDecided_ = false;
    bool receiverClockUsable_ = true;

    // Hold filter.
    std::int32_t holdState_ = 0;
    std::uint32_t settleDeadline_ = 0;
    float refLongitude_ = 0;
    float refLatitude_ = 0;
    std::uint32_t refTick_ = 0;

    std::int32_t extrapolationTimer_ = -1;

    TimerService* timers_;
    UtcClock clock_;
    FixHistory* fixHistory_ = nullptr;
};

}  // namespace app
