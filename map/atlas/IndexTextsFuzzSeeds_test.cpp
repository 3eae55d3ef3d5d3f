// The indextexts_fuzz corpus, made by the map file writer: the text tables of
// an index with name store, language table and both localized tables; one
// without any language; a language table of kind 0; and refused forms (a
// text without terminator, counts past the end).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/IndexTextWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

w::IndexTextsDescription threeLanguages() {
    w::IndexTextsDescription d;
    d.storedNames = {u"North.ym2", u"Roads\\South.ym2", u"Globe.ytx"};
    d.languageTable = {{1031, 1033, 1049}, 1, {1033, 1049, 0xFFFF}, {{0, 1}, {2}, {}}};
    d.tableA = {{1033, 1031, 1049}, {{{1033, u"North"}, {1031, u"Nord"}}, {{1049, u"Yug"}}, {}}};
    d.tableB = {{1033, 1031, 1049}, {{{1031, u"Bahnhof"}, {1033, u"Station"}, {1049, u"Vokzal"}}}};
    return d;
}

void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

testing::FuzzSeeds indexTextsFuzzSeeds() {
    testing::FuzzSeeds seeds;
    const w::WrittenIndexTexts full = w::writeIndexTexts(threeLanguages());
    seeds.emplace_back("three_languages", full.bytes);

    w::IndexTextsDescription bare;
    bare.storedNames = {u"A.ym2"};
    bare.languageTable = {{}, 1, {0xFFFF}, {{}}};
    bare.tableA = {{1033}, {{{1033, u""}}}};
    seeds.emplace_back("no_language", w::writeIndexTexts(bare).bytes);

    w::IndexTextsDescription kindZero = threeLanguages();
    kindZero.languageTable.kind = 0;
    seeds.emplace_back("language_kind_0", w::writeIndexTexts(kindZero).bytes);

    Bytes endless = full.bytes;
    putU32(endless, 40, full.alphabet + 2);  // texts read from the alphabet's values
    seeds.emplace_back("name_without_terminator", endless);

    Bytes rows = full.bytes;
    putU32(rows, full.tableA + 4 + 2 * 3, 0x10000000);
    seeds.emplace_back("rows_past_the_end", rows);
    return seeds;
}

TEST(IndexTextTables, FuzzSeedCorpusIsTheWritersTables) {
    testing::expectCommittedFuzzSeeds(__FILE__, "indextexts_fuzz", indexTextsFuzzSeeds());
}

}  // namespace
}  // namespace map
