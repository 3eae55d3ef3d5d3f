/*
 * Opens a map location through the map layer and wraps whatever came back, an atlas or a single
 * map, for the application. open() picks the language and hands ownership of the map to
 * OpenedAtlas, which makes it the current map on construction and withdraws it on destruction.
 * Queries that differ for an atlas cast the held map at each call and use a single map's answer
 * when the cast fails.
 */
#include "program/glue/AtlasMapOpener.h"

#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"
#include "map/formats/MapTypes.h"

namespace program {

namespace {

// Entry flag bit 6: the map's answer to the query that tells a map with
// models on it, which the index creation records.
constexpr std::uint8_t kHoldsModels = 1u << 6;

}  // namespace

std::unique_ptr<app::OpenedMap> AtlasMapOpener::open(const app::PathAndIndex& location,
                                                     std::uint16_t languageA, std::uint16_t languageB) {
    if (os::File::isDirectory(os::Path(location.path))) return nullptr;
    map::MapFileLocation where;
    where.path = location.path;
    where.offset = location.index;
    // With languageA 1033, a languageB of 0xFFFF gives 1033 and one of 1049 gives 1049. When both
    // are 0xFFFF, that value itself goes on to the map's open.
    const std::uint16_t language = languageB != map::Map::kNoLanguage ? languageB : languageA;
    // No cell of ours: the atlas puts its own user-data cell on itself when
    // it opens, and every map it opens later carries that cell.
    std::unique_ptr<map::Map> opened(map::Map::open(where, kLoadFlags, language, nullptr));
    if (opened == nullptr) return nullptr;
    return std::make_unique<OpenedAtlas>(std::move(opened));
}

OpenedAtlas::OpenedAtlas(std::unique_ptr<map::Map> map) : map_(std::move(map)) {
    map::Map::setCurrentMap(map_.get());
}

OpenedAtlas::~OpenedAtlas() {
    // A map opened later may already be the current one and has to stay so. map_ is released after
    // this body, so the pointer is withdrawn while the map still exists.
    if (map::Map::currentMap() == map_.get()) map::Map::setCurrentMap(nullptr);
}

void OpenedAtlas::setLanguage(std::uint16_t language) { map_->setLanguage(language); }

std::vector<app::OpenedMapDescription> OpenedAtlas::descriptions() {
    std::vector<std::unique_ptr<map::MapDescription>> listed;
    map_->getMapDescriptions(listed);
    std::vector<app::OpenedMapDescription> out;
    out.reserve(listed.size());
    for (const auto& description : listed) {
        const auto* atlas = dynamic_cast<const map::AtlasEntryExt*>(description.get());
        if (atlas == nullptr) continue;
        out.push_back({atlas->entry.version.first, atlas->entry.version.second});
    }
    return out;
}

bool OpenedAtlas::offers3dView() {
    auto* atlas = dynamic_cast<map::Atlas*>(map_.get());
    if (atlas == nullptr) return map_->hasAreaList();
    if (!atlas->modelMaps().empty()) return true;
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) {
        const map::AtlasIndexEntry* entry = atlas->mapEntry(n);
        // Bit 6 is 0x40, so flags of 0x41 answer true and 0x3F do not. A null entry is passed
        // over.
        if (entry != nullptr && (entry->entryFlags & kHoldsModels) != 0) return true;
    }
    return false;
}

std::uint32_t OpenedAtlas::mapCount() {
    const auto* atlas = dynamic_cast<const map::Atlas*>(map_.get());
    return atlas != nullptr ? atlas->mapCount() : 1;
}

std::uint32_t OpenedAtlas::routingCapabilities(const app::RouteOptions& options) {
    return map_->getRoutingFeatures(&options);
}

}  // namespace program
