// The registry of map formats: one file-type entry per known kind of map
// file, asked in order, the first detector that accepts a file deciding which
// map class reads it.  It exists once per process and is filled when it is
// first asked for; entries are never added or removed afterwards.
//
// The map classes themselves live in their own units.  Their factories are
// installed explicitly (setFactory) by the register* functions or by one
// registration call that the program makes at start, never by static
// initialisers: a unit of a static library that nothing refers to is dropped
// by the linker together with its initialisers.  An entry whose factory is
// not installed creates nothing, as a failed allocation would, and the
// registry logs that it had none.
#pragma once

#include <cstdint>

#include "base/files/FileFormat.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFileLocation.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class Map;

// The map classes that registry entries create.
enum class MapClass : std::uint8_t {
    Atlas,
    ClassicVectorMap,
    ClassicVectorMapTmc,
    ClassicVectorMapV23,
    RoutingVectorMap,
    RoutingVectorMapTmc,
    RasterTextureMap,
    ModelMap,
    ModelMapTmc,
    ModelMapTmcExt,
};
inline constexpr std::uint32_t kMapClassCount = static_cast<std::uint32_t>(MapClass::ModelMapTmcExt) + 1;

// Builds a map of one class over the location and returns its Map part, or
// null when it cannot be built.  The Map constructor takes the location's
// stream source and clears the field; while the field is still set (the
// factory returned null or threw before building the Map part), the source
// stays with the caller.
using MapFactory = Map* (*)(MapFileLocation& location);

// A registry entry.
class MapFileFormat : public os::FileFormat {
public:
    MapFileFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                  os::FormatDetector* detector, MapClass mapClass);

    MapClass mapClass() const { return mapClass_; }
    // Creates the entry's map class through its installed factory; null when
    // none is installed or the factory fails.
    virtual Map* createMap(MapFileLocation& location);

private:
    MapClass mapClass_;
};

class MapFormatRegistry {
public:
    // Built on first use.  The first use must not race with another thread;
    // afterwards the registry is only read.
    static MapFormatRegistry& instance();

    // Registers the atlas, vector map, raster texture and 3D model entries,
    // in that order.
    MapFormatRegistry();
    MapFormatRegistry(const MapFormatRegistry&) = delete;
    MapFormatRegistry& operator=(const MapFormatRegistry&) = delete;

    std::uint32_t count() const { return formats_.count(); }
    MapFileFormat* at(std::uint32_t index) const { return static_cast<MapFileFormat*>(formats_.at(index)); }

    // The first entry whose detector accepts the stream; null when none does.
    // The stream is back at position 0 afterwards.
    MapFileFormat* findFormat(os::InputStream* stream) const;
    // Whether the extension (case matters) belongs to an entry named as a
    // map: true for "ym2", "ytx" and "y3d", false for "ym7".
    bool isMapFileExtension(const os::String& extension) const;

    // Detects the format of the source's data, creates the map and opens it.
    // Takes the source: the map owns it, or it is destroyed on failure.  A
    // map whose open fails is destroyed and null comes back.  Data that no
    // entry accepts throws UnknownMapFormatException (the path, or "<path>
    // at <offset>" for a map inside a larger file).
    Map* createMap(os::StreamSource* source, const MapFileLocation& location, std::uint32_t loadFlags,
                   std::uint16_t languageId, void* userData);

    // Installs (or with null removes) the factory of a map class.
    static void setFactory(MapClass mapClass, MapFactory factory);
    static MapFactory factory(MapClass mapClass);

private:
    void registerAtlas();
    void registerVectorMaps();
    void registerRasterTextures();
    void register3dModels();

    os::FormatList formats_;
};

}  // namespace map
