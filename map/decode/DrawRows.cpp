/*
 * Decides where a decoded object's points, indices and part lengths are written, trims that space
 * to what was used, and passes the finished object on to be filled or drawn as a line. A writer's
 * begin picks the point storage, reserveIndices lays out the index space, the drop methods and
 * addPart adjust it during decoding, and expose publishes the result in the object. While a writer
 * is open, the context's point buffer may be redirected to that storage; close puts the map's own
 * buffer back. The cache is trimmed through its last row, so the row being written must stay the
 * last one until close.
 */
#include "map/decode/DrawRows.h"

#include <algorithm>
#include <cstring>

#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"

namespace map {

namespace {

constexpr std::int32_t kAreaStage = 2;
constexpr std::int32_t kLineStage = 1;
// The draw state's option that fills raised areas with the others.
constexpr std::uint32_t kFillRaisedAreas = 0x2;

MapRenderContextSeam* frameOf(const DrawPass& pass) {
    return pass.params != nullptr ? pass.params->ctx : nullptr;
}

}  // namespace

// The map's buffer and capacity are saved before target can redirect the context. The exception
// count taken here lets the destructor tell a failure during decoding from an exception already in
// flight: built at 0 and destroyed during unwinding at 1, the test 1 <= 0 fails and the row is
// dropped.
RowWriter::RowWriter(MapDecodeContext& ctx, DecodedObject& object, DrawPass& pass)
    : ctx_(ctx),
      object_(object),
      pass_(pass),
      frame_(frameOf(pass)),
      mapPoints_(ctx.points),
      mapCapacity_(ctx.capacity),
      exceptions_(std::uncaught_exceptions()) {}

void RowWriter::target(os::Point* points, std::uint32_t count) {
    points_ = points;
    object_.points = points;
    // The context's capacity has 16 bits, hence the clamp. When points is null or the map's own
    // buffer, count is ignored and the saved capacity applies again.
    if (points != nullptr && reinterpret_cast<std::int32_t*>(points) != mapPoints_) {
        ctx_.points = reinterpret_cast<std::int32_t*>(points);
        ctx_.capacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
    } else {
        ctx_.points = mapPoints_;
        ctx_.capacity = mapCapacity_;
    }
}

void MeshRowWriter::begin(std::uint32_t count, std::uint32_t key) {
    if (count > 0xFFFF) throwTinsDataError();
    reserved_ = count;
    // insertForDraw is handed the object, so the count has to be in it before the call; afterwards
    // object_.points is read as the row's storage.
    object_.pointCount = count;
    object_.row = DecodedObjectCache::kNoRow;
    // The slot behind the points keeps the label anchor.
    if (pass_.cache != nullptr) object_.row = pass_.cache->insertForDraw(key, object_, true);
    if (object_.row != DecodedObjectCache::kNoRow)
        target(object_.points, count);
    else
        target(reinterpret_cast<os::Point*>(mapPoints_), mapCapacity_);
}

void OutlineRowWriter::begin(std::uint32_t count, std::uint32_t key) {
    if (count > 0xFFFF) throwTinsDataError();
    reserved_ = count;
    object_.height = DecodedObjectCache::kLineRowHeight;
    object_.pointCount = count;
    object_.row = DecodedObjectCache::kNoRow;
    if (pass_.cache != nullptr) object_.row = pass_.cache->insertForDraw(key, object_, false);
    if (object_.row != DecodedObjectCache::kNoRow) {
        target(object_.points, count);
        return;
    }
    // Without a row, the map's buffer would be overwritten by later objects, while the road queue
    // may need the points longer, so a road gets its own run in the frame's pool. An empty line, a
    // negative index or a null run falls through to the map's buffer.
    if (isRoadLine(object_.typeCode) && frame_ != nullptr && count != 0) {
        const std::int32_t first = frame_->allocateRoadPoints(count);
        os::Point* run = first < 0 ? nullptr : frame_->roadPoints(first);
        if (run != nullptr) {
            roadRun_ = RoadRun{first, count};
            target(run, count);
            return;
        }
    }
    target(reinterpret_cast<os::Point*>(mapPoints_), mapCapacity_);
}

// A row's block holds 16-bit entries: for a raised object the index count, the indices, the part
// lengths and a closing 0; for a flat one just the lengths and the 0. With 6 indices and 1 part, a
// raised block takes 7 + 2 = 9 entries, or 18 bytes, and a flat one 2 entries, or 4 bytes.
std::uint16_t* RowWriter::reserveIndices(std::uint32_t a, std::uint16_t& base, std::uint32_t parts) {
    base = 0;
    partRoom_ = parts + 1;
    partsUsed_ = 0;
    indexCount_ = a;
    raised_ = false;
    block_ = nullptr;
    if (object_.row != DecodedObjectCache::kNoRow && pass_.cache != nullptr) {
        const bool raised = object_.height != 0;
        // The sum is made in 64 bits so that a large index count cannot wrap past the size test,
        // which admits at most 32767 entries.
        const std::uint64_t entries = (raised ? a + 1ull : 0ull) + parts + 1ull;
        block_ = entries * 2 <= 0xFFFF
                     ? pass_.cache->allocBlock(object_.row, static_cast<std::uint32_t>(entries * 2))
                     : nullptr;
        if (block_ == nullptr) {
            // Nothing is decoded yet: the row goes, the object is drawn
            // uncached and flat.
            pass_.cache->dropLastRow();
            object_.row = DecodedObjectCache::kNoRow;
            object_.height = 0;
            // The point target still lies in the row just dropped, so it moves to the map's buffer
            // before decoding starts.
            target(reinterpret_cast<os::Point*>(mapPoints_), mapCapacity_);
        } else {
            raised_ = raised;
            if (raised) {
                block_[0] = static_cast<std::uint16_t>(a);
                partList_ = block_ + 1 + a;
            } else {
                partList_ = block_;
            }
        }
    }
    if (block_ == nullptr) {
        if (!pass_.parts.resizeNoInit(partRoom_)) throwTinsDataError();
        partList_ = pass_.parts.data();
    }
    // The list is terminated from the start, so it can be read even when no part is added.
    partList_[0] = 0;
    if (raised_) return block_ + 1;
    if (!ctx_.indices.resizeNoInit(a)) throwTinsDataError();
    return ctx_.indices.data();
}

std::uint16_t* RowWriter::indices() const {
    return raised_ ? block_ + 1 : const_cast<std::uint16_t*>(ctx_.indices.data());
}

// In a raised row the part list lies right behind the indices, so it slides down with its
// terminator. Dropping 2 of 6 indices sets the count entry to 4 and moves the list from block_ + 7
// to block_ + 5. The two ranges can overlap, which is why memmove is used.
void RowWriter::dropIndices(std::uint32_t a) {
    a = std::min(a, indexCount_);
    indexCount_ -= a;
    if (!raised_) return;
    block_[0] = static_cast<std::uint16_t>(indexCount_);
    std::uint16_t* moved = partList_ - a;
    std::memmove(moved, partList_, (partsUsed_ + 1) * sizeof(std::uint16_t));
    partList_ = moved;
    partRoom_ += a;
}

// The object, the cache row and the road run each hold the point count and are cut together.
// Clamping a to reserved_ keeps the subtraction from wrapping.
void RowWriter::dropPoints(std::uint32_t a) {
    a = std::min(a, reserved_);
    if (a == 0) return;
    reserved_ -= a;
    object_.pointCount = reserved_;
    if (object_.row != DecodedObjectCache::kNoRow && pass_.cache != nullptr) pass_.cache->shrinkLastRow(a);
    if (roadRun_.first >= 0 && frame_ != nullptr) {
        frame_->shrinkRoadPoints(roadRun_.first, roadRun_.count, roadRun_.count - a);
        roadRun_.count -= a;
    }
}

void RowWriter::addPart(std::uint16_t vertices) {
    // One entry stays free for the closing 0: with room for 2 parts partRoom_ is 3, and a third
    // call throws.
    if (partList_ == nullptr || partsUsed_ + 1 >= partRoom_) throwTinsDataError();
    partList_[partsUsed_++] = vertices;
    partList_[partsUsed_] = 0;
}

// Call it after the last dropIndices, which moves partList_. The vertex list begins at the count
// entry, not at the first index.
void RowWriter::expose() {
    object_.points = points_;
    object_.pointCount = reserved_;
    object_.partList = partList_;
    object_.vertexList = raised_ ? block_ : nullptr;
}

void RowWriter::close(bool keep) {
    // An explicit end or abandon is followed by the destructor's call, which must not touch the
    // row again.
    if (ended_) return;
    ended_ = true;
    if (object_.row != DecodedObjectCache::kNoRow && pass_.cache != nullptr) {
        if (!keep) {
            pass_.cache->dropLastRow();
            object_.row = DecodedObjectCache::kNoRow;
        } else {
            if (block_ != nullptr) {
                const std::uint32_t entries = (raised_ ? indexCount_ + 1 : 0) + partsUsed_ + 1;
                pass_.cache->shrinkBlock(object_.row, entries * 2);
            }
            // Also a row nobody drew: a later frame tests its rectangle.
            pass_.cache->updateRowForDraw(object_.row, object_);
        }
    }
    // A run whose first is still zero or more belongs to this writer and is cut to no points.
    if (roadRun_.first >= 0 && frame_ != nullptr) frame_->shrinkRoadPoints(roadRun_.first, roadRun_.count, 0);
    roadRun_ = RoadRun{};
    ctx_.points = mapPoints_;
    ctx_.capacity = mapCapacity_;
}

void handOff(DrawPass& pass, const DecodedObject& object) {
    MapRenderContextSeam* frame = frameOf(pass);
    if (frame == nullptr || frame->stage() != kAreaStage) return;
    // Deferring stores nothing but the row number, so a raised object without a row is filled at
    // once.
    if (object.height != 0 && object.row != DecodedObjectCache::kNoRow && frame->hasDrawState() &&
        (frame->drawStateFlags() & kFillRaisedAreas) == 0) {
        if (pass.deferred != nullptr) pass.deferred->pushBack(static_cast<std::uint32_t>(object.row));
        return;
    }
    if (object.pointCount == 0 || !frame->isRectVisibleWithMargin(object.box, pass.params->minimumSize))
        return;
    const std::uint16_t* indices = object.vertexList != nullptr ? object.vertexList + 1 : nullptr;
    const std::uint32_t indexCount = object.vertexList != nullptr ? object.vertexList[0] : 0;
    // A row without a part list is one ring.
    const std::uint16_t oneRing[2] = {static_cast<std::uint16_t>(object.pointCount), 0};
    frame->fillMesh(object.typeCode, object.points, object.pointCount, indices, indexCount,
                    object.partList != nullptr ? object.partList : oneRing);
}

void lineHandOff(DrawPass& pass, const DecodedObject& object, RoadRun* run) {
    MapRenderContextSeam* frame = frameOf(pass);
    if (frame == nullptr || frame->stage() != kLineStage) return;
    if (frame->isTypeHidden(object.typeCode, object.zRow)) return;
    // Dereferencing params needs no test here: frameOf returns a frame only when params is set.
    RoadLines::drawLine(*pass.params, pass.traits, object.points, object.pointCount, object.typeCode,
                        object.zRow, object.oneWay, object.meshKey, run);
}

}  // namespace map
