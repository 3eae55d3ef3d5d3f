// Building the index of an atlas: every map of the content is opened once
// and what the atlas needs before it opens any map (names, bounds,
// languages, outlines, border nodes, object types) goes into one index file,
// written in one pass.  Folders and containers inside the atlas that carry
// an up-to-date index of their own are taken over from that index instead
// of opening their maps again.  The header is written a second time with the
// completion flag only when everything else is on disk, so an interrupted
// run leaves an index every reader takes as out of date.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
class OutputStream;
class ProgressBase;
}  // namespace os

namespace map {

class AtlasContent;
class Map;
struct MapFileLocation;

// What the creation hands the models index while it goes through the maps,
// and the section it writes at the end.
class ModelsIndexCollector {
public:
    virtual ~ModelsIndexCollector() = default;
    // A map whose entry says it holds models (entry flag bit 6), opened for
    // its model list.
    virtual void addModelMap(std::uint16_t mapNumber, Map& map) = 0;
    // After the map loop, unless cancelled, before any scanMap.
    virtual void resolve() = 0;
    // A detailed vector map (level value A of 24 or more, entry flags 3 and
    // 4 set, 6 clear) that models may stand on: where it is, its entry
    // bounds each shifted right by one, and its number.
    virtual void scanMap(const MapFileLocation& location, const os::Rect& bounds,
                         std::uint16_t mapNumber) = 0;
    // The section at the stream's position; returns that position.
    virtual std::uint32_t write(os::OutputStream& stream) = 0;
};

// The models index of an atlas without model associations: the signature,
// version 0 and no map record (12 bytes), whatever the maps hold.  The
// creation of an atlas gathers its models with a ModelAssociationBuilder.
class EmptyModelsIndex : public ModelsIndexCollector {
public:
    void addModelMap(std::uint16_t, Map&) override {}
    void resolve() override {}
    void scanMap(const MapFileLocation&, const os::Rect&, std::uint16_t) override {}
    std::uint32_t write(os::OutputStream& stream) override;
};

// Writes the index of the content to its location's index path, or, when
// that is a ".ym3"/".ym7" atlas file, to "Index.078.yti" beside it.
// Returns the number of maps written, or the number of merged sub-atlases
// when the first one lies inside a container; 0 when nothing was written
// (no maps) or the progress reports cancellation, which is asked between
// maps and stages and leaves the index without its completion flag.
//
// Throws TooManyRoutingMapsException (before anything is written) when the
// 160th map is a routing map with a data offset, CreateAtlasException when
// a table cannot be built, os::Exception "Write string storage failed."
// when a name table cannot be written, and the stream exceptions of the
// output.  A map that no format takes or that cannot be opened is left out.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress);

// A map of the content that the creation could not open, and why.
struct LeftOutMap {
    os::String path;
    os::String reason;
};
// The same, telling which maps were left out.  A map that opens but proves
// damaged while it is read stops the creation with a CreateAtlasException
// that names it.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress,
                         std::vector<LeftOutMap>& leftOut);
// The same with the models index collected and written by models.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress,
                         ModelsIndexCollector& models);

}  // namespace map
