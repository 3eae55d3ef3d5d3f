/*
 * Takes each decoded object through one sequence: wants may pass it over, a geometry call decodes
 * its shape, and finish tests it and adds its address to the results. Shapes that come in parts
 * gather in a batch, which finish turns into the object's one shape. The shape, its box and the
 * hidden flag are shared between these steps, so finish has to follow the geometry calls of every
 * object.
 */
#include "map/decode/SearchConsumer.h"

#include "map/decode/MapSearchFilter.h"
#include "map/decode/ObjectDecoder.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

bool SearchConsumer::wants(const DecodedObject& object, std::uint32_t, std::uint32_t) {
    if (object.geometryClass != 1 || params_.ctx == nullptr) return true;
    return !params_.ctx->isTypeHidden(object.typeCode, object.zRow);
}

void SearchConsumer::take(MapDecodeContext& ctx, const DecodedShape& shape) {
    // A shape that was not placed leaves the record as it was, so finish finds nothing new to add.
    if (!shape.placed) return;
    shape_ = shape;
    // The box test takes the heights in; the filter's tests are planar.
    box_ = shapeBox(ctx, shape_);
    hidden_ = isBoxHidden(params_, box_);
    dropShapeHeights(ctx, shape_);
}

void SearchConsumer::thickSegment(GeometryCall& call) { take(call.ctx, decodeThickSegmentShape(call, true)); }

void SearchConsumer::area(GeometryCall& call) { take(call.ctx, decodeAreaShape(call, true)); }

void SearchConsumer::refinedPart(GeometryCall& call, std::uint16_t rings) {
    decodeStitchedPart(call, rings, true, batch_);
}

bool SearchConsumer::outline(GeometryCall& call, std::uint16_t rings) {
    take(call.ctx, decodeOutlineShape(call, rings));
    return shape_.placed;
}

bool SearchConsumer::passesFilter(const MapDecodeContext& ctx) {
    const MapSearchFilter* filter = params_.filter;
    if (filter == nullptr) return true;
    // The filter knows two kinds, 1 for lines and 2 for all other classes.
    const std::int32_t kind = object_.geometryClass == 1 ? 1 : 2;
    if (!filter->containsType(kind, object_.typeCode)) return false;
    const os::Rect bounds(box_.x0, box_.y0, box_.x1, box_.y1);
    const bool near = shape_.outline ? filter->touchesLine(planarPoints(ctx), shape_.count, bounds)
                                     : filter->touchesArea(planarPoints(ctx), shape_.count,
                                                           ctx.indices.data(), shape_.indexCount, bounds);
    if (!near) return false;
    // The text is fetched last, after the cheaper type and nearness tests.
    objectText(params_, object_, text_);
    return filter->nameMatches(text_);
}

void SearchConsumer::finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos) {
    if (batch_.placed) {
        // The parts of a batch leave the object's box to the end.
        fillObjectBox(call.ctx, 0, batch_.count, true);
        take(call.ctx, batch_);
    }
    // A map without a name table has nothing to find.
    const bool named = params_.data != nullptr && params_.data->textSource() != nullptr;
    if (shape_.placed && !hidden_ && named && params_.results != nullptr && passesFilter(call.ctx)) {
        const std::uint32_t address = objectAddress(cellOffset, pos);
        std::vector<std::uint32_t>& results = *params_.results;
        // Only the last entry is compared, so an address may return after another one.
        if (results.empty() || results.back() != address) results.push_back(address);
    }
    // The box may stay, as it is read only once a new shape is placed.
    shape_ = DecodedShape{};
    batch_ = DecodedShape{};
    hidden_ = false;
}

}  // namespace map
