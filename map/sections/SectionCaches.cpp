/*
 * Sizes the caches of a section from one table and gives their memory back in a fixed order until
 * a request is met. The constructor uses a table number directly as the entry bound of a record
 * cache, or multiplies it by a factor to get the byte budget of an array cache. In release, small
 * lambdas share one running total: each frees one cache, adds what came back and says whether the
 * walk may stop.
 */
#include "map/sections/SectionCaches.h"

#include <algorithm>

namespace map {

namespace {

// Rows: cache profile 0 (little memory) and 1.
constexpr std::uint32_t kSizes[2][kSectionCacheCount] = {
    {2048, 8192, 8192, 1024, 2048, 2048, 16, 8192, 8192, 16, 16, 1024},
    {16384, 65536, 1024, 16, 16, 1024, 16384, 1024, 1024, 4096, 4096, 16},
};

// Record caches build their index as they fill; a large first table would
// cost memory that a short session never uses.
constexpr std::uint32_t kInitialIndex = 16;

}  // namespace

// Both arguments are signed, so negative numbers must be turned away before they index the table.
std::uint32_t sectionCacheSize(std::int32_t profile, std::int32_t cache) {
    if (profile < 0 || profile > 1 || cache < 0 || cache >= kSectionCacheCount) return 16;
    return kSizes[profile][cache];
}

// In profile 1, for example, polylines get 16 × 80 = 1280 bytes, room for 160 points of 8 bytes.
SectionCaches::SectionCaches(std::int32_t profile)
    : nodes(kInitialIndex, sectionCacheSize(profile, kNodeCache)),
      edges(kInitialIndex, sectionCacheSize(profile, kEdgeCache)),
      edgeInfos(kInitialIndex, sectionCacheSize(profile, kEdgeInfoCache)),
      texts(kInitialIndex, sectionCacheSize(profile, kTextCache)),
      polylines(kInitialIndex, sectionCacheSize(profile, kPolylineCache) * 80),
      polylines3D(kInitialIndex, sectionCacheSize(profile, kPolyline3DCache) * 120),
      outgoing(kInitialIndex, sectionCacheSize(profile, kOutgoingCache) * 64),
      detailIds(kInitialIndex, sectionCacheSize(profile, kDetailIdsCache) * 2),
      details(kInitialIndex, sectionCacheSize(profile, kDetailsCache)),
      links(kInitialIndex, sectionCacheSize(profile, kLinkCache) * 64),
      turnCosts(kInitialIndex, sectionCacheSize(profile, kTurnCostCache) * 48),
      detailExtras(kInitialIndex, sectionCacheSize(profile, kDetailExtrasCache) * 8),
      decoded(DecodedGraphRecords::budgetOf(static_cast<std::uint32_t>(profile))) {}

std::uint32_t SectionCaches::release(std::uint32_t bytes, bool pinned) {
    std::uint64_t total = 0;
    // Called only while total is below bytes, so the subtraction cannot wrap: each step runs only
    // after the one before it returned false.
    const auto missing = [&] { return static_cast<std::uint32_t>(bytes - total); };
    const auto result = [&] {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    };
    // Each returns true once the request is met.
    const auto trim = [&](auto& cache) {
        total += cache.trim(missing());
        return total >= bytes;
    };
    const auto shrink = [&](auto& cache) {
        total += cache.releaseMemory(missing());
        return total >= bytes;
    };
    // The freed bytes are measured as the drop in memory use; a use that did not drop counts as 0
    // instead of wrapping.
    const auto empty = [&](auto& cache) {
        const std::size_t before = cache.memoryUsage();
        cache.freeEntries();
        const std::size_t after = cache.memoryUsage();
        total += before > after ? before - after : 0;
        return total >= bytes;
    };

    const auto decodedNodes = [&] {
        total += decoded.releaseNodes();
        return total >= bytes;
    };
    const auto decodedEdges = [&] {
        total += decoded.releaseEdges();
        return total >= bytes;
    };

    // The || chain sets the order and stops at the first step that meets the request. A request of
    // 0 ends at nodes, with nothing freed.
    if (trim(nodes) || decodedNodes() || trim(edgeInfos) || trim(texts)) return result();
    if (empty(polylines) || empty(polylines3D) || empty(outgoing)) return result();
    if (!pinned && (trim(edges) || decodedEdges() || shrink(turnCosts))) return result();
    // The results are ignored here, so the three details caches are emptied together even when the
    // first one meets the request.
    empty(detailIds);
    empty(detailExtras);
    const std::size_t before = details.memorySize();
    details.clear();
    const std::size_t after = details.memorySize();
    total += before > after ? before - after : 0;
    return result();
}

}  // namespace map
