// Road graph sections that weigh every edge and turn for one routing
// request: the request's feature mask and vehicle conditions pick a profile
// of the graph, and each edge read is given its access, its cost in the
// profile's time units and the effect of the rules that hold for it at the
// request's time.  The map's own RoadGraphSection does this over its caches;
// a RoutingProfileSection does it for one request over the plain section.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/datetime/DateTime.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoutingRules.h"

namespace map {

// How far an edge is open to the request.
enum AccessClass : std::uint32_t {
    kAccessOpen = 0,
    kAccessOptionPenalty = 1,  // an option of the request avoids it
    kAccessNoVehicle = 2,      // closed to the request's vehicle
    kAccessRestricted = 3,
    kAccessProhibited = 5,
};

// Flags word bits of the class word W that evaluation reads and writes.
inline constexpr std::uint32_t kRestrictedBit = 1u << 6;
inline constexpr std::uint32_t kNoExemptionBit = 1u << 7;

class RoutingProfileState {
public:
    // Weighs with the default profile and no request until apply; the time
    // is the request clock's local time.
    explicit RoutingProfileState(const RoadGraphData& data);
    // Weighs for mask with profile, outside any road graph (routing tiles):
    // no profile choice, no rules by class.
    RoutingProfileState(std::uint32_t mask, const RoutingProfile& profile);

    // Takes the request's mask, vehicle conditions, profile and time.  True
    // when the mask or the conditions differ from those applied before, so
    // that what was evaluated for them must go.
    bool apply(const app::RouteOptions& params);

    std::uint32_t accessClass(std::uint32_t accessMask, const std::array<std::uint32_t, 4>& classWords) const;
    // In the profile's time units, at least 1.
    std::int32_t travelTime(std::uint32_t length, std::uint32_t w, std::uint32_t c1) const;
    // -1 for an edge the request may not use; otherwise at least 0.
    std::int32_t edgeCost(std::uint32_t length, std::uint32_t accessMask,
                          const std::array<std::uint32_t, 4>& classWords) const;

    // Gives a decoded edge its access, cost and the effects of its rules.
    void evaluate(MapGraphSection& section, EdgeRecord& edge);
    // The edge's rules in order until one leaves it impassable both ways.
    void applyRules(MapGraphSection& section, EdgeRecord& edge);
    void applyRules(MapGraphSection& section, std::span<const RoadRule> rules, EdgeRecord& edge);
    // turn: x the turn code with the class entry group in bits 8 and up, z
    // the cost.
    void applyTurnConditions(MapGraphSection& section, os::Point3& turn);
    // z becomes the profile's cost of the turn's code, then its conditions.
    void evaluateTurn(MapGraphSection& section, os::Point3& turn);
    // The profile's cost of a turn code (0 outside its table), conditions
    // applied.
    std::int32_t profileValue(MapGraphSection& section, std::int8_t turnCode);
    // The node's outgoing edges the request may use, read through the
    // section's readEdge; those closed to it are not decoded.  Appends;
    // returns the size of out.
    std::uint32_t outgoingEdges(MapGraphSection& section, const NodeRecord& node,
                                std::vector<EdgeRecord>& out);

    std::uint32_t requestMask() const { return requestMask_; }
    std::uint32_t vehicleKind() const { return vehicleKind_; }
    const ProfileContext& activeProfile() const { return active_; }
    const VehicleConditions& conditions() const { return conditions_; }
    std::uint32_t profileIndex() const { return profileIndex_; }
    const os::DateTime& dateTime() const { return dateTime_; }
    std::uint32_t optionWord() const { return optionWord_; }

    bool rawMode = false;
    bool conditionsEnabled = true;

private:
    std::int32_t profileTurnCost(std::uint32_t code) const;
    bool rulesByClass() const;

    const RoadGraphData* data_;
    std::uint32_t optionWord_;
    std::uint32_t requestMask_ = 0;
    std::uint32_t vehicleKind_ = 0;
    VehicleConditions conditions_;
    ProfileContext active_;
    std::uint32_t lastMask_ = 0;
    VehicleConditions lastConditions_;
    std::uint32_t profileIndex_ = 0;
    os::DateTime dateTime_;
    std::vector<EdgeSummary> summaries_;
    EdgeDetails details_;
};

// Switches a section to raw mode for its lifetime and then restores the
// mode it found, also when an exception passes.
class ScopedRawMode {
public:
    explicit ScopedRawMode(MapGraphSection& section) : section_(section), previous_(section.isRawMode()) {
        section_.setRawMode(true);
    }
    ~ScopedRawMode() { section_.setRawMode(previous_); }
    ScopedRawMode(const ScopedRawMode&) = delete;
    ScopedRawMode& operator=(const ScopedRawMode&) = delete;

private:
    MapGraphSection& section_;
    bool previous_;
};

// A section (Base: MapGraphSection or one derived from it) whose reads are
// evaluated for the request last applied, unless it is in raw mode.
template <class Base>
class ProfileEvaluatingSection : public Base {
public:
    // flushAll: the flag handed to flush when a new request makes the
    // evaluated records stale.
    ProfileEvaluatingSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context,
                             bool flushAll)
        : Base(data, streams, context), state_(data), flushAll_(flushAll) {}

    // Nothing for a null request.
    void apply(const app::RouteOptions* params) {
        if (params == nullptr) return;
        const bool changed = state_.apply(*params);
        // Composite edges pick their cost by the request's vehicle and
        // option bits.
        this->setSectionFlags(state_.requestMask() & 0x03FFFCFFu);
        if (changed) this->flush(flushAll_);
    }

    const RoutingProfileState& profileState() const { return state_; }
    RoutingProfileState& profileState() { return state_; }

    void setRawMode(bool raw) override { state_.rawMode = raw; }
    bool isRawMode() const override { return state_.rawMode; }

    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint = nullptr) override {
        Base::readEdge(edge, out, hint);
        if (!state_.rawMode) state_.evaluate(*this, out);
        return out;
    }

    std::uint64_t readEdgeDetails(std::uint64_t position, EdgeDetails& out, std::uint32_t partMask) override {
        ScopedRawMode raw(*this);
        return Base::readEdgeDetails(position, out, partMask);
    }

    std::uint32_t outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) override {
        return state_.outgoingEdges(*this, node, out);
    }

    std::int32_t edgeLayer(std::uint32_t edge, std::uint32_t direction, std::uint32_t) override {
        return Base::edgeLayer(edge, direction, state_.requestMask());
    }

    void turnCost(std::uint32_t key, std::uint32_t fromSlot, std::uint32_t toSlot, os::Point3& out) override {
        Base::turnCost(key, fromSlot, toSlot, out);
        state_.evaluateTurn(*this, out);
    }

    std::uint32_t turnCosts(std::uint32_t key, std::uint32_t n, bool byRow,
                            std::vector<os::Point3>& out) override {
        const std::uint32_t count = Base::turnCosts(key, n, byRow, out);
        const std::size_t first = out.size() >= count ? out.size() - count : 0;
        for (std::size_t i = first; i < out.size(); ++i) state_.evaluateTurn(*this, out[i]);
        return count;
    }

    std::int32_t profileValue(std::int8_t turnCode) override { return state_.profileValue(*this, turnCode); }

    std::uint32_t* defaultValue(std::uint32_t* out) override {
        *out = state_.requestMask();
        return out;
    }

    std::uint64_t edgeGeometryOffsetAndDirection(std::uint32_t edge, bool& reversed) override {
        ScopedRawMode raw(*this);
        return Base::edgeGeometryOffsetAndDirection(edge, reversed);
    }

    std::uint32_t classIndex(std::uint32_t, std::uint32_t) override { return state_.profileIndex(); }

private:
    RoutingProfileState state_;
    bool flushAll_;
};

// Applies params to section; nothing when either is null.
template <class Base>
void applyRouteOptions(ProfileEvaluatingSection<Base>* section, const app::RouteOptions* params) {
    if (section != nullptr) section->apply(params);
}

// The section a route calculation makes for one request; a new request
// drops everything its caches hold.
class RoutingProfileSection final : public ProfileEvaluatingSection<MapGraphSection> {
public:
    RoutingProfileSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context)
        : ProfileEvaluatingSection<MapGraphSection>(data, streams, context, true) {}
};

}  // namespace map
