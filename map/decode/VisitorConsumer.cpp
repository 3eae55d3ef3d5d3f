/*
 * Passes decoded group objects to the visitor of the draw parameters, as meshes or as lines. For
 * each object wants comes first and sets the key, then the geometry members decode, and finish
 * hands on what refined parts have gathered and clears the state for the next object.
 */
#include "map/decode/VisitorConsumer.h"

#include "map/decode/RoadLines.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapObjectSink.h"

namespace map {

bool VisitorConsumer::wants(const DecodedObject&, std::uint32_t cellOffset, std::uint32_t pos) {
    meshKey_ = cellOffset + pos;
    return params_.visitor != nullptr;
}

void VisitorConsumer::handMesh(const MapDecodeContext& ctx, const DecodedShape& shape) {
    MapObjectVisitor* visitor = params_.visitor;
    if (!shape.placed || visitor == nullptr) return;
    // A mesh goes on if either kind is accepted; 164 is asked only after 160 was refused.
    if (!visitor->accepts(160) && !visitor->accepts(164)) return;
    const ObjectBox box = shapeBox(ctx, shape);
    // The triangles point into the context's index buffer and are not copied here.
    const TriangleRecord triangles{ctx.indices.data(), shape.indexCount, 0};
    visitor->addMesh(object_.typeCode, planarPoints(ctx), shape.count,
                     os::Rect(box.x0, box.y0, box.x1, box.y1), triangles);
}

void VisitorConsumer::thickSegment(GeometryCall& call) {
    handMesh(call.ctx, decodeThickSegmentShape(call, false));
}

void VisitorConsumer::area(GeometryCall& call) { handMesh(call.ctx, decodeAreaShape(call, false)); }

void VisitorConsumer::refinedPart(GeometryCall& call, std::uint16_t rings) {
    decodeStitchedPart(call, rings, false, batch_);
}

bool VisitorConsumer::outline(GeometryCall& call, std::uint16_t rings) {
    // Decoded before the visitor is asked, so that the reader moves past the outline even when the
    // line is refused.
    const DecodedShape shape = decodeOutlineShape(call, rings);
    MapObjectVisitor* visitor = params_.visitor;
    if (!shape.placed || visitor == nullptr || !visitor->accepts(162)) return false;
    // Roads with side lines go on only for an object the visitor can name.
    if (hasSideLines(object_.typeCode) && meshKey_ == 0) return false;
    visitor->addLine(object_.typeCode, object_.zRow, object_.oneWay, planarPoints(call.ctx), shape.count,
                     meshKey_);
    return true;
}

void VisitorConsumer::finish(GeometryCall& call, std::uint32_t, std::uint32_t) {
    if (batch_.placed) {
        // The parts of a batch leave the object's box to the end.
        fillObjectBox(call.ctx, 0, batch_.count, false);
        handMesh(call.ctx, batch_);
    }
    // Without this reset the next object would hand the same batch on again.
    batch_ = DecodedShape{};
    meshKey_ = 0;
}

}  // namespace map
