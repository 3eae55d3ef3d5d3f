// The coverage_fuzz corpus, made by the map file writer: a map entry with
// an outline of one ring and of two, and the broken outlines the reader
// must stop on (ring counts beyond the data, widths above 32, a position
// past the end, widths of 0 with large point counts).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "map/atlas/AtlasIndexLayout.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;

// An index of one routing map at precision 26 whose outline is a square
// and, with two rings, a triangle inside the bounds as well.
std::vector<std::uint8_t> coverageSeed(bool twoRings, const std::function<void(w::IndexOutline&)>& change,
                                       const std::function<void(map::AtlasIndexEntry&)>& patch = {}) {
    w::AtlasIndexDescription d = map::testing::oneMapIndex();
    w::IndexMapEntry& e = d.entries[0];
    e.precision = 26;
    e.entryFlags = map::AtlasIndexEntry::kRoutingMap;
    e.x0 = 0;
    e.y0 = 0;
    e.x1 = 2 * 64 * 1024;
    e.y1 = 2 * 64 * 1024;
    w::IndexOutline outline;
    outline.rings = {{{0, 0}, {32 * 1024, 0}, {32 * 1024, 32 * 1024}, {0, 32 * 1024}}};
    if (twoRings)
        outline.rings.push_back({{40 * 1024, 40 * 1024}, {60 * 1024, 40 * 1024}, {50 * 1024, 60 * 1024}});
    change(outline);
    e.outline = outline;
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    map::AtlasIndexEntry entry =
        map::AtlasIndexEntry::decode(written.bytes.data() + written.entryTable, map::AtlasIndexEntry::kSize);
    if (patch) patch(entry);
    std::uint8_t encoded[map::AtlasIndexEntry::kSize];
    entry.encode(encoded);
    std::vector<std::uint8_t> seed(encoded, encoded + sizeof encoded);
    seed.insert(seed.end(), written.bytes.begin(), written.bytes.end());
    return seed;
}

TEST(CoverageFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const auto same = [](w::IndexOutline&) {};
    const map::testing::FuzzSeeds seeds = {
        {"one_ring", coverageSeed(false, same)},
        {"two_rings", coverageSeed(true, same)},
        {"ring_count_beyond", coverageSeed(true, same, [](auto& e) { e.outlineRingCount = 100000; })},
        {"point_count_beyond", coverageSeed(
                                   false, [](auto& o) { o.ringWidth = 32; },
                                   [](auto& e) {
                                       e.ringWidth = 32;
                                       e.xWidth = 0;
                                       e.yWidth = 0;
                                   })},
        {"width_33", coverageSeed(false, same, [](auto& e) { e.xWidth = 33; })},
        {"position_past_the_end", coverageSeed(false, same, [](auto& e) { e.outlinePosition = 0x7FFFFFF0; })},
        {"precision_above_31", coverageSeed(false, same, [](auto& e) { e.precision = 40; })},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "coverage_fuzz", seeds);
}

}  // namespace
}  // namespace routing::multimap
