#include "warnings/sources/RouteSources.h"

#include <cmath>
#include <utility>

#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/ahead/PathPointCursor.h"
#include "guidance/manager/RouteManager.h"

namespace warnings {

// --- The program's route manager -------------------------------------------------------------

void RouteManagerStops::addListener(app::RouteManagerListener* listener) { manager_.addListener(listener); }

void RouteManagerStops::removeListener(app::RouteManagerListener* listener) {
    manager_.removeListener(listener);
}

float RouteManagerStops::routeLength() { return manager_.getRouteLength(); }

void RouteManagerStops::routePoints(guidance::RouteIteratorHolder& out) {
    out.reset();
    if (manager_.hasRoute()) manager_.getRoutePoint(out, 0);
}

void RouteManagerStops::routeEntries(guidance::RouteIteratorHolder& out) {
    out.reset();
    if (manager_.hasRoute()) manager_.getRouteIterator5(out, 0);
}

// --- Objects ---------------------------------------------------------------------------------

RouteStopWarning::RouteStopWarning(std::int32_t category, const RouteStopRecord& record,
                                   os::RefPtr<PathContext> context)
    : category_(category),
      point_(record.point),
      context_(std::move(context)),
      id_(WarningId::fromWords(static_cast<std::uint32_t>(category), 0,
                               static_cast<std::uint32_t>(record.point.position.x),
                               static_cast<std::uint32_t>(record.point.position.y))),
      basePosition_(record.position),
      distanceAhead_(record.position),
      connections_(this) {
    if (context_) connections_.add(context_->events(), &RouteStopWarning::onPosition);
}

RouteStopWarning::~RouteStopWarning() { connections_.clear(); }

std::int32_t RouteStopWarning::sourceKind() const {
    return category_ == kRoutePointCategory ? kRoutePointSource : kRouteEntrySource;
}

os::RefPtr<WarningDataView> RouteStopWarning::dataView() const {
    return os::RefPtr<WarningDataView>::adopt(
        new WarningDataView(WarningDataView::routePointClass(), &point_));
}

void RouteStopWarning::onPosition(PathPositionEvent& event) {
    const PathIterator& at = event.cursor;
    if (!context_->isValid() || !at.isValid()) return;
    os::Point vehicle;
    context_->position(vehicle);
    distanceAhead_ = (basePosition_ - static_cast<float>(at.distanceAhead())) +
                     os::geo::distance(vehicle, at.position().xy());
}

// --- Queries ---------------------------------------------------------------------------------

RouteStopQuery::RouteStopQuery(std::int32_t kind, os::RefPtr<PathContext> context, RouteStops& stops)
    : kind_(kind), context_(std::move(context)) {
    // Over no path or a stale one the list must stay empty.
    if (!context_ || !context_->isValid()) return;
    // A route that fails to read keeps the stops read so far.
    try {
        PathIterator vehicle;
        context_->createCursor(vehicle);
        const float total = static_cast<float>(vehicle.distanceAhead()) + stops.routeLength();
        guidance::RouteIteratorHolder stop;
        if (kind_ == kRoutePointSource)
            stops.routePoints(stop);
        else
            stops.routeEntries(stop);
        for (; stop.isValid(); stop->next()) {
            const guidance::RoutePoint& point = stop->currentConst();
            if (kind_ == kRouteEntrySource && !point.isMarked()) continue;
            records_.push_back({point, total - static_cast<float>(point.distance)});
        }
    } catch (const os::IOException&) {
    }
}

bool RouteStopQuery::isValid() {
    return static_cast<std::uint32_t>(position_) < static_cast<std::uint32_t>(records_.size());
}

bool RouteStopQuery::advance() {
    if (position_ < static_cast<std::int32_t>(records_.size())) ++position_;
    if (!isValid()) {
        current_ = nullptr;
        return false;
    }
    const RouteStopRecord& record = records_[static_cast<std::size_t>(position_)];
    if (kind_ == kRoutePointSource)
        current_ = os::RefPtr<WarningObject>::adopt(new RoutePointWarning(record, context_));
    else
        current_ = os::RefPtr<WarningObject>::adopt(new RouteEntryWarning(record, context_));
    return true;
}

std::int32_t RouteStopQuery::distance() {
    if (!current_) return -1;
    return static_cast<std::int32_t>(std::lround(current_->distanceAhead()));
}

// --- Sources ---------------------------------------------------------------------------------

RoutePointSource::RoutePointSource(RouteStops& stops) : stops_(stops) { stops_.addListener(this); }

RoutePointSource::~RoutePointSource() { stops_.removeListener(this); }

std::unique_ptr<WarningQuery> RoutePointSource::createQuery(const os::RefPtr<PathContext>& context) {
    return std::make_unique<RoutePointQuery>(context, stops_);
}

void RoutePointSource::onRouteAdvanced(std::int32_t, std::int32_t legsPassed) {
    if (legsPassed == 0) return;
    WarningsSourceChangedEvent changed;
    changed.kind = kRoutePointSource;
    events_.dispatch(changed);
}

RouteEntrySource::RouteEntrySource(RouteStops& stops) : stops_(stops) { stops_.addListener(this); }

RouteEntrySource::~RouteEntrySource() { stops_.removeListener(this); }

std::unique_ptr<WarningQuery> RouteEntrySource::createQuery(const os::RefPtr<PathContext>& context) {
    return std::make_unique<RouteEntryQuery>(context, stops_);
}

}  // namespace warnings
