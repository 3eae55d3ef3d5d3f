// Object details through the atlas over a writer-made town atlas split into
// groups: names from the index's attribute table or from the object's map,
// the names a place gathers from the other groups' maps, parents, and the
// flags of an object's top-level ancestor.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/TownAtlas.h"

namespace map {
namespace {

namespace w = writer;
using testing::townMap;
using testing::TownPlace;

std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// Answers a merge's searches from a script and notes what was asked.
class ScriptedAtlas : public Atlas {
public:
    using Atlas::Atlas;

    struct Asked {
        std::u16string text;
        std::vector<std::uint16_t> languages;
        bool restricted = false;
        std::uint8_t kind = 0;
    };
    std::map<std::u16string, std::vector<MapObject*>> answers;
    std::vector<Asked> asked;

private:
    void findSamePlaceCandidates(const std::vector<os::String>& words, const MapObject&, std::uint8_t kind,
                                 std::vector<MapObject*>& out) override {
        std::u16string joined;
        for (const os::String& word : words) joined += (joined.empty() ? u"" : u" ") + text(word);
        const MergeRestriction& r = mergeRestriction();
        asked.push_back({joined, r.keys ? *r.keys : std::vector<std::uint16_t>{}, r.active, r.kind});
        EXPECT_EQ(kind, r.kind);
        const auto it = answers.find(joined);
        if (it != answers.end()) out = it->second;
    }
};

// Maps 0 to 4 are towns named Springfield; map 0 stands in the atlas's own
// group, maps 1 and 2 in group 1, map 3 in group 2 and map 4 in group 3.
class AtlasObjectDetailsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    void SetUp() override {
        MapObjectRegistry::instance().addRef();
        const std::uint32_t groups[] = {0, 1, 1, 2, 3};
        for (std::uint32_t i = 0; i < std::size(groups); ++i) {
            const std::string folder = groups[i] ? "g" + std::to_string(groups[i]) + "/" : "";
            places_.push_back({folder + "t" + std::to_string(i) + ".ym2",
                               townMap(u"Springfield", 1000, 1000, {u"P"}),
                               {},
                               groups[i]});
            places_.back().entry.levelA = static_cast<std::uint8_t>(10 + i);
        }
    }

    void TearDown() override {
        Map::setCurrentMap(nullptr);
        MapObjectRegistry::instance().release();
    }

    template <class T = Atlas>
    std::unique_ptr<T> open() {
        testing::writeTownAtlas(root_, "town", places_, [](w::AtlasIndexDescription& d) {
            // Sorted by key: (map << 16) + object id.
            d.attributeTable = w::IndexAttributeTable{
                1, 0, 0, {{0x00000, 0x1234, 1}, {0x10000, 0x10, 0}, {0x20000, 0x20, 2}}, {}};
            d.tableB = {{1033, 1031},
                        {{{1033, u"Freedonia"}, {1031, u"Freedonien"}}, {{1033, u"Grand Freedonia"}}}};
        });
        MapFileLocation location;
        location.path = os::String(u"\\town\\Index.yti");
        location.streamSource = Map::createStreamSource(location);
        auto atlas = std::make_unique<T>(location);
        if (!atlas->open(0)) return nullptr;
        atlas->setLanguage(1033);
        return atlas;
    }

    // Type code 0 says the towns have no address levels between a city and
    // its country.
    static MapObject* object(std::uint8_t kind, std::uint16_t map, std::uint32_t id) {
        return MapObjectRegistry::instance().obtainTopLevel(kind, map, id, MapObject::kNoDataReference,
                                                            nullptr, nullptr, 1033, 0, 0, false);
    }

    static std::vector<std::uint16_t> chainMaps(const MapObject& o) {
        std::vector<std::uint16_t> maps;
        for (const MapObject* m = o.chainHead; m; m = m->nextPart) maps.push_back(m->mapNumber);
        return maps;
    }

    std::vector<TownPlace> places_;
    os::testing::TempDeviceRoot root_;
};

constexpr std::uint8_t kLoaded = MapObject::kDetailsLoaded;
constexpr std::uint8_t kComplete = MapObject::kNamesCompleted;

TEST_F(AtlasObjectDetailsTest, NamesFromTheAttributeTableOrFromTheMap) {
    auto atlas = open();
    ASSERT_TRUE(atlas);
    // The rows name the country in German too; the maps do not.
    const struct {
        const char* what;
        std::uint8_t kind;
        std::uint16_t map;
        std::uint32_t dataReference;
        std::u16string name, german;
        std::uint8_t level;
        std::uint8_t flags;
    } cases[] = {
        {"a row of table B", MapObject::kCountry, 0, MapObject::kNoDataReference, u"Freedonia", u"Freedonien",
         10, kLoaded},
        {"a row, and a data reference", MapObject::kCountry, 0, 5, u"Freedonia", u"Freedonien", 10,
         kLoaded | kComplete},
        {"reference 0 falls through to the map", MapObject::kCountry, 1, 0, u"Freedonia", u"", 0, kLoaded},
        {"a row only for countries", MapObject::kRegion, 2, 0, u"", u"", 0, kLoaded},
        {"another row", MapObject::kCountry, 2, 0, u"Grand Freedonia", u"", 12, kLoaded},
        {"no record: the map", MapObject::kCountry, 3, 0, u"Freedonia", u"", 0, kLoaded},
    };
    for (const auto& c : cases) {
        MapObject o;
        o.kind = c.kind;
        o.mapNumber = c.map;
        o.dataReference = c.dataReference;
        atlas->loadObjectDetails(o);
        ASSERT_TRUE(o.details) << c.what;
        EXPECT_EQ(text(o.details->names.get(1033)), c.name) << c.what;
        EXPECT_EQ(text(o.details->names.find(1031)), c.german) << c.what;
        if (c.level != 0) {
            EXPECT_EQ(o.details->scaleByte, c.level) << c.what;
        }
        EXPECT_EQ(o.flags & (kLoaded | kComplete), c.flags) << c.what;
    }
    // The table answered without opening a map.
    EXPECT_FALSE(atlas->mapState(0).exists());
}

TEST_F(AtlasObjectDetailsTest, AMapThatCannotOpenGivesAnEmptyNameAndNoParent) {
    auto atlas = open();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(std::remove(root_.hostOf("town/g2/t3.ym2").c_str()), 0);
    MapObject* city = object(MapObject::kCity, 3, 0);
    atlas->loadObjectDetails(*city);
    ASSERT_TRUE(city->details);
    ASSERT_EQ(city->details->names.size(), 1u);
    EXPECT_EQ(city->details->names[0].language, MapObject::kNoLanguage);
    EXPECT_TRUE(city->details->names[0].name.isEmpty());
    // Loaded, but nothing merged.
    EXPECT_EQ(city->flags & (kLoaded | kComplete), kLoaded);
    EXPECT_EQ(city->chainHead->nextPart, nullptr);
    EXPECT_EQ(atlas->getObjectOwner(*city), nullptr);
    // Out of range is the same.
    MapObject* nowhere = object(MapObject::kCity, 40, 0);
    atlas->loadObjectDetails(*nowhere);
    EXPECT_EQ(nowhere->flags & kLoaded, kLoaded);
}

TEST_F(AtlasObjectDetailsTest, APlaceGathersItsNamesOncePerGroupWithoutRecursing) {
    auto atlas = open<ScriptedAtlas>();
    ASSERT_TRUE(atlas);
    Map::setCurrentMap(atlas.get());
    MapObject* city = object(MapObject::kCity, 0, 0);
    // The towns' name search finds the town of every map; their details and
    // the same-place test come from the maps themselves.
    std::vector<MapObject*> towns;
    for (std::uint16_t n = 0; n < 5; ++n) towns.push_back(object(MapObject::kCity, n, 0));
    atlas->answers = {{u"Springfield", towns}};
    atlas->loadObjectDetails(*city);
    EXPECT_EQ(text(city->details->names.get(1033)), u"Springfield");
    EXPECT_EQ(city->flags & (kLoaded | kComplete), kLoaded | kComplete);
    // Map 2 shares group 1 with map 1, which came first.
    EXPECT_EQ(chainMaps(*city), (std::vector<std::uint16_t>{0, 1, 3, 4}));
    for (const MapObject* m = city->nextPart; m; m = m->nextPart) {
        // Their own details loaded, their own merges never run.
        EXPECT_EQ(m->flags & (kLoaded | kComplete), kLoaded) << m->mapNumber;
        EXPECT_EQ(m->chainHead, city);
    }
    // The parent comes from the object's map, and every map went back.
    MapObject* parent = atlas->getObjectOwner(*city);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->mapNumber, 0u);
    for (std::uint32_t n = 0; n < 5; ++n) EXPECT_FALSE(atlas->mapState(n).held()) << n;
    EXPECT_FALSE(atlas->mergeRestriction().active);

    // A second call finds everything done: it opens no map.
    for (std::uint32_t n = 0; n < 5; ++n) atlas->closeMap(n);
    ASSERT_EQ(atlas->mapTable().alive(), 0u);
    atlas->loadObjectDetails(*city);
    EXPECT_EQ(atlas->mapTable().alive(), 0u);
    EXPECT_EQ(chainMaps(*city), (std::vector<std::uint16_t>{0, 1, 3, 4}));

    // A place of another map merges from the groups not yet its own.
    MapObject* other = object(MapObject::kCity, 2, 0);
    atlas->loadObjectDetails(*other);
    EXPECT_EQ(other->flags & kComplete, kComplete);
}

TEST_F(AtlasObjectDetailsTest, VariantsAreSearchedInTheLanguagesThatNameThem) {
    auto atlas = open<ScriptedAtlas>();
    ASSERT_TRUE(atlas);
    std::uint32_t ids = 0;
    const auto place = [&ids](std::uint16_t map,
                              std::vector<std::pair<std::uint16_t, std::u16string>> names) {
        auto* o = object(MapObject::kCity, map, ++ids);
        MapObjectDetails& d = o->details.emplace();
        for (const auto& [language, name] : names) d.names.add(language, os::String(name.c_str()));
        o->flags |= kLoaded;
        return o;
    };
    MapObject* vienna = place(0, {{1033, u"Vienna"}, {1031, u"Wien"}});
    // Group 1: a new text, and a language for a variant not searched yet.
    MapObject* x = place(1, {{1033, u"Vienna"}, {1038, u"Becs"}, {1036, u"Wien"}});
    // Group 1 again: left out.
    MapObject* x2 = place(2, {{1033, u"Vienna"}, {1040, u"Vienne"}});
    // Group 2: a language for a variant searched already.
    MapObject* y = place(3, {{1031, u"Wien"}, {1040, u"Vienna"}});
    // Group 3, found through a name that only group 1 gave.
    MapObject* z = place(4, {{1038, u"Becs"}, {1045, u"Wieden"}});
    // Another name: not the same place.
    MapObject* stranger = place(4, {{1033, u"Graz"}});
    atlas->answers = {{u"Vienna", {vienna, x, x2}}, {u"Wien", {y, stranger}}, {u"Becs", {x, z}}};

    atlas->loadObjectDetails(*vienna);
    const std::vector<std::pair<std::u16string, std::vector<std::uint16_t>>> expected = {{u"Vienna", {1033}},
                                                                                         {u"Wien",
                                                                                          {1031, 1036}},
                                                                                         {u"Becs", {1038}},
                                                                                         {u"Vienna", {1040}},
                                                                                         {u"Wieden", {1045}}};
    ASSERT_EQ(atlas->asked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(atlas->asked[i].text, expected[i].first) << i;
        EXPECT_EQ(atlas->asked[i].languages, expected[i].second) << i;
        EXPECT_TRUE(atlas->asked[i].restricted) << i;
        EXPECT_EQ(atlas->asked[i].kind, MapObject::kCity) << i;
    }
    EXPECT_EQ(chainMaps(*vienna), (std::vector<std::uint16_t>{0, 1, 3, 4}));
    EXPECT_EQ(x2->chainHead, x2);
    EXPECT_EQ(stranger->chainHead, stranger);
    EXPECT_EQ(vienna->flags & kComplete, kComplete);
    EXPECT_FALSE(atlas->mergeRestriction().active);

    // Done once: neither a second call nor the places found search again.
    atlas->asked.clear();
    atlas->loadObjectDetails(*vienna);
    EXPECT_TRUE(atlas->asked.empty());
    // Not a place: nothing to merge.
    MapObject* street = place(0, {{1033, u"Main Street"}});
    street->kind = MapObject::kStreet;
    atlas->loadObjectDetails(*street);
    EXPECT_TRUE(atlas->asked.empty());
    EXPECT_EQ(street->flags & kComplete, 0);
}

TEST_F(AtlasObjectDetailsTest, TopLevelFlagsComeFromTheAncestorInTheChildsMap) {
    auto atlas = open();
    ASSERT_TRUE(atlas);
    MapObject country0, country1, region1, city1, lonely;
    country0.kind = MapObject::kCountry;
    country0.mapNumber = 0;
    country1.kind = MapObject::kCountry;
    country1.mapNumber = 1;
    // The country of map 1 has an alias in map 0.
    country1.nextPart = &country0;
    region1.kind = MapObject::kRegion;
    region1.mapNumber = 1;
    region1.parent = &country1;
    city1.kind = MapObject::kCity;
    city1.mapNumber = 1;
    city1.parent = &region1;
    lonely.kind = MapObject::kCity;
    lonely.mapNumber = 0;
    lonely.objectId = 9;

    // A child in map 0 under map 1's country: its alias in map 0 counts.
    MapObject child0;
    child0.kind = MapObject::kRegion;
    child0.mapNumber = 0;
    child0.parent = &country1;

    EXPECT_EQ(atlas->topLevelFlags(country0), 0x1234u);
    EXPECT_EQ(atlas->topLevelFlags(city1), 0x10u);
    EXPECT_EQ(atlas->topLevelFlags(child0), 0x1234u);
    // No parent and no entry of its own.
    EXPECT_EQ(atlas->topLevelFlags(lonely), 1103u);
    country0.mapNumber = 4;
    EXPECT_EQ(atlas->topLevelFlags(country0), 1103u);
}

}  // namespace
}  // namespace map
