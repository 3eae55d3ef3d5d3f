#include "app/modules/GpsReceiverSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/modules/ComPorts.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "settings/Settings.h"

namespace app {
namespace {

constexpr const char* kStoreFile = "Settings/settings.008.ini";

// Stands for the GPS part's driver records: the ports it calls ordinary.
class FakeComPorts : public ComPorts {
public:
    explicit FakeComPorts(std::set<std::int32_t> usable) : usable_(std::move(usable)) {}
    bool isUsable(std::int32_t port) override {
        asked.push_back(port);
        return usable_.count(port) != 0;
    }
    std::vector<std::int32_t> asked;

private:
    std::set<std::int32_t> usable_;
};

// Each test starts from the program's own settings object, made afresh so
// nothing read or set by another test is cached in it, and leaves the
// process with a fresh one on no store.
class GpsReceiverSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Settings");
        restartWithoutStore();
    }
    void TearDown() override {
        ComPorts::install(nullptr);
        restartWithoutStore();
    }

    // The program's settings over a store holding these lines.
    void startWithStore(const std::vector<std::string>& lines) {
        closeStore();
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        root_.writeFile(kStoreFile, text);
        settings::Settings::instance().openStore();
    }
    // The program's settings as the next start reads them from the store.
    static void restartOnStore() {
        closeStore();
        settings::Settings::instance().openStore();
    }
    std::string stored() const { return root_.readFile(kStoreFile); }

    // Writes what waits, and leaves no settings object behind.
    static void closeStore() {
        settings::Settings::destroyInstance();
        os::SettingsRegistry::instance().close();
    }
    static void restartWithoutStore() {
        closeStore();
        os::SettingsRegistry::instance().open(os::Path(), 0);
        settings::Settings::instance();
    }

    os::testing::TempDeviceRoot root_;
    GpsReceiverSettings adapter_;
};

TEST_F(GpsReceiverSettingsTest, UnstoredSettingsGiveTheirDefaults) {
    EXPECT_TRUE(adapter_.comPortsMethod());  // "COMPortsMethod" defaults to 1
    EXPECT_EQ(adapter_.comPortsBitRate(), 0);
    EXPECT_EQ(adapter_.navigationSystem(), 1);
    EXPECT_FALSE(adapter_.autoTurnOnBluetooth());
}

// What each scalar read gives for a stored line, malformed and out-of-range
// values included.  The value is read as the search would, through the
// interface.
TEST_F(GpsReceiverSettingsTest, ScalarReadsConvertTheStoredValues) {
    using Read = std::function<std::int64_t(GpsReceiverSettings&)>;
    const Read method = [](GpsReceiverSettings& a) { return a.comPortsMethod() ? 1 : 0; };
    const Read bitRate = [](GpsReceiverSettings& a) { return a.comPortsBitRate(); };
    const Read bluetooth = [](GpsReceiverSettings& a) { return a.autoTurnOnBluetooth() ? 1 : 0; };
    const Read navigation = [](GpsReceiverSettings& a) { return a.navigationSystem(); };
    struct Case {
        const char* line;
        Read read;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"COMPortsMethod = 0", method, 0},
        {"COMPortsMethod = 1", method, 1},
        {"COMPortsMethod = 2", method, 1},      // any non-zero method
        {"COMPortsMethod = quick", method, 1},  // unreadable: the default
        {"COMPortsBitRate = 4800", bitRate, 4800},
        {"COMPortsBitRate = 115200", bitRate, 115200},
        {"COMPortsBitRate = -1", bitRate, -1},         // the stored bits, signed
        {"COMPortsBitRate = 4294967295", bitRate, 0},  // beyond 32 stored bits: the default
        {"COMPortsBitRate = fast", bitRate, 0},
        {"COMPortsBitRate =", bitRate, 0},
        {"AutoTurnOnBT = 1", bluetooth, 1},
        {"AutoTurnOnBT = 0", bluetooth, 0},
        {"AutoTurnOnBT = on", bluetooth, 0},
        {"NavigationSystem = 0", navigation, 1},  // lives in memory only
        {"NavigationSystem = 7", navigation, 1},
    };
    for (const Case& c : cases) {
        startWithStore({c.line});
        EXPECT_EQ(c.read(adapter_), c.expected) << c.line;
    }
}

// A search takes the values at each probe, so a change made meanwhile counts.
TEST_F(GpsReceiverSettingsTest, ReadsFollowChangesMadeAfterTheAdapterWasBuilt) {
    startWithStore({"COMPortsBitRate = 4800", "COMPortsMethod = 1", "AutoTurnOnBT = 0"});
    ASSERT_EQ(adapter_.comPortsBitRate(), 4800);
    settings::Settings& s = settings::Settings::instance();
    s.COMPortsBitRate.set(9600);
    s.COMPortsMethod.set(0);
    s.AutoTurnOnBT.set(true);
    EXPECT_EQ(adapter_.comPortsBitRate(), 9600);
    EXPECT_FALSE(adapter_.comPortsMethod());
    EXPECT_TRUE(adapter_.autoTurnOnBluetooth());
}

TEST_F(GpsReceiverSettingsTest, KnownProtocolsReadTheirSettingWithTheGivenDefault) {
    startWithStore(
        {"Enable_Protocol_nmea = 1", "Enable_Protocol_sirf100 = 0", "Enable_Protocol_garmin = maybe"});
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"nmea"), false));
    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"sirf100"), true));
    // Unreadable is the same as never stored: the caller's default.
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"garmin"), true));

    startWithStore({"COMPortsMethod = 1"});
    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"nmea"), false));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"sirf100"), true));
    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"garmin"), false));
}

TEST_F(GpsReceiverSettingsTest, OtherProtocolNamesGiveTheDefaultAndTouchNoSetting) {
    startWithStore({"Enable_Protocol_nmea = 1", "Enable_Protocol_sirf100 = 1"});
    for (const char16_t* name :
         {u"NMEA", u"Nmea", u"nmea ", u" nmea", u"nme", u"nmea0", u"BINARY", u"", u"sirf"}) {
        for (bool fallback : {false, true}) {
            EXPECT_EQ(adapter_.isProtocolEnabled(os::String(name), fallback), fallback)
                << os::testing::toUtf8(name);
        }
        setProtocolEnabled(os::String(name), false);
    }
    settings::Settings& s = settings::Settings::instance();
    EXPECT_FALSE(s.Enable_Protocol_garmin.loadStored());

    restartOnStore();
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"nmea"), false));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"sirf100"), false));
    EXPECT_FALSE(settings::Settings::instance().Enable_Protocol_garmin.loadStored());
}

TEST_F(GpsReceiverSettingsTest, SetProtocolEnabledStoresTheProtocolsSetting) {
    startWithStore({"Enable_Protocol_nmea = 1"});
    setProtocolEnabled(os::String(u"nmea"), false);
    setProtocolEnabled(os::String(u"sirf100"), true);
    setProtocolEnabled(os::String(u"garmin"), true);

    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"nmea"), true));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"sirf100"), false));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"garmin"), false));
    settings::Settings& s = settings::Settings::instance();
    EXPECT_FALSE(s.Enable_Protocol_nmea.get());
    EXPECT_TRUE(s.Enable_Protocol_sirf100.get());
    EXPECT_TRUE(s.Enable_Protocol_garmin.get());

    // Off equals the settings' own default, yet the receiver reads with its
    // own fallback: the choice has to survive a restart all the same.
    restartOnStore();
    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"nmea"), true));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"sirf100"), false));
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"garmin"), false));
}

TEST_F(GpsReceiverSettingsTest, SwitchingAProtocolOffOutlastsARestart) {
    for (const char16_t* name : {u"nmea", u"sirf100", u"garmin"}) {
        SCOPED_TRACE(os::testing::toUtf8(name));
        // Never stored, then switched off; and stored on, then switched off.
        for (const std::vector<std::string>& lines :
             {std::vector<std::string>{"COMPortsMethod = 1"},
              std::vector<std::string>{"Enable_Protocol_" + os::testing::toUtf8(name) + " = 1"}}) {
            startWithStore(lines);
            setProtocolEnabled(os::String(name), false);
            restartOnStore();
            EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(name), true));
            EXPECT_NE(stored().find("Enable_Protocol_" + os::testing::toUtf8(name)), std::string::npos)
                << stored();
        }
    }
    // Only what was given a value goes on file.
    startWithStore({"COMPortsMethod = 1"});
    setProtocolEnabled(os::String(u"nmea"), false);
    restartOnStore();
    EXPECT_EQ(stored().find("Enable_Protocol_sirf100"), std::string::npos) << stored();
    EXPECT_EQ(stored().find("Enable_Protocol_garmin"), std::string::npos) << stored();
}

// A reset gives the choice back to the receiver's own fallback; switching
// off after it is a choice again and goes on file.
TEST_F(GpsReceiverSettingsTest, AResetLeavesTheProtocolToTheFallbackUntilChosenAgain) {
    startWithStore({"Enable_Protocol_nmea = 1"});
    setProtocolEnabled(os::String(u"nmea"), false);
    settings::Settings::instance().Enable_Protocol_nmea.reset();
    restartOnStore();
    EXPECT_EQ(stored().find("Enable_Protocol_nmea"), std::string::npos) << stored();
    EXPECT_TRUE(adapter_.isProtocolEnabled(os::String(u"nmea"), true));

    startWithStore({"Enable_Protocol_nmea = 1"});
    settings::Settings::instance().Enable_Protocol_nmea.reset();
    setProtocolEnabled(os::String(u"nmea"), false);  // the value it already holds after the reset
    restartOnStore();
    EXPECT_FALSE(adapter_.isProtocolEnabled(os::String(u"nmea"), true));
}

// A stored item wins either way; a port without one is enabled exactly when
// it is an ordinary serial port.
TEST_F(GpsReceiverSettingsTest, ComPortsFollowTheirStoredItemElseWhetherTheyAreOrdinary) {
    startWithStore(
        {"Enable_COM = [3] 1", "Enable_COM = [4] 0", "Enable_COM = [6] yes", "Enable_COM = [9] 1"});
    auto ports = std::make_shared<FakeComPorts>(std::set<std::int32_t>{4, 5, 6, 70000});
    ComPorts::install(ports);
    struct Case {
        std::int32_t port;
        bool expected;
    };
    const Case cases[] = {
        {3, true},                  // stored on, not ordinary
        {4, false},                 // stored off, ordinary
        {5, true},                  // nothing stored, ordinary
        {7, false},                 // nothing stored, not ordinary
        {6, true},                  // unreadable item: as if nothing were stored
        {0, false}, {70000, true},  // beyond what the list keeps: the port's own kind
    };
    for (const Case& c : cases) EXPECT_EQ(adapter_.isComPortEnabled(c.port), c.expected) << "port " << c.port;

    EXPECT_FALSE(adapter_.isComPortEnabled(-1));
    EXPECT_FALSE(adapter_.isComPortEnabled(INT32_MIN));
    for (std::int32_t asked : ports->asked)
        EXPECT_GE(asked, 0) << "a negative number reached the driver records";
}

TEST_F(GpsReceiverSettingsTest, UnstoredComPortsAreOffWhileNoDriverRecordsAreInstalled) {
    startWithStore({"Enable_COM = [2] 1"});
    EXPECT_TRUE(adapter_.isComPortEnabled(2));
    EXPECT_FALSE(adapter_.isComPortEnabled(1));
    EXPECT_FALSE(adapter_.isComPortEnabled(5));
}

TEST_F(GpsReceiverSettingsTest, SetComPortEnabledStoresThePortsItem) {
    startWithStore({"Enable_COM = [1] 1"});
    ComPorts::install(std::make_shared<FakeComPorts>(std::set<std::int32_t>{5}));

    setComPortEnabled(5, false);  // off although ordinary
    setComPortEnabled(7, true);   // on although not
    setComPortEnabled(1, false);
    EXPECT_FALSE(adapter_.isComPortEnabled(5));
    EXPECT_TRUE(adapter_.isComPortEnabled(7));
    EXPECT_FALSE(adapter_.isComPortEnabled(1));
    EXPECT_FALSE(adapter_.isComPortEnabled(6));

    restartOnStore();
    EXPECT_FALSE(adapter_.isComPortEnabled(5));
    EXPECT_TRUE(adapter_.isComPortEnabled(7));
    EXPECT_FALSE(adapter_.isComPortEnabled(1));
    EXPECT_TRUE(stored().find("Enable_COM = [7] 1") != std::string::npos) << stored();
}

TEST_F(GpsReceiverSettingsTest, SetComPortEnabledIgnoresNegativePortNumbers) {
    startWithStore({"Enable_COM = [1] 1"});
    const std::string before = stored();
    setComPortEnabled(-1, true);
    setComPortEnabled(INT32_MIN, false);
    closeStore();
    EXPECT_EQ(stored(), before);
}

// A set of driver records that can tell when it is asked after its end.
class CheckedComPorts : public ComPorts {
public:
    ~CheckedComPorts() override { alive_.store(false); }
    bool isUsable(std::int32_t) override { return alive_.load(); }

private:
    std::atomic<bool> alive_{true};
};

// One thread replaces and removes the records while another asks them: an
// answer taken must stay alive until its caller is done with it.
TEST(ComPortsTest, AnswerStaysAliveWhileAnotherThreadReplacesIt) {
    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> askedDead{0};
    std::thread asker([&] {
        while (!done.load()) {
            if (std::shared_ptr<ComPorts> ports = ComPorts::installed()) {
                if (!ports->isUsable(1)) askedDead.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ComPorts::install(std::make_shared<CheckedComPorts>());
        if (i % 2) ComPorts::install(nullptr);
    }
    ComPorts::install(nullptr);
    done.store(true);
    asker.join();
    EXPECT_EQ(askedDead.load(), 0);
    EXPECT_EQ(ComPorts::installed(), nullptr);
}

}  // namespace
}  // namespace app
