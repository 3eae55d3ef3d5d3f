// The modelsindex_fuzz corpus, made by the map file writer: sections at the
// start of the data with two model maps, none, a block without maps and
// blocks sharing bytes, and refused forms (signature, version, counts and
// positions past the end, maps out of order).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/ModelsIndexLayoutWriter.h"

namespace map {
namespace {

namespace w = writer;

// Each item is 10 by 10 with its top at 0, so only x tells the boxes apart: item(9, 2000) has the
// bounds 2000, 0, 2010, 10.
w::ModelsIndexItem item(std::uint32_t object, std::int32_t x) {
    return w::ModelsIndexItem{object, x, 0, x + 10, 10};
}

// Model map 3 lists its keys ascending but its blocks as 20, 10, 30, so blocks[0] is model 20 and
// blocks[2] is the one without maps. The seeds below that damage a block by index depend on this
// order.
w::ModelsIndexDescription twoModelMaps() {
    w::ModelsIndexDescription d;
    w::ModelsIndexBlock first{10,
                              {{1, {{2, {item(5, 0), item(9, 2000)}, {}}, {3, {item(6, 20)}, {}}}},
                               {2, {{2, {item(8, 0)}, {}}}}},
                              {}};
    w::ModelsIndexBlock second{20, {{1, {{2, {item(5, 0), item(3, 40)}, {}}}}}, {}};
    d.maps.push_back(w::ModelsIndexModelMap{3, {10, 20, 30}, {second, first, {30, {}, {}}}, {}, {}});
    d.maps.push_back(w::ModelsIndexModelMap{7, {40}, {{40, {{8, {{0, {item(77, 0)}, {}}}}}, {}}}, {}, {}});
    return d;
}

testing::FuzzSeeds modelsIndexSeeds() {
    const auto bytes = [](const w::ModelsIndexDescription& d) { return w::writeModelsIndex(d, 0).bytes; };
    testing::FuzzSeeds seeds;
    seeds.emplace_back("two_model_maps", bytes(twoModelMaps()));
    seeds.emplace_back("no_model_maps", bytes(w::ModelsIndexDescription{}));
    w::ModelsIndexDescription shared = twoModelMaps();
    // The first block begins 44 bytes into the object table: 8 for the two counts, 3 x 4 for the
    // keys and 3 x 8 for the rows. Model 30's row then points at model 20's block.
    shared.maps[0].blocks[2].storedPosition = w::writeModelsIndex(twoModelMaps(), 0).tablePositions[0] + 44;
    seeds.emplace_back("blocks_sharing_bytes", bytes(shared));
    w::ModelsIndexDescription signature = twoModelMaps();
    signature.signature = 0x3FBAFE40;
    seeds.emplace_back("signature_mismatch", bytes(signature));
    w::ModelsIndexDescription version = twoModelMaps();
    version.version = 1;
    seeds.emplace_back("wrong_version", bytes(version));
    w::ModelsIndexDescription count = twoModelMaps();
    // At 8 bytes an entry, this count asks for 2 GB of map table.
    count.storedCount = 0x10000000;
    seeds.emplace_back("map_count_past_the_end", bytes(count));
    w::ModelsIndexDescription order = twoModelMaps();
    std::swap(order.maps[0], order.maps[1]);
    seeds.emplace_back("maps_out_of_order", bytes(order));
    w::ModelsIndexDescription table = twoModelMaps();
    table.maps[1].storedPosition = 0x7FFFFFF0;
    seeds.emplace_back("table_past_the_end", bytes(table));
    w::ModelsIndexDescription items = twoModelMaps();
    // The items would take 0x0FFFFFFF x 20 = 5,368,709,100 bytes, a product that does not fit in
    // 32 bits.
    items.maps[0].blocks[1].maps[0].keys[0].storedItemCount = 0x0FFFFFFF;
    seeds.emplace_back("item_count_past_the_end", bytes(items));
    return seeds;
}

TEST(ModelsIndex, FuzzSeedCorpusIsTheWritersSections) {
    testing::expectCommittedFuzzSeeds(__FILE__, "modelsindex_fuzz", modelsIndexSeeds());
}

}  // namespace
}  // namespace map
