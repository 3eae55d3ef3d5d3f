/*
 * Runs the route store against a temporary device root and compares what it writes, byte for byte,
 * with payloads spelled out by hand. Tests either save through the store and load again, or place
 * a framed payload as the file and look at the load result. The framing is rebuilt here with zlib,
 * so a changed payload can carry a matching check and get as far as the payload reader. The
 * fixture's now_ is the store's clock, and the setting LoadActiveRoute is shared state that save,
 * forget and a damaged load change, so several tests set it just before the step they check.
 */
#include "guidance/manager/RouteStore.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/BlockCache.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using os::testing::toUtf8;
using StoreBytes = std::vector<std::uint8_t>;

// 2026-12-28 12:00:00 UTC.
constexpr std::uint64_t kNoon = 1798459200;
constexpr std::uint64_t kMinute = 60;
constexpr std::uint64_t kHour = 60 * kMinute;

// About 111 m of latitude (0.001 degrees).
constexpr std::int32_t kUnitsPer111m = 5965;

// Lowest byte first; bytes may be at most 8, as a larger count would shift a 64-bit value by 64 or
// more.
void appendStoreLe(StoreBytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file around a payload, its check computed here with zlib.
std::string framedStore(const StoreBytes& payload) {
    // The check runs over the "CRC2" mark as well as the payload, so it is computed after both are
    // joined and before its own four bytes are added, low byte first.
    std::string file = "CRC2" + std::string(payload.begin(), payload.end());
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(file.data()), static_cast<uInt>(file.size())));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(crc >> (8 * i)));
    return file;
}

// The length byte 10 counts what follows it: one byte of extra length, one of string count and
// eight of time. With the three bytes up to and including it, that makes 13.
StoreBytes storeHeader(std::uint64_t writtenAt) {
    StoreBytes bytes = {'R', '5', 10, 0, 0};
    appendStoreLe(bytes, writtenAt, 8);
    return bytes;
}

// The defaults, type 0 and tag -1, are also what the writer puts out for a route point that has no
// plan target.
app::RoutePlanPoint storePlanPoint(std::int32_t x, std::int32_t y, const char16_t* name,
                                   std::uint8_t type = 0, std::int16_t tag = -1) {
    app::RoutePlanPoint point(os::Point{x, y}, os::String(name));
    point.type = type;
    point.tag = tag;
    return point;
}

// A route point that route building emitted: not a target worth keeping.
RoutePoint builtStorePoint(std::int32_t x, std::int32_t y) {
    RoutePoint point;
    point.position = {x, y, 0};
    // This flag, on a point that is no plan target, is what makes the writer leave it out; a plain
    // RoutePoint without the flag is written.
    point.setFlags(RoutePoint::kBuilt);
    return point;
}

// Gives each test fresh settings, an empty root folder and a store whose time stands still until
// the test assigns now_.
class RouteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // The cache is one instance for the whole process, and every test uses the same file name,
        // so blocks of an earlier test's file must not be found here.
        os::Cache::instance().purge();
    }
    void TearDown() override { app::testing::dropSettings(); }

    bool loadActiveRoute() { return settings::Settings::instance().LoadActiveRoute.get(); }
    void setLoadActiveRoute(bool value) { settings::Settings::instance().LoadActiveRoute.set(value); }

    // Puts the bytes there past the store, so neither the setting nor the time is touched. Purging
    // afterwards keeps a load from seeing cached blocks of the file that stood there before.
    void placeFile(const std::string& bytes) {
        root_.writeFile("DataRoute.bin", bytes);
        os::Cache::instance().purge();
    }
    std::string fileBytes() const { return root_.readFile("DataRoute.bin"); }
    bool fileExists() const { return root_.existsOnHost("DataRoute.bin"); }

    // A route of start and three targets, about 2 km long, saved at noon.
    void saveThreeTargets() {
        const app::RoutePlanPoint start = storePlanPoint(0, 0, u"Start");
        const PlanRoutePoint a(storePlanPoint(0, 6 * kUnitsPer111m, u"A"));
        const PlanRoutePoint b(storePlanPoint(0, 12 * kUnitsPer111m, u"B"));
        const PlanRoutePoint c(storePlanPoint(0, 18 * kUnitsPer111m, u"C"));
        const RoutePoint* targets[] = {&a, &b, &c};
        // Must come before the save, which takes the time written into the header from this clock.
        now_ = kNoon;
        store_.save(&start, targets);
    }

    os::testing::TempDeviceRoot root_;
    std::uint64_t now_ = kNoon;
    // The clock reads now_ at each call instead of copying it, so assigning now_ moves the time
    // for the next save or load. The lambda holds this, so the store must not outlive the fixture.
    RouteStore store_{os::Path(u"\\DataRoute.bin"), [this] { return now_; }};
};

TEST_F(RouteStoreTest, ClearedRouteStoresThe13ByteHeaderAndRestoresNothing) {
    // Cleared first, so that finding it set below proves that save sets it, even when there is no
    // route.
    setLoadActiveRoute(false);
    store_.save(nullptr, {});

    // The time is stored low byte first: 40 4F 32 6B is 0x6B324F40, which is 1798459200.
    const StoreBytes payload = {'R', '5', 0x0A, 0x00, 0x00, 0x40, 0x4F, 0x32, 0x6B, 0x00, 0x00, 0x00, 0x00};
    // Holds the helper to bytes written out by hand, since other tests build their expected files
    // with it.
    ASSERT_EQ(payload, storeHeader(kNoon));
    EXPECT_EQ(fileBytes(), framedStore(payload));
    EXPECT_EQ(fileBytes().size(), 4u + 13u + 4u);
    EXPECT_TRUE(loadActiveRoute());
    // The backup of the old file is gone once the new one is in place.
    EXPECT_FALSE(root_.existsOnHost("DataRoute.bin.tmp"));

    app::RouteDescription read;
    // A header without points is a valid file, so the load neither reports damage nor deletes it.
    EXPECT_EQ(store_.load(read), RouteStoreLoad::kNoRoute);
    EXPECT_TRUE(read.points.isEmpty());
    EXPECT_TRUE(fileExists());
}

TEST_F(RouteStoreTest, TwoTargetRouteHasItsBytesAndComesBack) {
    const app::RoutePlanPoint start = storePlanPoint(100, -50, u"S", 3, 7);
    app::RoutePlanPoint first = storePlanPoint(-2, 40000, u"Ab", 9, -1);
    first.candidates.pushBack(os::Point{1, -1});
    first.candidates.pushBack(os::Point{-3, 5});
    const PlanRoutePoint a(first);
    // Stands between two kept targets, so the record count must be 3 for four points given, and
    // the records after it must close up without a gap.
    const RoutePoint skipped = builtStorePoint(7, 7);
    // A point of the route that route building did not emit is kept.
    RoutePoint b;
    b.position = {300, 80000, 0};
    b.name = os::String(u"B");
    const RoutePoint* targets[] = {&a, &skipped, &b};
    now_ = kNoon;
    store_.save(&start, targets);

    StoreBytes payload = storeHeader(kNoon);
    // Tag 0x13 is start, position and name (0x01 + 0x02 + 0x10); the targets lack the start bit
    // and have 0x12. Shape points are doubled like positions: -3 becomes -6, which is FA FF FF FF,
    // and 5 becomes 0A.
    const StoreBytes points = {
        0x03, 0x00, 0x00, 0x00,                          // three records
        0x13,                                            // start
        0xC8, 0x00, 0x00, 0x00, 0x9C, 0xFF, 0xFF, 0xFF,  // 100 << 1, -50 << 1
        0x00, 0x00, 0x00, 0x00,                          // no shape
        0x01, 0x00, 0x00, 0x00, 'S',  0x00,              // name
        0x03, 0x00, 0x07, 0x00,                          // type, tag
        0x12,                                            // target
        0xFC, 0xFF, 0xFF, 0xFF, 0x80, 0x38, 0x01, 0x00,  // -2 << 1, 40000 << 1
        0x02, 0x00, 0x00, 0x00,                          // two shape points
        0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,  // 1, -1
        0xFA, 0xFF, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00,  // -3, 5
        0x02, 0x00, 0x00, 0x00, 'A',  0x00, 'b',  0x00,  // name
        0x09, 0x00, 0xFF, 0xFF,                          // type, tag -1
        0x12,                                            // target
        0x58, 0x02, 0x00, 0x00, 0x00, 0x71, 0x02, 0x00,  // 300 << 1, 80000 << 1
        0x00, 0x00, 0x00, 0x00,                          // no shape
        0x01, 0x00, 0x00, 0x00, 'B',  0x00,              // name
        0x00, 0x00, 0xFF, 0xFF,                          // type 0, tag -1
    };
    payload.insert(payload.end(), points.begin(), points.end());
    EXPECT_EQ(fileBytes(), framedStore(payload));

    // One hour later is within the six hours, so the age does not stop the load.
    now_ = kNoon + kHour;
    app::RouteDescription read;
    ASSERT_EQ(store_.load(read), RouteStoreLoad::kRoute);
    ASSERT_EQ(read.points.size(), 3u);
    const app::RoutePlanPoint& s = read.points[0];
    EXPECT_EQ(s.position(), (os::Point{100, -50}));
    EXPECT_EQ(toUtf8(s.name), "S");
    EXPECT_EQ(s.type, 3);
    EXPECT_EQ(s.tag, 7);
    EXPECT_TRUE(s.candidates.isEmpty());
    const app::RoutePlanPoint& r = read.points[1];
    EXPECT_EQ(r.position(), (os::Point{-2, 40000}));
    ASSERT_EQ(r.candidates.size(), 2u);
    EXPECT_EQ(r.candidates[0], (os::Point{1, -1}));
    EXPECT_EQ(r.candidates[1], (os::Point{-3, 5}));
    EXPECT_EQ(toUtf8(r.name), "Ab");
    EXPECT_EQ(r.type, 9);
    EXPECT_EQ(r.tag, -1);
    // The record has no place for an index or element ids, so a restored point must come back with
    // -1 and an empty list.
    EXPECT_EQ(r.index, -1);
    EXPECT_TRUE(r.elementIds.isEmpty());
    EXPECT_EQ(read.points[2].position(), (os::Point{300, 80000}));
    EXPECT_EQ(toUtf8(read.points[2].name), "B");
    EXPECT_FALSE(read.followPoints);
}

TEST_F(RouteStoreTest, RestoredOnlyWithinSixHoursOfWriting) {
    struct Case {
        const char* what;
        std::uint64_t readAt;
        bool restored;
    };
    // The limit itself still counts: an age of 21600 seconds is restored, 21660 is not. In the
    // last case now lies before the stored time; both are unsigned, so a plain now minus writtenAt
    // would wrap to a huge age and drop the route.
    const Case cases[] = {
        {"at once", kNoon, true},
        {"17:59", kNoon + 5 * kHour + 59 * kMinute, true},
        {"18:00", kNoon + 6 * kHour, true},
        {"18:01", kNoon + 6 * kHour + kMinute, false},
        {"days later", kNoon + 72 * kHour, false},
        // The clock was set back after writing.
        {"before writing", kNoon - 30 * 24 * kHour, true},
    };
    // Saved once for all cases, which works only because a load that finds the file expired leaves
    // it in place.
    saveThreeTargets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now_ = c.readAt;
        app::RouteDescription read;
        EXPECT_EQ(store_.load(read), c.restored ? RouteStoreLoad::kRoute : RouteStoreLoad::kNoRoute);
        // Four points are the start and three targets; an expired file must leave the description
        // empty.
        EXPECT_EQ(read.points.size(), c.restored ? 4u : 0u);
        EXPECT_TRUE(fileExists());
    }
}

TEST_F(RouteStoreTest, TwoPointsMustLieAtLeast500MetresApart) {
    struct Case {
        const char* what;
        std::int32_t targetY;
        bool restored;
    };
    const Case cases[] = {
        {"300 m", 16075, false},
        {"600 m", 32150, true},
    };
    const app::RoutePlanPoint start = storePlanPoint(0, 0, u"Start");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the test data itself: the map units chosen must really lie on either side of the
        // 500 m limit, or the cases would prove nothing.
        const float metres = os::geo::distance(os::Point{0, 0}, os::Point{0, c.targetY});
        ASSERT_NEAR(metres, c.restored ? 600.0f : 300.0f, 5.0f);
        const PlanRoutePoint target(storePlanPoint(0, c.targetY, u"T"));
        const RoutePoint* targets[] = {&target};
        store_.save(&start, targets);
        app::RouteDescription read;
        EXPECT_EQ(store_.load(read), c.restored ? RouteStoreLoad::kRoute : RouteStoreLoad::kNoRoute);
    }

    // A start and only targets that are left out: a single point.
    const RoutePoint built = builtStorePoint(0, 50 * kUnitsPer111m);
    // This target is more than 5 km away, so distance cannot be the reason for refusing; only the
    // start is written, and one point is no route.
    const RoutePoint* targets[] = {&built};
    store_.save(&start, targets);
    app::RouteDescription read;
    EXPECT_EQ(store_.load(read), RouteStoreLoad::kNoRoute);
}

TEST_F(RouteStoreTest, OlderVersionsAreIgnoredSilentlyAndKept) {
    for (const char digit : {'1', '2', '3', '4'}) {
        SCOPED_TRACE(digit);
        StoreBytes payload = storeHeader(kNoon);
        payload[1] = static_cast<std::uint8_t>(digit);
        // Framed after the digit was changed, so the check matches and the version alone decides.
        placeFile(framedStore(payload));
        app::RouteDescription read;
        EXPECT_EQ(store_.load(read), RouteStoreLoad::kNoRoute);
        EXPECT_TRUE(fileExists());
        // Unlike damage, an older version must not clear the setting.
        EXPECT_TRUE(loadActiveRoute());
    }
}

TEST_F(RouteStoreTest, WithoutLoadActiveRouteNothingIsRestored) {
    saveThreeTargets();
    // Has to follow the save, which sets the flag. File and time are good, so the flag alone keeps
    // the route from being restored.
    setLoadActiveRoute(false);
    app::RouteDescription read;
    EXPECT_EQ(store_.load(read), RouteStoreLoad::kNoRoute);
    EXPECT_TRUE(read.points.isEmpty());
    EXPECT_TRUE(fileExists());
}

// A payload of the three-target route with one of its bytes or words
// changed; the check is made anew, so only the reader can refuse it.
StoreBytes changedStorePayload(std::size_t offset, std::uint32_t value, int bytes) {
    // Holds a start and one target, 61 bytes in all. The header fills offsets 0 to 12, the record
    // count 13 to 16, the start's tag is at 17, its position at 18 to 25, its shape count at 26
    // and its name length at 30. The target's stored 0x00020000 halves to 65536 units, far enough
    // for a route of two points.
    StoreBytes payload = storeHeader(kNoon);
    const StoreBytes points = {
        0x02, 0x00, 0x00, 0x00,                               // two records
        0x13, 0,    0,    0,    0,   0,    0,    0,    0,     // start at 0, 0
        0x00, 0x00, 0x00, 0x00,                               // no shape
        0x01, 0x00, 0x00, 0x00, 'S', 0x00,                    // name
        0x00, 0x00, 0xFF, 0xFF,                               // type, tag
        0x12, 0,    0,    0,    0,   0x00, 0x00, 0x02, 0x00,  // target 0, 65536 (about 1.2 km)
        0x00, 0x00, 0x00, 0x00,                               // no shape
        0x00, 0x00, 0x00, 0x00,                               // no name
        0x00, 0x00, 0xFF, 0xFF,                               // type, tag
    };
    payload.insert(payload.end(), points.begin(), points.end());
    // Overwrites in place, low byte first, without checking the range: offset plus bytes must stay
    // within the payload. Writing 'R' at offset 0 changes nothing and gives the plain payload.
    for (int i = 0; i < bytes; ++i) payload[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return payload;
}

TEST_F(RouteStoreTest, DamagedFileIsReportedAndForgotten) {
    // Offsets into changedStorePayload: 3 the extra length, 4 the string
    // count, 13 the record count, 26 the start's shape count, 30 its name
    // length.
    struct Case {
        const char* what;
        std::string file;
    };
    std::string wrongCheck = framedStore(changedStorePayload(0, 'R', 1));
    // The last byte belongs to the check, so the payload stays good and only the comparison can
    // fail.
    wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 0x01);
    std::string untouched = framedStore(changedStorePayload(0, 'R', 1));
    // Index 4 is the first payload byte, right after "CRC2".
    untouched[4] = 'X';  // the payload changed after the check was made
    // Only three of the eight time bytes are there.
    const StoreBytes shortHeader = {'R', '5', 10, 0, 0, 1, 2, 3};
    StoreBytes cutRecord = changedStorePayload(0, 'R', 1);
    // Leaves one byte of the last record's four for type and tag.
    cutRecord.resize(cutRecord.size() - 3);
    // Most cases carry a matching check, so the payload reader has to refuse them. With a string
    // count of 9 the points are taken for strings: the record count 2 reads as a string of two
    // units, two empty strings follow, and the fourth length, from offset 29, is 00 01 00 00, or
    // 256 units, more than is left. "CRC2R5" is shorter than the mark and the check together.
    const Case cases[] = {
        {"X5", framedStore(changedStorePayload(0, 'X', 1))},
        {"R6", framedStore(changedStorePayload(1, '6', 1))},
        {"R0", framedStore(changedStorePayload(1, '0', 1))},
        {"wrong check", wrongCheck},
        {"payload changed after the check", untouched},
        {"cut in the header", framedStore(shortHeader)},
        {"cut in a record", framedStore(cutRecord)},
        {"record count beyond the payload", framedStore(changedStorePayload(13, 0x7FFFFFFF, 4))},
        {"shape count beyond the payload", framedStore(changedStorePayload(26, 0x10000000, 4))},
        {"negative shape count", framedStore(changedStorePayload(26, 0xFFFFFFFF, 4))},
        {"name length beyond the payload", framedStore(changedStorePayload(30, 0xFFFFFFF0, 4))},
        {"extra block beyond the payload", framedStore(changedStorePayload(3, 200, 1))},
        {"string count beyond the payload", framedStore(changedStorePayload(4, 9, 1))},
        {"under eight bytes", std::string("CRC2R5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has cleared the flag and deleted the file, so both are set up again each
        // time; with the flag off, the load would give kNoRoute instead of kDamaged.
        setLoadActiveRoute(true);
        placeFile(c.file);
        app::RouteDescription read;
        EXPECT_EQ(store_.load(read), RouteStoreLoad::kDamaged);
        EXPECT_FALSE(loadActiveRoute());
        EXPECT_FALSE(fileExists());
    }

    // The same payload unchanged is read.
    placeFile(framedStore(changedStorePayload(0, 'R', 1)));
    // The last damaged case left the flag cleared, and without it this good file would not be
    // restored either.
    setLoadActiveRoute(true);
    app::RouteDescription read;
    EXPECT_EQ(store_.load(read), RouteStoreLoad::kRoute);
    EXPECT_EQ(read.points.size(), 2u);
}

TEST_F(RouteStoreTest, ReaderSkipsWhatItDoesNotUse) {
    // A longer header, an extra block, four strings and records carrying
    // every optional part.
    StoreBytes payload = {'R', '5', 12, 3, 4};
    appendStoreLe(payload, kNoon, 8);
    // Tag 0x7F sets all seven bits, tag 0x04 only the one for the flags word. Bit 0x40 in that
    // word (40 00) brings one more byte just before the type; the word 01 00 brings none. The type
    // is stored as 0x1234, of which the point keeps the low byte, 0x34.
    const StoreBytes rest = {
        0xEE, 0xEE,                                      // the header's two further bytes
        0xAA, 0xAA, 0xAA,                                // extra block
        0x01, 0x00, 0x00, 0x00, 'N',  0x00,              // name
        0x02, 0x00, 0x00, 0x00, 'd',  0x00, '1',  0x00,  // first description
        0x00, 0x00, 0x00, 0x00,                          // second description
        0x01, 0x00, 0x00, 0x00, 'z',  0x00,              // ignored
        0x02, 0x00, 0x00, 0x00,                          // two records
        0x7F,                                            // every part
        0x0A, 0x00, 0x00, 0x00, 0xF6, 0xFF, 0xFF, 0xFF,  // 5, -5
        0x00, 0x00, 0x00, 0x00,                          // no shape
        0x40, 0x00,                                      // flags word: one more byte at the end
        0x11,                                            // 0x08
        0x01, 0x00, 0x00, 0x00, 'P',  0x00,              // name
        0x22,                                            // 0x20
        0x44, 0x44, 0x44, 0x44,                          // 0x40
        0x55,                                            // for the flags word
        0x34, 0x12, 0x05, 0x00,                          // type 0x34, tag 5
        0x04,                                            // a flags word only, no position
        0x00, 0x00, 0x00, 0x00,                          // no shape
        0x01, 0x00,                                      // flags word without the byte
        0x02, 0x00, 0x06, 0x00,                          // type, tag
    };
    payload.insert(payload.end(), rest.begin(), rest.end());

    // Goes to the payload reader directly, without frame, file or setting.
    os::CMemoryInputStream in(payload.data(), static_cast<std::uint32_t>(payload.size()));
    app::RouteDescription read;
    ASSERT_EQ(readRouteStorePayload(in, kNoon, true, read), StoredRoute::kPoints);
    // Every byte must be used up: a part skipped with the wrong length would leave the stream
    // short of its end or run past it.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(toUtf8(read.name), "N");
    EXPECT_EQ(toUtf8(read.firstDescription), "d1");
    EXPECT_EQ(toUtf8(read.secondDescription), "");
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(read.points[0].position(), (os::Point{5, -5}));
    EXPECT_EQ(toUtf8(read.points[0].name), "P");
    EXPECT_EQ(read.points[0].type, 0x34);
    EXPECT_EQ(read.points[0].tag, 5);
    // Without the position bit the point lies at 0, 0.
    EXPECT_EQ(read.points[1].position(), (os::Point{0, 0}));
    EXPECT_EQ(read.points[1].type, 2);
    EXPECT_EQ(read.points[1].tag, 6);

    // Without the points asked for, the header alone is looked at.
    os::CMemoryInputStream again(payload.data(), static_cast<std::uint32_t>(payload.size()));
    // A second stream and description are needed, as the first stream is read to its end and the
    // first description is filled.
    app::RouteDescription none;
    EXPECT_EQ(readRouteStorePayload(again, kNoon, false, none), StoredRoute::kNotRead);
    EXPECT_TRUE(none.points.isEmpty());
}

TEST_F(RouteStoreTest, SaveReplacesTheFileAndForgetDeletesIt) {
    saveThreeTargets();
    const std::string three = fileBytes();
    store_.save(nullptr, {});
    EXPECT_EQ(fileBytes(), framedStore(storeHeader(kNoon)));

    // "DataRoute.tmp" cannot be made: the old file stays and the failure
    // reaches the caller.
    placeFile(three);
    // Clears away a file an earlier save may have left, as a folder of that name could not be made
    // beside it; remove reports no error when there is none.
    std::filesystem::remove(root_.hostOf("DataRoute.tmp"));
    root_.makeFolder("DataRoute.tmp");
    // With a file inside, the folder cannot be removed as an empty one could, so the name stays
    // blocked for the save.
    root_.writeFile("DataRoute.tmp/keep", "x");
    EXPECT_THROW(store_.save(nullptr, {}), os::IOException);
    // The failure comes before the copy over the old file, which must therefore be unchanged to
    // the byte.
    EXPECT_EQ(fileBytes(), three);

    store_.forget();
    EXPECT_FALSE(fileExists());
    EXPECT_FALSE(loadActiveRoute());
    // Nothing there: nothing happens.
    app::RouteDescription read;
    EXPECT_EQ(store_.load(read), RouteStoreLoad::kNoRoute);
}

}  // namespace
}  // namespace guidance
