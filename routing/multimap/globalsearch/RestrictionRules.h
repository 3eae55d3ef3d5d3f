// Road restrictions for the vehicle of a request: the rules that the
// atlas-level routing graph keeps (weight, axle weight, length, width and
// height limits, dangerous goods, environmental zones, option-dependent
// bans, time windows), evaluated against the vehicle that the request's
// options describe.  The evaluator is made once per request and serves the
// global search graph for the maps it searches over the atlas-level graph.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/datetime/DateTime.h"
#include "base/text/String.h"
#include "map/sections/TGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

// The vehicle as the rules see it.
struct VehicleProfile {
    // Bits of goodsFlags.
    static constexpr std::uint32_t kHazardous = 1;
    static constexpr std::uint32_t kExplosive = 2;
    static constexpr std::uint32_t kHarmfulToWater = 4;
    static constexpr std::uint32_t kNotLaden = 8;

    std::int32_t totalWeight = 0;
    std::int32_t axleWeight = 0;
    std::int32_t length = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t environmentalZone = 0;
    std::uint32_t goodsFlags = 0;
    os::String permits;

    static void fromOptions(const app::RouteOptions& options, VehicleProfile& out);
};

// One rule of a rule list of the routing graph: six 32-bit words as stored.
struct RestrictionRule {
    // Actions.
    static constexpr std::uint32_t kActionZone = 1;
    static constexpr std::uint32_t kActionForbid = 2;
    static constexpr std::uint32_t kActionTimed = 3;
    static constexpr std::uint32_t kActionPenalty = 6;
    static constexpr std::uint32_t kActionByMode = 9;

    std::uint32_t action = 0;
    std::uint32_t conditionKind = 0;
    std::int32_t actionLimit = 0;
    std::int32_t conditionLimit = 0;
    std::uint32_t featureMask = 0;
    // The graph's time-window list; 0: always.
    std::uint32_t timeWindows = 0;

    static RestrictionRule fromItem(const map::ConditionItem& item);
};

// Result codes.
inline constexpr std::uint32_t kRuleNone = 0;
inline constexpr std::uint32_t kRuleModeOne = 1;
inline constexpr std::uint32_t kRuleSetsFlag = 3;
inline constexpr std::uint32_t kRuleClearsFlag = 4;
inline constexpr std::uint32_t kRuleForbidden = 5;
inline constexpr std::uint32_t kRulePenalty = 6;

// The result code in the low word, the rule's feature mask in the high one.
std::uint64_t evaluateRule(const EffectiveRoutingProfile& profile, std::uint32_t featureMask,
                           const VehicleProfile& vehicle, const RestrictionRule& rule);

// True for set 0; false for a time that is no valid date; otherwise whether
// any time rule of the set matches.  The set's rules are those its list
// entry counts; a set the graph does not hold is closed.
bool timeWindowOpen(const map::TGraph& source, std::uint32_t set, const os::DateTime& time);

// The combination bits (10 to 25 of a feature mask) in which option k is
// set; 0 for k beyond 3.
std::uint32_t restrictionOptionMask(std::uint32_t k);

// One loaded rule: its result code and its action limit.
struct RulePair {
    std::uint32_t code = 0;
    std::uint32_t value = 0;
};

class RestrictionEvaluator {
public:
    // The graph file must be loaded and outlive the evaluator.
    RestrictionEvaluator(map::TGraph& source, const app::RouteOptions& options);
    ~RestrictionEvaluator();
    RestrictionEvaluator(const RestrictionEvaluator&) = delete;
    RestrictionEvaluator& operator=(const RestrictionEvaluator&) = delete;

    // Deletes the evaluator; nothing for null.
    static void destroy(RestrictionEvaluator* evaluator);

    // The rule's result at time; a rule whose time window is closed gives 4
    // for action 3, else 0.
    std::uint32_t check(const RestrictionRule& rule, const os::DateTime& time) const;
    std::uint32_t check(const map::ConditionItem& item, const os::DateTime& time) const {
        return check(RestrictionRule::fromItem(item), time);
    }

    // The graph operations over the atlas-level graph (RestrictionGraph.cpp).
    void adjacent(std::uint32_t side, std::uint32_t elementId, std::vector<SearchEdgeRef>& out);
    void nodeEdges(std::uint32_t side, std::uint32_t fileId, std::vector<SearchEdgeRef>& out);
    void turnCost(TurnResult& out, std::uint32_t fromSlot, std::uint32_t nodeId, std::uint32_t toSlot);
    // False when the edge is forbidden.
    bool applyEdgeRules(map::TGraphEdge& entry, std::uint32_t& cost);
    // False when the turn is forbidden.
    bool applyTurnRules(TurnResult& turn);
    void loadRuleList(std::uint32_t list, std::uint32_t& header);
    // The pairs of a rule list, loaded on first use: [first, end) of pairs().
    // A list beyond the graph file's throws MapFormatException.
    std::pair<std::uint32_t, std::uint32_t> ruleListPairs(std::uint32_t list);

    map::TGraph& source() const { return source_; }
    const map::RoutingProfile* profileRecord() const { return profileRecord_; }
    const EffectiveRoutingProfile& profile() const { return profile_; }
    const VehicleProfile& vehicle() const { return vehicle_; }
    std::uint32_t featureMask() const { return featureMask_; }
    const os::DateTime& time() const { return time_; }
    std::uint32_t costValue() const { return costValue_; }
    const std::vector<std::uint32_t>& ruleListHeaders() const { return ruleListHeaders_; }
    const std::vector<std::uint32_t>& costColumns() const { return costColumns_; }
    const std::vector<RulePair>& pairs() const { return pairs_; }

private:
    map::TGraph& source_;
    // The graph file's profile for the request's kind value and vehicle.
    const map::RoutingProfile* profileRecord_ = nullptr;
    // The current node of nodeEdges: its element id and its record.
    std::uint32_t currentElement_ = 0xFFFFFFFFu;
    map::TGraphNode currentNode_;
    // Filled while a group is expanded.
    std::vector<std::uint32_t> elementList_;
    std::vector<std::uint32_t> memberList_;
    std::vector<RulePair> pairs_;
    os::DateTime time_;
    std::uint32_t featureMask_ = 0;
    VehicleProfile vehicle_;
    EffectiveRoutingProfile profile_;
    // One header per rule list (condition group) of the graph: bits 8-23 the
    // first pair, byte 3 the pair count, 0 until loaded.
    std::vector<std::uint32_t> ruleListHeaders_;
    // The profile key position of the request's feature mask.
    std::uint32_t costValue_ = 0;
    // The cost column of each cost class for this request.
    std::vector<std::uint32_t> costColumns_;
};

}  // namespace routing::multimap
