// The classic map of a town as bytes and as a description: interpolated
// numbers fall where their line puts them, the header keeps to the layout
// the readers agree on, each town of a region gets its own features, and
// broken models are refused.
#include "tools/demoatlas/ClassicMapOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/Stream.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/SmallTownModel.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

using demo::testing::kSmallTownUnit;
namespace w = map::writer;

// The low byte comes first: bytes 0x2C 0x01 read as 0x012C, which is 300. Reading through at()
// makes an offset past the end throw std::out_of_range, so a file that is too short fails the test
// instead of yielding stray values.
std::uint32_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
// Two low-first halves joined, the second one as the upper 16 bits. u16At returns an unsigned
// 32-bit value, so the shift by 16 cannot run into a sign bit.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16At(b, at) | (u16At(b, at + 2) << 16);
}

// The entry count of a version-8 name-search section whose header lies at
// header: the first word of its entry table.
std::uint32_t sectionEntries(const std::vector<std::uint8_t>& section, std::uint32_t header) {
    // A position in bits, not bytes, starting 8 bytes after the header. take reads from it lowest
    // bit first and moves it on, so the calls below have to stay in this order.
    std::uint64_t at = (std::uint64_t{header} + 8) * 8;
    auto take = [&section, &at](int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i, ++at) v |= std::uint64_t((section.at(at / 8) >> (at % 8)) & 1) << i;
        return v;
    };
    // The first 8 bits are passed over. The next 5 give the width w of the fields that follow, at
    // most 31 bits.
    take(8);
    const auto w = static_cast<int>(take(5));
    std::uint64_t entryTable = 0;
    // Five fields of w bits follow one another and each overwrites the one before, so the fifth is
    // what remains. It is a distance back from the header: with the header at 1000 and a fifth
    // field of 200, the count is read at 800.
    for (int i = 0; i < 5; ++i) entryTable = take(w);
    return u32At(section, header - entryTable);
}

// Every classic map of the town and of a region carries a name-search
// section with an entry for each name of each named city, street and point
// of interest: the main name and its English form where that differs.
TEST(ClassicMapOutput, EveryClassicMapCarriesItsNamedObjects) {
    // Declared before the loops, so it is destroyed after every map and stream that they open.
    map::testing::InstalledVectorMapClasses classes;
    for (const std::uint32_t towns : {1u, 3u}) {
        SCOPED_TRACE(towns);
        const Model model = towns == 1 ? generateTown(5) : generateRegion(5, towns);
        const std::vector<AtlasFile> files = demoAtlasMaps(model, 5);
        for (std::uint32_t t = 0; t < towns; ++t) {
            SCOPED_TRACE(t);
            const w::SmallMapDescription d = classicMapDescription(model, t);
            const auto english = d.furtherLanguages.at(0).texts;
            std::uint32_t expected = 0;
            std::uint32_t objects = 0;
            // Adds one entry for the name and a second one when an English text exists, is not
            // empty and differs. "Hauptstraße 1" with "Main Street 1" adds two, a name with the
            // same text in both languages adds one. Equal names of different objects are counted
            // each time.
            const auto count = [&](const std::u16string& name) {
                if (name.empty()) return;
                ++objects;
                ++expected;
                const auto other = english.find(name);
                if (other != english.end() && !other->second.empty() && other->second != name) ++expected;
            };
            for (const auto& city : d.cities) count(city);
            for (const auto& street : d.streets) count(street.name);
            for (const auto& poi : d.pois) count(poi.name);
            // Keeps the comparison below from passing on a map that has next to nothing to find.
            ASSERT_GT(objects, 10u);

            const auto file = std::find_if(files.begin(), files.end(), [&](const AtlasFile& f) {
                return f.name == classicMapFileName(t, towns);
            });
            ASSERT_NE(file, files.end());
            MapFileLocation location;
            location.path = os::String(u"\\maps\\town.ym2");
            std::unique_ptr<Map> map(
                MapFormatRegistry::instance().createMap(new map::testing::MemorySource(file->bytes), location,
                                                        0x2C, 1033, nullptr));
            ASSERT_TRUE(map);
            std::uint32_t length = 0;
            std::uint32_t header = 0;
            // The call fills in both the length of the section and the place of its header inside
            // it. The whole section is read, because the entry table lies before the header.
            const std::unique_ptr<os::InputStream> stream = map->nameData(length, header);
            ASSERT_TRUE(stream);
            std::vector<std::uint8_t> section(length);
            ASSERT_EQ(stream->read(section.data(), length), length);
            EXPECT_EQ(sectionEntries(section, header), expected);
        }
    }
}

TEST(ClassicMapOutput, InterpolatedNumbersFallAlongTheirLineByLength) {
    // A line east 160 units, then north 80: 240 units in all.
    Model m;
    m.coordinateBits = 24;
    for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {160, 0}, {160, 80}})
        m.nodes.push_back({x * kSmallTownUnit, y * kSmallTownUnit});
    struct Case {
        const char* name;
        Interpolation::Scheme scheme;
        std::uint32_t first;
        std::uint32_t last;
        std::vector<std::u16string> numbers;
        std::vector<std::pair<std::int32_t, std::int32_t>> at;  // stored units
    };
    // The numbers share the 240 units in equal gaps, one gap fewer than there are numbers. Four
    // numbers lie 80 apart, so the 8 lands at the end, round the corner at (160, 80). Three
    // numbers lie 120 apart. A single number has no gap and stays at the first node.
    const Case cases[] = {
        {"even",
         Interpolation::Scheme::Even,
         2,
         8,
         {u"2", u"4", u"6", u"8"},
         {{0, 0}, {80, 0}, {160, 0}, {160, 80}}},
        {"odd downwards",
         Interpolation::Scheme::Odd,
         7,
         3,
         {u"7", u"5", u"3"},
         {{0, 0}, {120, 0}, {160, 80}}},
        {"every number",
         Interpolation::Scheme::All,
         1,
         4,
         {u"1", u"2", u"3", u"4"},
         {{0, 0}, {80, 0}, {160, 0}, {160, 80}}},
        {"one number", Interpolation::Scheme::All, 5, 5, {u"5"}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interpolation i;
        i.nodes = {0, 1, 2};
        i.scheme = c.scheme;
        i.first = c.first;
        i.last = c.last;
        const std::vector<InterpolatedNumber> numbers = interpolatedNumbers(m, i);
        // An assertion rather than an expectation, because the loop indexes both lists by the same
        // n.
        ASSERT_EQ(numbers.size(), c.numbers.size());
        for (std::size_t n = 0; n < numbers.size(); ++n) {
            EXPECT_EQ(numbers[n].number, c.numbers[n]);
            EXPECT_EQ(numbers[n].at.x, c.at[n].first * kSmallTownUnit) << n;
            EXPECT_EQ(numbers[n].at.y, c.at[n].second * kSmallTownUnit) << n;
        }
    }
}

TEST(ClassicMapOutput, TheHeaderKeepsToTheReadersLayout) {
    const Model model = demo::testing::smallTownModel(2);
    const std::vector<std::uint8_t> first = writeClassicMap(model, 0);
    const std::vector<std::uint8_t> second = writeClassicMap(model, 1);
    // The header values are checked in the maps of both towns, so none of them may hold for the
    // first town alone.
    for (const std::vector<std::uint8_t>* map : {&first, &second}) {
        EXPECT_EQ(u16At(*map, 36), model.coordinateBits);  // level value A: the coordinate bits
        EXPECT_EQ(u16At(*map, 76), kGerman);
        EXPECT_NE(u32At(*map, 84), 0u);  // the language table of the further language
        EXPECT_EQ(u16At(*map, 108), 0u);
        EXPECT_EQ(u16At(*map, 110), 0u);
        EXPECT_EQ(u32At(*map, 112), 0u);  // no location codes
        EXPECT_EQ(u16At(*map, 40), 2026u);
    }
    // Every town's map is told apart by its stamp.
    EXPECT_NE(u32At(first, 12), u32At(second, 12));

    const map::writer::SmallMapDescription d = classicMapDescription(model, 1);
    ASSERT_EQ(d.furtherLanguages.size(), 1u);
    EXPECT_EQ(d.furtherLanguages[0].id, kEnglish);
    // The texts are looked up by the German name. at() throws for a name without an entry, which
    // fails the test as well.
    EXPECT_EQ(d.furtherLanguages[0].texts.at(u"Hauptstraße 1"), u"Main Street 1");
    EXPECT_EQ(d.furtherLanguages[0].texts.at(u"Tankstelle"), u"Fuel station");
    EXPECT_EQ(d.cities, std::vector<std::u16string>{u"Lindenau 1"});
    ASSERT_EQ(d.streets.size(), 2u);
    ASSERT_EQ(d.streets[0].rangeGroups.size(), 1u);
    EXPECT_EQ(d.streets[0].rangeGroups[0].points.size(), 3u);
    EXPECT_EQ(d.pois.size(), static_cast<std::size_t>(kPoiCategoryCount));
}

// In a region, each town's map holds its own streets, houses and points of
// interest and none of its neighbours': all of them within its bounds.
TEST(ClassicMapOutput, EachTownOfARegionGetsItsOwnFeatures) {
    const Model model = generateRegion(5, 2);
    const std::vector<TownFeatures> features = featuresByTown(model);
    // The description holds stored units, the town's bounds are in map units. With 24 coordinate
    // bits the shift is 7, so a bound of 1280 is compared as 10.
    const int shift = 31 - model.coordinateBits;
    // Asking for a region with 2 gives four towns, so town 3 below is the last one.
    ASSERT_EQ(model.towns.size(), 4u);
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        const map::writer::SmallMapDescription d = classicMapDescription(model, features, t);
        const Town& town = model.towns[t];
        const auto inside = [&](std::int32_t x, std::int32_t y) {
            return x >= (town.min.x >> shift) && x <= (town.max.x >> shift) && y >= (town.min.y >> shift) &&
                   y <= (town.max.y >> shift);
        };
        std::vector<std::u16string> streets;
        // Gathered in model order, because the names are compared with the map's streets one by
        // one. A street without a German name is expected under its English one.
        for (const Street& s : model.streets)
            if (s.town == t) streets.push_back(s.name.de.empty() ? s.name.en : s.name.de);
        std::size_t pois = 0, numberedBuildings = 0;
        for (const Poi& p : model.pois) pois += p.town == t;
        // Testing b.street asks whether there is an index at all, so a building on street 0
        // counts. Buildings without a street or without a number are not expected among the
        // houses.
        for (const Building& b : model.buildings)
            numberedBuildings += b.town == t && b.street && !b.number.empty();

        ASSERT_EQ(d.streets.size(), streets.size()) << t;
        std::size_t houses = 0;
        for (std::size_t s = 0; s < streets.size(); ++s) {
            EXPECT_EQ(d.streets[s].name, streets[s]) << t;
            houses += d.streets[s].houses.size();
            for (const map::writer::SmallMapHouse& h : d.streets[s].houses)
                EXPECT_TRUE(inside(h.x, h.y)) << t;
        }
        // At least as many, not equally many: the interpolated numbers are houses of the map too,
        // beside those of the buildings.
        EXPECT_GE(houses, numberedBuildings) << t;
        EXPECT_GT(numberedBuildings, 0u) << t;
        ASSERT_EQ(d.pois.size(), pois) << t;
        for (const map::writer::SmallMapPoi& p : d.pois) EXPECT_TRUE(inside(p.x, p.y)) << t;
        // The map of a single town's features is the one written without them.
        if (t == 3) {
            EXPECT_EQ(writeClassicMap(model, features, t), writeClassicMap(model, t));
        }
    }
}

// Each case spoils one reference or value of an otherwise whole model. The first spoils nothing
// and asks for town 1 instead, one past the only town.
TEST(ClassicMapOutput, BrokenModelsAreRefused) {
    const struct {
        const char* name;
        std::function<void(Model&)> damage;
        std::uint32_t town;
    } cases[] = {
        {"a town that is not there", [](Model&) {}, 1},
        {"a building on a street that is not there", [](Model& m) { m.buildings[0].street = 99; }, 0},
        {"a point of interest at a node that is not there", [](Model& m) { m.pois[0].node = 9999; }, 0},
        {"an interpolation of one node", [](Model& m) { m.interpolations[0].nodes.resize(1); }, 0},
        {"too few coordinate bits", [](Model& m) { m.coordinateBits = 8; }, 0},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh model, so one damage cannot hide behind another.
        Model model = demo::testing::smallTownModel();
        c.damage(model);
        EXPECT_THROW(writeClassicMap(model, c.town), std::invalid_argument) << c.name;
    }
}

}  // namespace
}  // namespace map::demo
