// What the application core needs of the map layer and of the loaded skin,
// which sit above it: those layers implement these and hand them over when
// start-up builds the current map module.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"

namespace app {

// A map location: a file or folder, with 0 as the index of a plain one.
struct PathAndIndex {
    os::String path;
    std::int32_t index = 0;
};

// Of a map's descriptions, the version: the two numbers its text shows on
// either side of the point.
struct MapDescription {
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
};

class Map {
public:
    virtual ~Map() = default;
    // The language of the map's names from now on.
    virtual void setLanguage(std::uint16_t language) = 0;
    // The descriptions of the maps it holds, in the map's order.
    virtual std::vector<MapDescription> descriptions() = 0;
    // Whether it holds the data of the 3D view; a format without it says no.
    virtual bool offers3dView() { return false; }
};

class MapOpener {
public:
    virtual ~MapOpener() = default;
    // The opened map, or null when no map format takes the location.  The
    // layer's exceptions (unreadable or unknown files) pass through.
    virtual std::unique_ptr<Map> open(const PathAndIndex& location, std::uint16_t languageA,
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
