/*
 * Checks FixBuilder through its public methods, with ticks passed in as plain numbers so that no
 * test depends on a clock. A table of setters proves that each validity bit has a setter that
 * fills its own group. The other tests cover the rules by which groups are merged, expired,
 * dropped and reset, including ticks on both sides of the counter's wrap.
 */
#include "gps/receiver/FixBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "base/datetime/DateTime.h"

namespace gps {
namespace {

using app::GpsFix;

// One row per validity bit: set calls the setter under test with a given tick, and holds tells
// whether the fix then contains the values that set wrote.
struct BuilderSetterCase {
    const char* name;
    std::uint32_t bit;
    std::function<void(FixBuilder&, std::uint32_t)> set;
    std::function<bool(const GpsFix&)> holds;
};

// A new group needs a row here, or the check of the collected bits in the first test fails.
// Comparing floats with == is exact in these rows, since the same float literal is stored and
// compared with no arithmetic between.
const BuilderSetterCase kBuilderSetters[] = {
    {"time", GpsFix::FIX_TIME,
     [](FixBuilder& b, std::uint32_t t) {
         b.setTime(os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 250, true), t);
     },
     [](const GpsFix& f) { return f.time.year == 2024 && f.time.second == 30 && f.time.millisecond == 250; }},
    {"position", GpsFix::FIX_POSITION, [](FixBuilder& b, std::uint32_t t) { b.setPosition(11.5f, 48.1f, t); },
     [](const GpsFix& f) { return f.longitude == 11.5f && f.latitude == 48.1f; }},
    {"horizontal error", GpsFix::FIX_HORIZONTAL_ERROR,
     [](FixBuilder& b, std::uint32_t t) { b.setHorizontalError(4.5f, t); },
     [](const GpsFix& f) { return f.horizontalError == 4.5f; }},
    {"altitude", GpsFix::FIX_ALTITUDE, [](FixBuilder& b, std::uint32_t t) { b.setAltitude(545.4f, t); },
     [](const GpsFix& f) { return f.altitude == 545.4f; }},
    {"vertical error", GpsFix::FIX_VERTICAL_ERROR,
     [](FixBuilder& b, std::uint32_t t) { b.setVerticalError(9, t); },
     [](const GpsFix& f) { return f.verticalError == 9; }},
    {"geoid separation", GpsFix::FIX_GEOID_SEPARATION,
     [](FixBuilder& b, std::uint32_t t) { b.setGeoidSeparation(46.9f, t); },
     [](const GpsFix& f) { return f.geoidSeparation == 46.9f; }},
    {"hdop", GpsFix::FIX_HDOP, [](FixBuilder& b, std::uint32_t t) { b.setHdop(0.9f, t); },
     [](const GpsFix& f) { return f.hdop == 0.9f; }},
    {"vdop", GpsFix::FIX_VDOP, [](FixBuilder& b, std::uint32_t t) { b.setVdop(2.1f, t); },
     [](const GpsFix& f) { return f.vdop == 2.1f; }},
    {"heading", GpsFix::FIX_HEADING, [](FixBuilder& b, std::uint32_t t) { b.setHeading(84.4f, t); },
     [](const GpsFix& f) { return f.heading == 84.4f; }},
    {"magnetic variation", GpsFix::FIX_MAGNETIC_VARIATION,
     [](FixBuilder& b, std::uint32_t t) { b.setMagneticVariation(-3.1f, t); },
     [](const GpsFix& f) { return f.magneticVariation == -3.1f; }},
    {"speed", GpsFix::FIX_SPEED, [](FixBuilder& b, std::uint32_t t) { b.setSpeed(41.5f, t); },
     [](const GpsFix& f) { return f.speed == 41.5f; }},
    {"vertical speed", GpsFix::FIX_VERTICAL_SPEED,
     [](FixBuilder& b, std::uint32_t t) { b.setVerticalSpeed(-1.5f, t); },
     [](const GpsFix& f) { return f.verticalSpeed == -1.5f; }},
    {"satellites used", GpsFix::FIX_SATELLITES_USED,
     [](FixBuilder& b, std::uint32_t t) { b.setSatellitesUsed(8, t); },
     [](const GpsFix& f) { return f.satellitesUsed == 8; }},
    {"fix mode", GpsFix::FIX_MODE,
     [](FixBuilder& b, std::uint32_t t) { b.setFixMode(GpsFix::kMode3DDiff, t); },
     [](const GpsFix& f) { return f.fixMode == GpsFix::kMode3DDiff; }},
    {"dgps age", GpsFix::FIX_DGPS_AGE, [](FixBuilder& b, std::uint32_t t) { b.setDgpsAge(1.2f, t); },
     [](const GpsFix& f) { return f.dgpsAge == 1.2f; }},
    {"dgps station", GpsFix::FIX_DGPS_STATION,
     [](FixBuilder& b, std::uint32_t t) { b.setDgpsStation(42, t); },
     [](const GpsFix& f) { return f.dgpsStation == 42; }},
    {"depth", GpsFix::FIX_DEPTH, [](FixBuilder& b, std::uint32_t t) { b.setDepth(10.5f, t); },
     [](const GpsFix& f) { return f.depth == 10.5f; }},
    {"water temperature", GpsFix::FIX_WATER_TEMPERATURE,
     [](FixBuilder& b, std::uint32_t t) { b.setWaterTemperature(17.5f, t); },
     [](const GpsFix& f) { return f.waterTemperature == 17.5f; }},
};

TEST(FixBuilder, EachSetterFillsItsGroupAndOnlyThat) {
    std::uint32_t seen = 0;
    for (const BuilderSetterCase& c : kBuilderSetters) {
        // A fresh builder for each row lets the comparison of flags with the one bit also show
        // that no other group was marked.
        FixBuilder builder;
        c.set(builder, 7000);
        EXPECT_EQ(builder.fix().flags, c.bit) << c.name;
        EXPECT_TRUE(c.holds(builder.fix())) << c.name;
        EXPECT_EQ(builder.groupTick(c.bit), 7000u) << c.name;
        EXPECT_EQ(builder.lastUpdate(), 7000u) << c.name;
        // Collects the bits over all rows; a row with a wrong or repeated bit would leave a gap in
        // the sum.
        seen |= c.bit;
    }
    // Every validity bit has its group.
    EXPECT_EQ(seen, FixBuilder::kAllGroups);
    // Pins the number itself: (1 << 18) - 1 is 0x3FFFF, so a changed group count is noticed here.
    EXPECT_EQ(FixBuilder::kAllGroups, 0x3FFFFu);
}

// Each group stands for one outcome of the merge, decided by its own tick alone: that the target's
// position is newer does not protect its older speed.
TEST(FixBuilder, MergeTakesMissingNewerAndSameTickGroupsOnly) {
    FixBuilder target;
    target.setPosition(1, 2, 5000);  // newer than the source's: stays
    target.setSpeed(10, 3000);       // older: replaced
    target.setHdop(1.5f, 4000);      // same tick: replaced
    target.setDepth(3, 4000);        // absent in the source: stays
    FixBuilder source;
    source.setPosition(7, 8, 4000);
    source.setSpeed(20, 4000);
    source.setHdop(0.8f, 4000);
    source.setAltitude(100, 1000);  // missing in the target: taken however old

    target.mergeFrom(source);
    const GpsFix& fix = target.fix();
    EXPECT_EQ(fix.longitude, 1);
    EXPECT_EQ(fix.latitude, 2);
    // A group that stays must keep its tick too, or it would expire by the source's age.
    EXPECT_EQ(target.groupTick(GpsFix::FIX_POSITION), 5000u);
    EXPECT_EQ(fix.speed, 20);
    EXPECT_EQ(target.groupTick(GpsFix::FIX_SPEED), 4000u);
    EXPECT_EQ(fix.hdop, 0.8f);
    EXPECT_EQ(fix.depth, 3);
    EXPECT_EQ(fix.altitude, 100);
    // The altitude arrives with its original tick of 1000, not with the time of the merge, so it
    // goes on ageing from when it was measured.
    EXPECT_EQ(target.groupTick(GpsFix::FIX_ALTITUDE), 1000u);
    EXPECT_EQ(fix.flags, GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_HDOP | GpsFix::FIX_DEPTH |
                             GpsFix::FIX_ALTITUDE);
}

// The source's heading has the newer tick, 2000 against 1000, so only the cleared flag can keep it
// from replacing the target's 90.
TEST(FixBuilder, MergeIgnoresValuesOfAbsentGroups) {
    FixBuilder target;
    target.setHeading(90, 1000);
    FixBuilder source;
    source.setHeading(180, 2000);
    source.drop(GpsFix::FIX_HEADING);  // the value stays in the record, but means nothing

    target.mergeFrom(source);
    EXPECT_EQ(target.fix().heading, 90);
    EXPECT_EQ(target.groupTick(GpsFix::FIX_HEADING), 1000u);
}

// The limit itself is inside the kept range, so the first three rows step over it one tick at a
// time.
TEST(FixBuilder, ExpireKeepsGroupsSetAtTheLimitAndLater) {
    struct ExpireCase {
        std::uint32_t tick;
        std::uint32_t limit;
        bool kept;
    };
    // In the wrap rows the signed difference decides: 0xFFFFFF00 - 0x10 is -272, hence earlier,
    // and the reverse is +272, hence later. A plain unsigned comparison would get both wrong.
    const ExpireCase cases[] = {
        {4999, 5000, false},
        {5000, 5000, true},
        {5001, 5000, true},
        // Across the counter's wrap: set just before it, limit just after.
        {0xFFFFFF00u, 0x10u, false},
        {0x10u, 0xFFFFFF00u, true},
    };
    for (const ExpireCase& c : cases) {
        FixBuilder builder;
        builder.setSpeed(5, c.tick);
        // The heading is set exactly at the limit in every case and acts as a control: expire must
        // leave it alone whatever happens to the speed.
        builder.setHeading(10, c.limit);
        builder.expire(c.limit);
        EXPECT_EQ(builder.has(GpsFix::FIX_SPEED), c.kept) << c.tick << " at " << c.limit;
        EXPECT_TRUE(builder.has(GpsFix::FIX_HEADING));
    }
}

TEST(FixBuilder, HasDropAndReset) {
    FixBuilder builder;
    builder.setPosition(1, 2, 100);
    builder.setFixMode(3, 200);
    builder.setTime(os::DateTime::fromFields(2024, 1, 2, 3, 4, 5, 0, true), 300);
    EXPECT_TRUE(builder.has(GpsFix::FIX_POSITION | GpsFix::FIX_MODE));
    // One absent bit is enough for a false, although the position is there.
    EXPECT_FALSE(builder.has(GpsFix::FIX_POSITION | GpsFix::FIX_SPEED));
    EXPECT_EQ(builder.lastUpdate(), 300u);

    // The speed was never set; dropping an absent group changes nothing and leaves the other flags
    // as they are.
    builder.drop(GpsFix::FIX_POSITION | GpsFix::FIX_SPEED);
    EXPECT_EQ(builder.fix().flags, GpsFix::FIX_MODE | GpsFix::FIX_TIME);
    builder.drop(0xFFFFFFFFu);
    EXPECT_EQ(builder.fix().flags, 0u);

    // Gives reset a value and a tick to clear. The fix mode and time set above were only dropped,
    // so their values are still in the record, and the checks below show that reset wipes values
    // as well as flags.
    builder.setDepth(4, 400);
    builder.reset();
    EXPECT_EQ(builder.fix().flags, 0u);
    EXPECT_EQ(builder.fix().depth, 0);
    EXPECT_EQ(builder.fix().fixMode, 0);
    EXPECT_FALSE(builder.fix().time.isValid());
    EXPECT_EQ(builder.lastUpdate(), 0u);
    EXPECT_EQ(builder.groupTick(GpsFix::FIX_DEPTH), 0u);
}

}  // namespace
}  // namespace gps
