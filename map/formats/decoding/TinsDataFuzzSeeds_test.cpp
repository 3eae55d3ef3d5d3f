// The tinsdata_fuzz corpus, made by the map file writer: headers of every
// version and flag, trees of every inner kind with style markers and
// references, address directories, text lists and model records, and the
// damaged forms readers must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// The fuzz header: settings (bit 0 the second tree, bit 1 skip references,
// bits 2-3 the level, bits 4-7 the box shift), the text width and where the
// text lists lie.
std::vector<std::uint8_t> tinsSeed(std::uint8_t settings, std::uint8_t width,
                                   const std::vector<std::uint8_t>& data, std::uint32_t lists = 0) {
    // Sized first: gcc 12 misreads an insert after a list-initialised
    // vector as an overflow.
    std::vector<std::uint8_t> out(6 + data.size());
    out[0] = settings;
    out[1] = width;
    // The offset goes low byte first whatever the host: 0x1234 is stored as 34 12 00 00. With
    // settings and width ahead of it, the data starts at byte 6.
    for (int k = 0; k < 4; ++k) out[2 + k] = static_cast<std::uint8_t>(lists >> (8 * k));
    std::copy(data.begin(), data.end(), out.begin() + 6);
    return out;
}

w::TinsNodeContent seedLeaf(std::uint8_t kind = 160) {
    w::TinsNodeContent n;
    n.kind = kind;
    n.payload = {0x5A, 0xC3};
    return n;
}

// One shrink entry per child keeps the node's records in step with its children; kinds 6 and 8 get
// none. Kind 3 also takes a level entry per child, so three children give 0, 1 and 2. The count is
// taken before children is moved from.
w::TinsNodeContent seedInner(std::uint8_t kind, std::vector<w::TinsNodeContent> children) {
    w::TinsNodeContent n;
    n.kind = kind;
    const auto count = static_cast<std::int32_t>(children.size());
    if (kind != 6 && kind != 8)
        for (std::int32_t i = 0; i < count; ++i) n.shrinks.push_back({i, 1, 0, 1, i, 0});
    if (kind == 3)
        for (std::int32_t i = 0; i < count; ++i) n.levels.push_back({1, static_cast<std::uint8_t>(i), 20});
    n.value = 0x1234;
    n.children = std::move(children);
    return n;
}

// Every inner kind, markers and references.
w::TinsNodeContent seedTree(std::uint32_t version) {
    w::TinsNodeContent styled = seedInner(1, {seedLeaf(161), seedLeaf(164)});
    styled.styleIndex = 3;
    w::TinsNodeContent refs = seedInner(8, {seedLeaf(), seedInner(6, {seedLeaf(), seedLeaf(162)})});
    refs.references = {0x100, 0x7FFFFFF};
    std::vector<w::TinsNodeContent> kids = {styled, seedInner(2, {seedLeaf(), seedLeaf()}),
                                            seedInner(3, {seedLeaf(), seedLeaf(), seedLeaf()}),
                                            seedInner(4, {seedLeaf(163)}), seedInner(9, {seedLeaf()})};
    // Kind 8 and the kind 6 inside it join from version 5 on, so the root has five children before
    // that and six after, with a shrink entry for each.
    if (version >= 5) kids.push_back(refs);
    return seedInner(1, kids);
}

std::vector<int> seedWords() {
    std::vector<int> words;
    for (int word = 33; word <= 60; ++word)
        if (word != 45 && word != 47 && word != 57) words.push_back(word);
    return words;
}

w::TinsContent seedContent(std::uint32_t version) {
    w::TinsContent s;
    s.version = version;
    s.box = {-(1 << 20), -(1 << 20), -50, 1 << 20, 1 << 20, 50};
    s.pointCapacity = 16;
    s.precision = 24;
    s.bounds = {1, 2, 300, 400};
    s.treeA = seedTree(version);
    // tinsTreeLevel is handed the content as it stands here, after version and treeA are set. A
    // caller that later changes the tree or a flag that decides the words has to build the levels
    // again.
    s.levels = {w::tinsTreeLevel(s, seedWords()), w::tinsTreeLevel(s)};
    if (version >= 3) s.levelEntries = {{12, 18}};
    s.tables[0].code = w::PrefixCode::fromLengths({{1, 1}, {2, 1}});
    s.tables[1].fixedCount = 5;
    s.tables[5].code = w::PrefixCode::fromLengths({{0, 1}, {9, 1}});
    // 2 by 2 pixels in 8 bytes is two bytes per pixel for format 2.
    s.textures = {{2, 2, 0, 2, std::vector<std::uint8_t>(8, 0x11)}};
    return s;
}

// Works on its own copy, so the content a caller passes stays as it was. The width set here also
// reaches the seed header.
w::TinsContent seedAddresses(w::TinsContent s) {
    s.extraRecord = std::array<std::uint8_t, 32>{};
    s.textWidth = 9;
    s.address[0] = {{0, 1}};
    s.address[1] = {{0, 2}, {0, 3}};
    s.address[2] = {{1, 4}, {0, -1}, {1, 6}};
    s.address[7] = {{2, 7}, {0, 8}};
    s.address[4] = {{1, 9}, {0, 10}};
    s.address[5] = {{0, 11}};
    s.address[3] = {{0, 12}};
    s.address[6] = {{1, 13}};
    s.textLists[3] = {{4, {1, 2}}};
    return s;
}

w::TinsContent seedModels(w::TinsContent s, std::uint8_t precision) {
    w::TinsModelContent m;
    m.id = 42;
    m.levels = {{0, {1, 2}}, {1, {3}}};
    m.footprints = {{{0, 0}, {4, 0}, {4, 4}}, {{9, 9}}};
    s.models = std::vector<w::TinsModelContent>{m, w::TinsModelContent{}};
    s.modelPrecision = precision;
    return s;
}

testing::FuzzSeeds tinsDataFuzzSeeds() {
    testing::FuzzSeeds seeds;
    // Takes the width from the content so that header and text agree, and leaves the list offset
    // at 0; a seed that points at its text lists has to call tinsSeed itself.
    auto add = [&](const char* name, std::uint8_t settings, const w::TinsContent& content) {
        seeds.emplace_back(name, tinsSeed(settings, content.textWidth, w::writeTins(content).bytes));
    };
    seeds.emplace_back("v0", tinsSeed(0, 8, w::writeTinsVersion0()));
    add("v1", 0x10, seedContent(1));
    w::TinsContent v2 = seedContent(2);
    v2.levels.push_back(w::tinsTreeLevel(v2));
    // 0x24 is 0010 0100: level 1 from bits 2-3 and box shift 2 from bits 4-7.
    add("v2_three_levels", 0x24, v2);
    add("v3_models_p20", 0, seedModels(seedContent(3), 20));
    add("v4_addresses", 0, seedAddresses(seedContent(4)));
    const w::TinsContent listed = seedAddresses(seedContent(4));
    // Written here rather than through add, since the offset of list 3 is known only once the file
    // is written.
    const w::TinsFile listedFile = w::writeTins(listed);
    seeds.emplace_back("v4_text_lists",
                       tinsSeed(0, static_cast<std::uint8_t>(listed.textWidth), listedFile.bytes,
                                static_cast<std::uint32_t>(listedFile.textListAt[3])));
    w::TinsContent v5 = seedModels(seedAddresses(seedContent(5)), 32);
    v5.dictionary = true;
    v5.extraField = true;
    v5.heights = false;
    // Dictionary, extra field and heights change which coders a level needs, so the levels from
    // seedContent are replaced after the flags are set.
    v5.levels = {w::tinsTreeLevel(v5, seedWords()), w::tinsTreeLevel(v5)};
    add("v5_dictionary_flat", 0x02, v5);
    w::TinsContent v6 = seedContent(6);
    v6.encoding = 1;
    v6.u1 = 1;
    v6.u2 = 1;
    add("v6_encoding1", 0x30, seedAddresses(v6));
    w::TinsContent v7 = seedContent(7);
    v7.encoding = 0;
    add("v7_encoding0", 0x00, v7);
    w::TinsContent v8 = seedAddresses(seedContent(8));
    v8.treeB = seedTree(8);
    add("v8_two_trees", 0x01, seedModels(v8, 31));

    // Damaged forms.
    w::TinsContent v9 = seedContent(8);
    // Tree and levels are built for version 8 and the number is changed last, so the version is
    // the one thing wrong.
    v9.version = 9;
    add("version9", 0, v9);
    w::TinsContent l0 = seedContent(3);
    // Overrides the stored count while two levels stay in the data.
    l0.levelCount = 0;
    add("levels0", 0, l0);
    w::TinsContent l33 = seedContent(4);
    l33.levelCount = 33;
    add("levels33", 0, l33);
    for (std::uint32_t count : {0u, 0x20000000u}) {
        w::TinsContent dict = seedContent(5);
        dict.dictionary = true;
        dict.levels = {w::tinsTreeLevel(dict, seedWords()), w::tinsTreeLevel(dict)};
        // at(52) needs the coder to exist, which is why the levels are rebuilt with the dictionary
        // on. 0x20000000 asks for 536,870,912 entries.
        dict.levels[0].coders.at(52).countOverride = count;
        add(count ? "dictionary_beyond_area" : "dictionary_count0", 0, dict);
    }
    for (std::uint8_t kind : {0, 5, 7, 165}) {
        w::TinsContent bad = seedContent(8);
        w::TinsNodeContent node = seedLeaf(kind);
        if (kind == 5) node.styleIndex = 2;
        bad.treeA = seedInner(1, {seedLeaf(), node});
        bad.levels = {w::tinsTreeLevel(bad)};
        // to_string takes the uint8_t as an int, giving kind165 rather than a character.
        add((std::string("kind") + std::to_string(kind)).c_str(), 0, bad);
    }
    return seeds;
}

TEST(TinsDataTest, FuzzSeedCorpusIsTheWritersData) {
    // The seeds are made afresh on each run, so a change in the writer or in a builder above shows
    // as a difference from the committed corpus.
    testing::expectCommittedFuzzSeeds(__FILE__, "tinsdata_fuzz", tinsDataFuzzSeeds());
}

}  // namespace
}  // namespace map
