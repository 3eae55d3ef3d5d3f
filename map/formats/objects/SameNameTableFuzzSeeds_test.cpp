// The samenametable_fuzz corpus, made by the map file writer: blocks of
// both versions, streams without the block, and damaged and cut blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/SameNameTableWriter.h"

namespace map {
namespace {

using writer::SameNameBlock;

// The entries are listed in key order, and their owner counts are 0, 1, 3 and 1, 0, 1, so empty,
// single and longer owner lists all occur.
SameNameBlock twoLanguages(std::uint32_t version) {
    SameNameBlock block;
    block.version = version;
    block.languages.push_back(
        {1031, {{u"B\u20ACR", {}}, {u"MAIN ST", {u"A"}}, {u"MAIN ST", {u"B", u"C", u"D"}}}});
    block.languages.push_back({1033, {{u"ELM", {u"A"}}, {u"OAK", {}}, {u"X\U0001F600Y", {u"\uFEFFOWNER"}}}});
    return block;
}

testing::FuzzSeeds sameNameTableFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };
    add("version0", writer::writeSameNameTable(twoLanguages(0)));
    add("version1", writer::writeSameNameTable(twoLanguages(1)));
    add("no_magic", {'A', 'B', 'C', 'D', 1, 0, 0, 0});
    // Shorter than the magic, so the reader has to go back by three bytes and not by four.
    add("three_bytes", {'Y', 'I', 'S'});

    std::vector<std::uint8_t> cut = writer::writeSameNameTable(twoLanguages(1));
    cut.resize(cut.size() - 4);  // in the last owner text
    add("cut_in_a_text", cut);

    SameNameBlock version2 = twoLanguages(1);
    version2.version = 2;
    add("version2", writer::writeSameNameTable(version2));
    SameNameBlock negative = twoLanguages(0);
    // Version 0 stores this count as a signed word; version 1 would read it as unsigned.
    negative.entryCount = -1;
    add("negative_entries", writer::writeSameNameTable(negative));
    SameNameBlock huge = twoLanguages(1);
    // The least size of a language is then 1 + 4294967295 * 2 bytes, which fits in 64 bits but not
    // in 32.
    huge.entryCount = 0xFFFFFFFF;
    add("huge_entries", writer::writeSameNameTable(huge));
    SameNameBlock owners = twoLanguages(0);
    // The 40 owners need at least 80 bytes for their lengths. They take 10 + 39 * 3 = 127, the
    // first being the longer OWNER text, and the cut leaves 67.
    owners.languages[1].entries[2].owners.resize(40, u"Z");
    std::vector<std::uint8_t> manyOwners = writer::writeSameNameTable(owners);
    manyOwners.resize(manyOwners.size() - 60);
    add("owners_beyond_the_data", manyOwners);
    SameNameBlock empty;
    // With no languages the size check is skipped and the three entries are never looked for.
    empty.version = 0;
    empty.entryCount = 3;
    add("no_languages", writer::writeSameNameTable(empty));
    return seeds;
}

TEST(SameNameTable, FuzzSeedCorpusIsTheWritersBlocks) {
    testing::expectCommittedFuzzSeeds(__FILE__, "samenametable_fuzz", sameNameTableFuzzSeeds());
}

}  // namespace
}  // namespace map
