/*
 * Feeds single fixes to a GpsTimeListener and checks which of them get their time stored. One
 * table varies the fix's flags and the state of the map, with at most one reason for refusal per
 * row. Each row builds its own module table, store and listener, so no stored time carries over.
 */
#include "app/monitors/GpsTimeListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "app/testing/EmptyMaps.h"

namespace app {
namespace {

class RecordedTime final : public LastFixTime {
public:
    void setLastFixTime(std::uint32_t seconds) override { times.push_back(seconds); }
    std::vector<std::uint32_t> times;
};

// NoModule leaves the module table empty, Closed enters a map module that has opened nothing; the
// listener turns both away by separate checks.
enum class MapState { NoModule, Closed, Open };

TEST(GpsTimeListener, AReceiverFixWhileAMapIsOpenSetsTheTime) {
    // 2024-03-01 12:00:00 UTC.
    constexpr std::uint32_t kSeconds = 1709294400;
    const os::DateTime time = os::DateTime::fromFields(2024, 3, 1, 12, 0, 0, 0, true);
    ASSERT_EQ(time.toUnixTime(), kSeconds);

    struct Case {
        const char* what;
        std::uint32_t flags;
        MapState map;
        bool sets;
    } const cases[] = {
        {"receiver time, map open", GpsFix::FIX_TIME, MapState::Open, true},
        {"with position and heading", GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_HEADING,
         MapState::Open, true},
        {"no time", GpsFix::FIX_POSITION, MapState::Open, false},
        {"device clock", GpsFix::FIX_TIME | GpsFix::FIX_TIME_FROM_CLOCK, MapState::Open, false},
        {"replay", GpsFix::FIX_TIME | GpsFix::FIX_SIMULATED, MapState::Open, false},
        {"map closed", GpsFix::FIX_TIME, MapState::Closed, false},
        {"no map module", GpsFix::FIX_TIME, MapState::NoModule, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EmptyMapOpener opener;
        ModuleTable modules;
        if (c.map != MapState::NoModule) {
            auto maps = std::make_unique<CurrentMapModule>(opener, nullptr);
            if (c.map == MapState::Open) {
                // Stops here if the open fails, since the refusing rows would then pass for the
                // wrong reason.
                ASSERT_TRUE(maps->open(u"\\maps\\a.ym7", 1033, 1033));
            }
            modules.enter(std::move(maps));
        }
        RecordedTime store;
        GpsTimeListener listener(modules, store);
        GpsFix fix;
        fix.time = time;
        fix.flags = c.flags;
        FixListener& asListener = listener;
        asListener.onFix(fix);
        // Comparing the whole list also catches a time stored twice.
        EXPECT_EQ(store.times, c.sets ? std::vector<std::uint32_t>{kSeconds} : std::vector<std::uint32_t>{});
    }
}

}  // namespace
}  // namespace app
