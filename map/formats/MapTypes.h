// The records that travel through the Map interface.  Most of them belong to
// the subsystems above the map data (search, routing, drawing, the atlas):
// they are only named here and used by pointer or reference, so that Map.h
// stays light and the map area needs nothing from those subsystems.  The few
// records that the Map base itself fills or clears are defined in full.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class BitSet;
class InputStream;
class LocalizedNames;
class StreamSource;
}  // namespace os

namespace app {
class RouteObject;
class RouteOptions;
struct RouteResult;
}  // namespace app

namespace map {

class Map;
class MapRenderContextSeam;

// Named only: defined by the subsystems that own them.
class AdditionalIndex;
struct RoadPoint;
class FoundObject;
class FoundObjectIterator;
class GraphTableReader;
class JamProvider;
class MapObject;
class MapObjectList;
class ObjectSelection;
class ObjectTypeSet;
class ModelRecordList;
class RenderHook;
class RoadGraph;
class RoadMatch;
class RouteJob;
class SearchCallback;
struct ObjectInfo;
class SearchRecordFilter;
struct SearchRequest;
class StreamHolder;
class SubObjectFilter;
class TmcLocationTable;
// The cursor over the object types of a map's kind index.
class ObjectKindCursor;
using TypeCursor = ObjectKindCursor;
class TypeTable;
class TypeTableReader;
struct EdgeInfo;

// One product description record of an atlas's content; the atlas derives
// its records from it.
class MapDescription {
public:
    virtual ~MapDescription();

protected:
    MapDescription() = default;
};

// The keyboard hints of an address search: the characters that lead on from
// what was typed.  findAddressObjects empties both texts before it fills them.
struct CharacterIndex {
    os::String characters;
    os::String nextCharacters;
};

// What a map's information reader fills on request.
struct MapInfo {
    // Request flags of MapInfoReader::fill.
    static constexpr std::uint32_t kDate = 0x01;
    static constexpr std::uint32_t kStamp = 0x02;
    static constexpr std::uint32_t kRoutingFlag = 0x04;
    static constexpr std::uint32_t kShortTableList = 0x08;
    static constexpr std::uint32_t kBounds = 0x10;
    static constexpr std::uint32_t kLevels = 0x20;
    static constexpr std::uint32_t kPath = 0x40;

    os::String path;
    std::int32_t offset = 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint32_t stamp = 0;
    std::uint8_t routingFlag = 0;
    std::uint8_t modelLayerFlag = 0;
    std::uint8_t shortTableListFlag = 0;
    os::Rect bounds;
    // The header word at 36: its low byte is the map's coordinate bits.
    std::uint16_t levelValue = 0;
    std::uint16_t secondLevelValue = 0;
};

// A small reader over one map, owned by whoever asked createInfoReader.
class MapInfoReader {
public:
    virtual ~MapInfoReader();
    virtual bool isValid() = 0;
    // False when flag is not 0; otherwise fills what requestFlags ask.
    virtual bool fill(std::int32_t flag, MapInfo& out, std::uint32_t requestFlags) = 0;
    // The distance from point to the map's bounds, or -1 when flag is not 0
    // or the distance exceeds limit.
    virtual float distanceTo(std::int32_t flag, const os::Point& point, float limit) = 0;

protected:
    MapInfoReader() = default;
};

// Where a map is first shown.
struct ViewPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t level = 0;
};

// The scale levels of a search near a point, as the atlas hands them to each
// map it asks: in mode 0 the range lowest to highest; modes 1 and 2 ask every
// level, and a map that keeps levels per object then uses its own.
struct NearLevels {
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    std::int32_t mode = 0;
};

// Coverage polygons in map units, one point vector per polygon.
using PolygonList = std::vector<std::vector<os::Point>>;

// A pair of numbers a TMC location code stands for.
struct TmcLocation {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

}  // namespace map
