#include "map/atlas/AtlasTmc.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/AtlasTmcTableWriter.h"
#include "mapwriter/SmallMapWriter.h"

namespace map {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<std::uint16_t>;

std::uint32_t key(std::uint32_t cc, std::uint32_t ecc, std::uint32_t table) {
    return cc | ecc << 8 | table << 16;
}

TEST(AtlasTmcCountries, KeysFindTheirRow) {
    const struct {
        std::uint32_t cc, ecc, table, row;
    } cases[] = {
        {0x9, 0xE0, 1, 1},    // the first row
        {0x9, 0xE0, 3, 0},    // past its last table
        {0x9, 0xE1, 1, 0},    // E1/9 starts at table 9
        {0x9, 0xE1, 9, 12},   //
        {0x1, 0x00, 1, 17},   // any extended code: the first row in order
        {0x1, 0x00, 17, 19},  //
        {0x1, 0xE2, 33, 38},  //
        {0x1, 0xE1, 33, 0},   // E1/1 holds 17-24 and 59-60 only
        {0x1, 0xE1, 60, 37},  //
        {0xF, 0x00, 32, 16},  // E1/F 17-32 among five rows of code F
        {0xC, 0x00, 20, 55},  //
        {0xC, 0x00, 33, 9},   //
        {0x2, 0xE4, 60, 14},  //
        {0xD, 0xE0, 8, 58},   // the last row
        {0x0, 0x00, 0, 0},    // row 0 is never an answer
        {0x5, 0xE5, 1, 0},    // no row has E5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cc) + "/" + std::to_string(c.ecc) + "/" + std::to_string(c.table));
        EXPECT_EQ(Atlas::tmcCountryIndex(key(c.cc, c.ecc, c.table)), c.row);
    }

    // Every row is found again from its own key at both ends of its range.
    for (std::uint32_t row = 1; row < kTmcCountryRowCount; ++row) {
        SCOPED_TRACE(row);
        const TmcCountryRow& r = kTmcCountryRows[row];
        ASSERT_LE(r.firstTable, r.lastTable);
        EXPECT_EQ(Atlas::tmcCountryIndex(Atlas::tmcKey(row, r.firstTable)), row);
        EXPECT_EQ(Atlas::tmcCountryIndex(Atlas::tmcKey(row, r.lastTable)), row);
    }
    EXPECT_EQ(kTmcCountryRows[0].cc | kTmcCountryRows[0].ecc | kTmcCountryRows[0].lastTable, 0);
}

TEST(AtlasTmcCountries, KeysOfRowsAndRowMatches) {
    EXPECT_EQ(Atlas::tmcKey(1, 2), key(0x9, 0xE0, 2));
    EXPECT_EQ(Atlas::tmcKey(58, 0x1FF), key(0xD, 0xE0, 0xFF));
    EXPECT_EQ(Atlas::tmcKey(59, 7), key(0, 0, 7));
    EXPECT_EQ(Atlas::tmcKey(1000, 7), key(0, 0, 7));

    const struct {
        std::uint32_t key, row;
        bool matches;
        std::uint32_t lastTable;
    } cases[] = {
        {key(0x5, 0xE0, 99), 25, true, 16},  // the table number is not compared
        {key(0x5, 0x00, 1), 25, true, 16},   // any extended code
        {key(0x5, 0x00, 1), 26, true, 36},   //
        {key(0x5, 0xE1, 1), 25, false, 16},  //
        {key(0x4, 0xE0, 1), 25, false, 16},  //
        {key(0x5, 0xE0, 1), 59, false, 77},  // a base beyond the table names no row
        {key(0x5, 0xE0, 1), 255, false, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::uint32_t last = 77;
        EXPECT_EQ(Atlas::tmcRowMatches(c.key, c.row, last), c.matches);
        EXPECT_EQ(last, c.lastTable);
    }
}

// Country 25 (E0/5), table 3.  Point locations: a road 10-11-12-13 (link 0
// leads on to the higher code, link 1 back), a ring 20-21-22, and 30 leading
// into the ring from outside.  Linear locations: 100 runs from point 10 up to
// where 101 starts (point 12), 101 from 12 on; 101's neighbour in direction 1
// is 100.  Alias 200 stands for the ring from 20 on, 201 for a code that is
// linked nowhere.
constexpr std::uint32_t kCountry = 25;
constexpr std::uint32_t kTable = 3;

w::AtlasTmcKey at(std::uint16_t code) { return {kCountry, kTable, code}; }

w::AtlasTmcTableDescription roadsAndRing() {
    w::AtlasTmcTableDescription t;
    t.links = {{at(10), 11, 0},  {at(11), 12, 10}, {at(12), 13, 11}, {at(13), 0, 12},
               {at(20), 21, 22}, {at(21), 22, 20}, {at(22), 20, 21}, {at(30), 20, 0}};
    t.segments = {{at(100), 101, 0, 10}, {at(101), 0, 100, 12}};
    t.aliases = {{at(200), 20}, {at(201), 77}};
    return t;
}

AtlasTmcTable openTable(const Bytes& bytes, std::unique_ptr<os::StreamSource>& keep,
                        std::uint32_t position = 0) {
    keep = std::make_unique<testing::MemorySource>(bytes);
    return AtlasTmcTable(*keep, position);
}

TEST(AtlasTmcTable, WalksTheChainsAMessageCovers) {
    constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    const struct {
        const char* what;
        std::uint16_t start;
        std::uint32_t direction, extent;
        Codes plain, withEnd;
    } cases[] = {
        {"road to its end", 10, 0, kAll, {10, 11, 12}, {10, 11, 12, 13}},
        {"road backwards", 13, 1, kAll, {13, 12, 11}, {13, 12, 11, 10}},
        {"any direction but 0 is 1", 13, 7, kAll, {13, 12, 11}, {13, 12, 11, 10}},
        {"extent 0: one step", 10, 0, 0, {10}, {10, 11}},
        {"extent 1: two steps", 10, 0, 1, {10, 11}, {10, 11, 12}},
        {"ring: back at the start", 21, 0, kAll, {21, 22, 20}, {21, 22, 20, 21}},
        {"ring the other way", 20, 1, kAll, {20, 22, 21}, {20, 22, 21, 20}},
        {"ring within the extent", 20, 0, 1, {20, 21}, {20, 21, 22}},
        // 30 never comes back: the walk ends after as many steps as the
        // table has link records.
        {"ring that misses the start",
         30,
         0,
         kAll,
         {30, 20, 21, 22, 20, 21, 22, 20},
         {30, 20, 21, 22, 20, 21, 22, 20, 21}},
        // The road's end has no link that way and stands for nothing else.
        {"end of the road", 13, 0, kAll, {}, {}},
        {"unknown code", 99, 0, kAll, {}, {}},
        // Linear locations: the points of each, in direction 0 up to where
        // the neighbour starts; the extent counts the linear locations.
        {"linear, two of them", 100, 0, kAll, {10, 11, 12}, {10, 11, 12}},
        {"linear, extent 0", 100, 0, 0, {10, 11}, {10, 11, 12}},
        {"linear, direction 1", 101, 1, kAll, {12, 10, 11}, {12, 10, 11}},
        {"linear, direction 1, extent 0", 101, 1, 0, {12}, {12, 13}},
        {"alias of the ring", 200, 0, kAll, {20, 21, 22}, {20, 21, 22, 20}},
        {"alias of nothing", 201, 1, kAll, {}, {77}},
    };
    std::unique_ptr<os::StreamSource> source;
    AtlasTmcTable table = openTable(w::writeAtlasTmcTable(roadsAndRing()), source);
    EXPECT_EQ(table.linkCount(), 8u);
    EXPECT_EQ(table.segmentCount(), 2u);
    EXPECT_EQ(table.aliasCount(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool endToo : {false, true}) {
            Codes out = {1};
            table.walk(kCountry, kTable, c.start, c.direction, c.extent, endToo, out);
            Codes expected = {1};
            const Codes& chain = endToo ? c.withEnd : c.plain;
            expected.insert(expected.end(), chain.begin(), chain.end());
            EXPECT_EQ(out, expected) << "endToo " << endToo;
        }
    }
}

TEST(AtlasTmcTable, OtherCountriesAndTablesAreNotWalked) {
    std::unique_ptr<os::StreamSource> source;
    // Widths 0: the table serves exactly country 25 and table 3.
    AtlasTmcTable table = openTable(w::writeAtlasTmcTable(roadsAndRing()), source);
    for (const auto& [country, tableNumber] : {std::pair{24u, 3u}, {26u, 3u}, {25u, 2u}, {25u, 4u}}) {
        Codes out;
        table.walk(country, tableNumber, 10, 0, 5, true, out);
        EXPECT_TRUE(out.empty()) << country << " " << tableNumber;
    }
}

// Records of three countries and two tables, odd codes only: every record is
// found by its whole key and nothing between them.
TEST(AtlasTmcTable, FindsEveryRecordByItsWholeKey) {
    w::AtlasTmcTableDescription t;
    for (std::uint32_t country : {40u, 41u, 47u})
        for (std::uint32_t tableNumber : {9u, 12u})
            for (std::uint16_t code = 1; code < 40; code += 2) {
                const std::uint16_t tag = static_cast<std::uint16_t>(country * 100 + tableNumber);
                t.links.push_back({{country, tableNumber, code}, tag, code});
                t.segments.push_back({{country, tableNumber, code}, tag, code, 1});
                t.aliases.push_back({{country, tableNumber, code}, tag});
            }
    std::unique_ptr<os::StreamSource> source;
    AtlasTmcTable table = openTable(w::writeAtlasTmcTable(t), source);
    EXPECT_EQ(table.countryBase(), 40u);
    EXPECT_EQ(table.tableBase(), 9u);
    for (const auto part :
         {AtlasTmcTable::Part::Links, AtlasTmcTable::Part::Segments, AtlasTmcTable::Part::Aliases}) {
        for (std::uint32_t country = 39; country <= 48; ++country)
            for (std::uint32_t tableNumber = 8; tableNumber <= 13; ++tableNumber)
                for (std::uint16_t code = 0; code <= 41; ++code) {
                    const bool stored = (country == 40 || country == 41 || country == 47) &&
                                        (tableNumber == 9 || tableNumber == 12) && code % 2 == 1 && code < 40;
                    AtlasTmcTable::Record r;
                    ASSERT_EQ(table.find(part, country, tableNumber, code, r), stored)
                        << static_cast<int>(part) << " " << country << "/" << tableNumber << "/" << code;
                    if (stored) {
                        EXPECT_EQ(r.code, code);
                        EXPECT_EQ(r.words[0], country * 100 + tableNumber);
                    }
                }
    }
}

TEST(AtlasTmcTable, DamagedTablesAreFormatErrors) {
    const Bytes good = w::writeAtlasTmcTable(roadsAndRing());
    w::AtlasTmcTableDescription wide = roadsAndRing();
    wide.countryWidth = 33;
    w::AtlasTmcTableDescription manyLinks = roadsAndRing();
    manyLinks.linkCount = 9;
    w::AtlasTmcTableDescription manyAliases = roadsAndRing();
    manyAliases.aliasCount = 3;
    const struct {
        const char* what;
        Bytes bytes;
        std::uint32_t position;
    } cases[] = {
        {"a field wider than 32 bits", w::writeAtlasTmcTable(wide), 0},
        {"more links than there are", w::writeAtlasTmcTable(manyLinks), 0},
        {"more aliases than there are", w::writeAtlasTmcTable(manyAliases), 0},
        {"cut in the last record", Bytes(good.begin(), good.end() - 1), 0},
        {"cut in the header", Bytes(good.begin(), good.begin() + 5), 0},
        {"placed past the end", good, static_cast<std::uint32_t>(good.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<os::StreamSource> source;
        EXPECT_THROW(openTable(c.bytes, source, c.position), MapFormatException);
    }
    // Six bytes are all a quick look at the bases needs.
    testing::MemorySource head(Bytes(good.begin(), good.begin() + 6));
    std::uint32_t countryBase = 0, tableBase = 0;
    AtlasTmcTable::readBases(head, 0, countryBase, tableBase);
    EXPECT_EQ(countryBase, kCountry);
    EXPECT_EQ(tableBase, kTable);
    testing::MemorySource cut(Bytes(good.begin(), good.begin() + 5));
    EXPECT_THROW(AtlasTmcTable::readBases(cut, 0, countryBase, tableBase), MapFormatException);
}

// A classic map that opens whole, and the stamp it reports.
struct OpenableMap {
    Bytes bytes;
    std::uint32_t stamp = 0;
};

w::SmallMapDescription smallTown() {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.cities = {u"Springfield"};
    d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
    return d;
}

const OpenableMap& openableMap() {
    static const OpenableMap made = [] {
        OpenableMap m;
        m.bytes = w::writeSmallMap(smallTown()).file.bytes;
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(new testing::MemorySource(m.bytes),
                                                                         location, 0, 1033, nullptr));
        if (map) m.stamp = map->getStamp();
        return m;
    }();
    return made;
}

// What the maps of the look-up tests answer, by file name, and who was asked.
std::map<std::string, TmcLocation> g_answers;
std::vector<std::string> g_asked;

// A classic map that answers location look-ups as g_answers says.
class AnsweringMap : public ClassicVectorMap {
public:
    explicit AnsweringMap(MapFileLocation& location)
        // The classic map's own base arguments: keep its kind index open.
        : VectorMapBase(location, 1), ClassicVectorMap(location) {}
    static Map* make(MapFileLocation& location) { return new AnsweringMap(location); }

    void lookupTmcLocation(TmcLocation& out, std::uint32_t value) override {
        std::string name = testing::asciiOf(path());
        name = name.substr(name.rfind('\\') + 1);
        g_asked.push_back(name + " " + std::to_string(value));
        const auto it = g_answers.find(name);
        out = it != g_answers.end() ? it->second : TmcLocation{};
    }
};

class AtlasTmcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    void SetUp() override {
        previous_ = MapFormatRegistry::factory(MapClass::ClassicVectorMap);
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &AnsweringMap::make);
        g_answers.clear();
        g_asked.clear();
    }
    void TearDown() override { MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, previous_); }

    // count maps "m<i>.ym2" in the folder with the entry flags given, and an
    // index that lists them.
    w::AtlasIndexDescription atlasOf(const std::string& folder, const std::vector<std::uint8_t>& entryFlags) {
        w::AtlasIndexDescription d;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{},
                           1,
                           std::vector<std::uint16_t>(entryFlags.size(), 0xFFFF),
                           std::vector<std::vector<std::uint32_t>>(entryFlags.size())};
        for (std::size_t i = 0; i < entryFlags.size(); ++i) {
            const std::string name = "m" + std::to_string(i) + ".ym2";
            testing::putFile(root_, folder + "/" + name, openableMap().bytes);
            d.files.push_back(
                testing::datedFileRecord(name, openableMap().bytes.size(), openableMap().stamp));
            w::IndexMapEntry e = testing::datedMapEntry(name, openableMap().stamp);
            e.entryFlags = entryFlags[i];
            e.x1 = e.y1 = 1000;
            d.entries.push_back(e);
        }
        return d;
    }

    std::unique_ptr<Atlas> openAt(const std::string& folder) {
        MapFileLocation location;
        location.path = testing::asciiText("\\" + folder + "\\Index.yti");
        Map* map = Map::open(location, 0, 1033, nullptr);
        auto* atlas = dynamic_cast<Atlas*>(map);
        if (map && !atlas) delete map;
        return std::unique_ptr<Atlas>(atlas);
    }

    os::testing::TempDeviceRoot root_;
    MapFactory previous_ = nullptr;
};

// Two groups: the atlas's own index knows the road, the sub-atlas the ring.
// Each chain comes from the first group whose table knows its start.
TEST_F(AtlasTmcTest, ChainsComeFromTheFirstGroupThatKnowsTheLocation) {
    w::AtlasTmcTableDescription road = roadsAndRing();
    road.links.resize(4);
    road.segments.clear();
    road.aliases.clear();
    w::AtlasTmcTableDescription ring = roadsAndRing();
    // The sub-atlas knows code 10 too, differently: the own index wins.
    ring.links = {{at(10), 20, 0}, {at(20), 21, 0}, {at(21), 20, 0}};

    w::AtlasIndexDescription sub = atlasOf("g/sub", {1});
    testing::putFile(root_, "g/sub/Index.yti",
                     w::withAtlasTmcTable(w::writeAtlasIndex(sub).bytes, w::writeAtlasTmcTable(ring)));
    for (const std::uint16_t ownVersion : {78, 72}) {
        SCOPED_TRACE(ownVersion);
        w::AtlasIndexDescription d = atlasOf("g", {1, 1});
        d.version = ownVersion;
        w::IndexSubAtlas s;
        s.folder = u"sub/Index.yti";
        s.mapNumbers = {1};
        d.subAtlases = {s};
        testing::putFile(root_, "g/Index.yti",
                         w::withAtlasTmcTable(w::writeAtlasIndex(d).bytes, w::writeAtlasTmcTable(road)));
        auto atlas = openAt("g");
        ASSERT_TRUE(atlas);
        const std::uint32_t k = key(0x5, 0xE0, kTable);
        Codes out = {9};
        EXPECT_TRUE(atlas->findTmcLocationByKey(21, k, 5, out, true));
        EXPECT_EQ(out, (Codes{21, 20, 21}));
        // An index before version 73 has no table field: its word is no table.
        EXPECT_EQ(atlas->findTmcLocationByKey(12 | 1u << 16, k, 5, out, false), ownVersion == 78);
        EXPECT_EQ(out, ownVersion == 78 ? (Codes{12, 11}) : Codes{});
        EXPECT_TRUE(atlas->findTmcLocationByKey(10, k, 5, out, false));
        EXPECT_EQ(out, ownVersion == 78 ? (Codes{10, 11, 12}) : (Codes{10, 20, 21}));
        // Unknown to both, an unknown country, a table number outside the
        // country's range, and a country the tables do not serve.
        for (const std::uint32_t other :
             {k, key(0x5, 0xE7, kTable), key(0x5, 0xE0, 17), key(0x4, 0xE0, 33)}) {
            out = {9};
            EXPECT_FALSE(atlas->findTmcLocationByKey(other == k ? 99 : 10, other, 5, out, true));
            EXPECT_TRUE(out.empty());
        }
        EXPECT_EQ(atlas->mapTable().alive(), 0u);
    }
}

// The maps of a group whose table serves the key are asked in group order;
// the first routing map with an answer wins, and the first map that is no
// routing map (or has entry flag 3) ends the look-up with {0, 0}.
TEST_F(AtlasTmcTest, LocationsComeFromTheLeadingRoutingMapsOfAServingGroup) {
    constexpr std::uint8_t kRouting = 1, kFlag3 = 8;
    const struct {
        const char* what;
        std::uint32_t key;
        std::vector<std::uint8_t> flags;
        TmcLocation expected;
        std::vector<std::string> asked;
    } cases[] = {
        {"the first answer",
         key(0x5, 0xE0, kTable),
         {kRouting, kRouting, kRouting},
         {5, 6},
         {"m0.ym2 777", "m1.ym2 777"}},
        {"any extended code",
         key(0x5, 0, kTable),
         {kRouting, kRouting, kRouting},
         {5, 6},
         {"m0.ym2 777", "m1.ym2 777"}},
        {"a map that is no routing map",
         key(0x5, 0xE0, kTable),
         {kRouting, 0, kRouting},
         {0, 0},
         {"m0.ym2 777"}},
        {"a routing map with flag 3",
         key(0x5, 0xE0, kTable),
         {kRouting, kRouting | kFlag3, kRouting},
         {0, 0},
         {"m0.ym2 777"}},
        {"no routing map first", key(0x5, 0xE0, kTable), {kFlag3, kRouting, kRouting}, {0, 0}, {}},
        {"another table number", key(0x5, 0xE0, kTable + 1), {kRouting, kRouting, kRouting}, {0, 0}, {}},
        {"another extended code", key(0x5, 0xE1, kTable), {kRouting, kRouting, kRouting}, {0, 0}, {}},
        {"another country", key(0x4, 0xE0, kTable), {kRouting, kRouting, kRouting}, {0, 0}, {}},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "l" + std::to_string(folder++);
        testing::putFile(root_, name + "/Index.yti",
                         w::withAtlasTmcTable(w::writeAtlasIndex(atlasOf(name, c.flags)).bytes,
                                              w::writeAtlasTmcTable(roadsAndRing())));
        auto atlas = openAt(name);
        ASSERT_TRUE(atlas);
        g_asked.clear();
        g_answers = {{"m0.ym2", {0, 0}}, {"m1.ym2", {5, 6}}, {"m2.ym2", {7, 8}}};
        TmcLocation out{3, 3};
        atlas->findTmcLocation({c.key, 777}, out);
        EXPECT_EQ(out.first, c.expected.first);
        EXPECT_EQ(out.second, c.expected.second);
        EXPECT_EQ(g_asked, c.asked);
        // Every map asked is given back.
        for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) EXPECT_FALSE(atlas->mapState(n).held()) << n;
    }
}

// An atlas without a table, or whose table sits in a sub-atlas that does not
// serve the key, answers nothing and asks no map.
TEST_F(AtlasTmcTest, GroupsWithoutAServingTableAreSkipped) {
    auto plain = [&] {
        testing::putFile(root_, "n/Index.yti", w::writeAtlasIndex(atlasOf("n", {1})).bytes);
        return openAt("n");
    }();
    ASSERT_TRUE(plain);
    TmcLocation out{1, 1};
    plain->findTmcLocation({key(0x5, 0xE0, kTable), 1}, out);
    EXPECT_EQ(out.first, 0);
    EXPECT_EQ(out.second, 0);
    Codes codes = {4};
    EXPECT_FALSE(plain->findTmcLocationByKey(10, key(0x5, 0xE0, kTable), 0, codes, true));
    EXPECT_TRUE(codes.empty());

    // The sub-atlas serves table 3 with map 1 (which answers); the own index
    // serves table 4, with map 0 first (no routing map).
    w::AtlasTmcTableDescription four = roadsAndRing();
    four.tableBase = 4;
    four.links = {{{kCountry, 4, 10}, 11, 0}};
    w::AtlasIndexDescription sub = atlasOf("s/sub", {1});
    testing::putFile(root_, "s/sub/Index.yti",
                     w::withAtlasTmcTable(w::writeAtlasIndex(sub).bytes,
                                          w::writeAtlasTmcTable(roadsAndRing())));
    w::AtlasIndexDescription d = atlasOf("s", {0, 1});
    w::IndexSubAtlas s;
    s.folder = u"sub/Index.yti";
    s.mapNumbers = {1};
    d.subAtlases = {s};
    testing::putFile(root_, "s/Index.yti",
                     w::withAtlasTmcTable(w::writeAtlasIndex(d).bytes, w::writeAtlasTmcTable(four)));
    auto atlas = openAt("s");
    ASSERT_TRUE(atlas);
    g_answers = {{"m1.ym2", {9, 10}}};
    atlas->findTmcLocation({key(0x5, 0xE0, kTable), 42}, out);
    EXPECT_EQ(out.first, 9);
    EXPECT_EQ(out.second, 10);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"m1.ym2 42"}));
    g_asked.clear();
    atlas->findTmcLocation({key(0x5, 0xE0, 4), 42}, out);
    EXPECT_EQ(out.first, 0);
    EXPECT_TRUE(g_asked.empty());
}

// An atlastmc_fuzz input: the index's length, the index, a sub-atlas's index.
Bytes fuzzInput(const Bytes& index, const Bytes& group) {
    Bytes out;
    const std::uint32_t n = static_cast<std::uint32_t>(index.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), group.begin(), group.end());
    return out;
}

// The atlastmc_fuzz corpus: atlases over the target's map "m0.ym2" (the small
// town the target writes) whose own index and sub-atlas "sub/Index.yti" carry
// tables of roads, rings, linear locations and aliases, whole or damaged.
TEST(AtlasTmcFuzz, SeedCorpusIsTheWritersAtlases) {
    registerVectorMapClasses();
    const std::uint32_t stamp = [] {
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        const Bytes bytes = w::writeSmallMap(smallTown()).file.bytes;
        std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(new testing::MemorySource(bytes),
                                                                         location, 0, 1033, nullptr));
        return map ? map->getStamp() : 0u;
    }();
    const auto index = [&](std::vector<std::uint8_t> flags, bool withSub) {
        w::AtlasIndexDescription d;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{},
                           1,
                           std::vector<std::uint16_t>(flags.size(), 0xFFFF),
                           std::vector<std::vector<std::uint32_t>>(flags.size())};
        for (std::uint8_t f : flags) {
            w::IndexMapEntry e = testing::datedMapEntry("m0.ym2", stamp);
            e.entryFlags = f;
            e.x1 = e.y1 = 1000;
            d.entries.push_back(e);
        }
        if (withSub) {
            w::IndexSubAtlas s;
            s.folder = u"sub/Index.yti";
            s.mapNumbers = {static_cast<std::uint16_t>(flags.size() - 1)};
            d.subAtlases = {s};
        }
        return w::writeAtlasIndex(d).bytes;
    };
    const Bytes table = w::writeAtlasTmcTable(roadsAndRing());
    w::AtlasTmcTableDescription ring = roadsAndRing();
    ring.links = {{at(10), 20, 0}, {at(20), 21, 0}, {at(21), 20, 0}};
    const Bytes ringTable = w::writeAtlasTmcTable(ring);
    w::AtlasTmcTableDescription lying = roadsAndRing();
    lying.linkCount = 200;
    lying.segmentCount = 3;

    testing::FuzzSeeds seeds;
    seeds.emplace_back("own_table", fuzzInput(w::withAtlasTmcTable(index({1, 1}, false), table), {}));
    seeds.emplace_back("two_groups", fuzzInput(w::withAtlasTmcTable(index({1, 1}, true), table),
                                               w::withAtlasTmcTable(index({1}, false), ringTable)));
    seeds.emplace_back("sub_table_only",
                       fuzzInput(index({0, 1}, true), w::withAtlasTmcTable(index({1}, false), table)));
    seeds.emplace_back("lying_counts",
                       fuzzInput(w::withAtlasTmcTable(index({1}, false), w::writeAtlasTmcTable(lying)), {}));
    const Bytes whole = w::withAtlasTmcTable(index({1}, false), table);
    seeds.emplace_back("cut_table", fuzzInput(Bytes(whole.begin(), whole.end() - 3), {}));
    testing::expectCommittedFuzzSeeds(__FILE__, "atlastmc_fuzz", seeds);
}

}  // namespace
}  // namespace map
