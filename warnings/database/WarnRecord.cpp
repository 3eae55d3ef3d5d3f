/*
 * Turns a speed-camera message into a WarnRecord and holds the rules on warning types that
 * decoding depends on. fromMessage copies the positions, then builds each controller with the
 * speed limit for the vehicle chosen in the settings and the types that the process-wide filter
 * has on. Filter and vehicle are read at decoding time, so a record decoded earlier keeps its old
 * types and limits after either changes. The vehicle table only answers which types a class
 * switches off; decoding does not consult it.
 */
#include "warnings/database/WarnRecord.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "app/route/Vehicles.h"
#include "proto/speedcam/SpeedCamTables.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "settings/Settings.h"

namespace warnings {

namespace {

namespace v2 = proto::speedcam_v2;

bool sameTimePoint(const os::TimePoint& a, const os::TimePoint& b) {
    return a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

bool sameTimeRule(const os::TimeRule& a, const os::TimeRule& b) {
    return sameTimePoint(a.start, b.start) && sameTimePoint(a.end, b.end) && a.weekdays == b.weekdays &&
           a.needsConditionA == b.needsConditionA && a.needsConditionB == b.needsConditionB &&
           a.lastInGroup == b.lastInGroup;
}

// A link without its offset says nothing about where on it the object
// stands, so it is not kept.
void appendLinks(const v2::WarnPosition& position, std::vector<WarnLinkRef>& out) {
    for (const v2::PositionOnLink& link : position.links()) {
        if (!link.has_link_id() || !link.has_offset()) continue;
        out.push_back({static_cast<std::int32_t>(link.link_id()), static_cast<std::uint16_t>(link.offset())});
    }
}

std::int32_t currentVehicleClass() {
    const auto kind = static_cast<std::int32_t>(settings::Settings::instance().RoutingVehicle.get());
    return app::routingClassOfVehicle(kind);
}

// The limit of the controller for the vehicle chosen now; the last entry
// for the vehicle's class wins over the controller's own limit.
std::int32_t speedLimitFor(const v2::Controller& controller, std::int32_t vehicleClass) {
    // An absent limit reads as 0, which stays the result when no entry fits the vehicle.
    auto limit = static_cast<std::int32_t>(controller.speed_limit());
    for (const proto::speedcam::VehicleSpeedLimit& entry : controller.vehicle_limits()) {
        if (!entry.has_vehicle_class() || !entry.has_speed_limit()) continue;
        const std::optional<std::int32_t> entryClass =
            proto::speedcam::routingClassOfVehicleClass(entry.vehicle_class());
        // The loop goes on after a match, which is what lets the last entry win. With an own limit
        // of 80 and truck entries of 60 and then 50, a truck gets 50 and a car 80.
        if (entryClass && *entryClass == vehicleClass) limit = static_cast<std::int32_t>(entry.speed_limit());
    }
    return limit;
}

// The types each vehicle class switches off.  Rows 3 to 6 belong to
// classes no vehicle has; row 7 names only the unknown type, so trucks
// keep every managed type.
struct VehicleRow {
    const std::int32_t* types;
    std::size_t count;
};

constexpr std::int32_t kPedestrianOff[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 17,
                                           18, 22, 23, 25, 26, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41};
constexpr std::int32_t kBicycleOff[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 17, 18, 26, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41};
constexpr std::int32_t kCarOff[] = {14, 17, 32, 34, 35, 39};
constexpr std::int32_t kClass3Off[] = {3, 14, 17, 34, 35, 39};
constexpr std::int32_t kClass4Off[] = {2, 14, 17, 34, 35, 39};
constexpr std::int32_t kClass5Off[] = {14, 17, 34, 35, 39};
constexpr std::int32_t kClass6Off[] = {14, 17, 34, 35, 39};
constexpr std::int32_t kTruckOff[] = {WarnTypeCodes::kUnknownType};

// Indexed by the vehicle class, so the order of the rows must not change.
constexpr VehicleRow kVehicleRows[] = {
    {kPedestrianOff, std::size(kPedestrianOff)},
    {kBicycleOff, std::size(kBicycleOff)},
    {kCarOff, std::size(kCarOff)},
    {kClass3Off, std::size(kClass3Off)},
    {kClass4Off, std::size(kClass4Off)},
    {kClass5Off, std::size(kClass5Off)},
    {kClass6Off, std::size(kClass6Off)},
    {kTruckOff, std::size(kTruckOff)},
};

static_assert(std::size(kPedestrianOff) == 31 && std::size(kBicycleOff) == 28);

}  // namespace

// --- WarnRecord ----------------------------------------------------------------------

bool operator==(const WarnController& a, const WarnController& b) {
    // Types are sorted during decoding, so their order in the message does not matter here; scope
    // links keep the message's order, and a different order makes controllers unequal.
    return a.heading == b.heading && a.speedLimit == b.speedLimit && a.directionMode == b.directionMode &&
           a.types == b.types && a.scopeLinks == b.scopeLinks && sameTimeRule(a.timeRule, b.timeRule);
}

bool operator==(const WarnRecord& a, const WarnRecord& b) {
    return a.x == b.x && a.y == b.y && a.links == b.links && a.secondX == b.secondX &&
           a.secondY == b.secondY && a.secondLinks == b.secondLinks && a.controllers == b.controllers;
}

void WarnRecord::clear() { *this = WarnRecord(); }

bool WarnRecord::fromMessage(const proto::speedcam_v2::Warn& message, WarnRecord& record) {
    // The caller may reuse one record for many messages; without this the links and controllers of
    // the previous one would remain.
    record.clear();
    // A message without a position yields the default one, so the point becomes 0, 0 and no links
    // are added.
    const v2::WarnPosition& position = message.position();
    record.x = position.point().x();
    record.y = position.point().y();
    appendLinks(position, record.links);
    if (message.has_end_position()) {
        const v2::WarnPosition& second = message.end_position();
        record.secondX = second.point().x();
        record.secondY = second.point().y();
        appendLinks(second, record.secondLinks);
    }

    const std::int32_t vehicleClass = currentVehicleClass();
    const WarnTypeFilter& filter = WarnTypeFilter::instance();
    for (const v2::Controller& controller : message.controllers()) {
        WarnController out;
        out.heading = controller.controller_code();
        out.speedLimit = speedLimitFor(controller, vehicleClass);
        out.directionMode = v2::directionsCode(controller.directions());
        // The speed types need a limit of the controller's own to check
        // against; a limit for some vehicle alone does not count.
        for (std::uint32_t code : controller.warning_types()) {
            const std::optional<std::int32_t> type =
                v2::warningTypeOfCode(code, controller.has_speed_limit());
            // A code without a type and a type that is switched off are both dropped silently.
            if (type && filter.isEnabled(*type)) out.types.push_back(*type);
        }
        // From here on each kept controller has at least one type, which the front() calls in the
        // sort below rely on.
        if (out.types.empty()) continue;
        std::sort(out.types.begin(), out.types.end());
        for (const v2::ScopeLink& scope : controller.scope()) {
            // Only the link is required. An absent start reads as 0, and scopeEndOffset supplies
            // the end.
            if (!scope.has_link_id()) continue;
            out.scopeLinks.push_back({static_cast<std::int32_t>(scope.link_id()),
                                      static_cast<std::uint16_t>(scope.from_offset()),
                                      v2::scopeEndOffset(scope)});
        }
        out.timeRule = v2::controllerPeriod(controller);
        record.controllers.push_back(std::move(out));
    }
    // The record still holds the positions at this point, so callers have to go by the result and
    // not by the contents.
    if (record.controllers.empty()) return false;
    // Stable, so controllers with the same first type keep the order of the message. Controllers
    // with types {8, 20}, {0} and {8} end up as {0}, {8, 20}, {8}.
    std::stable_sort(record.controllers.begin(), record.controllers.end(),
                     [](const WarnController& a, const WarnController& b) {
                         return a.types.front() < b.types.front();
                     });
    return true;
}

// --- WarnTypeCodes -------------------------------------------------------------------

std::int32_t WarnTypeCodes::toType(std::uint32_t code) {
    // Passing true means the controller has its own limit, so speed types are translated as well;
    // fromMessage passes the real state.
    return proto::speedcam_v2::warningTypeOfCode(code, true).value_or(kUnknownType);
}

// --- WarnTypeFilter ------------------------------------------------------------------

WarnTypeFilter::WarnTypeFilter() { reset(); }

WarnTypeFilter& WarnTypeFilter::instance() {
    static WarnTypeFilter filter;
    return filter;
}

bool WarnTypeFilter::isEnabled(std::int32_t type) const {
    // The range is checked before the array is read. The unknown type, 46, lies beyond the 43
    // entries and so always counts as off.
    return type >= 0 && type < kTypeCount && enabled_[type] != 0;
}

void WarnTypeFilter::setEnabled(std::int32_t type, bool enabled) {
    if (type < 0 || type >= kTypeCount) return;
    enabled_[type] = enabled ? 1 : 0;
}

const std::vector<std::int32_t>& WarnTypeFilter::listedTypes() {
    // Built on the first call and kept. The rows are constant, so the list never changes
    // afterwards and the returned reference stays good; reset leaves it alone.
    if (!listed_.empty()) return listed_;
    for (const VehicleRow& row : kVehicleRows)
        listed_.insert(listed_.end(), row.types, row.types + row.count);
    // The rows overlap, and unique removes only neighbouring duplicates, so the sort has to come
    // first.
    std::sort(listed_.begin(), listed_.end());
    listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
    return listed_;
}

bool WarnTypeFilter::offForVehicleClass(std::int32_t type, std::int32_t vehicleClass) {
    if (vehicleClass < 0 || vehicleClass >= static_cast<std::int32_t>(std::size(kVehicleRows))) return false;
    const VehicleRow& row = kVehicleRows[vehicleClass];
    // Looks only at the fixed row, not at the enable bytes. For class 2 type 14 gives true and
    // type 0 false.
    return std::find(row.types, row.types + row.count, type) != row.types + row.count;
}

void WarnTypeFilter::reset() { std::fill(std::begin(enabled_), std::end(enabled_), std::uint8_t{1}); }

}  // namespace warnings
