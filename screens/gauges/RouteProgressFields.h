// The progress along the active route: the direction to the next route
// point, the names of the next and the final point, the distances and times
// still to go to both, the arrival times, the speed of closing on the next
// point and the deviation of the driven course from the route's.
//
// The fields keep only what they need of the last fix; everything about the
// route is asked of the route manager when the value is built, so they
// follow new routes, recalculations and the end of guidance without being
// told.  Without a route every one of them but the course deviation has no
// value.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "screens/gauges/GaugeField.h"

namespace app {
class RouteManagerSeam;
}  // namespace app
namespace os {
class BoolSetting;
}  // namespace os
namespace settings {
class Settings;
}  // namespace settings

namespace screens {

class GaugeFactories;

// The route manager the fields ask now; null while there is none.
using ProgressRouteSource = std::function<app::RouteManagerSeam*()>;

// "bearing": the compass point from the last position to route point 0.
class BearingField final : public GaugeField {
public:
    explicit BearingField(ProgressRouteSource routes) : routes_(std::move(routes)) {}

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
    bool valid_ = false;
    float longitude_ = 0;
    float latitude_ = 0;
};

// "wpt_next": the name of route point 0.
class NextWaypointField final : public GaugeField {
public:
    explicit NextWaypointField(ProgressRouteSource routes) : routes_(std::move(routes)) {}

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
};

// "wpt_final": the name of the last route point.
class FinalWaypointField final : public GaugeField {
public:
    explicit FinalWaypointField(ProgressRouteSource routes) : routes_(std::move(routes)) {}

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
};

// "distance_cur" and "distance_final": the metres still to go to route
// point 0 or to the end, in steps of 20 m.
class RouteDistanceField final : public GaugeField {
public:
    RouteDistanceField(ProgressRouteSource routes, bool final) : routes_(std::move(routes)), final_(final) {}

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
    bool final_;
};

// "ete" and "ete_final": the time still to go to route point 0 or to the
// end.
class RouteTimeLeftField final : public GaugeField {
public:
    RouteTimeLeftField(ProgressRouteSource routes, bool final) : routes_(std::move(routes)), final_(final) {}

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    // Days, hours, minutes and seconds apart.
    void valueParts(os::Vector<os::String>& names, os::Vector<os::String>& values,
                    const os::UnitPreferences& units) override;

private:
    // 0 without a route.
    std::uint32_t secondsLeft() const;

    ProgressRouteSource routes_;
    bool final_;
};

// "eta" and "eta_final": the local clock time of arrival at route point 0
// or at the end, in 24 hours while clock24 is on, else in 12.
class ArrivalTimeField final : public GaugeField {
public:
    ArrivalTimeField(ProgressRouteSource routes, bool final, os::BoolSetting& clock24)
        : routes_(std::move(routes)), final_(final), clock24_(clock24) {}

    // "now" is os::localNow(): the installed local clock, else the system's.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
    bool final_;
    os::BoolSetting& clock24_;
};

// "vmg": the part of the speed that closes on route point 0, negative while
// moving away from it; no value while standing (2 km/h or less) or without
// a heading.
class VmgField final : public GaugeField {
public:
    explicit VmgField(ProgressRouteSource routes) : routes_(std::move(routes)) {}

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
    bool valid_ = false;
    float longitude_ = 0;
    float latitude_ = 0;
    float speed_ = 0;
    float heading_ = 0;
};

// "course_deviation": the course the route asks for less the heading of the
// last fix, in (-180, 180], positive to the right; "N/A" when the route
// manager has no course to give.
class CourseDeviationField final : public GaugeField {
public:
    explicit CourseDeviationField(ProgressRouteSource routes) : routes_(std::move(routes)) {}

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    ProgressRouteSource routes_;
    bool valid_ = false;
    float deviation_ = 0;
};

// The factories of the eleven keys above, over the "ClockFormat24H" setting
// of settings, which must outlive the fields.  routes empty: the
// application's route manager.
void addRouteProgressFields(GaugeFactories& factories, settings::Settings& settings,
                            ProgressRouteSource routes = {});

}  // namespace screens
