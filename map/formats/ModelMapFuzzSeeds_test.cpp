// The modelmap_fuzz corpus, made by the map file writer: model maps of the
// three version ranges with and without additional sections and a second
// tree, the painter's sample drawing data (real object records under every
// inner node kind), drawing data of version 0, and damaged forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/DrawingData.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/KindIndexWriter.h"
#include "mapwriter/ModelMapWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// Builds one small drawing data. The levels come from tinsTreeLevel, which is handed the content
// as it stands, so box, precision and trees are set before that call. The leaves carry three
// arbitrary bytes in place of an object record.
w::TinsContent seedContent(std::uint32_t version, bool sections, bool secondTree) {
    w::TinsContent s;
    s.version = version;
    s.box = {-500, -500, 0, 500, 500, 0};
    s.precision = 31;
    s.bounds = {0, 0, 400, 400};
    w::TinsNodeContent leaf;
    leaf.kind = 160;
    leaf.payload = {1, 2, 3};
    w::TinsNodeContent root;
    root.kind = 1;
    root.shrinks = {{0, 0, 0, 100, 100, 0}, {100, 100, 0, 0, 0, 0}};
    root.children = {leaf, leaf};
    s.treeA = root;
    if (secondTree) s.treeB = leaf;
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    // Level entries go in from version 3 on, so the seed of version 1 is written without them.
    if (version >= 3) s.levelEntries = {{2, 10}};
    if (sections) {
        // The first two ids share position 40 in their low 27 bits and differ only above them. The
        // 3 in the kind index and in the section record must follow the length of this list.
        const std::vector<std::uint32_t> ids = {40, (1u << 27) | 40, 80};
        w::KindIndexWriter kinds(true);
        kinds.add(0, 5, 0, 3);
        s.extraRecord = w::modelSectionsRecord(3);
        s.extraBody = w::modelSectionsBody(ids, kinds.bytes());
    }
    return s;
}

testing::FuzzSeeds modelMapFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&](const char* name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };
    // Map version and drawing data version are chosen apart: ext_v8 pairs the map version
    // 0x7FFFFFFF with drawing data of version 8.
    auto file = [](std::uint32_t mapVersion, const w::TinsContent& s) {
        return w::writeModelMap(w::modelMapHeader(mapVersion), w::writeTins(s).bytes);
    };
    add("v1_plain", file(1, seedContent(1, false, false)));
    add("v5_sections", file(5, seedContent(5, true, false)));
    add("v6_second_tree", file(6, seedContent(6, true, true)));
    add("ext_v8", file(0x7FFFFFFF, seedContent(8, true, true)));
    add("tins_v0", w::writeModelMap(w::modelMapHeader(2), w::writeTinsVersion0()));
    add("sample_drawing", w::writeModelMap(w::modelMapHeader(1), testing::sampleDrawing().tins));

    const std::vector<std::uint8_t> tins = w::writeTins(seedContent(5, true, false)).bytes;
    add("version9", w::writeBrokenModelMap(w::ModelMapDamage::Version9, tins));
    add("short207", w::writeBrokenModelMap(w::ModelMapDamage::Short207, tins));
    add("word92", w::writeBrokenModelMap(w::ModelMapDamage::Word92, tins));
    w::TinsContent inside = seedContent(5, true, false);
    // With 32 bytes of record and three ids of 4 bytes, the kind index really starts at 44. An
    // offset of 16 points into the record itself, while 0x7FFFFFF0 in the next seed lies far past
    // the end.
    inside.extraRecord = w::modelSectionsRecordWithKindOffset(16);
    add("kind_offset_16", file(5, inside));
    w::TinsContent far = seedContent(5, true, false);
    far.extraRecord = w::modelSectionsRecordWithKindOffset(0x7FFFFFF0);
    add("kind_offset_far", file(5, far));
    std::vector<std::uint8_t> cut = file(5, seedContent(5, true, true));
    // The file is much longer than 20 bytes, its map header included, so the size cannot wrap
    // below zero.
    cut.resize(cut.size() - 20);
    add("cut", cut);
    return seeds;
}

TEST(ModelMapFuzzSeedsTest, CorpusIsTheWritersMaps) {
    testing::expectCommittedFuzzSeeds(__FILE__, "modelmap_fuzz", modelMapFuzzSeeds());
}

}  // namespace
}  // namespace map
