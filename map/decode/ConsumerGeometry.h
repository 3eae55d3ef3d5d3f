// What the object search, the object visitor and the label pass share: the
// objects' texts and the geometry members, each of which reads one shape of a group object into the context's
// point buffer (x, y pairs, or x, y, z triples with heights) and index
// vector, or, without a point buffer, passes it over with the skipping
// reader, so that the reader ends where a full decode ends either way.
#pragma once

#include <cstdint>

#include "map/decode/GroupConsumer.h"

namespace os {
class String;
}

namespace map {

// The object's text: its number, or its name from the map's name table;
// empty (false) for neither, and for a map without a name table.
bool objectText(const MapDrawParams& params, const DecodedObject& object, os::String& out);

// What a member placed in the context: count points from slot 0 of the
// point buffer and, for meshes, indexCount indices in the context's index
// vector.  Nothing was placed when the part was only passed over.
struct DecodedShape {
    bool placed = false;
    bool outline = false;
    bool heights = false;
    std::uint32_t count = 0;
    std::uint32_t indexCount = 0;
};

// Group A: four corners and two triangles.
DecodedShape decodeThickSegmentShape(GeometryCall& call, bool heights);
// Group B: the only part of an area, v points and 3v - 6 indices.
DecodedShape decodeAreaShape(GeometryCall& call, bool heights);
// Group C in the appending form: one part behind the parts already placed
// (the context's vertexTotal and indexTotal, restarted by part 0), its
// triangles numbered from the first part's first vertex, refinements
// appended and stitched when they merge.  shape gathers the whole object.
void decodeStitchedPart(GeometryCall& call, std::uint16_t rings, bool heights, DecodedShape& shape);
// Group D: the outline's points with its refinements inserted when they
// merge (skipped otherwise); the object's box in its cell is widened by all
// of them.
DecodedShape decodeOutlineShape(GeometryCall& call, std::uint16_t rings);

// The point buffer as x, y pairs (after dropShapeHeights, for a shape
// decoded with heights).
inline const os::Point* planarPoints(const MapDecodeContext& ctx) {
    return reinterpret_cast<const os::Point*>(ctx.points);
}
// The box of a shape's points, made afresh.
ObjectBox shapeBox(const MapDecodeContext& ctx, const DecodedShape& shape);
// Packs a shape's x, y, z points into x, y pairs in place.
void dropShapeHeights(MapDecodeContext& ctx, DecodedShape& shape);
// The integer mean of each pair of bounds; z 0.
os::Point3 boxCenter(const ObjectBox& box);

}  // namespace map
