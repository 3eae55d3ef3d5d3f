/*
 * Scales the progress of a build's stages into the caller's range, carries finished routes to
 * whoever takes them, fills edge positions and turns the service's jams into routing jam data per
 * map. Progress goes up from a part to its parent, and the cancel flag is read back from that
 * parent. Routes change owner by moves through RouteSet and RouteHandle, until takeRouteObject
 * hands them out and leaves the handle empty. Jams start at serviceJamsSource, whose result wraps
 * one map's jams at each jamData call.
 */
#include "routing/multimap/building/RouteBuildSupport.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteLegs.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/route/RouteList.h"

namespace routing::multimap {

// --- progress ---

ProgressPart::ProgressPart(RouteProgress* parent, std::int32_t from, std::int32_t to)
    : os::ProgressBase(os::String(), 0, 100), parent_(parent), from_(from), to_(to) {}

// Clamping first keeps the result between from_ and to_ even when a stage reports too much. A part
// 20..60 at 50 percent gives 20 + 40 * 50 / 100 = 40; fractions are cut off.
std::int32_t ProgressPart::parentPercent(std::int32_t percent) const {
    const std::int32_t clamped = std::clamp(percent, 0, 100);
    return from_ + (to_ - from_) * clamped / 100;
}

void ProgressPart::setPercent(std::int32_t percent, bool force) {
    if (parent_ != nullptr) parent_->setPercent(parentPercent(percent), force);
}

// Turns the value into a percent of this part's own input range and leaves the scaling to
// setPercent. With a range of 10..60, the value 35 gives 25 * 100 / 50 = 50 percent. An empty
// range reports 0 instead of dividing by zero.
void ProgressPart::setValue(std::int32_t value, bool force) {
    const std::int32_t range = maximum_ - minimum_;
    setPercent(range > 0 ? (value - minimum_) * 100 / range : 0, force);
}

bool ProgressPart::isCancelled() const { return parent_ != nullptr && parent_->isCancelled(); }

void ProgressPart::cancel() {
    if (parent_ != nullptr) parent_->cancel();
}

std::int32_t ProgressPart::parentValue(std::int32_t value) const {
    const std::int64_t range = std::int64_t{maximum_} - minimum_;
    // A span of 1 keeps the last division valid for an empty range; within is then 0, so the
    // result is the parent's value at from_.
    const std::int64_t span = range > 0 ? range : 1;
    const std::int64_t within =
        range > 0 ? std::clamp<std::int64_t>(std::int64_t{value} - minimum_, 0, range) : 0;
    // The parent's percent times span, so that nothing is rounded before
    // the parent's own range is applied.
    const std::int64_t percentTimesSpan = std::int64_t{from_} * span + (std::int64_t{to_} - from_) * within;
    const std::int64_t low = parent_->minimum();
    const std::int64_t high = parent_->maximum();
    return static_cast<std::int32_t>(low + (high - low) * percentTimesSpan / (100 * span));
}

os::Progress* ProgressPart::subRange(std::int32_t from, std::int32_t to, std::int32_t minimum,
                                     std::int32_t maximum) {
    // This check has to come before parentValue, which reads the parent's range without testing
    // for null.
    if (parent_ == nullptr) return nullptr;
    return parent_->subRange(parentValue(from), parentValue(to), minimum, maximum);
}

void setProgress(RouteProgress* progress, std::int32_t percent) {
    if (progress != nullptr) progress->setPercent(percent);
}

bool isCancelled(const RouteProgress* progress) { return progress != nullptr && progress->isCancelled(); }

ProgressSteps::ProgressSteps(RouteProgress* progress, std::int32_t start, std::int32_t width)
    : progress_(progress), position_(start), width_(width) {}

ProgressPart ProgressSteps::subRange() const {
    return ProgressPart(progress_, position_, position_ + width_);
}

// Called after the step's work, since the position reported is the end of that step. With start 10
// and width 20, subRange covers 10..30 and advance then reports 30.
void ProgressSteps::advance() {
    position_ += width_;
    setProgress(progress_, position_);
}

// --- route set and handle ---

RouteSet::RouteSet(std::unique_ptr<guidance::Route> main) : main_(std::move(main)) {}

RouteSet::~RouteSet() {
    // The list was built as non-owning, so ownership is switched on just before clear to have the
    // remaining routes deleted.
    alternatives_.setOwnsItems(true);
    alternatives_.clear();
}

// The old main route is deleted even when no alternative can replace it. With the alternatives
// null, B, C, the loop drops the null, makes B the main route and leaves only C in the list.
void RouteSet::nextAlternative() {
    main_.reset();
    while (alternatives_.count() > 0 && main_ == nullptr) {
        main_.reset(alternatives_[0]);
        // Removing the entry does not delete the route, because the list does not own it and main_
        // already does.
        alternatives_.removeAt(0);
    }
}

void RouteSet::appendAlternative(std::unique_ptr<guidance::Route> alternative) {
    // Ownership is given up only after the append succeeded; until then the unique_ptr still
    // deletes the route when the exception leaves.
    if (!alternatives_.append(alternative.get())) throw std::bad_alloc();
    alternative.release();
}

std::unique_ptr<guidance::Route> RouteSet::takeRoute() { return std::move(main_); }

// The index must be below alternativeCount. The place is set to null rather than removed, so the
// other indices and the count stay valid while a caller loops over them.
std::unique_ptr<guidance::Route> RouteSet::takeAlternative(std::uint32_t i) {
    std::unique_ptr<guidance::Route> taken(alternatives_[i]);
    alternatives_.set(i, nullptr);
    return taken;
}

// The moves and the destructor are defined here because deleting a guidance::Route needs its full
// type, which the header only declares.
RouteHandle::RouteHandle(RouteHandle&&) noexcept = default;
RouteHandle& RouteHandle::operator=(RouteHandle&&) noexcept = default;
RouteHandle::~RouteHandle() = default;

void RouteHandle::clear() {
    route_.reset();
    set_ = nullptr;
}

// Both setters clear first, so the handle never holds a single route and a set at once.
void RouteHandle::setRoute(std::unique_ptr<guidance::Route> route) {
    clear();
    route_ = std::move(route);
}

void RouteHandle::setRouteSet(os::RefPtr<RouteSet> set) {
    clear();
    if (set != nullptr && set->hasRoute()) set_ = std::move(set);
}

guidance::Route* RouteHandle::route() const {
    if (route_ != nullptr) return route_.get();
    return set_ != nullptr ? set_->route() : nullptr;
}

std::unique_ptr<app::RouteObject> RouteHandle::takeRouteObject() {
    if (route_ != nullptr) return std::move(route_);
    if (set_ == nullptr || !set_->hasRoute()) {
        clear();
        return nullptr;
    }
    // The local reference keeps the set alive while its routes are taken out. Anyone else sharing
    // the set finds it without a main route afterwards.
    os::RefPtr<RouteSet> set = std::move(set_);
    clear();
    std::unique_ptr<guidance::Route> main = set->takeRoute();
    bool alternatives = false;
    // Null places don't count: a set whose alternatives are all null gives the plain main route,
    // not a list of one.
    for (std::uint32_t i = 0; i < set->alternativeCount(); ++i)
        alternatives |= set->alternative(i) != nullptr;
    if (!alternatives) return main;
    // The list takes the routes one by one: what it has not taken yet goes
    // with the set when memory runs out.
    auto list = std::make_unique<RouteList>(std::move(main));
    for (std::uint32_t i = 0; i < set->alternativeCount(); ++i) {
        if (set->alternative(i) != nullptr) list->append(set->takeAlternative(i));
    }
    return list;
}

// --- request ---

RouteBuildRequest::RouteBuildRequest(AtlasRouteState* atlasState, bool release)
    : atlas(atlasState), releaseOnExit(release) {}

RouteBuildRequest::~RouteBuildRequest() {
    if (releaseOnExit && atlas != nullptr) atlas->releaseOpenFlags(kRoutingOpenFlag);
}

// --- edge positions ---

EdgePosition freshEdgePosition() {
    EdgePosition position;
    // Words 0 to 3 are not touched here.
    for (std::size_t i = 4; i <= 8; ++i) position.record.words[i] = 0;
    position.point = {0, 0};
    position.pointWithHeight = {0, 0, 0};
    position.segment = 0;
    position.flagA = 1;
    position.flagB = 1;
    position.offset = 0;
    position.further = 0;
    return position;
}

bool atElementEnd(EdgePosition& position, MapRoadGraph& graph, const LegElement& element, bool atStart) {
    if (!graph.edgeRecord(element.elementId, nullptr, position.record)) return false;
    std::vector<os::Point3> points;
    graph.polyline(element.elementId, points);
    // The first point is chosen for atStart with a nonzero direction, and for the other end with
    // direction 0. The two mixed cases take the last point.
    const bool first = atStart == (element.direction != 0);
    if (first) {
        if (!points.empty()) {
            position.pointWithHeight = points.front();
            position.point = {points.front().x, points.front().y};
        }
        // Offset and segment keep the caller's values on this path, so a position from
        // freshEdgePosition has 0 in both. Without points, the coordinates stay as they were too.
        return true;
    }
    if (!points.empty()) {
        position.pointWithHeight = points.back();
        position.point = {points.back().x, points.back().y};
    }
    position.offset = position.record.passage() & 0x03FFFFFFu;
    // The cast comes before the subtraction, so no points gives -1 and not a wrapped unsigned
    // number.
    position.segment = static_cast<std::int32_t>(points.size()) - 1;
    return true;
}

// --- jams ---

void closeIfHeld(RoutingJamsSource* source) {
    if (source != nullptr) source->open(false);
}

std::unique_ptr<RoutingJamData> jamDataIfAny(std::int32_t mapNumber, RoutingJamsSource* source) {
    return source != nullptr ? source->jamData(mapNumber) : nullptr;
}

namespace {

// One map's jams of the service as routing jam data: both speak the same
// statuses (4 closed, 5 nothing known) of the same directed references, and
// a jam's ratio scales the cost as it scales a time.
class ServiceMapJamData final : public RoutingJamData {
public:
    explicit ServiceMapJamData(std::unique_ptr<app::JamSource> jams) : jams_(std::move(jams)) {}

    std::int32_t jamFactor(std::uint32_t directedEdge, std::int32_t& numerator,
                           std::int32_t& denominator) override {
        // Presetting the ratio to 1/1 leaves the cost unscaled when status writes no ratio of its
        // own.
        numerator = 1;
        denominator = 1;
        return jams_->status(directedEdge, numerator, denominator);
    }
    void stamp(std::uint32_t& out) override { out = jams_->stamp(); }
    bool thresholdLevel(std::uint32_t&) override { return false; }
    bool elementLevel(std::uint32_t, std::uint32_t&, std::uint32_t) override { return false; }
    bool levelOffset(std::uint32_t, std::int8_t&) override { return false; }
    std::int32_t query(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t queryForMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    bool check() override { return false; }

private:
    std::unique_ptr<app::JamSource> jams_;
};

// Holds the service's source by reference, so that source must outlive this object; the data
// handed out by jamData owns its per-map source.
class ServiceJamsSource final : public RoutingJamsSource {
public:
    ServiceJamsSource(app::JamSource& jams, std::function<RoutingMapOperations*(std::int32_t)> maps)
        : jams_(jams), maps_(std::move(maps)) {}

    // The service's source is open while the service holds it.
    void open(bool) override {}
    std::unique_ptr<RoutingJamData> jamData(std::int32_t mapNumber) override {
        std::unique_ptr<app::JamSource> own = jamsOfMap(&jams_, mapNumber, MultiMapJamSource::kForWeights, 0);
        if (own == nullptr) return nullptr;
        // An empty function must not be called, so a missing maps callback counts as having no
        // map.
        RoutingMapOperations* map = maps_ ? maps_(mapNumber) : nullptr;
        // The order matters: isActive is asked only after attachJams has returned true. Jams are
        // dropped when they are then inactive for routing; with no map, or when attachJams returns
        // false, they are kept.
        if (map != nullptr && map->attachJams(*own) && !own->isActive(app::JamSource::kRouting))
            return nullptr;
        return std::make_unique<ServiceMapJamData>(std::move(own));
    }
    std::uint8_t levelByte() override { return kNoLevel; }

private:
    static constexpr std::uint8_t kNoLevel = 255;
    app::JamSource& jams_;
    std::function<RoutingMapOperations*(std::int32_t)> maps_;
};

}  // namespace

std::unique_ptr<RoutingJamsSource> serviceJamsSource(
    app::JamSource* jams, std::function<RoutingMapOperations*(std::int32_t)> maps) {
    if (jams == nullptr) return nullptr;
    return std::make_unique<ServiceJamsSource>(*jams, std::move(maps));
}

// --- options ---

bool equalIgnoringHeading(const app::RouteOptions& a, const app::RouteOptions& b) {
    // Works on a copy so neither argument changes. The three ignored fields are made equal to b's,
    // which leaves the rest of the comparison to the options' own operator.
    app::RouteOptions copy = a;
    copy.useJams = b.useJams;
    copy.headingKnown = b.headingKnown;
    copy.heading = b.heading;
    return copy == b;
}

}  // namespace routing::multimap
