/*
 * Weighs road edges and turns for one routing request. The apply method stores the request's mask,
 * vehicle conditions, profile and time, and the other methods read that state, so results hold
 * only for the request applied last. An edge passes through evaluate, which first adjusts its
 * access mask and class words, then derives the cost from accessClass and travelTime, and last
 * lets time-dependent rules change it. Turns take a cost from the profile's table and then go
 * through rules of the same kind. A cost of -1 means impassable throughout, which is why other
 * costs are clamped to zero or more.
 */
#include "map/sections/RoutingProfileSection.h"

#include <algorithm>
#include <limits>

namespace map {

namespace {

// The position in this array is the route type number that profileFor passes to tableIndex, so the
// order matters as much as the bits.
constexpr std::uint32_t kRouteTypeBits[4] = {1u << 8, 1u << 9, 1u << 28, 1u << 29};
constexpr std::uint32_t kShortestBit = 1u << 9;
// Vehicle kinds 0 and 1 go on foot or by bicycle: length is their cost and
// most road restrictions do not hold for them.
constexpr std::uint32_t kSlowKinds = 3u;
constexpr std::uint32_t kBothDirections = EdgeRecord::kForward | EdgeRecord::kBackward;
constexpr std::uint32_t kCostlyCategory = 22;

// Reads the seven bits 16 to 22 of the first class word, so categories run from 0 to 127.
std::uint32_t category(std::uint32_t w) { return (w >> 16) & 0x7Fu; }

// a × b / c with a 64-bit product; a zero divisor counts as 1.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return a * b / (c == 0 ? 1 : c); }

// Negative results become 0 rather than staying negative, because -1 is reserved for edges and
// turns that may not be used.
std::int32_t clampCost(std::int64_t cost) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(cost, 0, std::numeric_limits<std::int32_t>::max()));
}

// Which of the graph's profiles serves mask: the first route type bit of
// the mask and its vehicle kind, asked of profile 0.
const RoutingProfile& profileFor(const RoadGraphData& data, std::uint32_t mask) {
    const RoutingProfiles* profiles = data.profiles();
    if (profiles == nullptr) return defaultRoutingProfile();
    std::int32_t routeType = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
        if ((mask & kRouteTypeBits[i]) != 0) {
            routeType = i;
            break;
        }
    }
    // Profile 0 decides how route type and vehicle kind map to an index. An index past the end of
    // the table falls back to profile 0.
    const std::uint32_t index =
        (*profiles)[0].tableIndex(routeType, static_cast<std::int32_t>(vehicleKindOf(mask)));
    return (*profiles)[index < profiles->size() ? index : 0];
}

}  // namespace

RoutingProfileState::RoutingProfileState(const RoadGraphData& data)
    : data_(&data), optionWord_(data.header().optionalValue), dateTime_(app::RouteOptions::localTime()) {}

// Without graph data, evaluate sees version 0 and turn conditions are skipped. Since lastMask_
// starts as mask, a first apply with that same mask reports a change only if the vehicle
// conditions differ.
RoutingProfileState::RoutingProfileState(std::uint32_t mask, const RoutingProfile& profile)
    : data_(nullptr),
      optionWord_(0),
      requestMask_(mask),
      vehicleKind_(vehicleKindOf(mask)),
      active_(mask, profile),
      lastMask_(mask),
      dateTime_(app::RouteOptions::localTime()) {}

bool RoutingProfileState::rulesByClass() const {
    return data_ != nullptr && data_->header().version >= 29 && data_->header().hasClassEntries;
}

bool RoutingProfileState::apply(const app::RouteOptions& params) {
    const std::uint32_t mask = params.featureMask();
    requestMask_ = mask;
    vehicleKind_ = vehicleKindOf(mask);
    conditions_ = VehicleConditions::of(params);
    // Without a graph there is nothing to choose from, so the profile given at construction is
    // kept and only the mask is renewed.
    active_ = ProfileContext(mask, data_ != nullptr ? profileFor(*data_, mask) : active_.profile);

    profileIndex_ = 0;
    if (data_ != nullptr && data_->header().version >= 29) {
        const std::vector<std::uint32_t>& masks = data_->classMasks();
        // The binary search needs the graph's masks in ascending order. A mask that is not listed
        // leaves the index at 0, the same value as the first listed mask.
        const auto found = std::lower_bound(masks.begin(), masks.end(), mask);
        if (found != masks.end() && *found == mask)
            profileIndex_ = static_cast<std::uint32_t>(found - masks.begin());
    }

    bool changed = false;
    if (mask != lastMask_) {
        lastMask_ = mask;
        changed = true;
    }
    if (!(conditions_ == lastConditions_)) {
        lastConditions_ = conditions_;
        changed = true;
    }
    // The time is stored but does not count as a change: rules are tested against dateTime_ when
    // an edge or turn is evaluated.
    dateTime_ = params.time;
    return changed;
}

// The tests run from the strongest obstacle to the weakest and the first hit decides. A road both
// closed to the vehicle and restricted therefore gives kAccessNoVehicle, not kAccessRestricted.
std::uint32_t RoutingProfileState::accessClass(std::uint32_t accessMask,
                                               const std::array<std::uint32_t, 4>& classWords) const {
    const std::uint32_t mask = requestMask_;
    for (const std::uint32_t bit : kRouteTypeBits) {
        if ((mask & bit) != 0 && (accessMask & bit) == 0) return kAccessProhibited;
    }
    const std::uint32_t w = classWords[0];
    // With an empty class word the access mask alone decides, and it must hold all the request's
    // bits. A request with bits 2, 8 and 10 is refused by a road that has only 2 and 8.
    if (w == 0) return (accessMask & mask) == mask ? kAccessOpen : kAccessProhibited;

    if (category(w) == kCostlyCategory && (mask & kSlowKinds) == 0) return kAccessProhibited;
    // Newer profiles say by class value C in which option states (without
    // and with option 0) a road may be used at all.
    const std::uint32_t classValueC = (w >> 23) & 3u;
    if (active_.profile.kindWord >= 26 &&
        (classValueC & static_cast<std::uint32_t>(active_.optionState)) == 0) {
        return kAccessProhibited;
    }
    if ((mask & 0xFFu & ~accessMask) != 0) return kAccessNoVehicle;
    if ((w & kRestrictedBit) != 0) return kAccessRestricted;
    // An option counts only if the request asks for it, and the road is penalised when it serves
    // no combination containing that option.
    for (std::uint32_t option = 0; option < 4; ++option) {
        const std::uint32_t combinations = optionCombinationMask(option);
        if ((mask & combinations) != 0 && (accessMask & combinations) == 0) return kAccessOptionPenalty;
    }
    return kAccessOpen;
}

std::int32_t RoutingProfileState::travelTime(std::uint32_t length, std::uint32_t w, std::uint32_t c1) const {
    if ((requestMask_ & kSlowKinds) != 0) return clampCost(length);
    const RoutingProfile& profile = active_.profile;
    // Bits 0 to 2 pick a speed within a group of eight and bits 28 and 29 pick the group. Low bits
    // 3 with group 1 give entry 11.
    const std::int64_t speed = profile.speeds[(w & 7u) + 8 * ((w >> 28) & 3u)];

    std::uint32_t j = (w >> 3) & 7u;
    // Each vehicle kind has three bits here, holding the factor index plus one so that 0 can mean
    // no own value. For kind 2, a field of 5 in bits 6 to 8 selects index 4.
    const std::uint32_t perVehicle = ((c1 & 0xFFFFFFu) >> (3 * vehicleKind_)) & 7u;
    if (profile.recordVersion >= 3 && perVehicle != 0) j = perVehicle - 1;

    std::int64_t time;
    if (profile.recordVersion >= 2) {
        const std::int64_t factor = (w & (1u << 27)) != 0 ? profile.tableH[j] : profile.tableI[j];
        // Length 1000 with factor 8 and speed 60 gives 1000 × 576 / 480 = 1200.
        time = mulDiv(length, 576, factor * speed);
    } else {
        // The division by tableG truncates before the speed is applied. Length 1000 with F 192 and
        // G 10 gives 19200, and at speed 60 that becomes 19200 × 36 / 600 = 1152.
        const std::int64_t t = mulDiv(length, profile.tableF[j], profile.tableG[j]);
        time = mulDiv(t, 36, speed * 10);
    }
    // A stored speed or factor below zero must not make a road pay for
    // being used; every road takes some time.
    return clampCost(std::max<std::int64_t>(time, 1));
}

std::int32_t RoutingProfileState::edgeCost(std::uint32_t length, std::uint32_t accessMask,
                                           const std::array<std::uint32_t, 4>& classWords) const {
    const std::uint32_t access = accessClass(accessMask, classWords);
    if (access == kAccessProhibited) return -1;
    const std::uint32_t w = classWords[0];
    // The shortest route swaps only the base. The penalties below still apply, so a restricted
    // road of length 1000 with parameter E at 70 costs 70000.
    const std::int64_t base =
        (requestMask_ & kShortestBit) != 0 ? std::int64_t{length} : travelTime(length, w, classWords[1]);
    const RoutingProfile& profile = active_.profile;
    switch (access) {
    case kAccessOptionPenalty: {
        const std::uint32_t c = category(w);
        // These two categories pay a fixed surcharge when the request avoids option 3, whatever
        // their length. With another option avoided they are multiplied like other roads.
        if ((c == 26 || c == 27) && (requestMask_ & optionCombinationMask(3)) != 0) {
            return clampCost(base + profile.parameterC);
        }
        return clampCost(base * profile.parameterB);
    }
    case kAccessNoVehicle:
        return clampCost(base * profile.parameterD);
    case kAccessRestricted:
        return clampCost(base * profile.parameterE);
    default:
        return clampCost(base);
    }
}

// Changes the record in place. The adjustments to the mask and class words must come before
// edgeCost, which reads them, and the rules after it, because a penalty is added to the finished
// cost.
void RoutingProfileState::evaluate(MapGraphSection& section, EdgeRecord& edge) {
    const std::uint32_t version = data_ != nullptr ? data_->header().version : 0u;
    if (edge.isNewerComposite()) {
        if (version >= 29) applyRules(section, edge);
        return;
    }
    std::uint32_t& w = edge.classWords[0];
    if (edge.isOlderComposite()) {
        if (accessClass(edge.accessMask, edge.classWords) == kAccessProhibited) {
            edge.cost = -1;
            edge.flags &= ~kBothDirections;
        }
        if (edge.cost == -1) edge.flags &= ~kBothDirections;
        return;
    }

    const std::uint32_t vehicleBit = 1u << vehicleKind_;
    if (((edge.classWords[1] >> 24) & vehicleBit) != 0) w |= kRestrictedBit;
    if ((w & kNoExemptionBit) == 0 && (edge.classWords[2] & 0xFFu & vehicleBit) != 0) {
        // For a vehicle the class exempts, the road keeps the other options
        // it serves but no longer counts as one that option 0 may take.
        std::uint32_t options = 0;
        // Bit 10 + c of the access mask stands for option combination c, and the loop merges the
        // options of all combinations present.
        for (std::uint32_t c = 0; c < 16; ++c) {
            if ((edge.accessMask >> (10 + c)) & 1u) options |= c;
        }
        options &= ~1u;
        // Replaces the whole field in bits 10 to 25 with a single combination. If the merged
        // options were 15, removing option 0 leaves 14, so only bit 24 is set.
        edge.accessMask = (edge.accessMask & 0xFC0003FFu) | (1u << (10 + options));
    }
    if ((optionWord_ & (1u << 9)) != 0) {
        w |= 1u << 31;
        edge.accessMask |= 1u << 9;
    }
    // Must follow the per-vehicle restriction above, or a bit set there would survive for slow
    // kinds. Opening both directions here also lifts one-way limits for them.
    if ((requestMask_ & kSlowKinds) != 0) {
        w &= ~kRestrictedBit;
        if (category(w) == 12) w &= ~(0x7Fu << 16);
        edge.flags |= kBothDirections;
    }
    edge.cost = edgeCost(edge.length(), edge.accessMask, edge.classWords);
    if ((edge.flags & EdgeRecord::kConditional) != 0 && version >= 27) applyRules(section, edge);
    // Runs after the rules so that an impassable cost and closed directions agree. The reverse
    // does not hold: a rule can close both directions and leave a positive cost, so callers need
    // to look at the flags too.
    if (edge.cost == -1) edge.flags &= ~kBothDirections;
}

// Finds the rules in one of two places: a shared group, numbered by bits 8 to 23 of the third
// class word, or the edge's own details.
void RoutingProfileState::applyRules(MapGraphSection& section, EdgeRecord& edge) {
    if (!conditionsEnabled) return;
    if (rulesByClass()) {
        std::uint32_t count = 0;
        const ClassEntry* first =
            section.classEntry(vehicleKind_, (edge.classWords[2] >> 8) & 0xFFFFu, count);
        if (first != nullptr) applyRules(section, std::span<const RoadRule>(first, count), edge);
        return;
    }
    if ((requestMask_ & kSlowKinds) != 0) return;
    const std::uint64_t offset = section.edgeGeometryOffset(edge);
    if (offset == 0) return;
    // The buffer is a member reused from edge to edge, so the entries passed on below last only
    // until the next read into it.
    section.readEdgeDetails(offset, details_, 4);
    applyRules(section, details_.classEntries, edge);
}

void RoutingProfileState::applyRules(MapGraphSection& section, std::span<const RoadRule> rules,
                                     EdgeRecord& edge) {
    if (!conditionsEnabled) return;
    for (const RoadRule& rule : rules) {
        const RuleResult result = evaluateRule(active_, requestMask_, conditions_, rule);
        // Rules without effect on this request are dropped before the time test. Otherwise a kind
        // 3 rule meant for another vehicle could clear the restriction further down.
        if (result.effect == kNoEffect) continue;
        if (!section.conditionGroupMatches(rule.extra, dateTime_)) {
            // Outside its hours, a kind 3 rule also removes a restriction that the road already
            // carried.
            if (rule.kind == 3) edge.classWords[0] &= ~kRestrictedBit;
            continue;
        }
        if (rule.kind == 9) {
            const std::vector<ConditionRecord>& records = section.conditionRecords();
            // Holding one of the record's permit letters lifts the rule. If the record index is
            // out of range, no permit can match and the rule applies.
            if (rule.b < records.size() && conditions_.permitLetters.findAnyOf(records[rule.b].text) >= 0)
                continue;
        }
        switch (result.effect) {
        case kRuleProhibit:
            edge.flags &= ~kBothDirections;
            break;
        case kRuleRestrict:
            edge.classWords[0] |= kRestrictedBit;
            break;
        case kRulePenalty:
            if (edge.cost != -1 && !edge.isNewerComposite()) {
                // A rule value of 5 adds 4800, taking a cost of 50 to 4850. Adding to -1 would
                // make a closed edge look usable, hence the test above.
                edge.cost = clampCost(std::int64_t{edge.cost} + std::int64_t{rule.b} * 960);
            }
            break;
        default:
            break;
        }
        if ((edge.flags & kBothDirections) == 0) return;
    }
}

std::int32_t RoutingProfileState::profileTurnCost(std::uint32_t code) const {
    const auto& costs = active_.profile.turnCosts;
    return code < costs.size() ? costs[code] : 0;
}

// The low byte of turn.x is the turn code and the bits above it number the rule group. Only
// prohibitions and penalties act on turns; other effects are passed over.
void RoutingProfileState::applyTurnConditions(MapGraphSection& section, os::Point3& turn) {
    if (!conditionsEnabled || data_ == nullptr || data_->header().version <= 30) return;
    std::uint32_t count = 0;
    const ClassEntry* first =
        section.classEntry(vehicleKind_, static_cast<std::uint32_t>(turn.x) >> 8, count);
    if (first == nullptr) return;
    for (const RoadRule& rule : std::span<const RoadRule>(first, count)) {
        const RuleResult result = evaluateRule(active_, requestMask_, conditions_, rule);
        if (result.effect == kNoEffect || !section.conditionGroupMatches(rule.extra, dateTime_)) continue;
        if (result.effect == kRuleProhibit) {
            // The whole turn is replaced, so its group number is lost along with its cost, and the
            // remaining rules are not looked at.
            turn = os::Point3{4, 0, -1};
            return;
        }
        if (result.effect == kRulePenalty && turn.z != -1) {
            // A rule value of 5 adds 80, so a turn costing 80 becomes 160.
            turn.z = clampCost(std::int64_t{turn.z} + 16 * std::int64_t{rule.b});
        }
    }
}

void RoutingProfileState::evaluateTurn(MapGraphSection& section, os::Point3& turn) {
    const std::int32_t cost = profileTurnCost(static_cast<std::uint8_t>(turn.x));
    // On foot or by bicycle, and on the shortest route, turns cost nothing;
    // a turn the profile forbids stays forbidden on the shortest route.
    if ((requestMask_ & kSlowKinds) != 0 || ((requestMask_ & kShortestBit) != 0 && cost != -1)) {
        turn.z = 0;
    } else {
        turn.z = cost;
    }
    // Conditions come after the cost is set to zero, so a rule's penalty or prohibition still
    // counts on foot or on the shortest route.
    applyTurnConditions(section, turn);
}

// The cast to unsigned keeps a negative code from filling the upper bits, so the group number is
// 0. Unlike evaluateTurn, this does not waive the cost for slow vehicles or the shortest route.
std::int32_t RoutingProfileState::profileValue(MapGraphSection& section, std::int8_t turnCode) {
    os::Point3 turn{static_cast<std::uint8_t>(turnCode), 0,
                    profileTurnCost(static_cast<std::uint8_t>(turnCode))};
    applyTurnConditions(section, turn);
    return turn.z;
}

std::uint32_t RoutingProfileState::outgoingEdges(MapGraphSection& section, const NodeRecord& node,
                                                 std::vector<EdgeRecord>& out) {
    summaries_.clear();
    section.readEdgeRange(node.firstOutgoing, node.outgoingEnd, summaries_);
    const std::size_t count = std::min<std::size_t>(node.outgoingCount(), summaries_.size());
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        // Tests the summary first, which spares decoding edges that are closed anyway. Rules are
        // applied only in readEdge, so an appended edge can still have both directions closed.
        if (accessClass(summaries_[i].accessMask, summaries_[i].classWords) == kAccessProhibited) continue;
        out.emplace_back();
        section.readEdge(node.firstOutgoing + static_cast<std::uint32_t>(i), out.back());
    }
    return static_cast<std::uint32_t>(out.size());
}

}  // namespace map
