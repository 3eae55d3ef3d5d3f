// Group sections of the drawing data: kind-8 nodes whose first children are
// cells (kind 9) of objects stored back to back in the map's bit stream,
// without a record of their own in the tree.  The per-map painter owns one
// GroupSectionReader and calls it for every group it walks into (drawing,
// labelling, searching, visiting), and to read one object again by its
// address: the object locator (with the cell's trailer records) and the
// point extractor.
//
// Map data is untrusted: a field the map does not define, a cell of more than
// 32 objects, a name list longer than a name table can be, and every count
// that would size a buffer past its end throw os::IOException ("IO
// Exception", -1).  The section stack is balanced again on the way out.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/decode/GroupConsumer.h"
#include "map/decode/ObjectDecoder.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsNodes.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

struct MapDrawParams;

// The one object of a cell that locateObject reads, with the cell's trailer.
class ObjectLocator {
public:
    // Empties the record for the object at the address.
    void reset(std::uint32_t address);

    // The object's index in its cell (the address's top five bits).
    std::uint8_t wanted = 0;
    // wanted while the object being read is the wanted one, 255 otherwise.
    std::uint8_t match = 255;
    // True once the wanted object was read.
    bool found = false;

    // The header fields: type code, detail word, style, height, class,
    // name index or number (numberFlag; always clear for lines), one-way
    // flag, name-list position and the outline flag.
    DecodedObject object;
    // Map units, widened by the object's points.
    ObjectBox box;
    // Planar points in the map's point buffer and triangle indices in the
    // decoding context's index vector: valid until the next decode.
    const std::int32_t* points = nullptr;
    const std::uint16_t* indices = nullptr;
    std::uint16_t vertexCount = 0;
    std::uint16_t indexCount = 0;
    // The label anchor: the center of the box, z raised by height times the
    // walk's height unit.
    os::Point3 anchor;

    // The whole address, and the style selector of the section record.
    std::uint32_t address = 0;
    std::uint16_t cellStyle = 0;
    // The trailer record of the object; hasTrailer false when the cell has
    // none.
    bool hasTrailer = false;
    TrailerRecord trailer;
    // With entries: the object's first point and 1 | shift << 8 | count << 16.
    os::Point firstPoint{0, 0};
    std::uint32_t entryWord = 0;
};

// What extractObjectPoints hands back besides the points.
struct PointExtractor {
    std::uint8_t wanted = 0;
    std::uint8_t match = 255;
    bool found = false;
    DecodedObject object;
    // Points decoded into the map's point buffer (planar).
    std::uint32_t pointCount = 0;
    // For meshes, the vertex count of each part.
    os::Vector<std::uint16_t>* partLengths = nullptr;
};

class GroupSectionReader {
public:
    // points: the map's shared point buffer of pointWords 32-bit values.
    // cache: the map's decoded objects (null: every object is decoded).
    // deferred: the painter's list of rows drawn after the map.
    GroupSectionReader(MapDecodeContext& ctx, const GroupCodeSet& codes, std::int32_t* points,
                       std::uint32_t pointWords, DecodedObjectCache* cache,
                       os::Vector<std::uint32_t>* deferred);
    GroupSectionReader(const GroupSectionReader&) = delete;
    GroupSectionReader& operator=(const GroupSectionReader&) = delete;

    // The code set of the level being walked.
    void setCodes(const GroupCodeSet& codes) { codes_ = &codes; }

    // Reads the cells of a group section (the kind-8 node on top of the
    // walk's path) for the frame or the walk of the parameters: a search
    // result list selects Search, else a visitor Visit, else nothing with a
    // locator; else Draw, or Label while the render context is in label
    // mode.  With a render context only its passes 1 and 2 are served;
    // without one a result list or a visitor must be present.
    template <GroupObjectConsumer Draw, GroupObjectConsumer Label, GroupObjectConsumer Search,
              GroupObjectConsumer Visit>
    void drawGroupSection(TinsInnerNode& group, MapDrawParams& params);

    // Reads the cell of the address standalone (nothing enters the section
    // cache) and its trailer; the locator receives the object at the
    // address.  style: the selector of the section record.
    void locateObject(std::uint32_t address, MapDrawParams& params, ObjectLocator& locator,
                      std::uint16_t style);
    // Decodes the object at the address (planar points into the map's
    // point buffer) and copies up to maxPoints of them into out; the part
    // lengths receive each mesh part's vertex count.  The caller has set the
    // context's shift and base for the object's level.  Returns the points
    // copied.
    std::uint32_t extractObjectPoints(std::uint32_t address, MapDrawParams& params, os::Point* out,
                                      std::uint32_t maxPoints, os::Vector<std::uint16_t>& partLengths,
                                      std::uint16_t style);

    MapDecodeContext& context() { return ctx_; }
    const GroupCodeSet& codes() const { return *codes_; }
    DecodedObjectCache* cache() { return cache_; }
    os::Vector<std::uint32_t>* deferred() { return deferred_; }
    // The record of the object being read while a cell is read standalone.
    TinsNode& placeholder() { return placeholder_; }
    std::int32_t* pointBuffer() { return points_; }
    // In points of three values, at most 65535.
    std::uint16_t pointCapacity() const;

private:
    template <GroupObjectConsumer C>
    void readGroup(TinsInnerNode& group, MapDrawParams& params);
    // The walk's drawing data with its stream; damage without it.
    static void requireData(const MapDrawParams& params);
    // Reads the cell of the address standalone with the consumer.
    template <GroupObjectConsumer C>
    void readStandalone(std::uint32_t address, MapDrawParams& params, std::uint16_t style, C& consumer,
                        os::BitReader& bits);

    MapDecodeContext& ctx_;
    const GroupCodeSet* codes_;
    std::int32_t* points_;
    std::uint32_t pointWords_;
    DecodedObjectCache* cache_;
    os::Vector<std::uint32_t>* deferred_;
    TinsNode placeholder_;
};

template <GroupObjectConsumer Draw, GroupObjectConsumer Label, GroupObjectConsumer Search,
          GroupObjectConsumer Visit>
void GroupSectionReader::drawGroupSection(TinsInnerNode& group, MapDrawParams& params) {
    if (params.ctx != nullptr) {
        const std::int32_t pass = params.ctx->stage();
        if (pass != 1 && pass != 2) return;
    } else if (params.results == nullptr && params.visitor == nullptr) {
        return;
    }
    if (params.results != nullptr)
        readGroup<Search>(group, params);
    else if (params.visitor != nullptr)
        readGroup<Visit>(group, params);
    else if (params.locator != nullptr)
        return;
    else if (!inLabelMode(params))
        readGroup<Draw>(group, params);
    else
        readGroup<Label>(group, params);
}

template <GroupObjectConsumer C>
void GroupSectionReader::readGroup(TinsInnerNode& group, MapDrawParams& params) {
    requireData(params);
    PointBufferScope buffer(ctx_, points_, pointCapacity());
    ctx_.mergeRefinements = params.mergeRefinements;
    C consumer(*this, params);
    GroupReader::readChildren(ctx_, group, params, *codes_, placeholder_, consumer);
}

}  // namespace map
