/*
 * Drives the index match of a map group against in-memory lists instead of real index data. A test
 * fills a fake host with map entries, names and category ranges, builds a search state on it and
 * calls prepare, which takes its readers from the host and leaves one record per admitted map. The
 * records are then flattened into rows of map number and marked local ids and compared with
 * literal rows. The readers borrow the host's lists and write what they were asked into its log,
 * and the state gives open maps back to the host on destruction, so the host has to be declared
 * before the state.
 */
#include "map/atlas/AtlasGroupIndexMatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map/atlas/AtlasGroups.h"
#include "map/atlas/MapConflictResolver.h"
#include "map/formats/indexes/AtlasTypeTable.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TypeCodeRanges.h"

namespace map {
namespace {

using testing::asciiOf;
using testing::asciiText;

// The id is global: with map 0 starting at id 10, "bakery" under id 12 is local id 2 of map 0. The
// same name may stand under several ids.
struct IndexedName {
    std::string name;
    std::uint32_t id;
};

// What the readers were asked, for the tests to look at.
struct ReaderLog {
    // Both readers of a host write into the one log it owns, so a test can check the values after
    // prepare although the readers themselves belong to the state.
    std::uint32_t nameOffset = 0;
    bool newerLayout = false;
    std::uint32_t categoryOffset = 0;
    const TypeNumberMap* translator = nullptr;
    int categoryOpens = 0;
    std::uint32_t categoryNameOffset = 0;
    // Maps the indexes do not hold.
    std::set<std::uint32_t> uncovered;
};

// A name index over a list of names: a word matches the names it begins.
class ListNameReader : public GroupNameIndexReader {
public:
    // Names and log are held by reference and must outlive the reader. Until a word is set, word_
    // is empty and a report would mark every name, since an empty prefix matches all.
    ListNameReader(const std::vector<IndexedName>& names, std::uint32_t stepped, ReaderLog& log)
        : names_(names), stepped_(stepped), log_(log) {}
    void open(os::StreamSource&, std::uint32_t offset, bool newerLayout) override {
        log_.nameOffset = offset;
        log_.newerLayout = newerLayout;
    }
    // Setting the first word and moving to a later one are the same here, because report scans the
    // whole list afresh for whatever word was set last.
    void positionOnWord(const os::String& word) override { word_ = asciiOf(word); }
    void nextWord(const os::String& word) override { word_ = asciiOf(word); }
    // Matching is by prefix: with the names of sixMaps, "bakery" marks 12 and 30, while "bak"
    // marks 11, 12, 21 and 30. Each hit is reported as a range of one id.
    void report(GlobalIdSink& sink) override {
        for (const IndexedName& n : names_)
            if (n.name.compare(0, word_.size(), word_) == 0) sink.mark(n.id, 1);
    }
    // The count is preset by the test, as the list has nothing to step through. word_ stays as it
    // is, so a report after this call still serves the last word, as the interface demands.
    std::uint32_t stepOverRest() override { return stepped_; }
    std::uint32_t entryCount() const override { return static_cast<std::uint32_t>(names_.size()); }
    // Looks one character past the typed word in each accepted name. For "bak", ids 11, 12 and 30
    // all continue with "e", which the set lets through once, and id 21 ends there and makes the
    // result true.
    bool collectNextCharacters(const GlobalIdMarker& marker, os::String& out) override {
        bool ends = false;
        std::set<char> seen;
        for (const IndexedName& n : names_) {
            // An object the marker rejects counts for nothing: it neither offers its next
            // character nor reports a name that ends at the typed text.
            if (n.name.compare(0, word_.size(), word_) != 0 || !marker.accepts(n.id)) continue;
            if (n.name.size() == word_.size()) {
                ends = true;
            } else if (seen.insert(n.name[word_.size()]).second) {
                out.appendChar(static_cast<char16_t>(n.name[word_.size()]));
            }
        }
        return ends;
    }
    bool covers(std::uint32_t map) override { return log_.uncovered.count(map) == 0; }

private:
    const std::vector<IndexedName>& names_;
    std::uint32_t stepped_;
    ReaderLog& log_;
    std::string word_;
};

// A category index that reports fixed global id ranges.
class RangeCategoryReader : public GroupCategoryIndexReader {
public:
    RangeCategoryReader(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, ReaderLog& log)
        : ranges_(ranges), log_(log) {}
    void open(os::StreamSource&, std::uint32_t offset, std::uint32_t nameIndexOffset) override {
        log_.categoryOffset = offset;
        log_.categoryNameOffset = nameIndexOffset;
        ++log_.categoryOpens;
    }
    void setTranslator(const TypeNumberMap* translator) override { log_.translator = translator; }
    // The selection has no effect on what is reported; a test states the outcome of the filtering
    // directly through the ranges.
    void filter(const ObjectTypeSet*) override {}
    // Ranges go out unclipped and may run past the end of a map or over ids no map holds, so
    // splitting them by map is left to the sink.
    void report(GlobalIdSink& sink) override {
        for (const auto& [first, count] : ranges_) sink.mark(first, count);
    }
    bool covers(std::uint32_t map) override { return log_.uncovered.count(map) == 0; }

private:
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges_;
    ReaderLog& log_;
};

// Numbers pass through unchanged because the tests compare which translator object a reader was
// given, not what it translates.
class IdentityTypes : public TypeNumberMap {
public:
    std::uint16_t translate(std::uint16_t local) const override { return local; }
    std::uint16_t maxNumber() const override { return 10; }
};

// Answers each conflict with the key passed second, so of two competing keys the first one stays.
class KeepFirstKey : public ConflictArbiter {
public:
    std::uint16_t resolveConflict(std::uint16_t, std::uint16_t a, std::uint16_t) override { return a; }
};

// Its public fields are the test's controls. Entries have to be complete before a state is
// constructed, since the constructor already settles the conflicts; the rest is read when prepare
// runs.
class FakeSearchHost : public GroupSearchHost {
public:
    FakeSearchHost() : resolver_(arbiter_) {}

    std::vector<AtlasIndexEntry> entries;
    std::vector<IndexedName> names;
    std::uint32_t stepped = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> categoryRanges;
    std::set<std::uint32_t> mapsWithTypes;
    // Measured against the fixed categoryCount of 100: the default 1 counts as few and makes maps
    // filter by type when there is no category index, while 30 and 50 are used as many and switch
    // that filter off.
    std::uint32_t named = 1;
    bool typeSetEmpty = false;
    bool hasSubtypes = false;
    ReaderLog log;
    IdentityTypes atlasTypes;
    // Points at an object owned by whoever took the translator from subtypesForGroup, so it may be
    // compared only while that state is alive.
    const TypeNumberMap* groupTranslator = nullptr;

    const std::vector<AtlasIndexEntry>& mapEntries() const override { return entries; }
    MapConflictResolver& conflicts() override { return resolver_; }
    os::StreamSource& groupSource(AtlasGroup&) override { return source_; }
    bool mapHasObjectTypes(std::uint32_t map, const ObjectTypeSet&) override {
        return mapsWithTypes.count(map) != 0;
    }
    const TypeNumberMap* atlasSubtypes() override { return hasSubtypes ? &atlasTypes : nullptr; }
    std::unique_ptr<TypeNumberMap> subtypesForGroup(const AtlasGroup&) override {
        auto made = std::make_unique<IdentityTypes>();
        groupTranslator = made.get();
        return made;
    }
    std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(const AtlasGroup&) override {
        return std::make_unique<ListNameReader>(names, stepped, log);
    }
    std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(const AtlasGroup&) override {
        return std::make_unique<RangeCategoryReader>(categoryRanges, log);
    }
    std::uint32_t categoryCount() override { return 100; }
    std::uint32_t namedCategories(const ObjectTypeSet* selection) override { return selection ? named : 0; }
    bool categoryTypeSetEmpty(const ObjectTypeSet*) override { return typeSetEmpty; }
    // Only the pointer decides: a default-constructed ObjectTypeSet still counts as a restriction,
    // which is why tests can pass an empty one to switch the category handling on.
    bool acceptsEveryType(const ObjectTypeSet* selection) override { return selection == nullptr; }
    // Ten times the map number, so a score shows which map it was computed for: map 1 gets 10.
    float scoreEstimate(const os::Point&, const MapFilterRecord& record) override {
        return 10.0f * static_cast<float>(record.map);
    }
    // Records the order of the releases and clears the pointer, as the real host's giving back
    // would leave no open map in the record.
    void releaseRecord(MapSearchRecord& record) override {
        released.push_back(record.map);
        record.openMap = nullptr;
    }
    std::vector<std::uint32_t> released;

private:
    // Has to stay ahead of resolver_: members are constructed in declaration order, and the
    // resolver is given the arbiter in its constructor.
    KeepFirstKey arbiter_;
    MapConflictResolver resolver_;
    // An empty source is enough because the fake readers ignore the stream passed to open.
    testing::BorrowedSource source_{nullptr, 0};
};

// Bounds are given in full units, while the records hold them halved: the default 0 to 200 becomes
// 0 to 100 in a record.
AtlasIndexEntry searchEntry(std::uint32_t first, std::uint32_t count, std::int32_t x0 = 0,
                            std::int32_t x1 = 200) {
    AtlasIndexEntry e;
    e.firstElement = first;
    e.elementCount = count;
    e.x0 = x0;
    e.x1 = x1;
    e.y0 = 0;
    e.y1 = 200;
    return e;
}

// The two arguments are the offsets of the name index and the category index, with 0 for a group
// that has none. Version 78 is the last one read with the newer layout, so the name reader must be
// opened with newerLayout true.
AtlasGroup searchGroup(std::uint32_t names, std::uint32_t categories) {
    AtlasGroup g;
    g.nameSearchWord = names;
    g.value92 = categories;
    g.version = 78;
    return g;
}

// The area stays the empty rectangle, so no map is left out for its position unless a test sets
// one.
GroupSearchQuery query(std::vector<std::string> words, const ObjectTypeSet* selection = nullptr) {
    GroupSearchQuery q;
    for (const std::string& w : words) q.words.push_back(asciiText(w));
    q.selection = selection;
    return q;
}

// Map number and the local ids marked, or -1 for a record without a set.
template <class Record>
std::vector<std::vector<int>> candidates(std::vector<Record>& records) {
    std::vector<std::vector<int>> out;
    for (Record& r : records) {
        // Starting with the map number keeps two outcomes apart: {1} is a map whose set is there
        // but holds no candidates, {1, -1} a map without a set, which matches by itself.
        std::vector<int> row{static_cast<int>(r.map)};
        if (!r.candidates.hasSet) {
            row.push_back(-1);
        } else {
            for (std::uint32_t i = 0; i < r.candidates.set.size(); ++i)
                if (r.candidates.set.test(i)) row.push_back(static_cast<int>(i));
        }
        out.push_back(row);
    }
    return out;
}

using Rows = std::vector<std::vector<int>>;

// Maps 0 to 5: ids 10-14, 20-23, none, 30-31 (flag bits 1 and 0: a
// routing map, searchable), 40-41 (bit 6: never searched), 50-51 (bit 1
// alone: not searched).
void sixMaps(FakeSearchHost& host) {
    host.entries = {searchEntry(10, 5), searchEntry(20, 4, 400, 600), searchEntry(0, 0),
                    searchEntry(30, 2), searchEntry(40, 2),           searchEntry(50, 2)};
    host.entries[3].entryFlags = 0x03;
    host.entries[4].entryFlags = 0x40;
    host.entries[5].entryFlags = 0x02;
    // As local ids these are 1, 2 and 3 in map 0 for 11, 12 and 13, 1 and 2 in map 1 for 21 and
    // 22, and 0 in map 3 for 30. The expected rows below are written in these local ids.
    host.names = {{"baker", 11}, {"bakery", 12}, {"bak", 21}, {"mill", 13}, {"bakery", 30}, {"mill", 22}};
}

TEST(GroupSearchState, WithoutIndexesEverySearchableMapKeepsARecordWithoutSet) {
    FakeSearchHost host;
    sixMaps(host);
    AtlasGroup group = searchGroup(0, 0);
    group.x0 = -20;
    group.y1 = 41;
    GroupSearchState<MapSearchRecord> state(host, group);
    EXPECT_EQ(state.bounds()[0], -10);
    EXPECT_EQ(state.bounds()[3], 20);
    state.prepare(query({"bak"}));
    EXPECT_FALSE(state.usesNameIndex());
    EXPECT_FALSE(state.usesCategoryIndex());
    EXPECT_EQ(candidates(state.records()), (Rows{{0, -1}, {1, -1}, {3, -1}}));
    EXPECT_FLOAT_EQ(state.records()[1].score, 10.0f);
    EXPECT_EQ(state.records()[1].x1, 300);
    // Record positions are not map numbers: map 2 has no ids and gets no record, so map 3 sits at
    // position 2.
    EXPECT_EQ(state.recordFor(&host.entries[3]), &state.records()[2]);
    EXPECT_EQ(state.recordFor(&host.entries[2]), nullptr);

    // Only maps whose bounds meet the area (halved bounds: map 1 is 200-300).
    GroupSearchQuery area = query({"bak"});
    // The area is compared with the halved bounds. Maps 0 and 3 end at 100 and drop out; with
    // their unhalved end of 200 they would have met the area as well.
    area.area = os::Rect(150, 0, 250, 50);
    state.prepare(area);
    EXPECT_EQ(candidates(state.records()), (Rows{{1, -1}}));
}

// The search opens maps through its records; whatever ends the search,
// they are given back.
TEST(GroupSearchState, OpenMapsAreGivenBack) {
    FakeSearchHost host;
    sixMaps(host);
    AtlasGroup group = searchGroup(0, 0);
    // Serves merely as a non-null mark of an open map; the fake host never follows it.
    Map* const opened = reinterpret_cast<Map*>(&host);
    {
        GroupSearchState<MapSearchRecord> state(host, group);
        state.prepare(query({"bak"}));
        state.records()[1].openMap = opened;
        // A second prepare replaces the records, so map 1 has to be given back first or its
        // pointer would be lost with the old record.
        state.prepare(query({"bak"}));
        EXPECT_EQ(host.released, (std::vector<std::uint32_t>{1}));
        // Set on the new records and left for the destructor, which runs at the end of the inner
        // block and releases in record order: map 0, then map 3 at position 2.
        state.records()[0].openMap = opened;
        state.records()[2].openMap = opened;
    }
    EXPECT_EQ(host.released, (std::vector<std::uint32_t>{1, 0, 3}));
}

TEST(GroupSearchState, MapsThatLoseTheirConflictGetNoRecord) {
    FakeSearchHost host;
    sixMaps(host);
    host.entries[0].kindValue = 1;
    host.entries[0].codeValue = 1031;
    host.entries[1].kindValue = 1;
    host.entries[1].codeValue = 1033;  // a second key: the first one wins
    host.entries[3].kindValue = 2;
    host.entries[3].codeValue = 0xFFFF;
    AtlasGroup group = searchGroup(0, 0);
    GroupSearchState<MapFilterRecord> state(host, group);
    // Asked before prepare, because the excluded set is filled by the constructor.
    EXPECT_TRUE(state.isExcluded(&host.entries[1]));
    EXPECT_TRUE(state.isExcluded(&host.entries[3]));
    state.prepare(query({"bak"}));
    EXPECT_EQ(candidates(state.records()), (Rows{{0, -1}}));
}

TEST(GroupSearchState, GroupMapListAndTypeFilter) {
    FakeSearchHost host;
    sixMaps(host);
    host.mapsWithTypes = {1};
    AtlasGroup group = searchGroup(0, 0);
    group.hasMapList = true;
    // The records follow the order of the group's own list, not that of the atlas entries, as the
    // unfiltered result 3, 1, 0 shows.
    group.maps = {3, 1, 0};
    const ObjectTypeSet selection;
    GroupSearchState<MapFilterRecord> state(host, group);
    // Few categories named and no category index: maps filter by type.
    state.prepare(query({}, &selection));
    EXPECT_EQ(candidates(state.records()), (Rows{{1, -1}}));
    // Many categories named: no filter.
    host.named = 30;
    state.prepare(query({}, &selection));
    EXPECT_EQ(candidates(state.records()), (Rows{{3, -1}, {1, -1}, {0, -1}}));
}

TEST(GroupSearchState, NameIndexMarksCandidates) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::uint32_t stepped;
        bool typeSetEmpty;
        bool withSelection;
        Rows rows;
        int matcherMode;
    };
    // A prefix also matches longer names, so "baker" marks 11, 12 and 30 and "bakery" 12 and 30,
    // which leaves 12 and 30 in common. "mill" marks 13 and 22 and shares nothing with "bak", so
    // all three sets end up empty but present. An unselective word drops the sets and turns to
    // prefix mode 64, unless the category type set is empty: then the marks are kept and the mode
    // stays 0.
    const Case cases[] = {
        {"one selective word", {"bakery"}, 0, false, false, {{0, 2}, {1}, {3, 0}}, 0},
        // 100 times the one entry stepped exceeds the 6 the index holds.
        {"one unselective word", {"bak"}, 1, false, false, {{0, -1}, {1, -1}, {3, -1}}, 64},
        {"unselective but no category types", {"bak"}, 1, true, true, {{0, 1, 2}, {1, 1}, {3, 0}}, 0},
        {"two words, nothing in common", {"mill", "bak"}, 0, false, false, {{0}, {1}, {3}}, 0},
        {"two words, common ids", {"baker", "bakery"}, 0, false, false, {{0, 2}, {1}, {3, 0}}, 0},
    };
    for (const Case& k : cases) {
        FakeSearchHost host;
        sixMaps(host);
        host.stepped = k.stepped;
        host.typeSetEmpty = k.typeSetEmpty;
        host.named = 50;  // no category index, no type filter
        AtlasGroup group = searchGroup(0x500, 0);
        const ObjectTypeSet selection;
        GroupSearchState<MapSearchRecord> state(host, group);
        state.prepare(query(k.words, k.withSelection ? &selection : nullptr));
        EXPECT_TRUE(state.usesNameIndex()) << k.name;
        EXPECT_EQ(host.log.nameOffset, 0x500u) << k.name;
        EXPECT_TRUE(host.log.newerLayout) << k.name;
        EXPECT_EQ(candidates(state.records()), k.rows) << k.name;
        EXPECT_EQ(state.matcherMode(), k.matcherMode) << k.name;
    }
}

// A map without names of its own (a routing map beside the town's map) is
// not in the group's indexes: marking nothing in it must not empty it.
TEST(GroupSearchState, MapsTheIndexesDoNotHoldMatchByThemselves) {
    FakeSearchHost host;
    sixMaps(host);
    // Map 1 has no name starting with "bakery". Were it covered, it would end as {1} and never be
    // opened; uncovered, it keeps no set.
    host.log.uncovered = {1};
    host.named = 50;
    AtlasGroup names = searchGroup(0x500, 0);
    GroupSearchState<MapSearchRecord> state(host, names);
    state.prepare(query({"bakery"}));
    EXPECT_EQ(candidates(state.records()), (Rows{{0, 2}, {1, -1}, {3, 0}}));

    FakeSearchHost both;
    sixMaps(both);
    // Id 30 of map 3 is marked by the name index and by the category range, yet the map still gets
    // no set: being uncovered outweighs the marks. Map 1 is covered and unmarked, so its set is
    // empty.
    both.log.uncovered = {3};
    both.categoryRanges = {{10, 3}, {30, 1}};
    AtlasGroup indexed = searchGroup(0x500, 0x600);
    const ObjectTypeSet selection;
    GroupSearchState<MapFilterRecord> narrowed(both, indexed);
    narrowed.prepare(query({"bakery"}, &selection));
    ASSERT_TRUE(narrowed.usesCategoryIndex());
    EXPECT_EQ(candidates(narrowed.records()), (Rows{{0, 2}, {1}, {3, -1}}));
}

TEST(GroupSearchState, CategoryIndexIntersectsWithNames) {
    FakeSearchHost host;
    sixMaps(host);
    host.categoryRanges = {{10, 3}, {30, 1}};  // ids 10-12 and 30
    host.hasSubtypes = true;
    AtlasGroup group = searchGroup(0x500, 0x600);
    group.subtypeTable = 0x700;
    const ObjectTypeSet selection;
    GroupSearchState<MapFilterRecord> state(host, group);
    // The names give 12 and 30, the categories 10 to 12 and 30. What both hold is 12 and 30, that
    // is local id 2 of map 0 and 0 of map 3.
    state.prepare(query({"bakery"}, &selection));
    EXPECT_TRUE(state.usesCategoryIndex());
    EXPECT_EQ(host.log.categoryOffset, 0x600u);
    EXPECT_EQ(host.log.categoryNameOffset, 0x500u);
    // A group without its own map list reads through the atlas's table.
    EXPECT_EQ(host.log.translator, &host.atlasTypes);
    EXPECT_EQ(candidates(state.records()), (Rows{{0, 2}, {1}, {3, 0}}));

    // Categories alone; a group with a map list gets a translator of its own.
    FakeSearchHost listed;
    sixMaps(listed);
    // The second range runs from 21 to 120, but map 1 ends at 23, so it marks local ids 1 to 3
    // there. The ids of map 3 fall into it too and are passed over, as the group's list does not
    // name that map.
    listed.categoryRanges = {{11, 2}, {21, 100}};
    listed.hasSubtypes = true;
    AtlasGroup withList = searchGroup(0, 0x600);
    withList.subtypeTable = 0x700;
    withList.hasMapList = true;
    withList.maps = {0, 1};
    GroupSearchState<MapFilterRecord> categories(listed, withList);
    categories.prepare(query({}, &selection));
    ASSERT_NE(listed.groupTranslator, nullptr);
    EXPECT_EQ(listed.log.translator, listed.groupTranslator);
    EXPECT_EQ(candidates(categories.records()), (Rows{{0, 1, 2}, {1, 1, 2, 3}}));

    // Without subtype tables the reader keeps its own numbers.
    FakeSearchHost plain;
    sixMaps(plain);
    GroupSearchState<MapFilterRecord> untranslated(plain, group);
    untranslated.prepare(query({"bakery"}, &selection));
    EXPECT_EQ(plain.log.translator, nullptr);
}

TEST(GroupSearchState, NextCharactersAndSeparators) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> categories;
        bool noNext;
        std::string expected;
    };
    // Spelled out rather than taken from kWordSeparators, so that a changed character or order
    // there makes the whole-word case fail.
    const std::string separators = " ,:-&.\\/;\"'()";
    const Case cases[] = {
        // "bak" is a whole name: the separators follow the letters.
        {"whole word", {"bak"}, {}, false, "e" + separators},
        {"only longer names", {"bake"}, {}, false, "r"},
        // With categories only marked objects count: id 21 ("bak") is out.
        {"marked objects only", {"bak"}, {{10, 5}}, false, "e"},
        {"categories without words", {}, {{10, 5}}, false, ""},
        {"not asked", {"bak"}, {}, true, "old"},
    };
    for (const Case& k : cases) {
        FakeSearchHost host;
        sixMaps(host);
        host.categoryRanges = k.categories;
        AtlasGroup group = searchGroup(0x500, k.categories.empty() ? 0 : 0x600);
        const ObjectTypeSet selection;
        GroupSearchQuery q = query(k.words, k.categories.empty() ? nullptr : &selection);
        // Starting with "old" tells cleared from untouched: a search without words must empty the
        // string, while one that wants no next characters must leave it alone.
        os::String next = asciiText(k.noNext || k.words.empty() ? "old" : "");
        q.nextCharacters = &next;
        q.noNextCharacters = k.noNext;
        GroupSearchState<MapSearchRecord> state(host, group);
        state.prepare(q);
        EXPECT_EQ(asciiOf(next), k.expected) << k.name;
    }
}

TEST(GroupSearchState, RerunMatchesFrozenRecordsAgain) {
    FakeSearchHost host;
    sixMaps(host);
    AtlasGroup group = searchGroup(0x500, 0);
    GroupSearchState<MapSearchRecord> state(host, group);
    state.prepare(query({"bakery"}));
    ASSERT_EQ(candidates(state.records()), (Rows{{0, 2}, {1}, {3, 0}}));
    // The search froze map 0's set and cleared it; map 3 stays as it is.
    state.records()[0].candidates.frozen = true;
    // Both sets are cleared but only map 0 is frozen, so a set filled again shows which record the
    // rerun matched.
    state.records()[0].candidates.set.clear();
    state.records()[2].candidates.set.clear();
    os::String next = asciiText("kept");
    GroupSearchQuery q = query({"mill"});
    q.nextCharacters = &next;
    state.match(q, true);
    // "mill" marks 13 and 22. Map 0 takes local id 3, but map 1 stays empty although 22 is its
    // local id 2, because its record is not frozen. The rerun also lifts the freeze and leaves the
    // next characters as they were.
    EXPECT_EQ(candidates(state.records()), (Rows{{0, 3}, {1}, {3}}));
    EXPECT_FALSE(state.records()[0].candidates.frozen);
    EXPECT_EQ(asciiOf(next), "kept");
}

// An index may claim billions of ids for a map: the sets grow only as far as
// the marks reach, in both the plain and the intersecting marking.
TEST(GroupSearchState, CandidateSetsReachOnlyAsFarAsTheirMarks) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"bakery"}, std::vector<std::string>{"baker", "bakery"}}) {
        FakeSearchHost host;
        // The first map claims 0xF0000000 ids, which as a full set would take 480 MiB. For the
        // second, first plus count passes 32 bits and wraps to 0xFF, so a range test has to
        // compare id minus first with the count: 0xF0000101 gives local id 1.
        host.entries = {searchEntry(10, 0xF0000000u), searchEntry(0xF0000100u, 0x0FFFFFFFu)};
        host.names = {{"baker", 11}, {"bakery", 12}, {"bakery", 0xF0000101u}};
        host.named = 50;
        AtlasGroup group = searchGroup(0x500, 0);
        GroupSearchState<MapFilterRecord> state(host, group);
        state.prepare(query(words));
        ASSERT_EQ(state.records().size(), 2u);
        EXPECT_EQ(candidates(state.records()), (Rows{{0, 2}, {1, 1}})) << words.size();
        // The size is the highest marked local id plus one: 2 gives 3 here, and 1 gives 2 in the
        // other map.
        EXPECT_EQ(state.records()[0].candidates.set.size(), 3u) << words.size();
        EXPECT_EQ(state.records()[1].candidates.set.size(), 2u) << words.size();
    }
}

TEST(GlobalIdMarker, ModesTestOwnOrMovedAsideSets) {
    MapFilterRecord a, b;
    AtlasIndexEntry ea = searchEntry(100, 10), eb = searchEntry(200, 4);
    a.entry = &ea;
    b.entry = &eb;
    a.candidates.set = os::BitSet::create(10);
    a.candidates.set.set(3, true);
    a.candidates.hasSet = true;
    // Map a now has bit 3 in its own set and bit 4 in the one moved aside, so mode 2 accepts id
    // 103 and mode 1 accepts 104. Map b has nothing moved aside, and both modes test its own set.
    a.candidates.replacement = std::make_unique<os::BitSet>(os::BitSet::create(10));
    a.candidates.replacement->set(4, true);
    b.candidates.set = os::BitSet::create(4);
    b.candidates.set.set(0, true);
    b.candidates.hasSet = true;
    // Sorted by first id, as the marker's search requires, and kept in a variable because the
    // marker holds the vector by reference.
    const std::vector<MapFilterRecord*> records{&a, &b};

    struct Case {
        int mode;
        std::uint32_t id;
        bool accepted;
    };
    // Beyond the marked bits the ids probe the edges: 99 lies before the first map, 150 between
    // the two, 204 one past the end of b, and 109 is the last id of a, in range but unmarked. Mode
    // 0 accepts even 5, which no map holds.
    const Case cases[] = {
        {0, 5, true},   {0, 103, true},  {2, 103, true},  {2, 104, false}, {1, 103, false},
        {1, 104, true}, {2, 200, true},  {1, 200, true},  {2, 201, false}, {2, 150, false},
        {2, 99, false}, {2, 204, false}, {1, 109, false},
    };
    for (const Case& k : cases) {
        // A new marker for each case starts without a remembered record, so no answer depends on
        // the case before it.
        GlobalIdMarker marker(records, k.mode);
        EXPECT_EQ(marker.accepts(k.id), k.accepted) << "mode " << k.mode << " id " << k.id;
        EXPECT_EQ(marker.acceptsEverything(), k.mode == 0);
    }
}

}  // namespace
}  // namespace map
