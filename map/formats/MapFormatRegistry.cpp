/*
 * Keeps the table of known map formats and turns a stream source into an opened map. Each entry
 * pairs a detector with a map class, and the class selects a factory that is installed separately
 * from the table. Creation runs in a fixed order: detect the format, close the probing stream, let
 * the factory build the map, settle who owns the source, then open the map. The table is filled
 * once, when the single registry is built.
 */
#include "map/formats/MapFormatRegistry.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "base/log/Log.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatDetectors.h"

namespace map {

namespace {

// Serves as more than a label: isMapFileExtension recognises map formats by this text, so a map
// format registered under another name would no longer count as one.
constexpr os::TrText kMapName{u"Orvalis map", nullptr};
constexpr os::TrText kAtlasName{u"Orvalis atlas", nullptr};
constexpr os::TrText kNoName{nullptr, nullptr};

// Indexed by the numeric value of MapClass. The entries start out empty, and a class stays
// unreadable until setFactory has filled its slot.
std::array<MapFactory, kMapClassCount> g_factories{};

// A detector over one of the detect functions, with whatever values that
// function needs (a version, a version range) bound into it.
class BoundDetector : public os::FormatDetector {
public:
    explicit BoundDetector(std::function<bool(os::InputStream*)> detect) : detect_(std::move(detect)) {}

protected:
    // Passes the address of a reference, so the bound functions get no null stream by this route.
    bool recognise(os::InputStream& stream) override { return detect_(&stream); }

private:
    std::function<bool(os::InputStream*)> detect_;
};

os::String unknownFormatMessage(const MapFileLocation& location) {
    // An offset of 0 means a file of its own and the path says enough; a map at 4096 inside a.ym7
    // is reported as "a.ym7 at 4096".
    if (location.offset == 0) return location.path;
    return os::String::format(u"%ls at %d", location.path, location.offset);
}

}  // namespace

MapFileFormat::MapFileFormat(const os::TrText& displayName, const os::String& mask,
                             const os::String& extension, os::FormatDetector* detector, MapClass mapClass)
    : os::FileFormat(displayName, mask, extension, detector), mapClass_(mapClass) {}

Map* MapFileFormat::createMap(MapFileLocation& location) {
    // Looked up at each call instead of being stored at registration, so factories can be
    // installed after the registry exists.
    const MapFactory make = MapFormatRegistry::factory(mapClass_);
    if (!make) {
        // Accepted data with nothing to read it is a build that forgot to
        // install a factory; without this line it would look like a bad file.
        os::Log::printf(u"No map factory installed for map class %d (%ls)", static_cast<int>(mapClass_),
                        location.path);
        return nullptr;
    }
    // The location is passed on as modifiable because the factory reports through it: a
    // streamSource set to null tells the caller that the map has taken the source.
    return make(location);
}

MapFormatRegistry& MapFormatRegistry::instance() {
    // Built on the first call; the language guarantees that this happens once even when several
    // threads arrive together.
    static MapFormatRegistry registry;
    return registry;
}

MapFormatRegistry::MapFormatRegistry() {
    registerAtlas();
    registerVectorMaps();
    registerRasterTextures();
    register3dModels();
}

void MapFormatRegistry::registerAtlas() {
    // Has no name, mask or extension, so a bare index can be found by its content but is not
    // offered as a file type. The null name also keeps it out of isMapFileExtension.
    formats_.add(new MapFileFormat(kNoName, os::String(), os::String(), new AtlasBareIndexDetector(),
                                   MapClass::Atlas));
    formats_.add(new MapFileFormat(kAtlasName, os::String(u"*.ym7"), os::String(u"ym7"),
                                   new AtlasContainerDetector(), MapClass::Atlas));
}

void MapFormatRegistry::registerVectorMaps() {
    const struct {
        bool (*detect)(os::InputStream*);
        MapClass mapClass;
    } classic[] = {
        {&VectorMapFormat::detectV20, MapClass::ClassicVectorMap},
        {&VectorMapFormat::detectV21, MapClass::ClassicVectorMap},
        {&VectorMapFormat::detectV22, MapClass::ClassicVectorMapTmc},
        {&VectorMapFormat::detectV23, MapClass::ClassicVectorMapV23},
    };
    // Versions 20 and 21 lead to the same map class, but each has its own entry because a detector
    // tests for one exact version.
    for (const auto& entry : classic) {
        formats_.add(new MapFileFormat(kMapName, os::String(u"*.ym2"), os::String(u"ym2"),
                                       new BoundDetector(entry.detect), entry.mapClass));
    }
    // Versions 20 to 22 also appear in the classic table. The two do not collide, since the
    // classic detectors want a zero data offset and these want a nonzero one.
    const struct {
        std::uint32_t version;
        MapClass mapClass;
    } routing[] = {
        {19, MapClass::RoutingVectorMap},
        {20, MapClass::RoutingVectorMap},
        {21, MapClass::RoutingVectorMap},
        {22, MapClass::RoutingVectorMapTmc},
    };
    for (const auto& entry : routing) {
        // Copied so that the lambda can capture it by value; the detector outlives this loop, and
        // a reference to entry would dangle.
        const std::uint32_t version = entry.version;
        formats_.add(new MapFileFormat(kMapName, os::String(u"*.ym2"), os::String(u"ym2"),
                                       new BoundDetector([version](os::InputStream* s) {
                                           return VectorMapFormat::detectVersion(s, version);
                                       }),
                                       entry.mapClass));
    }
}

void MapFormatRegistry::registerRasterTextures() {
    formats_.add(new MapFileFormat(kMapName, os::String(u"*.ytx"), os::String(u"ytx"),
                                   new BoundDetector(&RasterTextureFormat::detect),
                                   MapClass::RasterTextureMap));
}

void MapFormatRegistry::register3dModels() {
    // Both ends are inclusive. The last row accepts a single version, and versions from 9 up to
    // 0x7FFFFFFE fit no row and are not recognised.
    const struct {
        std::uint32_t minimum;
        std::uint32_t maximum;
        MapClass mapClass;
    } ranges[] = {
        {1, 5, MapClass::ModelMap},
        {6, 8, MapClass::ModelMapTmc},
        {0x7FFFFFFF, 0x7FFFFFFF, MapClass::ModelMapTmcExt},
    };
    for (const auto& entry : ranges) {
        const std::uint32_t minimum = entry.minimum;
        const std::uint32_t maximum = entry.maximum;
        formats_.add(new MapFileFormat(kMapName, os::String(u"*.y3d"), os::String(u"y3d"),
                                       new BoundDetector([minimum, maximum](os::InputStream* s) {
                                           return ModelMapFormat::detect(s, minimum, maximum);
                                       }),
                                       entry.mapClass));
    }
}

MapFileFormat* MapFormatRegistry::findFormat(os::InputStream* stream) const {
    // The cast is unchecked and holds because the register functions add nothing but MapFileFormat
    // objects. Another type in formats_ would break it. A null result stays null.
    return static_cast<MapFileFormat*>(formats_.detect(stream));
}

bool MapFormatRegistry::isMapFileExtension(const os::String& extension) const {
    const os::FileType* format = formats_.findByExtension(extension);
    if (!format || !format->displayName().text) return false;
    // Compares the text itself, not the pointer. Extension ym2, ytx or y3d gives true, while ym7
    // belongs to the atlas name and gives false.
    return os::String(format->displayName().text) == kMapName.text;
}

Map* MapFormatRegistry::createMap(os::StreamSource* source, const MapFileLocation& location,
                                  std::uint32_t loadFlags, std::uint16_t languageId, void* userData) {
    // Takes ownership before anything can throw, so the caller must not delete the source,
    // whatever the outcome.
    std::unique_ptr<os::StreamSource> ownedSource(source);
    if (formats_.count() == 0) throw UnknownMapFormatException(unknownFormatMessage(location));
    MapFileFormat* format = nullptr;
    {
        // Opened just for detection. The block ends its life before the factory runs, so the map
        // does not share the source with a stream that is still open.
        std::unique_ptr<os::InputStream> stream(ownedSource ? ownedSource->openStream(0, 0) : nullptr);
        format = findFormat(stream.get());
        if (!format) {
            // The stream and the source go before the exception leaves.
            stream.reset();
            ownedSource.reset();
            throw UnknownMapFormatException(unknownFormatMessage(location));
        }
    }

    // A private copy, because the factory changes the record and the caller's location is const. A
    // streamSource set in the caller's record is not used.
    MapFileLocation local;
    local.path = location.path;
    local.offset = location.offset;
    // A raw pointer while ownedSource still owns the object. A factory that takes the source must
    // set this to null; if it stays set, the source is destroyed when this function returns.
    local.streamSource = ownedSource.get();
    // Declared after ownedSource and therefore destroyed before it, so a map that merely borrowed
    // the source never outlives it on an early return.
    std::unique_ptr<Map> map;
    try {
        map.reset(format->createMap(local));
    } catch (...) {
        // A Map part that was built took the source, and its unwinding has
        // destroyed it already.
        if (!local.streamSource) (void)ownedSource.release();
        throw;
    }
    if (!local.streamSource) (void)ownedSource.release();  // the map owns it now
    // This is the case of a missing factory. The streamSource field is then untouched, so
    // ownedSource still holds the source and frees it here.
    if (!map) return nullptr;

    // Language and user data are set before open, so that opening can already rely on them.
    map->languageId_ = languageId;
    if (userData) map->setUserData(userData);
    // A map that does not open is destroyed here, and the caller sees the same null as for a
    // missing factory. Only an unrecognised format is reported by an exception from this function
    // itself.
    if (!map->open(loadFlags)) return nullptr;
    return map.release();
}

void MapFormatRegistry::setFactory(MapClass mapClass, MapFactory factory) {
    // Replaces an earlier factory without notice; an empty one uninstalls the class. The index is
    // not range-checked, so kMapClassCount has to exceed the highest MapClass value.
    g_factories[static_cast<std::size_t>(mapClass)] = factory;
}

MapFactory MapFormatRegistry::factory(MapClass mapClass) {
    return g_factories[static_cast<std::size_t>(mapClass)];
}

}  // namespace map
