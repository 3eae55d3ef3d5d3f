// The routingindex_fuzz corpus, made by the map file writer: a routing
// index with links across short and long map numbers and filed values,
// broken indexes whose records lie outside the map, and name trees with
// and without the word separator under plain and blank-led queries.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/RoutingIndexWriter.h"
#include "mapwriter/TrieWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t seedElement(std::int32_t mapNumber, std::int32_t local) {
    return static_cast<std::uint32_t>(app::RoutingGraph::makeElementId(mapNumber, local));
}

w::RoutingIndexDescription seedIndex() {
    w::RoutingIndexDescription d;
    w::RoutingIndexEntry a;
    a.first = 7;
    a.second = 9;
    a.links = {{seedElement(0, 3), 0, true},
               {seedElement(1, 2), 0, false},
               {seedElement(1, 8), 2, true},
               {seedElement(33, 1), 0, false}};
    w::RoutingIndexEntry b;
    b.links = {{seedElement(2, 1), 1, false}};
    d.entries = {a, b, w::RoutingIndexEntry{}};
    // The vector is indexed by map number, so 34 slots make 33 the last usable index; maps 1 to 32
    // stay empty between the two filled ones.
    d.valuesByMap.resize(34);
    d.valuesByMap[0] = {{seedElement(0, 1), 4}, {seedElement(0, 3), 12}, {seedElement(0, 5), 300}};
    d.valuesByMap[33] = {{seedElement(33, 1), 1}};
    return d;
}

Bytes indexInput(const w::RoutingIndexDescription& d) {
    const w::WrittenRoutingIndex written = w::writeRoutingIndex(d);
    // Byte 0 marks an index input, as against 1 for a name tree. The header offset gets a single
    // byte, so it has to stay below 256 to be kept whole.
    Bytes bytes{0, static_cast<std::uint8_t>(written.headerOffset)};
    bytes.insert(bytes.end(), written.bytes.begin(), written.bytes.end());
    return bytes;
}

Bytes namesInput(const std::u16string& query,
                 const std::vector<std::pair<std::u16string, std::uint32_t>>& names) {
    w::TrieWriter trie;
    for (const auto& [name, object] : names) trie.add(name, object);
    // The query length takes one byte and each character is cut to its low byte, so queries must
    // be shorter than 256 characters and use none above 0xFF.
    Bytes bytes{1, static_cast<std::uint8_t>(query.size())};
    for (char16_t c : query) bytes.push_back(static_cast<std::uint8_t>(c));
    const Bytes tree = trie.write(w::TrieWriter::HeaderForm::Fixed);
    bytes.insert(bytes.end(), tree.begin(), tree.end());
    return bytes;
}

testing::FuzzSeeds routingIndexFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };
    add("index", indexInput(seedIndex()));

    w::RoutingIndexDescription longCount = seedIndex();
    // Entry 2 is the one without links, so nothing stands behind the 100000 it claims.
    longCount.entries[2].start = 1;
    longCount.entries[2].count = 100000;
    add("index_count_past_end", indexInput(longCount));

    // The intact index is written first to learn its seven positions; two are then replaced and
    // the other five stay right.
    const w::WrittenRoutingIndex plain = w::writeRoutingIndex(seedIndex());
    w::RoutingIndexDescription far = seedIndex();
    std::array<std::uint32_t, 7> p = plain.positions;
    p[2] = 0xFFFFFF00u;
    p[4] = 0x10000000u;
    far.positions = p;
    add("index_tables_far", indexInput(far));

    w::RoutingIndexDescription wide = seedIndex();
    wide.widths = std::array<std::uint32_t, 7>{31, 31, 31, 31, 31, 31, 31};
    add("index_widths_31", indexInput(wide));

    // No blank-led name starts with " MAINZ": that word is filed only behind the separator 0x1E,
    // while " MAIN" directly begins " MAIN STREET". Object 1 is filed under three spellings.
    const std::vector<std::pair<std::u16string, std::uint32_t>> words = {
        {u"OLD MAIN STREET", 1}, {u" MAIN STREET", 1}, {u"\x1EOLD\x1EMAIN STREET", 1},
        {u"MAIN ROAD", 2},       {u" ROAD", 2},        {u"\x1EMAINZ", 3}};
    add("names_blank_query", namesInput(u" MAIN", words));
    add("names_separator_retry", namesInput(u" MAINZ", words));
    add("names_plain_query", namesInput(u"MAIN", words));
    // Neither name holds the separator or a leading blank, so no name here begins with the query
    // as given.
    add("names_without_separator", namesInput(u" MAIN", {{u"MAIN ROAD", 2}, {u"MAINZ", 3}}));
    return seeds;
}

TEST(RoutingIndexTable, FuzzSeedCorpusIsTheWritersTables) {
    testing::expectCommittedFuzzSeeds(__FILE__, "routingindex_fuzz", routingIndexFuzzSeeds());
}

}  // namespace
}  // namespace map
