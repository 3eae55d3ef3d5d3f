/*
 * Checks the cache against files built byte by byte here, so that the format is fixed
 * independently of the class that reads and writes it. cacheHeader, cacheBlock and
 * sameAtEveryLevel make expected or damaged files, writeStraightStream makes a position stream,
 * and CacheHolder opens a cache on a path. The cache tests work in a temporary device root, where
 * a second holder on the same path loads what the first one saved. The last test walks a
 * TrackPolyline and needs no files.
 */
#include "tracks/trips/TrackCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "tracks/trips/PositionStream.h"

namespace tracks {
namespace {

using Points = std::vector<os::Point>;

// Releases the cache when the test ends, however it ends.
struct CacheHolder {
    // Starts with the one reference that the destructor gives back. The cache's own destructor is
    // private, so it can be neither held by value nor deleted from here.
    explicit CacheHolder(const char16_t* path) : cache(new TripTrackCache(path)) {}
    ~CacheHolder() { cache->release(); }
    TripTrackCache* operator->() const { return cache; }
    TripTrackCache* cache;
};

void addU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// One block: a count and its points, written by hand.
std::string cacheBlock(const Points& points) {
    std::string b;
    addU32(b, static_cast<std::uint32_t>(points.size()));
    for (const os::Point& p : points) {
        addU32(b, static_cast<std::uint32_t>(p.x));
        addU32(b, static_cast<std::uint32_t>(p.y));
    }
    return b;
}

// The total need not match the points that follow, as load does not compare the two; the test on
// damaged files pairs a total of 7 with two points.
std::string cacheHeader(std::uint32_t total) {
    std::string h = "MPF1";
    addU32(h, total);
    return h;
}

// A block set of the same points at every kept level.
std::string sameAtEveryLevel(const Points& points) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += cacheBlock(points);
    return s;
}

Points pointsOf(const os::Vector<os::Point>& v) { return Points(v.begin(), v.end()); }

// append shrinks the vector it is given, so a test passes a named batch and can look at what is
// left of it.
os::Vector<os::Point> batchOf(const Points& points) {
    os::Vector<os::Point> v;
    v.append(points.data(), static_cast<std::uint32_t>(points.size()));
    return v;
}

// Goes through the fallback of pointsForLevel: a kept level that is empty shows the points of a
// lower one, so an equal result does not prove that the level itself was filled.
Points levelPoints(const CacheHolder& cache, std::uint32_t level) {
    return pointsOf(cache->pointsForLevel(level));
}

// A stream of positions along the equator, one every 1024 units: i * 45 /
// 2^18 degrees, exact in single precision, so the units come back whole.
void writeStraightStream(const char16_t* path, std::uint32_t from, std::uint32_t count) {
    os::BufferedOutputStream out(new os::FileOutputStream(path, false), 4096);
    PositionStreamWriter writer(out);
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_TIME;
    for (std::uint32_t i = from; i < from + count; ++i) {
        // The stream stores coordinates in steps of 32 units, and 1024 is a multiple of that, so
        // writing moves no position. The largest index used, 50003, comes to about 8.6 degrees,
        // well within the range of the units.
        fix.longitude = static_cast<float>(os::geo::unitsToDegrees(static_cast<std::int32_t>(i) * 1024));
        fix.latitude = 0.0f;
        fix.time = os::DateTime::fromUnixTime(1700000000 + i);
        writer.write(fix);
    }
    out.close();
}

// The first save writes 8 + 4 * (4 + 2 * 8) = 88 bytes. The second, from a cache that loaded them,
// changes the total in place and adds another 80. Batches of two points are not thinned, so the
// four blocks of a set are alike.
TEST(TripTrackCacheTest, SavesAFileAndLaterOnlyTheAppendedPoints) {
    os::testing::TempDeviceRoot root;
    const Points first{{10, 20}, {-30, -40}};
    const Points second{{50, 60}, {70, 80}};
    {
        CacheHolder cache(u"\\trip.gp");
        EXPECT_EQ(cache->total(), 0u);
        os::Vector<os::Point> batch = batchOf(first);
        cache->append(batch);
        EXPECT_EQ(pointsOf(batch), first);  // two points stay whole
        cache->save();
    }
    EXPECT_EQ(root.readFile("trip.gp"), cacheHeader(2) + sameAtEveryLevel(first));
    {
        CacheHolder cache(u"\\trip.gp");
        EXPECT_EQ(cache->total(), 2u);
        os::Vector<os::Point> batch = batchOf(second);
        cache->append(batch);
        EXPECT_EQ(cache->total(), 4u);
        cache->save();
        // A queue that the first save did not empty would put the second set in the file twice.
        cache->save();  // nothing more waits
    }
    EXPECT_EQ(root.readFile("trip.gp"), cacheHeader(4) + sameAtEveryLevel(first) + sameAtEveryLevel(second));

    CacheHolder cache(u"\\trip.gp");
    EXPECT_EQ(cache->total(), 4u);
    const Points all{{10, 20}, {-30, -40}, {50, 60}, {70, 80}};
    for (std::uint32_t level : TripTrackCache::kKeptLevels) {
        EXPECT_EQ(levelPoints(cache, level), all) << "level " << level;
    }
}

// The undamaged bytes are 88 long. A cut after a whole point is still damage, because the count
// before it promises two. The cut in a later block is met when levels 0, 5 and 15 are already
// loaded, so that case also shows that clear empties them again.
TEST(TripTrackCacheTest, DamagedFilesAreDeletedAndTheCacheStartsEmpty) {
    const Points points{{1000, 2000}, {3000, 4000}};
    const std::string good = cacheHeader(7) + sameAtEveryLevel(points);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"wrong signature", "MPF2" + good.substr(4)},
        {"short signature", "MPF"},
        {"cut inside the total", good.substr(0, 6)},
        {"cut between an x and a y", good.substr(0, 8 + 4 + 8 + 4)},
        {"cut after a point", good.substr(0, 8 + 4 + 8)},
        {"cut in a later block", good.substr(0, good.size() - 4)},
        {"cut in a second block set", good + cacheBlock(points).substr(0, 10)},
        {"count beyond the file",
         cacheHeader(7) + cacheBlock({}) + std::string("\xFF\xFF\xFF\xFF", 4) + std::string(16, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::testing::TempDeviceRoot root;
        root.writeFile("trip.gp", c.bytes);
        CacheHolder cache(u"\\trip.gp");
        EXPECT_EQ(cache->total(), 0u);
        for (std::uint32_t level = 0; level < TripTrackCache::kLevelCount; ++level) {
            EXPECT_TRUE(cache->pointsForLevel(level).isEmpty()) << "level " << level;
        }
        EXPECT_FALSE(root.existsOnHost("trip.gp"));
    }

    os::testing::TempDeviceRoot root;
    // A missing file takes the same road as a damaged one: opening it throws and the constructor
    // clears.
    CacheHolder missing(u"\\none.gp");
    EXPECT_EQ(missing->total(), 0u);
    EXPECT_TRUE(missing->pointsForLevel(0).isEmpty());
}

// Four bytes remain after the last full set, and load returns at size - in.tell() <= 4 without
// reading them, so the 5 is never compared with what is left of the file.
TEST(TripTrackCacheTest, ACountAtTheVeryEndEndsTheLoad) {
    const Points points{{1000, 2000}, {3000, 4000}};
    os::testing::TempDeviceRoot root;
    std::string bytes = cacheHeader(2) + sameAtEveryLevel(points);
    addU32(bytes, 5);  // the next set's first count, nothing behind it
    root.writeFile("trip.gp", bytes);
    CacheHolder cache(u"\\trip.gp");
    EXPECT_EQ(cache->total(), 2u);
    EXPECT_EQ(levelPoints(cache, 20), points);
    EXPECT_TRUE(root.existsOnHost("trip.gp"));
}

// append could not leave level 5 empty and 15 filled, as each level is drawn from the one before,
// so the blocks are written by hand. Level 100 is first taken as 28 and then falls past the empty
// 20 to 15.
TEST(TripTrackCacheTest, ALevelFallsBackToTheNearestKeptLevelBelow) {
    const Points fine{{1, 1}, {2, 2}, {3, 3}};
    const Points medium{{1, 1}, {3, 3}};
    const Points coarse{{1, 1}};
    struct Case {
        const char* what;
        std::string sets;
        std::vector<std::pair<std::uint32_t, Points>> expected;
    };
    const Case cases[] = {
        {"levels 0, 5 and 15 hold points",
         cacheBlock(fine) + cacheBlock(medium) + cacheBlock(coarse) + cacheBlock({}),
         {{0, fine},
          {4, fine},
          {5, medium},
          {12, medium},
          {14, medium},
          {15, coarse},
          {20, coarse},
          {28, coarse},
          {100, coarse}}},
        {"only levels 0 and 15 hold points",
         cacheBlock(fine) + cacheBlock({}) + cacheBlock(coarse) + cacheBlock({}),
         {{5, fine}, {12, fine}, {15, coarse}}},
        {"no level holds points", sameAtEveryLevel({}), {{0, {}}, {12, {}}, {28, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::testing::TempDeviceRoot root;
        root.writeFile("trip.gp", cacheHeader(3) + c.sets);
        CacheHolder cache(u"\\trip.gp");
        for (const auto& [level, points] : c.expected) {
            EXPECT_EQ(levelPoints(cache, level), points) << "level " << level;
        }
    }
}

// The offsets lie on either side of the tolerances 0.5, 5, 500 and 5000 m: 6 m is beyond 5 but not
// 500, so levels 0 and 5 keep the middle point and 15 and 20 drop it. At 60 degrees the 8 m count
// as 4 m, which level 5 drops although the plain units would make it keep the point.
TEST(TripTrackCacheTest, EachLevelKeepsWhatLiesBeyondItsTolerance) {
    // Three points: the middle one lies off the chord of the other two by
    // the given metres, on the equator (across it) or at 60 degrees north
    // (along it, where a unit of longitude is half as long).
    struct Case {
        float metres;
        bool alongLongitude;
        std::uint32_t keptUpToLevel;  // the last level that keeps the middle point; 99 none
    };
    const Case cases[] = {
        {0.4f, false, 99},
        {0.6f, false, 0},
        {4.0f, false, 0},
        {6.0f, false, 5},
        {400.0f, false, 5},
        {600.0f, false, 15},
        {4000.0f, false, 15},
        {6000.0f, false, 20},
        // 8 m of longitude units at 60 degrees are 4 m on the ground.
        {8.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.metres << " m" << (c.alongLongitude ? " along" : ""));
        os::testing::TempDeviceRoot root;
        CacheHolder cache(u"\\trip.gp");
        const std::int32_t off = os::geo::metresToUnits(c.metres);
        const std::int32_t step = 100000;
        Points batchPoints;
        if (c.alongLongitude) {
            const std::int32_t y0 = os::geo::degreesToUnits(60.0);
            batchPoints = {{0, y0}, {off, y0 + step}, {0, y0 + 2 * step}};
        } else {
            batchPoints = {{0, 0}, {step, off}, {2 * step, 0}};
        }
        os::Vector<os::Point> batch = batchOf(batchPoints);
        cache->append(batch);
        EXPECT_EQ(cache->total(), 3u);
        for (std::uint32_t level : TripTrackCache::kKeptLevels) {
            // 99 has to be tested apart, since every kept level is below it and would otherwise
            // count as keeping the point.
            const Points expected = c.keptUpToLevel != 99 && level <= c.keptUpToLevel
                                        ? batchPoints
                                        : Points{batchPoints[0], batchPoints[2]};
            EXPECT_EQ(levelPoints(cache, level), expected) << "level " << level;
        }
    }
}

// The first refresh reads 50001 records: the first batch holds 0 to 49999 and the second just
// record 50000. Three more records follow later, and their batch of 50001 to 50003 loses its
// middle point, which leaves two new points per level.
TEST(TripTrackCacheTest, RefreshesFromTheStreamInBatchesAndAppendsLaterRecords) {
    os::testing::TempDeviceRoot root;
    const std::uint32_t first = TripTrackCache::kRefreshBatch + 1;
    writeStraightStream(u"\\trip.bin", 0, first);
    auto unitsAt = [](std::uint32_t i) { return os::Point{static_cast<std::int32_t>(i) * 1024, 0}; };
    {
        CacheHolder cache(u"\\trip.gp");
        cache->refreshFromStream(u"\\trip.bin");
        EXPECT_EQ(cache->total(), first);
        // Each batch is simplified on its own: the straight line keeps the
        // ends of the first and the one point of the second.
        const Points ends{unitsAt(0), unitsAt(first - 2), unitsAt(first - 1)};
        EXPECT_EQ(levelPoints(cache, 20), ends);
    }
    const std::string saved = root.readFile("trip.gp");
    ASSERT_EQ(saved.substr(0, 8), cacheHeader(first));
    {
        CacheHolder cache(u"\\trip.gp");
        EXPECT_EQ(cache->total(), first);
        // The record count equals the total, so refreshFromStream returns before save and the file
        // stays the same to the byte.
        cache->refreshFromStream(u"\\trip.bin");  // nothing new
    }
    EXPECT_EQ(root.readFile("trip.gp"), saved);

    writeStraightStream(u"\\trip.bin", first, 3);
    {
        CacheHolder cache(u"\\trip.gp");
        cache->refreshFromStream(u"\\trip.bin");
        EXPECT_EQ(cache->total(), first + 3);
    }
    const Points added{unitsAt(first), unitsAt(first + 2)};
    EXPECT_EQ(root.readFile("trip.gp"), cacheHeader(first + 3) + saved.substr(8) + sameAtEveryLevel(added));

    // A damaged cache is rebuilt from the first record.
    root.writeFile("trip.gp", "MPF0");
    // The signature does not match, so construction deletes the file; the refresh then starts at
    // record 0 and save makes a new file.
    CacheHolder cache(u"\\trip.gp");
    EXPECT_EQ(cache->total(), 0u);
    cache->refreshFromStream(u"\\trip.bin");
    EXPECT_EQ(cache->total(), first + 3);
    EXPECT_TRUE(root.existsOnHost("trip.gp"));

    // A stream that cannot be read leaves the cache as it was.
    root.writeFile("other.bin", std::string("\x02\0\0\0", 4));
    // The version word 2 makes the reader's constructor throw, and the missing file throws on
    // opening; both happen before the total or the levels are touched.
    cache->refreshFromStream(u"\\other.bin");
    cache->refreshFromStream(u"\\missing.bin");
    EXPECT_EQ(cache->total(), first + 3);
}

TEST(TripTrackCacheTest, AFailedSaveIsSwallowed) {
    os::testing::TempDeviceRoot root;
    // The setting belongs to the class and not to one writer, so the previous function is kept and
    // put back below for the tests that follow.
    const os::FileWriter::PauseFunction pause = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    CacheHolder cache(u"\\no folder\\trip.gp");
    os::Vector<os::Point> batch = batchOf({{1, 2}, {3, 4}});
    cache->append(batch);
    EXPECT_NO_THROW(cache->save());
    os::FileWriter::setOpenFailurePause(pause);
    EXPECT_EQ(cache->total(), 2u);
    EXPECT_EQ(levelPoints(cache, 0), (Points{{1, 2}, {3, 4}}));
    EXPECT_FALSE(root.existsOnHost("no folder"));
}

TEST(TripTrackCacheTest, ReferencesShareOneCache) {
    os::testing::TempDeviceRoot root;
    // No CacheHolder here: the test gives back both references itself, and a holder would release
    // once more.
    auto* cache = new TripTrackCache(u"\\trip.gp");
    EXPECT_EQ(cache->referenceCount(), 1);
    cache->addRef();
    EXPECT_EQ(cache->referenceCount(), 2);
    cache->release();
    EXPECT_EQ(cache->referenceCount(), 1);
    cache->release();  // deleted here; the leak checker holds the rest
}

TEST(TrackPolylineTest, WalksTheFirstSpanThenTheSecond) {
    const os::Point a[] = {{1, 1}, {2, 2}};
    const os::Point b[] = {{3, 3}};
    struct Case {
        const os::Point* first;
        std::uint32_t firstCount;
        const os::Point* second;
        std::uint32_t secondCount;
        Points walked;
    };
    const Case cases[] = {
        {a, 2, b, 1, {{1, 1}, {2, 2}, {3, 3}}},
        {a, 0, b, 1, {{3, 3}}},
        {a, 2, b, 0, {{1, 1}, {2, 2}}},
        {a, 0, b, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.firstCount << " + " << c.secondCount);
        TrackPolyline line(c.first, c.firstCount, c.second, c.secondCount);
        Points walked;
        // The result of next is carried into the following turn, where it must agree with
        // hasPoint.
        bool stepped = true;
        while (line.hasPoint()) {
            ASSERT_TRUE(stepped);
            walked.push_back(line.current());
            stepped = line.next();
        }
        // Without points the loop does not run and stepped keeps its initial true, hence the
        // second condition.
        EXPECT_FALSE(stepped && !c.walked.empty());
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(line.current(), (os::Point{0, 0}));
        EXPECT_FALSE(line.next());
    }
}

}  // namespace
}  // namespace tracks
