/*
 * Turns a route request into the numbers that rules compare against, and works out what one stored
 * rule does to that vehicle. A context bundles the request's feature mask with a profile and
 * derives its option state and vehicle kind up front. evaluateRule then filters a rule by mask and
 * by test before it looks at the rule's type.
 */
#include "map/sections/RoutingRules.h"

#include "app/route/RouteOptions.h"

namespace map {

VehicleConditions VehicleConditions::of(const app::RouteOptions& params) {
    VehicleConditions conditions;
    // Rules test the measures in this order; the environmental zone class is
    // what the zone rules compare against their value.
    conditions.measures = {static_cast<std::uint32_t>(params.totalWeight),
                           static_cast<std::uint32_t>(params.axleWeight),
                           static_cast<std::uint32_t>(params.width),
                           static_cast<std::uint32_t>(params.height),
                           static_cast<std::uint32_t>(params.length)};
    conditions.countMeasure = static_cast<std::uint32_t>(params.environmentalZone);
    conditions.flags = params.loadFlags;
    conditions.permitLetters = params.permits;
    return conditions;
}

std::uint32_t vehicleKindOf(std::uint32_t mask) {
    for (std::uint32_t kind = 0; kind < 8; ++kind) {
        if ((mask >> kind) & 1u) return kind;
    }
    return 0;
}

ProfileContext::ProfileContext() : profile(defaultRoutingProfile()) {}

ProfileContext::ProfileContext(std::uint32_t requestMask, const RoutingProfile& routingProfile)
    : mask(requestMask),
      profile(routingProfile),
      optionState(((requestMask & kCombinationsWithoutOption0) != 0 ? 1 : 0) |
                  ((requestMask & optionCombinationMask(0)) != 0 ? 2 : 0)),
      vehicleKind(vehicleKindOf(requestMask)) {}

const RoutingProfile& defaultRoutingProfile() {
    // The local static is built on the first call and shared by later ones, so callers may keep
    // the reference.
    static const RoutingProfile profile = [] {
        RoutingProfile p;
        p.initForKind(31);
        return p;
    }();
    return profile;
}

namespace {

bool testHolds(const VehicleConditions& vehicle, const RoadRule& rule) {
    switch (rule.a) {
    case 0:
        return true;
    case 1:
    case 2:
        // The comparison is strict: with a measure of 10, a rule value of 9 holds and 10 does not.
        return rule.c < vehicle.measures[rule.a - 1];
    case 4:
    case 5:
    case 6:
        // Kind 3 has no measure, so from kind 4 on the index is two below the kind: 4 reads
        // measures[2], 6 reads measures[4].
        return rule.c < vehicle.measures[rule.a - 2];
    case 7:
    case 8:
    case 9:
    case 10:
        return ((vehicle.flags >> (rule.a - 7)) & 1u) != 0;
    default:
        return false;
    }
}

}  // namespace

RuleResult evaluateRule(const ProfileContext& context, std::uint32_t mask, const VehicleConditions& vehicle,
                        const RoadRule& rule) {
    RuleResult result;
    // Set ahead of the early return, so the caller gets the rule's mask even when the effect is
    // none.
    result.vehicleMask = rule.value;
    if ((rule.value & mask) == 0 || !testHolds(vehicle, rule)) return result;
    switch (rule.kind) {
    case 1:
        if (vehicle.countMeasure < rule.b) result.effect = kRuleRestrict;
        break;
    case 2:
        result.effect = kRuleProhibit;
        break;
    case 3:
        result.effect = kRuleRestrict;
        break;
    case 6:
        result.effect = kRulePenalty;
        break;
    case 9:
        if (context.profile.parameterA == 1) result.effect = kRuleNotice;
        if (context.profile.parameterA == 2) result.effect = kRuleRestrict;
        break;
    default:
        break;
    }
    return result;
}

}  // namespace map
