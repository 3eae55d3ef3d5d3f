/*
 * Keeps the latest position in map units with its speed and heading, all under one lock, and
 * writes live positions to the settings. onFix decides in a fixed order whether a fix clears, is
 * ignored or is stored. Until a position is stored, the last known one is read back from the
 * settings.
 */
#include "gps/pipeline/LastPositionStore.h"

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"

namespace gps {

using app::GpsFix;

LastPositionStore::LastPositionStore(LastPositionEnvironment environment) : environment_(environment) {}

app::Application* LastPositionStore::application() const {
    return environment_.application != nullptr ? environment_.application : app::Application::instance();
}

// Looks the history up on each call. If any link to it is missing, the road counts as not matched
// and the fix is taken.
bool LastPositionStore::onMatchedRoad() {
    app::FixHistory* history = environment_.history;
    if (history == nullptr) {
        app::Application* a = application();
        app::FixDispatcher* dispatcher = a != nullptr ? a->fixDispatcher() : nullptr;
        history = dispatcher != nullptr ? dispatcher->fixHistory() : nullptr;
    }
    return history != nullptr && history->matchFlag();
}

// Asks about the fix the processor has published, not the one being handled; without a processor
// the answer is no.
bool LastPositionStore::processorHasPosition() {
    app::FixProcessorAccess* processor = environment_.processor;
    if (processor == nullptr) {
        app::Application* a = application();
        processor = a != nullptr ? a->fixProcessorAccess() : nullptr;
    }
    if (processor == nullptr) return false;
    GpsFix fix;
    processor->publishedFix(fix);
    return (fix.flags & GpsFix::FIX_POSITION) != 0;
}

void LastPositionStore::onFix(const GpsFix& fix) {
    // Comes before the road check, so a fix without information clears even on a matched road.
    if (fix.isEmpty()) {
        clear();
        return;
    }
    // While the route holds the position on its road, only a plain 3D fix
    // may replace it.
    if (fix.fixMode != GpsFix::kMode3D && onMatchedRoad()) return;
    // Clears only while the processor still publishes a position; otherwise the stored one stays.
    if ((fix.flags & GpsFix::FIX_POSITION) == 0) {
        if (processorHasPosition()) clear();
        return;
    }
    const os::Point position{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)};
    {
        os::MutexLock hold(lock_);
        position_ = position;
        lastKnown_ = position;
        // Stored even without its flag; speedValid_ tells readers whether it counts.
        speed_ = fix.speed;
        speedValid_ = (fix.flags & GpsFix::FIX_SPEED) != 0;
        heading_ = fix.heading;
        headingValid_ = (fix.flags & GpsFix::FIX_HEADING) != 0;
    }
    if ((fix.flags & GpsFix::FIX_SIMULATED) == 0) {
        // Doubled as unsigned: the bit pattern of the doubled coordinate,
        // without the overflow of a signed doubling.
        settings::Settings& s = settings::Settings::instance();
        // For example, -101 is 4294967195 as unsigned, doubles modulo 2^32 to 4294967094 and is
        // stored as -202.
        s.GPSLastX.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(position.x) * 2u));
        s.GPSLastY.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(position.y) * 2u));
    }
}

// The settings are left alone, so getLastKnownPosition can still fall back on them afterwards.
void LastPositionStore::clear() {
    os::MutexLock hold(lock_);
    clearLocked();
}

// The caller must hold lock_. Zero in both coordinates of lastKnown_ means that none is known.
void LastPositionStore::clearLocked() {
    position_ = os::Point{0, 0};
    lastKnown_ = os::Point{0, 0};
    speed_ = heading_ = 0;
    speedValid_ = headingValid_ = false;
}

os::Point LastPositionStore::getPosition() const {
    os::MutexLock hold(lock_);
    return position_;
}

bool LastPositionStore::getSpeed(float& speed) const {
    os::MutexLock hold(lock_);
    speed = speed_;
    return speedValid_;
}

bool LastPositionStore::getHeading(float& heading) const {
    os::MutexLock hold(lock_);
    heading = heading_;
    return headingValid_;
}

// Keeps what it reads from the settings in lastKnown_, so later calls skip them until a clear.
// getPosition is not affected.
os::Point LastPositionStore::getLastKnownPosition() {
    os::MutexLock hold(lock_);
    if (lastKnown_.x == 0 && lastKnown_.y == 0) {
        settings::Settings& s = settings::Settings::instance();
        const std::int32_t x = s.GPSLastX.get();
        const std::int32_t y = s.GPSLastY.get();
        // An arithmetic shift: a doubled negative coordinate halves back.
        if (x != 0 && y != 0) lastKnown_ = os::Point{x >> 1, y >> 1};
    }
    return lastKnown_;
}

void LastPositionStore::lastKnownPosition(std::int32_t& x, std::int32_t& y) {
    const os::Point p = getLastKnownPosition();
    x = p.x;
    y = p.y;
}

}  // namespace gps
