/*
 * Checks the power monitor against a fake device whose fields set the answers and count the calls,
 * and the Linux device power against supply folders written for the test. The interval and battery
 * rules run as tables, each row with a fresh device and monitor, because a monitor keeps its first
 * battery decision. Most interval checks call nextInterval directly on the test's thread; the loop
 * test starts the real worker but replaces its wait with a recorder.
 */
#include "device/power/PowerMonitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/testing/FakeDevicePower.h"

namespace device {
namespace {

using testing::FakeDevicePower;
constexpr std::uint32_t kNone = DevicePower::kNoTimeout;

// wait is what nextInterval must return in milliseconds; idleResets and silentKeys are the calls
// that this one pass must make.
struct IntervalCase {
    const char* name;
    bool keepPowerOn;
    bool disablePhoneLock;
    bool holdAwake;
    std::uint32_t timeouts[3];
    bool hasLockPeriod;
    std::uint32_t lockMinutes;
    std::int32_t wait;
    int idleResets;
    int silentKeys;
};

TEST(PowerMonitorThread, WaitAndKeepingAwakeFollowTheFlagsAndTimeouts) {
    // The wait is half the shortest time-out: 61 s halves to 30 whole seconds and gives 30000,
    // while a lock period of 30 minutes is 1800 s, so the time-out of 600 s wins and gives 300000.
    const IntervalCase cases[] = {
        {"no flag", false, false, false, {60, 300, 120}, false, 1, 10000, 0, 0},
        {"keep power on", true, false, false, {60, 300, kNone}, false, 1, 30000, 1, 0},
        {"one time-out disabled", true, false, false, {0, 300, 600}, false, 1, 10000, 1, 0},
        {"odd time-out", true, false, false, {61, kNone, kNone}, false, 1, 30000, 1, 0},
        {"nothing known", true, false, false, {kNone, kNone, kNone}, false, 1, 10000, 1, 0},
        {"held awake", false, false, true, {240, kNone, kNone}, false, 1, 120000, 1, 0},
        {"phone lock", false, true, false, {600, 600, 600}, true, 1, 30000, 0, 1},
        {"phone lock, lock period longer", true, true, false, {600, 600, 600}, true, 30, 300000, 0, 1},
        {"phone lock, no period", false, true, false, {kNone, kNone, kNone}, false, 7, 30000, 0, 1},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevicePower device;
        for (int i = 0; i < 3; ++i) device.timeouts[i] = c.timeouts[i];
        device.hasLockPeriod = c.hasLockPeriod;
        // Without a lock period the 7 minutes of the last row must not count: the one-minute
        // default gives 60 / 2 * 1000 = 30000.
        device.lockPeriodMinutes = c.lockMinutes;
        PowerMonitorThread thread(device, 10000);
        thread.setKeepPowerOn(c.keepPowerOn);
        thread.setDisablePhoneLock(c.disablePhoneLock);
        if (c.holdAwake) {
            thread.setHoldAwake(true);
            device.idleResets = 0;  // the hold's own reset, not the pass's
        }
        EXPECT_EQ(thread.nextInterval(), c.wait);
        EXPECT_EQ(device.idleResets.load(), c.idleResets);
        EXPECT_EQ(device.silentKeys.load(), c.silentKeys);
    }
}

// Records the loop's waits instead of waiting, and stops after a few passes.
class CountedPasses final : public PowerMonitorThread {
public:
    CountedPasses(DevicePower& device, int passes) : PowerMonitorThread(device, 10000), passes_(passes) {}
    // Stops the worker while waits and the override still exist; the base destructor runs only
    // after this part of the object is gone.
    ~CountedPasses() override { stop(); }
    std::vector<std::int32_t> waits;

protected:
    void waitForWake(std::int32_t milliseconds) override {
        // Called by the worker; the test reads waits only after waitFor has succeeded, so the
        // vector has no lock.
        waits.push_back(milliseconds);
        if (static_cast<int>(waits.size()) == passes_) stopEvent().set();
    }

private:
    int passes_;
};

TEST(PowerMonitorThread, TheLoopWaitsWhatEachPassWorkedOut) {
    FakeDevicePower device;
    device.timeouts[0] = 60;
    {
        CountedPasses idle(device, 3);
        ASSERT_TRUE(idle.start());
        ASSERT_TRUE(idle.waitFor(10000));
        ASSERT_EQ(idle.waits.size(), 3u);
        for (std::int32_t wait : idle.waits) EXPECT_GT(wait, 9000);
        EXPECT_EQ(device.idleResets.load(), 0);
    }
    {
        CountedPasses awake(device, 2);
        awake.setKeepPowerOn(true);
        ASSERT_TRUE(awake.start());
        ASSERT_TRUE(awake.waitFor(10000));
        ASSERT_EQ(awake.waits.size(), 2u);
        // Half of 60 s is 30000 ms. Up to a second less is accepted, but nothing longer, which
        // would eat into the margin before the time-out.
        for (std::int32_t wait : awake.waits) {
            EXPECT_GT(wait, 29000);
            EXPECT_LE(wait, 30000);
        }
        // One reset for each of the two passes; setKeepPowerOn itself makes none.
        EXPECT_EQ(device.idleResets.load(), 2);
    }
}

struct BatteryCase {
    const char* name;
    bool readable;
    BatteryRecord record;
    bool known;
    std::int32_t level;
    bool charging;
};

TEST(PowerMonitor, BatteryLevelIsKnownAsTheRecordSays) {
    // A record lists line status, flags and percent. The first two rows are known in spite of a
    // 255 because the device is charging; the same gaps on battery make the level unknown. In the
    // no-battery row the 0x80 bit outweighs both external power and a level of 100.
    const BatteryCase cases[] = {
        {"charging, level unknown", true, {0, 0x08, 255}, true, -1, true},
        {"on mains, flags unknown", true, {1, 255, 50}, true, 50, true},
        {"on battery", true, {0, 0x01, 80}, true, 80, false},
        {"no battery", true, {1, 0x80, 100}, false, 0, false},
        {"flags unknown on battery", true, {0, 255, 40}, false, 0, false},
        {"level unknown on battery", true, {0, 0x00, 255}, false, 0, false},
        {"level 0 while charging", true, {1, 0x08, 0}, false, 0, false},
        {"unreadable", false, {1, 0x08, 50}, false, 0, false},
    };
    for (const BatteryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevicePower device;
        device.batteryReadable = c.readable;
        device.battery = c.record;
        PowerMonitor monitor(device);
        EXPECT_EQ(monitor.isBatteryLevelKnown(), c.known);
        // Both start with values that differ from the expected ones, so a call that returns true
        // without writing them is caught.
        std::int32_t level = 1234;
        bool charging = !c.charging;
        EXPECT_EQ(monitor.getBatteryStatus(level, charging), c.known);
        if (c.known) {
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(charging, c.charging);
        }
    }
}

TEST(PowerMonitor, TheBatteryDecisionHoldsForTheRun) {
    FakeDevicePower device;
    // Percent 0 makes the first answer unknown, and the good record set below must not change it.
    device.battery = {0, 0x00, 0};
    PowerMonitor monitor(device);
    EXPECT_FALSE(monitor.isBatteryLevelKnown());
    device.battery = {1, 0x08, 60};
    std::int32_t level = 0;
    bool charging = false;
    EXPECT_FALSE(monitor.isBatteryLevelKnown());
    EXPECT_FALSE(monitor.getBatteryStatus(level, charging));

    // And the other way round: a reading that fails later is not "known".
    FakeDevicePower later;
    later.battery = {1, 0x08, 60};
    PowerMonitor second(later);
    ASSERT_TRUE(second.isBatteryLevelKnown());
    later.batteryReadable = false;
    // The kept decision stays true, but getBatteryStatus reads the record anew and fails with it.
    EXPECT_TRUE(second.isBatteryLevelKnown());
    EXPECT_FALSE(second.getBatteryStatus(level, charging));
}

TEST(PowerMonitor, BacklightRequirementIsHeldOnceAndLetGo) {
    FakeDevicePower device;
    device.grantBacklightPower = false;
    {
        PowerMonitor monitor(device);
        monitor.setKeepBacklightOn(true);
        EXPECT_EQ(device.powerHeld, 0);
        // Refused once: the next application asks again.
        device.grantBacklightPower = true;
        monitor.setKeepBacklightOn(true);
        monitor.setKeepBacklightOn(true);
        // Three calls make two requests: one refused, one granted, and none from the third, which
        // finds the requirement already held.
        EXPECT_EQ(device.powerRequests, 2);
        EXPECT_EQ(device.powerHeld, 1);
        monitor.setKeepBacklightOn(false);
        EXPECT_EQ(device.powerHeld, 0);
        monitor.setKeepBacklightOn(true);
        EXPECT_EQ(device.powerHeld, 1);
        EXPECT_TRUE(monitor.sendBacklightControl(0));
    }
    // Destroying the monitor lets the requirement go and closes the device.
    EXPECT_EQ(device.powerHeld, 0);
    // The constructor opens the device once, however often the requirement is taken and let go.
    EXPECT_EQ(device.backlightOpens, 1);
    EXPECT_EQ(device.backlightCloses, 1);
    EXPECT_EQ(device.controls, std::vector<std::uint8_t>{0});
}

TEST(PowerMonitor, WithoutBacklightDeviceNothingIsSent) {
    FakeDevicePower device;
    device.backlightPresent = false;
    EXPECT_FALSE(PowerMonitor::backlightDevicePresent(device));
    PowerMonitor monitor(device);
    EXPECT_FALSE(monitor.sendBacklightControl(0));
    EXPECT_TRUE(device.controls.empty());
    // The requirement is still asked for by name.
    monitor.setKeepBacklightOn(true);
    EXPECT_EQ(device.powerHeld, 1);
    monitor.setKeepBacklightOn(false);
    // The probe could not open the device, so it must not close it either.
    EXPECT_EQ(device.backlightCloses, 0);

    FakeDevicePower present;
    EXPECT_TRUE(PowerMonitor::backlightDevicePresent(present));
    EXPECT_EQ(present.backlightCloses, 1);
}

TEST(PowerMonitor, ProcessMonitorIsMadeOnceUntilDestroyed) {
    PowerMonitor& first = PowerMonitor::instance();
    EXPECT_EQ(&PowerMonitor::instance(), &first);
    first.setKeepPowerOn(true);
    first.start();
    first.stop();
    // The reference first is dead from here on; instance() has to be asked again.
    PowerMonitor::destroy();
    // Linux has no backlight device to offer.
    EXPECT_FALSE(PowerMonitor::backlightDevicePresent());
    PowerMonitor& second = PowerMonitor::instance();
    EXPECT_EQ(second.thread().nextInterval(), PowerMonitorThread::kDefaultIntervalMs);
    PowerMonitor::destroy();
}

// A supply tree of the test's own, with a folder for each supply and a file for each attribute.
// The constructor also removes the tree, which clears what an aborted run left, so two folders
// alive at once need different names.
struct SupplyFolder {
    std::filesystem::path root;
    explicit SupplyFolder(const char* name)
        : root(std::filesystem::temp_directory_path() / (std::string("orvalis-power-") + name)) {
        std::filesystem::remove_all(root);
    }
    ~SupplyFolder() { std::filesystem::remove_all(root); }
    void add(const std::string& supply, const std::string& attribute, const std::string& value) {
        std::filesystem::create_directories(root / supply);
        std::ofstream(root / supply / attribute) << value << "\n";
    }
};

TEST(LinuxDevicePower, BatteryRecordComesFromTheKernelsSupplies) {
    SupplyFolder charging("charging");
    charging.add("AC", "type", "Mains");
    charging.add("AC", "online", "1");
    charging.add("BAT0", "type", "Battery");
    charging.add("BAT0", "capacity", "64");
    // Declared before monitor and so destroyed after it, as monitor keeps only a reference.
    LinuxDevicePower power(charging.root.string());
    PowerMonitor monitor(power);
    std::int32_t level = 0;
    bool isCharging = false;
    ASSERT_TRUE(monitor.getBatteryStatus(level, isCharging));
    EXPECT_EQ(level, 64);
    EXPECT_TRUE(isCharging);

    // A desktop without a battery never has a known level.
    SupplyFolder mains("mains");
    mains.add("AC", "type", "Mains");
    mains.add("AC", "online", "1");
    LinuxDevicePower desktop(mains.root.string());
    PowerMonitor second(desktop);
    // External power alone counts as charging, which excuses the unknown level of 255; it is the
    // 0x80 flag from recordFrom that makes this answer false.
    EXPECT_FALSE(second.isBatteryLevelKnown());

    // And the idle time-outs are unknown: keeping awake falls back to 10 s.
    second.setKeepPowerOn(true);
    EXPECT_EQ(second.thread().nextInterval(), 10000);
}

}  // namespace
}  // namespace device
