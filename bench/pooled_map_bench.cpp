// The routing engine's pooled hash maps beside std::unordered_map: a
// million keys inserted into a fresh map (each with a five-word value, as
// the search graphs' element entries carry), then every one looked up in
// another order, and as many keys that are not there.  Neither side
// reserves; both grow as they go.  Two key sets: element ids of several
// maps, and random keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/RatioReporter.h"
#include "routing/multimap/mapgraphs/NodePools.h"

namespace {

using routing::multimap::ElementEntryMap;
using routing::multimap::ValueWords;

constexpr std::uint32_t kKeys = 1000000;

enum class KeyKind { ElementIds, Random };

struct MapKeys {
    std::vector<std::uint32_t> inserted;  // in insertion order
    std::vector<std::uint32_t> lookedUp;  // the same, shuffled
    std::vector<std::uint32_t> missing;   // ids not inserted
};

// Element ids as a search over several maps meets them (a map number in
// bits 26 to 30 over local ids of up to 400,000 elements, a tenth of each
// map reached), or random 32-bit keys; in a scattered order.
MapKeys makeMapKeys(KeyKind kind) {
    MapKeys k;
    std::mt19937 rng(63);
    std::unordered_set<std::uint32_t> seen;
    auto draw = [&] {
        if (kind == KeyKind::Random) return static_cast<std::uint32_t>(rng());
        return (static_cast<std::uint32_t>(rng() % 25) << 26) | static_cast<std::uint32_t>(rng() % 400000);
    };
    while (k.inserted.size() < kKeys) {
        const std::uint32_t id = draw();
        if (seen.insert(id).second) k.inserted.push_back(id);
    }
    while (k.missing.size() < kKeys) {
        const std::uint32_t id = draw();
        if (seen.count(id) == 0) k.missing.push_back(id);
    }
    k.lookedUp = k.inserted;
    std::shuffle(k.lookedUp.begin(), k.lookedUp.end(), rng);
    return k;
}

const MapKeys& mapKeys(KeyKind kind) {
    static const MapKeys ids = makeMapKeys(KeyKind::ElementIds);
    static const MapKeys random = makeMapKeys(KeyKind::Random);
    return kind == KeyKind::Random ? random : ids;
}

using Value = ValueWords<5>;

std::uint64_t oursInsertAndFind(const MapKeys& k) {
    ElementEntryMap<> map;
    for (std::uint32_t id : k.inserted) map.insert(id, Value{id, 1, 2, 3, 4});
    std::uint64_t sum = 0;
    for (std::uint32_t id : k.lookedUp) sum += (*map.findValue(id))[0];
    for (std::uint32_t id : k.missing) sum += map.findValue(id) == nullptr;
    return sum;
}

std::uint64_t libraryInsertAndFind(const MapKeys& k) {
    std::unordered_map<std::uint32_t, Value> map;
    for (std::uint32_t id : k.inserted) map[id] = Value{id, 1, 2, 3, 4};
    std::uint64_t sum = 0;
    for (std::uint32_t id : k.lookedUp) sum += map.find(id)->second[0];
    for (std::uint32_t id : k.missing) sum += map.find(id) == map.end();
    return sum;
}

template <std::uint64_t (*run)(const MapKeys&)>
void runMapSide(benchmark::State& state, KeyKind kind) {
    const MapKeys& k = mapKeys(kind);
    const std::uint64_t expected = libraryInsertAndFind(k);
    if (run(k) != expected) {
        state.SkipWithError("the two maps disagree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(run(k));
}

void BM_PooledHashMapElementIds(benchmark::State& state) {
    runMapSide<oursInsertAndFind>(state, KeyKind::ElementIds);
}
BENCHMARK(BM_PooledHashMapElementIds)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapElementIds(benchmark::State& state) {
    runMapSide<libraryInsertAndFind>(state, KeyKind::ElementIds);
}
BENCHMARK(BM_StdUnorderedMapElementIds)->Unit(benchmark::kMillisecond);

void BM_PooledHashMapRandom(benchmark::State& state) {
    runMapSide<oursInsertAndFind>(state, KeyKind::Random);
}
BENCHMARK(BM_PooledHashMapRandom)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapRandom(benchmark::State& state) {
    runMapSide<libraryInsertAndFind>(state, KeyKind::Random);
}
BENCHMARK(BM_StdUnorderedMapRandom)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: 1)\n");
    reporter.printRatio("element ids", {"BM_PooledHashMapElementIds"}, {"BM_StdUnorderedMapElementIds"});
    reporter.printRatio("random keys", {"BM_PooledHashMapRandom"}, {"BM_StdUnorderedMapRandom"});
    reporter.printRatio("element ids, medians", {"BM_PooledHashMapElementIds_median"},
                        {"BM_StdUnorderedMapElementIds_median"});
    reporter.printRatio("random keys, medians", {"BM_PooledHashMapRandom_median"},
                        {"BM_StdUnorderedMapRandom_median"});
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
