/*
 * Binds a road graph section, its spatial index, the request's options and an optional traffic
 * provider for one query, and computes the edge costs and penalties that depend on them. The
 * context's constructor applies the options to the section first, since later steps read the
 * result, then hands the index pointers to the context's own members. The destructor takes those
 * pointers back, so the context must live as long as the index may use them. The evaluator and the
 * blocked-edge test keep the options pointer uncopied, so the options must outlive the context
 * too.
 */
#include "map/sections/RoutingQueryContext.h"

#include <new>

#include "base/system/IntMath.h"
#include "graphics/display/Screen.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"

namespace map {

namespace {

std::atomic<std::int32_t> g_trafficMode{0};

constexpr std::uint32_t kOpenBothWays = EdgeRecord::kForward | EdgeRecord::kBackward;

// Graphs from this version on weigh traffic in the index's own model.
constexpr std::uint32_t kModelZeroVersion = 27;

}  // namespace

TrafficData::~TrafficData() = default;

TrafficProvider::~TrafficProvider() = default;

// Takes effect in contexts that already exist, because edgeCost reads the mode again on each call.
void setRoutingTrafficMode(std::int32_t mode) { g_trafficMode.store(mode); }

std::int32_t routingTrafficMode() { return g_trafficMode.load(); }

// --- the edge cost evaluator ---

EdgeCostEvaluator::EdgeCostEvaluator(TrafficProvider* provider, RoadGraphSection* section,
                                     const app::RouteOptions* params)
    : provider_(provider), section_(section), params_(params) {}

EdgeCostEvaluator::~EdgeCostEvaluator() = default;

float EdgeCostEvaluator::classPenaltyValue() {
    // A function-local static is initialised on the first call, so a later change of screen scale
    // does not alter the penalty.
    static const float value = static_cast<float>(graphics::ScreenInfo::toPixels(500.0f));
    return value;
}

std::int32_t EdgeCostEvaluator::edgeCost(std::uint32_t index, std::uint32_t edge, std::int32_t baseCost) {
    if (provider_ == nullptr) return baseCost;
    std::int32_t s = 0;
    std::int32_t r = 0;
    const std::int32_t status = provider_->valueState(edge + 2 * index, s, r);
    if (status == TrafficProvider::kNoData) return baseCost;
    // Tested before the threshold and the traffic mode, so a blocked edge stays blocked even in
    // mode 1.
    if (status == TrafficProvider::kBlocked) return -1;
    if (r > costThreshold) return baseCost;
    if (routingTrafficMode() == 1) return baseCost;
    // With cost 1000, s 30 and r 60 this gives 500; s 90 gives 1500.
    return os::mulDiv(baseCost, s, r);
}

float EdgeCostEvaluator::classPenalty(std::uint32_t edge, float baseCost, std::uint32_t) {
    if (section_ == nullptr) return baseCost;
    std::vector<EdgeSummary> summary;
    // The range is half open, so this reads a single edge; an empty result leaves the base cost as
    // it is.
    section_->readEdgeRange(edge, edge + 1, summary);
    if (summary.empty()) return baseCost;
    // The profile's access class does not tell the two directions apart.
    const std::uint32_t c =
        section_->profileState().accessClass(summary[0].accessMask, summary[0].classWords);
    if (c == kAccessOptionPenalty || c == kAccessNoVehicle || c == kAccessProhibited)
        return baseCost + classPenaltyValue();
    return baseCost;
}

std::int32_t EdgeCostEvaluator::hazardPenalty(std::uint32_t edge, std::uint32_t direction) {
    if (section_ == nullptr || params_ == nullptr || !params_->headingKnown) return 0;
    EdgeRecord record;
    section_->readEdge(edge, record);
    const std::uint32_t open = direction == 0 ? EdgeRecord::kForward : EdgeRecord::kBackward;
    // An edge closed in this direction cannot be travelled that way, so the geometry is not read.
    if ((record.flags & open) == 0) return 0;
    std::vector<os::Point> line;
    section_->edgePolyline(record, line);
    if (line.empty()) return 0;
    // Only the two ends count, not the bends between them. Direction 1 swaps them, so the line
    // always runs the way of travel.
    const os::Point& start = direction == 0 ? line.front() : line.back();
    const os::Point& end = direction == 0 ? line.back() : line.front();
    return params_->headingClass(start, end) == 2 ? kHazardPenalty : 0;
}

// --- the blocked-edge test and the traffic data view ---

bool BlockedEdgeTest::operator()(std::uint32_t edge) {
    if (section_ == nullptr || params_ == nullptr || params_->vehicleClass <= 2) return false;
    EdgeRecord record;
    // The section's read applies the edge's conditional rules for the
    // request it was given.
    section_->readEdge(edge, record);
    // One remaining direction is enough to keep the edge usable, so a one-way road is not blocked.
    return (record.flags & kOpenBothWays) == 0;
}

std::int32_t TrafficDataView::jamLevel(std::uint32_t element) {
    return provider_ != nullptr ? static_cast<TrafficData&>(*provider_).jamLevel(element) : 0;
}

std::int32_t TrafficDataView::jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) {
    if (provider_ == nullptr) {
        // Cleared so that the caller never reads words left from an earlier call.
        out = {};
        return 0;
    }
    return static_cast<TrafficData&>(*provider_).jamRecord(element, out);
}

std::int32_t TrafficDataView::dataVersion() {
    return provider_ != nullptr ? static_cast<TrafficData&>(*provider_).dataVersion() : 0;
}

// --- the context ---

RoutingQueryContext* RoutingQueryContext::create(RoadGraphSection* section, RoadSpatialIndex* index,
                                                 const app::RouteOptions* params, TrafficProvider* provider) {
    try {
        // The new context starts with one use, which belongs to the caller.
        return new RoutingQueryContext(section, index, params, provider);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

RoutingQueryContext::RoutingQueryContext(RoadGraphSection* section, RoadSpatialIndex* index,
                                         const app::RouteOptions* params, TrafficProvider* provider)
    : section_(section), index_(index) {
    if (section == nullptr) return;
    section->pin();
    struct Unpin {
        RoadGraphSection* s;
        // Runs on every way out of the constructor, including the early return without an index,
        // so the pin never outlasts construction.
        ~Unpin() { s->unpin(); }
    } unpin{section};
    section->apply(params);
    // The options are applied by now, but the evaluator stays default-built and returns base
    // costs.
    if (index == nullptr) return;

    const bool useTraffic = params != nullptr && params->useJams;
    const bool weighs =
        provider != nullptr && provider->hasCapability(TrafficProvider::kWeighsEdges) && useTraffic;
    // Without the capability or the request's wish for traffic, the evaluator gets no provider and
    // edgeCost never asks one. It must be set before hasData, which receives it.
    evaluator_ = EdgeCostEvaluator(weighs ? provider : nullptr, section, params);
    const bool hasData = provider != nullptr && provider->hasData(evaluator_);

    trafficData_ = TrafficDataView(provider);
    index->attachTrafficData(useTraffic && hasData ? &trafficData_ : nullptr);

    blocked_ = BlockedEdgeTest(section, params);
    index->attachBlockedEdgeTest(&blocked_);

    std::uint32_t requestMask = 0;
    // Read after apply, so the mask belongs to this request.
    section->defaultValue(&requestMask);
    if (provider != nullptr) provider->costRecord(requestMask, costRecord_);
    index->attachTrafficCostRecord(costRecord_.kind != 0 ? &costRecord_ : nullptr);

    const std::int32_t vehicleKind =
        params != nullptr ? params->vehicleClass : app::RouteOptions().vehicleClass;
    // Vehicle kinds 0 and 1 take model 1 whatever the graph. Others take 0 from version 27 on; on
    // older graphs, a mask of 4 against capabilities 4 gives 3, against 8 gives 4 or 2. The choice
    // of 4 looks at hasData alone, not at useJams.
    std::int32_t model = 0;
    if (vehicleKind < 2) {
        model = 1;
    } else if (section->data().header().version < kModelZeroVersion) {
        if ((requestMask & section->capabilityMask()) != 0)
            model = 3;
        else if (provider != nullptr && provider->hasCapability(TrafficProvider::kReportsGaps) && !hasData)
            model = 4;
        else
            model = 2;
    }
    // Comes last because it hands out this context, whose members are set by now.
    index->configureCostModel(model, this, section);
}

RoutingQueryContext::~RoutingQueryContext() {
    // Matches the constructor's early returns: in these cases it configured nothing in the index.
    if (section_ == nullptr || index_ == nullptr) return;
    index_->configureCostModel(2, nullptr, section_);
    index_->restrictEnd(0, -1);
    index_->restrictEnd(1, -1);
    index_->attachTrafficData(nullptr);
    index_->attachBlockedEdgeTest(nullptr);
    index_->attachTrafficCostRecord(nullptr);
}

void RoutingQueryContext::addRef() { uses_.fetch_add(1); }

void RoutingQueryContext::release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last use.
    if (uses_.fetch_sub(1) == 1) delete this;
}

void RoutingQueryContext::restrictProviderEdge(std::int32_t end, std::int32_t value) {
    if (index_ != nullptr) index_->restrictEnd(end, value);
}

// --- the route job record ---

RouteJobRecord::RouteJobRecord(os::RefPtr<RoadGraphDataRef>&& graph, os::RefPtr<MapSectionContext>&& context,
                               RoadGraphSection* section, const app::RouteOptions& params,
                               const std::vector<std::uint8_t>& callerData, const Payload* payload,
                               std::uint8_t flagA, std::uint8_t flagB,
                               os::RefPtr<os::RefObject>&& routingObject)
    : graph_(std::move(graph)),
      context_(std::move(context)),
      section_(section),
      params_(params),
      callerData_(callerData),
      payload_(payload != nullptr ? payload->clone() : nullptr),
      flagA_(flagA),
      flagB_(flagB),
      routingObject_(std::move(routingObject)) {}

// Members go in reverse order of declaration: the routing object first, the graph holder last. The
// section is a plain pointer and is not released.
RouteJobRecord::~RouteJobRecord() = default;

}  // namespace map
