// The atlas's searches over its groups' name tables, its search for an
// object's children and its resolution of objects, on atlases the writer
// makes: three classic maps, an index whose object attribute table is a
// name table, name indexes and child tables behind it.  Object names come
// from a stand-in for the details service (the current map).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/streams/Stream.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "map/atlas/Atlas.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/StreamHolder.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"
#include "map/formats/objects/SubObjectFilter.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AddressNameTables.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/GroupNameTableWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/TrieWriter.h"

namespace map {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;

// A classic map that opens whole, and the stamp it reports.
struct OpenableMap {
    Bytes bytes;
    std::uint32_t stamp = 0;
};

const OpenableMap& openableMap() {
    static const OpenableMap made = [] {
        w::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
        OpenableMap m;
        m.bytes = w::writeSmallMap(d).file.bytes;
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(new testing::MemorySource(m.bytes),
                                                                         location, 0, kEnglish, nullptr));
        if (map) m.stamp = map->getStamp();
        return m;
    }();
    return made;
}

// The names of the objects, as the details service would load them.
class NameBook : public testing::TestMap {
public:
    NameBook() : TestMap(MapFileLocation{}) {}

    std::map<std::pair<std::uint16_t, std::uint32_t>, os::LocalizedNames> names;

    void name(std::uint16_t map, std::uint32_t id, std::uint16_t language, const char16_t* text) {
        names[{map, id}].set(language, os::String(text));
    }
    void loadObjectDetails(MapObject& object) override {
        MapObjectDetails& d = object.details.emplace();
        auto it = names.find({object.mapNumber, object.objectId});
        if (it != names.end()) d.names = it->second;
        object.flags |= MapObject::kDetailsLoaded | MapObject::kNamesCompleted;
    }
    std::uint16_t getObjectLanguage(const MapObject&) override { return kEnglish; }
};

// A record of the name tables: no geometry, kind, map position, object id
// and child table offset.
w::ObjectRecordLayout recordLayout() {
    w::ObjectRecordLayout l;
    l.kindWidth = 5;
    l.mapIndexWidth = 2;
    l.objectIdWidth = 8;
    l.dataReferenceWidth = 16;
    return l;
}

w::ObjectRecordRow row(std::int32_t kind, std::uint32_t map, std::uint32_t id, std::uint32_t childTable = 0) {
    w::ObjectRecordRow r;
    r.kind = kind;
    r.mapIndex = map;
    r.objectId = id;
    r.dataReference = childTable;
    return r;
}

// A hit code of the tables: the language index in the low bits (as many as
// the key list needs), the record index above.
std::uint32_t hit(std::uint32_t language, std::uint32_t record, int languageBits) {
    return w::hitCode(language, record, 0, languageBits, 8);
}

Bytes nameIndex(const std::vector<std::pair<std::u16string, std::uint32_t>>& names) {
    w::TrieWriter trie;
    for (const auto& [name, code] : names) trie.add(name, code);
    return trie.write(w::TrieWriter::HeaderForm::Fixed);
}

void putWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Appends what make writes for its position, at a multiple of 4.
std::uint32_t append(Bytes& index, const std::function<Bytes(std::uint32_t)>& make) {
    while (index.size() % 4 != 0) index.push_back(0);
    const auto position = static_cast<std::uint32_t>(index.size());
    const Bytes bytes = make(position);
    index.insert(index.end(), bytes.begin(), bytes.end());
    return position;
}

struct Found {
    std::uint16_t map;
    std::uint32_t id;
    std::uint8_t kind;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{map " << f.map << ", id " << f.id << ", kind " << int(f.kind) << "}";
}

std::vector<Found> drain(MapObjectSource* source) {
    std::vector<Found> out;
    std::unique_ptr<MapObjectSource> owned(source);
    if (!owned) return out;
    for (MapObject* o = owned->current(); o != nullptr; o = owned->next()) {
        out.push_back({o->mapNumber, o->objectId, o->kind});
    }
    return out;
}

// An index of three classic maps "m0.ym2" to "m2.ym2" (the maps
// openableMap writes), with table A in English.
w::AtlasIndexDescription threeMapsIndex() {
    w::AtlasIndexDescription d;
    d.tableA = {{kEnglish}, {{{kEnglish, u"a"}}}};
    d.languageTable = {{}, 1, {0xFFFF}, {{}}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::string name = "m" + std::to_string(i) + ".ym2";
        d.files.push_back(testing::datedFileRecord(name, openableMap().bytes.size(), openableMap().stamp));
        d.entries.push_back(testing::datedMapEntry(name, openableMap().stamp));
    }
    return d;
}

// The index, what further appends behind it, and the own group's name table
// (written for its position) with header word 28 pointing at it.
Bytes indexWith(const w::AtlasIndexDescription& d, const w::GroupNameTable* table,
                const std::function<void(Bytes&)>& further) {
    Bytes index = w::writeAtlasIndex(d).bytes;
    if (further) further(index);
    if (table) {
        putWord(index, 28, append(index, [&](std::uint32_t at) { return writeGroupNameTable(*table, at); }));
    }
    return index;
}

// An own-group table that only carries the data-table word, the keys
// and the attribute records.
w::GroupNameTable emptyOwnTable(std::vector<std::uint16_t> keys = {kEnglish}) {
    w::GroupNameTable t;
    t.layout = recordLayout();
    t.versionByte = 0;
    t.tail = w::OwnTableTail{};
    t.tail->keys = std::move(keys);
    // The writer always writes localized table B: the records carry names.
    t.tail->withNames = true;
    return t;
}

class AtlasPatternSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    void SetUp() override {
        MapObjectRegistry::instance().addRef();
        Map::setCurrentMap(&names_);
    }
    void TearDown() override {
        Map::setCurrentMap(nullptr);
        MapObjectRegistry::instance().release();
    }

    // Writes the three maps threeMapsIndex names into the atlas folder.
    w::AtlasIndexDescription threeMaps() {
        for (std::uint32_t i = 0; i < 3; ++i) {
            testing::putFile(root_, "Atlas/m" + std::to_string(i) + ".ym2", openableMap().bytes);
        }
        return threeMapsIndex();
    }

    std::unique_ptr<Atlas> openWith(const w::AtlasIndexDescription& d, const w::GroupNameTable* table,
                                    const std::function<void(Bytes&)>& further = nullptr) {
        testing::putFile(root_, "Atlas/Index.yti", indexWith(d, table, further));
        MapFileLocation location;
        location.path = os::String(u"\\Atlas\\Index.yti");
        Map* map = Map::open(location, 0, kEnglish, nullptr);
        auto* atlas = dynamic_cast<Atlas*>(map);
        if (map && !atlas) delete map;
        return std::unique_ptr<Atlas>(atlas);
    }

    static Atlas::NameQuery words(std::vector<std::u16string> texts) {
        Atlas::NameQuery q;
        for (const auto& t : texts) q.words.push_back(os::String(t.c_str()));
        return q;
    }

    // A parent with a child table: a city (map 0, object 8) under a country
    // (map 0, object 7).
    MapObject* city(std::uint32_t childTable) {
        MapObjectRegistry& registry = MapObjectRegistry::instance();
        MapObject* country = registry.obtainTopLevel(MapObject::kCountry, 0, 7, 0, nullptr, nullptr, kEnglish,
                                                     MapObject::kDefaultTypeCode, 0, false);
        return registry.obtain(country, 0, 8, childTable, nullptr, nullptr, kEnglish,
                               MapObject::kDefaultTypeCode, 0, MapObject::kCity, false);
    }

    os::testing::TempDeviceRoot root_;
    NameBook names_;
    std::vector<std::uint16_t> noCodes_{};
};

TEST_F(AtlasPatternSearchTest, WithoutANameTableOrAnIndexForTheKindThereIsNoResult) {
    // No object attribute table at all.
    auto bare = openWith(threeMaps(), nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->findObjects(words({u"Main"}), noCodes_, nullptr, 0), nullptr);

    // An indexed table whose only kind has no name index (position 0).
    w::GroupNameTable t = emptyOwnTable();
    t.rows = {row(5, 0, 1)};
    t.kinds = std::vector<w::NameTableKind>{{5, {}}};
    auto indexed = openWith(threeMaps(), &t);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->findObjects(words({u"Main"}), noCodes_, nullptr, 0), nullptr);
}

TEST_F(AtlasPatternSearchTest, PlainTableMatchesNamesWholeFirstAndAcrossTheWordSeparator) {
    w::GroupNameTable t = emptyOwnTable();
    t.rows = {row(5, 0, 1), row(3, 1, 2), row(21, 2, 3), row(4, 1, 4)};
    t.versionByte = 4;  // not below the record count: the records are matched one by one
    auto atlas = openWith(threeMaps(), &t);
    ASSERT_NE(atlas, nullptr);
    names_.name(0, 1, kEnglish, u"Old\x1EMill");  // stored with the word separator
    names_.name(1, 2, kEnglish, u"Old Mill");
    names_.name(2, 3, kEnglish, u"Old Mill Lane");
    names_.name(1, 4, kEnglish, u"Windmill");

    // A word with a blank matches the name whose words the separator parts.
    std::vector<Found> whole = drain(atlas->findObjects(words({u"Old Mill"}), noCodes_, nullptr, 0));
    std::sort(whole.begin(), whole.end(), [](const Found& a, const Found& b) { return a.id < b.id; });
    EXPECT_EQ(whole, (std::vector<Found>{{0, 1, 5}, {1, 2, 3}, {2, 3, 21}}));

    // "Mill" starts a later word of three names: those come behind the one
    // it starts.
    const std::vector<Found> mill = drain(atlas->findObjects(words({u"Mill"}), noCodes_, nullptr, 0));
    ASSERT_EQ(mill.size(), 3u);
    EXPECT_TRUE(std::find(mill.begin(), mill.end(), Found{1, 4, 4}) == mill.end());
    EXPECT_EQ(drain(atlas->findObjects(words({u"Windm"}), noCodes_, nullptr, 0)),
              (std::vector<Found>{{1, 4, 4}}));
}

TEST_F(AtlasPatternSearchTest, ResultsOfKind21AreDeliveredNotDropped) {
    // The set's own order names no place for kind 21; its lists join before
    // kind 20, from a plain and from an indexed table alike.
    names_.name(2, 3, kEnglish, u"Harbour");
    struct Case {
        const char* name;
        bool indexed;
    };
    for (const Case& c : {Case{"plain", false}, Case{"indexed", true}}) {
        w::GroupNameTable t = emptyOwnTable();
        t.rows = {row(21, 2, 3)};
        if (c.indexed) {
            t.kinds = std::vector<w::NameTableKind>{{21, nameIndex({{u"Harbour", hit(0, 0, 0)}})}};
        } else {
            t.versionByte = 1;
        }
        auto atlas = openWith(threeMaps(), &t);
        ASSERT_NE(atlas, nullptr) << c.name;
        EXPECT_EQ(drain(atlas->findObjects(words({u"Harb"}), noCodes_, nullptr, 0)),
                  (std::vector<Found>{{2, 3, 21}}))
            << c.name;
    }
}

TEST_F(AtlasPatternSearchTest, IndexedTableGivesNamesItStartsBeforeLaterWords) {
    // Two languages: the hit codes carry one language bit.
    w::GroupNameTable t = emptyOwnTable({kGerman, kEnglish});
    t.rows = {row(5, 0, 1), row(5, 2, 2), row(5, 1, 3)};
    t.kinds = std::vector<w::NameTableKind>{{5, nameIndex({{u"Main Street", hit(1, 0, 1)},
                                                           {u"\x1EStreet", hit(1, 0, 1)},
                                                           {u"Old Main Road", hit(1, 1, 1)},
                                                           {u"\x1EMain Road", hit(1, 1, 1)},
                                                           {u"\x1ERoad", hit(1, 1, 1)},
                                                           {u"Hauptweg", hit(0, 2, 1)}})}};
    auto atlas = openWith(threeMaps(), &t);
    ASSERT_NE(atlas, nullptr);
    names_.name(0, 1, kEnglish, u"Main Street");
    names_.name(2, 2, kEnglish, u"Old Main Road");
    names_.name(1, 3, kGerman, u"Hauptweg");

    EXPECT_EQ(drain(atlas->findObjects(words({u"Main"}), noCodes_, nullptr, 0)),
              (std::vector<Found>{{0, 1, 5}, {2, 2, 5}}));
    EXPECT_EQ(drain(atlas->findObjects(words({u"Road"}), noCodes_, nullptr, 0)),
              (std::vector<Found>{{2, 2, 5}}));
    EXPECT_EQ(drain(atlas->findObjects(words({u"Haupt"}), noCodes_, nullptr, 0)),
              (std::vector<Found>{{1, 3, 5}}));
    // A table that was searched gives a set, empty here.
    std::unique_ptr<MapObjectSource> none(atlas->findObjects(words({u"Nowhere"}), noCodes_, nullptr, 0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->current(), nullptr);
}

TEST_F(AtlasPatternSearchTest, ASubAtlasTableNamesItsMapsByTheirPlaceInTheGroup) {
    // The sub-atlas "sub/Index.yti" holds maps 2 and 1 of the atlas (in
    // that order); its table's records name them by position.
    struct Case {
        const char* name;
        bool indexed;
    };
    for (const Case& c : {Case{"plain", false}, Case{"indexed", true}}) {
        w::GroupNameTable t = emptyOwnTable({kGerman, kEnglish});
        t.rows = {row(0, 0, 5), row(0, 1, 6)};
        if (c.indexed) {
            t.kinds = std::vector<w::NameTableKind>{
                {0, nameIndex({{u"Freedonia", hit(1, 0, 1)}, {u"Freeport", hit(1, 1, 1)}})}};
        } else {
            t.versionByte = 2;
        }
        Bytes sub = w::writeAtlasIndex(testing::oneMapIndex()).bytes;
        const std::uint32_t table = append(sub, [&](std::uint32_t at) { return writeGroupNameTable(t, at); });
        testing::putFile(root_, "Atlas/sub/Index.yti", sub);

        w::AtlasIndexDescription d = threeMaps();
        w::IndexSubAtlas group;
        group.folder = u"sub/Index.yti";
        group.fileRecordCount = 1;
        group.mapNumbers = {2, 1};
        group.attributeTable = table;
        d.subAtlases = {group};
        auto atlas = openWith(d, nullptr);
        ASSERT_NE(atlas, nullptr) << c.name;
        ASSERT_EQ(atlas->groups().groups().size(), 2u) << c.name;
        names_.name(2, 5, kEnglish, u"Freedonia");
        names_.name(1, 6, kEnglish, u"Freeport");

        EXPECT_EQ(drain(atlas->findObjects(words({u"Freedonia"}), noCodes_, nullptr, 0)),
                  (std::vector<Found>{{2, 5, 0}}))
            << c.name;
        EXPECT_EQ(drain(atlas->findObjects(words({u"Freep"}), noCodes_, nullptr, 0)),
                  (std::vector<Found>{{1, 6, 0}}))
            << c.name;
    }
}

TEST_F(AtlasPatternSearchTest, RestrictedSearchTakesOneKindWholeNamesAndSkipsExcludedGroups) {
    w::GroupNameTable t = emptyOwnTable({kEnglish});
    t.rows = {row(3, 0, 1), row(5, 1, 2), row(3, 2, 3)};
    t.versionByte = 3;
    auto atlas = openWith(threeMaps(), &t);
    ASSERT_NE(atlas, nullptr);
    names_.name(0, 1, kEnglish, u"Springfield");
    names_.name(1, 2, kEnglish, u"Springfield Road");
    names_.name(2, 3, kEnglish, u"West Springfield");

    // Unrestricted: all three, the later word too.
    EXPECT_EQ(drain(atlas->findObjects(words({u"Springfield"}), noCodes_, nullptr, 0)).size(), 3u);

    const std::vector<std::uint16_t> english = {kEnglish};
    const std::vector<std::uint16_t> german = {kGerman};
    MapObject* road = MapObjectRegistry::instance().find(nullptr, 1, 2, 0, MapObject::kStreet, false);
    ASSERT_NE(road, nullptr);
    ASSERT_FALSE(road->matchText.isEmpty());

    atlas->restrictSearches(MapObject::kCity, english);
    EXPECT_TRUE(atlas->searchesRestricted());
    EXPECT_EQ(drain(atlas->findObjects(words({u"Springfield"}), noCodes_, nullptr, 0)),
              (std::vector<Found>{{0, 1, 3}}));
    // The search it runs inside keeps what it matched.
    EXPECT_FALSE(road->matchText.isEmpty());

    // A group marked as visited, and a group whose languages the
    // restriction does not share, are not searched.
    atlas->groups().groups()[0].flag = 1;
    EXPECT_EQ(atlas->findObjects(words({u"Springfield"}), noCodes_, nullptr, 0), nullptr);
    atlas->groups().groups()[0].flag = 0;
    atlas->restrictSearches(MapObject::kCity, german);
    EXPECT_EQ(atlas->findObjects(words({u"Springfield"}), noCodes_, nullptr, 0), nullptr);

    atlas->endSearchRestriction();
    EXPECT_FALSE(atlas->searchesRestricted());
    EXPECT_EQ(drain(atlas->findObjects(words({u"Springfield"}), noCodes_, nullptr, 0)).size(), 3u);
}

// The child table of a city: a street (first pass), a marked phrase (the
// extra index) and a quarter (second pass).
w::GroupNameTable streetsAndQuarters() {
    w::GroupNameTable t;
    t.layout = recordLayout();
    t.rows = {row(5, 0, 20), row(22, 1, 21), row(4, 2, 22)};
    t.kinds = std::vector<w::NameTableKind>{{5, nameIndex({{u"Old Mill", hit(0, 0, 0)}})}};
    t.extraIndex = nameIndex({{u"Old Mill\x1E\x1F", hit(0, 1, 0)}});
    t.secondKinds = std::vector<w::NameTableKind>{{4, nameIndex({{u"Old Mill Quarter", hit(0, 2, 0)}})}};
    return t;
}

// A city whose country's attribute flags ask for the second pass: its child
// table holds street names (first pass), an index of marked phrases (the
// extra word) and district names (second pass).
class ChildTableTest : public AtlasPatternSearchTest {
protected:
    std::unique_ptr<Atlas> openWithChildTable(std::uint32_t countryFlags, const w::GroupNameTable& child) {
        w::GroupNameTable own = emptyOwnTable();
        own.tail->records = {{(0u << 16) + 7u, countryFlags, 0}};
        return openWith(threeMaps(), &own, [&](Bytes& index) {
            childTable_ = append(index, [&](std::uint32_t at) { return writeGroupNameTable(child, at); });
        });
    }

    std::uint32_t childTable_ = 0;
};

TEST_F(ChildTableTest, ParentTablesAreSearchedInBothPassesWithTheMarkedPhrase) {
    auto atlas = openWithChildTable(Atlas::kSecondPassFlag, streetsAndQuarters());
    ASSERT_NE(atlas, nullptr);
    MapObject* parent = city(childTable_);
    std::vector<Found> found = drain(atlas->findObjects(words({u"Old Mill"}), noCodes_, parent, 1));
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.id < b.id; });
    EXPECT_EQ(found, (std::vector<Found>{{0, 20, 5}, {1, 21, 22}, {2, 22, 4}}));

    // Mode 0 searches the groups' own tables instead.
    EXPECT_EQ(atlas->findObjects(words({u"Old Mill"}), noCodes_, parent, 0), nullptr);

    // A restricted search makes one pass over its kind only.
    const std::vector<std::uint16_t> english = {kEnglish};
    atlas->restrictSearches(5, english);
    EXPECT_EQ(drain(atlas->findObjects(words({u"Old Mill"}), noCodes_, parent, 1)),
              (std::vector<Found>{{0, 20, 5}}));
    atlas->restrictSearches(4, english);
    EXPECT_TRUE(drain(atlas->findObjects(words({u"Old Mill"}), noCodes_, parent, 1)).empty());
    atlas->endSearchRestriction();
}

TEST_F(ChildTableTest, WithoutTheFlagOnlyTheFirstMaskIsRead) {
    // The country's flags lack the second pass: the words behind the mask
    // are not read, and only the street is found.
    auto atlas = openWithChildTable(0x44F, streetsAndQuarters());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(drain(atlas->findObjects(words({u"Old Mill"}), noCodes_, city(childTable_), 1)),
              (std::vector<Found>{{0, 20, 5}}));
}

TEST_F(ChildTableTest, MapFilterModeKeepsTheListedMapsOnly) {
    w::GroupNameTable t;
    t.layout = recordLayout();
    t.rows = {row(5, 0, 30), row(5, 1, 31), row(5, 2, 32)};
    t.kinds = std::vector<w::NameTableKind>{{5, nameIndex({{u"Station Road", hit(0, 0, 0)},
                                                           {u"Station Road", hit(0, 1, 0)},
                                                           {u"Station Road", hit(0, 2, 0)}})}};
    t.mapFilter = std::vector<std::uint16_t>{1, 2};
    // In mode 5 no extra word is read, even with the flag.
    auto atlas = openWithChildTable(Atlas::kSecondPassFlag, t);
    ASSERT_NE(atlas, nullptr);
    std::vector<Found> found =
        drain(atlas->findObjects(words({u"Station"}), noCodes_, city(childTable_), Atlas::kMapFilterMode));
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.id < b.id; });
    EXPECT_EQ(found, (std::vector<Found>{{1, 31, 5}, {2, 32, 5}}));
}

TEST_F(ChildTableTest, WithoutWordsTheFirstCharactersAndTheParentsLanguageDecide) {
    w::GroupNameTable t;
    t.layout = recordLayout();
    t.rows = {row(5, 0, 40), row(5, 1, 41), row(5, 2, 42)};
    t.kinds = std::vector<w::NameTableKind>{{5, nameIndex({{u"Apple Lane", hit(0, 0, 0)},
                                                           {u"Birch Lane", hit(0, 1, 0)},
                                                           {u"\x1E"
                                                            u"Cherry",
                                                            hit(0, 2, 0)}})}};
    auto atlas = openWithChildTable(0, t);
    ASSERT_NE(atlas, nullptr);
    MapObject* parent = city(childTable_);
    names_.name(0, 8, kEnglish, u"Springfield");  // the city has an English name

    struct Case {
        std::vector<std::uint16_t> codes;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {{}, {40, 41, 42}},
        {{u'B'}, {41}},
        {{u'A', u'B', u'A'}, {40, 41}},
        // A blank stands for the parts behind the word separator.
        {{u' ', u'B'}, {41, 42}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> ids;
        for (const Found& f : drain(atlas->findObjects(words({}), c.codes, parent, 1))) ids.push_back(f.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.codes.size();
    }
}

TEST_F(ChildTableTest, WithoutWordsTheResultsTakeTheLanguageTheParentIsNamedIn) {
    // Street names in German and English (one language bit in the codes);
    // the second street has a German name only.
    w::GroupNameTable t;
    t.layout = recordLayout();
    t.rows = {row(5, 0, 70), row(5, 1, 71)};
    t.kinds = std::vector<w::NameTableKind>{
        {5, nameIndex(
                {{u"Apfelweg", hit(0, 0, 1)}, {u"Apple Lane", hit(1, 0, 1)}, {u"Birnenweg", hit(0, 1, 1)}})}};
    w::GroupNameTable own = emptyOwnTable({kGerman, kEnglish});
    auto atlas = openWith(threeMaps(), &own, [&](Bytes& index) {
        childTable_ = append(index, [&](std::uint32_t at) { return writeGroupNameTable(t, at); });
    });
    ASSERT_NE(atlas, nullptr);

    struct Case {
        const char* name;
        const char16_t* english;  // the city's names; null: none
        const char16_t* german;
        std::uint16_t ownLanguage;  // of the city's country
        bool askSubArea;            // the parent is an unnamed sub-area of the city
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {"named in the atlas's language", u"Pearton", u"Birnstadt", kGerman, false, {70}},
        {"named in its own language only", nullptr, u"Birnstadt", kGerman, false, {70, 71}},
        {"a sub-area asks its city", u"Pearton", nullptr, kGerman, true, {70}},
    };
    for (const Case& c : cases) {
        names_.names.clear();
        if (c.english) names_.name(0, 8, kEnglish, c.english);
        if (c.german) names_.name(0, 8, kGerman, c.german);
        MapObject* parent = city(childTable_);
        parent->details.reset();
        parent->flags &= static_cast<std::uint8_t>(~(MapObject::kDetailsLoaded | MapObject::kNamesCompleted));
        parent->parent->language = c.ownLanguage;
        if (c.askSubArea) {
            parent = MapObjectRegistry::instance().obtain(parent, 0, 12, childTable_, nullptr, nullptr,
                                                          kEnglish, MapObject::kDefaultTypeCode, 0,
                                                          MapObject::kSubArea, false);
            parent->dataReference = childTable_;
        }
        std::vector<std::uint32_t> ids;
        for (const Found& f : drain(atlas->findObjects(words({}), noCodes_, parent, 1))) ids.push_back(f.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// Records what the atlas asks of its maps: the object each one is given and
// the window of object data, and answers from a table of results.
class RecordingMap : public ClassicVectorMap {
public:
    explicit RecordingMap(MapFileLocation& location) : VectorMapBase(location, 1) {}

    struct Call {
        std::uint16_t map;
        std::uint32_t id;
        std::uint32_t dataReference;
        std::uint8_t firstWindowByte;  // 0 without a window
    };
    static std::vector<Call>& calls() {
        static std::vector<Call> all;
        return all;
    }
    // Per map number: group values of whole matches, of partial ones; and
    // whether the map resolves the object.
    static std::map<std::uint16_t, std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>>&
    answers() {
        static std::map<std::uint16_t, std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> all;
        return all;
    }
    static std::map<std::uint16_t, bool>& resolves() {
        static std::map<std::uint16_t, bool> all;
        return all;
    }

    void searchHouses(const MapObject& object, SubObjectFilter&, std::int32_t, FoundObjectIterator*& listA,
                      FoundObjectIterator*& listB, StreamHolder* holder) override {
        record(object, holder);
        const auto& [whole, partial] = answers()[object.mapNumber];
        for (int i = 0; i < 2; ++i) {
            FoundObjectIterator*& list = i == 0 ? listA : listB;
            for (std::uint32_t group : i == 0 ? whole : partial) {
                if (list == nullptr) list = new SortedFoundObjectStream(0, TextOrder::plain());
                FoundObject* f = FoundObject::acquire();
                f->mapNumber = object.mapNumber;
                f->tag = group;
                static_cast<SortedFoundObjectStream*>(list)->push(f);
            }
        }
    }
    using VectorMapBase::hasObjectSubData;
    bool hasObjectSubData(const MapObject& object, std::int32_t, StreamHolder* holder) override {
        record(object, holder);
        return resolves()[object.mapNumber];
    }

private:
    void record(const MapObject& object, StreamHolder* holder) {
        std::uint8_t first = 0;
        if (holder && holder->stream()) first = static_cast<std::uint8_t>(holder->stream()->readByte());
        calls().push_back({object.mapNumber, object.objectId, object.dataReference, first});
    }
};

class ChildSearchTest : public AtlasPatternSearchTest {
protected:
    void SetUp() override {
        AtlasPatternSearchTest::SetUp();
        saved_ = MapFormatRegistry::factory(MapClass::ClassicVectorMap);
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap,
                                      [](MapFileLocation& l) -> Map* { return new RecordingMap(l); });
        RecordingMap::calls().clear();
        RecordingMap::answers().clear();
        RecordingMap::resolves().clear();
        SharedObjectList::instance().addUser();
    }
    void TearDown() override {
        SharedObjectList::instance().removeUser();
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, saved_);
        AtlasPatternSearchTest::TearDown();
    }

    // A street in map 0 whose child table (in the index) lists the maps in
    // entries; the own group's data table gives map position i its object
    // data at dataStarts[i] (0: none), where a byte 0xA0 + i lies.
    std::unique_ptr<Atlas> openWithStreet(const std::vector<w::ChildTableEntry>& entries,
                                          const std::vector<std::uint32_t>& present,
                                          std::optional<std::uint32_t> count = std::nullopt) {
        std::uint32_t dataTable = 0;
        std::vector<std::uint32_t> starts(3, 0);
        auto build = [&](Bytes& index) {
            for (std::uint32_t i : present) {
                starts[i] =
                    append(index, [&](std::uint32_t) { return Bytes{static_cast<std::uint8_t>(0xA0 + i)}; });
            }
            dataTable = append(index, [&](std::uint32_t) {
                Bytes words(12, 0);
                for (int i = 0; i < 3; ++i) putWord(words, 4 * i, starts[i]);
                return words;
            });
            childTable_ = append(index, [&](std::uint32_t) { return w::writeChildTable(entries, count); });
        };
        // The data table's position is known only once the rest is placed:
        // write the index twice, the second time with the position.
        Bytes probe = w::writeAtlasIndex(threeMaps()).bytes;
        build(probe);
        w::GroupNameTable own = emptyOwnTable();
        own.tail->dataTable = dataTable;
        return openWith(threeMaps(), &own, build);
    }

    MapObject* street(std::uint32_t childTable) {
        MapObjectRegistry& registry = MapObjectRegistry::instance();
        const os::Point at{1000, 2000};
        const os::Rect bounds{900, 1900, 1100, 2100};
        MapObject* street = registry.obtain(city(0), 0, 9, childTable, &at, &bounds, kEnglish,
                                            MapObject::kDefaultTypeCode, 0, MapObject::kStreet, false);
        // The registry keeps an object's first data reference; a test's atlas has its own.
        street->dataReference = childTable;
        return street;
    }

    static std::vector<std::uint32_t> groups(FoundObjectIterator* stream) {
        std::vector<std::uint32_t> out;
        std::unique_ptr<FoundObjectIterator> owned(stream);
        if (!owned) return out;
        for (FoundObject* f = owned->current(); f != nullptr; f = owned->next()) out.push_back(f->tag);
        return out;
    }

    MapFactory saved_ = nullptr;
    std::uint32_t childTable_ = 0;
};

TEST_F(ChildSearchTest, EveryMapOfTheChildTableIsAskedWithItsObjectData) {
    auto atlas = openWithStreet({{0, 50, 0x111}, {1, 51, 0x222}, {2, 52, 0x333}}, {0, 2});
    ASSERT_NE(atlas, nullptr);
    RecordingMap::answers()[0] = {{1, 4}, {3}};
    RecordingMap::answers()[2] = {{2}, {5}};
    CharacterIndex hints{os::String(u"stale"), os::String(u"stale")};
    const std::vector<std::uint32_t> order = groups(
        atlas->findAddressObjects(*street(childTable_), os::SearchPattern(os::String(u""), true), &hints, 0));

    // Map 1 has no object data in the group: it is not opened.
    ASSERT_EQ(RecordingMap::calls().size(), 2u);
    EXPECT_EQ(RecordingMap::calls()[0].map, 0);
    EXPECT_EQ(RecordingMap::calls()[0].id, 50u);
    EXPECT_EQ(RecordingMap::calls()[0].dataReference, 0x111u);
    EXPECT_EQ(RecordingMap::calls()[0].firstWindowByte, 0xA0);
    EXPECT_EQ(RecordingMap::calls()[1].map, 2);
    EXPECT_EQ(RecordingMap::calls()[1].id, 52u);
    EXPECT_EQ(RecordingMap::calls()[1].firstWindowByte, 0xA2);
    // Whole and partial matches merge by their group values, whole first on
    // ties; every map is given back.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(hints.characters.isEmpty());
    for (std::uint32_t n = 0; n < 3; ++n) EXPECT_EQ(atlas->mapState(n).useCount(), 0u) << n;
}

TEST_F(ChildSearchTest, AOneEntryTableTakesTheObjectsOwnMapAndIdAndWholeMatchesKeepTheLanguage) {
    auto atlas = openWithStreet({{0, 0, 0x444}}, {0});
    ASSERT_NE(atlas, nullptr);
    RecordingMap::answers()[0] = {{7}, {}};
    std::unique_ptr<FoundObjectIterator> found(
        atlas->findAddressObjects(*street(childTable_), os::SearchPattern(os::String(u"1"), true), nullptr,
                                  0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag(), static_cast<std::int16_t>(kEnglish));
    ASSERT_EQ(RecordingMap::calls().size(), 1u);
    EXPECT_EQ(RecordingMap::calls()[0].id, 9u);
    EXPECT_EQ(RecordingMap::calls()[0].dataReference, 0x444u);
}

TEST_F(ChildSearchTest, TablesThatCannotBeTrustedAskNoMap) {
    struct Case {
        const char* name;
        std::vector<w::ChildTableEntry> entries;
        std::optional<std::uint32_t> count;
        bool noTable;
    };
    const Case cases[] = {
        {"more entries than maps", {{0, 1, 1}, {1, 2, 2}}, 4, false},
        {"a position past the group", {{3, 1, 1}, {7, 2, 2}}, std::nullopt, false},
        {"no child table", {{0, 1, 1}, {2, 2, 2}}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        RecordingMap::calls().clear();
        auto atlas = openWithStreet(c.entries, {0, 1, 2}, c.count);
        ASSERT_NE(atlas, nullptr) << c.name;
        RecordingMap::answers()[0] = {{1}, {}};
        MapObject* s = street(c.noTable ? MapObject::kNoDataReference : childTable_);
        EXPECT_TRUE(
            groups(atlas->findAddressObjects(*s, os::SearchPattern(os::String(u""), true), nullptr, 0))
                .empty())
            << c.name;
        EXPECT_FALSE(atlas->hasObjectSubData(*s, 0)) << c.name;
        EXPECT_TRUE(RecordingMap::calls().empty()) << c.name;
    }
}

TEST_F(ChildSearchTest, ResolutionStopsAtTheFirstMapThatResolves) {
    auto atlas = openWithStreet({{0, 60, 1}, {1, 61, 2}, {2, 62, 3}}, {0, 1, 2});
    ASSERT_NE(atlas, nullptr);
    RecordingMap::resolves()[1] = true;
    EXPECT_TRUE(atlas->hasObjectSubData(*street(childTable_), 0));
    ASSERT_EQ(RecordingMap::calls().size(), 2u);
    EXPECT_EQ(RecordingMap::calls()[1].id, 61u);
    EXPECT_EQ(RecordingMap::calls()[1].firstWindowByte, 0xA1);
    for (std::uint32_t n = 0; n < 3; ++n) EXPECT_EQ(atlas->mapState(n).useCount(), 0u) << n;

    RecordingMap::calls().clear();
    RecordingMap::resolves()[1] = false;
    EXPECT_FALSE(atlas->hasObjectSubData(*street(childTable_), 0));
    EXPECT_EQ(RecordingMap::calls().size(), 3u);
}

// The patternsearch_fuzz corpus: indexes whose tables take each path of
// the searches, each followed by the child table offset of the parent
// objects the target searches under.
TEST(AtlasPatternSearchFuzzSeeds, AreWhatTheWriterMakes) {
    auto seed = [](Bytes index, std::uint32_t childTable) {
        Bytes trailer(4, 0);
        putWord(trailer, 0, childTable);
        index.insert(index.end(), trailer.begin(), trailer.end());
        return index;
    };
    testing::FuzzSeeds seeds;

    w::GroupNameTable plain = emptyOwnTable();
    plain.rows = {row(5, 0, 1), row(3, 1, 2), row(21, 2, 3)};
    plain.versionByte = 3;
    seeds.push_back({"plain_table", seed(indexWith(threeMapsIndex(), &plain, nullptr), 0)});

    w::GroupNameTable indexed = emptyOwnTable({kGerman, kEnglish});
    indexed.rows = {row(5, 0, 1), row(5, 2, 2)};
    indexed.kinds = std::vector<w::NameTableKind>{
        {5, nameIndex(
                {{u"Old Mill", hit(1, 0, 1)}, {u"\x1EMill", hit(1, 0, 1)}, {u"Mill Lane", hit(0, 1, 1)}})}};
    seeds.push_back({"indexed_table", seed(indexWith(threeMapsIndex(), &indexed, nullptr), 0)});

    // Both passes under a city whose country has the flag; then the same
    // with a map filter list for mode 5.
    for (bool filtered : {false, true}) {
        w::GroupNameTable own = emptyOwnTable();
        own.tail->records = {{7u, Atlas::kSecondPassFlag, 0}};
        w::GroupNameTable child = streetsAndQuarters();
        if (filtered) {
            child.extraIndex.reset();
            child.secondKinds.reset();
            child.mapFilter = std::vector<std::uint16_t>{1, 2};
        }
        std::uint32_t at = 0;
        Bytes index = indexWith(threeMapsIndex(), &own, [&](Bytes& bytes) {
            at = append(bytes, [&](std::uint32_t p) { return writeGroupNameTable(child, p); });
        });
        seeds.push_back({filtered ? "map_filter" : "two_passes", seed(index, at)});
    }

    // A street's child table over the three maps, with object data for two.
    {
        std::uint32_t dataTable = 0;
        std::uint32_t at = 0;
        auto build = [&](Bytes& bytes) {
            const std::uint32_t first = append(bytes, [](std::uint32_t) { return Bytes{0xA0, 0, 0, 0}; });
            dataTable = append(bytes, [&](std::uint32_t) {
                Bytes words(12, 0);
                putWord(words, 0, first);
                putWord(words, 8, first);
                return words;
            });
            at = append(bytes, [](std::uint32_t) {
                return w::writeChildTable({{0, 50, 1}, {1, 51, 2}, {2, 52, 3}});
            });
        };
        Bytes probe = w::writeAtlasIndex(threeMapsIndex()).bytes;
        build(probe);
        w::GroupNameTable own = emptyOwnTable();
        own.tail->dataTable = dataTable;
        seeds.push_back({"child_entries", seed(indexWith(threeMapsIndex(), &own, build), at)});
    }
    // The address tables of a country, a town and its street, under the
    // town's table.
    {
        w::AddressTables tables;
        tables.languages = {kGerman, kEnglish};
        tables.mapCount = 3;
        auto add = [&](std::int32_t kind, std::uint32_t id, std::optional<std::uint32_t> parent) {
            w::AddressTableObject o;
            o.kind = kind;
            o.objectId = id;
            o.names = {{kGerman, u"Alte Mühle"}, {kEnglish, u"Old Mill"}};
            o.parent = parent;
            tables.objects.push_back(o);
        };
        add(MapObject::kCountry, 0, std::nullopt);
        add(MapObject::kCity, 0, 0u);
        add(MapObject::kStreet, 1, 1u);
        tables.objects.back().streetData = 0x40;
        tables.objects.back().bounds = std::array<std::int32_t, 4>{900, 1900, 1100, 2100};
        std::uint32_t town = 0;
        Bytes index = indexWith(threeMapsIndex(), nullptr, [&](Bytes& bytes) {
            while (bytes.size() % 4 != 0) bytes.push_back(0);
            const w::WrittenAddressTables written =
                w::writeAddressTables(tables, static_cast<std::uint32_t>(bytes.size()));
            bytes.insert(bytes.end(), written.bytes.begin(), written.bytes.end());
            putWord(bytes, 28, written.ownTable);
            bytes[32] |= 1;
            town = written.childTables[1];
        });
        seeds.push_back({"address_tables", seed(index, town)});
    }
    testing::expectCommittedFuzzSeeds(__FILE__, "patternsearch_fuzz", seeds);
}

}  // namespace
}  // namespace map
