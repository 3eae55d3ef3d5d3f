// The keyboard simulation: a position that moves from the map centre with a
// speed and heading the map screen's keys change.  Its thread reports
// through a source started for it; while none runs the key calls answer
// false and the map screen uses the keys for itself.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"

namespace gps {

class PlaybackPacer;
class FixSource;

class KeyboardSimulation {
public:
    // The pacer stays the caller's; by default the thread waits in real
    // time.
    explicit KeyboardSimulation(PlaybackPacer* pacer = nullptr);
    ~KeyboardSimulation();
    KeyboardSimulation(const KeyboardSimulation&) = delete;
    KeyboardSimulation& operator=(const KeyboardSimulation&) = delete;

    // The one of the process.
    static KeyboardSimulation& instance();

    // Starts the thread at the map point, reporting through reporter;
    // false when it could not be started.
    bool start(FixSource& reporter, const os::Point& mapCenter);
    void stop();
    bool isRunning() const;

    // Each answers whether the thread runs.  Speed steps are 1 m/s and never
    // below 0; heading steps 5 degrees, kept within 0 to 360.
    bool simFaster();
    bool simSlower();
    bool simTurnRight();
    bool simTurnLeft();
    bool simToggleFix();

    float speed() const;
    float heading() const;
    bool fixOn() const;

private:
    class Runner;
    struct State;
    std::unique_ptr<State> state_;
    std::unique_ptr<Runner> runner_;
};

// The map screen's key calls, on the process's simulation.
bool simFaster();
bool simSlower();
bool simTurnRight();
bool simTurnLeft();
bool simToggleFix();

}  // namespace gps
