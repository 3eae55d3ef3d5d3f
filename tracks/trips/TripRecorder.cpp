/*
 * Turns a run of position fixes into trips: a detector decides when the vehicle starts and stops,
 * and the recorder keeps the trip in between. Each fix goes to the detector first, which calls
 * onStateChanged from inside accept, so a trip can begin or end before addFix goes on with that
 * fix. Accepted fixes wait in pending_ for writePending to put them in the trip's stream file,
 * while recent_ holds points for drawing. A timer saves the trip in progress to the active trip
 * file; loadActive reads it back and must run before start, which deletes it.
 */
#include "tracks/trips/TripRecorder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/core/Services.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/host/TimerService.h"
#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TrackCache.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecord.h"

namespace tracks {

namespace {

std::uint32_t fixSeconds(const app::GpsFix& fix) { return fix.time.toUnixTime(); }

os::Point fixPoint(const app::GpsFix& fix) {
    return os::Point{os::geo::degreesToUnits(static_cast<double>(fix.longitude)),
                     os::geo::degreesToUnits(static_cast<double>(fix.latitude))};
}

float fixDistance(const app::GpsFix& a, const app::GpsFix& b) {
    return os::geo::distanceDegrees(a.longitude, a.latitude, b.longitude, b.latitude);
}

// The same fix as the pending list holds it: the same time and bit-equal
// coordinates.
bool isSameFix(const app::GpsFix& a, const app::GpsFix& b) {
    return fixSeconds(a) == fixSeconds(b) &&
           std::memcmp(&a.longitude, &b.longitude, sizeof a.longitude) == 0 &&
           std::memcmp(&a.latitude, &b.latitude, sizeof a.latitude) == 0;
}

}  // namespace

// --- TripDetector -------------------------------------------------------------

bool TripDetector::isGood(const app::GpsFix& fix) const {
    // Written as a negated <= so that a NaN hdop counts as bad. While parked, a good fix must also
    // report a speed of exactly 0; while moving, precision is enough.
    if (fix.isEmpty() || !fix.has(app::GpsFix::FIX_HDOP) || !(fix.hdop <= kGoodHdop)) return false;
    return moving_ || (fix.has(app::GpsFix::FIX_SPEED) && fix.speed == 0.0f);
}

void TripDetector::setAreaAround(const app::GpsFix& fix) {
    reference_ = fix;
    area_ = os::Rect();
    area_.setAround(fixPoint(fix), kAreaHalfSizeMetres);
}

void TripDetector::beginTransition() {
    state_ = kInTransition;
    inTransition_ = true;
    // lastAccepted_ is still the fix before the one being judged, so the candidate is the last
    // place where the old state held.
    candidate_ = lastAccepted_;
}

void TripDetector::endTransition() {
    inTransition_ = false;
    seconds_ = 0;
    candidate_.clear();
}

void TripDetector::endTrip(const app::GpsFix& at) {
    // A copy: the listener may reset the detector, which clears the candidate.
    const app::GpsFix end = at;
    moving_ = false;
    state_ = kParked;
    if (listener_ != nullptr) listener_->onStateChanged(kParked, end);
    endTransition();
}

bool TripDetector::accept(const app::GpsFix& fix) {
    const std::uint32_t time = fixSeconds(fix);
    // A fix that is not later than the last is refused but becomes the new time to beat, so a
    // clock set back does not block recording: after 100, a fix at 90 is refused and one at 91
    // passes this test.
    if (!lastAccepted_.isEmpty() && fixSeconds(lastAccepted_) >= time) {
        lastAccepted_ = fix;
        return false;
    }
    if (!lastReceived_.isEmpty()) {
        const float metres = fixDistance(lastReceived_, fix);
        const std::int64_t dt = static_cast<std::int64_t>(time) - fixSeconds(lastReceived_);
        // No time between the two: any distance at all is a jump.
        const bool jump = dt <= 0 ? metres > 0.0f : metres / static_cast<float>(dt) >= kJumpMetresPerSecond;
        if (jump) {
            // The refused fix becomes the base for the next jump test, so a real change of place
            // costs one fix, while a single outlier can also cost the fix that returns from it.
            lastReceived_ = fix;
            return false;
        }
    }

    const bool hadArea = !area_.isEmpty();
    // While parked, a fix with a lower hdop takes over the area, which centres it on the most
    // precise fix rather than the latest. A good fix also replaces a reference that is not good,
    // parked or moving.
    if (!hadArea || (!isGood(reference_) && isGood(fix)) ||
        (!moving_ && reference_.has(app::GpsFix::FIX_HDOP) && fix.has(app::GpsFix::FIX_HDOP) &&
         fix.hdop < reference_.hdop)) {
        setAreaAround(fix);
    }

    if (hadArea) {
        const os::Point position = fixPoint(fix);
        const bool hasSpeed = fix.has(app::GpsFix::FIX_SPEED);
        const std::uint32_t dt = time - fixSeconds(lastAccepted_);
        if (!moving_) {
            const bool outside = !area_.containsPoint(position);
            const bool fast = hasSpeed && fix.speed >= kMovingSpeedKmh;
            if (!outside && !fast) {
                state_ = kParked;
                endTransition();
            } else {
                if (!inTransition_) beginTransition();
                seconds_ += dt;
                // One sign is enough to open a transition, but both are needed on this fix to
                // start the trip. seconds_ counts from the candidate: with the candidate at 100,
                // fixes at 101 and 103 bring it to 1 and 3.
                if (seconds_ >= kStartSeconds && outside && fast) {
                    const app::GpsFix start = candidate_;
                    moving_ = true;
                    state_ = kMoving;
                    if (listener_ != nullptr) listener_->onStateChanged(kMoving, start);
                    endTransition();
                    setAreaAround(fix);
                }
            }
        } else {
            const bool inside = area_.containsPoint(position);
            const bool slow = hasSpeed && fix.speed <= kMovingSpeedKmh;
            if (dt > kGapSeconds) {
                // After a long silence the trip ends at a fix from before the gap, not at this
                // one.
                endTrip(inTransition_ ? candidate_ : lastAccepted_);
                // Done after endTrip, because a reset by the listener empties the area.
                setAreaAround(fix);
            } else if (!inside && !slow) {
                state_ = kMoving;
                endTransition();
                setAreaAround(fix);
            } else {
                if (!inTransition_) {
                    beginTransition();
                    // The area goes around the place where the slowing began, so the test at
                    // kStopSeconds can tell a stop from a slow crawl.
                    setAreaAround(candidate_);
                }
                seconds_ += dt;
                if (seconds_ >= kStopSeconds) {
                    // Still near the candidate means a stop, and the trip ends there, without the
                    // standing time. Farther away the vehicle was only slow, and the trip goes on.
                    if (area_.containsPoint(position)) {
                        endTrip(candidate_);
                    } else {
                        state_ = kMoving;
                        endTransition();
                    }
                    setAreaAround(fix);
                }
            }
        }
    }

    // Set last, because the steps above read lastAccepted_ as the previous fix, and because a
    // reset by the listener may have cleared it.
    lastAccepted_ = fix;
    lastReceived_ = fix;
    return true;
}

// lastReceived_ is kept, so the next fix is still tested for a jump from it.
void TripDetector::reset() {
    state_ = kParked;
    inTransition_ = false;
    moving_ = false;
    seconds_ = 0;
    area_ = os::Rect();
    lastAccepted_.clear();
    candidate_.clear();
    reference_.clear();
}

// --- TripRecorder -------------------------------------------------------------

TripRecorder::TripRecorder(TripManager& manager, const TripServices& services)
    : manager_(manager), services_(services) {
    detector_.setListener(this);
}

TripRecorder::~TripRecorder() {
    saveActive(true);
    if (subscribed_ && services_.fixes != nullptr) services_.fixes->unsubscribe(this);
    stopTimer();
}

std::uint32_t TripRecorder::now() const {
    if (services_.clock) return services_.clock();
    return os::DateTime(true).toUnixTime();
}

void TripRecorder::loadActive() {
    const os::Path folder = TripRoots::dataFolder();
    if (folder.isEmpty()) return;
    const os::Path path = folder.join(TripManager::kActiveTripFile);
    if (!os::File::isFile(path)) return;
    try {
        auto record = std::make_unique<TripRecord>();
        {
            os::BufferedInputStream input(new os::FileInputStream(path.text()), TripManager::kBufferSize);
            if (!TripManager::readActiveTrip(input, *record, true)) return;
        }
        bounds_ = record->bounds;
        // Owned before the stream is opened, so a missing or damaged stream still leaves the trip
        // to go on with.
        trip_ = std::move(record);

        const os::Path stream = resolveTripFile(trip_->streamFileName);
        if (stream.isEmpty()) return;
        os::BufferedInputStream input(new os::FileInputStream(stream.text()), TripManager::kBufferSize);
        PositionStreamReader reader(input);
        const std::uint32_t count = reader.recordCount();
        // The comparison keeps the unsigned subtraction from wrapping when the stream is shorter
        // than kReplayedRecords; it is then replayed from its start.
        reader.seek(count > kReplayedRecords ? count - kReplayedRecords : 0, true);
        replaying_ = true;
        for (std::uint32_t i = 0; i < kReplayedRecords && !reader.atEnd(); ++i) {
            app::GpsFix fix;
            // Fed to the detector and not to addFix: these fixes come from the stream itself and
            // must not be written or added to the distance again.
            if (reader.readNext(fix)) detector_.accept(fix);
        }
        replaying_ = false;
    } catch (const os::IOException&) {
        // A damaged file leaves no trip or a detector rebuilt from fewer fixes.
        replaying_ = false;
    }
}

void TripRecorder::start() {
    if (trip_) {
        try {
            trip_->refreshCache();
        } catch (const os::Exception&) {
        }
    }
    const os::Path folder = TripRoots::dataFolder();
    if (!folder.isEmpty()) {
        const os::Path active = folder.join(TripManager::kActiveTripFile);
        if (os::File::exists(active)) os::File::remove(active, false);
    }
    if (services_.fixes != nullptr && !subscribed_) {
        services_.fixes->subscribe(this, kFixPriority, app::FixDispatcher::kCompleteStream, false);
        subscribed_ = true;
    }
}

bool TripRecorder::passesIntake(const app::GpsFix& fix) const {
    if (fix.isEmpty() || !settings::Settings::instance().RecordTrip.get()) return false;
    if (manager_.state() != TripManager::kWorking) return false;
    if ((fix.flags & app::GpsFix::FIX_SIMULATED) != 0) return false;
    if (!fix.has(app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION)) return false;
    return kMinimumSatellites == 0 ||
           (fix.has(app::GpsFix::FIX_SATELLITES_USED) && fix.satellitesUsed >= kMinimumSatellites);
}

void TripRecorder::onFix(const app::GpsFix& fix) {
    if (passesIntake(fix)) addFix(fix);
}

void TripRecorder::addFix(const app::GpsFix& fix) {
    if (!detector_.accept(fix)) return;
    // Added after accept, so the batch written when a trip starts lacks this fix, which stays for
    // the next write.
    pending_.push_back(fix);
    if (!trip_) {
        // Without a trip only the fixes from a transition's candidate on can
        // ever be written; the rest would pile up for as long as the vehicle
        // stands.
        if (detector_.inTransition()) {
            trimPendingBefore(detector_.candidate());
        } else {
            // The newest one stays, because a transition opened by the next fix takes it as its
            // candidate.
            pending_.erase(pending_.begin(), std::prev(pending_.end()));
        }
    }
    if (detector_.state() != TripDetector::kParked) {
        const os::Point p = fixPoint(fix);
        bounds_.add(p);
        recent_.push_back(p);
    } else if (!trip_) {
        recent_.clear();
        bounds_ = os::Rect();
    }
    // Only steps reported faster than kDistanceSpeedKmh add to the distance, which keeps out the
    // wander of fixes at a standstill. lastFix_ moves on either way, so a skipped step is not made
    // up later.
    if (trip_ && lastFix_.has(app::GpsFix::FIX_POSITION) && fix.has(app::GpsFix::FIX_SPEED) &&
        fix.speed > kDistanceSpeedKmh) {
        const float metres = static_cast<float>(trip_->distance) + fixDistance(lastFix_, fix);
        trip_->distance = metres > 0.0f ? static_cast<std::uint32_t>(metres) : 0;
        if (!trip_->points.empty()) {
            const std::int64_t elapsed = static_cast<std::int64_t>(now()) - trip_->points.front().time;
            // Metres per second times 3.6 is km/h, and 0.5 rounds to the nearest: 500 m in 70 s is
            // 25.7, stored as 26. At zero or negative elapsed time the old speed stands.
            if (elapsed > 0)
                trip_->averageSpeed = static_cast<std::int32_t>(
                    static_cast<float>(trip_->distance) / static_cast<float>(elapsed) * 3.6f + 0.5f);
        }
    }
    lastFix_ = fix;
}

void TripRecorder::trimPendingBefore(const app::GpsFix& fix) {
    if (pending_.empty() || !fix.has(app::GpsFix::FIX_TIME)) return;
    // Searches from the newest end and keeps the match itself: with A B C D and C, C D stay.
    // Without a match the list is left whole.
    for (auto it = pending_.end(); it != pending_.begin();) {
        --it;
        if (isSameFix(*it, fix)) {
            pending_.erase(pending_.begin(), it);
            return;
        }
    }
}

void TripRecorder::trimPendingAfter(const app::GpsFix& fix) {
    if (pending_.empty() || !fix.has(app::GpsFix::FIX_TIME)) return;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (isSameFix(*it, fix)) {
            pending_.erase(std::next(it), pending_.end());
            return;
        }
    }
}

void TripRecorder::onStateChanged(std::int32_t state, const app::GpsFix& fix) {
    try {
        if (state == TripDetector::kMoving) {
            // The order matters: beginTrip makes the trip that writePending needs, and the trim
            // drops fixes from before the start so that they do not reach the stream.
            beginTrip(fix);
            trimPendingBefore(fix);
            writePending();
            if (services_.timers != nullptr) {
                stopTimer();
                timerId_ = services_.timers->startTimer(kSaveIntervalMs, &timerPart_);
            }
        } else if (state == TripDetector::kParked) {
            // A stop met while the last fixes are replayed after a restart is
            // left to the live fixes: the store has not loaded its trips yet.
            if (replaying_) return;
            trimPendingAfter(fix);
            finishTrip(fix);
            stopTimer();
            pending_.clear();
            recent_.clear();
        }
    } catch (const os::Exception&) {
        // The recorder goes on with the next fix.
    }
}

void TripRecorder::onTimer(std::int32_t id) {
    if (id == timerId_) saveActive(false);
}

void TripRecorder::stopTimer() {
    if (timerId_ != -1 && services_.timers != nullptr) services_.timers->killTimer(timerId_);
    timerId_ = -1;
}

void TripRecorder::notifyCurrentChanged() {
    // A copy, so that a listener may add or remove listeners during the call.
    const std::vector<TripListener*> listeners = listeners_;
    for (TripListener* listener : listeners) listener->currentTripChanged();
}

os::String TripRecorder::startName(const os::Point& point) {
    if (services_.names == nullptr) return os::String();
    TripPlace place;
    os::String name;
    if (services_.names->nearestPlace(point, 1000.0f, 0x3c, place)) name = place.address;
    if (name.isEmpty()) name = services_.names->describe(point);
    return name;
}

void TripRecorder::nameEnds(TripRecord& trip) {
    if (services_.names == nullptr || trip.points.size() < 2) return;
    TripPoint& first = trip.points.front();
    TripPoint& last = trip.points.back();
    const os::Point a{first.x, first.y};
    const os::Point b{last.x, last.y};
    TripPlace startPlace;
    TripPlace finishPlace;
    const bool foundStart = services_.names->nearestPlace(a, 1000.0f, 0x13c, startPlace);
    const bool foundFinish = services_.names->nearestPlace(b, 1000.0f, 0x13c, finishPlace);
    // Both ends in the same place use namePair; otherwise, or when the place is blank, each end
    // gets its address. describe is asked for whatever is still empty.
    if (foundStart && foundFinish && !startPlace.place.isEmpty() &&
        startPlace.place.equals(finishPlace.place)) {
        first.name = startPlace.namePair;
        last.name = finishPlace.namePair;
    } else {
        first.name = foundStart ? startPlace.address : os::String();
        last.name = foundFinish ? finishPlace.address : os::String();
    }
    if (first.name.isEmpty()) first.name = services_.names->describe(a);
    if (last.name.isEmpty()) last.name = services_.names->describe(b);
}

void TripRecorder::beginTrip(const app::GpsFix& fix) {
    // A trip loaded after a restart is kept when the detector reports a start again; the listeners
    // are told all the same.
    if (!trip_) {
        TripPoint start;
        start.time = static_cast<std::int32_t>(fixSeconds(fix));
        const os::Point p = fixPoint(fix);
        start.x = p.x;
        start.y = p.y;
        start.name = startName(p);
        trip_ = std::make_unique<TripRecord>(start);
    }
    notifyCurrentChanged();
}

void TripRecorder::writePending() {
    if (!trip_ || pending_.empty()) return;
    os::Path path = resolveTripFile(trip_->streamFileName);
    if (path.isEmpty()) {
        const os::Path folder = TripRoots::dataFolder();
        if (folder.isEmpty()) {
            pending_.clear();
            return;
        }
        path = folder.join(trip_->streamFileName);
    }
    try {
        os::BufferedOutputStream output(new os::FileOutputStream(path.text(), false),
                                        TripManager::kBufferSize);
        PositionStreamWriter writer(output);
        for (const app::GpsFix& fix : pending_) writer.write(fix);
        output.flush();
        output.close();
    } catch (const os::IOException& e) {
        manager_.reportWriterError(e);
    }
    // Emptied after a failed write too, so the list does not grow and no fix is written twice.
    pending_.clear();
}

void TripRecorder::finishTrip(const app::GpsFix& end) {
    if (!trip_) return;
    if (trip_->distance < kMinimumTripMetres) {
        discardTrip();
        return;
    }
    writePending();
    TripPoint finish;
    finish.time = static_cast<std::int32_t>(fixSeconds(end));
    const os::Point p = fixPoint(end);
    finish.x = p.x;
    finish.y = p.y;
    trip_->points.push_back(finish);
    nameEnds(*trip_);
    const std::int64_t seconds = static_cast<std::int64_t>(finish.time) - trip_->points.front().time;
    // The same sum as in addFix, but measured to the finish fix instead of the clock; a trip that
    // starts and ends in the same second gets 0 in place of a division by zero.
    trip_->averageSpeed =
        seconds == 0 ? 0
                     : static_cast<std::int32_t>(
                           static_cast<float>(trip_->distance) / static_cast<float>(seconds) * 3.6f + 0.5f);
    trip_->bounds = bounds_;
    manager_.addTrip(*trip_);

    recent_.clear();
    const std::vector<TripListener*> listeners = listeners_;
    // Told while trip_ is still set; it is released further down.
    for (TripListener* listener : listeners) listener->tripFinished();
    bounds_ = os::Rect();
    // When the finish comes from finishOrDiscard, the detector may still be moving, and this puts
    // it back to parked.
    detector_.reset();
    trip_.reset();
    removeActiveFile();
}

void TripRecorder::removeActiveFile() {
    const os::Path folder = TripRoots::dataFolder();
    if (folder.isEmpty()) return;
    const os::Path active = folder.join(TripManager::kActiveTripFile);
    if (os::File::exists(active)) os::File::remove(active, false);
}

void TripRecorder::discardTrip() {
    if (!trip_) return;
    recent_.clear();
    pending_.clear();
    bounds_ = os::Rect();
    trip_->deleteFiles();
    trip_.reset();
    stopTimer();
    // Else a restart would bring back a trip whose fixes are gone.
    removeActiveFile();
    notifyCurrentChanged();
    detector_.reset();
}

void TripRecorder::saveActive(bool final) {
    if (!trip_) return;
    const os::Path folder = TripRoots::dataFolder();
    if (folder.isEmpty()) return;
    writePending();
    // A failed write is reported to the manager, so the trip is looked at again before it is used.
    if (!trip_) return;
    trip_->bounds = bounds_;
    try {
        const os::Path temp = folder.join(TripManager::kActiveTripTempFile);
        {
            // Written to a second file and then swapped in, so a failure midway leaves the
            // previous active file whole. The inner block ends the output before the swap.
            os::BufferedOutputStream output(new os::FileOutputStream(temp.text(), true),
                                            TripManager::kBufferSize);
            TripManager::writeActiveTrip(output, *trip_);
            output.flush();
            output.close();
        }
        if (!os::File::replace(temp, folder.join(TripManager::kActiveTripFile))) {
            os::File::remove(temp, false);
            throw os::IOException(u"Couldn't replace the trip in progress");
        }
    } catch (const os::IOException& e) {
        manager_.reportWriterError(e);
    }
    // The refresh reads from the stream what writePending put there, after which recent_ starts
    // over, so it does not grow with the length of the trip.
    if (!final && recent_.size() > kRecentPointLimit) {
        trip_->refreshCache();
        recent_.clear();
    }
}

void TripRecorder::finishOrDiscard(bool finish) {
    if (!trip_) return;
    if (!finish) {
        discardTrip();
        return;
    }
    app::GpsFix end;
    if (services_.fixProcessor != nullptr) services_.fixProcessor->publishedFix(end);
    // Without a published fix the trip ends where its last fix was.
    if (!end.has(app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION)) end = lastFix_;
    try {
        trimPendingAfter(end);
        finishTrip(end);
    } catch (const os::Exception&) {
    }
    stopTimer();
    pending_.clear();
    recent_.clear();
}

void TripRecorder::toggleCurrentVisible() {
    if (!trip_) return;
    // Written before the trip is shown, so that the refresh inside setVisible finds the pending
    // fixes in the stream.
    if (!trip_->visible) writePending();
    if (!trip_) return;
    trip_->setVisible(!trip_->visible);
    // The refreshed cache takes over these points; kept here, they would be in both parts of the
    // line.
    if (trip_->visible) recent_.clear();
}

TrackPolyline TripRecorder::currentPolyline(std::int32_t level) const {
    if (!trip_) return TrackPolyline(nullptr, 0, nullptr, 0);
    const std::shared_ptr<TripTrackCache>& cache = trip_->cache();
    if (!cache) return TrackPolyline(nullptr, 0, recent_.data(), static_cast<std::uint32_t>(recent_.size()));
    const os::Vector<os::Point>& kept = cache->pointsForLevel(static_cast<std::uint32_t>(std::max(level, 0)));
    return TrackPolyline(kept.data(), kept.size(), recent_.data(),
                         static_cast<std::uint32_t>(recent_.size()));
}

void TripRecorder::addListener(TripListener* listener) {
    if (listener == nullptr) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TripRecorder::removeListener(TripListener* listener) {
    // A listener removed during a notification may still get that call, as the loops walk a copy.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace tracks
