/*
 * Replays a recorded track on a background thread, passing each fix to the source's reporting
 * methods after a wait derived from the recorded times. start() checks that the file exists and
 * launches the thread, which reads its settings, opens a reader, skips to the start position and
 * then loops over read, wait and report. Waits go through the pacer together with the thread's
 * stop event, so a stop can cut them short.
 */
#include "gps/demo/DemoTrackSource.h"

#include <algorithm>
#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/threads/Thread.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/demo/TrackReader.h"
#include "settings/Settings.h"

namespace gps {

namespace {

// A speed setting of k plays 2^k times faster; a shift by 32 bits or more
// leaves nothing, and a negative one is taken as 0.
std::int64_t demoShifted(std::int64_t milliseconds, std::int32_t speed) {
    if (speed <= 0) return milliseconds;
    // Shifting a 64-bit value by 64 or more is undefined, so large speeds are answered without a
    // shift.
    return speed >= 63 ? 0 : milliseconds >> speed;
}

std::uint32_t demoWaitOf(std::int64_t milliseconds) {
    // A negative wait becomes 0 and one beyond 32 bits is capped, where a bare cast would wrap
    // around.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(milliseconds, 0, 0xFFFFFFFF));
}

bool demoSameSecond(const os::DateTime& a, const os::DateTime& b) {
    return a.toUnixSeconds() == b.toUnixSeconds();
}

}  // namespace

class DemoTrackSource::Playback final : public os::Thread {
public:
    Playback(DemoTrackSource& source, PlaybackPacer& pacer) : source_(source), pacer_(pacer) {}
    // run() uses members of this class, so the thread is stopped before they are destroyed.
    ~Playback() override { stop(); }

protected:
    void run() override {
        settings::Settings& options = settings::Settings::instance();
        std::unique_ptr<TrackReader> reader = openTrackFile(options.GpsDemoTrack.get());
        if (!reader) return;
        try {
            play(*reader, options.GpsDemoStart.get(), options.GpsDemoSpeed.get(), options.GpsDemoLoop.get());
        } catch (const os::FormatException&) {
            // A damaged file ends the playback where it is.
        }
    }

private:
    static app::GpsFix preparedFix() {
        app::GpsFix fix;
        fix.flags = app::GpsFix::FIX_MODE;
        fix.fixMode = app::GpsFix::kMode3D;
        return fix;
    }

    void play(TrackReader& reader, std::int32_t startPercent, std::int32_t speed, bool loop) {
        os::DateTime previousTime;
        bool hasPreviousTime = false;
        // Skipped fixes aren't reported, but their last time is kept so that the first played fix
        // waits for its true gap.
        while (reader.progressPercent() < startPercent) {
            app::GpsFix skipped;
            if (!reader.readFix(skipped)) break;
            if (skipped.has(app::GpsFix::FIX_TIME)) {
                previousTime = skipped.time;
                hasPreviousTime = true;
            }
        }

        app::GpsFix lastReported;
        os::Event& stopped = stopEvent();
        while (!isStopRequested()) {
            source_.reportStatus(os::String(u"Playing demo track."));
            app::GpsFix fix = preparedFix();
            if (!reader.readFix(fix)) {
                if (!loop) return;
                reader.rewind();
                // The rewind goes to the start of the file, not to the start percentage, and the
                // first fix there has no earlier time to measure from.
                hasPreviousTime = false;
                if (pacer_.waitOrStop(stopped, 1000)) return;
                source_.reportFix(app::GpsFix::empty(), kCompleteFix);
                // Otherwise a track whose first and last fix share a second would lose its first
                // fix on the next round.
                lastReported = app::GpsFix::empty();
                fix = preparedFix();
                // Nothing to read even after a rewind ends the playback instead of looping
                // forever.
                if (!reader.readFix(fix)) return;
            }
            const bool hasTime = fix.has(app::GpsFix::FIX_TIME);
            if (hasTime && lastReported.has(app::GpsFix::FIX_TIME) &&
                demoSameSecond(fix.time, lastReported.time))
                continue;

            // Used when there is no usable gap. From speed 10 on it is 0 (1000 >> 10), and then
            // gaps are ignored too and fixes follow without waits.
            std::int64_t delay = demoShifted(1000, speed);
            if (hasTime) {
                if (hasPreviousTime && delay != 0) {
                    const std::int64_t gap = os::TimeStamp::diffMs(fix.time, previousTime);
                    if (gap > 0) delay = demoShifted(gap, speed);
                }
                previousTime = fix.time;
                hasPreviousTime = true;
            }
            if (delay > 0 && pacer_.waitOrStop(stopped, demoWaitOf(delay))) return;

            fix.flags |= app::GpsFix::FIX_SIMULATED | app::GpsFix::FIX_REPLAYED;
            source_.reportFix(fix, kCompleteFix);
            lastReported = fix;
        }
    }

    DemoTrackSource& source_;
    PlaybackPacer& pacer_;
};

DemoTrackSource::DemoTrackSource(PlaybackPacer* pacer)
    : pacer_(pacer != nullptr ? *pacer : PlaybackPacer::realTime()) {}

DemoTrackSource::~DemoTrackSource() {
    // The thread reports through this source: it ends first.
    playback_.reset();
}

void DemoTrackSource::start(GpsSourceHub* hub) {
    FixSource::start(hub);
    const os::Path path(settings::Settings::instance().GpsDemoTrack.get());
    if (!os::File::exists(path)) {
        reportStatus(os::String(u"Demo track is not accessible."));
        return;
    }
    // The thread object is kept across stop and start; run() reads the settings anew each time.
    if (!playback_) playback_ = std::make_unique<Playback>(*this, pacer_);
    playback_->start();
}

void DemoTrackSource::stop() {
    if (playback_) playback_->stop();
    FixSource::stop();
}

os::String DemoTrackSource::name() const { return sourceKindName(kSourceDemoTrack); }

FixSource* DemoTrackProvider::createSource() { return new DemoTrackSource(); }

}  // namespace gps
