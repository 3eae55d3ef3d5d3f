// What the road queries ask of a traffic provider: the traffic subsystem
// implements it; the maps only call it.  A provider says what it can do by
// capability values (63: it can weigh edges; 8: it can tell where it has no
// data), answers per directed edge how traffic stands there, and hands the
// path search its data interface and a cost record for a request.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "base/geometry/Geometry.h"

namespace map {

class EdgeCostEvaluator;
class TmcLocationTable;

// Four words a provider gives for a request mask.  A first word of 0 means
// the provider adds nothing to the search's costs.
struct TrafficCostRecord {
    std::uint32_t kind = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::int32_t costLimit = std::numeric_limits<std::int32_t>::max();

    bool operator==(const TrafficCostRecord&) const = default;
};

// What the path search reads of the traffic data, edge by edge.
class TrafficData {
public:
    virtual ~TrafficData();
    // The jam level of an element.
    virtual std::int32_t jamLevel(std::uint32_t element) = 0;
    // Fills the element's four-word record; returns its level.
    virtual std::int32_t jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) = 0;
    // Changes whenever the data changes.
    virtual std::int32_t dataVersion() = 0;
};

class TrafficProvider : public virtual TrafficData {
public:
    // The answer of valueState.  Other statuses belong to the provider.
    static constexpr std::int32_t kBlocked = 4;
    static constexpr std::int32_t kNoData = 5;
    static constexpr std::uint32_t kWeighsEdges = 63;
    static constexpr std::uint32_t kReportsGaps = 8;

    ~TrafficProvider() override;

    virtual bool hasCapability(std::uint32_t capability) = 0;
    // Whether it has data the evaluator would use.
    virtual bool hasData(const EdgeCostEvaluator& evaluator) = 0;
    // The state of value (a directed edge id): a status, and the speeds s
    // (with traffic) and r (without) whose ratio scales an edge's cost.
    virtual std::int32_t valueState(std::uint32_t value, std::int32_t& s, std::int32_t& r) = 0;
    virtual void costRecord(std::uint32_t requestMask, TrafficCostRecord& out) = 0;
    // The traffic location table of the map that asks, and its bounds.
    virtual void setLocationTable(TmcLocationTable* table, const os::Rect& bounds) = 0;
    // The traffic class, 0 to 4, of one direction of a drawn road (its
    // object offset o gives the direction ids 2o along it and 2o + 1
    // against it); kNoData where there is no traffic.
    virtual std::int32_t classOf(std::uint32_t directionId) = 0;
};

}  // namespace map
