// The GPS module's position simulation as the screens reach it: while it
// runs, keys steer the simulated vehicle.  The GPS subsystem installs its
// simulation; until it does, none runs and every call says so.
//
// Application thread only.
#pragma once

#include <cstdint>

namespace app {

class PositionSimulation {
public:
    virtual ~PositionSimulation() = default;
    // Turns the simulated heading by degrees (wrapping into 0 to 360);
    // whether a simulation runs.
    virtual bool turnHeading(std::int32_t /*degrees*/) { return false; }
    // Changes the simulated speed by delta (never below 0); whether a
    // simulation runs.
    virtual bool changeSpeed(float /*delta*/) { return false; }
    // Switches the simulated fix off or on; whether a simulation runs.
    virtual bool toggleFix() { return false; }

    // The installed simulation, else one that never runs (never null).
    static PositionSimulation& current();
    // Not owned; null takes it out again.
    static void install(PositionSimulation* simulation);
};

}  // namespace app
