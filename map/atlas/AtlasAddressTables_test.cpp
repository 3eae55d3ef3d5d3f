// The address tables the writer makes, read back through the atlas: a
// country found at the top, its towns below it, a town's streets by what is
// typed, and a street's house numbers from the street data of its map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AddressNameTables.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/SmallMapWriter.h"

namespace map {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::u16string>;

constexpr std::uint16_t kGermanLanguage = 1031;
constexpr std::uint16_t kEnglishLanguage = 1033;

// Two towns with German names and English ones where they differ.
w::SmallMapDescription twoTowns() {
    // Each street's second value is the index of its town in cities: 0 puts Mühlenweg and Am Markt
    // in Lindau, 1 puts Marktgasse in Tannheim. tablesOf repeats these names, this order and these
    // towns by hand, so a change here has to be made there too.
    w::SmallMapDescription d;
    d.language = kGermanLanguage;
    d.furtherLanguages = {{kEnglishLanguage, {{u"Deutschland", u"Germany"}, {u"Mühlenweg", u"Mill Lane"}}}};
    d.streetData = true;
    d.country = u"Deutschland";
    d.region = u"Nord";
    d.cities = {u"Lindau", u"Tannheim"};
    w::SmallMapStreet mill{u"Mühlenweg", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010}, {u"12", 1020, 2012}}};
    d.streets = {mill,
                 {u"Am Markt", 0, {{u"2", 1030, 2030}, {u"4", 1032, 2031}}},
                 {u"Marktgasse", 1, {{u"7", 1530, 2530}}}};
    return d;
}

// The parent is an index into the objects list of the tables, not an objectId; nullopt puts the
// object at the top level.
w::AddressTableObject object(std::int32_t kind, std::uint32_t id,
                             std::vector<std::pair<std::uint16_t, std::u16string>> names,
                             std::optional<std::uint32_t> parent) {
    w::AddressTableObject o;
    o.kind = kind;
    o.objectId = id;
    o.names = std::move(names);
    o.parent = parent;
    return o;
}

std::vector<std::pair<std::uint16_t, std::u16string>> both(const std::u16string& de,
                                                           const std::u16string& en) {
    return {{kGermanLanguage, de}, {kEnglishLanguage, en}};
}

// The objects of the map: the country and the region (record 0 each), the
// towns (records 0 and 1; the first in the region, the second straight in
// the country) and the streets (records from 1) with their data and bounds.
w::AddressTables tablesOf(const w::SmallMapFile& file) {
    w::AddressTables t;
    t.languages = {kGermanLanguage, kEnglishLanguage};
    t.mapCount = 1;
    // The order of these push_back calls fixes the indices the parents use: 0 is the country, 1
    // the region, 2 Lindau and 3 Tannheim. Inserting an object before them shifts every parent
    // below.
    t.objects.push_back(object(MapObject::kCountry, 0, both(u"Deutschland", u"Germany"), std::nullopt));
    t.objects.push_back(object(MapObject::kRegion, 0, both(u"Nord", u"North"), 0u));
    t.objects.push_back(object(MapObject::kCity, 0, both(u"Lindau", u"Lindau"), 1u));
    // Lindau's parent is the region, index 1, and this lists it below the country as well. Without
    // it a search straight below the country would not reach the town, which expectLevelByLevel
    // expects.
    t.objects.back().furtherParents = {0};
    t.objects.push_back(object(MapObject::kCity, 1, both(u"Tannheim", u"Tannheim"), 0u));
    const std::u16string streets[][2] = {{u"Mühlenweg", u"Mill Lane"},
                                         {u"Am Markt", u"Am Markt"},
                                         {u"Marktgasse", u"Marktgasse"}};
    // Indices into t.objects, so they are the town indices of twoTowns plus 2: towns 0, 0, 1
    // become 2, 2, 3.
    const std::uint32_t cityOf[] = {2, 2, 3};
    for (std::uint32_t s = 0; s < 3; ++s) {
        // The same s picks the record, the data entry and the bounds the map writer reported, so
        // the street names above have to stand in the order of d.streets.
        w::AddressTableObject street =
            object(MapObject::kStreet, file.streetRecords[s], both(streets[s][0], streets[s][1]), cityOf[s]);
        street.streetData = file.streetEntries[s];
        street.bounds = file.streetBounds[s];
        t.objects.push_back(street);
    }
    return t;
}

// Writes the lowest byte first: 0x01020304 at 28 puts 04 03 02 01 into bytes 28 to 31. It does not
// grow the vector, so at + 4 bytes have to be there already.
void putWordAt(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The tables behind the index, which points at them (header word 28, flag
// bit 0).
void addTables(Bytes& index, const w::AddressTables& tables) {
    while (index.size() % 4 != 0) index.push_back(0);
    // The writer is told where its bytes will stand, so nothing may be added to the index between
    // this call and the insert. The padding before it is needed because the writer throws for an
    // unaligned position; an index of 101 bytes, for example, is first filled up to 104.
    const w::WrittenAddressTables written =
        w::writeAddressTables(tables, static_cast<std::uint32_t>(index.size()));
    index.insert(index.end(), written.bytes.begin(), written.bytes.end());
    putWordAt(index, 28, written.ownTable);
    // The bit is set with an or, so the other flags the index writer put into this byte stay.
    index[32] |= 1;
}

// Builds an atlas on a temporary device root in one of two ways, open or openMerged, and then
// searches it through find and houses. Both ways end in openAtlas, which fills atlas_ and makes it
// the current map. The helpers with ASSERT checks return void because a fatal gtest assertion
// leaves its function with a plain return.
class AtlasAddressTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    void SetUp() override { MapObjectRegistry::instance().addRef(); }
    void TearDown() override {
        // The order matters: the current map points at the atlas, so it is cleared before the
        // atlas is destroyed, and the registry reference taken in SetUp is given back only after
        // the atlas is gone.
        Map::setCurrentMap(nullptr);
        atlas_.reset();
        MapObjectRegistry::instance().release();
    }

    // The town map and an index of it with the tables behind it (header
    // word 28, flag bit 0); without them when tables is false.
    void open(bool tables) {
        file_ = w::writeSmallMap(twoTowns());
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        // The map is opened from memory once just to ask for its stamp, which the file record and
        // the map entry of the index both need before the atlas can be written.
        std::unique_ptr<Map> probe(
            MapFormatRegistry::instance().createMap(new testing::MemorySource(file_.file.bytes), location, 0,
                                                    kGermanLanguage, nullptr));
        ASSERT_NE(probe, nullptr);
        const std::uint32_t stamp = probe->getStamp();
        testing::putFile(root_, "Atlas/town.ym2", file_.file.bytes);
        w::AtlasIndexDescription d;
        d.tableA = {{kGermanLanguage}, {{{kGermanLanguage, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        d.files.push_back(testing::datedFileRecord("town.ym2", file_.file.bytes.size(), stamp));
        d.entries.push_back(testing::datedMapEntry("town.ym2", stamp));
        Bytes index = w::writeAtlasIndex(d).bytes;
        // The tables go behind the finished index, since addTables patches its header and appends
        // at its end.
        if (tables) addTables(index, tablesOf(file_));
        testing::putFile(root_, "Atlas/Index.yti", index);
        openAtlas(u"\\Atlas\\Index.yti");
    }

    // The town map in a subfolder of the atlas folder, with an index of its
    // own that carries the tables, as the demo atlas is installed; the
    // atlas's index, built over the folder, merges that one.
    void openMerged() {
        file_ = w::writeSmallMap(twoTowns());
        testing::putFile(root_, "Maps/Town/town.ym2", file_.file.bytes);
        os::Progress progress(u"", u"", 0, 100);
        // The subfolder gets its own index first. The tables are then added to that index and it
        // is written back, and only after that is the outer atlas created; in any other order the
        // merge would read an index without tables.
        ASSERT_EQ(CreateAtlas(AtlasContent(AtlasLocation(u"\\Maps\\Town", true)), progress), 1);
        const std::string written = root_.readFile("Maps/Town/Index.078.yti");
        Bytes index(written.begin(), written.end());
        // The street records and data entries come from file_, the same bytes that were stored as
        // town.ym2, so the tables fit the map they refer to.
        addTables(index, tablesOf(file_));
        testing::putFile(root_, "Maps/Town/Index.078.yti", index);
        const AtlasLocation location(u"\\Maps", true);
        ASSERT_EQ(CreateAtlas(AtlasContent(location), progress), 1);
        openAtlas(location.indexPath.c_str());
    }

    void openAtlas(const char16_t* indexPath) {
        MapFileLocation atlasLocation;
        atlasLocation.path = os::String(indexPath);
        Map* map = Map::open(atlasLocation, 0, kGermanLanguage, nullptr);
        atlas_.reset(dynamic_cast<Atlas*>(map));
        // Map::open hands over a plain pointer. When the map is not an Atlas the cast gives null
        // and atlas_ owns nothing, so the map is deleted here before the assertion fails.
        if (map != nullptr && !atlas_) delete map;
        ASSERT_NE(atlas_, nullptr);
        Map::setCurrentMap(atlas_.get());
    }

    static Atlas::NameQuery typed(const char16_t* text) {
        Atlas::NameQuery q;
        q.words.push_back(os::String(text));
        return q;
    }

    // The objects found, by their German names.
    std::vector<MapObject*> find(const char16_t* text, MapObject* parent) {
        // A null result from the atlas becomes an empty list. The source is destroyed on return
        // while the callers go on using the pointers, so the tests rely on the objects outliving
        // the source that listed them.
        std::vector<MapObject*> out;
        std::unique_ptr<MapObjectSource> found(atlas_->findObjects(typed(text), {}, parent, parent ? 1 : 0));
        if (!found) return out;
        for (MapObject* o = found->current(); o != nullptr; o = found->next()) out.push_back(o);
        return out;
    }
    static Texts namesOf(const std::vector<MapObject*>& objects, std::uint16_t language) {
        Texts out;
        for (MapObject* o : objects) {
            const os::String name = o->nameInLanguage(language);
            out.emplace_back(name.c_str(), name.length());
        }
        // Sorted so that the expectations do not depend on the order in which the atlas returns
        // the objects.
        std::sort(out.begin(), out.end());
        return out;
    }
    Texts houses(MapObject& street) {
        std::unique_ptr<FoundObjectIterator> found(
            atlas_->findAddressObjects(street, os::SearchPattern(os::String(u""), true), nullptr, 0));
        Texts out;
        for (FoundObject* f = found ? found->current() : nullptr; f != nullptr; f = found->next()) {
            // The reference is into the current found object, so the text is copied into out
            // before next() moves on.
            const os::String& number = FoundObject::info(*f).read.keyText;
            out.emplace_back(number.c_str(), number.length());
        }
        // This sorts as text, not by number, so 12 comes before 3 in the expected lists.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The searches every form of the tables answers alike.
    void expectLevelByLevel();

    // Members are destroyed in reverse order, so atlas_ goes before the root that holds the files
    // it was opened from.
    os::testing::TempDeviceRoot root_;
    // Kept after opening because the expected street bounds are read from it.
    w::SmallMapFile file_;
    std::unique_ptr<Atlas> atlas_;
};

TEST_F(AtlasAddressTablesTest, WithoutTablesTheAtlasHasNoAddressSearch) {
    open(false);
    EXPECT_FALSE(atlas_->hasAdditionalIndexData());
    // Without tables the search gives a null source rather than an empty one, which is why find
    // tests for null.
    EXPECT_EQ(atlas_->findObjects(typed(u"Deu"), {}, nullptr, 0), nullptr);
}

TEST_F(AtlasAddressTablesTest, CountryTownAndStreetAreFoundLevelByLevelAndTheStreetListsItsHouses) {
    open(true);
    expectLevelByLevel();
}

// The tables of a subfolder's index serve the atlas that merged it.
TEST_F(AtlasAddressTablesTest, AMergedSubAtlasLendsItsTablesToTheAtlas) {
    openMerged();
    // The map of the subfolder is counted once in the merged atlas.
    ASSERT_EQ(atlas_->mapCount(), 1u);
    expectLevelByLevel();
}

// Goes down one level at a time, passing an object found by one search as the parent of the next.
// The ASSERT on each size protects the [0] access that follows it.
void AtlasAddressTablesTest::expectLevelByLevel() {
    EXPECT_TRUE(atlas_->hasAdditionalIndexData());

    const std::vector<MapObject*> countries = find(u"Deu", nullptr);
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0]->kind, MapObject::kCountry);
    // The English name finds the country too, although the atlas was opened in German.
    EXPECT_EQ(find(u"Germ", nullptr).size(), 1u);
    MapObject* country = countries[0];

    // Below the country, its region and every town in it; below the region,
    // its own town.
    EXPECT_EQ(namesOf(find(u"", country), kGermanLanguage), (Texts{u"Lindau", u"Nord", u"Tannheim"}));
    // Both names of the region, Nord and North, begin with the typed text, yet the object is
    // expected once.
    const std::vector<MapObject*> regions = find(u"No", country);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]->kind, MapObject::kRegion);
    EXPECT_EQ(namesOf(find(u"", regions[0]), kGermanLanguage), (Texts{u"Lindau"}));
    // Lindau is found straight below the country through its further parent, without going through
    // the region.
    const std::vector<MapObject*> towns = find(u"Lin", country);
    ASSERT_EQ(towns.size(), 1u);
    EXPECT_EQ(towns[0]->kind, MapObject::kCity);
    MapObject* lindau = towns[0];

    struct Case {
        const char16_t* typed;
        Texts streets;
    };
    // The expected names are German whichever language matched: Mill matches Mill Lane, and the
    // street found is listed as Mühlenweg.
    const Case cases[] = {
        {u"Mühl", {u"Mühlenweg"}},
        {u"Mill", {u"Mühlenweg"}},
        // A later word of the name.
        {u"Mark", {u"Am Markt"}},
        {u"Am M", {u"Am Markt"}},
        // The other town's street is not below this one.
        {u"Marktg", {}},
        {u"", {u"Am Markt", u"Mühlenweg"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(find(c.typed, lindau), kGermanLanguage), c.streets)
            << "typed " << testing::asciiOf(os::String(c.typed));
    }

    const std::vector<MapObject*> mill = find(u"Mühl", lindau);
    ASSERT_EQ(mill.size(), 1u);
    EXPECT_EQ(mill[0]->kind, MapObject::kStreet);
    // The street carries the bounds its data is stored against, and their
    // middle as its position.
    const std::array<std::int32_t, 4>& b = file_.streetBounds[0];
    EXPECT_EQ(mill[0]->bounds, (os::Rect{b[0], b[1], b[2], b[3]}));
    // Elements 0 and 2 are the ends in x, 1 and 3 those in y. The division drops a half: ends of
    // 1010 and 1021 would give 1015.
    EXPECT_EQ(mill[0]->position, (os::Point{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2}));
    EXPECT_EQ(houses(*mill[0]), (Texts{u"1", u"12", u"3"}));
    EXPECT_TRUE(atlas_->hasObjectSubData(*mill[0], 0));
    const std::vector<MapObject*> market = find(u"Am", lindau);
    ASSERT_EQ(market.size(), 1u);
    // Only the numbers of this street appear, so the two streets of one town are kept apart.
    EXPECT_EQ(houses(*market[0]), (Texts{u"2", u"4"}));
}

TEST(AddressNameTablesWriter, RefusesTablesTheAtlasCannotRead) {
    w::AddressTables ok;
    ok.languages = {kGermanLanguage};
    ok.objects.push_back(object(MapObject::kCountry, 0, {{kGermanLanguage, u"A"}}, std::nullopt));
    // Shows that the undamaged tables are accepted, so a throw in the cases below comes from the
    // damage or the position.
    EXPECT_NO_THROW(w::writeAddressTables(ok, 0));

    struct Case {
        const char* name;
        std::function<void(w::AddressTables&)> damage;
        // Zero in all cases but the last, which leaves the tables whole and changes the position
        // alone.
        std::uint32_t position;
    };
    const Case cases[] = {
        {"two kinds at the top",
         [](w::AddressTables& t) {
             // A town without a parent stands beside the country, so the top level would hold two
             // kinds.
             t.objects.push_back(object(MapObject::kCity, 1, {{kGermanLanguage, u"B"}}, std::nullopt));
         },
         0},
        {"a parent outside the list", [](w::AddressTables& t) { t.objects[0].parent = 5; }, 0},
        {"a cycle",
         [](w::AddressTables& t) {
             // Object 1 has parent 0 and object 0 then gets parent 1, so following parents never
             // reaches a top.
             t.objects.push_back(object(MapObject::kCity, 1, {{kGermanLanguage, u"B"}}, 0u));
             t.objects[0].parent = 1;
         },
         0},
        {"no language", [](w::AddressTables& t) { t.languages.clear(); }, 0},
        {"a further parent below the object",
         [](w::AddressTables& t) {
             // The same loop, but closed through furtherParents: the town is below the country,
             // and the country names the town as a further parent.
             t.objects.push_back(object(MapObject::kCity, 1, {{kGermanLanguage, u"B"}}, 0u));
             t.objects[0].furtherParents = {1};
         },
         0},
        {"an unaligned position", [](w::AddressTables&) {}, 6},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the damages do not add up.
        w::AddressTables t = ok;
        c.damage(t);
        EXPECT_THROW(w::writeAddressTables(t, c.position), std::invalid_argument) << c.name;
    }
}

}  // namespace
}  // namespace map
