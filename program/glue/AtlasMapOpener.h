// The program's opener of map locations: the map format registry decides
// which map class reads the file (normally the atlas of an index or atlas
// file), and the application gets the opened map through app::OpenedMap.
#pragma once

#include <memory>

#include "app/map/MapAccess.h"

namespace map {
class Map;
}

namespace program {

class AtlasMapOpener final : public app::MapOpener {
public:
    // The load flags the atlas is opened with: its subtype table is read.
    static constexpr std::uint32_t kLoadFlags = 0x20;

    // Null for a folder (no format reads one) and when the map's own open
    // fails; a file no format accepts throws map::UnknownMapFormatException,
    // a missing or unreadable one the file layer's exceptions.  languageB,
    // the map language setting, wins over languageA unless it is 0xFFFF.
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex& location, std::uint16_t languageA,
                                         std::uint16_t languageB) override;
};

// The map layer's map as the application sees it.  While it lives it is the
// map layer's current map.
class OpenedAtlas final : public app::OpenedMap {
public:
    explicit OpenedAtlas(std::unique_ptr<map::Map> map);
    ~OpenedAtlas() override;
    OpenedAtlas(const OpenedAtlas&) = delete;
    OpenedAtlas& operator=(const OpenedAtlas&) = delete;

    void setLanguage(std::uint16_t language) override;
    // The versions of the atlas descriptions the map hands out; a map
    // without any gives none.
    std::vector<app::OpenedMapDescription> descriptions() override;
    // An atlas offers it when one of its maps holds 3D models (the index
    // entry says so, or the models index names the map); a single map when
    // it holds models itself.
    bool offers3dView() override;
    std::uint32_t mapCount() override;
    // The map's routing feature query with the options.
    std::uint32_t routingCapabilities(const app::RouteOptions& options) override;

    map::Map& map() const { return *map_; }

private:
    std::unique_ptr<map::Map> map_;
};

}  // namespace program
