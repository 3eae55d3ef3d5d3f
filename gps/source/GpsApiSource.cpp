/*
 * Turns the records of the platform's GPS API into fixes and satellites for the hub, and finds out
 * for the autodetect search whether the service's receiver comes on. attach loads the API and
 * notes which calls it offers, and the threads check has() before using one. start runs a
 * PositionThread, which waits for the new-location event and passes each changed record through
 * PositionState to the report operations; search runs a DeviceStateThread of its own. attach must
 * come before both. The position thread uses the event and the API, so it has to end before either
 * is released.
 */
#include "gps/source/GpsApiSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/datetime/DateTime.h"
#include "base/system/Clock.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "base/threads/Thread.h"
#include "platform/GpsApi.h"
#include "platform/GpsApiLibrary.h"

namespace gps {

namespace {

using app::GpsFix;
using app::SatelliteInfo;

const char16_t kConnectedText[] = u"Connected (over GPS API).";

// Some drivers write coordinates as degrees and minutes (DDDMM.mmmm) into the
// degrees field; no true coordinate reaches 200 degrees.
double repairedCoordinate(double value) {
    // Written as a negated test so that NaN is returned unchanged as well.
    if (!(std::fabs(value) >= 200.0)) return value;
    // For 4807.038, v is 48.07038: 48 whole degrees, and the rest times 100 is 7.038 minutes, or
    // 0.1173 degrees, giving 48.1173. The sign is put back at the end because floor would round a
    // negative value to the wrong degree.
    const double v = std::fabs(value) * 0.01;
    const double degrees = std::floor(v);
    const double result = degrees + (v - degrees) * 100.0 / 60.0;
    return value < 0 ? -result : result;
}

// What the position thread keeps from one pass to the next, and how a
// position record becomes a fix and satellites.
class PositionState {
public:
    // Copies a field only when the record marks it valid and sets the matching FIX flag with it,
    // so readers can tell a missing value from a zero. Satellite count, fix type and dilutions are
    // remembered between calls, which is why one PositionState must serve the whole run of the
    // thread.
    GpsFix fixOf(const platform::GpsPosition& position) {
        using namespace platform;
        GpsFix fix;
        const std::uint32_t valid = position.validFields;
        if (valid & kGpsValidUtcTime) {
            fix.time = os::DateTime::fromSystemTime(position.utcTime, true);
            fix.flags |= GpsFix::FIX_TIME;
        }
        // A position needs both halves; one coordinate alone sets neither field nor flag.
        if ((valid & kGpsValidLatitude) && (valid & kGpsValidLongitude)) {
            fix.latitude = static_cast<float>(repairedCoordinate(position.latitude));
            fix.longitude = static_cast<float>(repairedCoordinate(position.longitude));
            fix.flags |= GpsFix::FIX_POSITION;
        }
        if (valid & kGpsValidSpeed) {
            // The service gives knots, and one knot is 1.852 km/h: 10 becomes 18.52.
            fix.speed = position.speed * 1.852f;
            fix.flags |= GpsFix::FIX_SPEED;
        }
        if (valid & kGpsValidHeading) {
            fix.heading = position.heading;
            fix.flags |= GpsFix::FIX_HEADING;
        }
        if (valid & kGpsValidMagneticVariation) {
            fix.magneticVariation = position.magneticVariation;
            fix.flags |= GpsFix::FIX_MAGNETIC_VARIATION;
        }
        if (valid & kGpsValidAltitudeSeaLevel) {
            fix.altitude = position.altitudeSeaLevel;
            fix.flags |= GpsFix::FIX_ALTITUDE;
        }
        if (valid & kGpsValidAltitudeEllipsoid) {
            // With the separation flag set the fix processor takes the
            // altitude as the service gave it.
            fix.geoidSeparation = position.altitudeEllipsoid;
            fix.flags |= GpsFix::FIX_GEOID_SEPARATION;
        }
        if (valid & kGpsValidSatelliteCount)
            satelliteCount_ = static_cast<std::int32_t>(position.satelliteCount);
        // A record without a count repeats the last one given, 0 before the first, so the flag is
        // set in every fix.
        fix.satellitesUsed = satelliteCount_;
        fix.flags |= GpsFix::FIX_SATELLITES_USED;

        // An unknown type keeps the earlier one as long as the quality is known. After a 3D
        // record, one with unknown type and differential quality is still 3D and gives
        // kMode3DDiff; only when both are unknown is the type forgotten.
        if (position.fixType != kGpsFixTypeUnknown)
            fixType_ = position.fixType;
        else if (position.fixQuality == kGpsFixQualityUnknown)
            fixType_ = kGpsFixTypeUnknown;
        const bool differential = position.fixQuality == kGpsFixQualityDifferential;
        if (fixType_ == kGpsFixType2D)
            fix.fixMode = differential ? GpsFix::kMode2DDiff : GpsFix::kMode2D;
        else if (fixType_ == kGpsFixType3D)
            fix.fixMode = differential ? GpsFix::kMode3DDiff : GpsFix::kMode3D;
        else
            fix.fixMode = GpsFix::kModeInvalid;
        fix.flags |= GpsFix::FIX_MODE;

        // Dilutions are neither reported nor remembered from a record outside these modes. Within
        // them, a record without a dilution repeats the last value given.
        if (fix.fixMode >= GpsFix::kMode2D && fix.fixMode <= GpsFix::kMode3DDiff) {
            if (valid & kGpsValidHorizontalDop) {
                hdop_ = position.horizontalDop;
                hdopGiven_ = true;
            }
            if (valid & kGpsValidVerticalDop) {
                vdop_ = position.verticalDop;
                vdopGiven_ = true;
            }
            fix.hdop = hdop_;
            fix.vdop = vdop_;
            // The starting 100 is no dilution anybody measured: a service
            // that never gave one (gpsd for a receiver that sends no
            // dilution of its own) must not have it shown as one.
            if (hdopGiven_) fix.flags |= GpsFix::FIX_HDOP;
            if (vdopGiven_) fix.flags |= GpsFix::FIX_VDOP;
        }
        return fix;
    }

    // The satellites in view, at most platform::kGpsMaxSatellites; 0 when
    // the record names none.
    std::uint32_t satellitesOf(const platform::GpsPosition& position, SatelliteInfo* items) {
        using namespace platform;
        const std::uint32_t valid = position.validFields;
        if (!(valid & kGpsValidSatellitesInView) || position.satellitesInView == 0) return 0;
        // Limits the count to the size of the record's arrays and of the caller's buffer, whatever
        // the service claims.
        const std::uint32_t count = std::min(position.satellitesInView, kGpsMaxSatellites);
        const bool usedListValid = (valid & kGpsValidSatellitesUsedPrns) != 0;
        // Remembers that this service does name used satellites. From then on a record without the
        // list shows them as in view, while before that their usage is not reported.
        if (usedListValid) usedListGiven_ = true;
        // Without a valid count no entry of the used list can be relied on, so none is read and
        // the satellites stay merely in view.
        const std::uint32_t usedCount =
            (valid & kGpsValidSatelliteCount) ? std::min(position.satelliteCount, kGpsMaxSatellites) : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            SatelliteInfo& item = items[i];
            // Resets the whole entry, so values the record does not mark valid keep their defaults
            // instead of what the buffer held.
            item = SatelliteInfo();
            // Satellites without numbers are counted from 50 on: three of them become 50, 51 and
            // 52.
            item.prn = (valid & kGpsValidSatellitesInViewPrns)
                           ? static_cast<std::int32_t>(position.satellitesInViewPrns[i])
                           : static_cast<std::int32_t>(50 + i);
            item.isGlonass = app::isGlonassPrn(item.prn) ? 1 : 0;
            if (valid & kGpsValidSatellitesInViewElevation)
                item.elevation = position.satellitesInViewElevation[i];
            if (valid & kGpsValidSatellitesInViewAzimuth) item.azimuth = position.satellitesInViewAzimuth[i];
            if (valid & kGpsValidSatellitesInViewSnr) item.snr = position.satellitesInViewSnr[i];
            if (usedListValid) {
                item.usage = SatelliteInfo::kUsageInView;
                for (std::uint32_t u = 0; u < usedCount; ++u)
                    if (static_cast<std::int32_t>(position.satellitesUsedPrns[u]) == item.prn)
                        item.usage = SatelliteInfo::kUsageUsed;
            } else {
                item.usage = usedListGiven_ ? SatelliteInfo::kUsageInView : SatelliteInfo::kUsageNotReported;
            }
        }
        return count;
    }

private:
    float hdop_ = 100.0f;
    float vdop_ = 100.0f;
    bool hdopGiven_ = false;
    bool vdopGiven_ = false;
    std::int32_t fixType_ = platform::kGpsFixTypeUnknown;
    std::int32_t satelliteCount_ = 0;
    bool usedListGiven_ = false;
};

}  // namespace

// The wait used by search between progress steps, kept virtual so that another one can be passed
// to the constructor. True means the thread has ended.
bool GpsApiSearchWait::waitForThread(os::Thread& thread, std::uint32_t milliseconds) {
    return thread.waitFor(static_cast<std::int32_t>(milliseconds));
}

class GpsApiSource::PositionThread final : public os::Thread {
public:
    PositionThread(GpsApiSource& source, os::Event* newLocation)
        : source_(source), newLocation_(newLocation) {}
    // Stops here rather than in the base destructor, where source_ and newLocation_ would already
    // be gone while run could still use them.
    ~PositionThread() override { stop(); }

    // The thread waits on the new-location event, so stopping also sets it.
    void stop() override {
        // The stop request is set before the wake-up. The other way round, the thread could wake,
        // see no request and go back to waiting.
        stopEvent().set();
        if (newLocation_ != nullptr) newLocation_->set();
        os::Thread::stop();
    }

protected:
    void run() override {
        platform::GpsApi& api = source_.api_;
        // newLocation_ is null when attach found either of the two calls missing. The thread then
        // ends without posting a status.
        if (!source_.has(platform::kGpsCallOpenDevice) || !source_.has(platform::kGpsCallGetPosition) ||
            newLocation_ == nullptr)
            return;
        // Stopping an earlier run leaves the event set, which would start this one with a needless
        // pass.
        newLocation_->reset();
        platform::GpsDeviceHandle device = api.openDevice(newLocation_->handle(), 0, nullptr, 0);
        if (device == nullptr) return;
        source_.reportStatus(os::String(kConnectedText));
        PositionState state;
        platform::GpsPosition last;
        // All bytes zero, the size and version words too, so that the first
        // record read always differs.
        std::memset(static_cast<void*>(&last), 0, sizeof last);
        bool hardwareOff = false;
        for (;;) {
            // The result is ignored: a timeout leads to a pass as well, so positions are still
            // read when the service does not signal. The limit also bounds the delay of a stop
            // whose wake-up was cleared by the reset in pass.
            newLocation_->wait(kPositionWaitMs);
            if (isStopRequested()) break;
            pass(api, device, state, last, hardwareOff);
        }
        if (source_.has(platform::kGpsCallCloseDevice)) api.closeDevice(device);
    }

private:
    void pass(platform::GpsApi& api, platform::GpsDeviceHandle device, PositionState& state,
              platform::GpsPosition& last, bool& hardwareOff) {
        platform::GpsPosition position;
        const std::uint32_t result = api.getPosition(device, position, kMaximumPositionAgeMs, 0);
        newLocation_->reset();
        // A failed read says nothing about the position: it must not turn
        // into a fix of whatever the record held.
        if (result == platform::kGpsSuccess && std::memcmp(&position, &last, sizeof position) != 0) {
            // Only a successful read that differs gets here, so timed passes over the same record
            // do not push its fix again.
            last = position;
            // Checked first so that the line is formatted only while the log records.
            if (source_.isLogging())
                source_.log(os::String::format(
                    u"GPS API: flags=%08x fields=%08x sats=%d sv=%d fq=%d ft=%d lat=%02.5f lon=%02.5f",
                    position.dataFlags, position.validFields,
                    static_cast<std::int32_t>(position.satelliteCount),
                    static_cast<std::int32_t>(position.satellitesInView), position.fixQuality,
                    position.fixType, position.latitude, position.longitude));
            const GpsFix fix = state.fixOf(position);
            SatelliteInfo satellites[platform::kGpsMaxSatellites];
            const std::uint32_t count = state.satellitesOf(position, satellites);
            // Satellites go out before the complete fix, which closes the reporting cycle. A count
            // of 0 sends nothing, whereas reportNoConnection sends an empty list on purpose.
            if (count > 0) source_.reportSatellites(satellites, count);
            source_.reportFix(fix, kCompleteFix);
            const bool off = (position.dataFlags & platform::kGpsDataHardwareOff) != 0;
            if (off != hardwareOff) {
                source_.reportStatus(os::String(kConnectedText));
                hardwareOff = off;
            }
        }
        // Reached on every pass, also after a failed read or an unchanged record.
        source_.reportStatus(os::String(kConnectedText));
    }

    GpsApiSource& source_;
    // Owned by the source, which must destroy this thread before the event.
    os::Event* newLocation_;
};

// Ends with success when the service reports its receiver on.
class GpsApiSource::DeviceStateThread final : public os::Thread {
public:
    explicit DeviceStateThread(GpsApiSource& source) : source_(source) {}
    ~DeviceStateThread() override { stop(); }

    // Asks the run to end without waiting for it.
    void requestStop() { stopEvent().set(); }
    bool succeeded() const { return succeeded_.load(std::memory_order_acquire); }

protected:
    void run() override {
        platform::GpsApi& api = source_.api_;
        if (!source_.has(platform::kGpsCallGetDeviceState) || !source_.has(platform::kGpsCallOpenDevice))
            return;
        platform::GpsDevice state;
        // There is nothing to wait for unless the service itself is on, so the thread ends at once
        // and the search fails quickly.
        if (api.getDeviceState(state) != platform::kGpsSuccess || state.serviceState != platform::kGpsStateOn)
            return;
        // Lives on this thread's stack, so the device that signals it is closed before run
        // returns.
        os::Event changed(true, false);
        platform::GpsDeviceHandle device = api.openDevice(0, changed.handle(), nullptr, 0);
        if (device == nullptr) return;
        // The wait doubles as the polling interval and returns true once a stop is requested. The
        // device state is queried only after a signalled change.
        while (!stopEvent().wait(kDeviceStatePollMs)) {
            if (!changed.isSet()) continue;
            // Reset before the query: a change that arrives during the query sets the event again
            // and is handled in the next round.
            changed.reset();
            platform::GpsDevice now;
            if (api.getDeviceState(now) == platform::kGpsSuccess &&
                now.deviceState == platform::kGpsStateOn) {
                succeeded_.store(true, std::memory_order_release);
                break;
            }
        }
        if (source_.has(platform::kGpsCallCloseDevice)) api.closeDevice(device);
    }

private:
    GpsApiSource& source_;
    std::atomic<bool> succeeded_{false};
};

// Null arguments select the system API and the built-in wait. Objects passed in are held by
// reference and must outlive the source.
GpsApiSource::GpsApiSource(platform::GpsApi* api, GpsApiSearchWait* searchWait)
    : api_(api != nullptr ? *api : platform::systemGpsApi()),
      searchWait_(searchWait != nullptr ? *searchWait : defaultWait_) {}

// The position thread reports through this object, so it must end while the members are still
// whole.
GpsApiSource::~GpsApiSource() {
    positionThread_.reset();
    detach();
}

// False before attach and after detach, so a call bit can never outlive the loaded API.
bool GpsApiSource::has(std::uint32_t call) const { return loaded_ && (calls_ & call) != 0; }

bool GpsApiSource::attach() {
    // A repeated attach does not load again, so a single detach releases everything.
    if (loaded_) return true;
    if (!api_.load()) return false;
    loaded_ = true;
    calls_ = api_.calls();
    if (has(platform::kGpsCallOpenDevice) && has(platform::kGpsCallGetPosition))
        newLocation_ = std::make_unique<os::Event>(true, false);
    return true;
}

void GpsApiSource::detach() {
    if (!loaded_) return;
    // The order matters: the thread uses the event and closes its device through the API, so it
    // goes first, then the event, and the API last.
    positionThread_.reset();
    newLocation_.reset();
    api_.unload();
    loaded_ = false;
    calls_ = 0;
}

bool GpsApiSource::isAvailable() { return loaded_; }

// Asks the platform library itself and not loaded_, so the answer can differ from isAvailable.
bool GpsApiSource::isLibraryLoaded() const { return platform::GpsApiLibrary::loaded(); }

bool GpsApiSource::loadLibrary() { return platform::GpsApiLibrary::load(); }

void GpsApiSource::unloadLibrary() { platform::GpsApiLibrary::unload(); }

void GpsApiSource::start(GpsSourceHub* hub) {
    // The hub is stored first, or the error status below and the thread's first report would have
    // nowhere to go.
    FixSource::start(hub);
    if (!has(platform::kGpsCallOpenDevice)) {
        reportStatus(os::String(u"GPS API initialization error."));
        return;
    }
    positionThread_ = std::make_unique<PositionThread>(*this, newLocation_.get());
    positionThread_->start();
}

void GpsApiSource::stop() {
    // Waits for the thread to end before the base reports the loss, so that no late fix or
    // "Connected" status follows it.
    positionThread_.reset();
    FixSource::stop();
}

os::String GpsApiSource::name() const { return sourceKindName(kSourceGpsApi); }

bool GpsApiSource::search(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                          std::int32_t steps, GpsSourceConfigList& found, bool automatic) {
    const std::uint32_t timeout = automatic ? kAutomaticSearchTimeoutMs : kSearchTimeoutMs;
    // Spreads the timeout over the progress steps: 10000 ms over 20 steps is 500 ms a round. A
    // steps value of 0 or less falls back to kSearchSteps, which also avoids a division by zero.
    const std::uint32_t step = timeout / static_cast<std::uint32_t>(steps > 0 ? steps : kSearchSteps);
    DeviceStateThread thread(*this);
    if (!thread.start()) return false;
    const std::uint32_t started = os::getTickCount();
    bool stopAsked = false;
    for (;;) {
        ++position;
        if (progress != nullptr) progress->setValue(position);
        if (searchWait_.waitForThread(thread, step)) break;
        // A cancel waits for the run to end but does not discard its result: if the receiver came
        // on just before, the search still succeeds.
        if (progress != nullptr && progress->isCancelled()) {
            progress->setText(os::tr(u"Finishing search..."));
            thread.stop();
            break;
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
        // gives 512 ms.
        const std::uint32_t elapsed = os::getTickCount() - started;
        // The first timeout only asks the run to stop and keeps the progress moving while it
        // closes its device. After twice the timeout the loop gives up.
        if (elapsed > timeout && !stopAsked) {
            thread.requestStop();
            stopAsked = true;
        }
        if (elapsed > 2 * timeout) break;
    }
    // A run still busy in the service is waited for here.
    thread.stop();
    // On failure result and found stay as the caller passed them.
    if (!thread.succeeded()) return false;
    result.kind = kSourceGpsApi;
    found.pushBack(result);
    return true;
}

FixSource* GpsApiSourceProvider::createSource() { return new GpsApiSource(); }

}  // namespace gps
