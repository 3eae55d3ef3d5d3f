// The atlasindex_fuzz corpus, made by the map file writer: a whole index with
// every section, a bare one-map index, the same index inside ".ym7" files of
// both header sizes, short header and entry lengths, a moved graph stamp
// table, and refused forms (counts past the end, a cut file, a container that
// claims more than it holds).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Scales a coordinate kept in precision bits up to the 31-bit range: at precision 20 the shift is
// 11, so 5 becomes 10240 and -3 becomes -6144. The shift runs on the unsigned value because
// shifting a negative signed one was undefined before C++20. precision must lie in 0 to 31.
std::int32_t at(std::int32_t stored, int precision) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) << (31 - precision));
}

// Base description for every seed but one_map. Each call builds a fresh value, so a change made
// for one seed can't leak into the next.
w::AtlasIndexDescription twoMaps() {
    w::AtlasIndexDescription d;
    d.flags = 4 | 2 | 16 | 1;
    d.rootFolder = u"/atlas";
    d.files = {{u"R.ym2", 0, 900, 0x11, 1, 2024, 1, 2, 0, 0, 0},
               {u"P.ym2", 0, 700, 0x22, 2, 2023, 4, 5, 6, 7, 8}};
    w::IndexMapEntry routing;
    routing.name = u"R.ym2";
    routing.firstNameRow = 0;
    routing.precision = 20;
    routing.entryFlags = 1;
    routing.x1 = routing.y1 = 100;
    routing.graphStamp = 0x12345678;
    w::IndexOutline outline;
    // One ring of three points, with a negative coordinate, and one of a single point. They are
    // scaled with 20, the same number as routing.precision, and must change with it.
    outline.rings = {{{at(1, 20), at(2, 20)}, {at(5, 20), at(-3, 20)}, {at(9, 20), at(9, 20)}},
                     {{at(0, 20), at(0, 20)}}};
    routing.outline = outline;
    w::IndexMapEntry plain;
    plain.name = u"P.ym2";
    plain.secondNameRow = 1;
    d.entries = {routing, plain};
    // The second row has a text for 1049 only, so a lookup in 1033 meets a row without one.
    d.tableA = {{1033, 1049}, {{{1033, u"Roads"}, {1049, u"Dorogi"}}, {{1049, u"Plan"}}}};
    d.languageTable = {{1033, 1049}, 1, {1033, 1049}, {{0, 1}, {1}}};
    d.tableB = {{1033}, {{{1033, u"Tower"}}}};
    d.subtypeTable = [](std::uint32_t) { return Bytes{'1', 'T', 'B', 'I', 0, 0, 0, 0}; };
    d.attributeTable = w::IndexAttributeTable{1, 0, 5, {{1, 2, 1}, {(1u << 16) | 3, 0, 0}}, {}};
    d.subAtlases = {{u"north", 0, 2, {1}, 0, 0, 0, 0, 0xABCD, {}}};
    return d;
}

// Overwrites four bytes in place, lowest first: 0x7FFFFFFF is stored as FF FF FF 7F. The checked
// b.at throws if the position falls outside the file.
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

testing::FuzzSeeds atlasIndexFuzzSeeds() {
    testing::FuzzSeeds seeds;
    // Kept for the whole function: later seeds reuse its bytes and take section positions from it,
    // which fit because they start from the same description.
    const w::WrittenAtlasIndex full = w::writeAtlasIndex(twoMaps());
    seeds.emplace_back("two_maps", full.bytes);

    seeds.emplace_back("one_map", w::writeAtlasIndex(testing::oneMapIndex()).bytes);

    const Bytes map(208, 0x47);
    seeds.emplace_back("ym7_short_header",
                       w::writeIndexContainer({0, full.bytes, {map}, {}, {}, {}, {}}).bytes);
    seeds.emplace_back("ym7_long_header",
                       w::writeIndexContainer({1, full.bytes, {map, map}, {}, {}, {}, {}}).bytes);
    // The claimed size is 64 bytes above the real one, and no maps follow that could cover the
    // difference.
    seeds.emplace_back(
        "ym7_claims_more",
        w::writeIndexContainer(
            {1, full.bytes, {}, {}, static_cast<std::uint32_t>(full.bytes.size() + 64), {}, {}})
            .bytes);
    // An atlas file whose index carries appended data (a routing graph
    // image) between it and its maps.
    w::IndexContainer appended{1, w::writeAtlasIndex(twoMaps()).bytes, {map}, {}, {}, {}, {}};
    appended.appendedData = Bytes(64, 0x59);
    seeds.emplace_back("ym7_appended_data", w::writeIndexContainer(appended).bytes);

    w::AtlasIndexDescription d = twoMaps();
    d.headerLength = 100;
    seeds.emplace_back("header_length_100", w::writeAtlasIndex(d).bytes);
    d = twoMaps();
    d.entryLength = 60;
    seeds.emplace_back("entry_length_60", w::writeAtlasIndex(d).bytes);
    d = twoMaps();
    d.graphStampTableWord = full.graphStampTable - 8;
    seeds.emplace_back("graph_stamps_moved", w::writeAtlasIndex(d).bytes);
    d = twoMaps();
    d.flags = 0;
    seeds.emplace_back("incomplete", w::writeAtlasIndex(d).bytes);
    d = twoMaps();
    // 16777216 maps would need about a billion bytes even at 60 bytes an entry.
    d.mapCountOverride = 0x01000000;
    d.fileRecordCountOverride = 0x00FFFFFF;
    seeds.emplace_back("counts_past_the_end", w::writeAtlasIndex(d).bytes);
    d = twoMaps();
    // Six bytes into the table leaves one whole 32-bit word and half of the next.
    d.truncateTo = full.graphStampTable + 6;
    seeds.emplace_back("cut_in_graph_stamps", w::writeAtlasIndex(d).bytes);

    Bytes rings = full.bytes;
    // Offset 52 in an entry is its ring count, and the first entry is the one with an outline. The
    // finished bytes are patched, so everything else stays consistent.
    putU32(rings, full.entryTable + 52, 0x7FFFFFFF);
    seeds.emplace_back("outline_rings_past_the_end", rings);
    Bytes trailer = full.bytes;
    putU32(trailer, trailer.size() - 4, 0x40000000);
    seeds.emplace_back("trailer_count_past_the_start", trailer);

    // Without sub-atlases the attribute table takes the search-table layout;
    // the object type table stands behind its map lists.
    w::AtlasIndexDescription search = twoMaps();
    search.subAtlases.clear();
    search.attributeTable.reset();
    w::IndexSearchAttributeTable attributes;
    attributes.table.recordCount = 2;
    attributes.table.widthF = 8;
    attributes.versionByte = 1;
    attributes.dataWord = 0x40;
    attributes.keys = {0x0101, 0x0202};
    attributes.records = {{1, 2, 1}, {(1u << 16) | 3, 0, 0}};
    search.searchAttributeTable = attributes;
    w::ObjectTypeTableDescription types;
    types.entries = {{0, 0x1100, 0, {0, 1}}, {1, 0x0500, 0, {1}}};
    types.mapWidth = 2;
    search.objectTypes = types;
    seeds.emplace_back("search_layout_attributes_and_types", w::writeAtlasIndex(search).bytes);
    return seeds;
}

TEST(AtlasIndexFile, FuzzSeedCorpusIsTheWritersIndexes) {
    testing::expectCommittedFuzzSeeds(__FILE__, "atlasindex_fuzz", atlasIndexFuzzSeeds());
}

}  // namespace
}  // namespace map
