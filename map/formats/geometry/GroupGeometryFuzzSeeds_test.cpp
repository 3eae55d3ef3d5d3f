// The groupgeometry_fuzz corpus, made by the geometry writer in the order the
// target reads: a triangulated first part with refinements, a second part
// with a shared edge, a measured part, a thick segment twice and two trailer
// records; planar and with heights, refinements inserted and appended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/GroupGeometryWriter.h"

namespace map {
namespace {

namespace w = writer;
using P = w::GeometryPoint;

std::vector<std::uint8_t> geometrySeed(bool heights, bool append, std::uint8_t shift, std::uint8_t insertAt) {
    const std::int32_t g = 1 << shift;
    const std::vector<P> ring = {{0, 0, 1}, {8 * g, 0, 2}, {8 * g, 8 * g, 3}, {0, 8 * g, 4}};
    w::GroupGeometryWriter out(shift, 0, 0, heights);
    auto part = [&](const std::vector<P>& pts, bool absolute, P from) {
        out.pointCount(static_cast<std::uint16_t>(pts.size()));
        if (absolute)
            out.absoluteFirst(pts[0]);
        else
            out.relativeFirst(pts[0], from);
        out.deltas(pts);
    };
    // First part: fan, refinements of edges 2 and 0.
    part(ring, true, {});
    out.fan();
    out.refinement(2, ring[2], ring[3], {{4 * g, 10 * g, 5}});
    out.refinementSplit(1);
    out.refinement(0, ring[0], ring[1], {{2 * g, -2 * g, 6}, {6 * g, -2 * g, 7}});
    out.refinementFan();
    // Second part, sharing the first part's edge at insertAt: 3 coded
    // points, so 5 vertices and 9 indices.
    const std::vector<P> second = {{16 * g, 0, 0}, {16 * g, 8 * g, 0}, {12 * g, 12 * g, 0}};
    part(second, false, ring[0]);
    out.strips({{0, 1, 2, 3}}, {0, 3, 4});
    out.refinement(1, second[0], second[1], {{18 * g, 4 * g, 0}});
    out.refinementExplicit(1, {2, 3, 1, 5, 2});
    out.refinement(0, second[0], second[1], {});
    out.refinementSplit(0);
    // Measured: a triangle, list-coded.
    part({{0, 0, 0}, {4 * g, 0, 0}, {0, 4 * g, 0}}, false, ring[0]);
    out.strips({}, {0, 1, 2});
    out.refinement(1, ring[0], ring[1], {{g, g, 0}});
    out.refinementFan();
    out.refinement(0, ring[0], ring[1], {});
    out.refinementSplit(0);
    // Thick segment, decoded then anchored.
    out.absoluteFirst({2 * g, 2 * g, 0});
    out.deltas({{2 * g, 2 * g, 0}, {10 * g, 6 * g, 0}});
    out.width(3);
    out.relativeFirst({g, g, 0}, {2 * g, 2 * g, 0});
    out.deltas({{g, g, 0}, {g, 9 * g, 0}});
    out.width(-2);
    out.trailerRecord(std::array<std::uint32_t, 4>{1, 2, 3, 4}, false, 40,
                      {{7u, {1, 1, 0}}, {std::nullopt, {2, 0, 0}}}, 4);
    out.trailerRecord(std::array<std::uint32_t, 4>{0, 0, 5, 6}, true, 0, {}, 4);
    const auto coded = out.finish();

    std::vector<std::uint8_t> seed(4 + coded.tables.size() + coded.data.size());
    seed[0] = static_cast<std::uint8_t>((heights ? 1 : 0) | 2 | (append ? 4 : 0) | (shift << 3));
    seed[1] = static_cast<std::uint8_t>(2 | (insertAt << 3));
    seed[2] = static_cast<std::uint8_t>(coded.tables.size());
    seed[3] = static_cast<std::uint8_t>(coded.tables.size() >> 8);
    std::copy(coded.tables.begin(), coded.tables.end(), seed.begin() + 4);
    std::copy(coded.data.begin(), coded.data.end(), seed.begin() + 4 + std::ptrdiff_t(coded.tables.size()));
    return seed;
}

TEST(GroupGeometryFuzzSeeds, CorpusMatchesTheWriter) {
    testing::expectCommittedFuzzSeeds(__FILE__, "groupgeometry_fuzz",
                                      {{"planar_inserted", geometrySeed(false, false, 4, 0)},
                                       {"planar_appended", geometrySeed(false, true, 0, 4)},
                                       {"heights_inserted", geometrySeed(true, false, 8, 2)},
                                       {"heights_appended", geometrySeed(true, true, 2, 31)}});
}

}  // namespace
}  // namespace map
