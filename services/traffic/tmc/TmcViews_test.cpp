#include "services/traffic/tmc/TmcViews.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/formats/RoutingTmcIndex.h"
#include "map/testing/TestMap.h"
#include "services/traffic/tmc/TmcEventTable.h"
#include "services/traffic/tmc/testing/FakeTmcMap.h"

namespace services::traffic {
namespace {

constexpr std::uint16_t kQueuing = 2;       // class 3: level 1
constexpr std::uint16_t kClosed = 24;       // class 1: level 4
constexpr std::uint16_t kStationary = 101;  // class 2: level 0
constexpr std::uint16_t kSnowfall = 1101;   // class 4 (level 2), both directions
constexpr std::uint16_t kQueuing17 = 1610;  // class 3, update class 17

const TmcService kService{5, 0xE0, 12};

std::uint64_t gNow = 0;
std::uint64_t fakeNow() { return gNow; }

TmcMessage message(std::uint16_t event, std::uint16_t location, bool direction, std::uint32_t extent) {
    TmcMessage m;
    m.expiry = gNow + 3600;
    m.location = location;
    m.eventWord = static_cast<std::uint16_t>(event | extent << TmcMessage::kExtentShift);
    m.flags = direction ? TmcMessage::kDirection : 0;
    m.service = tmcServiceWord(kService.cc, kService.ltn, 3);
    m.ecc = kService.ecc;
    return m;
}

// Road elements over TMC locations: element e lies on the locations given
// for it, and each location lists its elements.
class FakeRoadData final : public TmcLocationIndex {
public:
    TmcService serviceOfMap = kService;
    std::map<std::uint32_t, std::pair<std::vector<TmcLocationRef>, std::uint32_t>> refs;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::vector<std::uint32_t>> elements;

    TmcService service() override { return serviceOfMap; }
    std::uint32_t locationsOfElement(std::uint32_t element, std::vector<TmcLocationRef>& out) override {
        out.clear();
        const auto it = refs.find(element);
        if (it == refs.end()) return 0;
        out = it->second.first;
        return it->second.second;
    }
    void elementsOfLocation(std::uint16_t location, std::uint32_t direction,
                            std::vector<std::uint32_t>& out) override {
        const auto it = elements.find({location, direction});
        if (it != elements.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
};

class TmcViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1'800'000'000;
        setTmcClock(&fakeNow);
        TmcMapLocations::install(&map_);
        stores_.load(false);
    }
    void TearDown() override {
        TmcMapLocations::install(nullptr);
        setTmcClock(nullptr);
    }

    std::int32_t level(app::TrafficSource& view, std::uint32_t element) {
        std::int32_t a = 0;
        std::int32_t b = 0;
        return view.jamLevel(element, a, b);
    }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\TMC2"};
    testing::FakeTmcMap map_;
    TmcStoreList stores_{folder_};
    TmcLocationLevels levels_{false};
    bool notice_ = false;
    FakeRoadData road_;
    const os::Rect region_{0, 0, 1000, 1000};
};

TEST_F(TmcViewsTest, TheTwoViewsTakeTheExtentsDifferently) {
    stores_.dispatch(message(kClosed, 100, false, 0));
    stores_.dispatch(message(kQueuing, 200, false, 2));
    stores_.dispatch(message(kSnowfall, 300, true, 1));
    stores_.dispatch(message(kStationary, 400, false, 1));

    TmcLevelView levelView(stores_, levels_, notice_);
    levelView.prepareRegion(&road_, region_);
    TmcLocationLevels closureLevels(true);
    closureLevels.rebuild(stores_, kService);

    struct Case {
        std::uint16_t location;
        std::uint32_t direction;
        std::int32_t levelClass;    // in the level view's cache, -1 absent
        std::int32_t closureClass;  // in a closure view's cache of all messages
    };
    const Case cases[] = {
        // Extent 0: only the closure view's walk enters the location.
        {100, 0, -1, 1},
        {101, 0, -1, -1},
        // Extent 2: the level view walks one location less.
        {200, 0, 3, 3},
        {201, 0, 3, 3},
        {202, 0, -1, 3},
        {203, 0, -1, -1},
        // Both directions: the chain's locations but the first get the
        // other direction as well.
        {300, 1, 4, 4},
        {299, 0, 4, 4},
        {299, 1, -1, 4},
        {298, 0, -1, 4},
        {300, 0, -1, -1},
        {400, 0, 2, 2},
        {401, 0, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location * 10 + c.direction);
        EXPECT_EQ(levels_.classOf(c.location, c.direction), c.levelClass);
        EXPECT_EQ(closureLevels.classOf(c.location, c.direction), c.closureClass);
    }
}

TEST_F(TmcViewsTest, AnElementTakesTheLevelOfItsLocations) {
    stores_.dispatch(message(kQueuing, 200, false, 1));
    stores_.dispatch(message(kSnowfall, 300, true, 1));
    stores_.dispatch(message(kStationary, 400, false, 1));
    // One location, two classes from two update classes: the closure wins.
    stores_.dispatch(message(kQueuing17, 500, false, 1));
    stores_.dispatch(message(kClosed, 500, false, 1));
    ASSERT_EQ(stores_.size(), 4u);

    struct Case {
        std::uint32_t element;
        std::vector<TmcLocationRef> refs;
        std::uint32_t leading;
        std::int32_t level;
        std::int32_t a, b;
    };
    const Case cases[] = {
        {1, {{200, 0}}, 0, 1, 1, 1},
        {2, {{300, 1}}, 0, 2, 1, 1},
        {3, {{400, 0}}, 0, 0, 128, 12},
        {4, {{500, 0}}, 0, 4, 1, 1},
        {5, {{999, 0}, {200, 1}, {300, 1}}, 0, 2, 1, 1},
        {6, {}, 0, 5, 1, 1},
        {7, {{201, 0}}, 0, 5, 1, 1},
        // Leading references: one of them must carry a level, and the level
        // comes from those after them.
        {8, {{999, 0}, {200, 0}}, 1, 5, 1, 1},
        {9, {{200, 0}, {300, 1}}, 1, 2, 1, 1},
        {10, {{200, 0}, {999, 0}}, 1, 5, 1, 1},
    };
    for (const Case& c : cases) road_.refs[c.element] = {c.refs, c.leading};
    TmcLevelView view(stores_, levels_, notice_);
    view.prepareRegion(&road_, region_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::int32_t a = 0;
        std::int32_t b = 0;
        EXPECT_EQ(view.jamLevel(c.element, a, b), c.level);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    // Without road data nothing is known.
    TmcLevelView bare(stores_, levels_, notice_);
    EXPECT_EQ(level(bare, 1), 5);
}

TEST_F(TmcViewsTest, OnlyQueuesStationaryTrafficAndProblemsRaiseTheNotice) {
    stores_.dispatch(message(kClosed, 100, false, 1));
    stores_.dispatch(message(kQueuing, 200, false, 1));
    road_.refs[1] = {{{100, 0}}, 0};
    road_.refs[2] = {{{777, 0}}, 0};
    road_.refs[3] = {{{200, 0}}, 0};
    TmcLevelView view(stores_, levels_, notice_);
    view.prepareRegion(&road_, region_);
    EXPECT_EQ(level(view, 1), 4);
    EXPECT_EQ(level(view, 2), 5);
    EXPECT_FALSE(notice_) << "a closure, or references without a level, tell nothing";
    EXPECT_EQ(level(view, 3), 1);
    EXPECT_TRUE(notice_);
}

TEST_F(TmcViewsTest, TheCacheIsRebuiltOnChangesExpiryAndAnotherMap) {
    TmcMessage soon = message(kQueuing, 200, false, 1);
    soon.expiry = gNow + 100;
    stores_.dispatch(soon);
    TmcLevelView view(stores_, levels_, notice_);
    const auto walks = [&] {
        const std::int32_t before = map_.chainCalls;
        view.prepareRegion(&road_, region_);
        return map_.chainCalls - before;
    };
    EXPECT_EQ(walks(), 1);
    EXPECT_EQ(walks(), 0) << "nothing changed";
    stores_.dispatch(message(kQueuing, 300, false, 1));
    EXPECT_EQ(walks(), 2) << "a store changed";
    EXPECT_EQ(walks(), 0);
    map_.stamp = 2;
    EXPECT_EQ(walks(), 2) << "another map";
    gNow += 101;
    EXPECT_EQ(walks(), 1) << "the earliest message expired";
    EXPECT_EQ(levels_.classOf(200, 0), -1);
    // Another service asks again, and finds nothing of this one.
    road_.serviceOfMap = {6, 0xE0, 12};
    EXPECT_EQ(walks(), 0);
    EXPECT_EQ(levels_.count(), 0u);
}

TEST_F(TmcViewsTest, TheViewsTellWhetherTheyHaveDataForTheirMap) {
    TmcLevelView view(stores_, levels_, notice_);
    EXPECT_TRUE(view.hasData(2)) << "no road data yet";
    EXPECT_FALSE(view.hasData(1));
    view.prepareRegion(&road_, region_);
    EXPECT_FALSE(view.hasData(63));
    stores_.dispatch(message(kQueuing, 200, false, 1));
    EXPECT_TRUE(view.hasData(63));
    EXPECT_EQ(view.dataVersion(), stores_.totalChangeCount());
    road_.serviceOfMap = {5, 0xE1, 12};
    view.prepareRegion(&road_, region_);
    EXPECT_FALSE(view.hasData(63));
    os::Rect bounds;
    EXPECT_TRUE(view.bounds(bounds));
    EXPECT_EQ(bounds.x1, region_.x1);
    EXPECT_EQ(view.kinds(), 2);
}

TEST_F(TmcViewsTest, TheClosureViewBlocksTheElementsOfClosuresAndStationaryTraffic) {
    stores_.dispatch(message(kClosed, 100, false, 0));
    stores_.dispatch(message(kStationary, 400, false, 0));
    stores_.dispatch(message(kQueuing, 200, false, 1));
    road_.elements[{100, 0}] = {7, 0};
    road_.elements[{400, 0}] = {9, 7};
    road_.elements[{200, 0}] = {11};
    road_.refs[7] = {{{100, 0}}, 0};
    road_.refs[11] = {{{200, 0}}, 0};

    TmcClosureView view(folder_, stores_.totalChangeCount());
    const std::int32_t version = view.dataVersion();
    // Made before, the view keeps what the files held then.
    stores_.dispatch(message(kClosed, 600, false, 0));
    road_.elements[{600, 0}] = {13};
    view.prepareRegion(&road_, region_);
    EXPECT_EQ(view.dataVersion(), version);

    struct Case {
        std::uint32_t element;
        bool blocked;
    };
    // Asked twice over, so that the recent answers are asked as well.
    const Case cases[] = {{7, true}, {0, true}, {9, true},  {11, false}, {13, false}, {8, false},
                          {7, true}, {0, true}, {8, false}, {11, false}, {9, true},   {1, false}};
    for (const Case& c : cases) EXPECT_EQ(view.isBlocked(c.element), c.blocked) << c.element;

    app::JamExtraAccessor* accessor = view.extraAccessor();
    ASSERT_NE(accessor, nullptr);
    std::uint8_t byte = 99;
    EXPECT_TRUE(accessor->coarseValue(9, byte));
    EXPECT_FALSE(accessor->coarseValue(11, byte));
    EXPECT_TRUE(accessor->shiftByte(byte));
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(accessor->byteMapValue(9, byte));
    std::int32_t a = 0;
    std::int32_t b = 0;
    EXPECT_EQ(accessor->jamClass(7, a, b), 4);
    EXPECT_EQ(accessor->jamClass(11, a, b), 5) << "only closures and stationary traffic";
    EXPECT_EQ(level(view, 7), 4);
}

// A routing map's block of location codes (RoutingTmcIndex.h), with main
// records only: element, leading flag, code, direction.
struct MainRecord {
    std::uint32_t element;
    bool leading;
    std::uint16_t code;
    bool direction;
};

std::vector<std::uint8_t> mapBlock(const TmcService& service, const std::vector<MainRecord>& records) {
    constexpr std::uint16_t kFirst = 100;
    os::CBufferOutputStream buffer(256);
    os::BitWriter bits(buffer);
    bits.write(32, kFirst);
    bits.write(5, 10);    // code width
    bits.write(10, 900);  // codes 100 to 1000
    bits.write(6, 8);     // key width
    bits.write(32, static_cast<std::uint32_t>(records.size()));
    bits.write(5, 0);  // no digit lists, no points
    for (const MainRecord& r : records) {
        bits.write(8, r.element);
        bits.write(1, r.leading ? 1 : 0);
        bits.write(10, r.code - kFirst);
        bits.write(1, r.direction ? 1 : 0);
    }
    bits.flush();
    std::vector<std::uint8_t> out = {'T', 'M', 'C', 'L', service.cc, service.ecc, service.ltn, 0};
    const std::uint32_t length = buffer.bytes().size();
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    for (std::uint32_t i = 0; i < length; ++i) out.push_back(buffer.bytes()[i]);
    return out;
}

// What routing hands the views for a map of its own: the map's index.
TEST_F(TmcViewsTest, TheViewsReadARoutingMapsOwnIndex) {
    stores_.dispatch(message(kClosed, 100, false, 1));
    stores_.dispatch(message(kQueuing, 300, true, 1));
    // Element 3 lies on 100 (leading) and on 300 backwards, 5 on 101, 8 on
    // 300 backwards, 9 on 299 backwards.
    const auto indexOf = [](const TmcService& service, const std::vector<MainRecord>& records) {
        std::vector<std::uint8_t> file(4, 0);
        const std::vector<std::uint8_t> block = mapBlock(service, records);
        file.insert(file.end(), block.begin(), block.end());
        map::testing::MemorySource source(file);
        return map::RoutingTmcIndex::openBlock(source, 4);
    };
    std::unique_ptr<map::RoutingTmcIndex> index = indexOf(kService, {{3, true, 100, false},
                                                                     {3, false, 300, true},
                                                                     {5, false, 101, false},
                                                                     {8, false, 300, true},
                                                                     {9, false, 299, true}});
    ASSERT_NE(index, nullptr);

    TmcClosureView closures(folder_, stores_.totalChangeCount());
    closures.prepareRegion(index.get(), region_);
    // The closure covers 100 and the location after it in direction 0.
    const std::pair<std::uint32_t, bool> blocked[] = {
        {3, true}, {5, true}, {8, false}, {9, false}, {4, false}};
    for (const auto& [element, isBlocked] : blocked)
        EXPECT_EQ(closures.isBlocked(element), isBlocked) << element;

    TmcLevelView levels(stores_, levels_, notice_);
    levels.prepareRegion(index.get(), region_);
    // Element 3's leading reference carries the closure, so it takes the
    // queue's level from the reference after it.  The queue, of one
    // direction, covers 300 in direction 1, not 299.  Routing asks by
    // directed reference; a location's level holds for both ways.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{3, 1}, {8, 1}, {9, 5}, {5, 5}, {7, 5}};
    for (const auto& [element, expected] : cases) {
        EXPECT_EQ(level(levels, element * 2), expected) << element;
        EXPECT_EQ(level(levels, element * 2 + 1), expected) << element << " against its way";
    }

    // A map of another table gives the messages no element.
    std::unique_ptr<map::RoutingTmcIndex> other = indexOf(TmcService{5, 0xE0, 13}, {{3, false, 100, false}});
    ASSERT_NE(other, nullptr);
    TmcClosureView elsewhere(folder_, stores_.totalChangeCount());
    elsewhere.prepareRegion(other.get(), region_);
    EXPECT_FALSE(elsewhere.isBlocked(3));
}
}  // namespace
}  // namespace services::traffic
