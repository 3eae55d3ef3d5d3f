// Bringing the settings into use: the store is opened, values of older
// layouts are carried over to today's keys, and at the end the registry
// saves and goes away.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/String.h"
#include "settings/MapViewFacts.h"
#include "settings/SearchHistoryImport.h"
#include "settings/Settings.h"

namespace settings {
namespace {

// The format this program writes; older stores are migrated up to it.
constexpr std::uint32_t kFormatVersion = 8;

// The settings folder under the device root.
constexpr const char16_t* kSettingsFolder = u"\\Settings";

// A real atlas list has a handful of entries.  An old store is outside data:
// a damaged or hostile count must not make the import build billions of
// temporary settings, so atlases past this many are not carried over.
constexpr std::uint32_t kMaxImportedAtlases = 1024;

// The value an old key holds in the store, if it holds one; a key the store
// lacks (or whose text does not convert) leaves value alone.
template <class Temporary, class Value>
bool storedValue(Temporary& temporary, Value& value) {
    if (!temporary.loadStored()) return false;
    value = temporary.get();
    return true;
}

// A temporary under an old key goes without its entry: marked not persisted,
// it leaves the registry and the store forgets the key at the next save.
template <class Temporary>
void discard(std::unique_ptr<Temporary>& temporary) {
    temporary->setNotPersisted(true);
    temporary.reset();
}

// A typed setting under an old key, with the deferred-save flag clear; it
// registers while it lives, so the store hands it that key's entry.
template <class Temporary, class... Args>
std::unique_ptr<Temporary> temporary(os::SettingsRegistry& registry, const os::String& key,
                                     Args... defaultValue) {
    return std::make_unique<Temporary>(registry, key.c_str(), defaultValue..., false);
}

// The last level at or below level that the map view does not count as far.
// Far levels are the top of the range, so halving finds it in a few steps
// even for a stored value near the top of the unsigned range.
std::uint32_t lastNearLevel(std::uint32_t level) {
    if (!isFarLevel(level)) return level;
    if (isFarLevel(0)) return 0;
    std::uint32_t near = 0;
    std::uint32_t far = level;
    while (far - near > 1) {
        const std::uint32_t middle = near + (far - near) / 2;
        if (isFarLevel(middle)) {
            far = middle;
        } else {
            near = middle;
        }
    }
    return near;
}

}  // namespace

void Settings::openStore() {
    registry().open(os::Path(kSettingsFolder), kFormatVersion);
    migrate();

    // The map view cannot show a far level while it follows the position.
    const auto stored = static_cast<std::uint32_t>(AutoZoomMax.get());
    const std::uint32_t corrected = lastNearLevel(stored);
    if (corrected != stored) AutoZoomMax.set(static_cast<std::int32_t>(corrected));
}

void Settings::migrate() {
    os::SettingsStorage* storage = registry().storage();
    if (!storage) return;
    const std::uint32_t stored = storage->version();
    if (stored == kFormatVersion) return;

    // The batch is open before the store moves to the new version, so that
    // the move and every change below reach the file in one save.
    registry().beginUpdate();
    os::SettingsUpdateGuard batch(registry());
    storage->upgradeVersion(kFormatVersion);

    if (stored == 0) importLegacyKeys();
    if (stored <= 3 && !ShowTrafficJamsRoutePenalty.get()) ShowTrafficJamsRoutePenalty.set(true);
    if (stored <= 4) BrowserPaths.reset();
    if (stored <= 5) {
        const std::uint32_t vehicle = RoutingVehicle.get();
        if (vehicle >= 3 && vehicle <= 6) RoutingVehicle.set(2);
    }
    if (stored <= 6) {
        if (OffRouteSensitivity.get() == 100) OffRouteSensitivity.set(50);
        LockOnRoad.set(RoutingVehicle.get() <= 1 ? 0 : 50);
    }
    if (stored <= 7) {
        // Cars (0) and pedestrians (1) get no truck warnings; every other
        // vehicle is warned of overtaking bans and transponder tolls.
        const bool truck = RoutingVehicle.get() > 1;
        SpeedCamEnabled_wtNoTrucks.set(false);
        SpeedCam_wtTruckLaneRestriction.set(false);
        SpeedCam_wtNoOvertaking.set(truck);
        SpeedCam_wtNoOvertakingTrucks.set(false);
        SpeedCam_wtTransponder.set(truck);
    }

    storage->dropRetainedEntries();
}

void Settings::importLegacyKeys() {
    importMapButtonOptions();
    Gauges.importItemKeys(u"Gauge_%u", 32);
    RPGauges.importItemKeys(u"RPGauge_%u", 4);
    importAtlasList();
    importComPorts();
    importFindHistory();
    importBrowserState();
    importSearchHistory(*this);
}

void Settings::importMapButtonOptions() {
    struct Row {
        const char16_t* prefix;
        std::uint32_t count;
        os::BoolListSetting& list;
    };
    const Row rows[] = {
        {u"MapButtonOpt_GPS", 4, MapButtonOpt_GPS},
        {u"MapButtonOpt_OrvalisJams", 5, MapButtonOpt_OrvalisJams},
        {u"MapButtonOpt_OrvalisSMS", 2, MapButtonOpt_OrvalisSMS},
        {u"MapButtonOpt_Sound", 2, MapButtonOpt_Sound},
        {u"MapButtonOpt_Battery", 6, MapButtonOpt_Battery},
        {u"MapButtonOpt_TrackRec", 2, MapButtonOpt_TrackRec},
    };
    struct Old {
        std::unique_ptr<os::BoolSetting> setting;
        os::BoolListSetting* list;
        std::uint32_t index;
    };
    std::vector<Old> olds;
    for (const Row& row : rows) {
        for (std::uint32_t i = 0; i < row.count; ++i) {
            olds.push_back(
                {temporary<os::BoolSetting>(registry(), os::String::format(u"%ls%u", row.prefix, i), false),
                 &row.list, i});
        }
    }
    for (Old& old : olds) {
        bool value = false;
        if (storedValue(*old.setting, value)) old.list->setAt(old.index, value);
        discard(old.setting);
    }
}

void Settings::importAtlasList() {
    const std::uint32_t count = std::min(Atlases_ym2.get(), kMaxImportedAtlases);
    std::vector<std::unique_ptr<os::StringSetting>> names;
    std::vector<std::unique_ptr<os::StringSetting>> paths;
    std::vector<std::unique_ptr<os::EnumSetting>> maps;
    names.reserve(count);
    paths.reserve(count);
    maps.reserve(count);
    for (std::uint32_t i = 1; i <= count; ++i) {
        names.push_back(
            temporary<os::StringSetting>(registry(), os::String::format(u"Atlas_ym2.%u.Name", i), u""));
        paths.push_back(
            temporary<os::StringSetting>(registry(), os::String::format(u"Atlas_ym2.%u.Path", i), u""));
        maps.push_back(
            temporary<os::EnumSetting>(registry(), os::String::format(u"Atlas_ym2.%u.Maps", i), 0));
    }
    // The atlas list counts from 1: item 0 of the three lists stays as it is.
    for (std::uint32_t i = 1; i <= count; ++i) {
        AtlasName.setAt(i, names[i - 1]->get());
        discard(names[i - 1]);
        AtlasPath.setAt(i, paths[i - 1]->get());
        discard(paths[i - 1]);
        AtlasMaps.setAt(i, maps[i - 1]->get());
        discard(maps[i - 1]);
    }
}

void Settings::importComPorts() {
    constexpr std::uint32_t kPorts = 20;
    std::vector<std::unique_ptr<os::BoolSetting>> ports;
    for (std::uint32_t i = 0; i < kPorts; ++i) {
        ports.push_back(
            temporary<os::BoolSetting>(registry(), os::String::format(u"Enable_COM%u", i), false));
    }
    for (std::uint32_t i = 0; i < kPorts; ++i) {
        bool value = false;
        if (storedValue(*ports[i], value)) Enable_COM.setAt(i, value);
        discard(ports[i]);
    }
}

void Settings::importFindHistory() {
    constexpr std::uint32_t kItems = 6;
    std::vector<std::unique_ptr<os::EnumSetting>> items;
    for (std::uint32_t i = 0; i < kItems; ++i) {
        items.push_back(
            temporary<os::EnumSetting>(registry(), os::String::format(u"FindHistoryItem%u", i), 0));
    }
    for (std::uint32_t i = 0; i < kItems; ++i) {
        std::int32_t value = 0;
        if (storedValue(*items[i], value)) FindHistoryItems.setAt(i, value);
        discard(items[i]);
    }
}

void Settings::importBrowserState() {
    static constexpr const char16_t* kBrowsers[] = {u"folderBrowser", u"DemoTrack",       u"MapFormat",
                                                    u"TrackFormat",   u"WptExportFormat", u"RteExportFormat"};
    struct Old {
        os::String name;
        std::unique_ptr<os::StringSetting> folder;
        std::unique_ptr<os::EnumSetting> filter;
    };
    std::vector<Old> olds;
    for (const char16_t* browser : kBrowsers) {
        const os::String name(browser);
        olds.push_back(
            {name, temporary<os::StringSetting>(registry(), os::String::format(u"%ls_Folder", browser), u""),
             temporary<os::EnumSetting>(registry(), name, 0)});
    }
    for (Old& old : olds) {
        os::String folder;
        if (storedValue(*old.folder, folder)) BrowserPaths.set(old.name, folder);
        std::int32_t filter = 0;
        if (storedValue(*old.filter, filter)) BrowserFilters.set(old.name, filter);
        discard(old.folder);
        discard(old.filter);
    }
}

os::SettingsRegistry& Settings::registry() {
    if (registry_ == nullptr) {
        std::fprintf(stderr, "settings: the settings registry was used after shut-down\n");
        std::abort();
    }
    return *registry_;
}

void Settings::removeListener(os::SettingListener* listener, os::Setting& setting) {
    if (registry_ != nullptr) registry_->removeListener(listener, setting);
}

void Settings::removeListenerFromAll(os::SettingListener* listener) {
    if (registry_ != nullptr) registry_->removeListenerFromAll(listener);
}

void Settings::shutDown() {
    // A second shut-down has nothing left to save.
    if (registry_ == nullptr) return;
    // The program's own object lives on the process registry, which goes
    // away for good; a registry of someone else's (a tool's, a test's) is
    // theirs to destroy, so it is only saved and closed.
    if (registry_ == &os::SettingsRegistry::instance()) {
        os::SettingsRegistry::destroyInstance();
        // The object outlives the registry (statics keep pointers to its
        // members): it must not keep the destroyed one.
        registry_ = nullptr;
    } else {
        registry_->close();
    }
}

}  // namespace settings
