// The bidirectional search against the plain reference search over the
// same state graph, on random grids written by the map file writer: the
// same best weight for every pair looked at, a permitted path that adds up
// to it, and no path exactly where the reference has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "routing/search/BidirectionalSearch.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

using testing::SearchGridOptions;
using testing::SearchMap;

struct GridCase {
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint32_t seed;
    // Sampled sources, and targets of each (0: every node).
    std::uint32_t sources;
    std::uint32_t targets;
};

// Every pair of the grids would take minutes under the sanitizers: a few
// sources to every target on the small grid, sampled pairs on the larger.
const GridCase kGrids[] = {{10, 10, 1, 2, 0}, {23, 17, 3, 3, 12}, {50, 50, 4, 2, 5}};

struct Outcomes {
    std::uint32_t found = 0;
    std::uint32_t missing = 0;
};

template <class Search>
void compareWithReference(SearchMap& map, Search& search, std::uint32_t flags, const GridCase& g,
                          Outcomes& outcomes, bool withShortcuts = false) {
    const std::uint32_t n = map.nodeCount();
    std::mt19937 random(g.seed);
    std::uint32_t& found = outcomes.found;
    std::uint32_t& missing = outcomes.missing;
    std::vector<PathItem> path;
    for (std::uint32_t i = 0; i < g.sources; ++i) {
        const std::uint32_t s = random() % n;
        const std::vector<std::uint32_t> expected =
            testing::referenceWeights(map.reference(), s, withShortcuts);
        std::vector<std::uint32_t> targets;
        for (std::uint32_t t = 0; t < n; ++t) targets.push_back(t);
        if (g.targets != 0) {
            std::shuffle(targets.begin(), targets.end(), random);
            targets.resize(g.targets);
            // The start itself, and a node out of reach when there is one.
            targets.push_back(s);
            for (std::uint32_t t = 0; t < n; ++t) {
                if (expected[t] == kNoWeight) {
                    targets.push_back(t);
                    break;
                }
            }
        }
        for (const std::uint32_t t : targets) {
            search.reset();
            search.setFlags(flags);
            const std::uint32_t weight = search.run(s, t);
            ASSERT_EQ(weight, expected[t]) << "from " << s << " to " << t;
            search.appendPath(path, 0, -1, true);
            if (weight == kNoWeight) {
                EXPECT_TRUE(path.empty());
                ++missing;
                continue;
            }
            ++found;
            ASSERT_EQ(testing::referencePathWeight(map.reference(), s, t, path, nullptr, withShortcuts),
                      weight)
                << "from " << s << " to " << t;
        }
    }
}

// The grids must hold both cases, or the comparison shows little.
void expectBoth(const Outcomes& outcomes) {
    EXPECT_GT(outcomes.found, 0u);
    EXPECT_GT(outcomes.missing, 0u);
}

TEST(BidirectionalSearchTest, FindsTheReferenceWeightAndAPathOfItOnRandomGrids) {
    Outcomes outcomes;
    for (const GridCase& g : kGrids) {
        SearchGridOptions options;
        options.rows = g.rows;
        options.columns = g.columns;
        options.seed = g.seed;
        SearchMap map(testing::searchGrid(options));
        BidirectionalSearch search(map.graph());
        SCOPED_TRACE(g.seed);
        compareWithReference(map, search, 1, g, outcomes);
    }
    expectBoth(outcomes);
}

TEST(BidirectionalSearchTest, TheCompactVariantFindsTheReferenceWeightWithoutTurns) {
    Outcomes outcomes;
    for (const GridCase& g : kGrids) {
        SearchGridOptions options;
        options.rows = g.rows;
        options.columns = g.columns;
        options.seed = g.seed;
        // The compact search pays no turns: the grid gets none to pay.
        options.forbiddenPercent = 0;
        map::writer::RoadNetwork network = testing::searchGrid(options);
        for (auto& table : network.graph.dictionary.tables) {
            for (auto& code : table.codes) code = 0;
        }
        SearchMap map(network);
        CompactBidirectionalSearch search(map.graph());
        SCOPED_TRACE(g.seed);
        compareWithReference(map, search, 1, g, outcomes);
    }
    expectBoth(outcomes);
}

TEST(BidirectionalSearchTest, AdjacencyModeOneFindsTheReferenceWeightOverNodesOwnElements) {
    Outcomes outcomes;
    for (const std::uint32_t flags : {2u, 4u}) {
        for (const GridCase& g : kGrids) {
            SearchGridOptions options;
            options.rows = g.rows;
            options.columns = g.columns;
            options.seed = g.seed + flags;
            options.bothWays = true;
            SearchMap map(testing::searchGrid(options));
            BidirectionalSearch search(map.graph());
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " seed " << options.seed);
            compareWithReference(map, search, flags, g, outcomes);
        }
    }
    expectBoth(outcomes);
}

// Many pairs of 10 x 10 grids, over the networks held in memory (every
// pair of them would take minutes under the sanitizers): every ninth node
// to every node.  They found the turn table of the last node lost.
TEST(BidirectionalSearchTest, ManyPairsOfSmallGridsHaveTheReferenceWeightInEveryVariant) {
    for (const std::uint32_t variant : {1u, 2u, 4u, 0u}) {
        {
            SearchGridOptions options;
            options.seed = variant % 2 == 0 ? 7 : 8;
            options.bothWays = variant == 2 || variant == 4;
            map::writer::RoadNetwork network = testing::searchGrid(options);
            if (variant == 0) {
                for (auto& table : network.graph.dictionary.tables) {
                    for (auto& code : table.codes) code = 0;
                }
            }
            testing::FakeRoadGraph fake = testing::inMemory(network);
            const testing::ReferenceGraph reference = fake.reference();
            SearchGraph graph(fake);
            BidirectionalSearch full(graph);
            CompactBidirectionalSearch compact(graph);
            std::vector<PathItem> path;
            for (std::uint32_t s = variant; s < reference.nodeCount; s += 9) {
                const std::vector<std::uint32_t> expected = testing::referenceWeights(reference, s);
                for (std::uint32_t t = 0; t < reference.nodeCount; ++t) {
                    std::uint32_t weight = 0;
                    if (variant == 0) {
                        compact.reset();
                        compact.setFlags(1);
                        weight = compact.run(s, t);
                        compact.appendPath(path, 0, -1, true);
                    } else {
                        full.reset();
                        full.setFlags(variant);
                        weight = full.run(s, t);
                        full.appendPath(path, 0, -1, true);
                    }
                    ASSERT_EQ(weight, expected[t]) << variant << " " << s << " " << t;
                    if (weight == kNoWeight) {
                        EXPECT_TRUE(path.empty());
                    } else {
                        ASSERT_EQ(testing::referencePathWeight(reference, s, t, path), weight)
                            << variant << " " << s << " " << t;
                    }
                }
            }
        }
    }
}

// Zero-length roads (on every seventh road of the grids) make cycles of
// equal weight, which the shortest route's costs without turn costs keep
// at weight 0: both variants still end with the reference's weight and a
// path of it.
TEST(BidirectionalSearchTest, ZeroCostCyclesKeepTheReferenceWeightInBothVariants) {
    for (const std::uint32_t seed : {7u, 8u}) {
        SearchGridOptions options;
        options.seed = seed;
        map::writer::RoadNetwork network = testing::searchGrid(options);
        for (auto& table : network.graph.dictionary.tables) {
            for (auto& code : table.codes) code = 0;
        }
        for (std::size_t i = 0; i < network.edges.size(); i += 7) network.edges[i].length = 0;
        testing::FakeRoadGraph fake = testing::inMemory(network);
        const testing::ReferenceGraph reference = fake.reference();
        std::uint32_t zero = 0;
        for (const testing::ReferenceElement& r : reference.elements) zero += r.cost == 0 ? 1 : 0;
        ASSERT_GT(zero, 10u) << "the grid has few zero-cost roads";
        SearchGraph graph(fake);
        BidirectionalSearch full(graph);
        CompactBidirectionalSearch compact(graph);
        std::vector<PathItem> path;
        for (std::uint32_t s = seed; s < reference.nodeCount; s += 11) {
            const std::vector<std::uint32_t> expected = testing::referenceWeights(reference, s);
            for (std::uint32_t t = 0; t < reference.nodeCount; t += 3) {
                for (const bool useFull : {true, false}) {
                    std::uint32_t weight = 0;
                    if (useFull) {
                        full.reset();
                        full.setFlags(1);
                        weight = full.run(s, t);
                        full.appendPath(path, 0, -1, true);
                    } else {
                        compact.reset();
                        compact.setFlags(1);
                        weight = compact.run(s, t);
                        compact.appendPath(path, 0, -1, true);
                    }
                    ASSERT_EQ(weight, expected[t]) << seed << " " << s << " " << t << " " << useFull;
                    if (weight != kNoWeight) {
                        ASSERT_EQ(testing::referencePathWeight(reference, s, t, path), weight)
                            << seed << " " << s << " " << t << " " << useFull;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace routing
