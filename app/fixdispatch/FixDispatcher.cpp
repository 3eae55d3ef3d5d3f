#include "app/fixdispatch/FixDispatcher.h"

#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/host/TimerService.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"

namespace app {

// --- Connections ------------------------------------------------------------------------

void FixDispatcher::Connection::onGpsStopped(bool off) {
    if (stream_ == 0) owner_.onHubGpsStopped(off);
}

void FixDispatcher::Connection::onStatusText(const os::String& text) {
    if (stream_ == 0) owner_.onHubStatusText(text);
}

void FixDispatcher::Connection::onFix(const GpsFix& fix) {
    if (stream_ != 0) owner_.deliverFix(fix, stream_);
}

void FixDispatcher::Connection::onSatellites(const SatelliteInfo* satellites, std::uint32_t count) {
    if (stream_ == 0) owner_.onHubSatellites(satellites, count);
}

// --- Life -----------------------------------------------------------------------------------

FixDispatcher::FixDispatcher(TimerService* timers, UtcClock clock)
    : timers_(timers), clock_(std::move(clock)) {}

FixDispatcher::~FixDispatcher() { stopTimer(); }

void FixDispatcher::connectHub(GpsSourceHub& hub) {
    const os::String currentSource;
    hub.addListener(&fastConnection_, currentSource, GpsSourceHub::kEarlyReports, true);
    hub.addListener(&completeConnection_, currentSource, GpsSourceHub::kCompleteFixes, true);
    hub.addListener(&statusConnection_, currentSource, GpsSourceHub::kCompleteFixes, true);
}

void FixDispatcher::disconnectHub(GpsSourceHub& hub) {
    hub.removeListener(&fastConnection_);
    hub.removeListener(&completeConnection_);
    hub.removeListener(&statusConnection_);
    // Nothing arrives any more to end an extrapolation.
    stopTimer();
}

// --- Subscriptions --------------------------------------------------------------------

void FixDispatcher::subscribe(FixListener* listener, float priority, std::int32_t stream, bool sendNow) {
    if (listener == nullptr || (stream != kFastStream && stream != kCompleteStream)) return;
    os::MutexLock guard(lock_);
    for (const FixSubscription& entry : subscriptions_)
        if (entry.listener == listener) return;

    // Behind every entry of the same or a higher priority, so equal
    // priorities are called in the order they subscribed.
    std::uint32_t at = 0;
    while (at < subscriptions_.size() && subscriptions_[at].priority >= priority) ++at;
    if (!subscriptions_.pushBack(FixSubscription{listener, priority, stream})) return;
    for (std::uint32_t i = subscriptions_.size() - 1; i > at; --i)
        std::swap(subscriptions_[i], subscriptions_[i - 1]);

    if (!sendNow) return;
    listener->onFix(currentFix(stream));
    listener->onGpsStopped(gpsOff_ != 0);
    listener->onStatusText(statusText_);
    listener->onSatellites(satellites_);
}

void FixDispatcher::unsubscribe(FixListener* listener) {
    os::MutexLock guard(lock_);
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i) {
        if (subscriptions_[i].listener == listener) {
            subscriptions_.eraseAt(i);
            return;
        }
    }
}

std::uint32_t FixDispatcher::subscriberCount() {
    os::MutexLock guard(lock_);
    return subscriptions_.size();
}

// --- State of the hub -----------------------------------------------------------------
//
// Listeners may subscribe or unsubscribe while they are called, so every walk
// reads the list's length again at each step.

void FixDispatcher::onHubGpsStopped(bool off) {
    os::MutexLock guard(lock_);
    gpsOff_ = off ? 1 : 0;
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i)
        subscriptions_[i].listener->onGpsStopped(gpsOff_ != 0);
}

void FixDispatcher::onHubStatusText(const os::String& text) {
    os::MutexLock guard(lock_);
    statusText_ = text;
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i)
        subscriptions_[i].listener->onStatusText(statusText_);
}

void FixDispatcher::onHubSatellites(const SatelliteInfo* satellites, std::uint32_t count) {
    os::MutexLock guard(lock_);
    SatelliteList copy;
    // Without memory for the copy the listeners get an empty list rather
    // than an old one that no longer describes the sky.
    if (satellites != nullptr && count != 0 && !copy.append(satellites, count)) copy = SatelliteList();
    satellites_ = std::move(copy);
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i)
        subscriptions_[i].listener->onSatellites(satellites_);
}

// --- Fixes ------------------------------------------------------------------------------------

void FixDispatcher::deliverFix(const GpsFix& fix, std::int32_t stream) {
    GpsFix copy = fix;

    // One reading of the tick counter serves the whole fix.  The coarse
    // counter is enough: every timing here is of seconds.
    std::uint32_t now = 0;
    bool haveNow = false;
    const auto tick = [&now, &haveNow] {
        if (!haveNow) {
            now = os::getCoarseTickCount();
            haveNow = true;
        }
        return now;
    };

    if (copy.has(GpsFix::FIX_TIME) && !copy.has(GpsFix::FIX_SIMULATED)) {
        if (!clockDecided_) checkReceiverClock(copy.time.toUnixTime(), tick());
        if (!clockDecided_) {
            copy.time.clear();
            copy.flags &= ~GpsFix::FIX_TIME;
        } else if (!receiverClockUsable_) {
            copy.time = deviceUtc();
            copy.flags |= GpsFix::FIX_TIME | GpsFix::FIX_TIME_FROM_CLOCK;
        }
    }

    const bool estimated = copy.has(GpsFix::FIX_MODE) && copy.fixMode == GpsFix::kModeEstimated;
    if (!estimated) {
        if (stream != kFastStream) runHoldFilter(copy, tick());
        if (holdState_ != 0) return;
        stopTimer();
        if (copy.flags == 0 && isMatchedToRoute()) extrapolationTimer_ = startTimer();
    }

    if (stream == kFastStream) {
        currentFix_[0] = copy;
    } else {
        currentFix_[1] = copy;
        lastCompleteFixTick_ = tick();
        hasCompleteFixTick_ = true;
    }

    os::MutexLock guard(lock_);
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i) {
        const FixSubscription entry = subscriptions_[i];
        if (entry.stream == stream) entry.listener->onFix(copy);
    }
}

void FixDispatcher::checkReceiverClock(std::uint32_t seconds, std::uint32_t now) {
    if (clockDecided_) return;
    if (lastChangeTick_ == 0) lastChangeTick_ = now;
    if (lastFixSeconds_ != 0) {
        if (seconds == lastFixSeconds_) {
            // Measured as a difference, so that the counter's wrap cannot
            // make a fresh time look stalled.
            if (now - lastChangeTick_ > kStalledClockMs) {
                receiverClockUsable_ = false;
                clockDecided_ = true;
            }
        } else if (++changeCount_ >= kTrustedAfterChanges) {
            clockDecided_ = true;
        } else {
            lastChangeTick_ = now;
        }
    }
    lastFixSeconds_ = seconds;
}

void FixDispatcher::runHoldFilter(const GpsFix& fix, std::uint32_t now) {
    if (fix.flags == 0) {
        holdState_ = 0;
        settleDeadline_ = 0;
        refLongitude_ = 0;
        refLatitude_ = 0;
        refTick_ = 0;
    }
    const bool matched = isMatchedToRoute();
    const bool hasPosition = fix.has(GpsFix::FIX_POSITION);

    switch (holdState_) {
    case 0:
        if (!matched) break;
        if (hasPosition && fix.fixMode == GpsFix::kMode3D) {
            refLongitude_ = fix.longitude;
            refLatitude_ = fix.latitude;
            refTick_ = now;
        } else {
            holdState_ = 1;
        }
        break;
    case 1:
        if (hasPosition) {
            settleDeadline_ = now + kSettleMs;
            holdState_ = 2;
        }
        break;
    case 2:
        if (!hasPosition) {
            holdState_ = 1;
            break;
        }
        if (refTick_ != 0 && !(os::geo::distanceDegrees(fix.longitude, fix.latitude, refLongitude_,
                                                        refLatitude_) >= kSettleDistanceM))
            break;
        // Still ahead, measured on the wrapping counter.
        if (static_cast<std::int32_t>(settleDeadline_ - now) > 0) break;
        refTick_ = 0;
        holdState_ = 0;
        break;
    default:
        break;
    }
}

void FixDispatcher::setFixHistory(FixHistory* history) {
    fixHistory_ = history;
    // Without a history there is no route to move the position along.
    if (history == nullptr) stopTimer();
}

void FixDispatcher::invoke(std::int32_t, std::intptr_t) {
    // A tick already on its way when the history went: an estimate without a
    // route would be a made-up position at 0/0 marked as valid.
    if (fixHistory_ == nullptr) {
        stopTimer();
        return;
    }
    GpsFix fix;
    fix.flags = GpsFix::FIX_MODE;
    fix.fixMode = GpsFix::kModeEstimated;

    // The last complete fix's time moved on by the time since it was stored.
    // A fix that carried no time gives none to add to.
    const GpsFix& last = currentFix_[1];
    if (last.has(GpsFix::FIX_TIME) && hasCompleteFixTick_) {
        // The same counter the fix was stored by.
        const std::uint32_t elapsed = os::getCoarseTickCount() - lastCompleteFixTick_;
        fix.time = last.time.addMilliseconds(elapsed);
        fix.flags |= GpsFix::FIX_TIME;
    }

    const RoutePrediction predicted = fixHistory_->predictAlongRoute();
    fix.longitude = static_cast<float>(os::geo::unitsToDegrees(predicted.x));
    fix.latitude = static_cast<float>(os::geo::unitsToDegrees(predicted.y));
    fix.heading = predicted.heading;
    fix.speed = predicted.speed;
    fix.flags |= GpsFix::FIX_POSITION | GpsFix::FIX_HEADING | GpsFix::FIX_SPEED;

    deliverFix(fix, kCompleteStream);
}

// --- Timer and clock ------------------------------------------------------------------

std::int32_t FixDispatcher::startTimer() {
    if (timers_ != nullptr) return timers_->startTimer(kExtrapolationPeriodMs, this);
    ApplicationBase* application = ApplicationBase::instance();
    return application != nullptr ? application->startTimer(kExtrapolationPeriodMs, this) : -1;
}

void FixDispatcher::stopTimer() {
    if (extrapolationTimer_ == -1) return;
    if (timers_ != nullptr) {
        timers_->killTimer(extrapolationTimer_);
        extrapolationTimer_ = -1;
    } else if (ApplicationBase* application = ApplicationBase::instance()) {
        application->killTimer(extrapolationTimer_);
    } else {
        extrapolationTimer_ = -1;
    }
}

os::DateTime FixDispatcher::deviceUtc() const { return clock_ ? clock_() : os::DateTime(true); }

}  // namespace app
