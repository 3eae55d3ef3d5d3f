/*
 * Checks the expansion of composite edges on a small map whose splits are given by hand in a table
 * of parts. The first test goes through the section's expandCompositeEdges, the second drives the
 * walker step by step, and the third makes sure that endless splits end in an exception.
 */
#include "map/sections/RoutePartWalker.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "map/MapExceptions.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/GraphSectionMaps.h"

namespace map {
namespace {

namespace w = writer;

using testing::SplittingSection;

struct Walk : testing::GraphSectionMap<SplittingSection> {
    Walk() : GraphSectionMap(w::writeRoadGraph(description())) {
        // 10 = 11 then 3 against its direction; 11 = 4 then 5.
        section().parts[10] = {{1, 11}, {0, 3}};
        section().parts[11] = {{1, 4}, {1, 5}};
    }
    static w::RoadGraphDescription description() {
        // Edges 0 to 11 exist, which covers the composites 7 to 11 the tests define. With 12 edges
        // the walker allows 12 * 2 + 2 = 26 splits per input element.
        w::RoadGraphDescription d;
        d.nodeCount = 8;
        d.edgeCount = 12;
        return d;
    }
};

TEST(RoutePartWalker, ExpandsCompositeEdgesInTravelOrder) {
    Walk walk;
    struct Case {
        std::vector<EdgeReference> input;
        std::vector<EdgeReference> expanded;
    };
    const Case cases[] = {
        {{}, {}},
        // Simple edges pass unchanged.
        {{{1, 2}, {0, 6}}, {{1, 2}, {0, 6}}},
        {{{1, 2}, {1, 10}, {0, 6}}, {{1, 2}, {1, 4}, {1, 5}, {0, 3}, {0, 6}}},
        {{{1, 11}, {1, 11}}, {{1, 4}, {1, 5}, {1, 4}, {1, 5}}},
    };
    for (const Case& c : cases) {
        // The element already in out must survive: the expansion appends, and the returned size
        // counts it too.
        std::vector<EdgeReference> out{{1, 99}};
        EXPECT_EQ(walk.section().expandCompositeEdges(c.input, out), c.expanded.size() + 1);
        std::vector<EdgeReference> expected{{1, 99}};
        expected.insert(expected.end(), c.expanded.begin(), c.expanded.end());
        EXPECT_EQ(out, expected);
    }
}

TEST(RoutePartWalker, OneLevelStopsAfterTheFirstSplit) {
    Walk walk;
    RoutePartWalker walker(walk.section());
    const std::vector<EdgeReference> input{{1, 10}};
    walker.start(input);
    EXPECT_EQ(walker.next(false), (EdgeReference{1, 11}));
    // Without an advance in between, next splits the current element again: 10 gave 11 and 3, now
    // 11 gives 4 and 5.
    EXPECT_EQ(walker.next(false), (EdgeReference{1, 4}));
    walker.advance();
    EXPECT_EQ(walker.next(false), (EdgeReference{1, 5}));
    walker.advance();
    EXPECT_EQ(walker.next(true), (EdgeReference{0, 3}));
    walker.advance();
    EXPECT_TRUE(walker.empty());
}

TEST(RoutePartWalker, SelfReferencingCompositesAreDamage) {
    Walk walk;
    // 7 names itself as its first part; 8 and 9 name each other.
    walk.section().parts[7] = {{1, 7}, {1, 2}};
    walk.section().parts[8] = {{1, 9}, {1, 2}};
    walk.section().parts[9] = {{1, 8}, {1, 2}};
    // The first part is again a composite each time, so no simple edge is ever reached and the
    // split limit has to stop the walk.
    for (std::uint32_t edge : {7u, 8u}) {
        std::vector<EdgeReference> out;
        EXPECT_THROW(walk.section().expandCompositeEdges({{1, edge}}, out), MapFormatException) << edge;
    }
}

}  // namespace
}  // namespace map
