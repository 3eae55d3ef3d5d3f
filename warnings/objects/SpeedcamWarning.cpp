#include "warnings/objects/SpeedcamWarning.h"

#include <algorithm>
#include <cmath>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/modules/RoutingGraph.h"
#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"
#include "warnings/types/SpeedcamTypes.h"

namespace warnings {

// A path cursor in the terms of the objects: a point's path distance is its
// distanceAhead() (metres from the path's start, fixed while the vehicle
// moves), an element's start distance is elementStart(); base() is the
// distance value the path started with and plays no part here.

namespace {

SpeedcamFixSource* installedSpeedcamFixSource = nullptr;

// The link of the cursor's element in the database's numbering (the map
// bits stripped); false off the road network.
bool objectCursorLink(const PathIterator& cursor, std::int32_t& link) {
    if (!cursor.isValid() || cursor.elementId() == -1) return false;
    std::int32_t mapNumber = -1;
    link = static_cast<std::int32_t>(
        app::RoutingGraph::decodeElementId(static_cast<std::uint32_t>(cursor.elementId()), mapNumber));
    return true;
}

const WarnLinkRef* findObjectLink(const std::vector<WarnLinkRef>& links, std::int32_t link) {
    for (const WarnLinkRef& ref : links)
        if (ref.linkId == link) return &ref;
    return nullptr;
}

// Nearest whole number as a word; positions that were never reached (or
// lie beyond the 32-bit range) saturate instead of overflowing.
std::uint32_t roundedIdWord(float value) {
    if (!(value > -2147483648.0f)) return 0x80000000u;
    if (!(value < 2147483648.0f)) return 0x7FFFFFFFu;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(value + 0.5f)));
}

// A view that keeps its object, so the record it points at outlives any
// reader holding the view.
class AlertRecordView final : public WarningDataView {
public:
    explicit AlertRecordView(const SpeedcamWarning& owner)
        : WarningDataView(alertRecordClass(), &owner.record()),
          owner_(const_cast<SpeedcamWarning*>(&owner)) {}

private:
    os::RefPtr<SpeedcamWarning> owner_;
};

}  // namespace

// --- The GPS state -----------------------------------------------------------------------------

void SpeedcamFixSource::read(app::GpsFix& out) {
    out.clear();
    if (installedSpeedcamFixSource != nullptr) {
        installedSpeedcamFixSource->currentFix(out);
        return;
    }
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application ? application->fixProcessorAccess() : nullptr;
    if (processor != nullptr) processor->publishedFix(out);
}

SpeedcamFixSource* SpeedcamFixSource::install(SpeedcamFixSource* source) {
    SpeedcamFixSource* previous = installedSpeedcamFixSource;
    installedSpeedcamFixSource = source;
    return previous;
}

// --- Creation ------------------------------------------------------------------------------------

class SpeedcamWarningMaker {
public:
    template <class T>
    static os::RefPtr<T> make(const SpeedcamAlertRecord& record, const os::TimeRule& rule,
                              const os::RefPtr<PathContext>& context) {
        return os::RefPtr<T>::adopt(new T(record, rule, context));
    }

    // The far end of a zone: at the zone's end position, with no lead and
    // no length of its own.
    static os::RefPtr<ZoneEndWarning> makeEnd(const SpeedcamWarning& zone, std::int32_t type,
                                              bool keepPositionWithoutSecond) {
        SpeedcamAlertRecord record = zone.record_;
        const bool hasSecond = record.secondX != 0 || record.secondY != 0;
        if (hasSecond || !keepPositionWithoutSecond) {
            record.x = record.secondX;
            record.y = record.secondY;
        }
        record.secondX = 0;
        record.secondY = 0;
        record.type = type;
        os::RefPtr<ZoneEndWarning> end = make<ZoneEndWarning>(record, os::TimeRule(), zone.context_);
        end->position_ = zone.endPosition_;
        end->endPosition_ = zone.endPosition_;
        end->before_ = 0.0f;
        end->after_ = 0.0f;
        end->zone_ = &zone;
        end->start();
        return end;
    }

    static WarningList createFor(const WarnRecord& record, std::int32_t controller, std::int32_t scope,
                                 const os::RefPtr<PathContext>& context, const PathIterator& iterator) {
        WarningList out;
        if (controller < 0 || static_cast<std::size_t>(controller) >= record.controllers.size()) return out;
        const WarnController& c = record.controllers[static_cast<std::size_t>(controller)];
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            const std::int32_t type = c.types[i];
            if (type >= SpeedcamTypes::kAverageZoneEnd) continue;
            const SpeedcamAlertRecord alert =
                SpeedcamWarning::fillRecord(record, controller, static_cast<std::int32_t>(i));
            if (type == 1) {
                auto zone = make<AverageSpeedZoneWarning>(alert, c.timeRule, context);
                place(*zone, record, c, scope, iterator);
                zone->end_ = makeEnd(*zone, SpeedcamTypes::kAverageZoneEnd, false);
                out.push_back(os::RefPtr<WarningObject>(zone.get()));
            } else if (type == 31 || type == 32) {
                auto zone = make<NoOvertakingZoneWarning>(alert, c.timeRule, context);
                place(*zone, record, c, scope, iterator);
                zone->end_ = makeEnd(*zone,
                                     type == 31 ? SpeedcamTypes::kNoOvertakingZoneEnd
                                                : SpeedcamTypes::kNoOvertakingTrucksZoneEnd,
                                     true);
                out.push_back(os::RefPtr<WarningObject>(zone.get()));
            } else if (type >= 18 || type < 0) {
                auto hazard = make<HazardWarning>(alert, c.timeRule, context);
                place(*hazard, record, c, scope, iterator);
                out.push_back(os::RefPtr<WarningObject>(hazard.get()));
            } else {
                auto camera = make<SpeedcamWarning>(alert, c.timeRule, context);
                place(*camera, record, c, scope, iterator);
                out.push_back(os::RefPtr<WarningObject>(camera.get()));
            }
        }
        return out;
    }

    static void place(SpeedcamWarning& object, const WarnRecord& record, const WarnController& controller,
                      std::int32_t scope, const PathIterator& cursor) {
        object.place(record, controller, scope, cursor);
        object.start();
    }
};

std::int32_t SpeedcamWarning::categoryOf(std::int32_t type) {
    if (type == 0 || type == 1) return kSpeedCategory;
    if (type >= 18) return kHazardCategory;
    return kCameraCategory;
}

SpeedcamAlertRecord SpeedcamWarning::fillRecord(const WarnRecord& record, std::int32_t controller,
                                                std::int32_t typeIndex) {
    SpeedcamAlertRecord out;
    out.x = record.x;
    out.y = record.y;
    out.secondX = record.secondX;
    out.secondY = record.secondY;
    if (controller < 0 || static_cast<std::size_t>(controller) >= record.controllers.size()) {
        out.type = SpeedcamTypes::kUnknownType;
        return out;
    }
    const WarnController& c = record.controllers[static_cast<std::size_t>(controller)];
    if (typeIndex < 0 || static_cast<std::size_t>(typeIndex) >= c.types.size()) {
        out.type = SpeedcamTypes::kUnknownType;
        return out;
    }
    out.type = c.types[static_cast<std::size_t>(typeIndex)];
    out.heading = c.heading;
    out.speedLimit = c.speedLimit;
    out.directionMode = (out.type == 1 || out.type == 31 || out.type == 32) ? 1 : c.directionMode;
    return out;
}

WarningList SpeedcamWarning::createFor(const WarnRecord& record, std::int32_t controller, std::int32_t scope,
                                       const os::RefPtr<PathContext>& context, const PathIterator& iterator) {
    return SpeedcamWarningMaker::createFor(record, controller, scope, context, iterator);
}

SpeedcamWarning::SpeedcamWarning(const SpeedcamAlertRecord& record, const os::TimeRule& rule,
                                 const os::RefPtr<PathContext>& context)
    : record_(record), timeRule_(rule), context_(context) {}

SpeedcamWarning::~SpeedcamWarning() { connections_.reset(); }

void SpeedcamWarning::place(const WarnRecord& record, const WarnController& controller, std::int32_t scope,
                            PathIterator cursor) {
    std::int32_t link = 0;
    const std::vector<WarnScopeLink>& scopes = controller.scopeLinks;
    if (scope >= 0 && static_cast<std::size_t>(scope) < scopes.size()) {
        auto k = static_cast<std::size_t>(scope);
        while (cursor.isValid() && !(objectCursorLink(cursor, link) && link == scopes[k].linkId))
            cursor.nextElement();
        const float scopeStart = static_cast<float>(cursor.elementStart()) + scopes[k].first;
        float s = static_cast<float>(cursor.elementStart());
        std::size_t last = k;
        while (k < scopes.size() && objectCursorLink(cursor, link) && link == scopes[k].linkId) {
            s = static_cast<float>(cursor.elementStart());
            if (position_ == kUnset)
                if (const WarnLinkRef* ref = findObjectLink(record.links, link)) position_ = s + ref->value;
            if (endPosition_ == kUnset)
                if (const WarnLinkRef* ref = findObjectLink(record.secondLinks, link))
                    endPosition_ = s + ref->value;
            last = k;
            ++k;
            cursor.nextElement();
        }
        // The cursor now stands where the last link walked ends.
        const float scopeEnd = scopes[last].second == 0xFFFF ? static_cast<float>(cursor.elementStart())
                                                             : s + scopes[last].second;
        const float far = std::max(scopeEnd, scopeStart);
        if (position_ == kUnset) position_ = record_.directionMode == 1 ? scopeStart : far;
        if (endPosition_ == kUnset) endPosition_ = far;
        before_ = position_ - scopeStart;
        after_ = far - position_;
        return;
    }
    for (; cursor.isValid(); cursor.nextElement()) {
        if (!objectCursorLink(cursor, link)) continue;
        if (const WarnLinkRef* ref = findObjectLink(record.links, link)) {
            position_ = static_cast<float>(cursor.elementStart()) + ref->value;
            break;
        }
    }
    before_ = kDefaultLead;
    after_ = 0.0f;
    endPosition_ = position_;
}

void SpeedcamWarning::start() {
    distanceAhead_ = position_;
    distanceToAlert_ = position_ - before_ - alertDistance(100.0f);
    distanceToEnd_ = position_ + after_;
    id_ = WarningId::fromWords(static_cast<std::uint32_t>(category()),
                               (static_cast<std::uint32_t>(record_.y) & 0xFFFFu) |
                                   static_cast<std::uint32_t>(record_.x) << 16,
                               static_cast<std::uint32_t>(record_.heading) << 23 |
                                   ((static_cast<std::uint32_t>(record_.type) << 15) & 0x7FFFFFu),
                               canAlert() ? roundedIdWord(endPosition_) : 0u);
    connections_ = std::make_unique<os::EventConnections>(this);
    if (context_) connections_->add(context_->events(), &SpeedcamWarning::onPosition);
}

os::RefPtr<WarningDataView> SpeedcamWarning::dataView() const {
    return os::RefPtr<WarningDataView>::adopt(new AlertRecordView(*this));
}

float SpeedcamWarning::alertDistance(float speed) const {
    if (!(speed > 20.0f)) return 50.0f;
    return speed / 3.6f * (record_.directionMode == 1 ? 10.0f : 5.0f);
}

std::int32_t SpeedcamWarning::displaySpeed(float speed) { return static_cast<std::int32_t>(speed + 0.5f); }

std::int32_t SpeedcamWarning::overspeedLevel() const { return recordOverspeedLevel(); }

std::int32_t SpeedcamWarning::recordOverspeedLevel() const {
    const std::int32_t v = record_.displayedSpeed;
    if (v <= 20) return 0;
    if (record_.speedLimit == 0) return 1;
    const auto tolerance =
        static_cast<std::int32_t>(settings::Settings::instance().SpeedometerVisualOverspeed.get());
    const std::int32_t d = record_.speedLimit + tolerance;
    if (v >= d) return 3;
    if (v > d - 5) return 2;
    if (v <= d - 30) return 0;
    return 1;
}

void SpeedcamWarning::onPosition(PathPositionEvent& event) {
    const PathIterator& at = event.cursor;
    if (!context_ || !context_->isValid() || !at.isValid()) return;
    os::Point vehicle;
    context_->position(vehicle);
    distanceAhead_ =
        (position_ - static_cast<float>(at.distanceAhead())) + os::geo::distance(vehicle, at.position().xy());

    app::GpsFix fix;
    SpeedcamFixSource::read(fix);
    const bool speedKnown = (fix.flags & kSpeedKnown) != 0;
    const float h = active_ ? speedAtChange_ : speedKnown ? fix.speed : 100.0f;
    distanceToAlert_ = (distanceAhead_ - before_) - alertDistance(h);
    distanceToEnd_ = distanceAhead_ + after_;

    bool nowActive = false;
    if (fix.flags != 0 && canAlert() && distanceToAlert_ <= 0.0f && distanceToEnd_ >= 0.0f)
        nowActive = os::DateTime::matchesRule(timeRule_, os::localNow(), false, false);

    if (speedKnown) {
        record_.displayedSpeed = displaySpeed(fix.speed);
        record_.overspeedLevel = overspeedLevel();
    }
    if (nowActive != active_) {
        active_ = nowActive;
        speedAtChange_ = h;
        WarningObjectChangedEvent changed;
        events().dispatch(changed);
    }
}

// --- Zones -------------------------------------------------------------------------------------

bool ZoneEndWarning::isShown() const {
    return zone_ != nullptr && zone_->isActive() && zone_->distanceAhead() < 0.0f;
}

std::int32_t ZoneEndWarning::overspeedLevel() const {
    if (type() != SpeedcamTypes::kAverageZoneEnd || zone_ == nullptr) return 0;
    return zone_->overspeedLevel();
}

AverageSpeedZoneWarning::~AverageSpeedZoneWarning() {
    if (end_) end_->zone_ = nullptr;
}

os::RefPtr<WarningObject> AverageSpeedZoneWarning::linkedObject() const {
    return os::RefPtr<WarningObject>(end_.get());
}

std::int32_t AverageSpeedZoneWarning::displaySpeed(float speed) {
    const bool inside = isActive() && distanceAhead() < 0.0f;
    const std::uint32_t now = os::getTickCount();
    const auto distance = static_cast<std::int32_t>(distanceAhead());
    if (inside && startTick_ < 0) {
        startTick_ = now;
        startDistance_ = distance;
    } else if (!inside && startTick_ >= 0) {
        startTick_ = -1;
    }
    float average = -1.0f;
    if (startTick_ >= 0) {
        const std::uint32_t elapsed = now - static_cast<std::uint32_t>(startTick_);
        if (elapsed != 0)
            average = static_cast<float>(std::abs(static_cast<std::int64_t>(distance) - startDistance_)) /
                      static_cast<float>(elapsed) * 3600.0f;
    }
    return static_cast<std::int32_t>((average > 0.0f ? average : speed) + 0.5f);
}

NoOvertakingZoneWarning::~NoOvertakingZoneWarning() {
    if (end_) end_->zone_ = nullptr;
}

os::RefPtr<WarningObject> NoOvertakingZoneWarning::linkedObject() const {
    return os::RefPtr<WarningObject>(end_.get());
}

}  // namespace warnings
