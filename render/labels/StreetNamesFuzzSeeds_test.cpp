// The streetnames_fuzz corpus: the demo town's named roads, some of them
// given road numbers, prefixes and suffixes, and small hand-made street sets
// that split, join, close loops and braid, with names carrying every control
// code.  The test holds the committed seeds to what it makes now.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "tools/demoatlas/TownGenerator.h"

namespace render {

namespace {

struct SeedPoint {
    std::int32_t x;
    std::int32_t y;
    std::int16_t z = 0;
};

// The target's input: a frame, then records of a name and a piece.
class SeedWriter {
public:
    SeedWriter(std::int16_t latitude, std::uint16_t tolerance, std::uint16_t wanted) {
        u16(static_cast<std::uint16_t>(latitude));
        u16(tolerance);
        u16(wanted);
    }

    void piece(const std::u16string& name, const std::vector<SeedPoint>& points, std::uint8_t key,
               std::uint8_t element = 0, bool heights = false) {
        bytes_.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)));
        for (std::size_t i = 0; i < name.size() && i < 255; ++i) u16(name[i]);
        const std::size_t count = std::min<std::size_t>(points.size(), 127);
        bytes_.push_back(static_cast<std::uint8_t>(count | (heights ? 0x80u : 0u)));
        bytes_.push_back(key);
        bytes_.push_back(element);
        for (std::size_t i = 0; i < count; ++i) {
            i32(points[i].x);
            i32(points[i].y);
            if (heights) u16(static_cast<std::uint16_t>(points[i].z));
        }
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 0; s < 32; s += 8) bytes_.push_back(static_cast<std::uint8_t>(u >> s));
    }

    std::vector<std::uint8_t> bytes_;
};

// The town's roads as the drawing hands them over: the plain name of most,
// and for every fifth a road number, a prefix or a suffix around it.
std::vector<std::uint8_t> townSeed() {
    const map::demo::Model town = map::demo::generateTown(1);
    SeedWriter seed(static_cast<std::int16_t>(town.towns[0].centre.y >> 15), 60, 200);
    const std::u16string decorations[] = {
        u"\x02"
        u"B3",
        u"Alte\x1E",
        u"\x1F"
        u"Nord",
        u"\x05"
        u"E451\x1C"
        u"Ost",
        u"\x03"
        u"L3004\x06"
        u"K12",
    };
    std::uint32_t index = 0;
    for (const map::demo::Road& road : town.roads) {
        if (road.name.de.empty()) continue;
        std::u16string name = road.name.de;
        switch (index % 5 == 0 ? (index / 5) % 5 : 5) {
        case 0:
            name = decorations[0];
            break;
        case 1:
            name = decorations[1] + name;
            break;
        case 2:
            name += decorations[2];
            break;
        case 3:
            name = decorations[3];
            break;
        case 4:
            name = decorations[4];
            break;
        default:
            break;
        }
        std::vector<SeedPoint> points;
        for (const std::uint32_t n : road.nodes) points.push_back({town.nodes[n].x, town.nodes[n].y});
        seed.piece(name, points, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8));
        ++index;
        if (seed.size() > 12000) break;
    }
    return seed.bytes();
}

SeedPoint polar(const SeedPoint& from, double degrees, double length) {
    const double r = degrees * M_PI / 180.0;
    return {from.x + static_cast<std::int32_t>(std::lround(length * std::cos(r))),
            from.y + static_cast<std::int32_t>(std::lround(length * std::sin(r)))};
}

// Turns of 50 and 70 degrees, a fork, a two-piece loop, a braid and a piece
// offered twice, under names with every control code.
std::vector<std::uint8_t> shapesSeed() {
    SeedWriter seed(9121, 0, 100);
    const SeedPoint b{10000, 0};
    seed.piece(u"Kurve", {{0, 0}, b, polar(b, 50, 10000)}, 1);
    seed.piece(u"Knick", {{0, 0}, b, polar(b, 70, 10000)}, 2);
    seed.piece(u"Gabel", {{0, 5000}, {10000, 5000}}, 3);
    seed.piece(u"Gabel", {{10000, 5000}, {19000, 5000}}, 4);
    seed.piece(u"Gabel", {{10000, 5000}, polar({10000, 5000}, 40, 10000)}, 5);
    seed.piece(u"\x1B", {{0, -5000}, {500, -4800}, {1000, -5000}}, 6);
    seed.piece(u"\x1B", {{1000, -5000}, {500, -5200}, {0, -5000}}, 7);
    seed.piece(
        u"\x01"
        u"1\x02"
        u"2\x03"
        u"3\x04"
        u"4\x05"
        u"5\x06"
        u"6",
        {{-1000, 9000}, {0, 9000}}, 8);
    for (std::int32_t i = 0; i < 6; ++i) {
        const std::int32_t x = i * 1000;
        seed.piece(
            u"Zopf\x1C"
            u"Süd",
            {{x, 9000}, {x + 500, 9100}, {x + 1000, 9000}}, 9, static_cast<std::uint8_t>(i));
        seed.piece(
            u"Zopf\x1C"
            u"Süd",
            {{x, 9000}, {x + 500, 8900}, {x + 1000, 9000}}, 10, static_cast<std::uint8_t>(i));
    }
    seed.piece(
        u"Doppelt\x1F"
        u"West",
        {{0, 12000}, {3000, 12000}}, 11);
    seed.piece(
        u"Doppelt\x1F"
        u"West",
        {{0, 12000}, {3000, 12000}}, 11);
    seed.piece(
        u"Höhe\x1E"
        u"Weg",
        {{0, 15000, 5}, {1000, 15000, -3}, {2000, 15500, 40}}, 12, 0, true);
    return seed.bytes();
}

// Names at the edges of what a part holds, and codes at their ends.
std::vector<std::uint8_t> edgesSeed() {
    SeedWriter seed(-20000, 1000, 1);
    const std::u16string long63(63, u'x');
    const std::u16string long64(64, u'y');
    const std::vector<SeedPoint> line{{-2147483647, -2147483647}, {0, 0}, {2147483647, 2147483647}};
    seed.piece(long63, line, 1);
    seed.piece(long64, {{0, 0}, {1, 1}}, 2);
    seed.piece(u"\x02" + long64, {{0, 0}, {0, 1}}, 3);
    seed.piece(u"Ende\x1B", {{0, 0}, {0, 0}, {5, 5}, {5, 5}}, 4);
    seed.piece(u"Ende\x1C", {{7, 7}, {8, 8}, {7, 7}}, 5);
    seed.piece(std::u16string(u"Null\0\x02"
                              u"X",
                              7),
               {{3, 3}}, 6);
    seed.piece(u"", {{0, 0}, {100, 0}}, 7);
    return seed.bytes();
}

TEST(StreetNamesFuzzSeeds, CorpusMatchesTheSeedWriter) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "streetnames_fuzz",
                                           {{"town", townSeed()},
                                            {"shapes", shapesSeed()},
                                            {"edges", edgesSeed()}});
}

}  // namespace

}  // namespace render
