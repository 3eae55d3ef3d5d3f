/*
 * Exercises map objects from creation in the shared registry through linking into chains to
 * naming, comparing, sorting and address building. The tests obtain objects from the registry, put
 * the answers the objects will ask for into the tables of an ObjectMap, and then check results
 * along with the map's query counters, which make caching visible. Objects keep loaded details,
 * owners, languages and address text, so an answer changed later is seen only after the cached
 * copy is dropped. Linked parts share a chain head, and several of the checks concern what moves
 * to that head. The first group of tests works on plain name lists and needs neither registry nor
 * map.
 */
#include "map/formats/objects/MapObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "map/testing/ObjectMap.h"

namespace map {
namespace {

using testing::ObjectMap;

// Every test starts and ends with an empty registry.
class MapObjects : public ::testing::Test {
protected:
    // The registry is one shared instance, so an object left over from another test would be found
    // again under the same identity instead of being created.
    MapObjectRegistry& registry = MapObjectRegistry::instance();

    void SetUp() override { registry.clear(); }
    void TearDown() override { registry.clear(); }

    // With a parent the kind is kBelowParent, so the parent's level decides it and the result need
    // not be a city. Reference 0 and the null geometry leave both open for a later call to fill.
    MapObject* city(std::uint32_t id, std::uint16_t mapNumber = 1, MapObject* parent = nullptr) {
        return registry.obtain(parent, mapNumber, id, 0, nullptr, nullptr, 1033, 0x0500, 5,
                               parent ? MapObject::kBelowParent : MapObject::kCity, false);
    }
    // The kind is kStreet whatever the parent is. The parent comes before the map number here, the
    // other way round from city().
    MapObject* street(std::uint32_t id, MapObject* parent, std::uint16_t mapNumber = 1) {
        return registry.obtain(parent, mapNumber, id, 0, nullptr, nullptr, 1033, 0x0500, 1,
                               MapObject::kStreet, false);
    }
};

// --- LocalizedNames ---

os::LocalizedNames namesOf(std::initializer_list<std::pair<std::uint16_t, const char16_t*>> entries) {
    // Entries are added in the given order, and empty texts and repeated languages are kept; the
    // lookup, compare and merge tests depend on all three.
    os::LocalizedNames names;
    for (const auto& [language, text] : entries) names.add(language, os::String(text));
    return names;
}

// Uses the stored length rather than a terminator, so the comparison covers exactly the characters
// the string says it has.
std::u16string text(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

TEST(LocalizedNamesTest, LookupsFallBackAndReturnTheSharedEmptyString) {
    // The order matters: 1049 comes first, so it wins whenever a lookup falls through to the first
    // non-empty text. get() tries the asked language, then 1033, then that first text.
    const os::LocalizedNames names = namesOf({{1049, u"Moskva"}, {1033, u""}, {1031, u"Moskau"}});
    EXPECT_EQ(text(names.find(1031)), u"Moskau");
    // Addresses are compared, not texts: an entry that exists but is empty is answered with the
    // shared empty string, just like a missing one, so callers can test for "no name" by identity.
    EXPECT_EQ(&names.find(1033), &os::String::emptyString());  // empty entry
    EXPECT_EQ(&names.find(1036), &os::String::emptyString());  // no entry
    EXPECT_EQ(text(names.firstNonEmpty()), u"Moskva");

    // No 1040 entry, an empty 1033 entry: the first non-empty text.
    EXPECT_EQ(text(names.get(1040)), u"Moskva");
    EXPECT_EQ(text(namesOf({{1033, u"Moscow"}, {1049, u"Moskva"}}).get(1040)), u"Moscow");
    EXPECT_TRUE(os::LocalizedNames().get(1031).isEmpty());
    EXPECT_EQ(&os::LocalizedNames().firstNonEmpty(), &os::String::emptyString());

    // 0xFFFF asks for the interface language.
    os::Locale::instance().setLanguage(1031);
    EXPECT_EQ(text(names.get(0xFFFF)), u"Moskau");
    // The locale is a single shared instance too; it is left at 1033 so that the German setting
    // does not reach the tests that run afterwards.
    os::Locale::instance().setLanguage(1033);
}

TEST(LocalizedNamesTest, SetReplacesTheFirstEntryOfALanguageOrAppends) {
    os::LocalizedNames names = namesOf({{1031, u"Wien"}, {1033, u"Vienna"}});
    // Replacing keeps the entry's place, index 1, while the unknown language 1036 goes to the end
    // as index 2. Place matters because comparing and merging go by list order.
    ASSERT_TRUE(names.set(1033, os::String(u"Vienna (city)")));
    ASSERT_TRUE(names.set(1036, os::String(u"Vienne")));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(text(names[1].name), u"Vienna (city)");
    EXPECT_EQ(names[2].language, 1036);

    // Both copies are taken before the 1031 text changes; finding "Wien" in them afterwards shows
    // that they own their entries and do not share them with the source.
    const os::LocalizedNames copy(names);
    os::LocalizedNames assigned;
    assigned = names;
    names.set(1031, os::String(u"changed"));
    EXPECT_EQ(text(copy.find(1031)), u"Wien");
    EXPECT_EQ(text(assigned.find(1031)), u"Wien");
    EXPECT_EQ(assigned.size(), 3u);
}

TEST(LocalizedNamesTest, CompareDecidesByTheFirstCommonLanguageWithTexts) {
    struct Case {
        const char* what;
        os::LocalizedNames a;
        os::LocalizedNames b;
        // 0 means equal apart from case, 1 that a sorts first, 2 that b sorts first, and 3 that
        // there is no language in which both lists have a text. The result is a code, not a signed
        // order.
        int expected;
    };
    // The walk follows a's entries and stops at the first language with text on both sides. In the
    // row about a's order, 1033 comes first in a and gives Munich against Munich, so 0; going by
    // 1031 would have put Muenchen before Zz and given 1.
    const Case cases[] = {
        {"equal without case", namesOf({{1031, u"Berlin"}}), namesOf({{1033, u"x"}, {1031, u"BERLIN"}}), 0},
        {"first sorts before", namesOf({{1031, u"Aachen"}}), namesOf({{1031, u"Bonn"}}), 1},
        {"first sorts after", namesOf({{1031, u"Bonn"}}), namesOf({{1031, u"aachen"}}), 2},
        {"no common language", namesOf({{1031, u"Wien"}}), namesOf({{1033, u"Vienna"}}), 3},
        {"empty texts do not count", namesOf({{1031, u""}, {1033, u"Vienna"}}),
         namesOf({{1031, u"Wien"}, {1033, u"Vienna"}}), 0},
        {"a's order decides", namesOf({{1033, u"Munich"}, {1031, u"Muenchen"}}),
         namesOf({{1031, u"Zz"}, {1033, u"Munich"}}), 0},
        {"whole texts, not prefixes", namesOf({{1031, u"Hall"}}), namesOf({{1031, u"Halle"}}), 1},
        {"both empty", os::LocalizedNames(), os::LocalizedNames(), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.compare(c.b), c.expected) << c.what;
}

TEST(LocalizedNamesTest, MergeTakesMissingLanguagesOnlyFromTheSameName) {
    // Merging is allowed only if the other list has the same text, apart from case, in our first
    // language. That guards against mixing the names of two different places.
    os::LocalizedNames names = namesOf({{1031, u"Basel"}, {1036, u""}});
    // The other list names something else in our first language.
    EXPECT_FALSE(names.mergeFrom(namesOf({{1031, u"Bern"}, {1033, u"Berne"}})));
    // The other list has no text in our first language.
    EXPECT_FALSE(names.mergeFrom(namesOf({{1036, u"Bale"}})));
    // An empty list has no first language to compare by, so it refuses the merge instead of taking
    // over everything.
    EXPECT_FALSE(os::LocalizedNames().mergeFrom(namesOf({{1031, u"Basel"}})));
    // Two refused merges have left the list untouched; a refusal must not leave half the entries
    // behind.
    EXPECT_EQ(names.size(), 2u);

    // 1033 is new and appended, 1036 fills our empty entry, and the empty 1040 text is not worth
    // an entry: two entries become three.
    ASSERT_TRUE(names.mergeFrom(namesOf({{1033, u"Basle"}, {1031, u"BASEL"}, {1036, u"Bale"}, {1040, u""}})));
    EXPECT_EQ(text(names.find(1031)), u"Basel");  // ours is kept
    EXPECT_EQ(text(names.find(1033)), u"Basle");
    EXPECT_EQ(text(names.find(1036)), u"Bale");  // our empty entry takes the text
    EXPECT_EQ(names.size(), 3u);
}

TEST(LocalizedNamesTest, MergeTakesEveryEntryOfAMissingLanguage) {
    os::LocalizedNames names = namesOf({{1031, u"Basel"}, {1036, u""}});
    ASSERT_TRUE(names.mergeFrom(namesOf({{1031, u"Basel"},
                                         {1033, u"Basle"},
                                         {1036, u"Bale"},
                                         {1033, u"Basel City"},
                                         {1036, u"Ville de Bale"},
                                         {1040, u""}})));
    std::vector<std::pair<std::uint16_t, std::u16string>> entries;
    for (const os::LocalizedName& e : names) entries.emplace_back(e.language, text(e.name));
    // "Bale" fills the empty 1036 entry at index 1, and the rest is appended in the other list's
    // order. Whether a language is missing must be judged by the list as it was before the merge;
    // otherwise the first 1033 text would shut out "Basel City", and "Bale" would shut out "Ville
    // de Bale".
    const std::vector<std::pair<std::uint16_t, std::u16string>> expected{
        {1031, u"Basel"}, {1036, u"Bale"}, {1033, u"Basle"}, {1033, u"Basel City"}, {1036, u"Ville de Bale"}};
    EXPECT_EQ(entries, expected);
    // With several entries in one language, find() answers the first, so the order in which the
    // merge appends them decides which name is seen.
    EXPECT_EQ(text(names.find(1033)), u"Basle");
    EXPECT_EQ(text(names.find(1036)), u"Bale");
}

// --- identity and the registry ---

TEST_F(MapObjects, ObtainingAnIdentityTwiceGivesOneObjectAndUpdatesOnlyNameLanguageAndMissingReference) {
    const os::Point p{100, 200};
    const os::Rect b(90, 190, 110, 210);
    // The arguments are parent, map number, object id, data reference, position, bounds, name
    // language, type code, detail, kind and identity flag. Of these, parent, map number, id and
    // kind form the identity; the reference joins in only with the flag.
    MapObject* first = registry.obtain(nullptr, 3, 77, 0, &p, &b, 1031, 0x0600, 9, MapObject::kCity, false);
    ASSERT_NE(first, nullptr);
    // For a city, reference 0 already settles that there is no sub-data. A street would stay
    // unknown, because the map has to be asked about it.
    EXPECT_EQ(first->subDataState(), MapObject::kSubDataNone);
    EXPECT_EQ(first->kind, MapObject::kCity);
    EXPECT_EQ(first->chainHead, first);

    const os::Point other{1, 1};
    // The identity is the same but nearly everything else differs. The name language is
    // overwritten, and the missing reference becomes 4096, which also raises the state to present;
    // geometry, detail and type code stay those of the first call.
    MapObject* second =
        registry.obtain(nullptr, 3, 77, 4096, &other, nullptr, 1049, 0x0700, 2, MapObject::kCity, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->nameLanguage, 1049);
    EXPECT_EQ(first->dataReference, 4096u);
    EXPECT_EQ(first->subDataState(), MapObject::kSubDataPresent);
    EXPECT_EQ(first->position, p);
    EXPECT_EQ(first->bounds, b);
    EXPECT_EQ(first->detail, 9);
    EXPECT_EQ(first->typeCode, 0x0600u);

    // A street keeps its state unknown; a present reference is not replaced.
    MapObject* road = registry.obtain(first, 3, 5, 0xFFFFFFFF, nullptr, nullptr, 1031, 1103, 0, 7, false);
    EXPECT_EQ(road->kind, MapObject::kDistrict);  // kind 7: the parent's level plus one
    MapObject* lane = street(6, first, 3);
    EXPECT_EQ(lane->subDataState(), MapObject::kSubDataUnknown);
    registry.obtain(first, 3, 6, 300, nullptr, nullptr, 1031, 1103, 0, MapObject::kStreet, false);
    EXPECT_EQ(lane->dataReference, 300u);
    EXPECT_EQ(lane->subDataState(), MapObject::kSubDataUnknown);
    registry.obtain(first, 3, 6, 400, nullptr, nullptr, 1031, 1103, 0, MapObject::kStreet, false);
    EXPECT_EQ(lane->dataReference, 300u);

    // find() only looks and never creates: after the miss for id 78 the count is still 3, made up
    // of the city, the district and the street.
    EXPECT_EQ(registry.find(nullptr, 3, 77, 0, MapObject::kCity, false), first);
    EXPECT_EQ(registry.find(nullptr, 3, 78, 0, MapObject::kCity, false), nullptr);
    EXPECT_EQ(registry.objectCount(), 3u);
}

TEST_F(MapObjects, KindSevenFollowsTheParentLevel) {
    // With no parent to count from, kind 7 becomes a country.
    MapObject* top = registry.obtainTopLevel(7, 1, 1, 0, nullptr, nullptr, 1033, 1103, 0, false);
    EXPECT_EQ(top->kind, MapObject::kCountry);
    MapObject* area =
        registry.obtain(top, 1, 2, 0, nullptr, nullptr, 1033, 1103, 0, MapObject::kSubArea, false);
    // The sub-area's level 4 plus one gives 5, the street level.
    MapObject* below = registry.obtain(area, 1, 3, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    EXPECT_EQ(below->kind, MapObject::kStreet);  // a sub-area counts as level 4
}

TEST_F(MapObjects, DataReferencesTakePartInTheIdentityOnlyWithTheIdentityFlag) {
    struct Case {
        const char* what;
        std::uint32_t refA;
        bool flagA;
        std::uint32_t refB;
        bool flagB;
        bool same;
    };
    // A flag on either side is enough to bring the references into the comparison. 0xFFFFFFFF
    // stands for "no reference" and is treated as 0, so the last row finds the same object even
    // with the flag set.
    const Case cases[] = {
        {"no flag: references ignored", 10, false, 20, false, true},
        {"flag on the first", 10, true, 20, false, false},
        {"flag on the second", 10, false, 20, true, false},
        {"flag, equal references", 10, true, 10, true, true},
        {"flag, 0xFFFFFFFF is 0", 0xFFFFFFFF, true, 0, false, true},
    };
    std::uint32_t id = 1000;
    for (const Case& c : cases) {
        // Each row gets an id of its own, so the objects of one row cannot be found by the next.
        ++id;
        MapObject* a = registry.obtain(nullptr, 1, id, c.refA, nullptr, nullptr, 1033, 1103, 0, 3, c.flagA);
        MapObject* b = registry.obtain(nullptr, 1, id, c.refB, nullptr, nullptr, 1033, 1103, 0, 3, c.flagB);
        EXPECT_EQ(a == b, c.same) << c.what;
        // The handle's equality has to agree with the registry's own lookup, or two objects could
        // count as equal in one place and be stored separately in the other.
        EXPECT_EQ(MapObjectHandle::equals(*a, *b), c.same) << c.what;
    }
}

TEST_F(MapObjects, IdentityComparesParentsByChainAndKindsAndMapNumbers) {
    MapObject* partA = city(1, 1);
    MapObject* partB = city(2, 2);
    MapObject* elsewhere = city(3, 1);
    // Parents are compared by their chain, so once linked, partB stands for partA. The street is
    // created under one part and found through the other.
    partA->linkParts(partB);
    MapObject* s = street(50, partA);
    EXPECT_EQ(street(50, partB), s);  // parents of one chain
    EXPECT_NE(street(50, elsewhere), s);
    EXPECT_NE(street(50, partA, 2), s);
    EXPECT_NE(registry.obtain(partA, 1, 50, 0, nullptr, nullptr, 1033, 1103, 0, MapObject::kDistrict, false),
              s);
    // An object without a parent is never the same as one with a parent, even if id, map number
    // and kind agree.
    EXPECT_NE(registry.obtainTopLevel(MapObject::kStreet, 1, 50, 0, nullptr, nullptr, 1033, 1103, 0, false),
              s);
}

TEST_F(MapObjects, HandleOrderIsMapNumberThenWrappingIdThenReference) {
    // These objects are built directly and not obtained, because the order reads only their fields
    // and needs no registry.
    MapObject a;
    MapObject b;
    a.mapNumber = 2;
    b.mapNumber = 5;
    EXPECT_LT(MapObjectHandle::compare(a, b), 0);
    EXPECT_GT(MapObjectHandle::compare(b, a), 0);
    b.mapNumber = 2;
    // As a plain unsigned number 0xF0000000 would sort after 1. The difference 0xEFFFFFFF read as
    // int32 is negative, so it sorts before.
    a.objectId = 0xF0000000u;  // wraps: 0xF0000000 - 1 is negative as int32
    b.objectId = 1;
    EXPECT_EQ(MapObjectHandle::compare(a, b), -1);
    EXPECT_EQ(MapObjectHandle::compare(b, a), 1);
    b.objectId = a.objectId;
    // The "no reference" value counts as 0 here as well, so the two objects tie.
    a.dataReference = 0xFFFFFFFF;
    b.dataReference = 0;
    EXPECT_EQ(MapObjectHandle::compare(a, b), 0);
    // Read as a signed number this would be negative and sort before 0; references are compared
    // unsigned, so a, whose reference counts as 0, comes first.
    b.dataReference = 0x90000000u;  // unsigned
    EXPECT_EQ(MapObjectHandle::compare(a, b), -1);
    EXPECT_EQ(MapObjectHandle::compare(b, a), 1);
}

TEST_F(MapObjects, ObjectsComeFromBlocksAndTheIndexGrows) {
    std::vector<MapObject*> objects;
    for (std::uint32_t i = 0; i < 1500; ++i) objects.push_back(city(i * 16));  // one bucket at the start
    // Two blocks for 1500 objects: the objects are allocated in bulk, not one by one.
    EXPECT_EQ(registry.blockCount(), 2u);
    EXPECT_EQ(registry.objectCount(), 1500u);
    // The index may be filled to at most 15/16, so 1500 objects need at least 1600 buckets: 1600 *
    // 15 / 16 = 1500.
    EXPECT_GE(registry.bucketCount() * 15 / 16, 1500u);
    // Obtaining all of them again must give the same pointers. Growing the index may relink
    // objects but must not move them, since callers, parents and chains hold their addresses.
    for (std::uint32_t i = 0; i < 1500; ++i) ASSERT_EQ(city(i * 16), objects[i]);
    EXPECT_EQ(registry.objectCount(), 1500u);
}

TEST_F(MapObjects, RemovingFromASharedBucketKeepsTheOthers) {
    // One object id in 40 maps: all of them share a bucket at every size,
    // and the growth on the way relinks them.
    std::vector<MapObject*> objects;
    for (std::uint16_t map = 1; map <= 40; ++map) {
        objects.push_back(registry.obtainTopLevel(MapObject::kCity, map, 7, MapObject::kNoDataReference,
                                                  nullptr, nullptr, 1031, 0x0600, 0, false));
    }
    // Indexes 0, 20 and 39 are maps 1, 21 and 40: the first, a middle and the last object created,
    // so that unlinking is tried at different places in the bucket's list.
    for (std::size_t i : {std::size_t{0}, std::size_t{20}, std::size_t{39}}) registry.remove(objects[i]);
    registry.remove(objects[20]);  // twice: not in the index any more
    // 40 minus 3: the second removal of the same object does not lower the count again.
    EXPECT_EQ(registry.objectCount(), 37u);
    for (std::uint16_t map = 1; map <= 40; ++map) {
        MapObject* found =
            registry.find(nullptr, map, 7, MapObject::kNoDataReference, MapObject::kCity, false);
        const bool removed = map == 1 || map == 21 || map == 40;
        EXPECT_EQ(found, removed ? nullptr : objects[map - 1u]) << "map " << map;
    }
}

TEST_F(MapObjects, ARemovedObjectIsReusedAsAFreshOne) {
    ObjectMap map;
    MapObject* parent = city(1);
    MapObject* old =
        registry.obtain(parent, 1, 9, 5, nullptr, nullptr, 1031, 0x0600, 4, MapObject::kDistrict, true);
    // The map's tables are keyed by object address. After the removal this entry still hangs on
    // the address, which then belongs to another object.
    map.names[old] = {{1031, u"Altstadt"}};
    // Loads the details and the lines below set the match, so that every kind of leftover state is
    // there for the reuse to clear.
    old->ensureDetails();
    old->matchText = os::String(u"Alt");
    old->preferMatch = true;
    old->language = 1031;

    registry.remove(old);
    EXPECT_EQ(registry.find(parent, 1, 9, 5, MapObject::kDistrict, true), nullptr);
    MapObject* fresh = city(2);
    // The checks below say something only if the same memory is handed out again, hence an
    // assertion that ends the test. From here on, the old pointer means city 2.
    ASSERT_EQ(fresh, old);  // last in, first out
    EXPECT_FALSE(fresh->details.has_value());
    EXPECT_TRUE(fresh->matchText.isEmpty());
    EXPECT_FALSE(fresh->preferMatch);
    EXPECT_FALSE(fresh->identityFlag);
    EXPECT_EQ(fresh->parent, nullptr);
    EXPECT_EQ(fresh->language, MapObject::kNoLanguage);
    // A fresh object is a chain of its own, with itself as head; a stale head would tie it to an
    // unrelated chain.
    EXPECT_EQ(fresh->chainHead, fresh);
    EXPECT_EQ(registry.find(nullptr, 1, 2, 0, MapObject::kCity, false), fresh);
}

TEST_F(MapObjects, TheLastReleaseFreesEverything) {
    // Two holders share the registry, and only the second release empties it. Pointers such as a
    // are no longer valid after that.
    registry.addRef();
    registry.addRef();
    MapObject* a = city(1);
    registry.release();
    EXPECT_EQ(registry.find(nullptr, 1, 1, 0, MapObject::kCity, false), a);  // still held
    registry.release();
    EXPECT_EQ(registry.holderCount(), 0);
    EXPECT_EQ(registry.objectCount(), 0u);
    EXPECT_EQ(registry.blockCount(), 0u);
    EXPECT_EQ(registry.find(nullptr, 1, 1, 0, MapObject::kCity, false), nullptr);
    // The registry can be used again right after it was freed, and obtaining does not require a
    // holder.
    MapObject* again = city(1);
    EXPECT_EQ(registry.objectCount(), 1u);
    EXPECT_EQ(again->nameLanguage, 1033);

    // Cleared as a pool, the registry forgets its index as well.
    MapObjectPool& pool = registry;
    // The call goes through the pool type on purpose: it must reach the registry's clearing as
    // well, or the index would go on pointing into freed blocks and the lookup below would read
    // them.
    pool.clear();
    EXPECT_EQ(registry.objectCount(), 0u);
    EXPECT_EQ(registry.blockCount(), 0u);
    EXPECT_EQ(registry.find(nullptr, 1, 1, 0, MapObject::kCity, false), nullptr);
}

TEST_F(MapObjects, AnUnmatchedReleaseLeavesNoDebtForTheNextHolders) {
    // A release with no holder stays at 0. If it went to -1, the two holders below would count as
    // 1, and the first of their releases would free the objects the second still uses.
    registry.release();
    EXPECT_EQ(registry.holderCount(), 0);
    registry.addRef();
    registry.addRef();
    MapObject* a = city(1);
    registry.release();  // one holder is left
    EXPECT_EQ(registry.holderCount(), 1);
    EXPECT_EQ(registry.find(nullptr, 1, 1, 0, MapObject::kCity, false), a);
    registry.release();
    EXPECT_EQ(registry.objectCount(), 0u);
}

TEST_F(MapObjects, ClearMatchesResetsEveryObjectsMatch) {
    MapObject* a = city(1);
    MapObject* b = city(2);
    // Every match field gets a value other than its default, so a field the reset forgets shows
    // up.
    for (MapObject* o : {a, b}) {
        o->matchText = os::String(u"Ber");
        o->matchStart = 2;
        o->matchLanguage = 1031;
        o->matchRank = 9;
        o->preferMatch = true;
        o->delivered = true;
    }
    registry.clearMatches();
    for (MapObject* o : {a, b}) {
        EXPECT_TRUE(o->matchText.isEmpty());
        EXPECT_EQ(o->matchStart, 0);
        // 0xFFFF means no language; 0 would be an ordinary value.
        EXPECT_EQ(o->matchLanguage, 0xFFFF);
        EXPECT_EQ(o->matchRank, 0u);
        EXPECT_FALSE(o->preferMatch);
        EXPECT_FALSE(o->delivered);
    }
}

// --- geometry ---

TEST(MapObjectGeometry, SetGeometryFillsWhatIsMissing) {
    struct Case {
        const char* what;
        // setGeometry takes pointers, and null means "not given". These flags pick between null
        // and the value, so a row can tell a missing position from one at 0, 0.
        bool withPosition;
        os::Point position;
        bool withBounds;
        os::Rect bounds;
        os::Point expectedPosition;
        os::Rect expectedBounds;
        bool geometrySet;
    };
    // The plain center is the mean, (10+30)/2 = 20 and (10+50)/2 = 30. In the meridian row the
    // left edge is greater than the right and a plain mean would give 0; with 0x80000000 added to
    // the right edge it is 0x41000000, and the mean is 0x40000000. Halves go toward zero: -3/2
    // gives -1 and -1/2 gives 0, where a shift would give -2 and -1. All-zero bounds count as
    // missing and shrink to the position.
    const Case cases[] = {
        {"center of the bounds", false, {}, true, {10, 10, 30, 50}, {20, 30}, {10, 10, 30, 50}, true},
        {"bounds across the meridian",
         false,
         {},
         true,
         {0x3F000000, 0, -0x3F000000, 10},
         {0x40000000, 5},
         {0x3F000000, 0, -0x3F000000, 10},
         true},
        {"halves round toward zero", false, {}, true, {-3, -3, 0, 2}, {-1, 0}, {-3, -3, 0, 2}, true},
        {"point bounds from a position", true, {5, 5}, true, {0, 0, 0, 0}, {5, 5}, {5, 5, 5, 5}, true},
        {"a position alone", true, {7, 8}, false, {}, {7, 8}, {7, 8, 7, 8}, true},
        {"a given position is kept", true, {1, 2}, true, {10, 10, 30, 50}, {1, 2}, {10, 10, 30, 50}, true},
        {"nothing given", false, {}, false, {}, {0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        MapObject o;
        o.setGeometry(c.withPosition ? &c.position : nullptr, c.withBounds ? &c.bounds : nullptr);
        EXPECT_EQ(o.position, c.expectedPosition) << c.what;
        EXPECT_EQ(o.bounds, c.expectedBounds) << c.what;
        EXPECT_EQ((o.flags & MapObject::kGeometrySet) != 0, c.geometrySet) << c.what;
    }
}

TEST_F(MapObjects, ChainGeometryUnitesBoundsAndTakesTheMostDetailedPosition) {
    const os::Rect b1(0, 0, 10, 10);
    const os::Rect b2(20, 5, 30, 40);
    const os::Point p1{5, 5};
    const os::Point p2{25, 20};
    // The details 3, 8, 18 and 9 decide whose position is taken. The object with 18 has no
    // geometry and must be passed over, although its detail is the highest.
    MapObject* a = registry.obtain(nullptr, 1, 1, 0, &p1, &b1, 1033, 1103, 3, 3, false);
    MapObject* b = registry.obtain(nullptr, 2, 1, 0, &p2, &b2, 1033, 1103, 8, 3, false);
    MapObject* c =
        registry.obtain(nullptr, 3, 1, 0, nullptr, nullptr, 1033, 1103, 18, 3, false);  // never set
    const os::Point p4{-5, -5};
    const os::Rect zero(0, 0, 0, 0);
    MapObject* d =
        registry.obtain(nullptr, 4, 1, 0, &p4, &zero, 1033, 1103, 9, 3, false);  // point bounds: counts
    a->linkParts(b);
    a->linkParts(c);

    os::Point position;
    os::Rect bounds;
    // The question goes to a part without geometry at the end of the chain and is answered for the
    // whole chain: the position of detail 8, and bounds that span b1 and b2.
    EXPECT_TRUE(c->getPositionAndBounds(position, bounds, true));
    EXPECT_EQ(position, p2);
    EXPECT_EQ(bounds, os::Rect(0, 0, 30, 40));
    // With the last argument false only the object itself counts, and this one has nothing.
    EXPECT_FALSE(c->getPositionAndBounds(position, bounds, false));

    // Detail 9 now beats 8. The all-zero bounds became the point -5, -5, which stretches the union
    // to the upper left.
    a->linkParts(d);
    EXPECT_TRUE(a->getPositionAndBounds(position, bounds, true));
    EXPECT_EQ(position, p4);
    EXPECT_EQ(bounds, os::Rect(-5, -5, 30, 40));
    EXPECT_TRUE(a->getPositionAndBounds(position, bounds, false));
    EXPECT_EQ(position, p1);
    EXPECT_EQ(bounds, b1);
}

TEST_F(MapObjects, ChainGeometryWithoutUsableMembersFindsNoPosition) {
    MapObject* a = city(1);
    // Both outputs start with other values to show that they are reset even when the call fails.
    os::Point position{9, 9};
    os::Rect bounds(1, 1, 2, 2);
    EXPECT_FALSE(a->getPositionAndBounds(position, bounds, true));
    EXPECT_EQ(position, os::Point{});
    EXPECT_EQ(bounds, os::Rect(0, 0, 0, 0));
}

class HalvingLevels : public ScaleLevels {
public:
    // Halving makes the level easy to trace back to one member's scale: 14 gives 7, 10 would give
    // 5, and 6 gives 3.
    std::int32_t scaleLevelOf(std::int32_t scaleValue) const override { return scaleValue / 2; }
};

TEST_F(MapObjects, LabelPointsComeFromTheFirstCompleteChainMember) {
    ObjectMap map;
    HalvingLevels levels;
    // Only the address is installed and the object is local, so it has to be taken out again
    // before the test ends.
    ScaleLevels::install(&levels);
    MapObject* a = city(1, 1);
    MapObject* b = city(1, 2);
    MapObject* c = city(1, 3);
    a->linkParts(b);
    a->linkParts(c);
    // A label point with a zero coordinate is incomplete. a lacks x and b lacks y, so only c
    // qualifies, and the level must come from c too: 14 / 2 = 7, not 5 from a.
    map.labels[a] = {0, 40};
    map.scales[a] = 10;
    map.labels[b] = {30, 0};
    map.labels[c] = {33, 44};
    map.scales[c] = 14;

    os::Point point;
    std::int32_t level = -1;
    EXPECT_TRUE(a->getLabelPoint(point, level));
    EXPECT_EQ(point, (os::Point{33, 44}));
    EXPECT_EQ(level, 7);

    EXPECT_TRUE(c->getLabelPoint(point, level));  // its own is complete
    EXPECT_EQ(point, (os::Point{33, 44}));

    EXPECT_TRUE(b->getLabelPoint(point, level));
    EXPECT_EQ(point, (os::Point{33, 44}));

    MapObject* alone = city(2);
    map.labels[alone] = {12, 0};
    map.scales[alone] = 6;
    // Without a complete member the answer is false, yet the outputs still carry the object's own
    // partial point and level. Callers have to go by the return value.
    EXPECT_FALSE(alone->getLabelPoint(point, level));
    EXPECT_EQ(point, (os::Point{12, 0}));
    EXPECT_EQ(level, 3);
    // Takes the local levels out while they still exist, so that no later test reaches them
    // through the installed pointer.
    ScaleLevels::install(nullptr);
}

// --- names ---

TEST_F(MapObjects, NamesAlongTheChainWithFallbacks) {
    ObjectMap map;
    MapObject* country = city(100);
    // Set before the children are obtained, because their kind is derived from the parent's level
    // at that moment.
    country->kind = MapObject::kCountry;
    MapObject* a = city(1, 1, country);
    MapObject* b = city(1, 2, country);
    a->linkParts(b);
    map.names[a] = {{1031, u""}, {1049, u"Kyiv-ru"}};
    map.names[b] = {{1031, u"Kiew"}, {1058, u"Kyiv-uk"}};
    map.languages[country] = 1058;

    EXPECT_EQ(text(a->nameInLanguage(1031)), u"Kiew");  // a's text is empty, b has one
    // nameInLanguage searches the chain for that one language and has no fallback;
    // getLocalizedName adds the fallbacks on top.
    EXPECT_EQ(&a->nameInLanguage(1040), &os::String::emptyString());
    EXPECT_EQ(text(a->getLocalizedName(1049)), u"Kyiv-ru");
    // No 1040 and no 1033 anywhere: the object's own language.
    EXPECT_EQ(text(a->getLocalizedName(1040)), u"Kyiv-uk");
    EXPECT_EQ(map.languageQueries, 1);
    EXPECT_EQ(text(b->getLocalizedName(1040)), u"Kyiv-uk");
    EXPECT_EQ(map.languageQueries, 1);  // cached in the topmost ancestor
    EXPECT_EQ(country->language, 1058);

    // The object has already loaded its names, so changing the table is not enough. Both the
    // details and the loaded flag are dropped below to force a new load.
    map.names[b].push_back({1033, u"Kyiv"});
    b->details.reset();
    b->flags &= static_cast<std::uint8_t>(~MapObject::kDetailsLoaded);
    // 1033 is now present and is tried before the object's own language 1058: the order is asked
    // language, then 1033, then own language, each along the whole chain.
    EXPECT_EQ(text(a->getLocalizedName(1040)), u"Kyiv");
}

TEST_F(MapObjects, DetailsAreLoadedUntilLoadedAndCompleted) {
    ObjectMap map;
    MapObject* a = city(1);
    map.names[a] = {{1033, u"Paris"}};
    ASSERT_NE(a->ensureDetails(), nullptr);
    a->ensureDetails();
    EXPECT_EQ(map.detailLoads, 1);
    // Loaded details alone do not stop a new load; the names must be marked complete as well.
    // Clearing just this flag makes the map be asked a second time.
    a->flags &= static_cast<std::uint8_t>(~MapObject::kNamesCompleted);
    a->ensureDetails();
    EXPECT_EQ(map.detailLoads, 2);

    // Without a current map there is nowhere to load names from: the details are null, the object
    // counts as unnamed and its display name is empty.
    Map::setCurrentMap(nullptr);
    MapObject* b = city(2);
    EXPECT_EQ(b->ensureDetails(), nullptr);
    EXPECT_TRUE(b->isUnnamed());
    EXPECT_TRUE(b->displayName().isEmpty());
    // Puts the test's map back in place as the current one, as it was before the null.
    Map::setCurrentMap(&map);
}

TEST_F(MapObjects, LanguageComesFromTheTopmostAncestorOfTheChainHead) {
    ObjectMap map;
    MapObject* country = registry.obtainTopLevel(0, 1, 1, 0, nullptr, nullptr, 1033, 1103, 0, false);
    MapObject* region = registry.obtain(country, 1, 2, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    MapObject* town = registry.obtain(region, 1, 3, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    MapObject* loose = registry.obtainTopLevel(3, 2, 3, 0, nullptr, nullptr, 1033, 1103, 0, false);
    map.languages[country] = 1031;
    map.languages[loose] = 1036;
    // The walk goes town, region, country, and only the country is asked. The answer is kept
    // there, so the region's question below needs no second query.
    EXPECT_EQ(town->getLanguage(), 1031);
    EXPECT_EQ(region->getLanguage(), 1031);
    EXPECT_EQ(map.languageQueries, 1);
    EXPECT_EQ(loose->getLanguage(), 1036);  // no parent: its own
    // Linked behind the town, the loose object speaks with its head's parents.
    town->linkParts(loose);
    EXPECT_EQ(loose->getLanguage(), 1031);
}

TEST_F(MapObjects, DisplayNameAndUnnamedObjects) {
    ObjectMap map;
    MapObject* a = city(1);
    // The German name carries a control code after the M. Comparisons with a match have to see
    // past it, while the displayed name keeps it.
    map.names[a] = {{1031, u"M\x1e\x75nchen"}, {1033, u"Munich"}};
    a->nameLanguage = 1033;
    EXPECT_EQ(text(a->displayName()), u"Munich");
    a->nameLanguage = 0xFFFF;
    // Without a name language the first entry is shown, not the 1033 one.
    EXPECT_EQ(text(a->displayName()), u"M\x1e\x75nchen");

    struct Case {
        const char* what;
        bool prefer;
        const char16_t* match;
        std::u16string expected;
    };
    const Case cases[] = {
        {"match not preferred", false, u"Other", u"M\x1e\x75nchen"},
        {"name begins with the match, codes removed", true, u"m unch", u"M\x1e\x75nchen"},
        {"match differs", true, u"Monaco di Baviera", u"Monaco di Baviera"},
        {"match longer than the name", true, u"M unchenxx", u"M unchenxx"},
        {"empty match", true, u"", u"M\x1e\x75nchen"},
    };
    // A preferred match replaces the name only when it tells the reader something else. If the
    // name already begins with it, ignoring case and codes, the full name is shown; an empty match
    // is ignored too.
    for (const Case& c : cases) {
        a->preferMatch = c.prefer;
        a->matchText = os::String(c.match);
        EXPECT_EQ(text(a->displayName()), c.expected) << c.what;
    }

    // The loop leaves match state behind, which would otherwise take part in the unnamed checks
    // below.
    a->resetMatch();
    EXPECT_FALSE(a->isUnnamed());
    EXPECT_FALSE(a->isMatchUnnamed());
    MapObject* nameless = city(2);  // the map gives the placeholder
    EXPECT_TRUE(nameless->isUnnamed());
    EXPECT_TRUE(nameless->isMatchUnnamed());
    nameless->matchText = os::String(u"Found");
    // A match text, if there is one, decides in place of the name; only the placeholder itself as
    // the match text still counts as unnamed.
    EXPECT_FALSE(nameless->isMatchUnnamed());
    nameless->matchText = MapObject::placeholderName();
    EXPECT_TRUE(nameless->isMatchUnnamed());
    MapObject* empty = city(3);
    map.names[empty] = {{1033, u""}, {1031, u"Leer"}};
    // The 1031 text does not help: the empty 1033 entry is both the first one and the one in the
    // object's name language.
    EXPECT_TRUE(empty->isUnnamed());
}

// --- owners, sub-data and chains ---

TEST_F(MapObjects, OwnersAreAskedOnceAndSubAreasBelongToTheirParent) {
    ObjectMap map;
    MapObject* country = registry.obtainTopLevel(0, 1, 1, 0, nullptr, nullptr, 1033, 1103, 0, false);
    MapObject* town = registry.obtain(country, 1, 2, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    MapObject* area =
        registry.obtain(town, 1, 3, 0, nullptr, nullptr, 1033, 1103, 0, MapObject::kSubArea, false);
    map.owners[town] = country;
    EXPECT_EQ(town->getOwner(false), country);
    EXPECT_EQ(town->getOwner(true), country);
    // One query serves both calls; the owner is kept in the object after the first.
    EXPECT_EQ(map.ownerQueries, 1);
    // A sub-area is answered from its parent and the country has no owner, both without asking the
    // map, so the query count stays at 1.
    EXPECT_EQ(area->getOwner(false), town);
    EXPECT_EQ(country->getOwner(false), nullptr);
    EXPECT_EQ(map.ownerQueries, 1);

    // A failing map leaves the cache empty and the exception passes.
    MapObject* other = city(9);
    map.throwOnOwner = true;
    EXPECT_THROW(other->getOwner(false), os::IOException);
    // Nothing half-finished is cached, so a later call can ask the map again.
    EXPECT_EQ(other->owner, nullptr);
}

TEST_F(MapObjects, AStreetAcrossTwoOwnersAnswersTheOwnerOfItsOwner) {
    ObjectMap map;
    MapObject* town = city(1);
    MapObject* north = registry.obtain(town, 1, 2, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    MapObject* south = registry.obtain(town, 1, 3, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    map.names[north] = {{1033, u"North"}};
    map.names[south] = {{1033, u"South"}};
    map.owners[north] = town;
    map.owners[south] = town;
    MapObject* partA = street(10, north);
    MapObject* partB = street(11, south);
    map.owners[partA] = north;
    map.owners[partB] = south;
    EXPECT_EQ(partA->getOwner(true), north);  // alone: its owner
    // Once linked, the street has parts under north and south. Neither district is right for all
    // of it, so the call with true climbs one step to town, while the call with false still gives
    // the part's own owner.
    partA->linkParts(partB);
    EXPECT_EQ(partA->getOwner(false), north);
    EXPECT_EQ(partA->getOwner(true), town);
    EXPECT_EQ(partB->getOwner(true), town);

    // Parts whose owners are the same district (by name and owners) keep it.
    MapObject* northAgain = registry.obtain(town, 2, 2, 0, nullptr, nullptr, 1033, 1103, 0, 7, false);
    map.names[northAgain] = {{1033, u"NORTH"}};
    map.owners[northAgain] = town;
    // north and northAgain are separate objects on different maps, but they agree in name apart
    // from case and have the same owner. They count as one district, so there is no reason to
    // climb to town.
    MapObject* partC = street(12, north);
    MapObject* partD = street(13, northAgain, 2);
    map.owners[partC] = north;
    map.owners[partD] = northAgain;
    partC->linkParts(partD);
    EXPECT_EQ(partC->getOwner(true), north);
    // Street kinds only: a district with a chain keeps its plain owner.
    north->linkParts(south);
    EXPECT_EQ(north->getOwner(true), town);
}

TEST_F(MapObjects, SubDataOfOtherKindsIsTheStoredState) {
    ObjectMap map;
    MapObject* withData = registry.obtain(nullptr, 1, 1, 500, nullptr, nullptr, 1033, 1103, 0, 3, false);
    MapObject* without = city(2);
    EXPECT_TRUE(withData->hasSubData(0));
    EXPECT_FALSE(without->hasSubData(0));
    MapObject* area =
        registry.obtain(withData, 1, 3, 0, nullptr, nullptr, 1033, 1103, 0, MapObject::kSubArea, false);
    // The object has a data reference of its own and still answers false, because its parent is a
    // sub-area.
    MapObject* inArea =
        registry.obtain(area, 1, 4, 600, nullptr, nullptr, 1033, 1103, 0, MapObject::kDistrict, false);
    EXPECT_FALSE(inArea->hasSubData(0));
    // For kinds other than streets the stored state is final and the map is not asked.
    EXPECT_EQ(map.subDataQueries, 0);
}

TEST_F(MapObjects, StreetSubDataIsAskedPerQueryAndCachedInTheHead) {
    ObjectMap map;
    MapObject* town = city(1);
    MapObject* a = street(10, town);
    MapObject* b = street(11, town);
    a->linkParts(b);
    map.subData[{b, 0}] = true;  // buildings only in the second part

    // The parts are asked in chain order until one says yes. The answer is stored in the head, so
    // asking through b afterwards costs nothing.
    EXPECT_TRUE(a->hasSubData(0));
    EXPECT_EQ(map.subDataQueries, 2);  // a, then b
    EXPECT_TRUE(b->hasSubData(0));
    EXPECT_EQ(map.subDataQueries, 2);  // cached in the head
    EXPECT_EQ(a->subDataState(), MapObject::kSubDataPresent);

    // The head keeps the answer to one query at a time, and kSubDataQuery records which. Query 1
    // asks both parts again and overwrites the answer to query 0.
    EXPECT_FALSE(a->hasSubData(1));  // the other query is asked again
    EXPECT_EQ(map.subDataQueries, 4);
    EXPECT_EQ(a->subDataState(), MapObject::kSubDataNone);
    EXPECT_NE(a->flags & MapObject::kSubDataQuery, 0);
    EXPECT_FALSE(b->hasSubData(1));
    EXPECT_EQ(map.subDataQueries, 4);
    EXPECT_TRUE(a->hasSubData(0));
    // Going back to query 0 finds the answer to query 1 in the head and asks both parts anew: 2 +
    // 2 + 2 = 6.
    EXPECT_EQ(map.subDataQueries, 6);
}

TEST_F(MapObjects, StreetSubDataOfAVeryLongChainIsAnsweredWithoutDeepCalls) {
    ObjectMap map;
    MapObject* town = city(1);
    // Long enough that a walk using one nested call per part would run out of stack.
    constexpr std::uint32_t kParts = 200000;
    MapObject* head = street(10, town);
    MapObject* last = head;
    // Joined by hand: linking one by one walks the chain each time.
    for (std::uint32_t i = 1; i < kParts; ++i) {
        MapObject* part = street(10 + i, town);
        // Joining by hand must keep both chain rules: nextPart runs through all parts in order,
        // and each part's chainHead points to the first.
        last->nextPart = part;
        part->chainHead = head;
        last = part;
    }
    // Only the last part has data, so the answer is found after exactly one query per part.
    map.subData[{last, 1}] = true;
    EXPECT_TRUE(head->hasSubData(1));
    EXPECT_EQ(map.subDataQueries, static_cast<int>(kParts));
    EXPECT_EQ(head->subDataState(), MapObject::kSubDataPresent);
    EXPECT_NE(head->flags & MapObject::kSubDataQuery, 0);
    EXPECT_TRUE(last->hasSubData(1));
    EXPECT_EQ(map.subDataQueries, static_cast<int>(kParts));
}

TEST_F(MapObjects, LinkingAppendsWholeChainsOnce) {
    ObjectMap map;
    MapObject* a = city(1, 1);
    MapObject* b = city(1, 2);
    MapObject* c = city(1, 3);
    MapObject* d = city(1, 4);
    a->linkParts(b);
    c->linkParts(d);
    // d is not the head of its chain. Appending d alone would leave c behind, so the link starts
    // from d's head and brings both.
    a->linkParts(d);  // d's whole chain, from its head c
    std::vector<MapObject*> order;
    for (MapObject* m = a; m; m = m->nextPart) order.push_back(m);
    EXPECT_EQ(order, (std::vector<MapObject*>{a, b, c, d}));
    for (MapObject* m : order) EXPECT_EQ(m->chainHead, a);
    // Both are already in one chain; linking again would close the list into a loop. A null
    // argument changes nothing either.
    b->linkParts(c);  // one chain already
    a->linkParts(nullptr);
    EXPECT_EQ(d->nextPart, nullptr);
    EXPECT_EQ(c->nextPart, d);
}

TEST_F(MapObjects, LinkingCarriesSubDataAndTheAmbiguousMark) {
    ObjectMap map;
    MapObject* town = city(1, 1);
    MapObject* withData = registry.obtain(nullptr, 2, 1, 70, nullptr, nullptr, 1033, 1103, 0, 3, false);
    town->linkParts(withData);
    // The head had reference 0 and so no data; it takes over the present state of the part it
    // gains, because the head speaks for the chain.
    EXPECT_EQ(town->subDataState(), MapObject::kSubDataPresent);

    MapObject* s1 = street(5, town);
    MapObject* s2 = street(6, town);
    // The mark sits on the part being appended, so finding it on s1 shows that linking passes it
    // on to the head.
    s2->flags |= MapObject::kAmbiguousName;
    s1->linkParts(s2);
    EXPECT_NE(s1->flags & MapObject::kAmbiguousName, 0);
    EXPECT_EQ(map.subDataQueries, 0);  // streets do not ask
}

TEST_F(MapObjects, SetNameLanguageMovesTheObjectToTheFront) {
    struct Case {
        const char* what;
        int chosen;
        std::vector<int> expected;
    };
    // The chosen part trades places with the head and the others stay put: choosing 2 turns 0, 1,
    // 2, 3 into 2, 1, 0, 3. The direct neighbour is a case of its own because the head's next
    // pointer leads to the chosen part itself.
    const Case cases[] = {
        {"the head stays", 0, {0, 1, 2, 3}},
        {"next to the head: exchange", 1, {1, 0, 2, 3}},
        {"further on: swap places", 2, {2, 1, 0, 3}},
        {"the last", 3, {3, 1, 2, 0}},
    };
    std::uint32_t id = 0;
    for (const Case& c : cases) {
        std::vector<MapObject*> parts;
        id += 10;
        for (std::uint16_t n = 1; n <= 4; ++n) parts.push_back(city(id, n));
        for (int i = 1; i < 4; ++i) parts[0]->linkParts(parts[static_cast<std::size_t>(i)]);
        // The mark belongs to whoever leads the chain, so it has to move to the new head along
        // with the position.
        parts[0]->delivered = true;

        MapObject* chosen = parts[static_cast<std::size_t>(c.chosen)];
        chosen->setNameLanguage(1049);
        EXPECT_EQ(chosen->nameLanguage, 1049) << c.what;
        EXPECT_TRUE(chosen->delivered) << c.what;
        std::vector<int> order;
        for (MapObject* m = chosen->chainHead; m; m = m->nextPart) {
            // The parts were created with map numbers 1 to 4, so map number minus 1 gives back the
            // index in the original order.
            order.push_back(static_cast<int>(m->mapNumber) - 1);
            EXPECT_EQ(m->chainHead, chosen) << c.what;
        }
        EXPECT_EQ(order, c.expected) << c.what;
    }
}

TEST_F(MapObjects, SameObjectNeedsEqualNamesAndTheSameOwners) {
    ObjectMap map;
    MapObject* region1 = city(1, 1);
    MapObject* region2 = city(1, 2);
    map.names[region1] = {{1031, u"Bayern"}};
    map.names[region2] = {{1031, u"Bayern"}, {1033, u"Bavaria"}};
    MapObject* a = city(2, 1);
    MapObject* b = city(2, 2);
    map.names[a] = {{1033, u"Munich"}, {1031, u"M\u00fcnchen"}};
    map.names[b] = {{1031, u"M\u00dcNCHEN"}};
    map.owners[a] = region1;
    map.owners[b] = region2;

    // The names have 1031 in common and agree apart from case, and the owners are both Bayern. A
    // positive answer changes the objects: the two regions are joined into one chain and b's owner
    // becomes region1, its head.
    EXPECT_TRUE(MapObject::sameObject(a, b));
    EXPECT_EQ(a->owner, region1);
    EXPECT_EQ(b->owner, region1);
    EXPECT_EQ(region2->chainHead, region1);

    MapObject* c = city(3, 3);
    map.names[c] = {{1033, u"Munich"}};  // no owner while a has one
    // Equal names are not enough if one object has an owner and the other has none.
    EXPECT_FALSE(MapObject::sameObject(a, c));
    MapObject* d = city(4, 3);
    map.names[d] = {{1049, u"Myunkhen"}};  // no common language
    EXPECT_FALSE(MapObject::sameObject(a, d));
    MapObject* e = city(5, 3);
    map.names[e] = {{1031, u"Augsburg"}};
    map.owners[e] = region1;
    EXPECT_FALSE(MapObject::sameObject(a, e));
    EXPECT_FALSE(MapObject::sameObject(a, nullptr));
    EXPECT_TRUE(MapObject::sameObject(a, a));
    // Placeholders count as equal names; neither has an owner.
    EXPECT_TRUE(MapObject::sameObject(city(6, 1), city(6, 2)));
}

// --- name order, joining and address lines ---

// Country "Land", region "Bayern", city "Town" with the districts "North"
// and "South"; every owner is the parent and the country speaks 1033.
TEST_F(MapObjects, SameObjectWithinOneChainOnAMapThatReloadsNames) {
    ObjectMap map;
    // Each use of the names now loads them again, also while an object is being compared with
    // itself or with its own chain.
    map.namesNeverComplete = true;
    MapObject* a = city(1);
    MapObject* b = city(2);
    // No common language: the walk reaches b against itself.
    map.names[a] = {{1031, u"Koeln"}};
    map.names[b] = {{1049, u"Kyoln"}};
    a->linkParts(b);
    EXPECT_TRUE(MapObject::sameObject(a, b));
    EXPECT_TRUE(MapObject::sameObject(b, a));
    EXPECT_GT(map.detailLoads, 2);  // the names were really reloaded
}

class Addresses : public MapObjects {
protected:
    ObjectMap map;
    MapObject* land = nullptr;
    MapObject* bayern = nullptr;
    MapObject* town = nullptr;
    MapObject* north = nullptr;
    MapObject* south = nullptr;

    // The base set-up must come first: it empties the registry and would otherwise take the places
    // made here with it.
    void SetUp() override {
        MapObjects::SetUp();
        land = place(nullptr, 1, u"Land");
        bayern = place(land, 2, u"Bayern");
        town = place(bayern, 3, u"Town");
        // Counting down from the country gives this object a level above city. The kind is set
        // before the districts are placed, since theirs is derived from it.
        town->kind = MapObject::kCity;
        north = place(town, 4, u"North");
        south = place(town, 5, u"South");
        map.languages[land] = 1033;
    }

    // The parent is also entered as the owner, which tests may overwrite afterwards. Without a
    // parent the map has no owner for the object.
    MapObject* place(MapObject* parent, std::uint32_t id, const char16_t* name, std::uint8_t kind = 7,
                     std::uint16_t mapNumber = 1) {
        MapObject* o =
            registry.obtain(parent, mapNumber, id, 0, nullptr, nullptr, 1033, 1103, 0, kind, false);
        map.names[o] = {{1033, name}};
        if (parent) map.owners[o] = parent;
        return o;
    }
};

TEST_F(Addresses, SameObjectJoinsTheOwnersOfObjectsFromTwoMaps) {
    // Map 2 gets its own town, region and country, with names that differ only in case and with no
    // parents, so the match has to come from names and owners.
    MapObject* town2 = place(nullptr, 3, u"TOWN", MapObject::kCity, 2);
    map.owners[town2] = place(nullptr, 2, u"bayern", MapObject::kRegion, 2);
    map.owners[map.owners[town2]] = place(nullptr, 1, u"Land", MapObject::kCountry, 2);
    MapObject* street1 = place(town, 10, u"Main St", MapObject::kStreet);
    MapObject* street2 = place(town2, 10, u"Main St", MapObject::kStreet, 2);
    ASSERT_TRUE(MapObject::sameObject(street1, street2));
    EXPECT_EQ(street1->owner, town);
    EXPECT_EQ(street2->owner, town);
    EXPECT_EQ(town2->chainHead, town);
    // Joining climbs: the towns are linked, then the regions above them, each time with the object
    // of the first argument's side as head.
    EXPECT_EQ(map.owners[town2]->chainHead, bayern);

    // Owners that differ make different objects; nothing is joined.
    MapObject* street3 = place(north, 11, u"Main St", MapObject::kStreet);
    EXPECT_FALSE(MapObject::sameObject(street1, street3));
    EXPECT_EQ(north->chainHead, north);
}

TEST_F(Addresses, OwnersThatLoopEndTheWalks) {
    MapObject* a = place(nullptr, 20, u"Loop", MapObject::kCity);
    MapObject* b = place(nullptr, 21, u"Loop", MapObject::kCity, 2);
    // Each object owns the other, so a walk up the owners never reaches an end by itself and has
    // to notice that it is going round.
    map.owners[a] = b;
    map.owners[b] = a;
    map.languages[a] = 1033;
    EXPECT_FALSE(MapObject::sameObject(a, place(nullptr, 22, u"Loop", MapObject::kCity, 3)));
    EXPECT_EQ(text(a->composeAddress(1033, 0).text()), u"Loop");  // b has the same name
    // addressText lists only the owners and leaves out the object's own name; the one owner here
    // is called the same, so nothing remains.
    EXPECT_TRUE(a->addressText(1033, 0).isEmpty());
}

struct NameCase {
    const char* what;
    std::vector<std::pair<std::uint16_t, std::u16string>> namesA;
    std::uint16_t languageA;
    const char16_t* matchA;
    // The number of characters at the front of the match text that the comparison skips.
    std::uint16_t startA;
    std::uint16_t mapA;
    std::vector<std::pair<std::uint16_t, std::u16string>> namesB;
    std::uint16_t languageB;
    const char16_t* matchB;
    std::uint16_t startB;
    std::uint16_t mapB;
    int expected;
};

TEST_F(Addresses, CompareByNameTable) {
    // Match texts are compared first when both objects have one in the same language. "xxBer" from
    // 2 equals "ber", and "B" from 9 is empty and sorts before "B". If the matches tie, objects of
    // one map go on to their own names, so Zed after Abe gives 1, while objects of different maps
    // stay equal. Without usable matches, a's name language is tried, then b's, then the name
    // lists, and in the end each object's own name.
    const NameCase cases[] = {
        {"both unnamed", {}, 1033, u"", 0, 1, {}, 1033, u"", 0, 2, 0},
        {"unnamed first", {}, 1033, u"", 0, 1, {{1033, u"A"}}, 1033, u"", 0, 2, -1},
        {"unnamed first, reversed", {{1033, u"A"}}, 1033, u"", 0, 1, {}, 1033, u"", 0, 2, 1},
        {"a's name language", {{1031, u"aachen"}}, 1031, u"", 0, 1, {{1031, u"Bonn"}}, 1033, u"", 0, 2, -1},
        {"b's name language",
         {{1031, u"Z"}, {1033, u"b"}},
         1031,
         u"",
         0,
         1,
         {{1033, u"A"}},
         1033,
         u"",
         0,
         2,
         1},
        {"name lists", {{1036, u"Paris"}}, 0xFFFF, u"", 0, 1, {{1036, u"PARIS"}}, 0xFFFF, u"", 0, 2, 0},
        {"no common language: own names",
         {{1036, u"Zurich"}},
         1036,
         u"",
         0,
         1,
         {{1031, u"Aarau"}},
         1031,
         u"",
         0,
         2,
         1},
        {"matched texts decide",
         {{1033, u"Zed"}},
         1033,
         u"Ber",
         0,
         1,
         {{1033, u"Abe"}},
         1033,
         u"Bon",
         0,
         2,
         -1},
        {"match starts", {{1033, u"Zed"}}, 1033, u"xxBer", 2, 1, {{1033, u"Abe"}}, 1033, u"ber", 0, 2, 0},
        {"start past the end", {{1033, u"Zed"}}, 1033, u"B", 9, 1, {{1033, u"Abe"}}, 1033, u"B", 0, 2, -1},
        {"equal match, same map",
         {{1033, u"Zed"}},
         1033,
         u"Ber",
         0,
         1,
         {{1033, u"Abe"}},
         1033,
         u"ber",
         0,
         1,
         1},
        {"matches in different languages: own names",
         {{1033, u"Abe"}},
         1033,
         u"Zz",
         0,
         1,
         {{1031, u"Zed"}},
         1031,
         u"Aa",
         0,
         2,
         -1},
    };
    std::uint32_t id = 1000;
    for (const NameCase& c : cases) {
        // Fresh ids in each row keep names and details loaded for one row out of the next.
        MapObject* a =
            registry.obtain(nullptr, c.mapA, ++id, 0, nullptr, nullptr, c.languageA, 1103, 0, 3, false);
        MapObject* b =
            registry.obtain(nullptr, c.mapB, ++id, 0, nullptr, nullptr, c.languageB, 1103, 0, 3, false);
        map.names[a] = c.namesA;
        map.names[b] = c.namesB;
        a->matchText = os::String(c.matchA);
        a->matchStart = c.startA;
        b->matchText = os::String(c.matchB);
        b->matchStart = c.startB;
        EXPECT_EQ(MapObject::compareByName(a, b), c.expected) << c.what;
    }
    // Parts of one chain are one object, so the names North and South are not compared at all.
    north->linkParts(south);
    EXPECT_EQ(MapObject::compareByName(north, south), 0);  // one chain
}

TEST_F(Addresses, CompareAndLinkJoinsEqualObjectsAndTheirOwners) {
    MapObject* town2 = place(nullptr, 3, u"Town", MapObject::kCity, 2);
    MapObject* bayern2 = place(nullptr, 2, u"Bayern", MapObject::kRegion, 2);
    map.owners[town2] = bayern2;
    map.owners[bayern2] = place(nullptr, 1, u"Land", MapObject::kCountry, 2);
    // A result of 0 is more than an answer: it links the two towns and, above them, their regions,
    // and moves town2's owner to the joined head.
    EXPECT_EQ(MapObject::compareAndLink(town, town2), 0);
    EXPECT_EQ(town2->chainHead, town);
    EXPECT_EQ(bayern2->chainHead, bayern);
    EXPECT_EQ(town2->owner, bayern);

    // Equal names under different owners: ordered by the owners, not joined.
    MapObject* high = place(north, 30, u"High St", MapObject::kStreet);
    MapObject* high2 = place(south, 31, u"High St", MapObject::kStreet);
    // The names tie, so the owners decide: North sorts before South. As the result is not 0, the
    // two streets stay separate.
    EXPECT_LT(MapObject::compareAndLink(high, high2), 0);
    EXPECT_EQ(high2->chainHead, high2);
    // Without an owner an object sorts first.
    MapObject* loose = place(nullptr, 32, u"High St", MapObject::kStreet);
    EXPECT_EQ(MapObject::compareAndLink(high, loose), 1);
    EXPECT_EQ(MapObject::compareAndLink(loose, high), -1);
    EXPECT_EQ(MapObject::compareAndLink(high, high), 0);
}

TEST_F(Addresses, SortingByNameReportsAFailedComparisonAfterwards) {
    MapObject* b = place(nullptr, 40, u"Bravo", MapObject::kCity);
    MapObject* a = place(nullptr, 41, u"alpha", MapObject::kCity);
    MapObject* c = place(nullptr, 42, u"Charlie", MapObject::kCity);
    // A name of blanks counts as no name, which puts the object at the front of the sorted list.
    MapObject* unnamed = place(nullptr, 43, u"   ", MapObject::kCity);
    std::vector<MapObject*> objects{c, b, unnamed, a};
    sortMapObjectsByName(objects);
    EXPECT_EQ(objects, (std::vector<MapObject*>{unnamed, a, b, c}));

    MapObject* broken = registry.obtain(nullptr, 1, 44, 0, nullptr, nullptr, 1033, 1103, 0, 3, false);
    // The value picks the kind of failure: false raises a plain os::Exception, true an
    // os::IOException.
    map.failingDetails[broken] = false;
    objects = {c, broken, b, a};
    // A plain failure does not break off the sort; it is thrown again once the vector is in order.
    // The I/O handler stands first so that the general one below cannot hide such an error.
    try {
        sortMapObjectsByName(objects);
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException&) {
        ADD_FAILURE() << "an I/O exception";
    } catch (const os::Exception& e) {
        EXPECT_EQ(std::u16string(e.message()), u"names unreadable");
    }
    // The size is checked first because the permutation check below takes no end for its second
    // range and relies on equal lengths.
    EXPECT_EQ(objects.size(), 4u);
    EXPECT_TRUE(std::is_permutation(objects.begin(), objects.end(),
                                    std::vector<MapObject*>{a, b, c, broken}.begin()));

    map.failingDetails[broken] = true;
    objects = {c, broken, b, a};
    EXPECT_THROW(sortMapObjectsByName(objects), os::IOException);
}

// Names in an order unlike the objects' addresses, for sorts that fail at
// every point along the way.
std::vector<MapObject*> scrambledCities(MapObjectRegistry& registry, ObjectMap& map, std::uint32_t count) {
    std::vector<MapObject*> objects;
    for (std::uint32_t i = 0; i < count; ++i) {
        MapObject* o = registry.obtain(nullptr, 1, 300 + i, 0, nullptr, nullptr, 1033, 1103, 0, 3, false);
        // 7 and 24 have no common factor, so with a count of 24 each object gets a letter of its
        // own, in the order A, H, O, V, E and so on. The count must stay within the alphabet and
        // must not be a multiple of 7.
        const std::u16string name =
            u"City " + std::u16string(1, static_cast<char16_t>(u'A' + (i * 7) % count));
        map.names[o] = {{1033, name}};
        objects.push_back(o);
    }
    return objects;
}

TEST_F(Addresses, ASortFailingMidwayEndsInTheFallbackOrder) {
    // Names are loaded again for each comparison, so a limit on loads turns into a point inside
    // the sort. Otherwise all loading would be over early.
    map.namesNeverComplete = true;
    const std::vector<MapObject*> original = scrambledCities(registry, map, 24);
    // Moves the failure one load further each round until the sort gets through before it happens.
    for (int failAt = 1; failAt < 200; ++failAt) {
        map.loadsUntilFailure = failAt;
        map.failingLoadIsIo = false;
        std::vector<MapObject*> objects = original;
        bool failed = false;
        try {
            sortMapObjectsByName(objects);
        } catch (const os::IOException&) {
            ADD_FAILURE() << "an I/O exception";
        } catch (const os::Exception& e) {
            failed = true;
            EXPECT_EQ(std::u16string(e.message()), u"names unreadable");
        }
        if (!failed) {
            // The sort ended before the failing load: plain name order.
            EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(), [](MapObject* p, MapObject* q) {
                return MapObject::compareByName(p, q) < 0;
            })) << failAt;
            break;
        }
        // After a failed comparison the names no longer give a consistent order, so the result is
        // ordered by address. std::less is used because the plain operator does not promise an
        // order for unrelated pointers.
        EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(), std::less<MapObject*>())) << failAt;
        EXPECT_TRUE(std::is_permutation(objects.begin(), objects.end(), original.begin(), original.end()))
            << failAt;
    }
}

TEST_F(Addresses, AnIoErrorMidwayLeavesTheVectorAsItWas) {
    map.namesNeverComplete = true;
    const std::vector<MapObject*> original = scrambledCities(registry, map, 24);
    int errors = 0;
    for (int failAt = 1; failAt < 200; ++failAt) {
        map.loadsUntilFailure = failAt;
        map.failingLoadIsIo = true;
        std::vector<MapObject*> objects = original;
        try {
            sortMapObjectsByName(objects);
        } catch (const os::IOException&) {
            ++errors;
            EXPECT_TRUE(std::is_permutation(objects.begin(), objects.end(), original.begin(), original.end()))
                << failAt;
            // Unlike a plain failure, an I/O error leaves the elements not just complete but in
            // their original order, as if the sort had not been started.
            EXPECT_EQ(objects, original) << failAt;
        }
    }
    // Makes sure that the errors really struck during many different sorts; if none were thrown,
    // the checks in the handler would pass without having run.
    EXPECT_GT(errors, 20);
}

TEST_F(Addresses, OwnerNameOrderAndJoiningOwnersByName) {
    MapObject* north2 = place(nullptr, 4, u"NORTH", MapObject::kDistrict, 2);
    MapObject* part1 = place(north, 50, u"Ring", MapObject::kStreet);
    MapObject* part2 = place(south, 51, u"Ring", MapObject::kStreet);
    MapObject* part3 = place(north2, 52, u"Ring", MapObject::kStreet, 2);
    MapObject* loose = place(nullptr, 53, u"Ring", MapObject::kStreet);
    const OwnerNameOrder order;
    // The comparison takes pointers to object pointers, as a sort over an array of objects passes
    // them. It looks at the owners' names only, since all the streets here are called Ring.
    EXPECT_LT(order.compare(&part1, &part2), 0);
    EXPECT_EQ(order.compare(&part1, &part3), 0);
    EXPECT_LT(order.compare(&loose, &part1), 0);
    EXPECT_GT(order.compare(&part1, &loose), 0);
    MapObject* badOwner = place(nullptr, 54, u"X", MapObject::kDistrict);
    MapObject* part4 = place(badOwner, 55, u"Ring", MapObject::kStreet);
    map.failingDetails[badOwner] = false;
    EXPECT_EQ(order.compare(&part1, &part4), 0);  // treated as equal
    map.failingDetails[badOwner] = true;
    EXPECT_THROW(order.compare(&part1, &part4), os::IOException);
    // The failures must be gone before the joining below, which reads the owners' names again.
    map.failingDetails.clear();

    part1->linkParts(part2);
    part1->linkParts(part3);
    // Of the owners north, south and north2, the first and last agree apart from case. They become
    // one chain headed by north, and part3 is moved to that head; part2 keeps south.
    part1->mergeOwnersByName();
    EXPECT_EQ(north2->chainHead, north);
    EXPECT_EQ(part1->owner, north);
    EXPECT_EQ(part3->owner, north);
    EXPECT_EQ(part2->owner, south);
    EXPECT_EQ(south->chainHead, south);
}

TEST_F(Addresses, AddressLinesTable) {
    MapObject* main = place(north, 60, u"Main St", MapObject::kStreet);
    MapObject* twin = place(town, 61, u"Town", MapObject::kDistrict);  // a district named like its city
    MapObject* echo = place(bayern, 62, u"BAYERN", MapObject::kCity);  // a city named like its region
    // The text is split in two because A and 9 are hex digits and would otherwise be read as part
    // of the escape.
    MapObject* numbered = place(north, 63,
                                u"\x01"
                                u"A9",
                                MapObject::kStreet);  // a road number run left open
    MapObject* nameless = place(town, 64, u"   ", MapObject::kDistrict);
    MapObject* inNameless = place(nameless, 65, u"Lane", MapObject::kStreet);
    struct Case {
        const char* what;
        MapObject* object;
        std::uint8_t level;
        std::u16string full;
    };
    // The level is where the walk up the owners stops: 0 is the country, 3 the city, 4 the
    // district. An owner with exactly the object's own name is left out, as for the district Town
    // in the city Town, but "BAYERN" and "Bayern" differ here and the region stays. Blank names
    // leave no gap or stray comma.
    const Case cases[] = {
        {"street up to the country", main, 0, u"North, Town, Bayern, Land"},
        {"street down to the city", main, 3, u"North, Town"},
        {"district named like its city", twin, 0, u"Bayern, Land"},
        {"owner named like the object but for case", echo, 0, u"Bayern, Land"},
        {"unnamed owner is passed over", inNameless, 0, u"Town, Bayern, Land"},
        {"country", land, 0, u""},
        {"region", bayern, 0, u"Land"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.object->addressText(1033, c.level)), c.full) << c.what;

    // With the object's own name in front, the repetition is judged without regard to case, so the
    // region drops out here although addressText keeps it.
    EXPECT_EQ(text(echo->composeAddress(1033, 0).text()), u"BAYERN, Land");  // the region's name written once
    // The run opened by 0x01 is closed with 0x1F before the separator, so that it does not extend
    // over the rest of the line.
    EXPECT_EQ(text(numbered->composeAddress(1033, 4).text()),
              u"\x01"
              u"A9\x1f, North");
    EXPECT_EQ(text(main->composeAddress(1033, 4).text()), u"Main St, North");
    // Above the lowest level: the cache as the last walk left it.
    EXPECT_EQ(text(town->composeAddress(1033, 4).text()), u"Town, Bayern, Land");
    EXPECT_EQ(town->addressLevel, 0);
}

TEST_F(Addresses, AddressTextIsCachedPerLevelAndLanguage) {
    map.names[town] = {{1033, u"Town"}, {1031, u"Stadt"}};
    MapObject* main = place(north, 60, u"Main St", MapObject::kStreet);
    EXPECT_EQ(text(main->composeAddress(1033, 3).text()), u"Main St, North, Town");
    // Remembers the count so that the repeated call can be shown to ask for no owners.
    const int owners = map.ownerQueries;
    map.names[north] = {{1033, u"Renamed"}};
    // Drops the loaded names so that a rebuilt line would show the new one. The old text below
    // therefore proves that the line came from the cache.
    north->details.reset();
    north->flags &= static_cast<std::uint8_t>(~MapObject::kDetailsLoaded);
    EXPECT_EQ(text(main->composeAddress(1033, 3).text()), u"Main St, North, Town");
    EXPECT_EQ(map.ownerQueries, owners);
    // Another language does not fit the cached line, so it is rebuilt and now shows the new name.
    // Names without a 1031 text fall back to 1033.
    EXPECT_EQ(text(main->composeAddress(1031, 3).text()), u"Main St, Renamed, Stadt");
    EXPECT_EQ(main->addressLanguage, 1031);
    EXPECT_EQ(main->addressLevel, 3);
}

TEST_F(Addresses, AmbiguousStreetsOwningEachOtherEndTheLine) {
    MapObject* s1 = place(nullptr, 80, u"Elm St", MapObject::kStreet);
    MapObject* s2 = place(nullptr, 81, u"Oak St", MapObject::kStreet);
    s1->flags |= MapObject::kAmbiguousName;
    s2->flags |= MapObject::kAmbiguousName;
    // Both streets carry the ambiguous mark, which makes the line list owners part by part; as
    // each owns the other, the listing would never end without a limit.
    map.owners[s1] = s2;
    map.owners[s2] = s1;
    map.languages[s1] = 1033;
    map.languages[s2] = 1033;
    const std::u16string line = text(s1->addressText(1033, 0));
    // rfind from position 0 is a test for the beginning of the text. How often the names repeat
    // after that is left open; only the total length is bounded.
    EXPECT_EQ(line.rfind(u"Oak St, Elm St, Oak St", 0), 0u) << std::string(line.begin(), line.end());
    EXPECT_LT(line.size(), 400u);
}

TEST_F(Addresses, AnAmbiguousStreetListsEveryOwner) {
    MapObject* part1 = place(north, 70, u"Long Rd", MapObject::kStreet);
    MapObject* part2 = place(south, 71, u"Long Rd", MapObject::kStreet);
    // The third part also lies in the north, so that district must not appear twice in the list.
    MapObject* part3 = place(north, 72, u"Long Rd", MapObject::kStreet, 2);
    part1->flags |= MapObject::kAmbiguousName;
    part1->linkParts(part2);
    part1->linkParts(part3);
    // The districts of all parts are listed first, then the line goes on once with the owners they
    // have in common.
    EXPECT_EQ(text(part1->addressText(1033, 0)), u"North, South, Town, Bayern, Land");
    EXPECT_EQ(text(part1->addressText(1033, 4)), u"North, South");
    // Without the mark the street speaks for its first owner's owner.
    part1->flags &= static_cast<std::uint8_t>(~MapObject::kAmbiguousName);
    // The parts have different owners, so without the mark the line starts at the owner above them
    // and names neither district.
    EXPECT_EQ(text(part1->addressText(1033, 0)), u"Town, Bayern, Land");
}

// --- type codes ---

TEST(ObjectTypeTest, GroupedCodes) {
    struct Case {
        std::uint32_t code;
        bool grouped;
    };
    // The code without its low byte is the group, and that low byte must be 0: 0x0500 is grouped,
    // 0x0501 is not. In 0x11100 the group is 0x111 and not 0x11. In 0x1000500 it is 0x10005, which
    // cut to 16 bits is 5, the same as for 0x0500.
    const Case cases[] = {
        {0x0500, true},    {0x1200, false}, {0x1E00, true},   {0x0501, false}, {0, false},
        {0x0100, true},    {0x1100, true},  {0x1400, true},   {0x1500, true},  {0x1F00, true},
        {0x1300, false},   {0x2000, false}, {0x11100, false},  // group 0x111
        {0x1000500, true},                                     // the group is read as 16 bits
    };
    for (const Case& c : cases) EXPECT_EQ(ObjectType::isGroupedCode(c.code), c.grouped) << std::hex << c.code;
}

TEST_F(MapObjects, SettlementsAreGroupedByTheirSizeClass) {
    struct Case {
        std::uint8_t detail;
        std::uint32_t code;
        bool grouped;
    };
    // From 2 to 18 the codes shown are (19 - detail) * 0x100: 2 gives 0x1100, 3 gives 0x1000 and
    // 18 gives 0x0100. The values next to that range give a code that is not grouped.
    const Case cases[] = {
        {0, 1, false},      {1, 0, false},  {2, 0x1100, true}, {3, 0x1000, true},
        {18, 0x0100, true}, {19, 0, false}, {255, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectType::settlementTypeCode(c.detail), c.code) << int(c.detail);
        for (std::uint8_t kind : {MapObject::kCity, MapObject::kDistrict, MapObject::kSubArea}) {
            // The type code 0x1300 is not a grouped one, so a positive result can only come from
            // the detail. The same id serves all three kinds, because the kind is part of the
            // identity.
            MapObject* o = registry.obtain(nullptr, 1, 100 + c.detail, 0, nullptr, nullptr, 1033, 0x1300,
                                           c.detail, kind, false);
            EXPECT_EQ(ObjectType::isGroupedObject(*o), c.grouped) << int(c.detail) << " kind " << int(kind);
        }
    }
    // Other kinds go by their type code.
    MapObject* road =
        registry.obtain(nullptr, 1, 500, 0, nullptr, nullptr, 1033, 0x0500, 19, MapObject::kStreet, false);
    // Detail 19 would not be grouped for a settlement; the street is grouped by its code 0x0500
    // alone.
    EXPECT_TRUE(ObjectType::isGroupedObject(*road));
    // The opposite pairing: a detail that would be grouped for a settlement, with a code that is
    // not.
    road->typeCode = 0x1300;
    road->detail = 5;
    EXPECT_FALSE(ObjectType::isGroupedObject(*road));
}

}  // namespace
}  // namespace map
