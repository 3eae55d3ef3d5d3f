/*
 * Checks the table's numbering, its zero counters and the timer's accessors. Both tests use the
 * one process-wide table, so they rely on no counter being changed between them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "routing/search/RoutingStatistics.h"

namespace routing {
namespace {

std::string ascii(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
    return out;
}

// The set drops duplicates, so a size of 94 proves that no two names are equal.
TEST(RoutingStatisticsTest, OneTableOfNinetyFourNamedCountersAtZero) {
    RoutingStatistics& table = RoutingStatistics::instance();
    EXPECT_EQ(&RoutingStatistics::instance(), &table);
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < RoutingStatistics::kCounterCount; ++i) {
        EXPECT_EQ(table.counter(i), 0u) << i;
        names.insert(ascii(table.name(i)));
    }
    EXPECT_EQ(names.size(), 94u);
    struct Case {
        std::uint32_t index;
        const char* name;
    };
    // The picks sit where the lists join (43 and 44, 57 and 58), at both ends of the table, and at
    // 44 to 46, where the two alternatives interleave.
    const Case cases[] = {
        {0, "Route.Length"},
        {1, "Route.Weight"},
        {2, "Read.Nodes"},
        {43, "Maneuvers.Vehicle.Limits"},
        {44, "Alt#0.Route.Length"},
        {45, "Alt#1.Route.Length"},
        {46, "Alt#0.Route.Weight"},
        {49, "Alt#1.Route.Sharing(%)"},
        {57, "Alt#1.Route.Score"},
        {58, "Time.Total"},
        {79, "||+Time.Adjacent.Edges.TM"},
        {93, "Time.Transit.Dijkstra"},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii(table.name(c.index)), c.name) << c.index;
}

TEST(RoutingStatisticsTest, AStageTimerKeepsItsLabelAndChangesNoCounter) {
    // The inner block ends the timer's life before the last check, so a change made on destruction
    // would show too.
    const char16_t label[] = u"[1] Dijkstra (start)";
    {
        RoutingStageTimer timer(os::String(label), 4);
        EXPECT_EQ(timer.counterIndex(), 4);
        EXPECT_EQ(timer.startValue(), 0u);
        EXPECT_EQ(ascii(timer.label()), "[1] Dijkstra (start)");
    }
    EXPECT_EQ(RoutingStatistics::instance().counter(4), 0u);
}

}  // namespace
}  // namespace routing
