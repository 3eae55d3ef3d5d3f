/*
 * Decides what each stored road restriction means for one request. The constructor turns the route
 * options into a vehicle, a feature mask and a routing profile, and picks the cost column of each
 * cost class for the graph walk. A rule then passes through check: evaluateRule compares feature
 * masks, tests the condition against the vehicle and turns the action into a result code, and the
 * time window decides whether that code stands. The walk reads the outcome through the rule lists,
 * whose headers start at zero here and are filled on first use.
 */
#include "routing/multimap/globalsearch/RestrictionRules.h"

#include "map/MapExceptions.h"
#include "routing/graph/TGraphFile.h"

namespace routing::multimap {

void VehicleProfile::fromOptions(const app::RouteOptions& options, VehicleProfile& out) {
    out.totalWeight = options.totalWeight;
    out.axleWeight = options.axleWeight;
    out.length = options.length;
    out.width = options.width;
    out.height = options.height;
    out.environmentalZone = options.environmentalZone;
    // Taken over bit for bit, so the options' load flags must use the same bits as the constants
    // of VehicleProfile.
    out.goodsFlags = options.loadFlags;
    out.permits = options.permits;
}

// The arguments of word are byte offsets, four apart. Both limits are read as signed numbers, to
// be compared with the vehicle's signed values.
RestrictionRule RestrictionRule::fromItem(const map::ConditionItem& item) {
    RestrictionRule rule;
    rule.action = item.word(0);
    rule.conditionKind = item.word(4);
    rule.actionLimit = static_cast<std::int32_t>(item.word(8));
    rule.conditionLimit = static_cast<std::int32_t>(item.word(12));
    rule.featureMask = item.word(16);
    rule.timeWindows = item.word(20);
    return rule;
}

namespace {

// Limits are exceeded only from above: with a limit of 7500 a total weight of 7500 does not meet
// the condition, 7501 does. A measure left at 0 never exceeds a limit of zero or more.
bool ruleConditionHolds(const VehicleProfile& vehicle, const RestrictionRule& rule) {
    switch (rule.conditionKind) {
    case 0:
        return true;
    case 1:
        return vehicle.totalWeight > rule.conditionLimit;
    case 2:
        return vehicle.axleWeight > rule.conditionLimit;
    case 4:
        return vehicle.length > rule.conditionLimit;
    case 5:
        return vehicle.width > rule.conditionLimit;
    case 6:
        return vehicle.height > rule.conditionLimit;
    case 7:
        return (vehicle.goodsFlags & VehicleProfile::kHazardous) != 0;
    case 8:
        return (vehicle.goodsFlags & VehicleProfile::kExplosive) != 0;
    case 9:
        return (vehicle.goodsFlags & VehicleProfile::kHarmfulToWater) != 0;
    case 10:
        return (vehicle.goodsFlags & VehicleProfile::kNotLaden) != 0;
    default:
        // Kind 3 and the kinds above 10 never hold.
        return false;
    }
}

std::uint32_t ruleActionCode(const EffectiveRoutingProfile& profile, const VehicleProfile& vehicle,
                             const RestrictionRule& rule) {
    switch (rule.action) {
    case RestrictionRule::kActionZone:
        // The vehicle's zone must reach the limit to be exempt: with a limit of 3, zone 4 gives no
        // effect and zone 2 sets the flag.
        return vehicle.environmentalZone >= rule.actionLimit ? kRuleNone : kRuleSetsFlag;
    case RestrictionRule::kActionForbid:
        return kRuleForbidden;
    case RestrictionRule::kActionTimed:
        return kRuleSetsFlag;
    case RestrictionRule::kActionPenalty:
        return kRulePenalty;
    case RestrictionRule::kActionByMode:
        // The profile's mode decides here, not the rule's limit; modes other than 1 and 2 leave
        // the rule without effect.
        switch (profile.modeWord()) {
        case 1:
            return kRuleModeOne;
        case 2:
            return kRuleSetsFlag;
        default:
            return kRuleNone;
        }
    default:
        return kRuleNone;
    }
}

}  // namespace

std::uint64_t evaluateRule(const EffectiveRoutingProfile& profile, std::uint32_t featureMask,
                           const VehicleProfile& vehicle, const RestrictionRule& rule) {
    const std::uint64_t high = std::uint64_t{rule.featureMask} << 32;
    // One shared bit is enough for the rule to concern the request; a rule with an empty mask
    // never applies.
    if ((featureMask & rule.featureMask) == 0) return high | kRuleNone;
    if (!ruleConditionHolds(vehicle, rule)) return high | kRuleNone;
    return high | ruleActionCode(profile, vehicle, rule);
}

bool timeWindowOpen(const map::TGraph& source, std::uint32_t set, const os::DateTime& time) {
    // Comes before the check of the time, so a rule without time windows holds even when the
    // request's time is invalid.
    if (set == 0) return true;
    if (!time.isValid()) return false;
    std::uint32_t count = 0;
    const map::DateTimeRule* rules = nullptr;
    // Only a format error counts as a closed set; other exceptions pass on to the caller.
    try {
        rules = source.ruleList(set, count);
    } catch (const map::MapFormatException&) {
        return false;
    }
    // The list's own count bounds the walk: a list whose last rule is not
    // marked must not lead past its end.
    for (std::uint32_t i = 0; i < count; ++i)
        if (os::DateTime::matchesRule(rules[i], time, false, false)) return true;
    return false;
}

// Bit 10 + c stands for combination c of the four options, and option k is set in c when bit k of
// c is 1. Combination 5, options 0 and 2, is bit 15, which is found in the masks for k = 0 and k =
// 2 but not in the other two.
std::uint32_t restrictionOptionMask(std::uint32_t k) {
    switch (k) {
    case 0:
        return 0x2AAA800u;
    case 1:
        return 0x3333000u;
    case 2:
        return 0x3C3C000u;
    case 3:
        return 0x3FC0000u;
    default:
        return 0;
    }
}

RestrictionEvaluator::RestrictionEvaluator(map::TGraph& source, const app::RouteOptions& options)
    : source_(source), time_(options.time), featureMask_(vehicleFeatureMask(options)) {
    VehicleProfile::fromOptions(options, vehicle_);
    if (source_.isLoaded())
        profileRecord_ = source_.profile(static_cast<std::uint32_t>(options.optimization),
                                         static_cast<std::uint32_t>(options.vehicleClass));
    // Covers both a graph that is not loaded and one without a matching profile, so the record is
    // set before the effective profile is built from it.
    if (!profileRecord_) profileRecord_ = &defaultRoutingProfile(0);
    profile_ = EffectiveRoutingProfile::make(featureMask_, *profileRecord_);
    // Without a graph there are no headers or cost columns, and ruleListPairs then throws for
    // every list number.
    if (!source_.isLoaded()) return;
    const std::uint32_t lists = source_.conditionGroupCount();
    ruleListHeaders_.assign(lists, 0);
    pairs_.reserve(lists);
    // Must be found before the loop below, which uses it to choose each column.
    costValue_ = source_.findProfileKey(&featureMask_);
    const std::uint32_t classes = source_.costClassCount();
    costColumns_.reserve(classes);
    // Pushed in class order, because nodeEdges uses a node's cost class as the index.
    for (std::uint32_t c = 0; c < classes; ++c) costColumns_.push_back(source_.costColumn(c, costValue_));
}

RestrictionEvaluator::~RestrictionEvaluator() = default;

void RestrictionEvaluator::destroy(RestrictionEvaluator* evaluator) { delete evaluator; }

std::uint32_t RestrictionEvaluator::check(const RestrictionRule& rule, const os::DateTime& time) const {
    const auto code = static_cast<std::uint32_t>(evaluateRule(profile_, featureMask_, vehicle_, rule));
    if (timeWindowOpen(source_, rule.timeWindows, time)) return code;
    // The code worked out above is not used when the window is closed: a timed rule then clears
    // the flag even if its mask or condition does not fit the vehicle.
    return rule.action == RestrictionRule::kActionTimed ? kRuleClearsFlag : kRuleNone;
}

}  // namespace routing::multimap
