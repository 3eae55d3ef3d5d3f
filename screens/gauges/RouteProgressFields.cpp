/*
 * Turns the state of the active route, and for some gauges the latest GPS fix, into short texts
 * for gauge fields. Fields that depend on movement or position take what they need in onFix and
 * mark it valid or not; valueText later combines that with the route manager, which is fetched
 * again through a ProgressRouteSource on every read. Each valueText clears both output texts
 * before anything else, so an early return leaves a blank gauge. addRouteProgressFields at the end
 * ties the field classes to their gauge ids and supplies the application's own route manager when
 * the caller gives no source.
 */
#include "screens/gauges/RouteProgressFields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteManagerSeam.h"
#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// Remaining distances are shown in steps of this many metres.
constexpr float kDistanceStepsPerMetre = 0.05f;
// The reciprocal of kDistanceStepsPerMetre (1 / 20 = 0.05); the two must change together or
// rounded distances come out scaled wrongly.
constexpr float kDistanceStepMetres = 20.0f;
// At or below this the vehicle stands and has no course to speak of.
constexpr float kMovingKmh = 2.0f;
constexpr float kRadiansPerDegree = 0.0174533f;

// Callers may pass in strings still holding an earlier reading, so this runs before the first
// early return of every valueText here.
void clearProgressTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

// The manager, only while it holds a route.
app::RouteManagerSeam* activeRoute(const ProgressRouteSource& routes) {
    // An empty source and a source that returns null end the same way, so callers have a single
    // null check to make.
    app::RouteManagerSeam* manager = routes ? routes() : nullptr;
    return manager != nullptr && manager->hasRoute() ? manager : nullptr;
}

// Index 0 is taken as the next point ahead. When the manager has no such record the result is
// false and out keeps its old content, so it must not be used then.
bool nextRoutePoint(app::RouteManagerSeam& manager, os::Point& out) {
    app::RoutePointRecord point;
    if (!manager.getRoutePoint(0, point)) return false;
    out = {point.x, point.y};
    return true;
}

// Longitude becomes x and latitude y, in the map units that the route points are compared in; a
// bearing between degrees and map units would be meaningless.
os::Point mapPoint(float longitude, float latitude) {
    return {os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
}

}  // namespace

// --- BearingField ----------------------------------------------------------------------------

void BearingField::onFix(const app::GpsFix& fix) {
    // A fix without a position blanks the gauge instead of leaving a bearing from an outdated
    // place. The old coordinates stay stored but are not read while valid_ is false.
    valid_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    if (!valid_) return;
    longitude_ = fix.longitude;
    latitude_ = fix.latitude;
}

void BearingField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    if (!valid_) return;
    app::RouteManagerSeam* manager = activeRoute(routes_);
    os::Point next;
    if (manager == nullptr || !nextRoutePoint(*manager, next)) return;
    // Worked out on each read from the last stored position, so a changed route shows up without
    // waiting for another fix.
    os::Units::compassPointName(value, os::geo::bearing(mapPoint(longitude_, latitude_), next));
}

// --- NextWaypointField and FinalWaypointField ------------------------------------------------

void NextWaypointField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    app::RouteManagerSeam* manager = activeRoute(routes_);
    app::RoutePointRecord point;
    if (manager != nullptr && manager->getRoutePoint(0, point)) value = point.name;
}

void FinalWaypointField::valueText(os::String& value, os::String& unit,
                                   const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    app::RouteManagerSeam* manager = activeRoute(routes_);
    if (manager == nullptr) return;
    const std::uint32_t count = manager->routePointCount();
    // The count is unsigned: without this return, 0 - 1 would wrap round instead of naming a last
    // index.
    if (count == 0) return;
    app::RoutePointRecord point;
    if (manager->getRoutePoint(static_cast<std::int32_t>(count - 1), point)) value = point.name;
}

// --- RouteDistanceField ----------------------------------------------------------------------

void RouteDistanceField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearProgressTexts(value, unit);
    app::RouteManagerSeam* manager = activeRoute(routes_);
    if (manager == nullptr) return;
    // The distance is rounded to the nearest step by adding half a step before truncating: 47 m
    // gives 2.35 + 0.5 = 2.85, cut to 2, so 40 m; 55 m gives 3.25, so 60 m.
    const std::uint32_t metres = final_ ? manager->remainingDistance() : manager->nextTargetDistance();
    // In single precision, as the distance has always been rounded here.
    const float shown =
        std::trunc(static_cast<float>(metres) * kDistanceStepsPerMetre + 0.5f) * kDistanceStepMetres;
    // Anything under 10 m rounds to zero and leaves the gauge blank: 9 m gives 0.45 + 0.5 = 0.95,
    // cut to 0.
    if (shown > 0.0f) os::Units::distancePartsAlt(value, unit, shown, units);
}

// --- RouteTimeLeftField ----------------------------------------------------------------------

std::uint32_t RouteTimeLeftField::secondsLeft() const {
    app::RouteManagerSeam* manager = activeRoute(routes_);
    // Zero covers both a missing route and no time remaining; both callers show nothing for it.
    if (manager == nullptr) return 0;
    return final_ ? manager->remainingTime() : manager->remainingTimeToNextPoint();
}

void RouteTimeLeftField::valueText(os::String& value, os::String& unit,
                                   const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    const std::uint32_t seconds = secondsLeft();
    if (seconds != 0) os::Units::formatDuration(value, seconds);
}

void RouteTimeLeftField::valueParts(os::Vector<os::String>& names, os::Vector<os::String>& values,
                                    const os::UnitPreferences& /*units*/) {
    names.clearAndFree();
    values.clearAndFree();
    const std::uint32_t seconds = secondsLeft();
    // The values list goes first in this call, the reverse of this method's own parameter order.
    if (seconds != 0) os::Units::durationParts(values, names, seconds);
}

// --- ArrivalTimeField ------------------------------------------------------------------------

void ArrivalTimeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    app::RouteManagerSeam* manager = activeRoute(routes_);
    if (manager == nullptr) return;
    const std::uint32_t seconds = final_ ? manager->remainingTime() : manager->remainingTimeToNextPoint();
    if (seconds == 0) return;
    // An estimate beyond the signed range would turn into a time in the past.
    const auto ahead = static_cast<std::int32_t>(
        std::min<std::uint32_t>(seconds,
                                static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
    // Counted from the present local time on every read, so the arrival time moves later if the
    // remaining time stays the same while the clock runs.
    const os::DateTime arrival = os::localNow().addSeconds(ahead);
    // The setting is read at each call, so switching between 12 and 24 hours takes effect at the
    // next read.
    value = arrival.format(clock24_.get() ? u"%H:%M" : u"%i:%M %p");
}

// --- VmgField --------------------------------------------------------------------------------

void VmgField::onFix(const app::GpsFix& fix) {
    const bool speedValid = (fix.flags & app::GpsFix::FIX_SPEED) != 0;
    // The speed counts only when its flag is set, and exactly 2 km/h is still standing.
    const bool moving = (fix.flags & app::GpsFix::FIX_HEADING) != 0 && speedValid && fix.speed > kMovingKmh;
    // Being valid implies position, speed and heading all came from this one fix, because the
    // assignments below then all run. A partial fix may still update speed_ alone, which is
    // harmless as valueText stops at valid_.
    valid_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0 && moving;
    if (valid_) {
        longitude_ = fix.longitude;
        latitude_ = fix.latitude;
    }
    if (speedValid) speed_ = fix.speed;
    if (moving) heading_ = fix.heading;
}

void VmgField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    clearProgressTexts(value, unit);
    if (!valid_) return;
    app::RouteManagerSeam* manager = activeRoute(routes_);
    os::Point next;
    if (manager == nullptr || !nextRoutePoint(*manager, next)) return;
    const float bearing = os::geo::bearing(mapPoint(longitude_, latitude_), next);
    // The part of the speed that points at the next waypoint: at 50 km/h with bearing 90 and
    // heading 30, the cosine of 60 degrees gives 25 km/h. It turns negative when moving away. The
    // difference needs no wrapping, since cosine repeats every 360 degrees.
    const float vmg = speed_ * os::fastCos((bearing - heading_) * kRadiansPerDegree);
    os::Units::speedParts(value, unit, vmg, units);
}

// --- CourseDeviationField --------------------------------------------------------------------

void CourseDeviationField::onFix(const app::GpsFix& fix) {
    // Cleared first so that both early returns below leave the field invalid.
    valid_ = false;
    if ((fix.flags & app::GpsFix::FIX_HEADING) == 0) return;
    // Asks the source directly, without the hasRoute check of activeRoute; here the result of
    // desiredCourse alone decides whether there is a course to compare with.
    app::RouteManagerSeam* manager = routes_ ? routes_() : nullptr;
    float course = 0;
    if (manager == nullptr || !manager->desiredCourse(course)) return;
    // Stored unwrapped: course 10 and heading 350 give -340, the same angle as 20, and valueText
    // normalises it. As the course is sampled here, a changed route shows only after the next fix.
    deviation_ = course - fix.heading;
    valid_ = true;
}

void CourseDeviationField::valueText(os::String& value, os::String& unit,
                                     const os::UnitPreferences& /*units*/) {
    clearProgressTexts(value, unit);
    // Unlike the other fields, this one shows a translated placeholder when it has no reading, not
    // a blank.
    if (valid_)
        value.formatInto(u"%.1f\u00B0", os::normalizeSignedDegrees(deviation_));
    else
        value = os::tr(u"N/A");
}

// --- Registration ----------------------------------------------------------------------------

namespace {

// Looked up at every call and not once at registration, so fields follow whichever manager the
// application has at that moment, and get null when there is no application.
app::RouteManagerSeam* applicationRoutes() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

}  // namespace

void addRouteProgressFields(GaugeFactories& factories, settings::Settings& settings,
                            ProgressRouteSource routes) {
    // From here on routes is never empty, and every factory below captures its own copy of it.
    if (!routes) routes = applicationRoutes;
    // The arrival time factories capture this setting by reference, so settings must outlive them.
    os::BoolSetting& clock24 = settings.ClockFormat24H;
    factories.add(u"bearing", u"Bearing", u"The direction from current location to destination.",
                  [routes] { return std::make_unique<BearingField>(routes); });
    factories.add(u"wpt_next", u"Waypoint Next", u"Name of the next waypoint.",
                  [routes] { return std::make_unique<NextWaypointField>(routes); });
    factories.add(u"wpt_final", u"Waypoint Final", u"Name of the final waypoint.",
                  [routes] { return std::make_unique<FinalWaypointField>(routes); });
    // The flag passed to the distance, time left and arrival classes picks the target: false for
    // the next point, true for the end of the route. One class thus serves two gauge ids.
    factories.add(u"distance_cur", u"To the next point", u"The remaining distance to next waypoint.",
                  [routes] { return std::make_unique<RouteDistanceField>(routes, false); });
    factories.add(u"distance_final", u"Distance", u"The remaining distance to final waypoint.",
                  [routes] { return std::make_unique<RouteDistanceField>(routes, true); });
    factories.add(u"ete", u"ETE Current", u"Estimated Time En Route, the time needed to reach next waypoint.",
                  [routes] { return std::make_unique<RouteTimeLeftField>(routes, false); });
    factories.add(u"ete_final", u"Time left",
                  u"Estimated Time En Route, the time needed to reach final waypoint.",
                  [routes] { return std::make_unique<RouteTimeLeftField>(routes, true); });
    factories.add(u"eta", u"ETA Current",
                  u"Estimated Time of Arrival, the time of day of arrival at next waypoint.",
                  [routes, &clock24] { return std::make_unique<ArrivalTimeField>(routes, false, clock24); });
    factories.add(u"eta_final", u"Arrival time",
                  u"Estimated Time of Arrival, the time of day of arrival at final waypoint.",
                  [routes, &clock24] { return std::make_unique<ArrivalTimeField>(routes, true, clock24); });
    factories.add(u"vmg", u"VMG", u"Velocity Made Good - the speed of closing on next waypoint along course.",
                  [routes] { return std::make_unique<VmgField>(routes); });
    factories.add(u"course_deviation", u"Course deviation",
                  u"Shows the deviation between the actual course and settlement in degrees.",
                  [routes] { return std::make_unique<CourseDeviationField>(routes); });
}

}  // namespace screens
