/*
 * Checks how restriction rules turn a vehicle, a profile and a set of feature bits into a result
 * code, first on hand-built rules and then on tables read back from a small routing graph. The
 * first group calls evaluateRule directly. The second writes one graph description to bytes, reads
 * its header back in a fixture and puts timeWindowOpen or a RestrictionEvaluator on top. The
 * numbers expected there hang on the positions of entries in that description, so inserting or
 * reordering a list, key or profile shifts the answers.
 */
#include "routing/multimap/globalsearch/RestrictionRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "map/testing/TestMap.h"
#include "mapwriter/RoutingGraphFileWriter.h"
#include "routing/graph/TGraphFile.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;

// The mode travels in parameterA, which decides the code of an action-9 rule: 1 gives 1, 2 gives
// 3, and 0 or 3 give 0.
EffectiveRoutingProfile profileWithMode(std::int32_t mode) {
    map::RoutingProfile record;
    record.parameterA = mode;
    return EffectiveRoutingProfile::make(0xFFFFFFFFu, record);
}

// The default mask 0x4 shares its bit with the features the direct tests pass and with bit 2 of
// kRulesFeatureMask, so a rule applies unless a test asks for another mask.
RestrictionRule ruleOf(std::uint32_t action, std::uint32_t kind, std::int32_t actionLimit,
                       std::int32_t conditionLimit, std::uint32_t mask = 0x4) {
    RestrictionRule rule;
    rule.action = action;
    rule.conditionKind = kind;
    rule.actionLimit = actionLimit;
    rule.conditionLimit = conditionLimit;
    rule.featureMask = mask;
    return rule;
}

// The cast drops the upper 32 bits, where evaluateRule returns the rule's feature mask.
std::uint32_t codeOf(std::uint64_t result) { return static_cast<std::uint32_t>(result); }

// Each rule has action 2, which answers 5 when its condition holds, so 5 reads as true and 0 as
// false. The limit -1 gives 5 only under a signed comparison: as an unsigned number it would be
// far above 7500.
TEST(RestrictionRules, ConditionsCompareTheVehicleStrictlyAboveTheLimit) {
    VehicleProfile vehicle;
    // The five values all differ. A limit pair such as 1100 and 1099 is met only by a field
    // holding exactly 1100, so a kind that read the wrong field would fail one of the two.
    vehicle.totalWeight = 7500;
    vehicle.axleWeight = 1100;
    vehicle.length = 1200;
    vehicle.width = 250;
    vehicle.height = 400;
    const struct {
        std::uint32_t kind;
        std::int32_t limit;
        std::uint32_t code;
    } cases[] = {
        {0, 0, 5},                              // always
        {1, 7500, 0},     {1, 7499, 5},         // total weight
        {2, 1100, 0},     {2, 1099, 5},         // axle weight
        {4, 1200, 0},     {4, 1199, 5},         // length
        {5, 250, 0},      {5, 249, 5},          // width
        {6, 400, 0},      {6, 399, 5},          // height
        {1, -1, 5},       {1, 0x7FFFFFFF, 0},   // signed limits
        {3, -1000000, 0},                       // kind 3 never holds
        {11, 0, 0},       {0xFFFFFFFFu, 0, 0},  // nor do unknown kinds
    };
    for (const auto& c : cases) {
        const std::uint64_t r = evaluateRule(profileWithMode(0), 0x4, vehicle, ruleOf(2, c.kind, 0, c.limit));
        EXPECT_EQ(codeOf(r), c.code) << "kind " << c.kind << " limit " << c.limit;
    }
}

TEST(RestrictionRules, GoodsConditionsTestTheirFlag) {
    const struct {
        std::uint32_t kind;
        std::uint32_t flag;
    } cases[] = {{7, VehicleProfile::kHazardous},
                 {8, VehicleProfile::kExplosive},
                 {9, VehicleProfile::kHarmfulToWater},
                 {10, VehicleProfile::kNotLaden}};
    for (const auto& c : cases) {
        VehicleProfile vehicle;
        // The other low bits are set and the tested one is clear, so a condition that looked at
        // any goods flag instead of its own would answer 5 here.
        vehicle.goodsFlags = 0xF & ~c.flag;
        EXPECT_EQ(codeOf(evaluateRule(profileWithMode(0), 0x4, vehicle, ruleOf(2, c.kind, 0, 0))), 0u)
            << c.kind;
        vehicle.goodsFlags = c.flag;
        EXPECT_EQ(codeOf(evaluateRule(profileWithMode(0), 0x4, vehicle, ruleOf(2, c.kind, 0, 0))), 5u)
            << c.kind;
    }
}

TEST(RestrictionRules, ActionsGiveTheirCodes) {
    const struct {
        const char* what;
        std::uint32_t action;
        std::int32_t zone;
        std::int32_t mode;
        std::uint32_t code;
    } cases[] = {
        {"zone value at the limit", 1, 12, 0, 0},
        {"zone value above it", 1, 13, 0, 0},
        {"zone value below it", 1, 11, 0, 3},
        {"forbidden", 2, 0, 0, 5},
        {"timed", 3, 0, 0, 3},
        {"penalty", 6, 0, 0, 6},
        {"by mode 1", 9, 0, 1, 1},
        {"by mode 2", 9, 0, 2, 3},
        {"by mode 0", 9, 0, 0, 0},
        {"by mode 3", 9, 0, 3, 0},
        {"action 0", 0, 0, 1, 0},
        {"action 4", 4, 0, 1, 0},
        {"action 5", 5, 0, 1, 0},
        {"action 7", 7, 0, 1, 0},
        {"action 8", 8, 0, 1, 0},
        {"action 10", 10, 0, 1, 0},
    };
    // Condition kind 0 always holds, which leaves the code to the action. Action 1 compares the
    // zone with the action limit 12, and only a zone below it gives 3. The actions expected to
    // give nothing run with mode 1, so one that was handled like action 9 would show up as 1.
    for (const auto& c : cases) {
        VehicleProfile vehicle;
        vehicle.environmentalZone = c.zone;
        const std::uint64_t r =
            evaluateRule(profileWithMode(c.mode), 0x4, vehicle, ruleOf(c.action, 0, 12, 0));
        EXPECT_EQ(codeOf(r), c.code) << c.what;
    }
}

TEST(RestrictionRules, ARuleForOtherFeaturesGivesNothingAndCarriesItsMask) {
    VehicleProfile vehicle;
    vehicle.totalWeight = 100000;
    // The set-up lets each of these actions give a code other than 0: the weight is above the
    // limit 0, mode 1 makes action 9 give 1, and action 1 relies on the untouched environmental
    // zone being below 12.
    for (std::uint32_t action : {1u, 2u, 3u, 6u, 9u}) {
        const RestrictionRule rule = ruleOf(action, 1, 12, 0, 0x00F0'0000u);
        // 0x000FFFFF and the rule's 0x00F00000 have no bit in common, so the code is 0 although
        // the condition holds. One shared bit, as in 0x00100000 below, is enough for the rule to
        // apply.
        const std::uint64_t other = evaluateRule(profileWithMode(1), 0x000F'FFFFu, vehicle, rule);
        EXPECT_EQ(codeOf(other), 0u) << action;
        EXPECT_EQ(other >> 32, 0x00F0'0000u);
        const std::uint64_t shared = evaluateRule(profileWithMode(1), 0x0010'0000u, vehicle, rule);
        EXPECT_NE(codeOf(shared), 0u) << action;
        EXPECT_EQ(shared >> 32, 0x00F0'0000u);
    }
}

// Bit 10 + n stands for the option combination n, from 0 to 15. For option 0 the odd n count, bits
// 11, 13 and on to 25, which is 0x2AAA800; for option 3 it is n from 8 to 15, bits 18 to 25, which
// is 0x3FC0000.
TEST(RestrictionRules, OptionMasksHoldTheCombinationsWithTheOptionSet) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::uint32_t expected = 0;
        for (std::uint32_t n = 0; n < 16; ++n)
            if ((n >> k) & 1u) expected |= 1u << (10 + n);
        EXPECT_EQ(restrictionOptionMask(k), expected) << k;
    }
    EXPECT_EQ(restrictionOptionMask(0), 0x2AAA800u);
    EXPECT_EQ(restrictionOptionMask(3), 0x3FC0000u);
    // Four options fill the sixteen combinations, so an index from 4 up has an empty mask. The
    // largest index could not go through the loop's shift, which C++ leaves undefined for such a
    // count.
    EXPECT_EQ(restrictionOptionMask(4), 0u);
    EXPECT_EQ(restrictionOptionMask(0xFFFFFFFFu), 0u);
}

TEST(RestrictionRules, TheVehicleComesFromTheOptions) {
    app::RouteOptions options;
    options.totalWeight = 1;
    options.axleWeight = 2;
    options.length = 3;
    options.width = 4;
    options.height = 5;
    options.environmentalZone = 6;
    options.loadFlags = app::RouteOptions::kExplosiveMaterials | app::RouteOptions::kNotLaden;
    options.permits = u"ADR";
    VehicleProfile v;
    VehicleProfile::fromOptions(options, v);
    EXPECT_EQ(v.totalWeight, 1);
    EXPECT_EQ(v.axleWeight, 2);
    EXPECT_EQ(v.length, 3);
    EXPECT_EQ(v.width, 4);
    EXPECT_EQ(v.height, 5);
    EXPECT_EQ(v.environmentalZone, 6);
    EXPECT_EQ(v.goodsFlags, VehicleProfile::kExplosive | VehicleProfile::kNotLaden);
    EXPECT_TRUE(v.permits == os::String(u"ADR"));
}

// --- Over a routing graph file --------------------------------------------------

constexpr std::uint32_t kRulesFeatureMask = 1u << 2 | 1u << 9 | 1u << 10;  // vehicle 2, kind value 1

// Rules: start month, day, hour, minute, end month, day, hour, minute,
// weekdays, two condition flags, last in its list.
constexpr w::RoutingGraphDateRule kNightUnmarked = {0, 0, 1, 0, 0, 0, 2, 0, 0x7F, 0, 0, 0};
constexpr w::RoutingGraphDateRule kDayMarked = {0, 0, 8, 0, 0, 0, 18, 0, 0x7F, 0, 0, 1};
constexpr w::RoutingGraphDateRule kDayUnmarked = {0, 0, 8, 0, 0, 0, 18, 0, 0x7F, 0, 0, 0};

w::RoutingGraphFileDescription restrictionGraph() {
    w::RoutingGraphFileDescription d;
    d.slots.resize(1);
    d.slots[0].push_back({});
    d.turnTables.tables = {{1, 1, {0}, {}}};
    d.conditionGroups = {{}, {{3, 0, 0, 0, 0x04, 1}}, {{6, 0, 2, 0, 0x04, 2}}};
    // A list's position is its window set number. Lists 0 and 4 are both empty, yet set 0 is
    // always open and set 4 never is.
    d.ruleLists = {
        {},
        {kNightUnmarked},              // 1: closed in the day; its rule is not marked last
        {kDayUnmarked},                // 2: open in the day, though nothing marks its end
        {kNightUnmarked, kDayMarked},  // 3: open by its second rule
        {},                            // 4: no rules: never open
    };
    // The options' feature mask stands at index 1, the cost value the evaluator reports. That
    // value selects bit 1 in the column masks below: class 0 has it in column 1 (0b010), class 1
    // has it nowhere and falls back to 0, class 2 has it in column 1 (0b110), which gives the
    // columns 1, 0, 1.
    d.profileKeys = {0x11, kRulesFeatureMask, 0x22};
    d.costClasses = {{{0b001}, {0b010}}, {{0b100}}, {{0b001}, {0b110}}};
    d.profiles.clear();
    // kindWord encodes the position, so a test can tell which record was picked: index 9 has
    // kindWord 109 and parameterA 0.
    for (int i = 0; i < 12; ++i) {
        w::RoutingProfileRecord p;
        p.tagged = true;
        p.recordVersion = 4;
        p.kindWord = 100 + i;
        p.parameterA = i % 3;
        d.profiles.push_back(p);
    }
    d.profileList = true;
    return d;
}

class RestrictionGraphTest : public ::testing::Test {
protected:
    RestrictionGraphTest() {
        source_ =
            std::make_unique<map::testing::MemorySource>(w::writeRoutingGraphFile(restrictionGraph()).bytes);
        graph_.readHeader(*source_, 0, {});
    }

    // The vehicle class and the optimization must give kRulesFeatureMask, or neither the profile
    // nor the key of the graph matches. The weight 9000 equals the limit of one weight rule below
    // and is one above the next.
    static app::RouteOptions options() {
        app::RouteOptions o;
        o.vehicleClass = 2;
        o.optimization = 1;
        o.time = day();
        o.totalWeight = 9000;
        return o;
    }
    // A Monday, 10:30 local time.
    static os::DateTime day() { return os::DateTime::fromFields(2026, 12, 28, 10, 30, 0, 0, false); }
    static os::DateTime night() { return os::DateTime::fromFields(2026, 12, 28, 1, 30, 0, 0, false); }

    // Declared before graph_, so it is destroyed after the graph that was read from it.
    std::unique_ptr<map::testing::MemorySource> source_;
    TGraphFile graph_;
};

// The list's own length ends the search, not the last-in-list field. Set 1 at 10:30 has to stay
// closed; it would open if the search ran on into the day rule of list 2.
TEST_F(RestrictionGraphTest, TimeWindowsAreTheRulesTheirListCounts) {
    const struct {
        std::uint32_t set;
        bool day;
        bool night;
    } cases[] = {
        {0, true, true}, {1, false, true},  {2, true, false},
        {3, true, true}, {4, false, false}, {5, false, false},  // beyond the lists
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeWindowOpen(graph_, c.set, day()), c.day) << "set " << c.set;
        EXPECT_EQ(timeWindowOpen(graph_, c.set, night()), c.night) << "set " << c.set;
    }
    // A time that is no date opens only the set that is always open.
    EXPECT_TRUE(timeWindowOpen(graph_, 0, os::DateTime()));
    EXPECT_FALSE(timeWindowOpen(graph_, 3, os::DateTime()));
}

TEST_F(RestrictionGraphTest, TheEvaluatorTakesItsTablesFromTheGraph) {
    const app::RouteOptions o = options();
    RestrictionEvaluator evaluator(graph_, o);
    ASSERT_EQ(o.featureMask(), kRulesFeatureMask);
    EXPECT_EQ(evaluator.featureMask(), kRulesFeatureMask);
    // Kind value 1 and vehicle 2: profile 1 + 4 x 2.
    EXPECT_EQ(evaluator.profileRecord(), graph_.profile(1, 2));
    EXPECT_EQ(evaluator.profileRecord()->kindWord, 109);
    EXPECT_EQ(evaluator.profile().modeWord(), 0);
    EXPECT_EQ(evaluator.profile().vehicleKind, 2u);
    EXPECT_EQ(evaluator.vehicle().totalWeight, 9000);
    EXPECT_EQ(os::DateTime::compare(evaluator.time(), day()), 0);
    EXPECT_EQ(evaluator.ruleListHeaders(), std::vector<std::uint32_t>(3, 0));
    EXPECT_GE(evaluator.pairs().capacity(), 3u);
    EXPECT_TRUE(evaluator.pairs().empty());
    EXPECT_EQ(evaluator.costValue(), 1u);
    EXPECT_EQ(evaluator.costColumns(), (std::vector<std::uint32_t>{1, 0, 1}));
    RestrictionEvaluator::destroy(nullptr);
    RestrictionEvaluator::destroy(new RestrictionEvaluator(graph_, o));
}

// Set 2 is open at 10:30 and closed at 1:30. While it is open the rule gives its usual code; once
// closed, action 3 gives 4 and the other rules here give 0. With set 0 the same rule at night
// answers as it does by day, so the difference comes from the window and not from the hour.
TEST_F(RestrictionGraphTest, ARuleOutsideItsTimeWindow) {
    RestrictionEvaluator evaluator(graph_, options());
    const struct {
        const char* what;
        RestrictionRule rule;
        std::uint32_t inDay;
        std::uint32_t atNight;
    } cases[] = {
        {"timed rule, day window", ruleOf(3, 0, 0, 0, 0x4), 3, 4},
        {"forbidding rule, day window", ruleOf(2, 0, 0, 0, 0x4), 5, 0},
        {"weight rule for a lighter vehicle", ruleOf(2, 1, 0, 9000, 0x4), 0, 0},
        {"weight rule for this vehicle", ruleOf(2, 1, 0, 8999, 0x4), 5, 0},
        // A closed window makes an action-3 rule clear the flag whatever
        // the rule's features.
        {"timed rule for other features", ruleOf(3, 0, 0, 0, 0x1), 0, 4},
    };
    // Taken by value because the window set of the rule is changed within each pass, while the
    // table is const.
    for (auto c : cases) {
        c.rule.timeWindows = 2;
        EXPECT_EQ(evaluator.check(c.rule, day()), c.inDay) << c.what;
        EXPECT_EQ(evaluator.check(c.rule, night()), c.atNight) << c.what;
        c.rule.timeWindows = 0;
        EXPECT_EQ(evaluator.check(c.rule, night()), c.inDay) << c.what << ", always";
    }
}

TEST_F(RestrictionGraphTest, RulesReadFromTheGraphsConditionItems) {
    RestrictionEvaluator evaluator(graph_, options());
    std::uint32_t count = 0;
    const map::ConditionItem* items = graph_.conditionGroup(2, count);
    ASSERT_EQ(count, 1u);
    const RestrictionRule rule = RestrictionRule::fromItem(items[0]);
    EXPECT_EQ(rule.action, 6u);
    EXPECT_EQ(rule.actionLimit, 2);
    EXPECT_EQ(rule.featureMask, 0x04u);
    EXPECT_EQ(rule.timeWindows, 2u);
    // The overload for a stored item must agree with the rule read from it: action 6 by day, and 0
    // at night because its set 2 is closed then.
    EXPECT_EQ(evaluator.check(items[0], day()), 6u);
    EXPECT_EQ(evaluator.check(items[0], night()), 0u);
}

}  // namespace
}  // namespace routing::multimap
