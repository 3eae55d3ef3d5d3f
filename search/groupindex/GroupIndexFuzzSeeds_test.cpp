// The groupindex_fuzz corpus: a group index as the atlas creation writes it
// (two maps' sections merged, the node type summary behind them), typed
// words of one, two and several characters, and one file cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "search/indexbuild/SearchIndexBuilder.h"
#include "search/nameindex/NodeTypeSummaryWriter.h"

namespace search {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

// Everything is derived from a name's place in the list, so the same list gives the same entries
// on each run. With five names the ids are 0, 3, 6, 9 and 12, and the third name alone leaves the
// given group for group 5.
std::vector<w::NameSearchName> townNames(const std::vector<std::u16string>& names, std::uint32_t group) {
    std::vector<w::NameSearchName> out;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        w::NameSearchName n;
        n.name = names[i];
        // Steps of three leave gaps, so no two neighbouring names have consecutive ids.
        n.entry.objectId = 3 * i;
        n.entry.x = static_cast<std::int32_t>(1000 * i);
        n.entry.y = static_cast<std::int32_t>(500 * i);
        // Streets of the address directory beside the points.
        n.entry.typeGroup = i % 3 == 2 ? 5 : group;
        n.entry.typeCode = 0x2A00 + i % 3;
        out.push_back(std::move(n));
    }
    return out;
}

// The merged index file and the positions of its two indexes.
struct MergedIndex {
    Bytes file;
    std::uint32_t names = 0;
    std::uint32_t categories = 0;
};

// Each map's section goes to a file of its own and is added to the builder, which gets one shared
// copy stream for both maps. The build then reads that copy back and writes the names, and the
// summary follows in the same output.
MergedIndex mergedIndex() {
    os::testing::TempDeviceRoot root;
    root.makeFolder("atlas");
    const std::vector<std::vector<w::NameSearchName>> maps = {
        townNames({u"Lindenstra\u00dfe", u"Caf\u00e9 am Markt", u"Alte Linde", u"Bahnhof", u"ab"}, 0),
        townNames({u"Marktplatz", u"Gasthaus zum Hirschen", u"Linden-Apotheke", u"B-Weg"}, 0)};
    SearchIndexBuilder builder(static_cast<std::uint32_t>(maps.size()));
    {
        os::FileOutputStream copy(os::String(u"\\atlas\\copy.tmp"), true);
        for (std::uint32_t m = 0; m < maps.size(); ++m) {
            const w::NameSearchSection section = w::writeNameSearchSection(maps[m]);
            // The map number becomes a single digit, so this naming holds for at most ten maps.
            const std::u16string name = u"\\atlas\\map" + std::u16string(1, char16_t(u'0' + m)) + u".bin";
            {
                os::FileOutputStream file(os::String(name.c_str()), true);
                os::OutputStream::writeAll(file, section.bytes.data(),
                                           static_cast<std::uint32_t>(section.bytes.size()));
                file.close();
            }
            os::FileStreamSource source(os::String(name.c_str()));
            EXPECT_TRUE(builder.addSource(source, section.header, static_cast<std::uint16_t>(m), copy));
        }
        copy.close();
    }
    MergedIndex merged;
    {
        NodeTypeSummaryWriter summary{os::Path(u"\\atlas")};
        builder.setSummary(&summary);
        os::FileStreamSource copies(os::String(u"\\atlas\\copy.tmp"));
        os::FileOutputStream out(os::String(u"\\atlas\\index.bin"), true);
        // These bytes keep the name index away from position 0, which the category reader takes to
        // mean that there is no name index.
        const std::uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        os::OutputStream::writeAll(out, before, sizeof before);
        // Without the atlas creation's measuring pass: child offsets get
        // the widest field.
        const std::int32_t limit = SearchIndexBuilder::childOffsetLimit();
        // The limit is static and outlives this builder, so the old value is put back after the
        // build for later users in the same process.
        SearchIndexBuilder::setChildOffsetLimit(2147483647);
        merged.names = static_cast<std::uint32_t>(
            builder.build(SearchIndexBuilder::kAtlasFlags, out, nullptr, copies, os::Path(u"\\atlas")));
        SearchIndexBuilder::setChildOffsetLimit(limit);
        // The summary describes the nodes of the name index, so it is finished only after the
        // build has run with it set.
        merged.categories = static_cast<std::uint32_t>(summary.finish(out));
        out.close();
    }
    std::ifstream file(root.hostOf("atlas/index.bin"), std::ios::binary);
    merged.file.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    EXPECT_GT(merged.file.size(), merged.categories);
    return merged;
}

// The layout is both positions, the maps byte, the word's length, its UTF-16 units and then the
// file, with low bytes first. For "lind" the file starts at byte 4 + 4 + 1 + 1 + 8 = 18. The
// length has one byte, so a word may have at most 255 units.
Bytes fuzzInput(const MergedIndex& index, std::uint8_t maps, const std::u16string& typed, const Bytes& file) {
    Bytes out;
    for (const std::uint32_t v : {index.names, index.categories})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.push_back(maps);
    out.push_back(static_cast<std::uint8_t>(typed.size()));
    for (const char16_t c : typed) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

map::testing::FuzzSeeds groupIndexFuzzSeeds() {
    const MergedIndex index = mergedIndex();
    map::testing::FuzzSeeds seeds;
    seeds.emplace_back("two_maps_word", fuzzInput(index, 1, u"lind", index.file));
    // Words of fewer than three characters have their own way to next characters in the name
    // reader, which walks the trigrams instead of running a query.
    seeds.emplace_back("two_maps_one_char", fuzzInput(index, 1, u"m", index.file));
    seeds.emplace_back("two_maps_two_chars", fuzzInput(index, 1, u"ga", index.file));
    seeds.emplace_back("map_list", fuzzInput(index, 0x81, u"markt", index.file));
    Bytes cut = index.file;
    // The size rounds down, so 1001 bytes become 750. The positions in front stay those of the
    // whole file and may point past the cut.
    cut.resize(cut.size() * 3 / 4);
    seeds.emplace_back("cut_short", fuzzInput(index, 1, u"lind", cut));
    return seeds;
}

// Changing a name, the input layout or what the writers produce changes the bytes handed over
// here.
TEST(GroupIndexFuzzSeeds, AreAMergedIndexWithItsSummary) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "groupindex_fuzz", groupIndexFuzzSeeds());
}

}  // namespace
}  // namespace search
