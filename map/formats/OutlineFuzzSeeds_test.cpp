// The outline_fuzz corpus, made by the map file writer: the three-ring
// outline, one long ring of full-width offsets, an outline without rings,
// and refused forms (counts 25 bits wide, offsets 33 bits wide, more rings
// than stored, a ring claiming more points than the file holds).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/OutlineMaps.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

testing::FuzzSeeds outlineFuzzSeeds() {
    testing::FuzzSeeds seeds;
    // Each call starts from a fresh three-ring description, so a change made for one seed does not
    // carry over into the next.
    auto add = [&seeds](const std::string& name, auto change) {
        w::RoutingMapDescription d = testing::threeRingOutlineMap();
        change(*d.outlineRings);
        seeds.emplace_back(name, w::writeRoutingMap(d).bytes);
    };
    add("three_rings", [](w::RoutingMapOutline&) {});
    add("long_ring", [](w::RoutingMapOutline& o) {
        o.countWidth = 5;
        o.xWidth = 32;
        o.yWidth = 31;
        o.rings.resize(1);
        // Five count bits hold up to 31, enough for these 20 points. From i = 11 the first value
        // passes 2^31 and needs the 32nd bit; the last, 19 * 0x0BADF00D = 3,723,022,583, still
        // fits.
        for (std::uint32_t i = 0; i < 20; ++i) o.rings[0].push_back({i * 0x0BADF00Du, i * 0x07654321u});
    });
    add("no_rings", [](w::RoutingMapOutline& o) { o.storedRingCount = 0; });
    add("count_width_25", [](w::RoutingMapOutline& o) { o.countWidth = 25; });
    add("x_width_33", [](w::RoutingMapOutline& o) { o.xWidth = 33; });
    add("more_rings_than_stored", [](w::RoutingMapOutline& o) { o.storedRingCount = 1000; });

    w::RoutingMapDescription d = testing::threeRingOutlineMap();
    d.outlineRings->countWidth = 24;
    d.outlineRings->xWidth = 0;
    d.outlineRings->yWidth = 0;
    d.outlineRings->leadingBits = 0;
    Bytes bytes = w::writeRoutingMap(d).bytes;
    // The word at byte 400 is taken as a bit position, so dividing by 8 gives the first byte to
    // overwrite. Three bytes of 0xFF are 24 one bits, the countWidth set above, and read as
    // 16,777,215.
    const std::uint32_t position = testing::u32At(bytes, 320 + 80);
    for (std::size_t i = 0; i < 3; ++i) bytes.at(position / 8 + i) = 0xFF;
    seeds.emplace_back("points_beyond_the_file", bytes);
    return seeds;
}

TEST(MapOutline, FuzzSeedCorpusIsTheWritersMaps) {
    const testing::FuzzSeeds seeds = outlineFuzzSeeds();
    testing::expectCommittedFuzzSeeds(__FILE__, "outline_fuzz", seeds);
    // The sound seeds walk to their last ring; the others are refused.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // Opening stands outside the try block: a broken outline must still open as a map, and the
        // refusal has to come from reading the outline.
        std::unique_ptr<Map> map = testing::openRoutingMap(bytes);
        ASSERT_NE(map, nullptr);
        std::uint32_t rings = 0;
        try {
            std::unique_ptr<GraphTableReader> reader(map->createGraphTableReader());
            if (reader) {
                os::Point p;
                do {
                    // Counted before nextRing is asked, so a reader gives at least one ring; 0
                    // means that there was no reader, as for no_rings.
                    ++rings;
                    while (reader->nextPoint(p)) {
                    }
                } while (reader->nextRing());
            }
        } catch (const os::Exception&) {
            // Replaces a partial count, so a map refused after two rings is not taken for one with
            // two.
            rings = 0xFFFFFFFFu;
        }
        // The sound seeds are told by name; a seed added under another name is expected to be
        // refused until it gets a line here.
        const std::uint32_t expected = name == "three_rings" ? 3u
                                       : name == "long_ring" ? 1u
                                       : name == "no_rings"  ? 0u
                                                             : 0xFFFFFFFFu;
        EXPECT_EQ(rings, expected);
    }
}

}  // namespace
}  // namespace map
