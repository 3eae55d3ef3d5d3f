// The demo track source: replays the track file of the GpsDemoTrack setting
// as if a receiver delivered it, 2^GpsDemoSpeed times faster than recorded,
// from GpsDemoStart percent of the file on, in a loop while GpsDemoLoop is
// on.  Every fix it reports is marked simulated and replayed.
#pragma once

#include <cstdint>
#include <memory>

#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace gps {

class PlaybackPacer;

class DemoTrackSource final : public FixSource {
public:
    // The pacer stays the caller's; by default the playback waits in real
    // time.
    explicit DemoTrackSource(PlaybackPacer* pacer = nullptr);
    ~DemoTrackSource() override;

    // Everything else is the base behaviour: a simulation, always there and
    // enabled, found without a search.

    // Starts the playback thread when the track file exists, else reports
    // that it is not accessible.
    void start(GpsSourceHub* hub) override;
    // Stops the playback thread, then reports the loss of the connection.
    void stop() override;
    os::String name() const override;

private:
    class Playback;
    PlaybackPacer& pacer_;
    std::unique_ptr<Playback> playback_;
};

class DemoTrackProvider final : public GpsSourceProvider {
public:
    FixSource* createSource() override;
};

}  // namespace gps
