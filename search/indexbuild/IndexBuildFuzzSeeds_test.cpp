// The indexbuild_fuzz corpus, made by the map file writer: sections of the
// newest and of older layouts, with runs, word starts after separators,
// boxes and flag bits, and one cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/NameSearchSectionWriter.h"

namespace search {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

// Lays the names out as one section, with the section's header value in front as four
// little-endian bytes: 0x1234 gives 34 12 00 00.
Bytes seedOf(const std::vector<std::u16string>& names, const w::NameSearchOptions& options) {
    std::vector<w::NameSearchName> input;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        w::NameSearchName n;
        n.name = names[i];
        // The fields follow from i alone, so the input is alike on each run. For i = 3 the object
        // is 21 at (300, -150), its box ends at (309, -141), and it has group 1, code 0x2B01 and
        // no flag.
        n.entry.objectId = 7 * i;
        n.entry.x = static_cast<std::int32_t>(100 * i);
        n.entry.y = -static_cast<std::int32_t>(50 * i);
        n.entry.x1 = n.entry.x + 9;
        n.entry.y1 = n.entry.y + 9;
        n.entry.typeGroup = 1 + i % 3;
        n.entry.typeCode = 0x2B00 + i % 2;
        n.entry.flag = i % 2 == 0;
        input.push_back(std::move(n));
    }
    const w::NameSearchSection section = w::writeNameSearchSection(input, options);
    Bytes seed = {static_cast<std::uint8_t>(section.header), static_cast<std::uint8_t>(section.header >> 8),
                  static_cast<std::uint8_t>(section.header >> 16),
                  static_cast<std::uint8_t>(section.header >> 24)};
    seed.insert(seed.end(), section.bytes.begin(), section.bytes.end());
    return seed;
}

map::testing::FuzzSeeds indexBuildFuzzSeeds() {
    // "ab" is shorter than one trigram, "St. Peter" has a full stop directly before a space, and
    // two names hold letters outside ASCII.
    const std::vector<std::u16string> streets = {u"Hauptstraße",  u"Main Street",
                                                 u"Am Markt 3",   u"Bahnhofstraße",
                                                 u"Linden-Allee", u"Café Ost",
                                                 u"St. Peter",    u"ab"};
    map::testing::FuzzSeeds seeds;
    seeds.emplace_back("streets_v8", seedOf(streets, {}));
    w::NameSearchOptions boxes;
    boxes.boxes = true;
    boxes.flagBit = true;
    seeds.emplace_back("boxes_and_flags_v8", seedOf(streets, boxes));
    // Thirty-six different characters and no second name, so nothing branches off on the way down.
    seeds.emplace_back("one_long_run_v8", seedOf({u"abcdefghijklmnopqrstuvwxyz0123456789"}, {}));
    for (std::uint32_t version : {1u, 5u, 7u}) {
        w::NameSearchOptions older;
        older.version = version;
        seeds.emplace_back("streets_v" + std::to_string(version), seedOf(streets, older));
    }
    Bytes cut = seedOf(streets, {});
    // The header value in the first four bytes survives the cut and still describes the whole
    // section, while the second half of the seed is gone.
    cut.resize(cut.size() / 2);
    seeds.emplace_back("cut_short", cut);
    return seeds;
}

TEST(IndexBuildFuzzSeeds, AreTheWritersSections) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "indexbuild_fuzz", indexBuildFuzzSeeds());
}

}  // namespace
}  // namespace search
