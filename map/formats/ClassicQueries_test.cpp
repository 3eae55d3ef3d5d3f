// The spatial questions of a classic map over writer-made towns with their
// spatial index: objects near a point, searches by request (small result or
// nearest first), the callback search, coverage and the point labels of a
// draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/system/Geo.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/ClassicResults.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/CalibratedView.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/PointDrawingContext.h"
#include "map/testing/TestMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/SmallMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Both the writer and the checks use this precision: town() and grid() store it in the map, and
// labelsOf expects it back in each label request.
constexpr std::uint8_t kBits = 24;
// Raw map units per stored coordinate step: 1 << (31 - 24) = 128. Points in the descriptions are
// in stored steps, while searches, rectangles and views take raw units, so a test converts with
// units() before it asks the map anything.
constexpr std::int32_t kUnit = 1 << (31 - kBits);

// An empty string returns early, so its character pointer is never read.
std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// Stored steps to raw units: units(1031, 2041) gives {131968, 261248}. Because the results are
// multiples of 128, labelsOf can divide by kUnit and get the written numbers back exactly.
os::Point units(std::int32_t x, std::int32_t y) { return {x * kUnit, y * kUnit}; }

// The shared small town: six houses on three streets and four points of interest, which make the
// ten objects that the tests count. The first two streets and the cafe, bank and their neighbours
// lie around (1020, 2025); Oak Avenue with the Corner Cafe and the Lookout lie several hundred
// steps away. Expected names, record number 1 for the bank and the label lists all depend on these
// values and their order, so a change here reaches many tests.
w::SmallMapDescription town() {
    w::SmallMapDescription d;
    d.coordinateBits = kBits;
    d.indexes = true;
    d.country = u"Freedonia";
    d.region = u"North Province";
    d.cities = {u"Springfield", u"Shelbyville"};
    d.streets = {
        {u"Main Street", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010}}},
        {u"Elm Street", 0, {{u"2", 1030, 2040}}},
        {u"Oak Avenue", 1, {{u"10", 1500, 2500}, {u"12", 1502, 2500}, {u"1", 1504, 2501}}},
    };
    d.pois = {
        {u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {u"+1 555 0100"}, {{u"Terrace", 1013, 2013}}},
        {u"Town Bank", u"Bank", 0x2F06, 1031, 2041, 1u, {}, {}},
        {u"Corner Cafe", u"Cafe", 0x2A00, 1501, 2502, 2u, {}, {}},
        {u"Lookout", u"Viewpoint", 0x2C04, 1000, 2600, std::nullopt, {}, {}},
    };
    return d;
}

// 10,000 points of one type on a 100 x 100 grid, two stored units apart.
w::SmallMapDescription grid() {
    w::SmallMapDescription d;
    d.coordinateBits = kBits;
    d.indexes = true;
    d.country = u"Freedonia";
    d.region = u"North Province";
    // x runs fastest, so the point of column i and row j is number j * 100 + i. Number 0 lies at
    // (1000, 2000), which the radius test relies on, and number 101 lies at (1002, 2002).
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i)
            d.pois.push_back({u"P", u"T", 0x2A00, 1000 + 2 * i, 2000 + 2 * j, std::nullopt, {}, {}});
    return d;
}

// Gives a fixed record filter.
class FixedFilter : public SearchRecordFilter {
public:
    // Keeps a reference to the caller's bits and hands out their address, so the bit set has to be
    // declared before the filter and outlive the searches that use it.
    explicit FixedFilter(const os::BitSet& bits) : bits_(bits) {}
    const os::BitSet* filter(SearchRequest&) override { return &bits_; }
    const os::BitSet* refreshFilter(SearchRequest&) override {
        ++refreshes;
        return &bits_;
    }
    int refreshes = 0;

private:
    const os::BitSet& bits_;
};

class Provider : public SearchObjectProvider {
public:
    // Notes which id was asked for and lends its own group set to the entry. The provider
    // therefore has to live as long as the search that uses the entry.
    bool entryFor(std::int32_t id, Entry& out) override {
        asked = id;
        out.groupSetCache = &groups;
        return true;
    }
    // Starts at -2, which is neither an id used in the tests nor the -1 that a refused search
    // returns, so an untouched provider can be told apart from one that was asked.
    std::int32_t asked = -2;
    os::BitSet groups;
};

// Collects what the callback search delivers. The ids add up over several searches, so a test that
// wants to look at one search alone has to clear them first.
class Consumer : public SearchCallback {
public:
    void onRecord(std::uint32_t recordId, std::int32_t value, void* context, std::uint8_t) override {
        ids.push_back(recordId);
        lastValue = value;
        lastContext = context;
    }
    std::vector<std::uint32_t> ids;
    std::int32_t lastValue = 0;
    void* lastContext = nullptr;
};

// Keeps the written file next to the map opened from it, because tests look up record positions
// and text references in the former to judge answers of the latter. The classic pointer is a
// second view of the object that map owns and ends with it.
struct OpenedMap {
    w::SmallMapFile written;
    std::unique_ptr<Map> map;
    ClassicVectorMap* classic = nullptr;
};

class ClassicQueriesTest : public ::testing::Test {
protected:
    void TearDown() override { Map::setCurrentMap(nullptr); }

    // Writes the description, opens the bytes as a map and makes that map the current one. With
    // several maps open, the one opened last is current, which a test has to change itself if it
    // wants another. The path given here comes back in the objects' texts, where one test looks
    // for the file name.
    static OpenedMap open(const w::SmallMapDescription& d) {
        OpenedMap opened;
        opened.written = w::writeSmallMap(d);
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.ym2");
        opened.map.reset(
            MapFormatRegistry::instance().createMap(new testing::MemorySource(opened.written.file.bytes),
                                                    location, 0x2C, 1033, nullptr));
        // Stays null if the registry picked another map class, which is why the tests assert on
        // classic before they use it.
        opened.classic = dynamic_cast<ClassicVectorMap*>(opened.map.get());
        // Found objects resolve through the current map.
        Map::setCurrentMap(opened.map.get());
        return opened;
    }

    // A member of the fixture, so it is in place before a test body opens its first map and stays
    // until the test is over.
    testing::InstalledVectorMapClasses classes_;
};

// Reads the name of each entry and sorts the names, so that comparisons state which objects were
// found and not in which order. An entry that cannot be read fails the test but still adds its
// name, so the count stays equal to the list's.
std::vector<std::u16string> namesOf(MapObjectList& list) {
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < list.count(); ++i) {
        ObjectInfo item;
        EXPECT_TRUE(list.get(i, item, 0x02));
        names.push_back(text(item.name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Checks the area search at its border and with type selections. The centre is computed backwards
// from the bank, so that the edge falls on it to the unit, and then moved by one raw unit, 1/128
// of a stored step, to lose it again.
TEST_F(ClassicQueriesTest, ObjectsNearAPointIncludeThoseOnTheRectangleEdge) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    ASSERT_EQ(town.classic->getObjectCount(), 10u);
    // A centre whose rectangle's east edge runs exactly through the bank.
    const os::Point bank = units(1031, 2041);
    const std::int32_t radius = 300;
    os::Rect probe;
    // A rectangle around x = 0 has its half width in x1. It is taken at the bank's own y because
    // the width of a given number of metres may change with y.
    probe.setAround({0, bank.y}, static_cast<float>(radius));
    const os::Point center{bank.x - probe.x1, bank.y};
    os::Rect rect;
    rect.setAround(center, static_cast<float>(radius));
    // The centre works only if the half width is the same at x = 0 and at the bank. If rounding
    // broke that, the edge checks below would prove nothing, so the test stops here.
    ASSERT_EQ(rect.x1, bank.x);

    std::unique_ptr<MapObjectList> near(town.map->findObjectsNear({}, center.x, center.y, radius, nullptr));
    ASSERT_TRUE(near);
    const std::vector<std::u16string> names = namesOf(*near);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Town Bank"), names.end());
    // One unit further west and the bank is outside.
    std::unique_ptr<MapObjectList> west(
        town.map->findObjectsNear({}, center.x - 1, center.y, radius, nullptr));
    // A search that finds nothing gives a null list, not an empty one. Both outcomes are accepted,
    // as long as the bank is the one object that went missing.
    if (west) {
        const std::vector<std::u16string> left = namesOf(*west);
        EXPECT_EQ(std::find(left.begin(), left.end(), u"Town Bank"), left.end());
        EXPECT_EQ(left.size() + 1, names.size());
    } else {
        EXPECT_EQ(names.size(), 1u);
    }
    EXPECT_EQ(near->reference().x, center.x);

    // Type selections: every type, the bank's type only, no type there.
    ObjectTypeSet all = testing::allTypes();
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});
    ObjectTypeSet none = testing::typeCodes({{0, 0x7000, 0x7001}});
    const os::Point town0 = units(1020, 2025);
    // 100 m around: Main and Elm Street with the cafe and the bank.
    std::unique_ptr<MapObjectList> everything(town.map->findObjectsNear({}, town0.x, town0.y, 100, &all));
    ASSERT_TRUE(everything);
    EXPECT_EQ(namesOf(*everything),
              (std::vector<std::u16string>{u"1", u"2", u"3", u"Cafe Luna", u"Town Bank"}));
    std::unique_ptr<MapObjectList> onlyBanks(town.map->findObjectsNear({}, town0.x, town0.y, 100, &banks));
    ASSERT_TRUE(onlyBanks);
    EXPECT_EQ(namesOf(*onlyBanks), (std::vector<std::u16string>{u"Town Bank"}));
    // A selection that matches no object gives null as well, even though the same rectangle holds
    // five objects without it.
    EXPECT_FALSE(town.map->findObjectsNear({}, town0.x, town0.y, 100, &none));
}

// Opens one town twice, with and without its kind index. A search by type needs that index and
// finds nothing without it, while a search without a selection still answers.
TEST_F(ClassicQueriesTest, AMapWithoutAdditionalSectionsFiltersNothingIn) {
    w::SmallMapDescription d = ::map::town();
    OpenedMap with = open(d);
    ASSERT_TRUE(with.classic);
    EXPECT_TRUE(with.classic->kindIndex().isKnown());
    // The same town with its kind index cut out of the sections record.
    Bytes bytes = with.written.file.bytes;
    // Bytes 252 to 255 of the file hold the offset of the sections record, lowest byte first. It
    // has to be read before the loop clears the record and the line after it clears the offset
    // itself.
    const std::uint32_t sections = bytes[252] | (bytes[253] << 8) | (bytes[254] << 16) | (bytes[255] << 24);
    for (int i = 0; i < 32; ++i) bytes[sections + i] = 0;
    bytes[252] = bytes[253] = bytes[254] = bytes[255] = 0;
    MapFileLocation location;
    std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(new testing::MemorySource(bytes),
                                                                     location, 0x2C, 1033, nullptr));
    auto& classic = dynamic_cast<ClassicVectorMap&>(*map);
    EXPECT_FALSE(classic.kindIndex().isKnown());
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});
    const os::Point town0 = units(1020, 2025);
    // The same selection and centre find the bank in the complete town, so the null here comes
    // from the missing index and not from the place or the type.
    EXPECT_FALSE(map->findObjectsNear({}, town0.x, town0.y, 100, &banks));
    std::unique_ptr<MapObjectList> all(map->findObjectsNear({}, town0.x, town0.y, 2000, nullptr));
    EXPECT_TRUE(all);
}

// Covers the pieces that results are made of: the order of two found objects, the life of a list's
// objects in the shared pool, and a list built from record positions.
TEST_F(ClassicQueriesTest, ResultListsOrderByDistanceAndEndCleanly) {
    SharedObjectList& pool = SharedObjectList::instance();
    const struct {
        float a, b;
        // The last case holds a value that is not a number. It is neither smaller nor greater than
        // 1, so the comparison has to answer 0 as for equal priorities.
        int order;
    } cases[] = {{1.0f, 2.0f, -1}, {2.0f, 1.0f, 1}, {3.5f, 3.5f, 0}, {std::nanf(""), 1.0f, 0}};
    for (const auto& c : cases) {
        FoundObject a, b;
        a.setPriority(c.a);
        b.setPriority(c.b);
        EXPECT_EQ(FoundObjectScoreOrder::compare(a, b), c.order) << c.a << " " << c.b;
    }

    // A holder of its own keeps the pool from being emptied when the list,
    // else its last holder, goes: what the list gives back is then counted
    // whatever earlier tests left handed out.
    pool.addUser();
    std::vector<FoundObject*> objects = {FoundObject::acquire(), FoundObject::acquire()};
    // The number of objects in use is the pool's size less its free ones. It is taken after the
    // two acquisitions, so it includes them and has to drop by exactly 2 when the list is gone.
    const std::size_t handedOut = pool.size() - pool.freeCount();
    {
        FoundObjectList list(std::move(objects));
        EXPECT_TRUE(objects.empty());
        // Reading the current object does not advance: two calls give the same pointer. With two
        // objects, next() succeeds once and then keeps returning null, and current() is null from
        // there on too.
        FoundObject* first = list.current();
        ASSERT_TRUE(first);
        EXPECT_EQ(list.current(), first);
        ASSERT_TRUE(list.next());
        EXPECT_EQ(list.next(), nullptr);
        EXPECT_EQ(list.next(), nullptr);
        EXPECT_EQ(list.current(), nullptr);
    }
    // The list gave its objects back to the pool.
    EXPECT_EQ(pool.size() - pool.freeCount(), handedOut - 2);
    pool.removeUser();

    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    // The list takes the positions over, so the vector is empty afterwards. It holds one position,
    // that of the bank, which makes index 1 the first one past the end.
    std::vector<std::uint32_t> positions = {town.written.poiRecords[1]};
    RecordPositionList records(*town.classic, std::move(positions));
    EXPECT_TRUE(positions.empty());
    ObjectInfo item;
    ASSERT_TRUE(records.get(0, item, 0x02));
    EXPECT_EQ(text(item.name), u"Town Bank");
    EXPECT_FALSE(records.get(1, item, 0x02));
}

// Runs its tests on the map of 10,000 points. The file is written once for the whole suite because
// that is the costly part; each test opens its own map from it, so no index state passes from one
// test to the next.
class GridTest : public ClassicQueriesTest {
protected:
    // Runs before a fixture object exists, when the map classes held by the fixture are not
    // installed yet. Writing the file works without them; opening it waits for SetUp.
    static void SetUpTestSuite() { gridFile_ = new w::SmallMapFile(w::writeSmallMap(grid())); }
    static void TearDownTestSuite() {
        delete gridFile_;
        gridFile_ = nullptr;
    }
    void SetUp() override {
        ClassicQueriesTest::SetUp();
        MapFileLocation location;
        map_.reset(MapFormatRegistry::instance().createMap(new testing::MemorySource(gridFile_->file.bytes),
                                                           location, 0x2C, 1033, nullptr));
        classic_ = dynamic_cast<ClassicVectorMap*>(map_.get());
        Map::setCurrentMap(map_.get());
    }
    void TearDown() override {
        // The current map is cleared before the map is destroyed, so the global pointer does not
        // outlive it.
        Map::setCurrentMap(nullptr);
        map_.reset();
        ClassicQueriesTest::TearDown();
    }

    static w::SmallMapFile* gridFile_;
    std::unique_ptr<Map> map_;
    ClassicVectorMap* classic_ = nullptr;
};

w::SmallMapFile* GridTest::gridFile_ = nullptr;

// isqrt(10000) / 4 + 100 = 125: up to 125 candidates are sorted at once.
TEST_F(GridTest, SmallCandidateCountsAreSortedAtOnceLargerOnesComeNearestFirst) {
    ASSERT_TRUE(classic_);
    ASSERT_EQ(classic_->getObjectCount(), 10000u);
    const struct {
        std::uint32_t candidates;
        bool small;
    } cases[] = {{124, true}, {125, true}, {126, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidates);
        os::BitSet bits = os::BitSet::create(10000);
        // 79 shares no factor with 10000, so different i give different bits and the set holds
        // exactly the wanted number of candidates. The largest case ends at 125 * 79 = 9875. The
        // steps of 79 also spread the candidates over the grid.
        for (std::uint32_t i = 0; i < c.candidates; ++i) bits.set(i * 79 % 10000, true);
        FixedFilter provider(bits);
        SearchRequest request;
        request.filter = &provider;
        request.center = units(1100, 2100);
        std::unique_ptr<FoundObjectIterator> found(map_->searchObjects(request));
        ASSERT_TRUE(found);
        EXPECT_EQ(dynamic_cast<FoundObjectList*>(found.get()) != nullptr, c.small);
        // Either way: every candidate once, nearest first.
        std::set<std::uint32_t> positions;
        // Starts below any distance, so an object lying right on the centre, with priority 0,
        // passes the first comparison.
        float last = -1.0f;
        std::uint32_t n = 0;
        for (FoundObject* f = found->current(); f; f = found->next(), ++n) {
            EXPECT_GE(f->priority(), last);
            last = f->priority();
            // insert reports whether the position was new, so an object delivered twice fails here
            // even if the total happened to be right.
            EXPECT_TRUE(positions.insert(f->objectIndex).second);
        }
        EXPECT_EQ(n, c.candidates);
    }
    // A filter without a single bit leaves no candidate, and the search then returns null and not
    // an iterator that is at its end.
    os::BitSet empty = os::BitSet::create(10000);
    FixedFilter nothing(empty);
    SearchRequest request;
    request.filter = &nothing;
    EXPECT_FALSE(map_->searchObjects(request));
}

// Uses a filter with just the first point, at (1000, 2000), so the outcome depends on the centre
// and the radius alone. The radius of a request is both input and output: a search that fails the
// check replaces it with the distance reached.
TEST_F(GridTest, TheRadiusCheckRunsFromZeroAndWritesTheReachedRadiusBack) {
    ASSERT_TRUE(classic_);
    os::BitSet bits = os::BitSet::create(10000);
    bits.set(0, true);
    FixedFilter provider(bits);

    // Far away (about 11 km north): nothing within one metre.
    SearchRequest far;
    far.filter = &provider;
    far.center = units(1100, 2000 + 100 * 1000);
    far.radius = 1.0f;
    EXPECT_FALSE(map_->searchObjects(far));
    EXPECT_GT(far.radius, 1000.0f);
    // The expected value comes from the index itself: start a nearest query at the same centre,
    // take one node and read the radius. Both sides take the same steps, so the floats are
    // compared for exact equality. finish() ends the query before the searches that follow.
    EXPECT_EQ(far.radius, [&] {
        SpatialIndex& index = classic_->indexA();
        index.queryNearest(far.center, nullptr, nullptr);
        index.nextNode();
        const float reached = index.radius();
        index.finish();
        return reached;
    }());

    // Negative: no check at all; zero at a point of the map: the check runs
    // and passes.
    for (float radius : {-1.0f, 0.0f}) {
        SCOPED_TRACE(radius);
        SearchRequest request;
        request.filter = &provider;
        // The negative radius is tried from the far centre, where a radius of one metre failed a
        // moment ago. Zero is tried exactly on the point, the one place where it can pass.
        request.center = radius < 0 ? far.center : units(1000, 2000);
        request.radius = radius;
        std::unique_ptr<FoundObjectIterator> found(map_->searchObjects(request));
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->current());
        EXPECT_EQ(found->current()->objectIndex, gridFile_->poiRecords[0]);
        // When the search succeeds, the radius in the request stays as the caller set it.
        EXPECT_EQ(request.radius, radius);
    }
}

TEST_F(ClassicQueriesTest, TheNearestCursorDeliversEqualPointsAndRunsDryToAFarOne) {
    // 150 objects on one point and one about 500 km east: the far one only
    // comes when the query has run dry.  The equal ones come in record
    // order, not in the order of wherever the pool put them.
    w::SmallMapDescription d = ::map::town();
    d.streets.clear();
    d.pois.clear();
    for (int i = 0; i < 150; ++i) d.pois.push_back({u"Same", u"T", 0x2A00, 1000, 2000, std::nullopt, {}, {}});
    // Turns 500 km into stored steps. The distance over 1000 steps, divided by 1000, gives metres
    // per step, and 500000 divided by that gives the offset. It is measured at y = 0, so the true
    // distance at y = 2000 may differ; the checks below compare with the real one.
    const std::int32_t east =
        1000 + static_cast<std::int32_t>(500000.0 / (os::geo::distance({0, 0}, {kUnit * 1000, 0}) / 1000.0));
    d.pois.push_back({u"Far", u"T", 0x2A00, east, 2000, std::nullopt, {}, {}});
    OpenedMap opened = open(d);
    ASSERT_TRUE(opened.classic);
    SearchRequest request;
    request.center = units(1000, 2000);
    std::unique_ptr<FoundObjectIterator> found(opened.map->searchObjects(request));
    ASSERT_TRUE(found);
    // 151 candidates exceed the limit for sorting at once, which by the rule noted at the grid
    // test is 12 / 4 + 100 = 103, so this has to be the nearest-first cursor.
    EXPECT_EQ(dynamic_cast<FoundObjectList*>(found.get()), nullptr);
    std::vector<std::uint32_t> positions;
    std::vector<float> distances;
    for (FoundObject* f = found->current(); f; f = found->next()) {
        positions.push_back(f->objectIndex);
        distances.push_back(f->priority());
    }
    ASSERT_EQ(distances.size(), 151u);
    // The set drops duplicates, so a size of 151 means that no object came twice and none is
    // missing.
    EXPECT_EQ(std::set<std::uint32_t>(positions.begin(), positions.end()).size(), 151u);
    // The first 150 all have distance 0, so the distance cannot order them and the record position
    // has to. The far object is left out of this check.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.begin() + 150));
    EXPECT_EQ(distances[0], 0.0f);
    EXPECT_EQ(distances[149], 0.0f);
    EXPECT_NEAR(distances[150], os::geo::distance(units(1000, 2000), units(east, 2000)), 1.0f);
    EXPECT_GT(distances[150], 200000.0f);
}

// Reads reference orders from two maps that have served no search before, then repeats the
// searches on a third map one after another and side by side. Any state left behind by an earlier
// cursor would show as a different order.
TEST_F(ClassicQueriesTest, NearestCursorsAfterOneAnotherAnswerAsOnAFreshMap) {
    // Enough objects for the nearest cursor; a cursor given up half read
    // leaves its index to the next search, which must not see its state.
    w::SmallMapDescription d = ::map::town();
    d.streets.clear();
    d.pois.clear();
    // 20 columns by 15 rows with uneven steps of 37 and 53. The corners lie at (1000, 2000) and
    // (1703, 2742), so the two centres used below sit at or near opposite ends and give clearly
    // different orders.
    for (int i = 0; i < 300; ++i)
        d.pois.push_back(
            {u"P", u"T", 0x2A00, 1000 + (i % 20) * 37, 2000 + (i / 20) * 53, std::nullopt, {}, {}});
    // Reads at most limit objects and then destroys the cursor. With a limit of 7 the loop has
    // already stepped to the eighth object when it stops, so the cursor is given up in the middle
    // of its query.
    const auto read = [&](Map& map, const os::Point& center, std::size_t limit) {
        SearchRequest request;
        request.center = center;
        std::unique_ptr<FoundObjectIterator> found(map.searchObjects(request));
        std::vector<std::uint32_t> positions;
        if (!found) return positions;
        EXPECT_EQ(dynamic_cast<FoundObjectList*>(found.get()), nullptr);
        for (FoundObject* f = found->current(); f && positions.size() < limit; f = found->next())
            positions.push_back(f->objectIndex);
        return positions;
    };
    const os::Point west = units(1000, 2000), east = units(1700, 2700);
    OpenedMap fresh = open(d);
    ASSERT_TRUE(fresh.classic);
    const std::vector<std::uint32_t> fromWest = read(*fresh.map, west, 1000);
    ASSERT_EQ(fromWest.size(), 300u);
    OpenedMap other = open(d);
    const std::vector<std::uint32_t> fromEast = read(*other.map, east, 1000);

    OpenedMap opened = open(d);
    ASSERT_TRUE(opened.classic);
    // Gives up after 7 of 300 objects. The full read from the other end comes right after it, and
    // the last one returns to the first centre to show that it starts from the beginning again.
    EXPECT_EQ(read(*opened.map, west, 7), std::vector<std::uint32_t>(fromWest.begin(), fromWest.begin() + 7));
    EXPECT_EQ(read(*opened.map, east, 1000), fromEast);
    EXPECT_EQ(read(*opened.map, west, 1000), fromWest);
    // Two cursors at once: each reads its own index.
    SearchRequest a, b;
    a.center = west;
    b.center = east;
    std::unique_ptr<FoundObjectIterator> first(opened.map->searchObjects(a));
    std::unique_ptr<FoundObjectIterator> second(opened.map->searchObjects(b));
    ASSERT_TRUE(first && second);
    std::vector<std::uint32_t> gotWest, gotEast;
    for (FoundObject* f = first->current(); f; f = first->next()) {
        gotWest.push_back(f->objectIndex);
        // The second cursor moves one step for each step of the first. Both have 300 objects, so
        // both are read to the end, and the steps alternate all the way.
        if (FoundObject* g = second->current()) {
            gotEast.push_back(g->objectIndex);
            second->next();
        }
    }
    EXPECT_EQ(gotWest, fromWest);
    EXPECT_EQ(gotEast, fromEast);
}

// While the searching map is the current one its cursors read a record's
// texts only when they hand the object out; while another map is current
// every record resolves at once through it.  Over one file the two ways
// must hand out the same objects, in the same order, with the same texts,
// whether a cursor is read through, given up half read or read beside
// another.
TEST_F(ClassicQueriesTest, ObjectsHandedOutAreTheSameWhenTheirTextsAreReadLate) {
    w::SmallMapDescription d = ::map::town();
    d.pois.clear();
    // The streets stay because the points refer to them; without houses the map holds exactly the
    // 300 objects added below.
    for (w::SmallMapStreet& street : d.streets) street.houses.clear();
    // Every object at its own distance from the search's point, on its way
    // out from it; names, types and categories differ between neighbours.
    const std::u16string categories[] = {u"Cafe", u"Bank", u"Viewpoint"};
    const std::uint16_t types[] = {0x2A00, 0x2F06, 0x2C04};
    for (int i = 0; i < 300; ++i) {
        // Three of four points belong to a street, one each in turn, and the fourth to none, so
        // neighbours differ in their address too.
        const std::uint32_t street = static_cast<std::uint32_t>(i % 4);
        // The two letters make each name unique: i = 0 gives "Place Aa", i = 27 gives "Place Bb".
        // An object carrying its neighbour's texts would therefore be noticed.
        d.pois.push_back({u"Place " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + i / 26)),
                          categories[i % 3],
                          types[i % 3],
                          1000 + 3 * i,
                          2000 + 2 * i,
                          street < 3 ? std::optional<std::uint32_t>(street) : std::nullopt,
                          {},
                          {}});
    }
    // Flattens a found object into one string: keys, distance, names, texts and position. Two
    // result lists can then be compared as plain vectors. Going through FoundObject::info makes it
    // see the object as a caller would.
    const auto describe = [](FoundObject& f) {
        const ObjectInfo& item = FoundObject::info(f);
        std::u16string s;
        // The bar after each part keeps neighbouring fields apart; without it, 1 followed by 23
        // would read the same as 12 followed by 3.
        const auto add = [&s](const std::u16string& part) { s += part + u"|"; };
        const auto number = [&](std::int64_t n) {
            const std::string digits = std::to_string(n);
            add(std::u16string(digits.begin(), digits.end()));
        };
        number(f.objectIndex);
        number(f.objectKey[0]);
        number(f.objectKey[1]);
        number(f.dataReference);
        // The distance is compared in whole thousandths, which is fine enough to notice a changed
        // value and needs no text form of a float.
        number(static_cast<std::int64_t>(f.priority() * 1000.0f));
        for (const os::LocalizedName& name : item.names) {
            number(name.language);
            add(text(name.name));
        }
        add(text(item.name));
        add(text(item.read.keyText));
        add(text(item.brandName));
        number(item.brandNumber);
        number(item.typeCode);
        add(text(item.read.detail.fileName));
        add(text(item.read.addressText));
        number(item.position.x);
        number(item.position.y);
        return s;
    };
    // The last argument states which kind of result is expected, so a search that silently took
    // the other way fails even when its objects agree.
    const auto read = [&](Map& map, SearchRequest& request, std::size_t limit, bool small) {
        std::vector<std::u16string> out;
        std::unique_ptr<FoundObjectIterator> found(map.searchObjects(request));
        if (!found) return out;
        EXPECT_EQ(dynamic_cast<FoundObjectList*>(found.get()) != nullptr, small);
        for (FoundObject* f = found->current(); f && out.size() < limit; f = found->next())
            out.push_back(describe(*f));
        return out;
    };
    os::BitSet some = os::BitSet::create(300);
    // Every seventh of 300 records, 0 to 294, makes 43. That is below the limit for sorting at
    // once, so the filtered search covers the list and the others cover the cursor.
    for (std::uint32_t i = 0; i < 300; i += 7) some.set(i, true);
    FixedFilter filter(some);

    OpenedMap searched = open(d);
    // A second map over an equal file. It is never searched; it serves as the current map, through
    // which the found objects resolve in the second run.
    OpenedMap other = open(d);
    ASSERT_TRUE(searched.classic && other.classic);
    const os::Point center = units(1000, 2000), far = units(1900, 2600);
    struct Results {
        std::vector<std::u16string> all, half, resumed, fromFar, small, beside, besideFar;
    };
    // Runs the whole series on the same searched map; what differs between two calls is which map
    // is current. The order inside matters: the read of 9 objects is given up and is followed
    // directly by a full one, which has to begin at the first object again.
    const auto search = [&](Map* current) {
        Map::setCurrentMap(current);
        Results r;
        SearchRequest near, away, filtered;
        near.center = center;
        away.center = far;
        filtered.center = center;
        filtered.filter = &filter;
        r.all = read(*searched.map, near, 1000, false);
        r.half = read(*searched.map, near, 9, false);
        r.resumed = read(*searched.map, near, 1000, false);
        r.fromFar = read(*searched.map, away, 1000, false);
        r.small = read(*searched.map, filtered, 1000, true);
        std::unique_ptr<FoundObjectIterator> first(searched.map->searchObjects(near));
        std::unique_ptr<FoundObjectIterator> second(searched.map->searchObjects(away));
        // The lambda returns a value, so the asserting macros that leave a test cannot be used in
        // it. The check reports the failure and the next line leaves before a null cursor is read.
        EXPECT_TRUE(first && second);
        if (!first || !second) return r;
        for (FoundObject* f = first->current(); f; f = first->next()) {
            r.beside.push_back(describe(*f));
            if (FoundObject* g = second->current()) {
                r.besideFar.push_back(describe(*g));
                second->next();
            }
        }
        return r;
    };
    // The late run comes first and the other is its reference. The checks below first make sure
    // that the reference is complete, because two empty lists would also compare equal.
    const Results late = search(searched.map.get());
    const Results atOnce = search(other.map.get());
    ASSERT_EQ(atOnce.all.size(), 300u);
    EXPECT_EQ(atOnce.small.size(), 43u);
    EXPECT_EQ(late.all, atOnce.all);
    EXPECT_EQ(late.half, std::vector<std::u16string>(atOnce.all.begin(), atOnce.all.begin() + 9));
    EXPECT_EQ(late.half, atOnce.half);
    EXPECT_EQ(late.resumed, atOnce.all);
    EXPECT_EQ(late.fromFar, atOnce.fromFar);
    EXPECT_EQ(late.small, atOnce.small);
    EXPECT_EQ(late.beside, atOnce.all);
    EXPECT_EQ(late.besideFar, atOnce.fromFar);
    // The records carry their texts.
    EXPECT_NE(late.all[0].find(u"|Place Aa|Place Aa|Cafe|"), std::u16string::npos);
    EXPECT_NE(late.all[0].find(u"town.ym2"), std::u16string::npos);
}

// Goes through refused requests, a served one and one whose rectangle just misses the bank, once
// without and once with the third index. The refused ones come first, while the provider and the
// consumer are still untouched.
TEST_F(ClassicQueriesTest, TheCallbackSearchServesOnlyProvidedRequestsAndGrowsWithoutAThirdIndex) {
    for (bool third : {false, true}) {
        SCOPED_TRACE(third);
        w::SmallMapDescription d = ::map::town();
        d.thirdIndex = third;
        OpenedMap opened = open(d);
        ASSERT_TRUE(opened.classic);
        EXPECT_EQ(opened.classic->indexC().isOpen(), third);
        Provider provider;
        os::BitSet unused = os::BitSet::create(4);
        FixedFilter filter(unused);

        // Requests it cannot serve: the consumer hears nothing.
        Consumer consumer;
        const os::Point bank = units(1031, 2041);
        // The rectangle reaches 10 raw units to each side of the bank, less than a tenth of a
        // stored step.
        const os::Rect around(bank.x - 10, bank.y - 10, bank.x + 10, bank.y + 10);
        SearchRequest noId;
        noId.provider = &provider;
        SearchRequest noProvider;
        noProvider.id = 3;
        SearchRequest filtered;
        filtered.id = 3;
        filtered.provider = &provider;
        filtered.filter = &filter;
        // One request lacks the id, one lacks the provider, and one has both but also a record
        // filter. Each is refused with -1 before the provider is asked or a record is delivered.
        for (const SearchRequest* r : {&noId, &noProvider, &filtered})
            EXPECT_EQ(opened.map->searchObjectsWithCallback(around, *r, consumer), -1);
        EXPECT_TRUE(consumer.ids.empty());
        EXPECT_EQ(provider.asked, -2);

        // Around the bank: its record, with the request id as value.
        SearchRequest request;
        request.id = 3;
        request.provider = &provider;
        EXPECT_EQ(opened.map->searchObjectsWithCallback(around, request, consumer), 0);
        EXPECT_EQ(provider.asked, 3);
        // The bank is the second point of town(), and record numbers start at 0.
        const std::uint32_t bankId = 1;
        EXPECT_NE(std::find(consumer.ids.begin(), consumer.ids.end(), bankId), consumer.ids.end());
        EXPECT_EQ(consumer.lastValue, 3);
        EXPECT_NE(consumer.lastContext, nullptr);
        // The callback search leaves no query behind that a later area
        // search inside its rectangle would take for its own.
        std::unique_ptr<MapObjectList> near(opened.map->findObjectsNear({}, bank.x, bank.y, 1, nullptr));
        ASSERT_TRUE(near);
        EXPECT_EQ(near->count(), 1u);

        // A rectangle ending 100 units west of the deepest cells that hold the
        // bank reaches them only when grown by 250.
        std::int32_t cellWest = bank.x;
        for (SpatialIndex* index : {&opened.classic->indexA(), &opened.classic->indexC()}) {
            if (!index->isOpen()) continue;
            // A query of one raw unit at the bank leads down to the cell that holds it. The level
            // is checked because a larger cell would have its west edge elsewhere and move the
            // rectangle below.
            index->queryRect(os::Rect(bank.x, bank.y, bank.x + 1, bank.y + 1), kBits, nullptr);
            ASSERT_TRUE(index->nextNode());
            EXPECT_EQ(index->currentLevel(), kBits);
            // Takes the westernmost edge over all open indexes, so the gap of 100 units holds for
            // whichever of them the search uses.
            cellWest = std::min(cellWest, index->currentRect().x0);
            index->finish();
        }
        consumer.ids.clear();
        // Ends 100 units west of the cell. Grown by 250 it reaches 150 units past the cell's edge,
        // and without growth it stays clear. With a third index open the search does not grow, so
        // the bank must be absent.
        const os::Rect west(cellWest - 2000, bank.y - 10, cellWest - 100, bank.y + 10);
        opened.map->searchObjectsWithCallback(west, request, consumer);
        const bool delivered =
            std::find(consumer.ids.begin(), consumer.ids.end(), bankId) != consumer.ids.end();
        EXPECT_EQ(delivered, !third);
    }
}

TEST_F(ClassicQueriesTest, CoverageIsTheIndexCellsWithinTheClip) {
    OpenedMap opened = open(::map::town());
    ASSERT_TRUE(opened.classic);
    testing::PointDrawingContext context;
    // The clip is the whole map, so no cell is cut off by it and the polygons stand for the full
    // coverage.
    context.view.visible = opened.map->bounds();
    os::Rect bounds;
    PolygonList polygons;
    opened.map->getCoverage(context, bounds, polygons);
    EXPECT_EQ(bounds.x0, opened.map->bounds().x0);
    ASSERT_FALSE(polygons.empty());
    for (const auto& polygon : polygons) {
        ASSERT_EQ(polygon.size(), 4u);
        for (const os::Point& p : polygon) EXPECT_TRUE(context.view.visible.containsPoint(p));
    }

    // The coverage drawing fills the top cells that meet the clip, and
    // draws them again for a clip inside the first.
    EXPECT_FALSE(opened.map->drawCoverage(context, 7));
    const auto fills = [&context] {
        return std::count_if(context.log.begin(), context.log.end(),
                             [](const std::string& s) { return s == "fillPolygon 4 7"; });
    };
    const auto first = fills();
    EXPECT_GE(first, 1);
    // The drawing and the polygon list have to agree: one fill for each polygon.
    EXPECT_EQ(static_cast<std::size_t>(first), polygons.size());
    // A small corner of the first clip. The log keeps its earlier entries, so the count has to
    // rise above the first one to show that something was drawn again.
    context.view.visible = os::Rect(context.view.visible.x0, context.view.visible.y0,
                                    context.view.visible.x0 + 1000, context.view.visible.y0 + 1000);
    opened.map->drawCoverage(context, 7);
    EXPECT_GT(fills(), first);
}

// A point label in a form that can be compared: positions in stored steps, and the identifier
// replaced by the text it refers to.
struct Label {
    std::u16string style;
    std::u16string text;
    std::int32_t x, y;
    std::u16string name;
    std::uint16_t type;
    bool showText;
    friend bool operator==(const Label&, const Label&) = default;
};

// Turns the recorded requests into labels and checks on the way what is equal for all of them:
// precision, full opacity and no further objects. The result is sorted by name, so expected lists
// have to be written in that order.
std::vector<Label> labelsOf(const testing::PointDrawingContext& context, w::SmallMapFile& written) {
    std::vector<Label> out;
    for (const PointLabelRequest& r : context.labels) {
        std::u16string name;
        // The identifier of a request is the file reference of a text, so the writer's table of
        // references leads back to the name. If none matches, the name stays empty and the
        // comparison with the expected list fails.
        for (const auto& [t, ref] : written.references)
            if (static_cast<std::int32_t>(ref) == r.identifier) name = t;
        EXPECT_EQ(r.precision, kBits);
        EXPECT_EQ(r.alpha, 255);
        EXPECT_EQ(r.moreObjects, 0);
        out.push_back({text(r.styleName), text(r.labelText), r.point.x / kUnit, r.point.y / kUnit, name,
                       r.typeCode, r.showText != 0});
    }
    std::sort(out.begin(), out.end(), [](const Label& a, const Label& b) { return a.name < b.name; });
    return out;
}

TEST_F(ClassicQueriesTest, ADrawInTheCalibratedViewHandsExactPointLabels) {
    OpenedMap opened = open(::map::town());
    ASSERT_TRUE(opened.classic);
    const testing::CalibratedView view(units(1020, 2025));
    testing::PointDrawingContext context;
    view.setUp(context);
    // A skin point spacing of 1000 map units: 37 pixels, cells of level 29,
    // deeper than the map's 24 bits: every drawable point is drawn.
    context.spacing = 1000;
    opened.map->draw(context, 0);
    // In the order of labelsOf, by name: the digit sorts before the letters. The house has no
    // style name, while the points of interest carry their category as style.
    const std::vector<Label> expected = {
        {u"", u"2", 1030, 2040, u"2", 0x2800, true},
        {u"Cafe", u"Cafe Luna", 1011, 2012, u"Cafe Luna", 0x2A00, true},
        {u"Bank", u"Town Bank", 1031, 2041, u"Town Bank", 0x2F06, true},
    };
    EXPECT_EQ(labelsOf(context, opened.written), expected);

    // Painted as markers where the view shows them.
    graphics::Painter painter = graphics::testing::makePainter(graphics::Argb32, 480, 272, 0xFFFFFFFFu);
    for (const PointLabelRequest& r : context.labels) {
        const os::Point at = view.toScreen(r.point);
        // The labels must fall inside the picture of 480 by 272 pixels. This checks the calibrated
        // view and the points together, before anything is painted.
        ASSERT_TRUE(at.x >= 0 && at.x < 480 && at.y >= 0 && at.y < 272);
        // A square of 7 by 7 pixels around the point, blue for a house and red for the rest. The
        // test on each pixel cuts the square off at the border of the picture.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (at.x + dx >= 0 && at.x + dx < 480 && at.y + dy >= 0 && at.y + dy < 272)
                    painter.target->setPixelColor(at.x + dx, at.y + dy,
                                                  r.typeCode == 0x2800 ? graphics::color::make(0, 0, 255)
                                                                       : graphics::color::make(255, 0, 0));
    }
    EXPECT_FALSE(graphics::testing::saveForLooking(painter, "classic_points").empty());
}

TEST_F(ClassicQueriesTest, DrawingFollowsSelectionsStylesAndDensity) {
    OpenedMap opened = open(::map::town());
    ASSERT_TRUE(opened.classic);
    const testing::CalibratedView view(units(1020, 2025));
    // Draws one frame with a fresh context and returns names with their text flag. The adjustment
    // runs after the defaults and can therefore override them, including the view and the spacing.
    const auto draw = [&](auto&& adjust) {
        testing::PointDrawingContext context;
        view.setUp(context);
        context.spacing = 1000;
        adjust(context);
        opened.map->draw(context, 0);
        std::vector<std::pair<std::u16string, bool>> shown;
        for (const Label& l : labelsOf(context, opened.written)) shown.emplace_back(l.name, l.showText);
        return shown;
    };
    using Shown = std::vector<std::pair<std::u16string, bool>>;
    ObjectTypeSet none = testing::typeCodes({{0, 0x7000, 0x7001}});
    // Takes in the cafe (0x2A00) and the bank (0x2F06) but not the house (0x2800), so the house
    // disappears from the expected lists.
    ObjectTypeSet pois = testing::typeCodes({{0, 0x2A00, 0x3000}});
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});

    EXPECT_EQ(draw([&](testing::PointDrawingContext& c) { c.mainSelection = &none; }), Shown{});
    EXPECT_EQ(draw([&](testing::PointDrawingContext& c) { c.mainSelection = &pois; }),
              (Shown{{u"Cafe Luna", true}, {u"Town Bank", true}}));
    // A second selection: texts only for its objects.
    EXPECT_EQ(draw([&](testing::PointDrawingContext& c) {
                  c.mainSelection = &pois;
                  c.secondSelection = &banks;
              }),
              (Shown{{u"Cafe Luna", false}, {u"Town Bank", true}}));
    // No style, or neither a usable font nor an icon: not drawn.
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) { c.unstyled = {u"Bank"}; }),
              (Shown{{u"2", true}, {u"Cafe Luna", true}}));
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) {
                  c.fontless = {u"Bank", u"Cafe"};
              }),
              (Shown{{u"2", true}}));
    // Both styles lack a font, but the cafe's has an icon, and that is enough to keep it. The bank
    // has neither and stays out, as in the case before.
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) {
                  c.fontless = {u"Bank", u"Cafe"};
                  c.withIcon = {u"Cafe"};
              }),
              (Shown{{u"2", true}, {u"Cafe Luna", true}}));
    // Not drawing, or the map out of sight: nothing.
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) { c.drawing = false; }), Shown{});
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) { c.view.visible = os::Rect(0, 0, 10, 10); }),
              Shown{});
    // Dense: below the spacing at the view's level (3), one object per
    // index node; the three points share a top cell.
    EXPECT_EQ(draw([](testing::PointDrawingContext& c) { c.spacing = 0; }).size(), 1u);
}

TEST_F(ClassicQueriesTest, AFrameOfStagesHandsEachLabelOnce) {
    OpenedMap opened = open(::map::town());
    ASSERT_TRUE(opened.classic);
    // The map's own stages (2, 1, 0): each of the three points once.
    {
        testing::PointDrawingContext context;
        testing::CalibratedView(units(1020, 2025)).setUp(context);
        context.spacing = 1000;
        opened.map->drawPasses(context, 0);
        EXPECT_EQ(context.labels.size(), 3u);
    }
    // The stages the atlas draws a map in, flat (2 then 1) and tilted (1),
    // and single draws in one stage; -1 stands for a draw outside a frame.
    struct Case {
        std::vector<std::int32_t> stages;
        std::uint32_t labels;
    };
    // Together the cases show that the labels come in stage 1 and outside a frame, while stages 2
    // and 0 add none. That is why both the flat and the tilted frame end with three labels and not
    // with duplicates.
    for (const Case& c : {Case{{2, 1}, 3}, Case{{1}, 3}, Case{{2}, 0}, Case{{0}, 0}, Case{{-1}, 3}}) {
        testing::PointDrawingContext context;
        testing::CalibratedView(units(1020, 2025)).setUp(context);
        context.spacing = 1000;
        for (std::int32_t stage : c.stages) {
            // One context is used for all stages of a case, so its labels add up as they would
            // over a real frame.
            context.setStage(stage);
            opened.map->draw(context, 0);
        }
        EXPECT_EQ(context.labels.size(), c.labels) << "stages " << c.stages.size() << " from " << c.stages[0];
    }
}

TEST_F(ClassicQueriesTest, WarmDrawsAndVisibleQueriesAllocateNothing) {
    OpenedMap opened = open(::map::town());
    ASSERT_TRUE(opened.classic);
    testing::PointDrawingContext context;
    testing::CalibratedView(units(1020, 2025)).setUp(context);
    context.spacing = 1000;
    // Without this the context would store each request in a growing vector, and its own
    // allocations would be counted against the map. The plain counter is enough here.
    context.recordLabels = false;
    ObjectTypeSet pois = testing::typeCodes({{0, 0x2A00, 0x3000}});
    context.mainSelection = &pois;
    // Warm: both kinds of draw once (texts cached, buffers grown, nodes
    // recycled).
    opened.map->draw(context, 0);
    context.mainSelection = nullptr;
    opened.map->draw(context, 0);
    const std::uint32_t warm = context.labelCount;
    // Two labels with the selection (cafe and bank) and three without it. A wrong count would mean
    // that the warming draws had missed something, so the test stops.
    ASSERT_EQ(warm, 5u);

    // Created after the warming draws, whose allocations are expected. The count is read once more
    // at the start, and the check at the end looks at the difference.
    os::testing::RefusingHeap heap;
    const std::uint32_t before = heap.requests();
    for (int i = 0; i < 10; ++i) {
        context.mainSelection = &pois;
        opened.map->draw(context, 0);
        context.mainSelection = nullptr;
        opened.map->draw(context, 0);
    }
    SpatialIndex& index = opened.classic->indexA();
    for (int i = 0; i < 10; ++i) {
        index.queryVisible(context, 24, nullptr, nullptr);
        std::uint32_t id = 0;
        // Runs the query dry. The ids do not matter; fetching the records is what must not
        // allocate.
        while (index.nextRecord(id, false)) {
        }
        index.finish();
    }
    EXPECT_EQ(heap.requests() - before, 0u);
    // 5 from warming, 20 and 30 from the ten rounds make 55. This shows that the measured draws
    // really delivered their labels and did not avoid allocation by drawing nothing.
    EXPECT_EQ(context.labelCount, warm + 10 * 2 + 10 * 3);  // with the selection 2, without 3
}

}  // namespace
}  // namespace map
