// What the leaf decoders of the map painter share (point groups and lines in
// MapPainterLeaves.cpp, areas and meshes in MapPainterAreas.cpp): the scope
// of a leaf's fields, the questions about the running walk, and the map's
// point buffer.
#pragma once

#include <cstdint>
#include <new>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "map/decode/LeafDecoders.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"

namespace map::leafwalk {

// The identify target is matched by the low 27 bits of its object id.
inline constexpr std::uint32_t kOffsetMask = 0x07FFFFFF;

inline LeafDecodeScope scopeOf(const MapDrawParams& params) {
    return {params.data->levelRecord(params.levelIndex), *params.data, params.shift};
}

inline bool inLabelPass(const MapDrawParams& params) { return params.ctx && params.ctx->labelMode(); }

// An identify target, results or a sink: the walk serves a caller.
inline bool servesCaller(const MapDrawParams& params) {
    return params.identifyTarget || params.results || params.sink;
}

inline TinsBox boxOf(const os::Rect& r) { return {r.x0, r.y0, 0, r.x1, r.y1, 0}; }

// The leaf's entry in its parent's table learns the bounds when it has none.
inline void learnBox(const MapPainter::LeafPlace& leaf, const os::Rect& bounds) {
    if (leaf.box && (*leaf.box)[0] == INT32_MAX && !bounds.isNull()) *leaf.box = boxOf(bounds);
}

// Outside the region (never in visibility mode 1).
inline bool outsideRegion(const MapDrawParams& params, const os::Rect& bounds) {
    return params.visibilityMode != MapDrawParams::kNoCulling &&
           MapPainter::regionTest(params, boxOf(bounds)) == MapRegion::kOutside;
}

// Room for count points in the map's point buffer (three words a point),
// or in the painter's own room when the map's buffer is smaller.
inline std::int32_t* pointRoom(MapPainter& painter, TinsDataBlock& data, std::uint32_t count,
                               std::uint32_t words) {
    const auto capacity = static_cast<std::uint64_t>(data.pointCapacity()) * 3;
    if (data.points() && std::uint64_t{count} * words <= capacity) return data.points();
    os::Vector<os::Point3>& room = painter.pointRoom();
    if (room.size() < count && !room.resize(count)) throw std::bad_alloc();
    return room.size() ? &room[0].x : nullptr;
}
inline os::Point* pointBuffer(MapPainter& painter, TinsDataBlock& data, std::uint32_t count) {
    return reinterpret_cast<os::Point*>(pointRoom(painter, data, count, 2));
}
inline os::Point3* vertexBuffer(MapPainter& painter, TinsDataBlock& data, std::uint32_t count) {
    return reinterpret_cast<os::Point3*>(pointRoom(painter, data, count, 3));
}

// The text of a name id through the map's text source; empty without one.
inline void nameText(const MapDrawParams& params, std::int32_t nameId, os::String& out) {
    out = os::String();
    MapNameSource* source = params.data->textSource();
    if (source && nameId != -1) source->readName(nameId, out, nullptr);
}

// Kinds 160 and 164 (MapPainterAreas.cpp).
void drawAreaLeaf(MapPainter& painter, std::uint8_t kind, MapDrawParams& params, os::BitReader& bits,
                  PackedStyle16 key);
// A cached row of kind 164 or 163 drawn; false when the leaf has to be
// decoded (MapPainterAreas.cpp).
bool drawCachedArea(MapPainter& painter, std::uint8_t kind, MapDrawParams& params);

}  // namespace map::leafwalk
