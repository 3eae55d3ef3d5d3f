/*
 * Checks component labels, table size and connectivity on small hand-written junction lists. Each
 * test fills a ListedJunctions with element ids made from map numbers, merges it into a
 * RoutingComponents and compares the answers with expected values. The first test builds new
 * objects for each case; the second puts all its questions to one merged object.
 */
#include "routing/multimap/data/MapComponents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "routing/testing/ListedJunctions.h"

namespace routing::multimap {
namespace {

using testing::ListedJunctions;

// In the last case the junction of 11 and 2 meets labels 10 and 1, so the merge has to move map 10
// along with 11, though 10 is not a member of that junction.
TEST(RoutingComponents, JunctionsJoinMapsUnderTheSmallestNumber) {
    const struct {
        const char* name;
        std::vector<std::vector<std::int32_t>> junctions;  // member maps in table order
        std::vector<std::pair<std::int32_t, std::int32_t>> components;
    } cases[] = {
        {"3-7 and 7-12", {{3, 7}, {7, 12}}, {{3, 3}, {7, 3}, {12, 3}}},
        // The second junction joins component 12 into the smaller 5.
        {"12-20 then 5-20", {{12, 20}, {20, 5}}, {{5, 5}, {12, 5}, {20, 5}}},
        {"a chain inside one junction", {{9, 4, 40}}, {{4, 4}, {9, 4}, {40, 4}}},
        {"two separate pairs", {{1, 2}, {30, 31}}, {{1, 1}, {2, 1}, {30, 30}, {31, 30}}},
        {"a junction of one map", {{6, 6}}, {{6, 6}}},
        {"two pairs joined last", {{10, 11}, {1, 2}, {11, 2}}, {{1, 1}, {2, 1}, {10, 1}, {11, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListedJunctions table;
        for (const auto& maps : c.junctions) {
            std::vector<std::uint32_t> members;
            // The index goes into the element id, so the ids of one junction differ even where the
            // map repeats, as in {6, 6}.
            for (std::size_t i = 0; i < maps.size(); ++i)
                members.push_back(app::RoutingGraph::makeElementId(maps[i], static_cast<std::int32_t>(i)));
            table.add(members);
        }
        RoutingComponents components;
        components.mergeByJunctions(table);
        // The count catches maps entered beyond the expected ones, which the lookups below would
        // miss.
        EXPECT_EQ(components.mapCount(), c.components.size());
        for (const auto& [map, component] : c.components) {
            SCOPED_TRACE(map);
            EXPECT_EQ(components.componentOf(map), component);
        }
    }
}

TEST(RoutingComponents, ConnectedMaps) {
    ListedJunctions table;
    table.add({app::RoutingGraph::makeElementId(3, 1), app::RoutingGraph::makeElementId(7, 1)});
    table.add({app::RoutingGraph::makeElementId(50, 1), app::RoutingGraph::makeElementId(51, 1)});
    RoutingComponents components;
    components.mergeByJunctions(table);
    const struct {
        std::int32_t a, b;
        bool connected;
    } cases[] = {{3, 7, true},
                 {7, 3, true},
                 {3, 50, false},
                 {50, 51, true},
                 {9, 9, true},
                 // Neither map in the table: both have no component, which joins nothing.
                 {9, 10, false},
                 {3, 9, false},
                 {-1, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "-" + std::to_string(c.b));
        EXPECT_EQ(components.connected(c.a, c.b), c.connected);
    }
    // The questions about 9 above, even 9 against itself, must not have entered it in the table.
    EXPECT_EQ(components.componentOf(9), -1);
}

}  // namespace
}  // namespace routing::multimap
