/*
 * Drives the store with fixes and checks its getters and the two settings that carry the position
 * across runs. The road match and the processor's published fix come from fakes, so each reason
 * for taking, ignoring or clearing can be set up alone. The fixture zeroes those settings first
 * and restores them at the end.
 */
#include "gps/pipeline/LastPositionStore.h"

#include <gtest/gtest.h>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

class StoreHistory final : public app::FixHistory {
public:
    bool matchFlag() override { return matched; }
    app::RoutePrediction predictAlongRoute() override { return {}; }
    bool matched = false;
};

// The fix set here stands for what the processor has published, which decides whether a fix
// without a position clears the store.
class StoreProcessor final : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    void publishedFix(GpsFix& out) override { out = fix; }
    GpsFix fix;
};

// The default mode is plain 3D, which is taken whether or not the road is matched.
GpsFix storeFix(float longitude, float latitude, std::int32_t mode = GpsFix::kMode3D) {
    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION | GpsFix::FIX_MODE | GpsFix::FIX_SPEED | GpsFix::FIX_HEADING;
    fix.longitude = longitude;
    fix.latitude = latitude;
    fix.fixMode = mode;
    fix.speed = 42;
    fix.heading = 120;
    return fix;
}

class LastPositionStoreTest : public ::testing::Test {
protected:
    // With both settings at zero the store has no earlier position to fall back on, so an expected
    // 0 is not disturbed by an earlier run.
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        savedX_ = s.GPSLastX.get();
        savedY_ = s.GPSLastY.get();
        s.GPSLastX.set(0);
        s.GPSLastY.set(0);
    }
    void TearDown() override {
        settings::Settings& s = settings::Settings::instance();
        s.GPSLastX.set(savedX_);
        s.GPSLastY.set(savedY_);
    }

    StoreHistory history;
    StoreProcessor processor;
    // History and processor are both given, so the store never has to look for an application.
    LastPositionStore store{{nullptr, &history, &processor}};

private:
    std::int32_t savedX_ = 0;
    std::int32_t savedY_ = 0;
};

TEST_F(LastPositionStoreTest, BeforeAnyFixTheStoredPositionIsHalved) {
    const struct {
        std::int32_t x, y;
        os::Point expected;
    } cases[] = {
        {200, 100, {100, 50}},
        {0, 100, {0, 0}},
        {200, 0, {0, 0}},
        {-201, 101, {-101, 50}},  // an arithmetic shift rounds down
    };
    for (const auto& c : cases) {
        settings::Settings::instance().GPSLastX.set(c.x);
        settings::Settings::instance().GPSLastY.set(c.y);
        // The store remembers the position it has read, so a shared one would answer the later
        // cases with the first case's 100, 50.
        LastPositionStore fresh({nullptr, &history, &processor});
        const os::Point p = fresh.getLastKnownPosition();
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
    }
}

// A live fix reaches the getters and, doubled, the settings. A simulated one moves both the
// current and the last known position in memory but leaves the settings at the live values.
TEST_F(LastPositionStoreTest, ALiveFixIsRememberedDoubledASimulatedOneIsNot) {
    store.onFix(storeFix(10.0f, -20.0f));
    const os::Point p = store.getPosition();
    EXPECT_EQ(p.x, os::geo::degreesToUnits(10.0f));
    EXPECT_EQ(p.y, os::geo::degreesToUnits(-20.0f));
    settings::Settings& s = settings::Settings::instance();
    EXPECT_EQ(s.GPSLastX.get(), p.x * 2);
    EXPECT_EQ(s.GPSLastY.get(), p.y * 2);
    float speed = 0, heading = 0;
    EXPECT_TRUE(store.getSpeed(speed));
    EXPECT_TRUE(store.getHeading(heading));
    EXPECT_FLOAT_EQ(speed, 42.0f);
    EXPECT_FLOAT_EQ(heading, 120.0f);

    GpsFix simulated = storeFix(11.0f, -21.0f);
    simulated.flags |= GpsFix::FIX_SIMULATED;
    // The heading field still holds 120; clearing the flag alone must make getHeading return
    // false.
    simulated.flags &= ~GpsFix::FIX_HEADING;
    store.onFix(simulated);
    EXPECT_EQ(store.getPosition().x, os::geo::degreesToUnits(11.0f)) << "the position moves";
    EXPECT_EQ(store.getLastKnownPosition().x, os::geo::degreesToUnits(11.0f));
    EXPECT_EQ(s.GPSLastX.get(), p.x * 2) << "the settings stay";
    EXPECT_EQ(s.GPSLastY.get(), p.y * 2);
    EXPECT_FALSE(store.getHeading(heading));
}

TEST_F(LastPositionStoreTest, OnAMatchedRoadOnlyAPlain3DFixIsTaken) {
    const struct {
        bool matched;
        std::int32_t mode;
        bool taken;
    } cases[] = {
        {true, GpsFix::kMode3DDiff, false}, {true, GpsFix::kMode2D, false}, {true, GpsFix::kMode3D, true},
        {false, GpsFix::kMode3DDiff, true}, {false, GpsFix::kMode2D, true},
    };
    float longitude = 1.0f;
    for (const auto& c : cases) {
        history.matched = c.matched;
        // A new longitude for each case, so a fix that was ignored cannot be mistaken for one that
        // was taken.
        longitude += 1.0f;
        store.onFix(storeFix(longitude, 5.0f, c.mode));
        EXPECT_EQ(store.getPosition().x == os::geo::degreesToUnits(longitude), c.taken)
            << c.matched << " mode " << c.mode;
    }
}

TEST_F(LastPositionStoreTest, LosingThePositionClearsWhatIsKept) {
    // Simulated, so that nothing is left in the settings to fall back on.
    GpsFix fix = storeFix(3.0f, 4.0f);
    fix.flags |= GpsFix::FIX_SIMULATED;
    store.onFix(fix);

    // Without a position while the processor has none: nothing changes.
    GpsFix noPosition;
    // The road is not matched here, so the fix gets past that check and reaches the question of
    // whether the processor has a position.
    noPosition.flags = GpsFix::FIX_TIME;
    store.onFix(noPosition);
    EXPECT_NE(store.getPosition().x, 0);
    // While the processor still has one: cleared.
    processor.fix = storeFix(3.0f, 4.0f);
    store.onFix(noPosition);
    EXPECT_EQ(store.getPosition().x, 0);
    EXPECT_EQ(store.getLastKnownPosition().x, 0);

    // Stores a position again, so that the empty fix has something to clear.
    store.onFix(fix);
    store.onFix(GpsFix());
    EXPECT_EQ(store.getPosition().y, 0);
    EXPECT_EQ(store.getLastKnownPosition().y, 0) << "a fix without information clears the last known too";
    float speed = 0;
    // Clearing resets the validity of the speed too, not only the position.
    EXPECT_FALSE(store.getSpeed(speed));
}

}  // namespace
}  // namespace gps
