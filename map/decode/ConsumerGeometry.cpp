/*
 * Every decode function here branches on the context's point buffer. With a buffer, the geometry
 * readers fill it and the index vector, and the returned shape has placed set; without one, the
 * measuring reader runs and the shape stays unplaced. A shape holds flags and counts only, so
 * shapeBox and dropShapeHeights must run before another object is decoded over the same buffer.
 * Stitched parts must come in order from part 0, because their running totals live in the context
 * between calls.
 */
#include "map/decode/ConsumerGeometry.h"

#include "base/text/String.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

// The sum is made in 64 bits, so two bounds near the 32-bit limits cannot overflow. Division
// truncates toward zero: -3 and 0 give -1, not -2.
std::int32_t mean(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
}

}  // namespace

bool objectText(const MapDrawParams& params, const DecodedObject& object, os::String& out) {
    // Cleared first, so that a lookup which finds nothing leaves an empty text and not the
    // caller's previous one.
    out.release();
    if (object.numberFlag) {
        // The small numbers are shared texts, made once.
        out = os::String::fromSmallUInt(static_cast<std::uint32_t>(object.nameIndex));
    } else if (object.nameIndex != -1 && params.data != nullptr) {
        if (MapNameSource* names = params.data->textSource()) names->readName(object.nameIndex, out, nullptr);
    }
    // A name that is in the table but empty counts as no text.
    return !out.isEmpty();
}

DecodedShape decodeThickSegmentShape(GeometryCall& call, bool heights) {
    DecodedShape shape;
    if (call.ctx.points == nullptr) {
        (void)thickSegmentAnchor(call.ctx, call.coders, call.bits, call.absolute, false);
        return shape;
    }
    // Slot 0: a segment is a whole object, so it starts at the head of the buffer.
    decodeThickSegment(call.ctx, call.coders, call.bits, call.absolute, heights, 0);
    shape = {true, false, heights, 4, 6};
    return shape;
}

DecodedShape decodeAreaShape(GeometryCall& call, bool heights) {
    DecodedShape shape;
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        os::Point3 anchor;
        measurePart(ctx, call.coders, call.bits, {1, call.absolute, false, 0, false}, anchor);
        return shape;
    }
    const u16 v = decodePart(ctx, call.coders, call.bits, {call.absolute, heights, FirstPoint::Anchored});
    // The triangulation follows the points in the stream and is read for exactly v vertices; four
    // points give 3 * 4 - 6 = 6 indices.
    const u32 indices = readTriangulation(ctx, call.coders, call.bits, v);
    shape = {true, false, heights, v, indices};
    return shape;
}

void decodeStitchedPart(GeometryCall& call, std::uint16_t rings, bool heights, DecodedShape& shape) {
    MapDecodeContext& ctx = call.ctx;
    // Part 0 restarts the totals even when the object is only passed over, so an object kept in
    // shape from an earlier call cannot show through.
    if (ctx.partIndex == 0) {
        ctx.vertexTotal = 0;
        ctx.indexTotal = 0;
        ctx.vertexBase = 0;
        shape = DecodedShape{};
        shape.heights = heights;
    }
    if (ctx.points == nullptr) {
        os::Point3 anchor;
        measurePart(ctx, call.coders, call.bits, {rings, call.absolute, false, 0, false}, anchor);
        return;
    }
    // Every triangle of a batch names three of its vertices and each vertex
    // brings at most three indices, so three per point of the buffer bound
    // the whole object; the vector keeps that room from object to object.
    const u32 room = 3u * ctx.capacity;
    // The vector only grows here; indices of earlier parts lie in it and must not be cut off.
    if (ctx.indices.size() < room && !ctx.indices.resizeNoInit(room)) throwTinsDataError();
    const u16 slot = ctx.vertexTotal;
    const u16 v = decodePart(ctx, call.coders, call.bits,
                             {call.absolute, heights, FirstPoint::Anchored, 0, slot, false});
    if (!ctx.edgeTable.resizeNoInit(v)) throwTinsDataError();
    // slot counts from the object's first vertex, while first is the number that this part's
    // triangles use for their vertex 0.
    const u16 first = static_cast<u16>(ctx.vertexBase + slot);
    u32 indexCount = ctx.indexTotal;
    indexCount += readTriangulation(call.coders, call.bits, v, first, ctx.indices.data() + indexCount,
                                    room - indexCount, ctx.edgeTable.data());
    // Kept in 32 bits so that a total above 65535 is seen by the check and does not wrap into a
    // small vertex number.
    u32 vertexCount = static_cast<u32>(first) + v;
    if (vertexCount > 0xFFFF) throwTinsDataError();
    if (rings > 1) {
        if (ctx.mergeRefinements) {
            u16 end = static_cast<u16>(vertexCount);
            appendRefinements(ctx, call.coders, call.bits, slot, v, first, static_cast<u16>(rings - 1),
                              heights, ctx.indices.data(), room, indexCount, end);
            vertexCount = end;
        } else {
            // Unmerged refinement records still have to be consumed, or the next part would be
            // read from the middle of them.
            skipRefinements(call.coders, call.bits, static_cast<u16>(rings - 1), true, &ctx);
        }
    }
    if (indexCount > 0xFFFF) throwTinsDataError();
    // These totals are where the next part begins: a square of 4 points with one appended point
    // leaves 5 vertices and 9 indices, so the next part starts at slot 5 and index 9.
    ctx.vertexTotal = static_cast<u16>(vertexCount - ctx.vertexBase);
    ctx.indexTotal = static_cast<u16>(indexCount);
    shape.placed = true;
    shape.count = ctx.vertexTotal;
    shape.indexCount = ctx.indexTotal;
}

DecodedShape decodeOutlineShape(GeometryCall& call, std::uint16_t rings) {
    DecodedShape shape;
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        os::Point3 anchor;
        measurePart(ctx, call.coders, call.bits, {rings, call.absolute, false, 0, true}, anchor);
        return shape;
    }
    // With refinements the box is not filled by decodePart but after the insertion, so that it
    // also covers the inserted points.
    const bool refined = rings > 1;
    u16 n = decodePart(ctx, call.coders, call.bits,
                       {call.absolute, false, FirstPoint::CellRelative, 0, 0, !refined});
    if (refined) {
        if (ctx.mergeRefinements)
            n = insertRefinements(ctx, call.coders, call.bits, 0, n, static_cast<u16>(rings - 1), false,
                                  false);
        else
            skipRefinements(call.coders, call.bits, static_cast<u16>(rings - 1), false, &ctx);
        fillObjectBox(ctx, 0, n, false);
    }
    shape = {true, true, false, n, 0};
    return shape;
}

ObjectBox shapeBox(const MapDecodeContext& ctx, const DecodedShape& shape) {
    ObjectBox box;
    if (!shape.placed) return box;
    const u32 stride = shape.heights ? 3 : 2;
    for (u32 i = 0; i < shape.count; ++i) {
        const std::int32_t* p = ctx.points + i * stride;
        if (shape.heights)
            extendBox3(box, {p[0], p[1], p[2]});
        else
            extendBox(box, {p[0], p[1]});
    }
    return box;
}

void dropShapeHeights(MapDecodeContext& ctx, DecodedShape& shape) {
    if (!shape.placed || !shape.heights) return;
    // Front to back works in place because the write position 2i never passes the read position
    // 3i: point 2 is read from 6 and 7 and written to 4 and 5.
    for (u32 i = 0; i < shape.count; ++i) {
        ctx.points[2 * i] = ctx.points[3 * i];
        ctx.points[2 * i + 1] = ctx.points[3 * i + 1];
    }
    // Clearing the flag makes a second call do nothing and lets shapeBox step by two values.
    shape.heights = false;
}

os::Point3 boxCenter(const ObjectBox& box) {
    return {mean(box.x0, box.x1), mean(box.y0, box.y1), mean(box.z0, box.z1)};
}

}  // namespace map
