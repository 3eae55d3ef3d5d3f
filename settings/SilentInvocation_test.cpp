#include "settings/SilentInvocation.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"

namespace settings {
namespace {

struct CountingListener : os::SettingListener {
    void settingsChanged(const os::List<os::Setting*>&) override { ++calls; }
    int calls = 0;
};

struct Work : SettingsWork {
    explicit Work(std::function<std::int32_t()> f) : body(std::move(f)) {}
    std::int32_t invoke() override { return body(); }
    std::function<std::int32_t()> body;
};

// A registry with its notifier, as the settings subsystem sets it up, and
// two settings with a listener each.
class SilentInvocation : public ::testing::Test {
protected:
    SilentInvocation() : distance(registry, u"OptionDistanceUnit"), name(registry, u"ProfileName") {
        registry.notifier();
        distance.addListener(&distanceListener);
        name.addListener(&nameListener);
    }
    ~SilentInvocation() override {
        distance.removeListener(&distanceListener);
        name.removeListener(&nameListener);
    }

    os::SettingsRegistry registry;
    os::EnumSetting distance;
    os::StringSetting name;
    CountingListener distanceListener;
    CountingListener nameListener;
};

TEST_F(SilentInvocation, ChangesInsideTheWorkAreNotTold) {
    Work work([&] {
        EXPECT_EQ(1, registry.currentNotifier()->suspended);
        distance.set(2);
        name.set(os::String(u"cloud"));
        distance.set(1);
        return 42;
    });
    EXPECT_EQ(42, invokeSilently(registry, work));
    EXPECT_EQ(0, distanceListener.calls);
    EXPECT_EQ(0, nameListener.calls);
    EXPECT_EQ(1, distance.get());  // the values themselves did change
    EXPECT_EQ(os::String(u"cloud"), name.get());

    EXPECT_EQ(0, registry.currentNotifier()->suspended);
    distance.set(0);
    EXPECT_EQ(1, distanceListener.calls);
}

TEST_F(SilentInvocation, AThrowingWorkStillResumesNotification) {
    Work work([&]() -> std::int32_t {
        distance.set(2);
        throw std::runtime_error("sync failed");
    });
    EXPECT_THROW(invokeSilently(registry, work), std::runtime_error);
    EXPECT_EQ(0, distanceListener.calls);
    EXPECT_EQ(0, registry.currentNotifier()->suspended);
    distance.set(1);
    EXPECT_EQ(1, distanceListener.calls);
}

TEST_F(SilentInvocation, ANotifierReplacedInsideTheWorkIsLeftAwake) {
    Work work([&] {
        registry.setNotifier(new os::SettingsChangeNotifier());  // the old one is deleted here
        return 7;
    });
    EXPECT_EQ(7, invokeSilently(registry, work));
    EXPECT_EQ(0, registry.currentNotifier()->suspended);
    distance.set(3);
    EXPECT_EQ(1, distanceListener.calls);
}

TEST(SilentInvocationWithoutNotifier, RunsTheWorkAndMakesNoNotifier) {
    os::SettingsRegistry registry;
    int runs = 0;
    Work work([&] { return ++runs; });
    EXPECT_EQ(1, invokeSilently(registry, work));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(nullptr, registry.currentNotifier());
}

}  // namespace
}  // namespace settings
