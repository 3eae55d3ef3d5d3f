#include "platform/XErrorFilter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The X protocol's numbers of the errors and requests, as the cases name
// them.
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

using Handler = int (*)(Display*, XErrorEvent*);

int videoDriversHandler(Display*, XErrorEvent*) { return 0; }

// SDL's X driver sets a handler of its own over the one it finds and, as
// its video ends, puts that back before it closes its connections: a wake's
// error arriving then must still meet the filter.  Xlib's default would
// print it and end the process (here, handed no display, it crashes).
TEST(XErrorFilterDeathTest, AWakesErrorAfterTheVideoEndedStillMeetsTheFilter) {
    EXPECT_EXIT(
        {
            installXErrorFilter();
            void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
            if (xlib == nullptr) std::_Exit(2);
            auto* set = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler"));
            // The video's start and end.
            const Handler found = set(&videoDriversHandler);
            set(found);
            XErrorEvent wake{};
            wake.error_code = BadWindow;
            wake.request_code = X_SendEvent;
            const Handler now = set(found);
            std::_Exit(now(nullptr, &wake) == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
