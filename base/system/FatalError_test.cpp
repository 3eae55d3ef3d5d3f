/*
 * Checks how a fatal error ends the process, that the application instance pointer follows the
 * object's lifetime, and that an exception owns its text. The endings run as death tests, so the
 * handlers and hooks installed inside them change only the child process and do not reach later
 * tests. The setter test runs in the parent process and therefore puts back what it replaced.
 */
#include "base/system/FatalError.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"

namespace os {
namespace {

// The regular expression spans both lines of stderr, so it fixes the order as well: handler first
// with the code passed in, then the hook. The exit code stays 3 although 7 was reported.
TEST(FatalError, CallsHandlerThenExitHookAndEndsWithCodeThree) {
    EXPECT_EXIT(
        {
            setFatalErrorHandler([](int code) { std::fprintf(stderr, "handler %d\n", code); });
            setFatalExitHook([] { std::fprintf(stderr, "guard released\n"); });
            fatalError(7);
        },
        ::testing::ExitedWithCode(3), "handler 7\nguard released");
}

TEST(FatalError, EndsWithCodeThreeWithoutHandlerAndWhenTheHandlerThrows) {
    // An empty pattern matches any output, so only the exit code counts here.
    EXPECT_EXIT(fatalError(0), ::testing::ExitedWithCode(3), "");
    // An exception leaving the handler must not stop the ending: the hook still runs and the code
    // is still 3.
    EXPECT_EXIT(
        {
            setFatalErrorHandler([](int) { throw Exception(u"exit operation failed"); });
            setFatalExitHook([] { std::fprintf(stderr, "hook still ran\n"); });
            fatalError(0);
        },
        ::testing::ExitedWithCode(3), "hook still ran");
}

// The anchors ^ and $ make the hook's line the entire output, so a handler that ran as well would
// fail the match.
TEST(FatalError, FatalExitSkipsTheHandlerButRunsTheExitHook) {
    // The application's handler starts its own hard end, which ends in
    // fatalExit: calling the handler again would never end.
    EXPECT_EXIT(
        {
            setFatalErrorHandler([](int) { std::fprintf(stderr, "handler ran\n"); });
            setFatalExitHook([] { std::fprintf(stderr, "guard released\n"); });
            fatalExit();
        },
        ::testing::ExitedWithCode(3), "^guard released\n$");
}

TEST(FatalError, SettersReturnThePreviousOnes) {
    FatalErrorHandler first = [](int) {};
    FatalErrorHandler before = setFatalErrorHandler(first);
    // Reinstalls the earlier handler and, through the return value, proves that the first call
    // took effect.
    EXPECT_EQ(setFatalErrorHandler(before), first);
    FatalExitHook hook = [] {};
    FatalExitHook previousHook = setFatalExitHook(hook);
    EXPECT_EQ(setFatalExitHook(previousHook), hook);
}

struct StandInApplication : ApplicationBaseSeam {
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        lastId = id;
        lastParameter = parameter;
    }
    std::int32_t lastId = 0;
    std::intptr_t lastParameter = 0;
};

TEST(ApplicationBaseSeam, InstanceExistsExactlyWhileTheApplicationLives) {
    EXPECT_EQ(ApplicationBaseSeam::instance(), nullptr);
    {
        StandInApplication application;
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_EQ(ApplicationBaseSeam::instance(), &application);
        ApplicationBaseSeam::instance()->postMessage(-28, 1234);
        EXPECT_EQ(application.lastId, -28);
        EXPECT_EQ(application.lastParameter, 1234);
    }
    EXPECT_EQ(ApplicationBaseSeam::instance(), nullptr);
}

TEST(Exception, CopiesItsMessage) {
    char16_t text[] = u"Invalid allocator type";
    Exception original(text);
    // Changing the source buffer after construction shows that the message is not a view of it.
    text[0] = u'X';
    Exception copy(original);
    Exception assigned(u"");
    assigned = copy;
    EXPECT_EQ(std::u16string(original.message()), u"Invalid allocator type");
    EXPECT_EQ(std::u16string(assigned.message()), u"Invalid allocator type");
    EXPECT_EQ(std::u16string(Exception(nullptr).message()), u"");
}

}  // namespace
}  // namespace os
