/*
 * Turns decoded map objects into label requests on the render context. While an object's geometry
 * is decoded, the callbacks collect either an anchor point or the points of a visible outline, and
 * finish then looks up the text, queues the label and clears the per-object state. An object found
 * as a cached row takes a shorter path: probe loads the row, fromRow labels it at once, and finish
 * sees the matching address and queues nothing more.
 */
#include "map/decode/LabelConsumer.h"

#include "map/decode/GroupSections.h"
#include "map/decode/ObjectDecoder.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map {

LabelConsumer::LabelConsumer(GroupSectionReader& reader, MapDrawParams& params)
    : params_(params), cache_(reader.cache()) {}

bool LabelConsumer::wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos) {
    // Kept for finish, which passes it along with a line label; it is set even when the object is
    // refused.
    key_ = cellOffset + pos;
    return object.geometryClass != 0;
}

void LabelConsumer::takeMesh(const MapDecodeContext& ctx, const DecodedShape& shape) {
    // The first placed shape fixes the anchor, so later meshes of the same object cannot move it.
    if (!shape.placed || hasAnchor_) return;
    const os::Point3 center = boxCenter(shapeBox(ctx, shape));
    anchor_ = {center.x, center.y, 0};
    hasAnchor_ = true;
}

void LabelConsumer::thickSegment(GeometryCall& call) {
    takeMesh(call.ctx, decodeThickSegmentShape(call, true));
}

void LabelConsumer::area(GeometryCall& call) { takeMesh(call.ctx, decodeAreaShape(call, true)); }

void LabelConsumer::refinedPart(GeometryCall& call, std::uint16_t rings) {
    // Parts accumulate in batch_ and yield no anchor until finish handles them together.
    decodeStitchedPart(call, rings, true, batch_);
}

bool LabelConsumer::outline(GeometryCall& call, std::uint16_t rings) {
    const DecodedShape shape = decodeOutlineShape(call, rings);
    if (!shape.placed) return false;
    const ObjectBox box = shapeBox(call.ctx, shape);
    lineReady_ = true;
    if (isBoxVisible(params_, box)) {
        // Only the pointer is kept, so the points must stay intact until finish queues the label.
        linePoints_ = planarPoints(call.ctx);
        lineCount_ = shape.count;
    } else {
        // With the box out of view there is no line to label, but the anchor below is still set
        // and finish falls back to it.
        linePoints_ = nullptr;
        lineCount_ = 0;
    }
    const os::Point3 center = boxCenter(box);
    anchor_ = {center.x, center.y, 0};
    hasAnchor_ = true;
    return linePoints_ != nullptr;
}

void LabelConsumer::anchor(GeometryCall& call, os::Point3 at) {
    if (hasAnchor_ || labelledFromRow(call.cellOffset, call.ctx.pos)) return;
    anchor_ = at;
    hasAnchor_ = true;
}

bool LabelConsumer::probe(std::uint32_t key) {
    // Rows are read as the draw pass reads them: a line row with all its
    // points and its z-row, an area row with its number flag.
    row_ = DecodedObject{};
    return cache_ != nullptr && cache_->findForDraw(key, row_) != DecodedObjectCache::kNoRow;
}

void LabelConsumer::fromRow(GeometryCall& call, std::uint32_t pos) {
    fromRow_ = true;
    // Remembering the address, not just the flag, keeps a row's label from suppressing that of a
    // different object.
    rowAddress_ = objectAddress(call.cellOffset, pos);
    labelRow(row_, call.cellOffset + pos);
}

bool LabelConsumer::labelledFromRow(std::uint32_t cellOffset, std::uint32_t pos) const {
    return fromRow_ && rowAddress_ == objectAddress(cellOffset, pos);
}

void LabelConsumer::pointLabel(os::Point3 anchor, std::uint8_t height, const os::String& text,
                               std::uint16_t type) {
    MapRenderContextSeam* ctx = params_.ctx;
    if (ctx == nullptr) return;
    // The sum is done unsigned so that overflow wraps instead of being undefined. With z 0, height
    // 3 and a unit of 100, the label sits at z 300.
    anchor.z = static_cast<std::int32_t>(static_cast<std::uint32_t>(anchor.z) +
                                         static_cast<std::uint32_t>(height) *
                                             static_cast<std::uint32_t>(params_.heightUnit));
    if (ctx->isPointVisible(anchor.xy())) ctx->queueAreaLabelAt(anchor, text, type);
}

void LabelConsumer::finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos) {
    const bool done = labelledFromRow(cellOffset, pos);
    if (batch_.placed) {
        // The parts of a batch leave the object's box to the end.
        fillObjectBox(call.ctx, 0, batch_.count, true);
        takeMesh(call.ctx, batch_);
    }
    MapRenderContextSeam* ctx = params_.ctx;
    if (ctx != nullptr && !done && objectText(params_, object_, text_)) {
        if (lineReady_ && linePoints_ != nullptr)
            ctx->queueLineLabel(object_.typeCode, object_.zRow, text_, object_.nameIndex, linePoints_,
                                lineCount_, key_);
        else if (hasAnchor_)
            pointLabel(anchor_, object_.height, text_, object_.typeCode);
    }
    // Reset even if nothing was queued, or the next object would inherit this one's anchor or
    // points.
    lineReady_ = false;
    linePoints_ = nullptr;
    lineCount_ = 0;
    hasAnchor_ = false;
    fromRow_ = false;
    batch_ = DecodedShape{};
}

void LabelConsumer::labelRow(const DecodedObject& row, std::uint32_t key) {
    MapRenderContextSeam* ctx = params_.ctx;
    if (ctx == nullptr || !objectText(params_, row, text_)) return;
    // In a line row the height field holds a marker, so this test must come before height is used
    // as a real height.
    if (row.height == DecodedObjectCache::kLineRowHeight) {
        ctx->queueLineLabel(row.typeCode, row.zRow, text_, row.nameIndex, row.points, row.pointCount, key);
    } else if (MapRenderContextSeam::isLabelledAtCenter(row.typeCode, row.geometryClass)) {
        pointLabel(boxCenter({row.box.x0, row.box.y0, 0, row.box.x1, row.box.y1, 0}), row.height, text_,
                   row.typeCode);
    } else {
        // The row's points are the area's ring.
        ctx->addAreaLabel(row.typeCode, text_, row.nameIndex, row.points, row.pointCount);
    }
}

}  // namespace map
