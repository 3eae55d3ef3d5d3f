#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/Map.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/SearchAtlas.h"

namespace map::nearest_tests {

using testing::kSearchUnit;
using testing::SearchGroupDescription;
using testing::SearchMapDescription;

constexpr std::uint64_t kNothing = ~std::uint64_t{0};

// Every map spans the same y range, so maps differ only in x and a query with y inside 9000 to
// 11000 is apart from a map by its x gap alone.
SearchMapDescription mapAt(std::int32_t x0, std::int32_t x1, std::vector<testing::SearchPlace> places) {
    SearchMapDescription m;
    m.x0 = x0;
    m.x1 = x1;
    m.y0 = 9000;
    m.y1 = 11000;
    m.places = std::move(places);
    return m;
}

// Map descriptions use stored units while the search takes scaled coordinates, so each query and
// expected bounds must pass through here.
os::Rect storedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return os::Rect(x0 * kSearchUnit, y0 * kSearchUnit, x1 * kSearchUnit, y1 * kSearchUnit);
}

// The caller's candidate store: the sets by map number, and what was put.
class CandidateStore : public SearchObjectProvider {
public:
    // A false answer makes the search narrow the map's whole group. The pointers handed out lead
    // into std::map nodes, so they stay valid while sets for other maps are put.
    bool entryFor(std::int32_t map, Entry& out) override {
        const auto it = sets.find(map);
        if (it == sets.end()) return false;
        out.filter = &it->second;
        out.groupSetCache = &groups[map];
        out.flags = 0;
        return true;
    }
    // Repeated puts for one map are logged again although the set is replaced, so a second
    // narrowing would show up in puts.
    bool put(std::int32_t map, os::BitSet&& set, std::uint8_t) override {
        puts.push_back(map);
        sets[map] = std::move(set);
        return true;
    }
    std::map<std::int32_t, os::BitSet> sets;
    std::map<std::int32_t, os::BitSet> groups;
    std::vector<std::int32_t> puts;
};

class Records : public SearchCallback {
public:
    // Hits read "map:object" in order of arrival, so comparing the list also checks the order in
    // which maps are asked.
    void onRecord(std::uint32_t id, std::int32_t map, void*, std::uint8_t) override {
        found.push_back(std::to_string(map) + ":" + std::to_string(id));
    }
    std::vector<std::string> found;
};

// A group name index in which every name of the list matches.
class MatchListReader : public GroupNameIndexReader {
public:
    // Keeps a reference, not a copy: the list must outlive the reader.
    explicit MatchListReader(const std::vector<std::uint32_t>& ids) : ids_(ids) {}
    void open(os::StreamSource&, std::uint32_t, bool) override {}
    void positionOnWord(const os::String&) override {}
    void nextWord(const os::String&) override {}
    // The words positioned on are ignored; the ids reported depend on the list alone.
    void report(GlobalIdSink& sink) override {
        for (std::uint32_t id : ids_) sink.mark(id, 1);
    }
    std::uint32_t stepOverRest() override { return 0; }
    std::uint32_t entryCount() const override { return 1000; }
    bool collectNextCharacters(const GlobalIdMarker&, os::String&) override { return false; }
    bool covers(std::uint32_t) override { return true; }

private:
    const std::vector<std::uint32_t>& ids_;
};

class MatchListReaders : public GroupIndexReaders {
public:
    std::vector<std::uint32_t> ids;
    // Counts narrowings that reached the name index, which shows whether a later query reused the
    // store.
    int made = 0;
    std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(const std::vector<AtlasIndexEntry>&,
                                                              const AtlasGroup&) override {
        ++made;
        return std::make_unique<MatchListReader>(ids);
    }
    std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(const std::vector<AtlasIndexEntry>&,
                                                                      const AtlasGroup&) override {
        return nullptr;
    }
};

class AtlasNearestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    // The installed readers are a local of the test body, so the global pointer must not survive
    // into the next test, even when an ASSERT ends the body early.
    void TearDown() override {
        GroupIndexReaders::install(nullptr);
        Map::setCurrentMap(nullptr);
    }

    // The counter gives each atlas of a test its own name under the shared root.
    std::unique_ptr<Atlas> open(const std::vector<SearchMapDescription>& maps,
                                const std::vector<SearchGroupDescription>& groups = {}) {
        return testing::openSearchAtlas(root_, "near" + std::to_string(++atlases_), maps, groups);
    }

    static std::vector<bool> opened(Atlas& atlas) {
        std::vector<bool> out;
        for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) out.push_back(atlas.mapState(n).exists());
        return out;
    }

    os::testing::TempDeviceRoot root_;
    int atlases_ = 0;
};

// Maps 0 and 1 side by side; map 2 is a routing map (flag bit 0: its
// group narrows it, but the query does not ask it), map 3 has no searchable
// objects, map 4 lost its conflict to map 5.
std::vector<SearchMapDescription> sixMaps() {
    std::vector<SearchMapDescription> maps = {
        mapAt(9000, 11000, {{u"Cafe Alpha", 10000, 10000}, {u"Cafe Amber", 10500, 10200}}),
        mapAt(12000, 14000, {{u"Cafe Bravo", 13000, 10000}}),
        mapAt(9000, 11000, {{u"Cafe Routing", 10000, 10000}}),
        mapAt(9000, 11000, {}),
        mapAt(9000, 11000, {{u"Cafe Mitte", 10000, 10000}}),
        mapAt(9000, 11000, {{u"Cafe Centre", 10000, 10000}}),
    };
    maps[2].entryFlags = 0x01;
    maps[4].conflictKind = maps[5].conflictKind = 1;
    maps[4].conflictKey = 1031;
    maps[5].conflictKey = 1033;
    return maps;
}

TEST_F(AtlasNearestTest, AQueryApartFromEveryMapAnswersTheNearestBoundsAndOpensNothing) {
    auto atlas = open(sixMaps());
    ASSERT_TRUE(atlas);
    CandidateStore store;
    std::vector<std::uint32_t> maps;
    SearchRequest request;
    request.provider = &store;
    request.mapNumbers = &maps;
    Records records;
    // Far east of map 1, the easternmost.
    const os::Rect query = storedRect(20000, 9500, 20100, 9600);
    const std::uint64_t answer =
        static_cast<std::uint64_t>(atlas->searchObjectsWithCallback(query, request, records));

    // The empty list is filled by the search: map 2 drops out by its flag, map 3 for having no
    // elements and map 4 by the conflict.
    EXPECT_EQ(maps, (std::vector<std::uint32_t>{0, 1, 5}));
    // Map 1 ends at x 14000, 6000 stored units from the query's 20000; maps 0 and 5 end at 11000,
    // 9000 away.
    EXPECT_EQ(answer, static_cast<std::uint64_t>(
                          os::geom::rectSquaredDistance(query, storedRect(12000, 9000, 14000, 11000))));
    EXPECT_NE(answer, 0u);
    // A map apart from the query contributes its bounds distance before the store or the map
    // itself is touched.
    EXPECT_EQ(opened(*atlas), std::vector<bool>(6, false));
    EXPECT_TRUE(store.puts.empty());
    EXPECT_TRUE(records.found.empty());
}

TEST_F(AtlasNearestTest, TheStoreKeepsTheNarrowingForTheNextQuery) {
    auto atlas = open(sixMaps());
    ASSERT_TRUE(atlas);
    CandidateStore store;
    std::vector<std::uint32_t> maps;
    SearchRequest request;
    request.provider = &store;
    request.mapNumbers = &maps;
    // Around map 0's first place.
    const os::Rect query = storedRect(9990, 9990, 10010, 10010);
    // Store and list are kept across both rounds; the second starts with a filled list and finds
    // every entry it needs.
    for (int round = 0; round < 2; ++round) {
        Records records;
        EXPECT_EQ(atlas->searchObjectsWithCallback(query, request, records), 0) << round;
        EXPECT_EQ(records.found, (std::vector<std::string>{"0:0", "5:0"})) << round;
        // Every map of the group went into the store on the first query;
        // nothing is narrowed again.
        std::vector<std::int32_t> puts = store.puts;
        std::sort(puts.begin(), puts.end());
        // Map 1 is stored though it is apart from the query, and map 2 though it is not in the
        // list, because narrowing covers the group and not just the map that asked.
        EXPECT_EQ(puts, (std::vector<std::int32_t>{0, 1, 2, 5})) << round;
        EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, false, false, false, false, true})) << round;
        EXPECT_EQ(maps, (std::vector<std::uint32_t>{0, 1, 5})) << round;
    }
    // Maps 0 and 5 remain loaded, yet each use taken during the search has been given back.
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) EXPECT_EQ(atlas->mapState(n).useCount(), 0) << n;
}

TEST_F(AtlasNearestTest, AMapWithoutCandidatesLeavesTheCallersList) {
    MatchListReaders readers;
    GroupIndexReaders::install(&readers);
    // Both maps contain the query and all three places lie inside it, so only the candidate sets
    // can keep Alpha and map 1 out.
    std::vector<SearchMapDescription> maps = {
        mapAt(9000, 11000, {{u"Cafe Alpha", 10000, 10000}, {u"Cafe Amber", 10001, 10001}}),
        mapAt(9000, 11000, {{u"Bar", 10000, 10000}}),
    };
    // Separate id ranges tie a group-wide id to one map: 101 is object 1 of map 0, and nothing
    // from 200 up is reported.
    maps[0].firstId = 100;
    maps[1].firstId = 200;
    // The group's index finds map 0's second object only.
    readers.ids = {101};
    auto atlas = open(maps, {{{0, 1}, 0x88}});
    ASSERT_TRUE(atlas);

    CandidateStore store;
    std::vector<std::uint32_t> list;
    SearchRequest request;
    request.matcher.reset(os::SearchPattern(os::String(u"amber"), true), true);
    request.provider = &store;
    request.mapNumbers = &list;
    Records records;
    const os::Rect query = storedRect(9990, 9990, 10010, 10010);
    EXPECT_EQ(atlas->searchObjectsWithCallback(query, request, records), 0);
    EXPECT_EQ(records.found, (std::vector<std::string>{"0:1"}));
    // Narrowing for map 0 leaves map 1 with an empty set, so map 1 is noted, skipped on its turn
    // and erased from the list at the end.
    EXPECT_EQ(list, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, false}));
    EXPECT_EQ(readers.made, 1);

    // Map 1 is not looked at again.
    records.found.clear();
    // The list still holds map 0, so it is not refilled, and map 0's set comes from the store
    // without another reader.
    EXPECT_EQ(atlas->searchObjectsWithCallback(query, request, records), 0);
    EXPECT_EQ(records.found, (std::vector<std::string>{"0:1"}));
    EXPECT_EQ(readers.made, 1);
}

}  // namespace map::nearest_tests
