// The last position store: the latest position in map units with its speed
// and heading, readable from any thread, and the last known position kept
// across runs in the settings (GPSLastX, GPSLastY, doubled map units), so
// that searches near the position and the map have one before the first
// fix.  Simulated fixes move the position but are never remembered.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"

namespace app {
class Application;
class FixHistory;
}  // namespace app

namespace gps {

// What the store asks outside itself; null members take the application's
// (the live one when application is null).
struct LastPositionEnvironment {
    app::Application* application = nullptr;
    app::FixHistory* history = nullptr;
    app::FixProcessorAccess* processor = nullptr;
};

class LastPositionStore final : public app::LastPositionAccess, public app::FixListener {
public:
    explicit LastPositionStore(LastPositionEnvironment environment = {});

    void onFix(const app::GpsFix& fix) override;
    void clear();

    os::Point getPosition() const;
    bool getSpeed(float& speed) const;
    bool getHeading(float& heading) const;
    // The last position stored; before any, the one kept in the settings
    // (when both coordinates are non-zero).
    os::Point getLastKnownPosition();

    // --- app::LastPositionAccess -------------------------------------------------------------
    bool lastHeading(float& heading) override { return getHeading(heading); }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override;

private:
    void clearLocked();
    bool onMatchedRoad();
    bool processorHasPosition();
    app::Application* application() const;

    LastPositionEnvironment environment_;
    mutable os::Mutex lock_;
    os::Point position_;
    os::Point lastKnown_;
    float speed_ = 0;
    bool speedValid_ = false;
    float heading_ = 0;
    bool headingValid_ = false;
};

}  // namespace gps
