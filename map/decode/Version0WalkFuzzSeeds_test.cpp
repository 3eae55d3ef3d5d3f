// The version0walk_fuzz corpus, made by the map file writer: meshes with and
// without index data, normals and texture coordinates; data without a tree; every node kind
// (style, choice, level and language nodes) under boxes inside, outside and
// across the target's corner region; and each broken variant the walk
// rejects.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/TinsVersion0Writer.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// The options byte and the height unit's shift, then the data.
std::vector<std::uint8_t> v0Seed(std::uint8_t options, std::uint8_t unitShift,
                                 const std::vector<std::uint8_t>& tins) {
    std::vector<std::uint8_t> out{options, unitShift};
    out.insert(out.end(), tins.begin(), tins.end());
    return out;
}

w::Version0Node seedMesh(std::uint16_t type, std::int32_t x, std::uint16_t flags) {
    w::Version0Node node;
    node.kind = 160;
    node.mesh.type = type;
    node.mesh.flags = flags;
    node.mesh.vertices = {{x, 0, 0}, {x + 500, 0, 0}, {x + 500, 500, 90}, {x, 500, 90}};
    if (!(flags & 0x2)) node.mesh.indices = {0, 1, 2, 0, 2, 3};
    node.mesh.normals = {{0, 0, 0x10000}, {0, 0x8000, 0x8000}, {-0x10000, 0, 0}, {1, 1, 1}};
    node.mesh.texCoords = {{0, 0}, {0x10000, 0}, {0x10000, 0x10000}, {0, 0x10000}};
    return node;
}

w::Version0Node seedList(std::uint8_t kind, std::vector<w::Version0Node> children,
                         std::vector<std::array<std::int32_t, 6>> boxes) {
    w::Version0Node node;
    node.kind = kind;
    node.children = std::move(children);
    node.boxes = std::move(boxes);
    return node;
}

w::Version0Node everyKind() {
    constexpr std::array<std::int32_t, 6> inside = {100, 100, 0, 600, 600, 90};
    constexpr std::array<std::int32_t, 6> across = {-100, -100, 0, 600, 600, 90};
    constexpr std::array<std::int32_t, 6> outside = {-9000, -9000, 0, -8000, -8000, 0};
    w::Version0Node choice = seedList(2, {seedMesh(1, 0, 0), seedMesh(2, 0, 0x2)}, {inside, across});
    choice.value = 1;
    w::Version0Node levels = seedList(3, {seedMesh(3, 0, 0x8), seedMesh(4, 0, 0x10), seedMesh(5, 0, 0x18)},
                                      {inside, outside, across});
    levels.thresholds = {1u << 8, 1u << 12, 1u << 20};
    w::Version0Node language = seedList(4, {seedMesh(6, 100, 0), choice}, {outside, outside});
    language.value = 1033;
    language.styleIndex = 40;
    w::Version0Node unknown;
    unknown.kind = 77;
    return seedList(1, {language, levels, unknown, seedMesh(7, 200, 0x1A)},
                    {across, inside, outside, inside});
}

TEST(MapPainterVersion0Test, FuzzSeedCorpusIsTheWritersData) {
    testing::FuzzSeeds seeds;
    w::Version0Node meshes;
    meshes.children = {seedMesh(1, 0, 0x18), seedMesh(2, 1000, 0x2 | 0x10)};
    seeds.push_back({"meshes", v0Seed(3, 0, w::writeVersion0Drawing(meshes).bytes)});
    // The corner region, choice switch 1, a unit inside the second level.
    seeds.push_back({"every_kind", v0Seed(3 | 4 | 1 << 3, 10, w::writeVersion0Drawing(everyKind()).bytes)});
    seeds.push_back({"every_kind_whole_plane", v0Seed(0, 16, w::writeVersion0Drawing(everyKind()).bytes)});
    // A tree the data does not have: the root position at its end.
    seeds.push_back({"empty", v0Seed(3, 0, w::writeTinsVersion0())});
    for (w::Version0Damage damage : w::kVersion0Damages)
        seeds.push_back({"broken_" + std::to_string(static_cast<int>(damage)),
                         v0Seed(3, 0, w::writeBrokenVersion0Drawing(damage).bytes)});
    testing::expectCommittedFuzzSeeds(__FILE__, "version0walk_fuzz", seeds);
}

}  // namespace
}  // namespace map
