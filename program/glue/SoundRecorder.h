// The program's sound module while it has no voice to speak with: every item
// route guidance queues becomes one line of the program log, so that a run
// shows what would have been said and when.  Nothing is played, so the queue
// never holds anything, and every sound is taken to last two seconds (about
// what a short spoken phrase takes), which keeps guidance's timing close to
// what it will be with a voice.
#pragma once

#include <cstdint>

#include "app/core/Services.h"

namespace program {

class SoundRecorder final : public app::SoundModule {
public:
    static constexpr std::int32_t kSoundMs = 2000;

    // "sound: RouteCalculated" for a route sound (its number where it has
    // no name), "sound: voice <kind> stage <stage> distance <metres>" for a
    // voice event, "sound: GPSConnected" for a sound event; " (forced)"
    // follows for an item played even while muted.
    void enqueue(const app::SoundItem& item, bool forced) override;
    // Nobody can reserve the recorder, so the sound is always queued.
    void playRouteCalculated(const void* owner) override;
    std::int32_t queuedMs() override { return 0; }
    std::int32_t durationMs(const app::SoundItem&) override { return kSoundMs; }
};

}  // namespace program
