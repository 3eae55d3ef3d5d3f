// How a routing request meets the rules a road graph stores: the vehicle's
// conditions taken from the request, the profile a request is weighed with,
// and the evaluation of one conditional rule against both.
#pragma once

#include <array>
#include <cstdint>

#include "base/text/String.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoutingProfile.h"

namespace app {
class RouteOptions;
}

namespace map {

// What rules test of a vehicle.  The cleared record is all zero and has no
// permits.
struct VehicleConditions {
    std::array<std::uint32_t, 5> measures{};
    std::uint32_t countMeasure = 0;
    // Bits 0-3 are tested by rules.
    std::uint32_t flags = 0;
    os::String permitLetters;

    static VehicleConditions of(const app::RouteOptions& params);
    friend bool operator==(const VehicleConditions& a, const VehicleConditions& b) {
        return a.measures == b.measures && a.countMeasure == b.countMeasure && a.flags == b.flags &&
               a.permitLetters == b.permitLetters;
    }
};

// The OR of the feature mask bits 10 + c of the option combinations c that
// include option (0-3).
constexpr std::uint32_t optionCombinationMask(std::uint32_t option) {
    std::uint32_t mask = 0;
    for (std::uint32_t c = 0; c < 16; ++c) {
        if ((c >> option) & 1u) mask |= 1u << (10 + c);
    }
    return mask;
}

// The combinations without option 0.
inline constexpr std::uint32_t kCombinationsWithoutOption0 = 0x01555400u;
static_assert((optionCombinationMask(0) | kCombinationsWithoutOption0) == 0x03FFFC00u);
static_assert((optionCombinationMask(0) & kCombinationsWithoutOption0) == 0);

// The profile a request is weighed with: its feature mask and the graph's
// profile for it.
struct ProfileContext {
    ProfileContext();
    ProfileContext(std::uint32_t requestMask, const RoutingProfile& routingProfile);

    std::uint32_t mask = 0;
    RoutingProfile profile;
    // 1 when the mask has an option combination without option 0, plus 2
    // when it has one with option 0; -1 before any request.
    std::int32_t optionState = -1;
    // The lowest vehicle bit of the mask, 0 when it has none.
    std::uint32_t vehicleKind = 0;
};

// The lowest set bit among bits 0-7 of mask, 0 when none is set.
std::uint32_t vehicleKindOf(std::uint32_t mask);

// The profile used before a request says otherwise: the built-in values of
// kind word 31, record version 4.
const RoutingProfile& defaultRoutingProfile();

// A rule, as class entries store it: kind = the rule's type, a = its test
// kind, b = its value, c = the value tested, value = the vehicle mask,
// extra = its condition group (0: always).
using RoadRule = ClassEntry;

// What a rule does to an edge or a turn.
enum RuleEffect : std::uint32_t {
    kNoEffect = 0,
    kRuleNotice = 1,    // nothing beyond being met
    kRuleRestrict = 3,  // the road becomes restricted
    kRuleProhibit = 5,  // the road or turn becomes impassable
    kRulePenalty = 6,   // the rule's value adds to the cost
};

struct RuleResult {
    std::uint32_t effect = kNoEffect;
    std::uint32_t vehicleMask = 0;
};

// A rule whose vehicle mask shares no bit with mask, or whose test fails,
// has no effect.  Tests: kind 0 always holds; kinds 1, 2, 4, 5 and 6 hold
// when the tested value is below the first to fifth vehicle measure; kinds
// 7 to 10 when bit 0 to 3 of the condition flags is set; any other kind
// fails.  Effects by type: 1 restricts when the count measure is below the
// rule's value, 2 prohibits, 3 restricts, 6 is a penalty, 9 is a notice or
// restricts as the profile's parameter A is 1 or 2.
RuleResult evaluateRule(const ProfileContext& context, std::uint32_t mask, const VehicleConditions& vehicle,
                        const RoadRule& rule);

}  // namespace map
