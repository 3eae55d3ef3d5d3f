// The atlascontent_fuzz corpus, made by the map file writer: atlas containers
// of both header forms with plain and routing maps, a skipped map, trailing
// description bytes, and refused forms (a version above 4, content past the
// file, a map count the table does not hold).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

Bytes seedMap(std::uint32_t stamp, std::uint32_t flags = 0, std::uint32_t dataOffset = 0) {
    w::MapHeader h;
    h.stamp = stamp;
    h.year = 2025;
    h.month = 3;
    h.day = 9;
    h.flags = flags;
    h.dataOffset = dataOffset;
    h.secondLevel = static_cast<std::uint16_t>(stamp);
    return w::writeMapHeader(h);
}

w::ContainerFile fourMaps(std::uint32_t version) {
    return w::atlasContainer(w::AtlasIndexHeader{},
                             {seedMap(1), seedMap(2, 1u << 21, 496), seedMap(3, 1u << 21), seedMap(1)},
                             version);
}

testing::FuzzSeeds contentFuzzSeeds() {
    testing::FuzzSeeds seeds;
    seeds.emplace_back("four_maps", w::writeContainerFile(fourMaps(0)));
    seeds.emplace_back("four_maps_long_header", w::writeContainerFile(fourMaps(1)));

    w::ContainerFile skipped = fourMaps(0);
    skipped.trailerWords[1] = 0;
    seeds.emplace_back("zero_word", w::writeContainerFile(skipped));

    w::ContainerFile described = fourMaps(1);
    described.trailingBytes = {5, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 1, 3, 0, 0x41, 0x42, 0x43};
    seeds.emplace_back("description_record", w::writeContainerFile(described));

    w::ContainerFile newer = fourMaps(0);
    newer.version = 5;
    seeds.emplace_back("version_5", w::writeContainerFile(newer));

    Bytes pastTheFile = w::writeContainerFile(fourMaps(0));
    pastTheFile[8] = static_cast<std::uint8_t>(pastTheFile[8] + 40);
    seeds.emplace_back("content_past_the_file", pastTheFile);

    Bytes manyMaps = w::writeContainerFile(fourMaps(0));
    manyMaps[12 + 51] = 0x7F;  // map count 0x7F000004
    seeds.emplace_back("map_count_past_the_table", manyMaps);
    return seeds;
}

TEST(AtlasContent, FuzzSeedCorpusIsTheWritersContainers) {
    testing::expectCommittedFuzzSeeds(__FILE__, "atlascontent_fuzz", contentFuzzSeeds());
}

}  // namespace
}  // namespace map
