// The multi-map searches' paged node heap under the load of a shortest-path
// search -- a million pushes, three million decrease-keys and every pop --
// beside the 4-ary indirect heap that the Boost Graph Library's Dijkstra
// runs on (and, for the arity's share, the same heap made binary).  Both replay one script made before the
// runs: its keys are all distinct, so every correct heap pops the same nodes in the same order, which the
// set-up checks for both sides.
#include <benchmark/benchmark.h>

#include <boost/graph/detail/d_ary_heap.hpp>
#include <boost/property_map/property_map.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "routing/multimap/globalsearch/NodeStores.h"
#include "routing/multimap/globalsearch/SearchHeaps.h"

namespace {

using routing::multimap::PagedNodeHeap;
using routing::multimap::SearchLabelStore;

constexpr std::uint32_t kNodes = 1000000;
constexpr std::uint32_t kDecreasesPerPop = 3;
constexpr std::uint32_t kDecreases = 3 * kNodes;
constexpr std::size_t kFrontier = 16384;

enum class HeapOp : std::uint8_t { Push, Decrease, Pop };

struct HeapStep {
    HeapOp op;
    std::uint32_t node;
    std::uint32_t key;  // Pop: the node the pop must give
};

// A search's pattern: settle the smallest key, reach new nodes a little
// further on (two while the frontier grows, then one) and lower the keys of
// three queued ones towards the settled key, until every node was reached
// and settled.
struct HeapScript {
    std::vector<HeapStep> steps;
    std::uint32_t pushes = 0, decreases = 0, pops = 0;
};

HeapScript makeHeapScript() {
    HeapScript script;
    script.steps.reserve(kNodes * (2 + kDecreasesPerPop));
    std::mt19937 rng(2063);
    std::set<std::pair<std::uint32_t, std::uint32_t>> open;  // {key, node}
    std::vector<std::uint32_t> key(kNodes, 0);
    std::vector<std::uint32_t> queued;  // open nodes, for picking at random
    std::vector<std::uint32_t> slot(kNodes, 0);
    auto keyFree = [&](std::uint32_t k) {
        auto it = open.lower_bound({k, 0});
        return it == open.end() || it->first != k;
    };
    auto push = [&](std::uint32_t node, std::uint32_t k) {
        key[node] = k;
        open.emplace(k, node);
        slot[node] = static_cast<std::uint32_t>(queued.size());
        queued.push_back(node);
        script.steps.push_back({HeapOp::Push, node, k});
        ++script.pushes;
    };
    std::uint32_t next = 0;
    for (; next < 64; ++next) {
        std::uint32_t k;
        do {
            k = static_cast<std::uint32_t>(rng() % 4096);
        } while (!keyFree(k));
        push(next, k);
    }
    while (!open.empty()) {
        const auto [k0, settled] = *open.begin();
        open.erase(open.begin());
        const std::uint32_t last = queued.back();
        queued[slot[settled]] = last;
        slot[last] = slot[settled];
        queued.pop_back();
        script.steps.push_back({HeapOp::Pop, settled, settled});
        ++script.pops;
        // The frontier grows to kFrontier nodes, then holds its size.
        for (int reach = open.size() < kFrontier ? 2 : 1; reach > 0 && next < kNodes; --reach) {
            std::uint32_t k;
            do {
                k = k0 + 1 + static_cast<std::uint32_t>(rng() % (1u << 20));
            } while (!keyFree(k));
            push(next++, k);
        }
        // Three a pop, catching up on pops whose picks could not be lowered.
        while (script.decreases < kDecreasesPerPop * script.pops && script.decreases < kDecreases &&
               !queued.empty()) {
            bool lowered = false;
            for (int tries = 0; tries < 64 && !lowered; ++tries) {
                const std::uint32_t node = queued[rng() % queued.size()];
                const std::uint32_t old = key[node];
                if (old <= k0 + 1) continue;
                const std::uint32_t k = k0 + 1 + static_cast<std::uint32_t>(rng() % (old - k0 - 1));
                if (!keyFree(k)) continue;
                open.erase({old, node});
                open.emplace(k, node);
                key[node] = k;
                script.steps.push_back({HeapOp::Decrease, node, k});
                ++script.decreases;
                lowered = true;
            }
            if (!lowered) break;
        }
    }
    return script;
}

const HeapScript& heapScript() {
    static const HeapScript script = makeHeapScript();
    return script;
}

struct OursSide {
    SearchLabelStore store;
    PagedNodeHeap<SearchLabelStore> heap{store};

    OursSide() {
        for (std::uint32_t i = 0; i < kNodes; ++i) store.addNode();
        for (std::uint32_t i = 0; i < kNodes; ++i) store.record(i)[SearchLabelStore::kPositionWord] = 0;
    }
    // The popped nodes' sum, and false when a pop gave another node.
    bool replay(const HeapScript& script, std::uint64_t& sum) {
        heap.reset();
        bool same = true;
        for (const HeapStep& s : script.steps) {
            switch (s.op) {
            case HeapOp::Push:
                heap.push(s.node, s.key);
                break;
            case HeapOp::Decrease:
                heap.lowerKey(s.node, s.key);
                break;
            case HeapOp::Pop: {
                const std::uint32_t n = heap.popMin();
                same &= n == s.key;
                sum += n;
                break;
            }
            }
        }
        return same && heap.isEmpty();
    }
};

template <std::size_t kArity>
struct LibrarySide {
    std::vector<std::uint32_t> distance = std::vector<std::uint32_t>(kNodes, 0);
    std::vector<std::size_t> indexInHeap = std::vector<std::size_t>(kNodes, 0);

    bool replay(const HeapScript& script, std::uint64_t& sum) {
        using DistanceMap = boost::iterator_property_map<std::uint32_t*, boost::identity_property_map>;
        using IndexMap = boost::iterator_property_map<std::size_t*, boost::identity_property_map>;
        boost::d_ary_heap_indirect<std::uint32_t, kArity, IndexMap, DistanceMap, std::less<std::uint32_t>>
            heap(DistanceMap(distance.data()), IndexMap(indexInHeap.data()));
        bool same = true;
        for (const HeapStep& s : script.steps) {
            switch (s.op) {
            case HeapOp::Push:
                distance[s.node] = s.key;
                heap.push(s.node);
                break;
            case HeapOp::Decrease:
                distance[s.node] = s.key;
                heap.update(s.node);
                break;
            case HeapOp::Pop: {
                const std::uint32_t n = heap.top();
                heap.pop();
                same &= n == s.key;
                sum += n;
                break;
            }
            }
        }
        return same && heap.empty();
    }
};

template <class Side>
Side* sharedSide() {
    static Side side;
    return &side;
}

template <class Side>
void runHeapSide(benchmark::State& state) {
    const HeapScript& script = heapScript();
    Side* side = sharedSide<Side>();
    std::uint64_t sum = 0;
    if (!side->replay(script, sum)) {
        state.SkipWithError("the heap popped another node than the script's");
        return;
    }
    for (auto _ : state) {
        sum = 0;
        side->replay(script, sum);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["pushes"] = script.pushes;
    state.counters["decreases"] = script.decreases;
    state.counters["pops"] = script.pops;
}

void BM_PagedNodeHeap(benchmark::State& state) { runHeapSide<OursSide>(state); }
BENCHMARK(BM_PagedNodeHeap)->Unit(benchmark::kMillisecond);

// The arity Dijkstra uses.
void BM_BglDaryHeapIndirect(benchmark::State& state) { runHeapSide<LibrarySide<4>>(state); }
BENCHMARK(BM_BglDaryHeapIndirect)->Unit(benchmark::kMillisecond);

// The same heap made binary, as ours is: shows what the arity alone costs.
void BM_BglBinaryHeapIndirect(benchmark::State& state) { runHeapSide<LibrarySide<2>>(state); }
BENCHMARK(BM_BglBinaryHeapIndirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const HeapScript& script = heapScript();
    std::printf("\nscript: %u pushes, %u decrease-keys, %u pops\n", script.pushes, script.decreases,
                script.pops);
    std::printf("ratios, ours / library         elapsed    CPU   (aim: 1)\n");
    reporter.printRatio("Dijkstra-like heap load", {"BM_PagedNodeHeap"}, {"BM_BglDaryHeapIndirect"});
    reporter.printRatio("the same, medians", {"BM_PagedNodeHeap_median"}, {"BM_BglDaryHeapIndirect_median"});
    reporter.printRatio("beside its binary form", {"BM_PagedNodeHeap"}, {"BM_BglBinaryHeapIndirect"});
    reporter.printRatio("the same, medians", {"BM_PagedNodeHeap_median"},
                        {"BM_BglBinaryHeapIndirect_median"});
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
