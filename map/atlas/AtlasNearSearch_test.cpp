// Objects near a point over writer-made town atlases: which maps are asked
// (flags, levels, conflicts, types, the last frame's maps), the level-by-level
// stop of mode 2, cancelling, and the gathered list that keeps the answering
// maps taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasResultList.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/TownAtlas.h"
#include "map/testing/TypeCodeRanges.h"

namespace map {
namespace {

namespace w = writer;
using testing::townMap;
using testing::TownPlace;
using testing::townPoint;

std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// An atlas whose last frame drew the maps a test names.
class DrawnAtlas : public Atlas {
public:
    using Atlas::Atlas;
    std::vector<std::uint32_t> drawn;

private:
    const std::vector<std::uint32_t>& nearDrawList() override { return drawn; }
};

// Cancels the operation when the search asks for its step-th sub-range: the
// first comes before any map, the i + 1st for the i-th map.
class CancellingProgress : public os::Progress {
public:
    explicit CancellingProgress(int step) : os::Progress(os::String(), os::String(), 0, 1000), step_(step) {}
    os::Progress* subRange(std::int32_t from, std::int32_t to, std::int32_t minimum,
                           std::int32_t maximum) override {
        ranges.push_back({from, to});
        if (static_cast<int>(ranges.size()) == step_) cancel();
        return os::Progress::subRange(from, to, minimum, maximum);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;

private:
    int step_;
};

class AtlasNearSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    // count towns "t<i>.ym2" whose points stand at (1000, 1000) onwards,
    // named "P<i>.<j>".
    static std::vector<TownPlace> towns(std::uint32_t count, std::uint32_t poisEach = 1) {
        std::vector<TownPlace> places;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::vector<std::u16string> names;
            for (std::uint32_t j = 0; j < poisEach; ++j) {
                const std::string name = "P" + std::to_string(i) + "." + std::to_string(j);
                names.emplace_back(name.begin(), name.end());
            }
            places.push_back(
                {"t" + std::to_string(i) + ".ym2", townMap(u"Springfield", 1000, 1000, names), {}, 0});
        }
        return places;
    }

    template <class T = Atlas>
    std::unique_ptr<T> open(std::vector<TownPlace>& places,
                            const std::function<void(w::AtlasIndexDescription&)>& adjust = {}) {
        testing::writeTownAtlas(root_, "town", places, adjust);
        MapFileLocation location;
        location.path = os::String(u"\\town\\Index.yti");
        location.streamSource = Map::createStreamSource(location);
        auto atlas = std::make_unique<T>(location);
        if (!atlas->open(0)) return nullptr;
        atlas->setLanguage(1033);
        return atlas;
    }

    static std::vector<std::uint32_t> askedMaps(const AtlasResultList* list) {
        std::vector<std::uint32_t> maps;
        if (!list) return maps;
        for (const AtlasResultList::Entry& e : list->entries()) maps.push_back(e.mapNumber);
        std::sort(maps.begin(), maps.end());
        return maps;
    }

    static std::vector<std::u16string> names(MapObjectList& list) {
        std::vector<std::u16string> out;
        for (std::uint32_t i = 0; i < list.count(); ++i) {
            ObjectInfo item;
            EXPECT_TRUE(list.get(i, item, 0x02));
            out.push_back(text(item.name));
        }
        return out;
    }

    static NearLevels mode(std::int32_t m, std::uint32_t lowest = 0, std::uint32_t highest = 0) {
        NearLevels levels;
        levels.mode = m;
        levels.lowest = lowest;
        levels.highest = highest;
        return levels;
    }

    const os::Point center_ = townPoint(1000, 1000);
    os::testing::TempDeviceRoot root_;
};

TEST_F(AtlasNearSearchTest, NoCandidateGivesNullAndOpensNoMap) {
    std::vector<TownPlace> places = towns(3);
    places[2].entry.entryFlags = 0x40;
    auto atlas = open(places);
    ASSERT_TRUE(atlas);
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});
    const os::Point far = townPoint(20000, 20000);
    const struct {
        const char* what;
        os::Point at;
        ObjectTypeSet* selection;
    } cases[] = {
        {"far from every map", far, nullptr},
        {"a type no map holds", center_, &banks},
    };
    for (const auto& c : cases) {
        std::unique_ptr<AtlasResultList> found(
            atlas->findObjectsNear(mode(1), c.at.x, c.at.y, 100.0f, c.selection, nullptr));
        EXPECT_FALSE(found) << c.what;
        EXPECT_EQ(atlas->mapTable().alive(), 0u) << c.what;
    }
    // The slot without a progress gives the same answer.
    EXPECT_EQ(atlas->findObjectsNear(mode(1), far.x, far.y, 100, nullptr), nullptr);
}

TEST_F(AtlasNearSearchTest, CandidatesByEntryFlagsConflictsAndTypes) {
    const struct {
        std::uint8_t flags;
        std::uint16_t kind, key;
        bool asked;
    } maps[] = {
        {0x00, 0, 0, true},
        // Bit 1 without bit 0: a map only drawn.
        {0x02, 0, 0, false},
        // Bit 1 with bit 0: a routing map; no coverage measured lets it in.
        {0x03, 0, 0, true},
        // Bit 6: never used.
        {0x40, 0, 0, false},
        {0x41, 0, 0, false},
        // Language conflict: 1031 came first but the atlas's 1033 wins.
        {0x00, 1, 1031, false},
        {0x00, 1, 1033, true},
        // A third key of the kind, and a key that is never used.
        {0x00, 1, 1036, false},
        {0x00, 3, 0xFFFF, false},
        // Another kind, one key: used.
        {0x00, 3, 7, true},
    };
    std::vector<TownPlace> places = towns(std::size(maps));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < std::size(maps); ++i) {
        places[i].entry.entryFlags = maps[i].flags;
        places[i].entry.kindValue = maps[i].kind;
        places[i].entry.codeValue = maps[i].key;
        if (maps[i].asked) expected.push_back(i);
    }
    // One map holds banks, not cafes.
    places[9].map.pois[0].typeCode = 0x2F06;
    auto atlas = open(places);
    ASSERT_TRUE(atlas);

    std::unique_ptr<AtlasResultList> all(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, nullptr, nullptr));
    EXPECT_EQ(askedMaps(all.get()), expected);
    // Only the maps asked were ever opened.
    for (std::uint32_t i = 0; i < std::size(maps); ++i)
        EXPECT_EQ(atlas->mapState(i).exists(), maps[i].asked) << "map " << i;

    ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    std::unique_ptr<AtlasResultList> onlyCafes(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, &cafes, nullptr));
    expected.pop_back();
    EXPECT_EQ(askedMaps(onlyCafes.get()), expected);
}

TEST_F(AtlasNearSearchTest, RoutingMapsAnswerWhereTheirCoverageComesNear) {
    const auto square = [](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        const os::Point a = townPoint(x0, y0), b = townPoint(x1, y1);
        w::IndexOutline o;
        o.rings = {{{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}};
        return o;
    };
    const auto twoPoints = [](std::int32_t x0, std::int32_t x1, std::int32_t y) {
        const os::Point a = townPoint(x0, y), b = townPoint(x1, y);
        w::IndexOutline o;
        o.rings = {{{a.x, a.y}, {b.x, b.y}}};
        return o;
    };
    // The point is (1000, 1000); 50 m are some 42 stored units.
    const struct {
        const char* what;
        std::uint8_t flags;
        std::optional<w::IndexOutline> outline;
        bool boundsWestOfThePoint;
        bool asked;
    } maps[] = {
        {"inside the outline", 0x01, square(950, 950, 1050, 1050), false, true},
        {"the outline 100 units east", 0x01, square(1100, 950, 1150, 1050), false, false},
        {"the outline 20 units east", 0x01, square(1020, 950, 1150, 1050), false, true},
        {"a ring of two, 20 units north", 0x01, twoPoints(900, 1100, 1020), false, true},
        {"no outline", 0x01, std::nullopt, false, true},
        {"the point outside the map's bounds", 0x01, square(1100, 950, 1150, 1050), true, true},
        {"not a routing map", 0x00, square(1100, 950, 1150, 1050), false, true},
    };
    std::vector<TownPlace> places = towns(std::size(maps));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < std::size(maps); ++i) {
        places[i].entry.entryFlags = maps[i].flags;
        places[i].entry.precision = testing::kTownBits;
        places[i].entry.outline = maps[i].outline;
        if (maps[i].boundsWestOfThePoint) {
            places[i].entry.x0 = 2 * townPoint(850, 850).x;
            places[i].entry.y0 = 2 * townPoint(850, 850).y;
            places[i].entry.x1 = 2 * townPoint(990, 1150).x;
            places[i].entry.y1 = 2 * townPoint(990, 1150).y;
        }
        if (maps[i].asked) expected.push_back(i);
    }
    auto atlas = open(places);
    ASSERT_TRUE(atlas);
    std::unique_ptr<AtlasResultList> found(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, nullptr, nullptr));
    EXPECT_EQ(askedMaps(found.get()), expected);
}

TEST_F(AtlasNearSearchTest, LevelRangesAndTheLastFramesMaps) {
    // Level ranges B..A of five maps; map 3 also answers at any one level
    // (entry flag bit 2).
    const std::uint8_t ranges[][2] = {{10, 14}, {15, 18}, {5, 9}, {20, 22}, {12, 16}};
    std::vector<TownPlace> places = towns(std::size(ranges));
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        places[i].entry.levelB = ranges[i][0];
        places[i].entry.levelA = ranges[i][1];
    }
    places[3].entry.entryFlags = 0x04;
    places[4].entry.entryFlags = 0x04;
    auto atlas = open<DrawnAtlas>(places);
    ASSERT_TRUE(atlas);

    const struct {
        NearLevels levels;
        std::vector<std::uint32_t> drawn;
        std::vector<std::uint32_t> asked;
    } cases[] = {
        // Ranges that meet [lowest, highest], edges included.
        {mode(0, 14, 15), {}, {0, 1, 4}},
        {mode(0, 9, 10), {}, {0, 2}},
        {mode(0, 23, 40), {}, {}},
        // Modes 1 and 2 ask at every level.
        {mode(1, 23, 40), {}, {0, 1, 2, 3, 4}},
        // One level: only maps with flag bit 2 that the frame did not draw,
        // at that level; the frame's maps at any level.
        {mode(0, 13, 13), {}, {4}},
        {mode(0, 21, 21), {}, {3}},
        {mode(0, 13, 13), {2, 4}, {2, 4}},
        {mode(0, 13, 13), {1}, {1, 4}},
    };
    for (const auto& c : cases) {
        atlas->drawn = c.drawn;
        std::unique_ptr<AtlasResultList> found(
            atlas->findObjectsNear(c.levels, center_.x, center_.y, 50.0f, nullptr, nullptr));
        EXPECT_EQ(askedMaps(found.get()), c.asked)
            << "levels " << c.levels.lowest << ".." << c.levels.highest << " mode " << c.levels.mode;
    }
}

TEST_F(AtlasNearSearchTest, ModeTwoStopsAfterTheFirstLevelThatAnswered) {
    // Highest levels 3, 5, 5: the level-5 maps are asked first.
    std::vector<TownPlace> places = towns(3);
    places[0].entry.levelA = 3;
    places[1].entry.levelA = 5;
    places[2].entry.levelA = 5;
    // Map 2 holds its point far east of the others, inside its bounds.
    places[2].map = townMap(u"Springfield", 1000, 1000, {u"Far"});
    places[2].map.pois[0].x = 1090;
    auto atlas = open(places);
    ASSERT_TRUE(atlas);

    std::unique_ptr<AtlasResultList> near(
        atlas->findObjectsNear(mode(2), center_.x, center_.y, 50.0f, nullptr, nullptr));
    ASSERT_TRUE(near);
    EXPECT_EQ(askedMaps(near.get()), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(names(*near), (std::vector<std::u16string>{u"P1.0"}));
    EXPECT_FALSE(atlas->mapState(0).exists());
    EXPECT_TRUE(atlas->mapState(2).exists());

    // Where no level-5 map has anything, the level-3 map answers.
    const os::Point west = townPoint(1000, 1000 - 60);
    places[1].map.pois[0].y = 1080;
    places[0].map.pois[0].y = 940;
    auto second = open(places);
    ASSERT_TRUE(second);
    std::unique_ptr<AtlasResultList> lower(
        second->findObjectsNear(mode(2), west.x, west.y, 50.0f, nullptr, nullptr));
    EXPECT_EQ(askedMaps(lower.get()), (std::vector<std::uint32_t>{0}));
}

TEST_F(AtlasNearSearchTest, CancellingGivesNullAndReleasesEveryMapTaken) {
    std::vector<TownPlace> places = towns(3);
    auto atlas = open(places);
    ASSERT_TRUE(atlas);

    // Cancelled while the second map searches.
    CancellingProgress progress(3);
    std::unique_ptr<AtlasResultList> found(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, nullptr, &progress));
    EXPECT_FALSE(found);
    for (std::uint32_t n = 0; n < 2; ++n) {
        EXPECT_TRUE(atlas->mapState(n).exists()) << n;
        EXPECT_FALSE(atlas->mapState(n).held()) << n;
        EXPECT_EQ(atlas->mapTable().openMap(n), nullptr) << n;
    }
    EXPECT_FALSE(atlas->mapState(2).exists());
    // The caller's range, then each map's share of it, rounded.
    EXPECT_EQ(progress.ranges,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1000}, {0, 333}, {333, 667}}));

    // Left alone, the search runs through every map and ends at the range's end.
    CancellingProgress through(0);
    std::unique_ptr<AtlasResultList> all(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, nullptr, &through));
    EXPECT_EQ(askedMaps(all.get()), (std::vector<std::uint32_t>{0, 1, 2}));
    ASSERT_EQ(through.ranges.size(), 4u);
    EXPECT_EQ(through.ranges.back(), (std::pair<std::int32_t, std::int32_t>{667, 1000}));
}

TEST_F(AtlasNearSearchTest, TheListDecodesEachMapsItemsAndHoldsItsMaps) {
    std::vector<TownPlace> places = towns(3, 2);
    places[1].map.pois[1].contacts = {u"+1 555 0100"};
    auto atlas = open(places);
    ASSERT_TRUE(atlas);

    std::unique_ptr<AtlasResultList> near(
        atlas->findObjectsNear(mode(1), center_.x, center_.y, 50.0f, nullptr, nullptr));
    ASSERT_TRUE(near);
    ASSERT_EQ(near->count(), 6u);
    std::vector<std::u16string> all = names(*near);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::u16string>{u"P0.0", u"P0.1", u"P1.0", u"P1.1", u"P2.0", u"P2.1"}));
    ObjectInfo item;
    EXPECT_FALSE(near->get(6, item, 0x02));
    ObjectInfo withContacts;
    for (std::uint32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(near->get(i, item, 0x02));
        EXPECT_EQ(item.mapNumber, i / 2) << i;
        EXPECT_EQ(text(item.name).substr(0, 2), u"P" + std::u16string(1, u'0' + i / 2)) << i;
        // Names only end the decoding before the record's contact block.
        if (text(item.name) == u"P1.1") {
            EXPECT_TRUE(near->get(i, withContacts, 0));
        }
    }

    // Questions about an item go to the map it came from.
    std::unique_ptr<os::StringMap> contacts(near->readContacts(withContacts));
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->count(), 1u);
    ObjectInfo stranger = withContacts;
    stranger.mapNumber = 7;
    EXPECT_EQ(near->readContacts(stranger), nullptr);
    near->setReference(center_);
    EXPECT_EQ(near->reference().x, center_.x);

    // The maps that answered stay taken while the list lives, and no longer.
    for (std::uint32_t n = 0; n < 3; ++n) EXPECT_TRUE(atlas->mapState(n).held()) << n;
    near.reset();
    for (std::uint32_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(atlas->mapState(n).held()) << n;
        EXPECT_EQ(atlas->mapState(n).useCount(), 0u) << n;
    }
}

}  // namespace
}  // namespace map
