// The group index readers over the index of a real demo atlas (a region of
// four towns), judged against the names the towns' classic maps were
// written from.
#include "search/groupindex/GroupIndexReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempFolder.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "search/indexbuild/SearchIndexFactory.h"
#include "search/testing/NameSearchMatcher.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"

namespace search {
namespace {

namespace w = map::writer;

// Each UTF-16 unit gives one output character, and units from 0x80 up become '?', so a surrogate
// pair gives two. The result is lossy and serves for trace labels and for comparing path endings,
// not for telling names apart.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Expands the reported ranges into a set, so ids marked twice or in overlapping ranges count once
// and the order of the reports does not matter.
class CollectIds final : public map::GlobalIdSink {
public:
    void mark(std::uint32_t first, std::uint32_t count) override {
        // mark(10, 3) stores 10, 11 and 12; a count of zero stores nothing.
        for (std::uint32_t i = 0; i < count; ++i) ids.insert(first + i);
    }
    std::set<std::uint32_t> ids;
};

// One name of a town's section, with the atlas map that holds it.
struct TownName {
    std::u16string name;
    // The entry's objectId counts within its own map. It becomes a global id only when the map's
    // firstElement is added to it.
    w::NameSearchEntry entry;
    std::uint32_t map = 0;
};

// What the tests share: the generated towns, the atlas written from them, and the names to judge
// by. classicMaps is indexed by town and gives the atlas number of that town's classic map, while
// names runs through the towns in the same order.
struct DemoRegion {
    map::demo::Model model;
    std::unique_ptr<map::demo::OpenedDemoAtlas> opened;
    std::vector<TownName> names;
    std::vector<std::uint32_t> classicMaps;
};

class GroupIndexReadersTest : public ::testing::Test {
protected:
    // Builds the atlas once for the whole suite. The maps are written to the temporary folder and
    // opened from there; then each town's classic map is looked up by file name, and its names are
    // collected as the reference the readers are measured against.
    static void SetUpTestSuite() {
        temp_ = new os::testing::TempFolder("group-index");
        region_ = new DemoRegion;
        region_->model = map::demo::generateRegion(5, 2);
        const std::string folder = temp_->hostOf("atlas");
        // The index factory is a process-wide setting. It has to be in place while writeDemoAtlas
        // runs, and the previous one is put back right after, so that this suite does not change
        // it for others.
        map::TextSearchIndexFactory* before = map::TextSearchIndexFactory::installed();
        map::TextSearchIndexFactory::install(&SearchIndexFactory::instance());
        map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(region_->model, 5), folder);
        map::TextSearchIndexFactory::install(before);
        region_->opened = std::make_unique<map::demo::OpenedDemoAtlas>(folder);

        map::Atlas& atlas = region_->opened->atlas();
        const std::size_t towns = region_->model.towns.size();
        for (std::uint32_t t = 0; t < towns; ++t) {
            const std::string file = map::demo::classicMapFileName(t, towns);
            // Starts at a number that no map has, which marks the file as not found: with six maps
            // the valid numbers are 0 to 5 and the start is 6. The assertion after the loop
            // catches a value left at that mark.
            std::uint32_t number = atlas.mapCount();
            for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
                const std::string path = narrow(std::u16string(atlas.mapPath(n).c_str()));
                // The length is compared first because the subtraction below is unsigned and would
                // wrap for a path shorter than the file name.
                if (path.size() >= file.size() &&
                    path.compare(path.size() - file.size(), file.size(), file) == 0)
                    number = n;
            }
            ASSERT_LT(number, atlas.mapCount()) << file;
            region_->classicMaps.push_back(number);
            // The town's map is written a second time from the same model, this time for its list
            // of names with their entries. The object ids in that list are taken to be those of
            // the map in the atlas.
            const w::SmallMapFile written =
                w::writeSmallMap(map::demo::classicMapDescription(region_->model, t));
            for (const w::NameSearchName& n : written.nameSearch)
                region_->names.push_back({n.name, n.entry, number});
        }
    }
    static void TearDownTestSuite() {
        // The region goes before the folder, since its opened atlas was made from the files there.
        delete region_;
        region_ = nullptr;
        delete temp_;
        temp_ = nullptr;
    }

    static map::Atlas& atlas() { return region_->opened->atlas(); }
    static map::AtlasGroup& group() { return atlas().groups().groups().at(0); }
    static const std::vector<map::AtlasIndexEntry>& entries() { return atlas().mapEntries(); }

    // The global ids of the points whose names the judge finds for typed.
    static std::set<std::uint32_t> expectedIds(const std::u16string& typed) {
        std::vector<std::u16string> all;
        for (const TownName& n : region_->names) all.push_back(n.name);
        const testing::NameSearchMatcher judge(all);
        std::set<std::uint32_t> out;
        // The judge answers with positions in the list it was given. That list was filled in the
        // order of names, so the same position finds the entry and its map.
        for (std::size_t i : judge.find(os::SearchPattern(os::String(typed.c_str()), true)).names) {
            const TownName& n = region_->names[i];
            // Streets and other entries that are not objects have no place in the global ids and
            // are left out, even when their names match.
            if (n.entry.typeGroup != kObjectEntryGroup) continue;
            // For example, object 7 of a map whose firstElement is 200 has the global id 207.
            out.insert(entries()[n.map].firstElement + n.entry.objectId);
        }
        return out;
    }

    static os::testing::TempFolder* temp_;
    static DemoRegion* region_;
};

os::testing::TempFolder* GroupIndexReadersTest::temp_ = nullptr;
DemoRegion* GroupIndexReadersTest::region_ = nullptr;

TEST_F(GroupIndexReadersTest, TheAtlasGivesEachClassicMapItsRecordsAsIdRange) {
    // Both index positions must be set, or the tests below would have no index to open.
    ASSERT_NE(group().nameSearchWord, 0u);
    ASSERT_NE(group().value92, 0u);
    // The maps' ranges must follow one another without gap or overlap. Element counts of 3, 0 and
    // 5 require first elements of 0, 3 and 3, so an empty map shares its start with the next one.
    std::uint32_t next = 0;
    for (std::uint32_t n = 0; n < entries().size(); ++n) {
        EXPECT_EQ(entries()[n].firstElement, next) << n;
        next += entries()[n].elementCount;
    }
    for (std::uint32_t m : region_->classicMaps) {
        // The use taken here is given back by releaseMap at the end of the round, with the same
        // kUse.
        map::Map* map = atlas().getMapAll(m, map::AtlasMapTable::kUse);
        ASSERT_NE(map, nullptr);
        EXPECT_GT(entries()[m].elementCount, 0u);
        // The range has to be exactly as long as the map's object count. Otherwise firstElement
        // plus an object number could run into the next map's ids.
        EXPECT_EQ(entries()[m].elementCount, map->getObjectCount());
        atlas().releaseMap(m, map::AtlasMapTable::kUse);
    }
}

TEST_F(GroupIndexReadersTest, TheNameReaderReportsTheGlobalIdsOfTheMatchingPoints) {
    // A point's name cut at several lengths, a street's (streets are the
    // address directory's, not objects), and one and two characters.
    const TownName* poi = nullptr;
    // Points and streets lie in the same name index, but only points have global ids. Typing a
    // street's name therefore checks that its entries are passed over when ids are reported.
    const TownName* street = nullptr;
    for (const TownName& n : region_->names) {
        // Eight characters are needed because the longest text typed below is the first eight of
        // this name. The point also comes from another map than the first town's.
        if (!poi && n.entry.typeGroup == kObjectEntryGroup && n.name.size() >= 8 &&
            n.map != region_->classicMaps[0])
            poi = &n;
        if (!street && n.entry.typeGroup == 5 && n.name.size() >= 6) street = &n;
    }
    ASSERT_NE(poi, nullptr);
    ASSERT_NE(street, nullptr);
    // The lengths fall on both sides of three characters, the size of a trigram: the last two
    // texts are too short to fill one.
    const std::u16string typed[] = {poi->name.substr(0, 8), poi->name.substr(0, 4),
                                    poi->name.substr(0, 3), street->name.substr(0, 6),
                                    poi->name.substr(0, 2), poi->name.substr(0, 1)};

    auto reader = GroupIndexReaderFactory::instance().makeNameIndexReader(entries(), group());
    os::StreamSource& source = atlas().groups().source(group());
    for (const std::u16string& text : typed) {
        SCOPED_TRACE(narrow(text));
        // Opening again starts the reader afresh, so one reader serves all the texts. The order
        // for each is open, positionOnWord, stepOverRest and then report.
        reader->open(source, group().nameSearchWord, false);
        reader->positionOnWord(os::String(text.c_str()));
        // Stepping to the end comes before the report on purpose: the report must still give all
        // matches afterwards.
        const std::uint32_t stepped = reader->stepOverRest();
        CollectIds got;
        reader->report(got);
        EXPECT_EQ(got.ids, expectedIds(text));
        // Only a lower bound, because the set holds each id once while the step count is not tied
        // to distinct ids here.
        EXPECT_GE(stepped, got.ids.size());
    }
    // Makes sure that the judge finds the chosen point at all. Without this, two empty sets would
    // agree in the loop above and prove nothing.
    const std::set<std::uint32_t> own = expectedIds(poi->name.substr(0, 8));
    EXPECT_TRUE(own.count(entries()[poi->map].firstElement + poi->entry.objectId));

    // Two words: the second word's matches; the steps add up.
    reader->open(source, group().nameSearchWord, false);
    reader->positionOnWord(os::String(poi->name.substr(0, 4).c_str()));
    // The second word is a longer cut of the same name. If the first word has five matches and the
    // second two, the steps must come to seven, while the report gives just the two of the second
    // word.
    reader->nextWord(os::String(poi->name.substr(0, 8).c_str()));
    EXPECT_EQ(reader->stepOverRest(),
              expectedIds(poi->name.substr(0, 4)).size() + expectedIds(poi->name.substr(0, 8)).size());
    CollectIds second;
    reader->report(second);
    EXPECT_EQ(second.ids, own);

    // The entry count includes the streets' names, although these are not reported as ids.
    EXPECT_EQ(reader->entryCount(), region_->names.size());
    // The index holds the classic maps' names only.
    for (std::uint32_t n = 0; n < entries().size(); ++n) {
        const bool classic = std::find(region_->classicMaps.begin(), region_->classicMaps.end(), n) !=
                             region_->classicMaps.end();
        EXPECT_EQ(reader->covers(n), classic) << n;
    }
}

TEST_F(GroupIndexReadersTest, NextCharactersFollowTheTypedTextInNamesTheMarkerAccepts) {
    std::vector<std::u16string> all;
    for (const TownName& n : region_->names) all.push_back(n.name);
    // The judge works here on the same names as the index, and its padded names supply the
    // expected characters for the short texts.
    const testing::NameSearchMatcher judge(all);
    const TownName* poi = nullptr;
    for (const TownName& n : region_->names)
        if (n.entry.typeGroup == kObjectEntryGroup && n.name.size() >= 6) {
            poi = &n;
            break;
        }
    ASSERT_NE(poi, nullptr);
    // The typed texts are cut from the folded form, since the expected characters are compared in
    // that form too.
    const std::u16string folded = w::foldName(poi->name);

    auto reader = GroupIndexReaderFactory::instance().makeNameIndexReader(entries(), group());
    os::StreamSource& source = atlas().groups().source(group());
    std::vector<map::MapFilterRecord*> none;
    // One and two characters are shorter than a trigram, three to five are not, and the
    // expectation is worked out differently for each group. The last round reads the sixth
    // character, hence the point's name of at least six.
    for (std::size_t length = 1; length <= 5; ++length) {
        const std::u16string text = folded.substr(0, length);
        SCOPED_TRACE(narrow(text));
        // What may follow at a word start with a whole trigram there, as
        // the judge's padded names hold them.
        std::set<char16_t> expected;
        // Tells whether a name may end right after the typed text, which the judge shows as a zero
        // among the next characters. It stays false for one and two characters, so the reader must
        // return false there.
        bool ends = false;
        if (length >= 3) {
            for (char16_t c : judge.find(os::SearchPattern(os::String(text.c_str()), true)).next) {
                if (c == 0) {
                    ends = true;
                } else {
                    expected.insert(c);
                }
            }
        } else {
            for (const std::u16string& name : judge.names())
                for (std::size_t at = 0; at + 3 <= name.size(); ++at)
                    if (testing::NameSearchMatcher::isWordStart(name, at) &&
                        name.compare(at, length, text) == 0)
                        expected.insert(name[at + length]);
        }
        reader->open(source, group().nameSearchWord, false);
        reader->positionOnWord(os::String(text.c_str()));
        // The list of filter records is empty, so the second argument alone decides: 0 lets every
        // name count, and the 2 used further down lets none.
        const map::GlobalIdMarker everything(none, 0);
        os::String next;
        EXPECT_EQ(reader->collectNextCharacters(everything, next), ends);
        const std::u16string got(next.c_str());
        // Compared as sets, so the order of the offered characters and any repeats are left open.
        EXPECT_EQ(std::set<char16_t>(got.begin(), got.end()), expected);
        // The point's own next character must be among those expected, which also rules out that
        // two empty sets are compared.
        EXPECT_TRUE(expected.count(folded[length]));

        // A marker that accepts no object of any map offers nothing.
        const map::GlobalIdMarker nothing(none, 2);
        os::String offered;
        EXPECT_FALSE(reader->collectNextCharacters(nothing, offered));
        EXPECT_TRUE(offered.isEmpty());
    }
}

TEST_F(GroupIndexReadersTest, TheCategoryReaderReportsTheNamedPointsOfTheSelectedTypes) {
    // The type is taken from the last name, whatever kind of entry that is. The two assertions on
    // the sets make sure that some point has this type and that other points do not, so the filter
    // has something to keep and something to drop.
    const std::uint32_t type = region_->names.back().entry.typeCode;
    map::ObjectTypeSet selection;
    ASSERT_TRUE(selection.add(0, static_cast<std::uint16_t>(type), 0));
    std::set<std::uint32_t> expected, everyPoint;
    for (const TownName& n : region_->names) {
        if (n.entry.typeGroup != kObjectEntryGroup) continue;
        const std::uint32_t id = entries()[n.map].firstElement + n.entry.objectId;
        everyPoint.insert(id);
        if (n.entry.typeCode == type) expected.insert(id);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), everyPoint.size());

    auto reader = GroupIndexReaderFactory::instance().makeCategoryIndexReader(entries(), group());
    reader->open(atlas().groups().source(group()), group().value92, group().nameSearchWord);
    // The filter can be changed on an open reader without opening it again. A null selection, as
    // used next, lifts it and every named point is reported.
    reader->filter(&selection);
    CollectIds got;
    reader->report(got);
    EXPECT_EQ(got.ids, expected);

    reader->filter(nullptr);
    CollectIds all;
    reader->report(all);
    EXPECT_EQ(all.ids, everyPoint);
    EXPECT_TRUE(reader->covers(region_->classicMaps[1]));

    // Without a name index there is nothing to report.
    reader->open(atlas().groups().source(group()), group().value92, 0);
    // Opening anew with a name index position of 0 replaces the earlier state: a map covered a
    // moment ago is no longer covered.
    CollectIds nothing;
    reader->report(nothing);
    EXPECT_TRUE(nothing.ids.empty());
    EXPECT_FALSE(reader->covers(region_->classicMaps[1]));
}

// The atlas's search narrowed by the readers finds what the maps find by
// themselves.
TEST_F(GroupIndexReadersTest, TheAtlasSearchFindsTheSamePointsThroughTheIndexes) {
    // The point lies in the third town's map, so the search has to get its result from a map other
    // than the first.
    const TownName* poi = nullptr;
    for (const TownName& n : region_->names)
        if (n.entry.typeGroup == kObjectEntryGroup && n.name.size() >= 6 &&
            n.map == region_->classicMaps[2]) {
            poi = &n;
            break;
        }
    ASSERT_NE(poi, nullptr);
    const os::SearchPattern pattern(os::String(poi->name.substr(0, 6).c_str()), true);
    // Results by map and object.
    const auto search = [&](bool installed, std::set<std::string>& found, bool& narrowed) {
        map::GroupIndexReaders::install(installed ? &GroupIndexReaderFactory::instance() : nullptr);
        map::Map::setCurrentMap(&atlas());
        os::String hints;
        std::unique_ptr<map::SearchJob> job =
            atlas().findNearest(poi->entry.x, poi->entry.y, nullptr, pattern, &hints, nullptr);
        ASSERT_TRUE(job);
        for (map::FoundObject* f = job->current(); f != nullptr; f = job->next())
            found.insert(std::to_string(f->mapNumber) + ":" + std::to_string(f->objectIndex));
        // The job is released while the atlas is still the current map and the readers are still
        // installed; only then are both process-wide settings taken back.
        job.reset();
        map::Map::setCurrentMap(nullptr);
        map::GroupIndexReaders::install(nullptr);
        narrowed = !hints.isEmpty();
    };
    std::set<std::string> byIndex, byMaps;
    bool hintsByIndex = false, hintsByMaps = false;
    search(true, byIndex, hintsByIndex);
    search(false, byMaps, hintsByMaps);
    // The point typed is among them (its town's map found it).
    const std::string inItsMap = std::to_string(poi->map) + ":";
    EXPECT_TRUE(std::any_of(byIndex.begin(), byIndex.end(),
                            [&](const std::string& key) { return key.rfind(inItsMap, 0) == 0; }));
    // The indexes may only save work: neither a lost point nor an additional one is allowed
    // against the search through the maps.
    EXPECT_EQ(byIndex, byMaps);
    EXPECT_TRUE(hintsByIndex);
}

}  // namespace
}  // namespace search
