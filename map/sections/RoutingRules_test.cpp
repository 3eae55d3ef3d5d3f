/*
 * Checks the option masks, the context derived from a request mask, the evaluation of single rules
 * and the copying of request fields into vehicle conditions. The rule and context tests are tables
 * of cases run through one loop, and a failure prints the case's label or mask.
 */
#include "map/sections/RoutingRules.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/route/RouteOptions.h"

namespace map {
namespace {

constexpr std::uint32_t bit(int n) { return 1u << n; }

TEST(RoutingRulesTest, OptionCombinationMasksHoldTheCombinationsOfTheirOption) {
    // Combination c sits at bit 10 + c. Option 0 is in the odd combinations, hence every second
    // bit from 11; option 1 is in 2, 3, 6, 7 and so on, hence pairs of bits from 12.
    EXPECT_EQ(optionCombinationMask(0), 0x02AAA800u);  // bits 11, 13, ..., 25
    EXPECT_EQ(optionCombinationMask(1), 0x03333000u);
    EXPECT_EQ(optionCombinationMask(3), 0x03FC0000u);  // bits 18 to 25
    for (std::uint32_t option = 0; option < 4; ++option) {
        const std::uint32_t mask = optionCombinationMask(option);
        // Each option is in half of the 16 combinations.
        EXPECT_EQ(__builtin_popcount(mask), 8) << option;
        for (std::uint32_t c = 0; c < 16; ++c) {
            EXPECT_EQ(((mask >> (10 + c)) & 1u) != 0, ((c >> option) & 1u) != 0) << option << " " << c;
        }
    }
}

// The option state says whether the request's combination has option 0;
// the vehicle kind is the lowest vehicle bit.
TEST(RoutingRulesTest, AContextTakesOptionStateAndVehicleKindFromTheMask) {
    // The fourth case sets bits 10 and 11, which are combination 0 without option 0 and
    // combination 1 with it, so the state is 1 + 2 = 3; of vehicle bits 3 and 6 the lower wins.
    // Bit 8 alone is neither a vehicle nor a combination, so both results are 0.
    const struct Case {
        std::uint32_t mask;
        std::int32_t optionState;
        std::uint32_t vehicleKind;
    } cases[] = {
        {app::RouteOptions::featureMask(2, 0, 0, 0, 0, 0), 1, 2},
        {app::RouteOptions::featureMask(5, 1, 1, 0, 1, 0), 2, 5},
        {app::RouteOptions::featureMask(40, 0, 0, 1, 0, 0), 1, 0},
        {bit(3) | bit(6) | bit(10) | bit(11), 3, 3},
        {bit(8), 0, 0},
    };
    for (const Case& c : cases) {
        const ProfileContext context(c.mask, defaultRoutingProfile());
        EXPECT_EQ(context.mask, c.mask);
        EXPECT_EQ(context.optionState, c.optionState) << std::hex << c.mask;
        EXPECT_EQ(context.vehicleKind, c.vehicleKind) << std::hex << c.mask;
    }
    // Without a request the state is -1, which differs from the 0 of a mask that has no
    // combination bits.
    const ProfileContext before;
    EXPECT_EQ(before.optionState, -1);
    EXPECT_EQ(before.profile.kindWord, 31);
    EXPECT_EQ(before.profile.recordVersion, 4);
}

// Rule words: kind = type, a = test kind, b = rule value, c = tested value,
// value = vehicle mask, extra = condition group.
TEST(RoutingRulesTest, ARuleActsOnlyForItsVehiclesAndWhenItsTestHolds) {
    VehicleConditions vehicle;
    // Five different measures, so a test kind that read the wrong one would give another result at
    // the limits used below.
    vehicle.measures = {10, 20, 30, 40, 50};
    vehicle.countMeasure = 3;
    // Bits 0 and 2 are set, so test kinds 7 and 9 hold while 8 and 10 fail.
    vehicle.flags = 0b0101;
    const std::uint32_t mask = bit(2) | bit(8) | bit(10);
    // The three profiles differ in parameterA alone, which only rules of type 9 look at.
    RoutingProfile profileA0 = defaultRoutingProfile();
    profileA0.parameterA = 0;
    RoutingProfile profileA1 = profileA0;
    profileA1.parameterA = 1;
    RoutingProfile profileA2 = profileA0;
    profileA2.parameterA = 2;

    const struct Case {
        const char* what;
        const RoutingProfile* profile;
        RoadRule rule;
        std::uint32_t effect;
    } cases[] = {
        {"other vehicles", &profileA0, {2, 0, 0, 0, bit(3), 0}, kNoEffect},
        {"a mask bit beyond the vehicle", &profileA0, {2, 0, 0, 0, bit(8), 0}, kRuleProhibit},
        {"always", &profileA0, {2, 0, 0, 0, bit(2), 0}, kRuleProhibit},
        {"below measure 1", &profileA0, {2, 1, 0, 9, bit(2), 0}, kRuleProhibit},
        {"not below measure 1", &profileA0, {2, 1, 0, 10, bit(2), 0}, kNoEffect},
        {"below measure 2", &profileA0, {2, 2, 0, 19, bit(2), 0}, kRuleProhibit},
        {"kind 3 fails", &profileA0, {2, 3, 0, 0, bit(2), 0}, kNoEffect},
        {"below measure 3", &profileA0, {2, 4, 0, 29, bit(2), 0}, kRuleProhibit},
        {"not below measure 3", &profileA0, {2, 4, 0, 30, bit(2), 0}, kNoEffect},
        {"below measure 4", &profileA0, {2, 5, 0, 39, bit(2), 0}, kRuleProhibit},
        {"below measure 5", &profileA0, {2, 6, 0, 49, bit(2), 0}, kRuleProhibit},
        {"not below measure 5", &profileA0, {2, 6, 0, 50, bit(2), 0}, kNoEffect},
        {"flag 0", &profileA0, {3, 7, 0, 0, bit(2), 0}, kRuleRestrict},
        {"flag 1 clear", &profileA0, {3, 8, 0, 0, bit(2), 0}, kNoEffect},
        {"flag 2", &profileA0, {3, 9, 0, 0, bit(2), 0}, kRuleRestrict},
        {"flag 3 clear", &profileA0, {3, 10, 0, 0, bit(2), 0}, kNoEffect},
        {"unknown test", &profileA0, {3, 11, 0, 0, bit(2), 0}, kNoEffect},
        {"count below the value", &profileA0, {1, 0, 4, 0, bit(2), 0}, kRuleRestrict},
        {"count not below", &profileA0, {1, 0, 3, 0, bit(2), 0}, kNoEffect},
        {"penalty", &profileA0, {6, 0, 7, 0, bit(2), 0}, kRulePenalty},
        {"permit, A = 0", &profileA0, {9, 0, 0, 0, bit(2), 0}, kNoEffect},
        {"permit, A = 1", &profileA1, {9, 0, 0, 0, bit(2), 0}, kRuleNotice},
        {"permit, A = 2", &profileA2, {9, 0, 0, 0, bit(2), 0}, kRuleRestrict},
        {"type 4", &profileA0, {4, 0, 0, 0, bit(2), 0}, kNoEffect},
        {"type 7", &profileA0, {7, 0, 0, 0, bit(2), 0}, kNoEffect},
    };
    for (const Case& c : cases) {
        const ProfileContext context(mask, *c.profile);
        const RuleResult result = evaluateRule(context, mask, vehicle, c.rule);
        EXPECT_EQ(result.effect, c.effect) << c.what;
        // The mask is expected back in every case, including those without effect.
        EXPECT_EQ(result.vehicleMask, c.rule.value) << c.what;
    }
}

TEST(RoutingRulesTest, ConditionsComeFromTheRequestAndCompareWhole) {
    // Distinct values in each field make a swapped pair of measures show up.
    app::RouteOptions params;
    params.totalWeight = 1;
    params.axleWeight = 2;
    params.width = 3;
    params.height = 4;
    params.length = 5;
    params.environmentalZone = 6;
    params.loadFlags = 7;
    params.permits = os::String(u"BC");
    const VehicleConditions conditions = VehicleConditions::of(params);
    EXPECT_EQ(conditions.measures, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(conditions.countMeasure, 6u);
    EXPECT_EQ(conditions.flags, 7u);
    EXPECT_EQ(conditions.permitLetters, os::String(u"BC"));

    // Equality covers the permits as well as the numbers; each change below starts from an equal
    // copy and alters one field, so that field alone must break it.
    EXPECT_FALSE(conditions == VehicleConditions{});
    VehicleConditions other = conditions;
    EXPECT_TRUE(other == conditions);
    other.permitLetters = os::String(u"B");
    EXPECT_FALSE(other == conditions);
    other = conditions;
    other.measures[4] = 0;
    EXPECT_FALSE(other == conditions);
    other = conditions;
    other.flags = 0;
    EXPECT_FALSE(other == conditions);
}

}  // namespace
}  // namespace map
