/*
 * Turns the jam runs of the route's legs into one list measured from the route's start, and
 * follows the vehicle through it. Route and jam changes rebuild the list; onElementMismatch moves
 * the current run forward and, when that enters a jam not yet scanned, measures its delay and
 * length. Results reach the map window as notes posted to a main thread queue, which look the
 * window up only when they run. The current and scanned run indexes belong to one build of the
 * list and are reset with it.
 */
#include "guidance/route/RouteJamRuns.h"

#include <algorithm>
#include <utility>

#include "app/map/MapWindowSeam.h"
#include "app/route/JamSource.h"
#include "base/system/Functor.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "guidance/manager/RouteManager.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// Combined elements longer than this are unpacked, so that a jam on a part
// of one does not colour the whole of it.
constexpr std::int32_t kJamRunUnpackLength = 150;

class ManagerJamRunsRoute final : public JamRunsRoute {
public:
    explicit ManagerJamRunsRoute(RouteManager& manager) : manager_(manager) {}
    void addListener(app::RouteManagerListener* listener) override { manager_.addListener(listener); }
    void removeListener(app::RouteManagerListener* listener) override { manager_.removeListener(listener); }
    std::uint32_t routeDistance() override { return manager_.getRouteDistance(); }
    std::uint32_t remainingDistance() override { return manager_.remainingDistance(); }
    void legJamRuns(os::Vector<JamRun>& runs, app::JamSource* jams) override {
        // The route is used through a bare pointer, so the lock stays held until the last leg has
        // been asked.
        os::MutexLock lock(manager_.lock());
        const CompositeRoute* route = manager_.holder().route.get();
        if (route == nullptr) return;
        for (const auto& leg : route->legs()) leg->jamRuns(kJamRunUnpackLength, runs, jams);
    }

private:
    RouteManager& manager_;
};

// Carries copies of the window source and the figures, so it needs nothing from the module when it
// runs.
class JamAheadNote final : public os::Functor {
public:
    JamAheadNote(const RouteJamRuns::MapWindowSource& window, std::int32_t delay, std::uint32_t length)
        : window_(window), delay_(delay), length_(length) {}
    void invoke(std::int32_t, std::intptr_t) override {
        // Both an empty source and a source that answers null drop the note.
        if (app::MapWindowSeam* window = window_ ? window_() : nullptr) window->onJamAhead(delay_, length_);
    }

private:
    RouteJamRuns::MapWindowSource window_;
    std::int32_t delay_;
    std::uint32_t length_;
};

class RouteChangedNote final : public os::Functor {
public:
    explicit RouteChangedNote(const RouteJamRuns::MapWindowSource& window) : window_(window) {}
    void invoke(std::int32_t, std::intptr_t) override {
        if (app::MapWindowSeam* window = window_ ? window_() : nullptr) window->onRouteChanged();
    }

private:
    RouteJamRuns::MapWindowSource window_;
};

// A negative setting counts as 0, which makes a green run of any length end the scans.
std::uint32_t greenRunLength() {
    const std::int32_t value = settings::Settings::instance().TrafficJamGreenSegmentLen.get();
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

}  // namespace

std::unique_ptr<JamRunsRoute> jamRunsRouteOf(RouteManager& manager) {
    return std::make_unique<ManagerJamRunsRoute>(manager);
}

RouteJamRuns::RouteJamRuns(JamRunsRoute& route, app::JamSource* jams, app::MapWindowSeam* mapWindow)
    : route_(route),
      jams_(jams),
      mapWindow_([mapWindow] { return mapWindow; }),
      mainThread_(std::make_unique<os::MainThreadQueue>()) {
    listen();
}

// route_ is bound to what ownedRoute_ holds, so ownedRoute_ has to be initialised first; the
// declaration order in the class sees to that.
RouteJamRuns::RouteJamRuns(std::unique_ptr<JamRunsRoute> route, app::JamSource* jams,
                           MapWindowSource mapWindow)
    : ownedRoute_(std::move(route)),
      route_(*ownedRoute_),
      jams_(jams),
      mapWindow_(std::move(mapWindow)),
      mainThread_(std::make_unique<os::MainThreadQueue>()) {
    // Registered last: a callback posts through mainThread_ and changes the runs, so the members
    // must be ready.
    listen();
}

// The setting is read only here. listening_ keeps the outcome, so the destructor undoes what was
// done even if the setting has changed since.
void RouteJamRuns::listen() {
    if (settings::Settings::instance().ShowTrafficJamsRoutePenalty.get()) {
        route_.addListener(this);
        listening_ = true;
    }
}

RouteJamRuns::~RouteJamRuns() {
    // Leaves the route before the queue goes, because onRouteChanged uses mainThread_ without a
    // check.
    if (listening_) route_.removeListener(this);
    mainThread_.reset();
}

// The element numbers are not needed; advance reads the progress from the route's distances.
void RouteJamRuns::onElementMismatch(std::int32_t, std::int32_t) { advance(); }

void RouteJamRuns::onRouteChanged() {
    // Posted ahead of the rebuild and whatever its outcome, so the window hears of route changes
    // that yield no runs too.
    mainThread_->post(new RouteChangedNote(mapWindow_));
    rebuild();
}

void RouteJamRuns::onJamsUpdated() { rebuild(); }

void RouteJamRuns::rebuild() {
    // Cleared before the early returns: an empty list with both indexes at -1 makes advance and
    // the two scans do nothing.
    runs_.resize(0);
    currentRun_ = -1;
    scannedRun_ = -1;
    // Pedestrians and bicycles get no runs.
    if (settings::Settings::instance().RoutingVehicle.get() < 2) return;
    if (jams_ == nullptr || !jams_->isActive(app::JamSource::kRouting)) return;

    // With 1500 m in all and 1100 m remaining, a green run of 400 m comes first. It keeps the run
    // lengths counting from the route's start, as advance expects.
    const std::uint32_t distance = route_.routeDistance();
    const std::uint32_t remaining = route_.remainingDistance();
    // What has been driven already counts as one free run before the rest.
    if (distance > remaining && !runs_.pushBack(Run{kGreen, distance - remaining, 0})) return;

    os::Vector<JamRun> legRuns;
    route_.legJamRuns(legRuns, jams_);
    for (const JamRun& run : legRuns) {
        // Neighbours of equal status become one run, also across a leg end: a jam of 200 m closing
        // one leg and one of 100 m opening the next give 300 m.
        if (runs_.size() == 0 || runs_[runs_.size() - 1].status != run.status) {
            if (!runs_.pushBack(Run{run.status, 0, 0})) return;
        }
        Run& last = runs_[runs_.size() - 1];
        last.length += run.length;
        last.time += run.seconds;
        // The first leg run starts at the vehicle, so the run that took it in is the current one:
        // index 0 when it joined the driven green run, 1 when it follows it.
        if (currentRun_ == -1) currentRun_ = static_cast<std::int32_t>(runs_.size()) - 1;
    }
}

void RouteJamRuns::advance() {
    const std::int32_t count = static_cast<std::int32_t>(runs_.size());
    if (count == 0 || currentRun_ < 0 || currentRun_ >= count) return;
    const std::uint32_t distance = route_.routeDistance();
    // The minimum keeps the unsigned difference from wrapping should the remaining distance exceed
    // the whole.
    const std::uint32_t progress = distance - std::min(distance, route_.remainingDistance());

    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i <= currentRun_; ++i) sum += runs_[static_cast<std::uint32_t>(i)].length;
    // sum is where the current run ends. If that is 1000 m, progress 960 still returns here and
    // 961 goes on.
    if (sum >= std::uint64_t{progress} + kRunLead) return;

    // Signed: runs shorter than the lead put the start before the route's.
    std::int64_t start = static_cast<std::int64_t>(sum) - kRunLead;
    // start is the point from which the next run counts as entered. One call may pass several runs
    // when they are short or the vehicle has moved far; the last run is never left.
    while (currentRun_ + 1 < count && start <= static_cast<std::int64_t>(progress)) {
        ++currentRun_;
        start += runs_[static_cast<std::uint32_t>(currentRun_)].length;
    }

    const Run& run = runs_[static_cast<std::uint32_t>(currentRun_)];
    if (run.status == kGreen || run.status == kNoInfo || scannedRun_ >= currentRun_) return;
    // Both scans set scannedRun_, and the length scan, running second, decides its final value.
    // They run before the delay is judged, so a jam too short to tell is marked as scanned too.
    const std::int32_t delay = jamDelayAhead();
    const std::uint32_t length = jamLengthAhead();
    if (delay == 0) return;
    mainThread_->post(new JamAheadNote(mapWindow_, delay, length));
}

std::int32_t RouteJamRuns::jamDelayAhead() {
    const std::int32_t count = static_cast<std::int32_t>(runs_.size());
    if (currentRun_ < 0 || currentRun_ >= count) return 0;
    const std::uint32_t green = greenRunLength();
    std::int64_t total = runs_[static_cast<std::uint32_t>(currentRun_)].time;
    scannedRun_ = currentRun_;
    for (std::int32_t i = currentRun_ + 1; i < count; ++i) {
        const Run& run = runs_[static_cast<std::uint32_t>(i)];
        // Only a long green run ends the delay. Time on runs without information is added however
        // long they are, unlike in jamLengthAhead.
        if (run.status == kGreen && run.length >= green) break;
        total += run.time;
        scannedRun_ = i;
    }
    // The setting is in minutes: 2 gives 120 s, so 119 s answers 0 and 120 s is told.
    const std::int64_t minimum =
        60 * std::int64_t{settings::Settings::instance().TrafficJamSegmentMinimumTime.get()};
    if (total < minimum) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

std::uint32_t RouteJamRuns::jamLengthAhead() {
    const std::int32_t count = static_cast<std::int32_t>(runs_.size());
    if (currentRun_ < 0 || currentRun_ >= count) return 0;
    const std::uint32_t green = greenRunLength();
    std::uint64_t total = runs_[static_cast<std::uint32_t>(currentRun_)].length;
    scannedRun_ = currentRun_;
    for (std::int32_t i = currentRun_ + 1; i < count; ++i) {
        const Run& run = runs_[static_cast<std::uint32_t>(i)];
        // A jam of 300 m followed by 1500 m without information gives 300 m here when the green
        // length is 1500, while jamDelayAhead goes on past that run.
        if ((run.status == kGreen || run.status == kNoInfo) && run.length >= green) break;
        total += run.length;
        scannedRun_ = i;
    }
    // Summed in 64 bits and capped, so a huge total cannot wrap to a small length.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

}  // namespace guidance
