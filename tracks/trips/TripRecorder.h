// Turns the GPS fixes into trips.  A small state machine (TripDetector)
// decides when the vehicle starts to move and when it has stopped; the
// recorder appends the trip's fixes to its position stream in batches, keeps
// the unfinished trip in "TripData.bin" so that it survives a restart, and
// hands a finished trip to the trips store.  Everything runs on the
// application thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "base/text/String.h"

namespace app {
class FixDispatcher;
class FixProcessorAccess;
class TimerService;
}  // namespace app

namespace os {
class Exception;
}  // namespace os

namespace tracks {

class TrackPolyline;
class TripManager;
class TripRecord;

// What a place lookup found around a point: its place part, its two other
// address parts joined as a name pair, and the address (the pair followed
// by the place).
struct TripPlace {
    os::String place;
    os::String namePair;
    os::String address;
};

// The names of trip ends, from the map objects around them.
class TripPlaceNames {
public:
    virtual ~TripPlaceNames() = default;
    // The nearest named object within maxMetres, fetched with detailMask;
    // false when there is none.
    virtual bool nearestPlace(const os::Point& point, float maxMetres, std::uint32_t detailMask,
                              TripPlace& out) = 0;
    // The point described for a user (a nearby object, else coordinates).
    virtual os::String describe(const os::Point& point) = 0;
};

// What the recorder and the trips store use of the application.  Every
// pointer may be null: no save timer, no fix subscription, no last
// published fix, no place names.
struct TripServices {
    app::TimerService* timers = nullptr;
    app::FixDispatcher* fixes = nullptr;
    app::FixProcessorAccess* fixProcessor = nullptr;
    TripPlaceNames* names = nullptr;
    // Seconds since 1970-01-01 UTC; null is the system clock.
    std::function<std::uint32_t()> clock;
    // The error box; null is the toolkit's.
    std::function<void(const os::String& text)> showError;
};

// Told by the recorder; implemented by the trip screens.
class TripListener {
public:
    virtual ~TripListener() = default;
    // A trip was finished and stored.
    virtual void tripFinished() {}
    // A trip was started or discarded.
    virtual void currentTripChanged() {}
};

class TripDetector {
public:
    enum State : std::int32_t { kParked = 0, kInTransition = 1, kMoving = 2 };

    static constexpr float kAreaHalfSizeMetres = 150.0f;
    static constexpr float kMovingSpeedKmh = 5.0f;
    static constexpr std::uint32_t kStartSeconds = 5;
    static constexpr std::uint32_t kStopSeconds = 300;
    static constexpr std::uint32_t kGapSeconds = 3600;
    static constexpr float kJumpMetresPerSecond = 50.0f;
    static constexpr float kGoodHdop = 6.0f;

    class Listener {
    public:
        virtual ~Listener() = default;
        // kMoving: a trip started at fix; kParked: it ended at fix.
        virtual void onStateChanged(std::int32_t state, const app::GpsFix& fix) = 0;
    };

    void setListener(Listener* listener) { listener_ = listener; }
    // Runs the state machine on one fix; true when the fix belongs to the
    // track.
    bool accept(const app::GpsFix& fix);
    // Back to parked with no area; the last received fix stays.
    void reset();

    std::int32_t state() const { return state_; }
    bool isMoving() const { return moving_; }
    bool inTransition() const { return inTransition_; }
    // The fix at which the running transition began; empty when none runs.
    const app::GpsFix& candidate() const { return candidate_; }
    const os::Rect& area() const { return area_; }

private:
    void setAreaAround(const app::GpsFix& fix);
    void beginTransition();
    void endTransition();
    void endTrip(const app::GpsFix& at);
    bool isGood(const app::GpsFix& fix) const;

    std::int32_t state_ = kParked;
    Listener* listener_ = nullptr;
    bool inTransition_ = false;
    bool moving_ = false;
    std::uint32_t seconds_ = 0;
    os::Rect area_;
    app::GpsFix lastAccepted_;
    app::GpsFix lastReceived_;
    app::GpsFix candidate_;
    app::GpsFix reference_;
};

class TripRecorder final : public app::FixListener, private TripDetector::Listener {
public:
    static constexpr std::uint32_t kSaveIntervalMs = 60000;
    static constexpr float kFixPriority = 0.4f;
    // Trips shorter than this are discarded when they end.
    static constexpr std::uint32_t kMinimumTripMetres = 500;
    // Recent points beyond this are folded into the track cache at a save.
    static constexpr std::uint32_t kRecentPointLimit = 3000;
    // Records replayed into the detector after a restart.
    static constexpr std::uint32_t kReplayedRecords = 300;
    static constexpr std::int32_t kMinimumSatellites = 5;
    // The distance grows only by fixes faster than this.
    static constexpr float kDistanceSpeedKmh = 2.0f;

    // Builds the detector; nothing is read yet.  manager: the owning store.
    TripRecorder(TripManager& manager, const TripServices& services);
    // Saves "TripData.bin", leaves the fix dispatcher and stops the save
    // timer; the trip's files stay.
    ~TripRecorder() override;
    TripRecorder(const TripRecorder&) = delete;
    TripRecorder& operator=(const TripRecorder&) = delete;

    // Restores the unfinished trip from "TripData.bin" and replays the last
    // records of its stream into the detector.
    void loadActive();
    // Refreshes the current trip's cache, deletes "TripData.bin" and
    // subscribes to the fix dispatcher.
    void start();
    // The fix intake.
    void onFix(const app::GpsFix& fix) override;
    // Writes the pending fixes and "TripData.bin".
    void saveActive(bool final);
    // finish: the trip in progress ends at the last published fix; else it
    // is discarded.
    void finishOrDiscard(bool finish);
    // Drops the trip in progress and its files.
    void discardTrip();
    void toggleCurrentVisible();
    // Two spans: the track cache's points for the level, then the recent
    // points; both empty without a trip in progress.
    TrackPolyline currentPolyline(std::int32_t level) const;
    void addListener(TripListener* listener);
    void removeListener(TripListener* listener);

    // The detector's transitions: kMoving begins a trip at fix, kParked
    // finishes it there.
    void onStateChanged(std::int32_t state, const app::GpsFix& fix) override;
    // The save timer's expiry.
    void onTimer(std::int32_t id);

    TripRecord* currentTrip() const { return trip_.get(); }
    const TripDetector& detector() const { return detector_; }
    const std::list<app::GpsFix>& pendingFixes() const { return pending_; }
    const std::vector<os::Point>& recentPoints() const { return recent_; }
    const os::Rect& bounds() const { return bounds_; }
    bool isTimerRunning() const { return timerId_ != -1; }

private:
    struct TimerPart final : os::Functor {
        explicit TimerPart(TripRecorder& owner) : owner(owner) {}
        void invoke(std::int32_t id, std::intptr_t) override { owner.onTimer(id); }
        TripRecorder& owner;
    };

    bool passesIntake(const app::GpsFix& fix) const;
    void addFix(const app::GpsFix& fix);
    void beginTrip(const app::GpsFix& fix);
    void finishTrip(const app::GpsFix& end);
    void writePending();
    void trimPendingBefore(const app::GpsFix& fix);
    void trimPendingAfter(const app::GpsFix& fix);
    void stopTimer();
    void removeActiveFile();
    void notifyCurrentChanged();
    void nameEnds(TripRecord& trip);
    os::String startName(const os::Point& point);
    std::uint32_t now() const;

    TripManager& manager_;
    TripServices services_;
    TimerPart timerPart_{*this};
    std::unique_ptr<TripRecord> trip_;
    std::list<app::GpsFix> pending_;
    std::vector<os::Point> recent_;
    os::Rect bounds_;
    app::GpsFix lastFix_;
    std::int32_t timerId_ = -1;
    TripDetector detector_;
    std::vector<TripListener*> listeners_;
    bool subscribed_ = false;
    // The last fixes of a restored trip are being replayed into the detector.
    bool replaying_ = false;
};

}  // namespace tracks
