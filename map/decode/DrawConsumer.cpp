/*
 * Decodes group objects into rows reserved by a row writer and hands the visible ones to the
 * drawing pass. For each object, probe looks for a finished row that fromRow can draw; otherwise
 * wants sets the keys, a geometry member fills a new row, and placeObject finds the box and
 * decides on the hand-off. Objects made of several parts keep their writer in mesh_ from one
 * refinedPart call to the next, and finish completes them. All of these methods share object_ and
 * key_, so one object must be finished before the next is probed.
 */
#include "map/decode/DrawConsumer.h"

#include <algorithm>
#include <cstring>

#include "map/decode/GroupSections.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"

namespace map {

namespace {

// Signed overflow is undefined in C++, so the sum is made unsigned and wraps for extreme
// coordinates.
std::int32_t wrappedAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Zero is tested after narrowing to 16 bits, so a caller always has a first point to write.
std::uint16_t readPointCount(const GeometryCall& call) {
    const auto n = static_cast<std::uint16_t>(readValue(call.coders.pointCount, call.bits));
    if (n == 0) throwTinsDataError();
    return n;
}

os::Rect rectOf(const ObjectBox& box) { return os::Rect(box.x0, box.y0, box.x1, box.y1); }

}  // namespace

// The pass keeps plain pointers, so the parameters, the cache and the deferred list must outlive
// the consumer.
DrawConsumer::DrawConsumer(MapDrawParams& params, const MapLineTraits& traits, DecodedObjectCache* cache,
                           os::Vector<std::uint32_t>* deferred) {
    pass_.params = &params;
    pass_.traits = traits;
    pass_.cache = cache;
    pass_.deferred = deferred;
}

DrawConsumer::DrawConsumer(GroupSectionReader& reader, MapDrawParams& params)
    : DrawConsumer(params, MapLineTraits{familyDefaultStyle(reader.codes().styleFamily), false},
                   reader.cache(), reader.deferred()) {}

bool DrawConsumer::isVisible(const ObjectBox& box) const { return !isBoxHidden(*pass_.params, box); }

bool DrawConsumer::probe(std::uint32_t key) {
    key_ = key;
    object_.meshKey = key & 0x7FFFFFFFu;
    // Without a cache every probe misses. On a hit, object_ carries the row's data, and fromRow
    // depends on its box and height.
    object_.row =
        pass_.cache != nullptr ? pass_.cache->findForDraw(key, object_) : DecodedObjectCache::kNoRow;
    return object_.row != DecodedObjectCache::kNoRow;
}

void DrawConsumer::fromRow(GeometryCall& call, std::uint32_t pos) {
    if (object_.row == DecodedObjectCache::kNoRow) return;
    const ObjectBox rowBox{object_.box.x0, object_.box.y0, 0, object_.box.x1, object_.box.y1, 0};
    SectionDrawState* cell = call.ctx.standalone ? nullptr : call.ctx.cell;
    // Only a box that is still unknown is filled from the row and tested for visibility here; with
    // a known box the row goes straight to the hand-off.
    if (cell != nullptr && pos < SectionDrawState::kMaxObjects && cell->boxes[pos].isUnknown()) {
        cell->boxes[pos] = rowBox;
        if (!isVisible(rowBox)) return;
    }
    // The height field doubles as a marker: this one value says that the row holds a line and not
    // a mesh.
    if (object_.height == DecodedObjectCache::kLineRowHeight)
        lineHandOff(pass_, object_, nullptr);
    else
        handOff(pass_, object_);
}

bool DrawConsumer::wants(const DecodedObject&, std::uint32_t cellOffset, std::uint32_t pos) {
    object_.meshKey = cellOffset + pos;
    key_ = DecodedObjectCache::groupObjectKey(cellOffset, pos, pass_.params->mergeRefinements);
    const MapRenderContextSeam* frame = pass_.params->ctx;
    // A flat-only object is refused only if the frame has a draw state without flag 0x2; with no
    // frame or no draw state it is accepted.
    return !(object_.flatOnly && frame != nullptr && frame->hasDrawState() &&
             (frame->drawStateFlags() & 0x2) == 0);
}

bool DrawConsumer::placeObject(MapDecodeContext& ctx, const os::Point* points, std::uint32_t count) {
    ObjectBox local;
    ObjectBox* box = &local;
    // A standalone cell or a position beyond the cell's box table has no box to share, so a local
    // one is used.
    if (!ctx.standalone && ctx.cell != nullptr && ctx.pos < SectionDrawState::kMaxObjects)
        box = &ctx.cell->boxes[ctx.pos];
    // A box that is already known, for example filled while the part was decoded, is kept and not
    // computed again.
    if (box->isUnknown())
        for (std::uint32_t i = 0; i < count; ++i) extendBox(*box, points[i]);
    object_.box = rectOf(*box);
    return isVisible(*box);
}

void DrawConsumer::skipPart(GeometryCall& call, std::uint16_t rings, bool outlineOnly) {
    MeasureRequest request;
    request.rings = rings;
    request.absolute = call.absolute;
    // Nothing is measured; the call only moves the reader past the part, and the anchor goes
    // unused.
    request.measure = false;
    request.outlineOnly = outlineOnly;
    os::Point3 anchor;
    measurePart(call.ctx, call.coders, call.bits, request, anchor);
}

void DrawConsumer::thickSegment(GeometryCall& call) {
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        thickSegmentAnchor(ctx, call.coders, call.bits, call.absolute, false);
        return;
    }
    MeshRowWriter writer(ctx, object_, pass_);
    // The row must be opened before decoding, because the decoder writes to the context's point
    // buffer and the points are afterwards taken from the writer.
    writer.begin(4, key_);
    std::uint16_t base = 0;
    std::uint16_t* out = writer.reserveIndices(6, base, 1);
    decodeThickSegment(ctx, call.coders, call.bits, call.absolute, false, 0);
    // The segment decoder leaves its six indices in the context's vector, so they are copied only
    // if the row has its own index space.
    if (writer.indicesInRow()) std::copy(ctx.indices.data(), ctx.indices.data() + 6, out);
    writer.addPart(4);
    writer.expose();
    if (placeObject(ctx, writer.points(), 4)) {
        handOff(pass_, object_);
        writer.commit = false;
    }
}

void DrawConsumer::area(GeometryCall& call) {
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        skipPart(call, 1, false);
        return;
    }
    // The count is read ahead of the part to size the row, and passed on in the request.
    const std::uint16_t n = readPointCount(call);
    // A part that takes over an edge of the previous part has two vertices more than it codes: 3
    // coded points give 5 vertices.
    const std::uint32_t v = n + (ctx.insertAt != -1 ? 2u : 0u);
    // Fewer than three vertices would make 3 * v - 6 wrap below zero, and more than 65535 do not
    // fit a 16-bit index.
    if (v < 3 || v > 0xFFFF) throwTinsDataError();
    MeshRowWriter writer(ctx, object_, pass_);
    writer.begin(v, key_);
    std::uint16_t base = 0;
    // Five vertices give 9 indices, which is three triangles.
    const std::uint32_t indexCount = 3 * v - 6;
    std::uint16_t* out = writer.reserveIndices(indexCount, base, 1);
    PartRequest request;
    request.absolute = call.absolute;
    request.count = n;
    decodePart(ctx, call.coders, call.bits, request);
    // Read straight into the reserved indices, numbered from base.
    readTriangulation(call.coders, call.bits, static_cast<std::uint16_t>(v), base, out, indexCount, nullptr);
    writer.addPart(static_cast<std::uint16_t>(v));
    writer.expose();
    if (placeObject(ctx, writer.points(), v)) {
        handOff(pass_, object_);
        writer.commit = false;
    }
}

void DrawConsumer::refinedPart(GeometryCall& call, std::uint16_t rings) {
    MapDecodeContext& ctx = call.ctx;
    // Parts are passed over only while no writer is open.
    if (ctx.points == nullptr && !mesh_) {
        skipPart(call, rings, false);
        return;
    }
    if (!mesh_ || ctx.partIndex == 0) {
        mesh_.reset();
        mesh_.emplace(ctx, object_, pass_);
        // The object's total is unknown until its last part, so the whole buffer is reserved and
        // finish gives back what is left.
        const std::uint32_t capacity = ctx.capacity;
        mesh_->begin(capacity, key_);
        // Only a raised object's row keeps triangles: it is drawn as one
        // ring-ordered mesh; every other object keeps its rings only.
        const bool keepsTriangles = object_.row != DecodedObjectCache::kNoRow && object_.height != 0;
        // 100 points leave room for 294 indices; below 3 points the subtraction would wrap, so the
        // room is 0.
        const std::uint32_t room = keepsTriangles && capacity >= 3 ? 3 * capacity - 6 : 0;
        std::uint16_t base = 0;
        meshIndices_ = mesh_->reserveIndices(room, base, capacity / 3 + 1);
        // Where the writer really put the indices decides the mode for all parts of this object.
        ringOrdered_ = mesh_->indicesInRow();
        meshIndexRoom_ = ringOrdered_ ? room : 0;
        if (!ringOrdered_) mesh_->dropIndices(room);
        indexTotal_ = 0;
        vertexTotal_ = 0;
        // Points fill the row from both ends: front_ grows upward, back_ moves down, and the gap
        // between them is free.
        front_ = 0;
        back_ = mesh_->reserved();
        ringIndexStart_ = 0;
        ringVertexStart_ = 0;
    }
    try {
        if (ringOrdered_)
            ringOrderedPart(call, rings);
        else
            ringOnlyPart(call, rings);
    } catch (...) {
        // The object's row outlives this call: take it out now.
        mesh_->abandon();
        mesh_.reset();
        throw;
    }
}

void DrawConsumer::ringOnlyPart(GeometryCall& call, std::uint16_t rings) {
    MapDecodeContext& ctx = call.ctx;
    PartRequest request;
    request.absolute = call.absolute;
    // Each part is decoded directly behind the points of the earlier ones.
    request.slot = vertexTotal_;
    // The box is left to finish, which sees all parts with their inserted points.
    request.fillBox = false;
    const std::uint16_t v = decodePart(ctx, call.coders, call.bits, request);
    // The triangles are not kept, but they have to be read past to reach the refinements.
    skipTriangulation(call.coders, call.bits, v);
    std::uint16_t total = v;
    if (rings > 1) {
        if (ctx.mergeRefinements)
            total = insertRefinements(ctx, call.coders, call.bits, vertexTotal_, v, rings - 1, false, true);
        else
            skipRefinements(call.coders, call.bits, rings - 1, true, &ctx);
    }
    vertexTotal_ += total;
    mesh_->addPart(total);
}

void DrawConsumer::ringOrderedPart(GeometryCall& call, std::uint16_t rings) {
    MapDecodeContext& ctx = call.ctx;
    RowWriter& writer = *mesh_;
    // Both edges are copied before the decoding calls receive the context, so the ring steps below
    // use the values this part came with.
    const std::int16_t insertAt = ctx.insertAt;
    const std::int16_t nextEdge = ctx.nextEdge;
    // The part is decoded in stream order into the map's own buffer, which
    // the row leaves free, and then laid into the row in ring order.
    ctx.points = writer.mapPoints();
    ctx.capacity = writer.mapCapacity();
    PartRequest request;
    request.absolute = call.absolute;
    request.fillBox = false;
    const std::uint16_t v = decodePart(ctx, call.coders, call.bits, request);
    std::uint32_t indexCount = readTriangulation(ctx, call.coders, call.bits, v, ctx.mergeRefinements);
    std::uint16_t total = v;
    // Emptied for each part; if refinements are skipped, the ring consists of the coarse vertices
    // alone.
    refinementEdges_.resizeNoInit(0);
    refinementCounts_.resizeNoInit(0);
    if (rings > 1 && ctx.mergeRefinements) {
        // The records' edges and counts, read ahead on a copy of the reader.
        os::BitReader ahead = call.bits;
        std::uint32_t added = 0;
        for (std::uint32_t r = 0; r + 1 < rings; ++r) {
            // A second copy peeks at the edge and count, while ahead skips the whole record.
            // call.bits stays at the first record, where appendRefinements starts.
            os::BitReader record = ahead;
            const auto edge = static_cast<std::uint16_t>(readValue(call.coders.refinementEdge, record));
            const auto count = static_cast<std::uint16_t>(readValue(call.coders.refinementCount, record));
            added += count;
            // Bounded before the chain is read: a code of no bits must not
            // spin through counts.
            if (v + added > MapDecodeContext::kMaxObjectPoints || !refinementEdges_.pushBack(edge) ||
                !refinementCounts_.pushBack(count))
                throwTinsDataError();
            skipRefinements(call.coders, ahead, 1, true);
        }
        // Each added point brings one more triangle: 6 indices and a chain of 2 points need 12.
        if (!ctx.indices.resizeNoInit(indexCount + 3 * added)) throwTinsDataError();
        appendRefinements(ctx, call.coders, call.bits, 0, v, 0, rings - 1, false, ctx.indices.data(),
                          ctx.indices.size(), indexCount, total);
    } else if (rings > 1) {
        skipRefinements(call.coders, call.bits, rings - 1, true, &ctx);
    }

    // Ring positions: each coarse vertex, then the chain that refines the
    // edge behind it (chains follow the coarse vertices in stream order).
    if (!ringPosition_.resizeNoInit(total)) throwTinsDataError();
    std::uint32_t* position = ringPosition_.data();
    std::uint32_t at = 0;
    // With 4 coarse vertices and a chain of 2 on edge 1, the decoded points 0, 1, 4, 5, 2, 3 get
    // positions 0 to 5.
    for (std::uint32_t i = 0; i < v; ++i) {
        position[i] = at++;
        // chain is the decoded number of a record's first point, found by adding up the counts of
        // the records before it.
        std::uint32_t chain = v;
        for (std::uint32_t r = 0; r < refinementEdges_.size(); ++r) {
            if (refinementEdges_[r] == i) {
                for (std::uint32_t j = 0; j < refinementCounts_[r]; ++j) position[chain + j] = at++;
                break;
            }
            chain += refinementCounts_[r];
        }
    }
    // A part that takes the previous part's edge starts at its S0 and ends
    // at its S1.
    if (insertAt != -1) {
        const std::uint32_t coded = v - 2u;
        // S0 is the vertex after insertAt, wrapping at the end: with 5 vertices, insertAt 1 gives
        // 2 and insertAt 4 gives 0.
        const std::uint32_t s0 = static_cast<std::uint32_t>(insertAt) == coded + 1 ? 0 : insertAt + 1u;
        const std::uint32_t first = position[s0];
        // Turns the ring so that S0 comes first. Adding total keeps the unsigned difference from
        // wrapping: with total 7 and first 3, position 3 becomes 0 and position 2 becomes 6.
        for (std::uint32_t i = 0; i < total; ++i) position[i] = (position[i] + total - first) % total;
    }
    // The ring up to the next part's edge stays in front; the rest moves
    // to the back, where the next part's ring is closed by it.
    const std::uint32_t split = nextEdge != -1 ? position[static_cast<std::uint32_t>(nextEdge)] + 1 : total;
    const std::uint32_t moved = total - split;
    // std::min keeps the subtraction from wrapping when moved exceeds back_; the second test then
    // rejects that case.
    if (front_ + split > back_ - std::min(back_, moved) || moved > back_) throwTinsDataError();
    const std::uint32_t movedAt = back_ - moved;
    // With front_ 0, back_ 100, split 3 and three moved points, position 2 goes to slot 2 and
    // position 4 to slot 98.
    auto place = [&](std::uint32_t p) { return p < split ? front_ + p : movedAt + (p - split); };
    const auto* decoded = reinterpret_cast<const os::Point*>(writer.mapPoints());
    os::Point* out = writer.points();
    for (std::uint32_t i = 0; i < total; ++i) out[place(position[i])] = decoded[i];
    if (indexTotal_ + indexCount > meshIndexRoom_) throwTinsDataError();
    for (std::uint32_t j = 0; j < indexCount; ++j) {
        const std::uint16_t index = ctx.indices[j];
        // Checked before the lookup, since position has only total entries.
        if (index >= total) throwTinsDataError();
        meshIndices_[indexTotal_ + j] = static_cast<std::uint16_t>(place(position[index]));
    }
    front_ += split;
    back_ = movedAt;
    vertexTotal_ += total;
    indexTotal_ += indexCount;
    // The context is turned back from the map's buffer to the row, as it was before this part.
    ctx.points = reinterpret_cast<std::int32_t*>(writer.points());
    ctx.capacity = static_cast<std::uint16_t>(writer.reserved());
    // Without a next edge no later part continues this ring, so its two halves are joined now.
    if (nextEdge == -1) closeRing();
}

void DrawConsumer::closeRing() {
    RowWriter& writer = *mesh_;
    const std::uint32_t end = writer.reserved();
    os::Point* points = writer.points();
    const std::uint32_t moved = end - back_;
    // The two ranges may overlap when the gap is small, which memmove allows.
    std::memmove(points + front_, points + back_, moved * sizeof(os::Point));
    // Taken before front_ changes. With front_ 3, back_ 97 and a row of 100, slots 97 to 99 move
    // to 3 to 5, and index 98 becomes 4.
    const std::uint32_t lower = back_ - front_;
    // Starts at this ring's first index; earlier rings are already joined and their numbers must
    // stay.
    for (std::uint32_t j = ringIndexStart_; j < indexTotal_; ++j)
        if (meshIndices_[j] >= back_) meshIndices_[j] = static_cast<std::uint16_t>(meshIndices_[j] - lower);
    front_ += moved;
    back_ = end;
    // Counts the points of this ring alone, not those of the rings before it.
    writer.addPart(static_cast<std::uint16_t>(front_ - ringVertexStart_));
    ringVertexStart_ = front_;
    ringIndexStart_ = indexTotal_;
}

std::uint16_t DrawConsumer::readOutlinePoints(GeometryCall& call, os::Point* out, std::uint16_t n) {
    MapDecodeContext& ctx = call.ctx;
    // Counted over the whole object, and both limits are tested before the first point is written.
    ctx.pointsRead += n;
    if (n > ctx.capacity || ctx.pointsRead > MapDecodeContext::kMaxObjectPoints) throwTinsDataError();
    os::Point v;
    os::Point p;
    if (call.absolute) {
        readPoint2(call.coders.firstAbsolute, call.bits, v);
        p = {wrappedAdd(ctx.baseX, shiftCoordinate(v.x, ctx.shift)),
             wrappedAdd(ctx.baseY, shiftCoordinate(v.y, ctx.shift))};
        // An absolute start becomes the cell's running point, from which relative starts are
        // measured; a relative start reads that point but leaves it unchanged.
        if (ctx.cell != nullptr) ctx.cell->setRunningPoint({p.x, p.y, 0});
    } else {
        readPoint2(call.coders.firstRelative, call.bits, v);
        const os::Point3 running = ctx.cell != nullptr ? ctx.cell->runningPoint() : os::Point3{};
        p = {wrappedAdd(running.x, shiftCoordinate(v.x, ctx.shift)),
             wrappedAdd(running.y, shiftCoordinate(v.y, ctx.shift))};
    }
    out[0] = p;
    // Each delta is added to the point before it: from 10, shifted deltas of 5 and -2 give 15 and
    // 13.
    for (std::uint32_t i = 1; i < n; ++i) {
        readPoint2(call.coders.delta, call.bits, v);
        p = {wrappedAdd(p.x, shiftCoordinate(v.x, ctx.shift)),
             wrappedAdd(p.y, shiftCoordinate(v.y, ctx.shift))};
        out[i] = p;
    }
    return n;
}

bool DrawConsumer::decodePointRun(GeometryCall& call) {
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        skipPart(call, 1, true);
        return false;
    }
    const std::uint16_t n = readPointCount(call);
    OutlineRowWriter writer(ctx, object_, pass_);
    writer.begin(n, key_);
    readOutlinePoints(call, writer.points(), n);
    writer.expose();
    // An object that is out of view returns here, without a hand-off and with commit unchanged.
    if (!placeObject(ctx, writer.points(), n)) return false;
    lineHandOff(pass_, object_, &writer.roadRun());
    writer.commit = false;
    return true;
}

bool DrawConsumer::outline(GeometryCall& call, std::uint16_t rings) {
    if (rings <= 1) return decodePointRun(call);
    MapDecodeContext& ctx = call.ctx;
    if (ctx.points == nullptr) {
        skipPart(call, rings, true);
        return false;
    }
    const std::uint16_t n = readPointCount(call);
    const bool merge = ctx.mergeRefinements;
    // The number of inserted points is not known yet, so merging reserves the full capacity;
    // otherwise the coded points are enough.
    const std::uint32_t reserve = merge ? ctx.capacity : n;
    if (n > reserve) throwTinsDataError();
    OutlineRowWriter writer(ctx, object_, pass_);
    writer.begin(reserve, key_);
    readOutlinePoints(call, writer.points(), n);
    std::uint16_t total = n;
    if (merge) {
        total = insertRefinements(ctx, call.coders, call.bits, 0, n, rings - 1, false, false);
        // Gives back the unused end: of 100 reserved points with 12 in use, 88 are dropped.
        writer.dropPoints(reserve - total);
    } else {
        skipRefinements(call.coders, call.bits, rings - 1, false, &ctx);
    }
    writer.expose();
    if (!placeObject(ctx, writer.points(), total)) return false;
    lineHandOff(pass_, object_, &writer.roadRun());
    writer.commit = false;
    return true;
}

void DrawConsumer::finish(GeometryCall& call, std::uint32_t, std::uint32_t) {
    if (mesh_) {
        RowWriter& writer = *mesh_;
        if (ringOrdered_) {
            // Closes a ring that is still open because its last part named a next edge but no
            // further part came.
            if (front_ != ringVertexStart_ || back_ != writer.reserved()) closeRing();
            writer.dropIndices(meshIndexRoom_ - indexTotal_);
        }
        // In ring order all points now lie below front_; otherwise the parts were simply counted
        // one after another.
        const std::uint32_t count = ringOrdered_ ? front_ : vertexTotal_;
        writer.dropPoints(writer.reserved() - count);
        writer.expose();
        // The box is made from the finished points of all parts, so visibility is decided once for
        // the whole object.
        if (placeObject(call.ctx, writer.points(), count)) {
            handOff(pass_, object_);
            writer.commit = false;
        }
        mesh_.reset();
    }
    // The next object is probed afresh.
    object_.row = DecodedObjectCache::kNoRow;
}

}  // namespace map
