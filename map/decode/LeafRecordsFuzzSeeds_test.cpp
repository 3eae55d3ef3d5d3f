// The leafrecords_fuzz corpus, made by the map file writer: one run of every
// decoder in the order the target calls them, for four vertices, with and
// without a texture table and in the three name record forms.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/LeafRecordWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// Builds one seed: eight bytes of settings, the TINS block, then the record bits. The order of the
// calls on r is the order of the data in the stream, so moving one of them puts the decoders out
// of step.
std::vector<std::uint8_t> seed(bool dictionary, std::uint32_t form, std::uint64_t flags) {
    const std::uint32_t shift = 2;
    w::LeafRecordWriter r(10);
    const std::vector<std::array<std::int32_t, 2>> flat{{4, 4}, {40, 4}, {40, 40}, {4, 40}};
    const std::vector<std::array<std::int32_t, 3>> solid{{4, 4, 0}, {40, 4, 8}, {40, 40, 8}, {4, 40, 0}};
    // Less the origin (1, 2) these points give odd steps such as 4 - 1 = 3, which a shift of 2
    // would cut, so they are written with shift 0. The solid points are multiples of 4 and take
    // the shift.
    r.points2D(flat, {1, 2}, 0);
    r.points2D(flat, {1, 2}, 0);
    for (int i = 0; i < 4; ++i) r.points3D(solid, {0, 0, 0}, shift);
    // Six indices make four triangles, or twelve list entries. The other forms below come to the
    // same twelve: runs of 3 and 5 give 1 + 3 triangles, and fans of 3, 4, 3 and 2 give 1 + 2 + 1
    // + 0.
    const std::vector<w::StripRun> strips{{6, {0, 1, 2, 3, 4, 5}}};
    r.relativeStrips(strips);
    r.relativeStrips(strips);
    r.absoluteStrips({{3, {7, 8, 9}}, {5, {9, 10, 11, 12, 13}}}, 7);
    r.absoluteStrips({{3, {7, 8, 9}}, {5, {9, 10, 11, 12, 13}}}, 7);
    r.fanRuns({3, 4, 3, 2, 0});
    r.fanRuns({3, 4, 3, 2, 0});
    r.fanRuns({6, 0});
    r.fanRings({4, 4}, {{6, {0, 1, 2, 3, 4, 5}}});
    r.normals({0, 1, 0, 1});
    r.normals({0, 1, 0, 1});
    // The table goes into the TINS block and not into the record bits, so it may be set after the
    // indices that refer to it.
    r.setDictionary(w::leaf_word::kNormalTable, {{0, 0, 0x10000}, {-0x8000, 0x200, 0}});
    if (dictionary) {
        r.setDictionary(w::leaf_word::kTexCoordTable, {{0, 0}, {1, 1}});
        r.texCoordIndices({0, 1, 1, 0});
        r.texCoordIndices({0, 1, 1, 0});
    } else {
        r.texCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        r.texCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
    r.setDictionary(w::leaf_word::kColourTable, {{0x00323130}, {static_cast<std::int32_t>(0xFF0000FFu)}});
    r.colours({0, 1, 1, 0});
    w::NameRecordContent name;
    name.nameId = 17;
    if (flags & 0x20) name.alternatives = std::vector<std::uint32_t>{3, 4};
    // Form 1 carries neither anchor nor sub-entries, so both stay unset for it.
    if (form != 1) name.anchor = std::array<std::int32_t, 3>{1, 2, 3};
    name.attributes = std::array<std::uint32_t, 4>{5, 6, 7, 8};
    name.attached = {true, true, false};
    if (form != 1) name.subEntries = 2;
    r.nameRecord(name);

    w::TinsContent content;
    content.version = 8;
    content.dictionary = dictionary;
    content.flags = flags;
    w::TinsLevelContent level;
    r.addCoders(level);
    content.levels = {level};
    r.addTables(content);
    const std::vector<std::uint8_t> tins = w::writeTins(content).bytes;
    const std::vector<std::uint8_t> records = r.bytes();
    const auto n = static_cast<std::uint32_t>(tins.size());
    // The second byte repeats the name width given to the writer, and the TINS size follows in
    // four bytes, lowest first, to show where the records begin. The shift binds before the |, so
    // form 1 gives 2 | 4 = 6.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(shift),
                                  10,
                                  4,
                                  static_cast<std::uint8_t>(2 | form << 2),
                                  static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16),
                                  static_cast<std::uint8_t>(n >> 24)};
    out.insert(out.end(), tins.begin(), tins.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

TEST(LeafDecodersTest, FuzzSeedCorpusIsTheWritersData) {
    testing::FuzzSeeds seeds;
    // Three forms with two kinds of texture coordinates make six seeds; the alternative name list
    // is in the two of form 2.
    for (std::uint32_t form : {1u, 2u, 3u})
        for (bool dictionary : {false, true})
            seeds.push_back({"form" + std::to_string(form) + (dictionary ? "_table" : "_pairs"),
                             seed(dictionary, form, form == 2 ? 0x20 : 0)});
    testing::expectCommittedFuzzSeeds(__FILE__, "leafrecords_fuzz", seeds);
}

}  // namespace
}  // namespace map
