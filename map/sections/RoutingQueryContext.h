// What a query that runs a small path search or weighs edges on one map
// binds for its duration: the map's road graph section, its spatial index,
// the request's routing parameters and, when there is one, a traffic
// provider.  Creating the context applies the parameters to the section and
// sets the index's cost model and attachments; the last release takes them
// off again.  Two contexts on one map at once overwrite each other's
// settings in the index: queries on one map must not overlap.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/memory/RefObject.h"
#include "base/system/Functor.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/TrafficProvider.h"

namespace map {

class RoadGraphSection;
class RoadSpatialIndex;

// The process-wide traffic mode (0 to 3) that the route calculation sets
// for each request: in mode 1 traffic never changes an edge's cost, and
// lower bounds count time only in mode 0.
void setRoutingTrafficMode(std::int32_t mode);
std::int32_t routingTrafficMode();

// What the path search calls for every edge.
class EdgeCostEvaluator {
public:
    // Added for a segment the request would rather avoid.
    static constexpr std::int32_t kHazardPenalty = 9600;

    EdgeCostEvaluator() = default;
    // None of them owned; each may be null.
    EdgeCostEvaluator(TrafficProvider* provider, RoadGraphSection* section, const app::RouteOptions* params);
    virtual ~EdgeCostEvaluator();
    EdgeCostEvaluator(const EdgeCostEvaluator&) = default;
    EdgeCostEvaluator& operator=(const EdgeCostEvaluator&) = default;

    // The provider is asked about edge + 2 index (for a directed edge, its
    // direction and its stored id): status 5 keeps the base cost, status 4
    // blocks (-1); otherwise, unless its r is above the threshold or the
    // traffic mode is 1, the cost is scaled by s / r (-1 for r 0).
    virtual std::int32_t edgeCost(std::uint32_t index, std::uint32_t edge, std::int32_t baseCost);
    // Base cost plus the class penalty when the active profile gives the
    // edge class 1, 2 or 5.
    float classPenalty(std::uint32_t edge, float baseCost, std::uint32_t direction);
    // kHazardPenalty or 0: with the request's heading known, for an edge
    // open in that direction (0: stored, 1: against) whose ends, in the
    // direction of travel, run against the heading (heading class 2).
    virtual std::int32_t hazardPenalty(std::uint32_t edge, std::uint32_t direction);

    // toPixels(500) of the screen, taken once.
    static float classPenaltyValue();

    TrafficProvider* provider() const { return provider_; }
    RoadGraphSection* section() const { return section_; }
    const app::RouteOptions* params() const { return params_; }

    std::int32_t useCount = 1;
    std::int32_t costThreshold = std::numeric_limits<std::int32_t>::max();

private:
    TrafficProvider* provider_ = nullptr;
    RoadGraphSection* section_ = nullptr;
    const app::RouteOptions* params_ = nullptr;
};

// Whether the request may not use an edge at all.
class BlockedEdgeTest {
public:
    BlockedEdgeTest() = default;
    BlockedEdgeTest(RoadGraphSection* section, const app::RouteOptions* params)
        : section_(section), params_(params) {}

    // Only for vehicle classes above 2: true when the edge, its conditional
    // rules applied, is closed both ways.
    bool operator()(std::uint32_t edge);

    RoadGraphSection* section() const { return section_; }
    const app::RouteOptions* params() const { return params_; }

private:
    RoadGraphSection* section_ = nullptr;
    const app::RouteOptions* params_ = nullptr;
};

// The provider's traffic data as the index reads it; without a provider,
// nothing (0 and a zero record).
class TrafficDataView : public TrafficData {
public:
    TrafficDataView() = default;
    explicit TrafficDataView(TrafficProvider* provider) : provider_(provider) {}

    std::int32_t jamLevel(std::uint32_t element) override;
    std::int32_t jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) override;
    std::int32_t dataVersion() override;

    TrafficProvider* provider() const { return provider_; }

private:
    TrafficProvider* provider_ = nullptr;
};

class RoutingQueryContext {
public:
    // Null when memory runs out.  Any argument may be null; section must be
    // the map's road graph section when index is given.
    static RoutingQueryContext* create(RoadGraphSection* section, RoadSpatialIndex* index,
                                       const app::RouteOptions* params, TrafficProvider* provider);
    void addRef();
    // The last release destroys the context.
    void release();
    // The index's start (0) or target (1) restriction.
    void restrictProviderEdge(std::int32_t end, std::int32_t value);

    EdgeCostEvaluator& evaluator() { return evaluator_; }
    BlockedEdgeTest& blockedEdgeTest() { return blocked_; }
    TrafficDataView& trafficData() { return trafficData_; }
    const TrafficCostRecord& trafficCostRecord() const { return costRecord_; }
    RoadGraphSection* section() const { return section_; }
    RoadSpatialIndex* spatialIndex() const { return index_; }
    std::int32_t useCount() const { return uses_.load(); }

private:
    RoutingQueryContext(RoadGraphSection* section, RoadSpatialIndex* index, const app::RouteOptions* params,
                        TrafficProvider* provider);
    ~RoutingQueryContext();

    EdgeCostEvaluator evaluator_;
    BlockedEdgeTest blocked_;
    TrafficDataView trafficData_;
    TrafficCostRecord costRecord_;
    RoadGraphSection* section_;
    RoadSpatialIndex* index_;
    std::atomic<std::int32_t> uses_{1};
};

// Holds one use of a context; null when creation failed.
class RoutingQueryContextRef {
public:
    explicit RoutingQueryContextRef(RoutingQueryContext* context = nullptr) : context_(context) {}
    ~RoutingQueryContextRef() {
        if (context_ != nullptr) context_->release();
    }
    RoutingQueryContextRef(const RoutingQueryContextRef&) = delete;
    RoutingQueryContextRef& operator=(const RoutingQueryContextRef&) = delete;

    RoutingQueryContext* get() const { return context_; }
    RoutingQueryContext* operator->() const { return context_; }
    explicit operator bool() const { return context_ != nullptr; }

private:
    RoutingQueryContext* context_;
};

// What the routing engine's route context hands its worker for one map:
// the map's graph data holder, section context and road graph section, a
// copy of the request's parameters, the caller's data block and record, two
// flags and a routing object.  The work itself is the engine's.
class RouteJobRecord : public os::Functor, public os::RefObject {
public:
    // The record the engine copies with its own copy operation.
    class Payload {
    public:
        virtual ~Payload() = default;
        virtual std::unique_ptr<Payload> clone() const = 0;
    };

    // Takes over the caller's references to graph, context and routing
    // object; copies params, data and payload.
    RouteJobRecord(os::RefPtr<RoadGraphDataRef>&& graph, os::RefPtr<MapSectionContext>&& context,
                   RoadGraphSection* section, const app::RouteOptions& params,
                   const std::vector<std::uint8_t>& callerData, const Payload* payload, std::uint8_t flagA,
                   std::uint8_t flagB, os::RefPtr<os::RefObject>&& routingObject);
    ~RouteJobRecord() override;

    const os::RefPtr<RoadGraphDataRef>& graph() const { return graph_; }
    const os::RefPtr<MapSectionContext>& sectionContext() const { return context_; }
    RoadGraphSection* section() const { return section_; }
    const app::RouteOptions& params() const { return params_; }
    const std::vector<std::uint8_t>& callerData() const { return callerData_; }
    const Payload* payload() const { return payload_.get(); }
    std::uint8_t flagA() const { return flagA_; }
    std::uint8_t flagB() const { return flagB_; }
    const os::RefPtr<os::RefObject>& routingObject() const { return routingObject_; }

private:
    os::RefPtr<RoadGraphDataRef> graph_;
    os::RefPtr<MapSectionContext> context_;
    RoadGraphSection* section_;
    app::RouteOptions params_;
    std::vector<std::uint8_t> callerData_;
    std::unique_ptr<Payload> payload_;
    std::uint8_t flagA_;
    std::uint8_t flagB_;
    os::RefPtr<os::RefObject> routingObject_;
};

}  // namespace map
