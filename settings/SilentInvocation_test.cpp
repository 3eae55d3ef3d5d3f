/*
 * Runs invokeSilently against a real settings registry and counts what reaches the listeners. A
 * test changes settings inside a Work, delivers the application's messages, and only then reads
 * the counters, because a notice still waiting for delivery would not show. Where a notifier is
 * left awake, most tests make one more change afterwards to see that notices flow again. The cases
 * cover a normal return, a throw, a registry opened by the work itself, a registry that is never
 * opened, and a nested run.
 */
#include "settings/SilentInvocation.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"

namespace settings {
namespace {

const os::Path kFolder(u"\\cfg");

// Counts notices, not settings: the list is ignored, so one notice naming several settings adds 1.
struct CountingListener : os::SettingListener {
    void settingsChanged(const os::List<os::Setting*>&) override { ++calls; }
    int calls = 0;
};

// Lets a test write its work as a lambda. The lambdas capture locals by reference, so a Work must
// not outlive the test body that made it.
struct Work : SettingsWork {
    explicit Work(std::function<std::int32_t()> f) : body(std::move(f)) {}
    std::int32_t invoke() override { return body(); }
    std::function<std::int32_t()> body;
};

// A registry opened with an application, as the settings subsystem sets it
// up, and two settings with a listener each.  Notices reach the listeners
// when the test delivers the application's messages.
class SilentInvocation : public ::testing::Test {
protected:
    // The declaration order of the members matters here: the application exists before the
    // registry is opened, and the registry before the two settings that are built on it.
    SilentInvocation() : distance(registry, u"OptionDistanceUnit"), name(registry, u"ProfileName") {
        registry.open(kFolder, 8);
        registry.addListener(&distanceListener, distance);
        registry.addListener(&nameListener, name);
    }
    // The registry was given the addresses of the listeners, which are declared after it and so
    // are destroyed before it. They are taken off here, while all members are still alive.
    ~SilentInvocation() override {
        registry.removeListenerFromAll(&distanceListener);
        registry.removeListenerFromAll(&nameListener);
    }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication app;
    os::SettingsRegistry registry;
    os::EnumSetting distance;
    os::StringSetting name;
    CountingListener distanceListener;
    CountingListener nameListener;
};

TEST_F(SilentInvocation, ChangesInsideTheWorkAreNotTold) {
    Work work([&] {
        EXPECT_TRUE(registry.changeNotifier()->isSilent());
        distance.set(2);
        name.set(os::String(u"cloud"));
        distance.set(1);
        return 42;
    });
    EXPECT_EQ(42, invokeSilently(registry, work));
    // Without this delivery the zeros below would prove nothing, since an undelivered notice
    // leaves the counters at 0 as well.
    app.deliver();
    EXPECT_EQ(0, distanceListener.calls);
    EXPECT_EQ(0, nameListener.calls);
    EXPECT_EQ(1, distance.get());  // the values themselves did change
    EXPECT_EQ(os::String(u"cloud"), name.get());

    EXPECT_FALSE(registry.changeNotifier()->isSilent());
    // The work left 1, so 0 is a real change. A total of exactly one call also shows that the
    // dropped changes are not told late.
    distance.set(0);
    app.deliver();
    EXPECT_EQ(1, distanceListener.calls);
}

TEST_F(SilentInvocation, AThrowingWorkStillResumesNotification) {
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which does not convert to the function type Work holds.
    Work work([&]() -> std::int32_t {
        distance.set(2);
        throw std::runtime_error("sync failed");
    });
    EXPECT_THROW(invokeSilently(registry, work), std::runtime_error);
    app.deliver();
    EXPECT_EQ(0, distanceListener.calls);
    EXPECT_FALSE(registry.changeNotifier()->isSilent());
    distance.set(1);
    app.deliver();
    EXPECT_EQ(1, distanceListener.calls);
}

// The notifier appears inside the work (the work opens the registry): it is
// left awake.
TEST(SilentInvocationOpening, ANotifierMadeInsideTheWorkIsLeftAwake) {
    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication app;
    os::SettingsRegistry registry;
    // The registry is not open yet, so invokeSilently finds no notifier to silence and remembers
    // "not silent". Its restoring step looks the notifier up again and applies that to the one
    // made by open.
    os::EnumSetting distance(registry, u"OptionDistanceUnit");
    CountingListener distanceListener;
    Work work([&] {
        registry.open(kFolder, 8);
        return 7;
    });
    EXPECT_EQ(7, invokeSilently(registry, work));
    ASSERT_NE(nullptr, registry.changeNotifier());
    EXPECT_FALSE(registry.changeNotifier()->isSilent());
    registry.addListener(&distanceListener, distance);
    distance.set(3);
    app.deliver();
    EXPECT_EQ(1, distanceListener.calls);
    // The listener is declared after the registry and dies first, so it is removed by hand.
    registry.removeListenerFromAll(&distanceListener);
}

TEST(SilentInvocationWithoutNotifier, RunsTheWorkAndMakesNoNotifier) {
    os::SettingsRegistry registry;
    int runs = 0;
    // Returning the incremented counter lets the result 1 show both that the value is passed
    // through and that this was the first run.
    Work work([&] { return ++runs; });
    EXPECT_EQ(1, invokeSilently(registry, work));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(nullptr, registry.changeNotifier());
}

// The inner run finds the flag already true and puts true back; only the outer run, which found
// false, wakes the notifier. Had the inner run always restored false, the change to 6 would be
// told and the count would not be 0.
TEST_F(SilentInvocation, ANestedRunLeavesTheOuterOneSilent) {
    Work inner([&] {
        distance.set(5);
        return 1;
    });
    Work outer([&] {
        invokeSilently(registry, inner);
        EXPECT_TRUE(registry.changeNotifier()->isSilent());
        distance.set(6);
        return 2;
    });
    EXPECT_EQ(2, invokeSilently(registry, outer));
    app.deliver();
    EXPECT_EQ(0, distanceListener.calls);
    EXPECT_FALSE(registry.changeNotifier()->isSilent());
}

}  // namespace
}  // namespace settings
