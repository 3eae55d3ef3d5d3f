#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "settings/MapViewFacts.h"
#include "settings/SearchHistoryImport.h"
#include "settings/Settings.h"

namespace settings {
namespace {

// The stored files as the program of each version wrote them: "settings.ini"
// of the oldest layout in UTF-16 with a byte order mark, later ones as
// "settings.NNN.ini" in UTF-8.
std::string fileName(std::uint32_t version) {
    if (version == 0) return "settings.ini";
    char name[32];
    std::snprintf(name, sizeof name, "settings.%03u.ini", version);
    return name;
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string utf16LittleEndian(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The keys of a written file, in order.
std::vector<std::string> keysOf(const std::string& file) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(start, end - start);
        const std::size_t eq = line.find(" =");
        if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
        start = end + 1;
    }
    return keys;
}

bool holdsKey(const std::string& file, const std::string& key) {
    for (const std::string& k : keysOf(file)) {
        if (k == key) return true;
    }
    return false;
}

int gImports = 0;
Settings* gImportedInto = nullptr;

void recordImport(Settings& settings) {
    ++gImports;
    gImportedInto = &settings;
}

class SettingsStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Settings");
        gImports = 0;
        gImportedInto = nullptr;
        setSearchHistoryImporter(recordImport);
    }
    void TearDown() override {
        setSearchHistoryImporter(nullptr);
        setProjectionMode(ProjectionMode::Standard);
    }

    void store(std::uint32_t version, const std::vector<std::string>& lines) const {
        const std::string text = crlfLines(lines);
        root_.writeFile("Settings/" + fileName(version), version == 0 ? utf16LittleEndian(text) : text);
    }
    std::string written() const { return root_.readFile("Settings/settings.008.ini"); }

    // A fresh settings object on this test's registry, with the store opened.
    Settings& start() {
        settings_ = std::make_unique<Settings>(registry_);
        settingCount_ = registry_.settingCount();
        settings_->openStore();
        return *settings_;
    }
    std::uint32_t saves() { return registry_.storage()->saveCount(); }

    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<Settings> settings_;
    std::uint32_t settingCount_ = 0;
};

// What the later migration steps look at, read from one settings object.
struct Observed {
    bool penaltyShown;
    const char16_t* trackFolder;
    std::uint32_t vehicle;
    std::uint32_t offRoute;
    std::uint32_t lockOnRoad;
    // NoTrucks, TruckLaneRestriction, NoOvertaking, NoOvertakingTrucks, Transponder
    bool trucks[5];
};

void expectObserved(Settings& s, const Observed& e, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(s.ShowTrafficJamsRoutePenalty.get(), e.penaltyShown);
    EXPECT_EQ(s.BrowserPaths.get(os::String(u"folderBrowser")), os::String(e.trackFolder));
    EXPECT_EQ(s.RoutingVehicle.get(), e.vehicle);
    EXPECT_EQ(s.OffRouteSensitivity.get(), e.offRoute);
    EXPECT_EQ(s.LockOnRoad.get(), e.lockOnRoad);
    EXPECT_EQ(s.SpeedCamEnabled_wtNoTrucks.get(), e.trucks[0]);
    EXPECT_EQ(s.SpeedCam_wtTruckLaneRestriction.get(), e.trucks[1]);
    EXPECT_EQ(s.SpeedCam_wtNoOvertaking.get(), e.trucks[2]);
    EXPECT_EQ(s.SpeedCam_wtNoOvertakingTrucks.get(), e.trucks[3]);
    EXPECT_EQ(s.SpeedCam_wtTransponder.get(), e.trucks[4]);
}

TEST_F(SettingsStartupTest, EachStoredVersionRunsItsMigrationStepsAndIsWrittenOnce) {
    struct Case {
        std::uint32_t version;
        const char* vehicle;
        Observed expected;
    };
    const Case cases[] = {
        // B, C, D, E, F
        {2, "4", {true, u"", 2, 50, 50, {false, false, true, false, true}}},
        // C, D, E, F
        {4, "6", {false, u"", 2, 50, 50, {false, false, true, false, true}}},
        // D, E, F
        {5, "4", {false, u"\\Tracks", 2, 50, 50, {false, false, true, false, true}}},
        // E, F: a truck stays a truck
        {6, "3", {false, u"\\Tracks", 3, 50, 50, {false, false, true, false, true}}},
        {6, "1", {false, u"\\Tracks", 1, 50, 0, {false, false, false, false, false}}},
        // F only
        {7, "0", {false, u"\\Tracks", 0, 100, 30, {false, false, false, false, false}}},
        // Nothing: every value as stored
        {8, "4", {false, u"\\Tracks", 4, 100, 30, {true, false, false, false, true}}},
    };
    for (const Case& c : cases) {
        const std::string label = "version " + std::to_string(c.version) + ", vehicle " + c.vehicle;
        os::testing::TempDeviceRoot root;
        root.makeFolder("Settings");
        const std::vector<std::string> lines = {
            "BrowserPaths = [folderBrowser] \\Tracks",
            "LockOnRoad = 30",
            "OffRouteSensitivity = 100",
            std::string("RoutingVehicle = ") + c.vehicle,
            "ShowTrafficJamsRoutePenalty = 0",
            "SpeedCamEnabled_wtNoTrucks = 1",
            "SpeedCam_wtNoOvertaking = 0",
            "ZRetiredKey = no setting claims it",
        };
        root.writeFile("Settings/" + fileName(c.version), crlfLines(lines));
        const std::string before = root.readFile("Settings/settings.008.ini");

        os::SettingsRegistry registry;
        {
            Settings s(registry);
            s.openStore();
            expectObserved(s, c.expected, label);
            EXPECT_EQ(registry.storage()->version(), 8u) << label;
            EXPECT_EQ(registry.storage()->saveCount(), c.version == 8 ? 0u : 1u) << label;
        }
        const std::string after = root.readFile("Settings/settings.008.ini");
        if (c.version == 8) {
            EXPECT_EQ(after, before) << label;
        } else {
            EXPECT_FALSE(holdsKey(after, "ZRetiredKey")) << label;
        }

        // What was written is what the next start reads, with nothing left to do.
        os::SettingsRegistry again;
        Settings next(again);
        next.openStore();
        expectObserved(next, c.expected, label + ", read again");
        EXPECT_EQ(again.storage()->saveCount(), 0u) << label;
    }
    EXPECT_EQ(gImports, 0);
}

TEST_F(SettingsStartupTest, OldestStoreIsCarriedOverFromItsPerItemKeys) {
    store(0, {
                 "Enable_COM3 = 1",
                 "Enable_COM19 = 0",
                 "Gauge_0 = speed",
                 "Gauge_31 = clock",
                 "RPGauge_3 = eta",
                 "MapButtonOpt_GPS3 = 0",
                 "MapButtonOpt_OrvalisJams4 = 0",
                 "MapButtonOpt_TrackRec1 = 1",
                 "Atlases_ym2 = 2",
                 "Atlas_ym2.1.Name = Europe",
                 "Atlas_ym2.2.Path = \\Maps\\asia",
                 "FindHistoryItem0 = 7",
                 "FindHistoryItem5 = 3",
                 "FindHistoryItem6 = 9",
                 "folderBrowser_Folder = \\Tracks",
                 "MapFormat = 2",
                 "RteExportFormat = 5",
                 "ShowTrafficJamsRoutePenalty = 0",
                 "RoutingVehicle = 5",
                 "OffRouteSensitivity = 100",
                 "RetiredKey = 1",
             });
    Settings& s = start();

    EXPECT_TRUE(s.Enable_COM.getAt(3));
    EXPECT_FALSE(s.Enable_COM.getAt(19));
    EXPECT_EQ(s.Enable_COM.count(), 20u);
    EXPECT_EQ(s.Gauges.getAt(0), os::String(u"speed"));
    EXPECT_EQ(s.Gauges.getAt(31), os::String(u"clock"));
    EXPECT_EQ(s.RPGauges.getAt(3), os::String(u"eta"));
    EXPECT_FALSE(s.MapButtonOpt_GPS.getAt(3));
    EXPECT_TRUE(s.MapButtonOpt_GPS.getAt(2));  // item default
    EXPECT_FALSE(s.MapButtonOpt_OrvalisJams.getAt(4));
    EXPECT_TRUE(s.MapButtonOpt_TrackRec.getAt(1));
    EXPECT_EQ(s.FindHistoryItems.getAt(0), 7);
    EXPECT_EQ(s.FindHistoryItems.getAt(5), 3);
    EXPECT_EQ(s.FindHistoryItems.count(), 6u);  // only items 0 to 5 had old keys
    // The folders are imported and then cleared by the step that every store
    // older than version 5 goes through; the filters stay.
    EXPECT_EQ(s.BrowserPaths.get(os::String(u"folderBrowser")), os::String());
    EXPECT_EQ(s.BrowserFilters.get(os::String(u"MapFormat")), 2);
    EXPECT_EQ(s.BrowserFilters.get(os::String(u"RteExportFormat")), 5);
    EXPECT_EQ(s.BrowserFilters.get(os::String(u"TrackFormat")), 0);
    // Steps B to F follow the import.
    EXPECT_TRUE(s.ShowTrafficJamsRoutePenalty.get());
    EXPECT_EQ(s.RoutingVehicle.get(), 2u);
    EXPECT_EQ(s.OffRouteSensitivity.get(), 50u);
    EXPECT_TRUE(s.SpeedCam_wtTransponder.get());

    EXPECT_EQ(gImports, 1);
    EXPECT_EQ(gImportedInto, &s);
    EXPECT_EQ(saves(), 1u);
    EXPECT_EQ(registry_.settingCount(), settingCount_);  // every temporary is gone

    const std::string file = written();
    for (const char* old : {"Enable_COM3", "Enable_COM19", "Gauge_0", "Gauge_31", "RPGauge_3",
                            "MapButtonOpt_GPS3", "MapButtonOpt_OrvalisJams4", "MapButtonOpt_TrackRec1",
                            "Atlas_ym2.1.Name", "Atlas_ym2.2.Path", "FindHistoryItem0", "FindHistoryItem6",
                            "folderBrowser_Folder", "MapFormat", "RteExportFormat", "RetiredKey"}) {
        EXPECT_FALSE(holdsKey(file, old)) << old;
    }
    EXPECT_TRUE(holdsKey(file, "Enable_COM"));
    EXPECT_TRUE(holdsKey(file, "Gauges"));
    EXPECT_TRUE(holdsKey(file, "BrowserFilters"));
}

TEST_F(SettingsStartupTest, AtlasListIsFilledFromOneWhetherOrNotTheOldKeysWereStored) {
    store(0, {"Atlases_ym2 = 2", "Atlas_ym2.1.Name = Europe", "Atlas_ym2.2.Path = \\Maps\\asia",
              "Atlas_ym2.2.Maps = 4"});
    Settings& s = start();

    EXPECT_EQ(s.AtlasName.count(), 3u);
    EXPECT_EQ(s.AtlasPath.count(), 3u);
    EXPECT_EQ(s.AtlasMaps.count(), 3u);
    EXPECT_EQ(s.AtlasName.getAt(1), os::String(u"Europe"));
    EXPECT_EQ(s.AtlasPath.getAt(1), os::String());
    EXPECT_EQ(s.AtlasMaps.getAt(1), 0);
    EXPECT_EQ(s.AtlasName.getAt(2), os::String());
    EXPECT_EQ(s.AtlasPath.getAt(2), os::String(u"\\Maps\\asia"));
    EXPECT_EQ(s.AtlasMaps.getAt(2), 4);
    // Item 0 is no atlas: the import leaves it unset.
    os::String list;
    s.AtlasName.toText(list);
    EXPECT_EQ(list, os::String(u"|Europe|"));
    EXPECT_EQ(saves(), 1u);
}

TEST_F(SettingsStartupTest, HostileAtlasCountImportsABoundedList) {
    // The store keeps an unsigned count in its signed form: 4000000000.
    store(0, {"Atlases_ym2 = -294967296", "Atlas_ym2.1.Name = First", "Atlas_ym2.1024.Path = \\Last",
              "Atlas_ym2.1025.Name = Beyond"});
    Settings& s = start();

    EXPECT_EQ(s.Atlases_ym2.get(), 4000000000u);
    EXPECT_EQ(s.AtlasName.count(), 1025u);
    EXPECT_EQ(s.AtlasMaps.count(), 1025u);
    EXPECT_EQ(s.AtlasName.getAt(1), os::String(u"First"));
    EXPECT_EQ(s.AtlasPath.getAt(1024), os::String(u"\\Last"));
    EXPECT_EQ(registry_.settingCount(), settingCount_);
    EXPECT_EQ(saves(), 1u);
    for (const std::string& key : keysOf(written())) EXPECT_NE(key.rfind("Atlas_ym2.", 0), 0u) << key;
}

TEST_F(SettingsStartupTest, AutoZoomMaxIsLoweredToTheLastLevelThatIsNotFar) {
    struct Case {
        ProjectionMode mode;
        const char* stored;
        std::int32_t expected;
    };
    const Case cases[] = {
        {ProjectionMode::Standard, "25", 18},
        {ProjectionMode::Mercator, "25", 13},
        {ProjectionMode::Standard, "18", 18},
        {ProjectionMode::Mercator, "14", 13},
        {ProjectionMode::Mercator, "13", 13},
        // Taken unsigned, -1 is the farthest level of all.
        {ProjectionMode::Standard, "-1", 18},
    };
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.mode == ProjectionMode::Mercator ? "Mercator " : "standard ") + c.stored;
        os::testing::TempDeviceRoot root;
        root.makeFolder("Settings");
        root.writeFile("Settings/settings.008.ini", std::string("AutoZoomMax = ") + c.stored + "\r\n");
        setProjectionMode(c.mode);
        os::SettingsRegistry registry;
        Settings s(registry);
        s.openStore();
        EXPECT_EQ(s.AutoZoomMax.get(), c.expected) << label;
        const bool lowered = std::to_string(c.expected) != c.stored;
        EXPECT_EQ(registry.storage()->saveCount(), lowered ? 1u : 0u) << label;
        if (lowered) {
            const std::string line = "AutoZoomMax = " + std::to_string(c.expected);
            EXPECT_NE(root.readFile("Settings/settings.008.ini").find(line), std::string::npos) << label;
        }
    }
}

TEST_F(SettingsStartupTest, ShutDownWritesWhatWasStillWaiting) {
    Settings& s = start();
    EXPECT_EQ(saves(), 0u);
    s.MapXc.set(77);  // deferred: waits for the next due save
    EXPECT_FALSE(holdsKey(written(), "MapXc"));
    s.shutDown();
    EXPECT_NE(written().find("MapXc = 77"), std::string::npos);
}

// The program's own object on the process registry: shut-down leaves the
// members without a registry.  Run in a child, since it ends the process's
// registry for good.
TEST_F(SettingsStartupTest, ShutDownOfTheProgramsSettingsDestroysTheProcessRegistry) {
    EXPECT_EXIT(
        {
            Settings& s = Settings::instance();
            s.openStore();
            s.MapXc.set(77);
            s.shutDown();
            const bool detached = s.MapXc.registry() == nullptr;
            const bool stored =
                root_.readFile("Settings/settings.008.ini").find("MapXc = 77") != std::string::npos;
            std::exit(detached && stored ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// After the process registry is gone nothing may reach it through the
// object: a second shut-down does nothing, members still read and change
// in memory, and asking for the registry fails loudly instead of handing
// out freed memory.
TEST_F(SettingsStartupTest, AfterShutDownTheObjectHoldsNoDestroyedRegistry) {
    EXPECT_EXIT(
        {
            Settings& s = Settings::instance();
            s.openStore();
            s.shutDown();
            // A registry built later (someone asks for the process one) is
            // not the object's.
            os::SettingsRegistry::instance();
            s.shutDown();
            s.MapXc.set(5);
            std::exit(&Settings::instance() == &s && s.MapXc.get() == 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            Settings& s = Settings::instance();
            s.openStore();
            s.shutDown();
            s.registry();
        },
        "registry was used after shut-down");
}

// A listener that goes away after the save (a static, or an object torn
// down late) only leaves: the process must not end after a good save.
// Adding a listener then is a fault and still fails loudly.
TEST_F(SettingsStartupTest, AListenerMayLeaveAfterShutDownButNoneMayJoin) {
    struct Quiet final : os::SettingListener {
        void settingsChanged(const os::List<os::Setting*>&) override {}
    };
    EXPECT_EXIT(
        {
            Settings& s = Settings::instance();
            s.openStore();
            Quiet one;
            Quiet all;
            s.registry().addListener(&one, s.MapXc);
            s.registry().addListener(&all, s.MapYc);
            s.shutDown();
            s.removeListener(&one, s.MapXc);
            s.removeListenerFromAll(&all);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            Settings& s = Settings::instance();
            s.openStore();
            s.shutDown();
            Quiet late;
            s.registry().addListener(&late, s.MapXc);
        },
        "registry was used after shut-down");
}

// A store of an older version that cannot be read is not carried over: the
// move to today's version would otherwise write the defaults under the new
// name and leave the old values behind for good.
TEST_F(SettingsStartupTest, AnOlderStoreThatCannotBeReadIsNeitherMigratedNorWrittenOver) {
    root_.makeFolder("Settings/settings.007.ini");
    root_.writeFile("Settings/settingscopy.007.ini", "RoutingVehicle = 4\r\n   ");
    root_.writeFile("Settings/settings.007.bck", "RoutingVehicle = 4\r\n");
    Settings& s = start();
    EXPECT_EQ(registry_.storage()->version(), 8u);
    s.RoutingVehicle.set(1);
    s.shutDown();
    registry_.close();
    EXPECT_FALSE(root_.existsOnHost("Settings/settings.008.ini"));
    EXPECT_FALSE(root_.existsOnHost("Settings/settingscopy.008.ini"));
    EXPECT_EQ(root_.readFile("Settings/settingscopy.007.ini"), "RoutingVehicle = 4\r\n   ");
    EXPECT_EQ(root_.readFile("Settings/settings.007.bck"), "RoutingVehicle = 4\r\n");
}

}  // namespace
}  // namespace settings
