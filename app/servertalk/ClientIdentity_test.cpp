/*
 * Checks the user agent text, that it is built once, and the fallback. The first test uses the
 * process-wide identity and counts its builds, so it needs to be the first in the process to ask
 * for that text. The others make their own ClientIdentity with a scripted platform name and leave
 * that count alone.
 */
#include "app/servertalk/ClientIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Application.h"
#include "base/system/Exception.h"
#include "base/system/VersionInfo.h"
#include "base/testing/Printers.h"

namespace app {
namespace {

using os::testing::toUtf8;

std::string flavour() { return toUtf8(os::String(os::VersionInfo::instance().buildFlavour())); }

TEST(UserAgent, NamesTheProgramItsVersionFlavourAndLinux) {
    const std::string expected = "Orvalis/1.0.0 (" + flavour() + "; " + flavour() + "; Linux)";
    EXPECT_EQ(toUtf8(userAgent()), expected);
    EXPECT_EQ(toUtf8(userAgent()), expected);
    EXPECT_EQ(ClientIdentity::process().formatCount(), 1u) << "the second call does not format again";

    // Makes sure the next call really runs without an application object.
    ASSERT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(toUtf8(Application::userAgent()), expected) << "no application object needed";
    EXPECT_EQ(ClientIdentity::process().formatCount(), 1u);
}

TEST(UserAgent, EightThreadsAskingAtOnceGetOneBuild) {
    std::atomic<int> nameCalls{0};
    ClientIdentity identity([&nameCalls] {
        ++nameCalls;
        // Keep the first builder busy so the others arrive while it works.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return os::String(u"Linux");
    });
    constexpr int kThreads = 8;
    // Holds the threads back until all eight have arrived, so that they ask at nearly the same
    // moment.
    std::latch start(kThreads);
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // The vector has its full size before the threads start and each writes only its own
            // element, so no lock is needed.
            texts[i] = toUtf8(identity.userAgent());
        });
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(nameCalls.load(), 1);
    EXPECT_EQ(identity.formatCount(), 1u);
    for (const std::string& text : texts) EXPECT_EQ(text, toUtf8(identity.userAgent()));
    EXPECT_EQ(texts[0], "Orvalis/1.0.0 (" + flavour() + "; " + flavour() + "; Linux)");
}

TEST(UserAgent, FallsBackOnlyWhileThePlatformNameCannotBeEncoded) {
    // Invalid twice (a lone surrogate), then a name that needs escapes.
    const os::String names[] = {os::String(u"Li\xD800nux"), os::String(u"Li\xD800nux"),
                                os::String(u"Linux Desk/top")};
    int call = 0;
    // The first two calls yield names[0] and names[1], every later one names[2].
    ClientIdentity identity([&] { return names[call < 2 ? call++ : 2]; });

    const std::string fallback =
        "Orvalis/1.0.0 (" + flavour() + "; " + flavour() + "; exception on encoding)";
    EXPECT_EQ(toUtf8(identity.userAgent()), fallback);
    EXPECT_EQ(toUtf8(identity.userAgent()), fallback);
    // Two failed tries still count as one: buildNormal throws before it reaches its own count.
    EXPECT_EQ(identity.formatCount(), 1u) << "the fallback is formatted once";

    const std::string normal = "Orvalis/1.0.0 (" + flavour() + "; " + flavour() + "; Linux+Desk%2Ftop)";
    EXPECT_EQ(toUtf8(identity.userAgent()), normal) << "each call tries the normal text again";
    EXPECT_EQ(toUtf8(identity.userAgent()), normal);
    // One fallback and one normal text; the last call found the normal one built.
    EXPECT_EQ(identity.formatCount(), 2u);
}

}  // namespace
}  // namespace app
