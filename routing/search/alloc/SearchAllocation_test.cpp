// Labels, heap entries and meeting data come from pages: a search settles
// tens of thousands of labels with a few hundred allocations, and a warm
// one, whose pages and buffers are kept, with a few dozen.  A process of its own, since it
// replaces the global allocation functions to count them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/testing/CountedAllocations.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/testing/FakeRoadGraph.h"

namespace routing {
namespace {

using testing::FakeElement;

testing::FakeRoadGraph squareGrid(std::uint32_t side) {
    std::vector<os::Point> points;
    std::vector<FakeElement> elements;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        points.push_back(os::Point{static_cast<std::int32_t>(i % side) * 1000,
                                   static_cast<std::int32_t>(i / side) * 1000});
        const std::uint32_t cost = 5 + (i * 7919u) % 23;
        if (i % side + 1 < side) elements.push_back({i, i + 1, cost, cost, true, true, 1, 3});
        if (i / side + 1 < side) elements.push_back({i, i + side, cost + 3, cost, true, true, 2, 4});
    }
    return testing::FakeRoadGraph(points, elements,
                                  [](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                                      return (node + from * 3 + to) % 11 == 0 ? kNoWeight : (from + to) % 4;
                                  });
}

template <class Search>
void expectPagedRuns(Search& search, std::uint32_t side) {
    const std::uint32_t start = side / 2;
    const std::uint32_t target = side * side - 1 - side / 3;
    std::uint64_t cold = 0;
    std::uint64_t settled = 0;
    {
        os::testing::CountingScope counting;
        search.reset();
        ASSERT_NE(search.run(start, target), kNoWeight);
        cold = counting.count();
        settled = search.settledCount();
    }
    ASSERT_GT(settled, 5000u);
    // Pages of 113 or 170 labels and 512 heap entries, the chunks of the
    // node cache and the indexes, and buffers that double: a small
    // fraction of one per label.
    EXPECT_LT(cold * 40, settled);
    std::uint64_t warm = 0;
    {
        os::testing::CountingScope counting;
        search.reset();
        ASSERT_NE(search.run(start, target), kNoWeight);
        warm = counting.count();
    }
    EXPECT_EQ(search.settledCount(), settled);
    // The pages and buffers stay with the search; only the hash maps give
    // their node chunks back when they are cleared.
    EXPECT_LT(warm * 200, settled);
    EXPECT_LT(warm * 5, cold);
}

TEST(SearchAllocationTest, TheFullSearchSettlesLabelsFromPages) {
    os::testing::CountingHeapScope heap;
    testing::FakeRoadGraph graph = squareGrid(70);
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    search.setFlags(1);
    expectPagedRuns(search, 70);
}

TEST(SearchAllocationTest, TheCompactSearchSettlesLabelsFromPages) {
    os::testing::CountingHeapScope heap;
    testing::FakeRoadGraph graph = squareGrid(70);
    SearchGraph searchGraph(graph);
    CompactBidirectionalSearch search(searchGraph);
    search.setFlags(1);
    expectPagedRuns(search, 70);
}

}  // namespace
}  // namespace routing
