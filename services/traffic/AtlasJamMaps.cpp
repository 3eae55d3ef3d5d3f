/*
 * Answers the jams client's questions about the current map by finding out at run time whether it
 * is an atlas, keeping nothing between calls.
 */
#include "services/traffic/AtlasJamMaps.h"

#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/sections/MapJamsReader.h"

namespace services::traffic {

// No atlas test here: a map of another kind still gives its own stamp, though jamMapList is empty
// for it.
std::uint32_t jamMapStamp(map::Map* current) { return current != nullptr ? current->getStamp() : 0; }

std::vector<std::optional<JamMapDescription>> jamMapList(map::Map* current) {
    std::vector<std::optional<JamMapDescription>> maps;
    auto* atlas = dynamic_cast<map::Atlas*>(current);
    if (atlas == nullptr) return maps;
    // Every place starts empty and the index stays the atlas number that jamReaderOf takes: of
    // three maps with no entry for 1, element 1 stays empty and 2 keeps its place.
    maps.resize(atlas->mapCount());
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) {
        const map::AtlasIndexEntry* entry = atlas->mapEntry(n);
        if (entry == nullptr) continue;
        JamMapDescription d;
        d.mapCode = entry->codeValue;
        d.byte0 = entry->levelA;
        d.byte1 = entry->levelB;
        d.stamp = entry->stamp;
        d.bounds = os::Rect(entry->x0, entry->y0, entry->x1, entry->y1);
        // Only routing maps carry jams.
        d.flag = (entry->entryFlags & map::AtlasIndexEntry::kRoutingMap) != 0 ? 1 : 0;
        maps[n] = d;
    }
    return maps;
}

std::unique_ptr<map::JamsPacketReader> jamReaderOf(map::Map* current, std::uint32_t mapNumber,
                                                   const os::Path& dataDirectory) {
    // The cast of a null pointer gives null, so one test covers both no map and another kind.
    auto* atlas = dynamic_cast<map::Atlas*>(current);
    if (atlas == nullptr) return nullptr;
    return atlas->createJamReader(mapNumber, dataDirectory.text());
}

}  // namespace services::traffic
