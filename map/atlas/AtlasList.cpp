#include "map/atlas/AtlasList.h"

#include "app/content/ContentFolders.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "settings/Settings.h"

namespace map {

namespace {

settings::Settings& store() { return settings::Settings::instance(); }

os::String normalPath(const os::String& path) { return os::Path(path).text(); }

std::uint32_t positionOf(std::int32_t index) { return index > 0 ? static_cast<std::uint32_t>(index) : 0u; }

// The list settings hold no item from 65536 on: a larger count, from a
// damaged or hostile settings file, would only make load walk empty
// positions for minutes.
constexpr std::int32_t kMostPositions = 65535;

std::int32_t storedCount() {
    const std::int32_t count = store().Atlases_ym2.get();
    if (count <= 0) return 0;
    return count < kMostPositions ? count : kMostPositions;
}

// How many maps the index of the folder's atlas lists; 0 without a valid one.
std::int32_t indexedMaps(const os::String& folder) {
    std::int32_t maps = 0;
    AtlasIndex::isOutOfDate(AtlasScan::collectAtlases(folder, true), &maps);
    return maps > 0 ? maps : 0;
}

}  // namespace

os::String AtlasList::nameOf(const os::String& path) {
    const int separator = path.findLast(u'\\');
    return separator < 0 ? path : path.substr(static_cast<std::uint32_t>(separator) + 1);
}

bool AtlasList::loadRecord(AtlasRecord& record, std::int32_t position) {
    settings::Settings& s = store();
    const std::uint32_t at = positionOf(position);
    record.name = s.AtlasName.getAt(at);
    record.path = s.AtlasPath.getAt(at);
    record.maps = s.AtlasMaps.getAt(at);
    record.index = position;
    return !record.name.isEmpty();
}

void AtlasList::saveRecord(const AtlasRecord& record) {
    settings::Settings& s = store();
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    const std::uint32_t at = positionOf(record.index);
    s.AtlasName.setAt(at, record.name);
    s.AtlasPath.setAt(at, record.path);
    s.AtlasMaps.setAt(at, record.maps);
}

void AtlasList::load(AtlasRecords& list, bool withDefault) {
    list.resize(0);
    const std::int32_t count = storedCount();
    list.reserve(static_cast<std::uint32_t>(count) + 1);
    const os::String defaultFolder = app::ContentFolders::defaultMapsFolder().text();
    // Without a content root there is no default atlas to head the list.
    withDefault = withDefault && !defaultFolder.isEmpty();
    if (withDefault) list.pushBack(AtlasRecord());
    os::Vector<os::Path> mapFolders;
    if (withDefault) app::ContentFolders::mapFolders(mapFolders);

    bool defaultFound = false;
    for (std::int32_t position = 1; position <= count; ++position) {
        AtlasRecord record;
        if (!loadRecord(record, position)) continue;
        if (!withDefault) {
            list.pushBack(record);
            continue;
        }
        if (record.path.equals(defaultFolder)) {
            if (!defaultFound) list[0] = record;
            defaultFound = true;
            continue;
        }
        bool contentMaps = false;
        for (const os::Path& folder : mapFolders)
            contentMaps = contentMaps || folder.text().equals(record.path);
        if (!contentMaps) list.pushBack(record);
    }

    if (withDefault && !defaultFound) {
        AtlasRecord& first = list[0];
        first.path = defaultFolder;
        first.name = nameOf(defaultFolder);
        first.maps = indexedMaps(defaultFolder);
        // Without room left it is shown all the same, unstored (index 0).
        first.index = 0;
        if (count < kMostPositions) {
            // After the last stored position, never at the list's length:
            // records skipped above still hold their positions, and one of
            // them would be written over.  The count only grows here:
            // lowering it to the records shown would hide the stored records
            // behind a skipped one.
            first.index = count + 1;
            os::SettingsRegistry& registry = os::SettingsRegistry::instance();
            registry.beginUpdate();
            os::SettingsUpdateGuard batch(registry);
            saveRecord(first);
            store().Atlases_ym2.set(count + 1);
        }
    }
}

bool AtlasList::find(const os::String& path, AtlasRecord* record) {
    const os::String sought = normalPath(path);
    AtlasRecords list;
    load(list, true);
    for (const AtlasRecord& candidate : list) {
        if (!candidate.path.equals(sought)) continue;
        if (record) *record = candidate;
        return true;
    }
    return false;
}

void AtlasList::remove(const os::String& path) {
    AtlasRecord removed;
    if (!find(path, &removed)) return;
    AtlasRecords list;
    load(list, true);
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    std::int32_t counter = 1;
    for (AtlasRecord& record : list) {
        if (record.index == removed.index) continue;
        record.index = counter++;
        saveRecord(record);
    }
    store().Atlases_ym2.set(counter - 1);
}

void AtlasList::addOrUpdate(const os::String& path, std::int32_t maps) {
    const os::String folder = normalPath(path);
    AtlasRecords list;
    load(list, true);
    AtlasRecord record;
    if (find(folder, &record)) {
        record.maps = maps;
        saveRecord(record);
        return;
    }
    // After every stored position (load leaves the count covering them all),
    // so that no stored record is written over.
    const std::int32_t last = storedCount();
    if (last >= kMostPositions) return;
    record.name = nameOf(folder);
    record.path = folder;
    record.maps = maps;
    record.index = last + 1;
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    saveRecord(record);
    store().Atlases_ym2.set(last + 1);
}

}  // namespace map
