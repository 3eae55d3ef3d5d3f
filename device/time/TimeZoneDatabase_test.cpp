/*
 * Builds zone files in memory with TimeZoneFileWriter, runs lookups on them and checks which zone
 * reaches a recording target. Several tests share a small world of two neighbouring zones laid out
 * in the file's own units; positions become degrees on the way in, so lookup's conversion is
 * exercised too. The clock is passed in apart from the fix time, because the first decides which
 * periods are read and the second which zones hold.
 */
#include "device/time/TimeZoneDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "device/testing/TimeZoneFileWriter.h"

namespace device {
namespace {

using testing::TimeZoneFileWriter;

struct ZoneCall {
    std::u16string key;
    std::u16string daylightName;
    std::int16_t bias;
    std::int16_t daylightBias;
    PackedDate toStandard;
    PackedDate toDaylight;
};

// Keeps a copy of each call, so that a test can count calls and still read the texts after the
// database has dropped its records.
class RecordingTarget final : public TimeZoneTarget {
public:
    void setTimeZone(const os::String& keyName, const os::String& daylightName, std::int16_t bias,
                     std::int16_t daylightBias, const PackedDate& standardDate,
                     const PackedDate& daylightDate) override {
        calls.push_back({std::u16string(keyName.c_str(), keyName.length()),
                         std::u16string(daylightName.c_str(), daylightName.length()), bias, daylightBias,
                         standardDate, daylightDate});
    }
    std::vector<ZoneCall> calls;
};

// A memory stream that counts the reads that reach it.
class CountingStream final : public os::CMemoryInputStream {
public:
    // The base is built before the members, so the memory stream starts on nothing and is pointed
    // at bytes_ in the body. It must be bytes_, not the parameter, which has been moved from by
    // then.
    explicit CountingStream(std::vector<std::uint8_t> bytes, int* reads)
        : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)), reads_(reads) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        ++*reads_;
        return os::CMemoryInputStream::read(buffer, count);
    }

private:
    std::vector<std::uint8_t> bytes_;
    int* reads_;
};

os::DateTime utc(int year, int month = 1, int day = 1) {
    return os::DateTime::fromFields(year, month, day, 0, 0, 0, 0, true);
}

// The first 32 characters of the west zone's key, which has no room for
// the zero at its end.
constexpr const char16_t* kWest = u"West Standard Time of a Very Lon";

// Degrees whose file units truncate to units (units >= 0).
float longitudeFor(int units) { return static_cast<float>((units + 0.5) * 360.0 / 65534.0); }
// 32767 units span 90 degrees here and 180 above, hence 180 against 360. The half unit keeps float
// rounding from slipping below the whole number: 2000 is asked for as 2000.5 and truncates to
// 2000.
float latitudeFor(int units) { return static_cast<float>((units + 0.5) * 180.0 / 65534.0); }

TimeZoneFileWriter::Zone zoneNamed(const char16_t* key, std::int16_t bias) {
    TimeZoneFileWriter::Zone z;
    z.key = key;
    z.daylightName = std::u16string(key) + u" Summer";
    z.bias = bias;
    z.daylightBias = -60;
    z.toStandard = {0, 10, 0, 5, 3, 0};
    z.toDaylight = {0, 3, 0, 5, 2, 0};
    return z;
}

// West (x 0..2000) and East (x 2000..4000), y 0..2000, sharing the border
// x = 2000: forward in West, reversed in East.
struct TwoZones {
    TimeZoneFileWriter writer;
    std::uint32_t west;
    std::uint32_t east;
    TwoZones() {
        // Written from the bottom up, since a ring names its polylines by offset and a zone its
        // rings. West follows the border from (2000,0) to (2000,2000), goes on from (0,2000) to
        // (0,0) and closes along y = 0.
        const std::uint32_t border = writer.polyline({{2000, 0}, {2000, 2000}});
        const std::uint32_t westRest = writer.polyline({{0, 2000}, {0, 0}});
        const std::uint32_t eastRest = writer.polyline({{4000, 0}, {4000, 2000}});
        const std::uint32_t westRing = writer.polygon({{'f', border}, {'f', westRest}});
        // Reversed, the border ends at (2000,0), next to where eastRest starts. Taken forward it
        // would end at (2000,2000), and two sides of the ring would cross.
        const std::uint32_t eastRing = writer.polygon({{'r', border}, {'f', eastRest}});
        TimeZoneFileWriter::Zone w = zoneNamed(u"West Standard Time of a Very Long Nam", -60);
        w.parts = {{'o', westRing}};
        TimeZoneFileWriter::Zone e = zoneNamed(u"East", -120);
        e.parts = {{'x', westRing}, {'o', eastRing}};
        west = writer.zone(w);
        east = writer.zone(e);
    }
};

// The stream holds a pointer to reads, the database a reference to target, and the clock captures
// this, so an Opened must stay where it was built. database is declared last and so is destroyed
// first, while the others still exist.
struct Opened {
    RecordingTarget target;
    int reads = 0;
    os::DateTime now = utc(2025, 6, 1);
    std::unique_ptr<TimeZoneDatabase> database;
    explicit Opened(const TimeZoneFileWriter& writer) {
        database = std::make_unique<TimeZoneDatabase>(new CountingStream(writer.bytes(), &reads), target,
                                                      [this] { return now; });
    }
    bool at(int x, int y, const os::DateTime& when = utc(2025, 6, 1)) {
        return database->lookup(latitudeFor(y), longitudeFor(x), when);
    }
    std::u16string zone() const { return target.calls.empty() ? u"" : target.calls.back().key; }
};

TEST(TimeZoneDatabase, PointsAreInTheFilesUnits) {
    struct Case {
        float latitude;
        float longitude;
        std::int32_t x;
        std::int32_t y;
    };
    // A degree has twice as many units in latitude as in longitude: 10 degrees are 1820.4 units in
    // x and 3640.8 in y. Fractions are cut towards zero, so -0.001 degrees, about -0.18 units,
    // gives 0 and not -1.
    const Case cases[] = {
        {0.0f, 180.0f, 32767, 0},   {-90.0f, 0.0f, 0, -32767},  {90.0f, -180.0f, -32767, 32767},
        {10.0f, 10.0f, 1820, 3640}, {45.5f, -0.001f, 0, 16565},
    };
    for (const Case& c : cases) {
        const os::Point p = TimeZoneDatabase::pointOf(c.latitude, c.longitude);
        EXPECT_EQ(p.x, c.x) << c.latitude << " " << c.longitude;
        EXPECT_EQ(p.y, c.y) << c.latitude << " " << c.longitude;
    }
}

TEST(TimeZoneDatabase, FindsTheZoneThatHoldsThePosition) {
    TwoZones world;
    world.writer.baseBlock({world.west, world.east});
    struct Case {
        const char* name;
        int x;
        int y;
        bool found;
        const char16_t* zone;
    };
    const Case cases[] = {
        {"in the west", 500, 500, true, kWest},
        {"in the east", 3000, 1000, true, u"East"},
        {"on the shared border: first in the file", 2000, 1000, true, kWest},
        {"on a corner", 4000, 2000, true, u"East"},
        {"at sea", 5000, 1000, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, because lookup returns false while the current zone still
        // holds. With a shared one, the border case would follow the case in East, stay there and
        // fail.
        Opened db(world.writer);
        EXPECT_EQ(db.at(c.x, c.y), c.found);
        EXPECT_EQ(db.zone(), c.zone);
    }

    Opened db(world.writer);
    ASSERT_TRUE(db.at(3000, 1000));
    const ZoneCall& call = db.target.calls.back();
    EXPECT_EQ(call.daylightName, u"East Summer");
    EXPECT_EQ(call.bias, -120);
    EXPECT_EQ(call.daylightBias, -60);
    EXPECT_EQ(call.toStandard.month, 10);
    EXPECT_EQ(call.toDaylight.month, 3);
    EXPECT_EQ(call.toDaylight.hour, 2);
}

TEST(TimeZoneDatabase, ANarrowerPeriodWinsAndAPastOneIsNeverRead) {
    TwoZones world;
    // East again, for 2020..2030 only, and a third zone over both for a
    // period that ended in 2020.
    TimeZoneFileWriter::Zone later = zoneNamed(u"East 2020", -180);
    later.parts = {{'o', world.writer.square(2000, 0, 4000, 2000)}};
    const std::uint32_t east2020 = world.writer.zone(later);
    TimeZoneFileWriter::Zone old = zoneNamed(u"Old", 0);
    old.parts = {{'o', world.writer.square(0, 0, 4000, 2000)}};
    const std::uint32_t past = world.writer.zone(old);
    world.writer.baseBlock({world.west, world.east});
    world.writer.periodBlock({2000, 1, 0, 1, 0, 0}, {2020, 1, 0, 1, 0, 0}, {past});
    world.writer.periodBlock({2020, 1, 0, 1, 0, 0}, {2030, 1, 0, 1, 0, 0}, {east2020});

    struct Case {
        const char* name;
        int x;
        os::DateTime when;
        const char16_t* zone;
    };
    // The clock stays in June 2025; only the fix time moves. At x = 2000 in 2025, West, East and
    // East 2020 all hold the point, and the zone with a period beats the two valid at all times. A
    // fix in 2010 falls in Old's period, but that period was over by the clock, so West is found.
    const Case cases[] = {
        {"border, in the narrower period", 2000, utc(2025), u"East 2020"},
        {"inside, in the narrower period", 3000, utc(2025), u"East 2020"},
        {"after the period", 3000, utc(2031), u"East"},
        {"west, the period's zone elsewhere", 1000, utc(2025), kWest},
        {"a fix in the period that is over", 1000, utc(2010), kWest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened db(world.writer);
        EXPECT_TRUE(db.at(c.x, 1000, c.when));
        EXPECT_EQ(db.zone(), c.zone);
    }

    Opened db(world.writer);
    // The index keeps file order, with East 2020 last although lookup prefers it, so the
    // preference does not come from list position.
    db.database->readIndex();
    std::vector<std::u16string> keys;
    for (const auto& zone : db.database->zones()) keys.emplace_back(zone->keyName().c_str());
    EXPECT_EQ(keys, (std::vector<std::u16string>{kWest, u"East", u"East 2020"}));
}

TEST(TimeZoneDatabase, AHoleKeepsThePointOutOfItsZone) {
    TimeZoneFileWriter writer;
    TimeZoneFileWriter::Zone holed = zoneNamed(u"Holed", 60);
    // (1200,1200) lies in both outer rings and in the hole. One hole outweighs any number of outer
    // rings, so the inner square does not bring the point back and the search goes on to Around.
    holed.parts = {{'o', writer.square(0, 0, 4000, 4000)},
                   {'o', writer.square(1000, 1000, 1500, 1500)},
                   {'i', writer.square(900, 900, 1600, 1600)}};
    TimeZoneFileWriter::Zone around = zoneNamed(u"Around", 120);
    around.parts = {{'o', writer.square(0, 0, 8000, 8000)}};
    writer.baseBlock({writer.zone(holed), writer.zone(around)});

    Opened inHole(writer);
    EXPECT_TRUE(inHole.at(1200, 1200));
    EXPECT_EQ(inHole.zone(), u"Around");
    Opened outside(writer);
    EXPECT_TRUE(outside.at(3000, 3000));
    EXPECT_EQ(outside.zone(), u"Holed");
}

TEST(TimeZoneDatabase, StayingInTheZoneReadsNothing) {
    TwoZones world;
    world.writer.baseBlock({world.west, world.east});
    Opened db(world.writer);
    ASSERT_TRUE(db.at(500, 500));
    const int reads = db.reads;
    EXPECT_FALSE(db.at(600, 700));
    EXPECT_EQ(db.reads, reads);
    EXPECT_EQ(db.target.calls.size(), 1u);

    // Open sea: nothing changes, but the index was read again.
    EXPECT_FALSE(db.at(9000, 500));
    EXPECT_GT(db.reads, reads);
    EXPECT_EQ(db.target.calls.size(), 1u);
    // A miss does not clear the current zone, so the device keeps its time at sea; only the
    // polygons are released.
    ASSERT_NE(db.database->current(), nullptr);
    EXPECT_FALSE(db.database->current()->polygonsLoaded());

    EXPECT_TRUE(db.at(3000, 500));
    EXPECT_EQ(db.zone(), u"East");
    ASSERT_TRUE(db.database->current()->polygonsLoaded());
    // Once a zone is found the index is emptied, and the chosen record lives on in current().
    EXPECT_TRUE(db.database->zones().empty());
}

TEST(TimeZoneDatabase, ADamagedFileThrowsAndNeverCrashes) {
    TwoZones world;
    TimeZoneFileWriter::Zone later = zoneNamed(u"Later", -180);
    later.parts = {{'o', world.writer.square(0, 0, 4000, 2000)}};
    world.writer.baseBlock({world.west, world.east});
    world.writer.periodBlock({2020, 1, 0, 1, 0, 0}, {2030, 1, 0, 1, 0, 0}, {world.writer.zone(later)});
    const std::vector<std::uint8_t> good = world.writer.bytes();

    int failures = 0;
    for (std::size_t length = 12; length < good.size(); ++length) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        RecordingTarget target;
        int reads = 0;
        TimeZoneDatabase db(new CountingStream(cut, &reads), target, [] { return utc(2025); });
        try {
            db.lookup(latitudeFor(1000), longitudeFor(3000), utc(2025));
        } catch (const os::IOException&) {
            ++failures;
        }
    }
    // A cut that loses only data this lookup does not need may pass, so some failures are asked
    // for, not one per length. An exception of another type is not caught and fails the test.
    EXPECT_GT(failures, 0);

    // Counts that the file cannot hold, and blocks that point back at
    // themselves.
    struct Patch {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    // The zone count follows the eight header bytes, the two zone offsets of four bytes each start
    // at 12, and the first record starts at 20. The part count is the last four of its 150 bytes,
    // at 20 + 146 = 166.
    const Patch patches[] = {
        {"zone count", 8, 0xFFFFFFFFu},
        {"zone offset", 12, 0x7FFFFFF0u},
        {"part count", 12 + 8 + 146, 0x40000000u},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[p.at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
        RecordingTarget target;
        int reads = 0;
        TimeZoneDatabase db(new CountingStream(bad, &reads), target, [] { return utc(2025); });
        EXPECT_THROW(db.lookup(latitudeFor(1000), longitudeFor(3000), utc(2025)), os::IOException);
        EXPECT_TRUE(target.calls.empty());
    }
}

TEST(TimeZoneDatabase, OpensOnlyAGoodFileInTheProgramFolder) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Program");
    std::unique_ptr<TimeZoneDatabase> holder;
    RecordingTarget target;
    auto now = [] { return utc(2025); };

    // open acts only while holder is empty, and each failed try leaves it so; the same holder
    // therefore serves for a missing file, a wrong eighth letter and a file shorter than the
    // header.
    TimeZoneDatabase::open(holder, os::String(u"\\Program"), target, now);
    EXPECT_EQ(holder, nullptr);
    root.writeFile("Program/timezones.tz", "timezonx\0\0\0\0");
    TimeZoneDatabase::open(holder, os::String(u"\\Program"), target, now);
    EXPECT_EQ(holder, nullptr);
    root.writeFile("Program/timezones.tz", "time");
    TimeZoneDatabase::open(holder, os::String(u"\\Program\\"), target, now);
    EXPECT_EQ(holder, nullptr);

    TwoZones world;
    world.writer.baseBlock({world.west, world.east});
    world.writer.writeTo(root.hostOf("Program/timezones.tz"));
    TimeZoneDatabase::open(holder, os::String(u"\\Program"), target, now);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(TimeZoneDatabase::isSupported());

    TimeZoneDatabaseService service;
    platform::SystemTime fixTime;
    fixTime.year = 2025;
    fixTime.month = 6;
    fixTime.day = 1;
    // A closed service ignores the fix. The database that reports to target is still in holder and
    // is moved into the service next.
    service.setFromPosition(latitudeFor(1000), longitudeFor(3000), fixTime);
    EXPECT_TRUE(target.calls.empty());
    service.open(std::move(holder));
    ASSERT_TRUE(service.isOpen());
    service.setFromPosition(latitudeFor(1000), longitudeFor(3000), fixTime);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].key, u"East");
    service.close();
    EXPECT_FALSE(service.isOpen());
}

}  // namespace
}  // namespace device
