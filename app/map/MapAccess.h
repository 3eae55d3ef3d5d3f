// What the application core needs of the map layer and of the loaded skin,
// which sit above it, handed over when start-up builds the current map
// module: the opened map (OpenedMap, which the atlas of the map layer
// implements), the opener of map locations (the program's map opening), and
// the loaded skin (the skin holder).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"

namespace app {

struct MapListEntry;
class RouteOptions;

// A map location: a file or folder, with 0 as the index of a plain one.
struct PathAndIndex {
    os::String path;
    std::int32_t index = 0;
};

// What the application reads of one of the opened map's descriptions: its
// version, the two numbers its text shows on either side of the point.
struct OpenedMapDescription {
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
};

// The application's view of the map that is open: the atlas, which holds
// the maps of a location (map::Map is one map file's reader).
class OpenedMap {
public:
    virtual ~OpenedMap() = default;
    // The language of the map's names from now on.
    virtual void setLanguage(std::uint16_t language) = 0;
    // The descriptions of the maps it holds, in the map's order.
    virtual std::vector<OpenedMapDescription> descriptions() = 0;
    // Whether it holds the data of the 3D view; a format without it says no.
    virtual bool offers3dView() { return false; }
    // How many maps it holds: an atlas counts its maps, any other map is one.
    virtual std::uint32_t mapCount() { return 1; }
    // What an embedding host is told of the maps: one entry per description,
    // in the map's order, its texts in the interface language; an
    // os::IOException may end the listing early, with what was appended
    // kept.  A map whose descriptions carry no texts lists nothing.
    virtual void listMaps(std::vector<MapListEntry>& entries) { (void)entries; }
    // The capability bits of its routing for the options; 0 when it cannot
    // route.
    virtual std::uint32_t routingCapabilities(const RouteOptions& options) {
        (void)options;
        return 0;
    }
};

class MapOpener {
public:
    virtual ~MapOpener() = default;
    // The opened map, or null when no map format takes the location.  The
    // layer's exceptions (unreadable or unknown files) pass through.
    virtual std::unique_ptr<OpenedMap> open(const PathAndIndex& location, std::uint16_t languageA,
                                            std::uint16_t languageB) = 0;
};

// The loaded skin, as far as the map opening touches it.
class LoadedSkin {
public:
    virtual ~LoadedSkin() = default;
    // Maps newer than the skin's own drawing rules are drawn with the newer rules.
    virtual void setNewerMap(bool newer) = 0;
};

class SkinSource {
public:
    virtual ~SkinSource() = default;
    // A reference to the loaded skin; empty while none is loaded.
    virtual std::shared_ptr<LoadedSkin> current() = 0;
};

}  // namespace app
