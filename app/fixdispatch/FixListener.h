// What the GPS subsystem offers the application core and what the core offers
// back: the listeners of the fix dispatcher, the source hub the dispatcher
// listens to, and the fix history's view of the active route.  The GPS
// subsystem implements the hub and the history and installs them; until it
// does, the dispatcher works without them.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace app {

using SatelliteList = os::Vector<SatelliteInfo>;

// A subscriber of the fix dispatcher.  Every notification does nothing
// unless overridden.
class FixListener {
public:
    virtual ~FixListener() = default;
    virtual void onFix(const GpsFix&) {}
    // True when the sources were stopped (GPS switched off or held), false
    // when they were started.
    virtual void onGpsStopped(bool) {}
    virtual void onStatusText(const os::String&) {}
    virtual void onSatellites(const SatelliteList&) {}
};

// A listener of the GPS source hub.  The hub calls it on the application
// thread.
class GpsSourceListener {
public:
    virtual ~GpsSourceListener() = default;
    virtual void onGpsStopped(bool) {}
    virtual void onStatusText(const os::String& text) = 0;
    virtual void onFix(const GpsFix& fix) = 0;
    virtual void onSatellites(const SatelliteInfo* satellites, std::uint32_t count) = 0;
};

// The hub that gathers the GPS sources' output and hands it out.
class GpsSourceHub {
public:
    // Masks of addListener: complete fixes only, or early position reports
    // as well.
    static constexpr std::int32_t kCompleteFixes = -1;
    static constexpr std::int32_t kEarlyReports = 1;

    virtual ~GpsSourceHub() = default;
    // An earlier registration of the listener is replaced.  The empty source
    // name is the hub's current source; with sendNow the listener is sent
    // the source's status text, fix and satellites at once.
    virtual void addListener(GpsSourceListener* listener, const os::String& sourceName, std::int32_t mask,
                             bool sendNow) = 0;
    virtual void removeListener(GpsSourceListener* listener) = 0;
};

// Where the active route puts the present position: map units, km/h and
// degrees.  All zero without an active route.
struct RoutePrediction {
    std::int32_t x = 0;
    std::int32_t y = 0;
    float speed = 0;
    float heading = 0;
};

// The fix history, a fix listener that also matches the position to the
// active route.
class FixHistory : public FixListener {
public:
    // True while the position lies on a road of the active route.
    virtual bool matchFlag() = 0;
    // The position projected along the active route for the present moment.
    virtual RoutePrediction predictAlongRoute() = 0;
};

}  // namespace app
