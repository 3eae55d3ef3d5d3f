#include "services/ServicesExceptions.h"

#include <gtest/gtest.h>

#include "base/testing/CaughtAs.h"

namespace services {
namespace {

using os::testing::caughtAs;

// A peer that breaks the dispatch protocol reaches the callers as a failed
// input or output, which they already handle.
TEST(ServicesExceptions, AProtocolBreachIsAnInputOutputFailure) {
    const auto thrower = [] { throw Dispatch::ProtocolException(u"x", 104); };
    EXPECT_TRUE(caughtAs<os::IOException>(thrower));
    EXPECT_FALSE(caughtAs<os::FormatException>(thrower));
    try {
        thrower();
    } catch (const os::IOException& e) {
        EXPECT_EQ(e.errorCode(), 104);
    }
}

}  // namespace
}  // namespace services
