#include "platform/XErrorFilter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The X protocol's numbers of the errors and requests; its headers' macros
// are kept out of the batched test files.
constexpr unsigned char kBadValue = 2;
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kBadMatch = 8;
constexpr unsigned char kDestroyWindow = 4;
constexpr unsigned char kChangeProperty = 18;
constexpr unsigned char kSendEvent = 25;

// Only a wake that found its window gone is dropped; any other error, and a
// send that failed for another reason, still reaches the handler before.
TEST(XErrorFilter, DropsOnlyAWakeSentToAWindowThatIsGone) {
    struct Case {
        unsigned char error;
        unsigned char request;
        bool dropped;
    };
    const Case cases[] = {
        {kBadWindow, kSendEvent, true},      {kBadValue, kSendEvent, false},
        {kBadWindow, kDestroyWindow, false}, {kBadWindow, kChangeProperty, false},
        {kBadMatch, kSendEvent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "error " << int(c.error) << ", request " << int(c.request));
        EXPECT_EQ(dropsXError(c.error, c.request), c.dropped);
    }
}

}  // namespace
}  // namespace platform
