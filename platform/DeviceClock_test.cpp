/*
 * Checks that a refused request is still counted and kept.
 */
#include "platform/DeviceClock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DeviceClock, TheHostClockIsNeverSetButTheRequestIsKept) {
    HostClockStandIn host;
    SystemTime t;
    t.year = 2030;
    t.second = 7;
    // The request goes to a local clock, so the count of 1 is unaffected by other users of the
    // shared one.
    EXPECT_FALSE(host.set(t));
    EXPECT_EQ(host.requestCount(), 1u);
    EXPECT_EQ(host.lastRequest().year, 2030);
    EXPECT_EQ(host.lastRequest().second, 7);
    EXPECT_FALSE(DeviceClock::system().set(t)) << "the program's clock is the stand-in";
}

}  // namespace
}  // namespace platform
