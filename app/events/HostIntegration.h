// The embedding host's side of the program.  A host system that runs the
// program inside itself installs one HostIntegration for the whole process:
// it raises its commands as the host events below on its own dispatcher
// (from any thread) and is told what the program does through the report
// operations.  The program never installs one; without it, nothing of the
// host integration runs.
#pragma once

#include <cstdint>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/text/String.h"
#include "base/threads/EventDispatcher.h"

namespace app {

// One map, as the host lists them.
struct MapListEntry {
    os::String identifier;
    os::String name;
    os::String secondName;
    os::String lastText;
};

class HostIntegration {
public:
    // The installed host, or null.
    static HostIntegration* instance();
    // For the embedding host (and tests): installs the host, or removes it
    // with null.  Returns the one installed before.
    static HostIntegration* install(HostIntegration* host);

    virtual ~HostIntegration() = default;

    // Where the host raises its events.
    os::EventDispatcher& events() { return events_; }

    // state: 0 starting, 1 ready, 2 quitting, 3 exiting, 4 shut down.
    virtual void reportState(std::int32_t state) = 0;
    // point: {longitude, latitude} in degrees of the route's first point,
    // or null when there is no route or no such point.
    virtual void routeNotice(const double* point) = 0;
    virtual void routeClearedSet(std::int32_t flag, std::intptr_t argument) = 0;
    virtual void routeClearedUnset(std::int32_t flag, std::intptr_t argument) = 0;
    virtual void routeNotice2(std::int32_t kind, const double* point) = 0;
    virtual void reportPosition(const GpsFix& fix) = 0;
    virtual void fixGained(const GpsFix& fix) = 0;
    virtual void fixLost(const GpsFix& fix) = 0;
    virtual void languageChanged(std::uint16_t language) = 0;
    virtual void mapWindowNotice(std::int32_t value) = 0;
    virtual void keyClick() = 0;
    // first: 1 for the report when the main window first shows, else 0.
    virtual void reportMute(bool muted, std::int32_t first) = 0;
    virtual void reportMaps(const os::String& version, const std::vector<MapListEntry>& maps) = 0;

protected:
    HostIntegration() = default;

private:
    os::EventDispatcher events_;
};

// --- What the host raises ----------------------------------------------------

// A route from here to the point, calculated anew.
struct HostStartRouteEvent : os::TypedEvent<HostStartRouteEvent> {
    HostStartRouteEvent(double lon = 0, double lat = 0) : longitude(lon), latitude(lat) {}
    double longitude;
    double latitude;
};
struct HostClearRouteEvent : os::TypedEvent<HostClearRouteEvent> {};
// The point joins the route.
struct HostRouteToPointEvent : os::TypedEvent<HostRouteToPointEvent> {
    HostRouteToPointEvent(double lon = 0, double lat = 0) : longitude(lon), latitude(lat) {}
    double longitude;
    double latitude;
};
struct HostStateRequestEvent : os::TypedEvent<HostStateRequestEvent> {};
struct HostMapListRequestEvent : os::TypedEvent<HostMapListRequestEvent> {};
struct HostPositionRequestEvent : os::TypedEvent<HostPositionRequestEvent> {};

// The events that carry one number.
template <class Derived>
struct HostValueEvent : os::TypedEvent<Derived> {
    explicit HostValueEvent(std::int32_t v = 0) : value(v) {}
    std::int32_t value;
};
// 0 mutes, 1 unmutes.
struct HostMuteEvent : HostValueEvent<HostMuteEvent> {
    using HostValueEvent::HostValueEvent;
};
struct HostVolumeEvent : HostValueEvent<HostVolumeEvent> {
    using HostValueEvent::HostValueEvent;
};
struct HostSoundStepEvent : os::TypedEvent<HostSoundStepEvent> {};
struct HostZoomInEvent : os::TypedEvent<HostZoomInEvent> {};
struct HostZoomOutEvent : os::TypedEvent<HostZoomOutEvent> {};
// Pages 1 to 5.
struct HostShowPageEvent : HostValueEvent<HostShowPageEvent> {
    using HostValueEvent::HostValueEvent;
};
struct HostKeepVisibleEvent : os::TypedEvent<HostKeepVisibleEvent> {};
// The low 16 bits: a language id.
struct HostLanguageEvent : HostValueEvent<HostLanguageEvent> {
    using HostValueEvent::HostValueEvent;
};
// 0: 24-hour clock.
struct HostClockFormatEvent : HostValueEvent<HostClockFormatEvent> {
    using HostValueEvent::HostValueEvent;
};
// 0: gestures on.
struct HostGesturesEvent : HostValueEvent<HostGesturesEvent> {
    using HostValueEvent::HostValueEvent;
};
struct HostRepeatPromptEvent : os::TypedEvent<HostRepeatPromptEvent> {};
struct HostShowWindowEvent : os::TypedEvent<HostShowWindowEvent> {};
struct HostHideWindowEvent : os::TypedEvent<HostHideWindowEvent> {};
struct HostQuitEvent : os::TypedEvent<HostQuitEvent> {};
struct HostRedrawEvent : os::TypedEvent<HostRedrawEvent> {};
// The user's data goes as the program quits.
struct HostWipeDataEvent : os::TypedEvent<HostWipeDataEvent> {};

}  // namespace app
