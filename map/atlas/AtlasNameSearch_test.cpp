#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasConstants.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/SearchAtlas.h"

namespace map::name_search_tests {

using testing::kSearchUnit;
using testing::SearchGroupDescription;
using testing::SearchMapDescription;

// Metres per stored unit along a parallel near the fixtures' centre.
double metresPerUnit() {
    return os::geo::distance(os::Point{0, 1280000}, os::Point{kSearchUnit * 1000, 1280000}) / 1000.0;
}

// Stored units east of the centre for a distance in metres.
std::int32_t east(double metres) {
    return 10000 + static_cast<std::int32_t>(std::lround(metres / metresPerUnit()));
}

const os::Point kCentre{10000 * kSearchUnit, 10000 * kSearchUnit};

SearchMapDescription mapAt(std::int32_t x0, std::int32_t x1, std::vector<testing::SearchPlace> places) {
    SearchMapDescription m;
    m.x0 = x0;
    m.x1 = x1;
    m.y0 = 9000;
    m.y1 = 11000;
    m.places = std::move(places);
    return m;
}

std::string ascii(const os::String& s) { return testing::asciiOf(s); }

// A name index over a list of names with their global ids: a word matches
// the names it begins; every lookup steps through `stepped` entries.
struct IndexedName {
    std::string name;
    std::uint32_t id;
};

class ListNameReader : public GroupNameIndexReader {
public:
    ListNameReader(const std::vector<IndexedName>& names, std::uint32_t stepped)
        : names_(names), stepped_(stepped) {}
    void open(os::StreamSource&, std::uint32_t, bool) override {}
    void positionOnWord(const os::String& word) override { word_ = upper(ascii(word)); }
    void nextWord(const os::String& word) override { word_ = upper(ascii(word)); }
    void report(GlobalIdSink& sink) override {
        for (const IndexedName& n : names_)
            if (n.name.compare(0, word_.size(), word_) == 0) sink.mark(n.id, 1);
    }
    std::uint32_t stepOverRest() override { return stepped_; }
    std::uint32_t entryCount() const override { return static_cast<std::uint32_t>(names_.size()); }
    bool covers(std::uint32_t) override { return true; }
    bool collectNextCharacters(const GlobalIdMarker& marker, os::String& out) override {
        bool ends = false;
        std::set<char> seen;
        for (const IndexedName& n : names_) {
            if (n.name.compare(0, word_.size(), word_) != 0 || !marker.accepts(n.id)) continue;
            if (n.name.size() == word_.size())
                ends = true;
            else if (seen.insert(n.name[word_.size()]).second)
                out.appendChar(static_cast<char16_t>(n.name[word_.size()]));
        }
        return ends;
    }

private:
    static std::string upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    const std::vector<IndexedName>& names_;
    std::uint32_t stepped_;
    std::string word_;
};

class ListReaders : public GroupIndexReaders {
public:
    std::vector<IndexedName> names;
    std::uint32_t stepped = 0;
    std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(const std::vector<AtlasIndexEntry>&,
                                                              const AtlasGroup&) override {
        return std::make_unique<ListNameReader>(names, stepped);
    }
    std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(const std::vector<AtlasIndexEntry>&,
                                                                      const AtlasGroup&) override {
        return nullptr;
    }
};

class AtlasNameSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    void TearDown() override {
        GroupIndexReaders::install(nullptr);
        Map::setCurrentMap(nullptr);
    }

    std::unique_ptr<Atlas> open(const std::vector<SearchMapDescription>& maps,
                                const std::vector<SearchGroupDescription>& groups = {}) {
        return testing::openSearchAtlas(root_, "atlas" + std::to_string(++atlases_), maps, groups);
    }

    static std::unique_ptr<FoundObjectIterator> search(Atlas& atlas, const char16_t* text,
                                                       os::String* hints = nullptr) {
        const os::Rect everywhere;
        return std::unique_ptr<FoundObjectIterator>(
            atlas.searchByText(kCentre, everywhere, nullptr, os::SearchPattern(os::String(text), true), hints,
                               0));
    }

    // Names of every result in the order handed out, with their map.
    static std::vector<std::string> drain(FoundObjectIterator& cursor) {
        std::vector<std::string> out;
        for (FoundObject* f = cursor.current(); f != nullptr; f = cursor.next())
            out.push_back(ascii(FoundObject::info(*f).name) + "@" + std::to_string(f->mapNumber));
        return out;
    }

    static std::vector<bool> opened(Atlas& atlas) {
        std::vector<bool> out;
        for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) out.push_back(atlas.mapState(n).exists());
        return out;
    }

    os::testing::TempDeviceRoot root_;
    int atlases_ = 0;
};

TEST_F(AtlasNameSearchTest, MapsOpenOnlyWhileTheirEstimateCanCompeteAndResultsMergeByDistance) {
    // Map 0 holds the centre; the others begin 4000, 7000 and 8000 m east
    // of it, with their places farther out.
    auto atlas = open({
        mapAt(9000, east(6000), {{u"Cafe Alpha", east(1000), 10000}, {u"Cafe Amber", east(5000), 10000}}),
        mapAt(east(4000), east(12000), {{u"Cafe Bravo", east(9000), 10000}}),
        mapAt(east(7000), east(12000), {{u"Cafe Charlie", east(9500), 10000}}),
        mapAt(east(8000), east(12000), {{u"Cafe Delta", east(8500), 10000}}),
    });
    ASSERT_TRUE(atlas);
    auto cursor = search(*atlas, u"Cafe");
    ASSERT_TRUE(cursor);

    // The first result: only the map that holds the centre was opened.
    ASSERT_NE(cursor->current(), nullptr);
    EXPECT_EQ(ascii(FoundObject::info(*cursor->current()).name), "Cafe Alpha");
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, false, false, false}));

    // At 5000 m the best result lies beyond map 1's estimate: maps up to
    // 1.5 x 5000 m are asked (1 and 2), map 3 at 8000 m is not.
    ASSERT_NE(cursor->next(), nullptr);
    EXPECT_EQ(ascii(FoundObject::info(*cursor->current()).name), "Cafe Amber");
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, true, true, false}));

    std::vector<std::string> rest = drain(*cursor);
    EXPECT_EQ(rest,
              (std::vector<std::string>{"Cafe Amber@0", "Cafe Delta@3", "Cafe Bravo@1", "Cafe Charlie@2"}));
    // The cursor gave every map back.
    cursor.reset();
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) EXPECT_EQ(atlas->mapState(n).useCount(), 0) << n;
}

// Once the maps in hand run out, the maps still waiting are asked, however
// far they lie.
TEST_F(AtlasNameSearchTest, MapsStillWaitingAreAskedWhenTheOthersRunOut) {
    auto atlas = open({
        mapAt(9000, 11000, {{u"Cafe Near", east(100), 10000}}),
        mapAt(east(4000), east(9000), {{u"Cafe Far", east(5000), 10000}}),
    });
    ASSERT_TRUE(atlas);
    auto cursor = search(*atlas, u"Cafe");
    ASSERT_NE(cursor->current(), nullptr);
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, false}));
    EXPECT_EQ(drain(*cursor), (std::vector<std::string>{"Cafe Near@0", "Cafe Far@1"}));
}

TEST_F(AtlasNameSearchTest, TextFiltersResultsAndAMapWithoutMatchesIsFinished) {
    auto atlas = open({
        mapAt(9000, 11000, {{u"Cafe Alpha", 10100, 10000}, {u"Town Bank", 10050, 10000}}),
        mapAt(9000, 11000, {{u"Lookout", 10010, 10000}}),
    });
    ASSERT_TRUE(atlas);
    auto cursor = search(*atlas, u"bank");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(drain(*cursor), (std::vector<std::string>{"Town Bank@0"}));
    cursor = search(*atlas, u"");
    EXPECT_EQ(drain(*cursor), (std::vector<std::string>{"Lookout@1", "Town Bank@0", "Cafe Alpha@0"}));
    // Without a group index the maps offer the next characters; each map's
    // add to what the others offered.
    os::String hints;
    cursor = search(*atlas, u"lo", &hints);
    EXPECT_EQ(drain(*cursor), (std::vector<std::string>{"Lookout@1"}));
    EXPECT_EQ(ascii(hints), "O");
}

TEST_F(AtlasNameSearchTest, OneGroupHasASourceOfItsOwnSeveralLeaveGroupZeroOut) {
    const std::vector<SearchMapDescription> maps = {
        mapAt(9000, 11000, {{u"Cafe Zero", 10010, 10000}}),
        mapAt(9000, 11000, {{u"Cafe One", 10020, 10000}}),
        mapAt(9000, 11000, {{u"Cafe Two", 10030, 10000}}),
    };
    struct Case {
        std::vector<SearchGroupDescription> groups;
        std::size_t sources;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {{}, 1, {"Cafe Zero@0", "Cafe One@1", "Cafe Two@2"}},
        // Map 0 belongs to no sub-atlas: it stays with group 0.
        {{{{1}, 0}, {{2}, 0}}, 2, {"Cafe One@1", "Cafe Two@2"}},
    };
    for (const Case& c : cases) {
        auto atlas = open(maps, c.groups);
        ASSERT_TRUE(atlas);
        auto cursor = search(*atlas, u"Cafe");
        auto* merging = dynamic_cast<SearchJob*>(cursor.get());
        ASSERT_NE(merging, nullptr);
        EXPECT_EQ(merging->cursor().sourceCount(), c.sources);
        EXPECT_EQ(drain(*cursor), c.found) << c.groups.size();
    }
}

TEST_F(AtlasNameSearchTest, NearestSearchAsksEachMapOnlyOnceTheResultsReachIt) {
    // Maps 0 and 1 hold the centre; map 2 begins 8000 m east of it.
    auto atlas = open({
        mapAt(9000, east(10000),
              {{u"Cafe Alpha", east(1000), 10000},
               {u"Bar Amber", east(3000), 10000},
               {u"Cafe Cedar", east(9500), 10000}}),
        mapAt(9500, east(3000), {{u"Cafe Bravo", east(2000), 10000}}),
        mapAt(east(8000), east(12000), {{u"Cafe Delta", east(8500), 10000}}),
    });
    ASSERT_TRUE(atlas);
    const os::SearchPattern cafe(os::String(u"Cafe"), true);

    // Stopped before it starts: nothing, and no map is opened.
    const std::uint8_t stop = 1;
    std::unique_ptr<SearchJob> job = atlas->findNearest(kCentre.x, kCentre.y, nullptr, cafe, nullptr, &stop);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->current(), nullptr);
    EXPECT_EQ(job->next(), nullptr);
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{false, false, false}));

    os::String hints;
    job = atlas->findNearest(kCentre.x, kCentre.y, nullptr, cafe, &hints, nullptr);
    ASSERT_NE(job->current(), nullptr);
    EXPECT_EQ(ascii(FoundObject::info(*job->current()).name), "Cafe Alpha");
    // Both maps around the centre were asked at once, the far one not yet.
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, true, false}));
    // Once a result beyond the far map's edge is in view, that map is asked
    // and its nearer result comes first.
    EXPECT_EQ(drain(*job),
              (std::vector<std::string>{"Cafe Alpha@0", "Cafe Bravo@1", "Cafe Delta@2", "Cafe Cedar@0"}));
    EXPECT_EQ(opened(*atlas), (std::vector<bool>{true, true, true}));
    job.reset();
    // The job gave every map back.
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) EXPECT_EQ(atlas->mapState(n).useCount(), 0) << n;
}

TEST_F(AtlasNameSearchTest, NearestResultsResolveThroughTheAtlasAndEveryMapOffersNextCharacters) {
    auto atlas = open({
        mapAt(9000, east(6000), {{u"Cafe Bistro", east(1000), 10000}}),
        mapAt(9500, east(3000), {{u"Bar Bravo", east(2000), 10000}}),
    });
    ASSERT_TRUE(atlas);
    // The program's current map is the atlas; no text means every object.
    Map::setCurrentMap(atlas.get());
    std::unique_ptr<SearchJob> job =
        atlas->findNearest(kCentre.x, kCentre.y, nullptr, os::SearchPattern(), nullptr, nullptr);
    ASSERT_NE(job->current(), nullptr);
    ASSERT_NE(job->next(), nullptr);
    // The same object named again, as a list that kept only its identity
    // does: the atlas hands it to map 1.
    const FoundObject& bravo = *job->current();
    FoundObject* again = FoundObject::acquire();
    again->mapNumber = bravo.mapNumber;
    again->objectIndex = bravo.objectIndex;
    again->objectKey[0] = bravo.objectKey[0];
    again->objectKey[1] = bravo.objectKey[1];
    again->dataReference = bravo.dataReference;
    again->requestId = bravo.requestId;
    again->context[0] = bravo.context[0];
    again->context[1] = bravo.context[1];
    ASSERT_EQ(again->mapNumber, 1);
    EXPECT_EQ(ascii(FoundObject::info(*again).name), "Bar Bravo");
    EXPECT_EQ(FoundObject::info(*again).mapNumber, 1u);
    EXPECT_EQ(drain(*job), (std::vector<std::string>{"Bar Bravo@1"}));
    FoundObject* lost = FoundObject::acquire();
    lost->mapNumber = 7;
    EXPECT_TRUE(FoundObject::info(*lost).name.isEmpty());
    Map::setCurrentMap(nullptr);

    // Each map adds the characters that may follow the text to what the
    // others offered.
    os::String hints = u"x";
    job = atlas->findNearest(kCentre.x, kCentre.y, nullptr, os::SearchPattern(os::String(u"b"), true), &hints,
                             nullptr);
    EXPECT_EQ(drain(*job), (std::vector<std::string>{"Cafe Bistro@0", "Bar Bravo@1"}));
    EXPECT_EQ(ascii(hints), "IAR");
}

TEST_F(AtlasNameSearchTest, AMapThatLostItsConflictIsNeverAsked) {
    // One area in German and in English; the atlas speaks English.  The
    // German map comes first, so it is admitted before its key loses.
    SearchMapDescription german = mapAt(9000, 11000, {{u"Cafe Mitte", 10010, 10000}});
    german.conflictKind = 1;
    german.conflictKey = 1031;
    SearchMapDescription english = mapAt(9000, 11000, {{u"Cafe Centre", 10010, 10000}});
    english.conflictKind = 1;
    english.conflictKey = 1033;
    SearchMapDescription other = mapAt(9000, 11000, {{u"Cafe Corner", 10020, 10000}});
    auto atlas = open({german, english, other});
    ASSERT_TRUE(atlas);
    auto cursor = search(*atlas, u"Cafe");
    EXPECT_EQ(drain(*cursor), (std::vector<std::string>{"Cafe Centre@1", "Cafe Corner@2"}));
    EXPECT_FALSE(atlas->mapState(0).exists());
}

// The group's name index narrows what its maps are asked for and offers the
// characters that can follow the typed text.
TEST_F(AtlasNameSearchTest, GroupNameIndexNarrowsTheMapsAndOffersNextCharacters) {
    ListReaders readers;
    GroupIndexReaders::install(&readers);
    std::vector<SearchMapDescription> maps = {
        mapAt(9000, 11000, {{u"Cafe Alpha", 10010, 10000}, {u"Cafe Amber", 10020, 10000}}),
        mapAt(9000, 11000, {{u"Cafe Bravo", 10030, 10000}}),
        mapAt(9000, 11000, {{u"Bar", 10040, 10000}}),
    };
    maps[0].firstId = 100;
    maps[1].firstId = 200;
    maps[2].firstId = 300;
    // Global ids: map 0's local ids 0 and 1 are 100 and 101.
    readers.names = {{"CAFE", 100}, {"ALPHA", 100}, {"CAFE", 101}, {"AMBER", 101},
                     {"CAFE", 200}, {"BRAVO", 200}, {"BAR", 300},  {"CAFETERIA", 999}};
    struct Case {
        const char16_t* query;
        std::uint32_t stepped;
        std::vector<std::string> found;
        std::vector<bool> opened;
        std::string hints;
    };
    const Case cases[] = {
        // "CAFE" ends a name: the separators follow the letters.
        {u"cafe",
         0,
         {"Cafe Alpha@0", "Cafe Amber@0", "Cafe Bravo@1"},
         {true, true, false},
         "T ,:-&.\\/;\"'()"},
        // Map 1's object is no candidate: it is not opened.
        {u"cafe a", 0, {"Cafe Alpha@0", "Cafe Amber@0"}, {true, false, false}, "LM"},
        // Stepping through more than a hundredth of the index: the maps
        // match names themselves, every map is asked.
        {u"ba", 9, {"Bar@2"}, {true, true, true}, "R"},
    };
    for (const Case& c : cases) {
        readers.stepped = c.stepped;
        auto atlas = open(maps, {{{0, 1, 2}, 0x88}});
        ASSERT_TRUE(atlas);
        os::String hints;
        auto cursor = search(*atlas, c.query, &hints);
        EXPECT_EQ(drain(*cursor), c.found) << ascii(os::String(c.query));
        EXPECT_EQ(opened(*atlas), c.opened) << ascii(os::String(c.query));
        EXPECT_EQ(ascii(hints), c.hints) << ascii(os::String(c.query));
    }
}

// The atlassearch_fuzz corpus: indexes over the target's maps, with one
// group, with two groups (one with a name index) and with conflicting maps.
TEST(AtlasSearchFuzzSeeds, CorpusIsTheWritersIndexes) {
    const std::vector<SearchMapDescription> maps = testing::fuzzSearchMaps();
    std::vector<SearchMapDescription> conflicting = maps;
    conflicting[0].conflictKind = conflicting[1].conflictKind = 1;
    conflicting[0].conflictKey = 1031;
    conflicting[1].conflictKey = 1033;
    conflicting[2].entryFlags = 0x01;
    testing::FuzzSeeds seeds;
    seeds.emplace_back("one_group", testing::searchAtlasFiles(maps).back().second);
    seeds.emplace_back("groups_with_name_index",
                       testing::searchAtlasFiles(maps, testing::fuzzSearchGroups()).back().second);
    seeds.emplace_back("conflicts_and_flags", testing::searchAtlasFiles(conflicting).back().second);
    testing::expectCommittedFuzzSeeds(__FILE__, "atlassearch_fuzz", seeds);
}

TEST(SearchServices, NoCategoriesUntilInstalledAndTheScoreEstimate) {
    EXPECT_EQ(PoiCategoriesSeam::instance().count(), 0u);
    EXPECT_EQ(PoiCategoriesSeam::instance().categoryOf(0, 0x2A00), -1);
    EXPECT_EQ(GroupIndexReaders::installed(), nullptr);
    EXPECT_EQ(kUnlimitedSearchScore, 40075016.0f);
    const os::Rect bounds(1000, 1000, 2000, 2000);
    EXPECT_EQ(searchScoreEstimate(os::Point{1500, 1500}, bounds), 0.0f);
    EXPECT_FLOAT_EQ(searchScoreEstimate(os::Point{1500, 3000}, bounds),
                    os::geo::distance(os::Point{1500, 3000}, os::Point{1500, 2000}));
}

}  // namespace map::name_search_tests
