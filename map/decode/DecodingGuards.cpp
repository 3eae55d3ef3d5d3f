/*
 * Each guard pairs a change to the walk, the decoding context or the render style with its undoing
 * in the destructor. An object is entered on top of its cell, so guards must end in reverse order,
 * as nested scopes do. The context fields are not saved but set back to fixed values, so guards of
 * one kind must not be nested on the same context; StyleGuard alone remembers what it replaced.
 */
#include "map/decode/DecodingGuards.h"

#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

CellGuard::CellGuard(std::uint32_t index, TinsDataBlock& data, const MapDrawParams& params,
                     MapDecodeContext& ctx)
    : data_(data), ctx_(ctx) {
    TinsNode* node =
        data.enterChild(index, params.levelIndex, params.shift, false, params.alternateTree != 0, created_);
    // Only a group's references are cells; anything else entered here is
    // not a cell of this group.
    if (node->kind != 9) {
        // The destructor does not run when the constructor throws, so the entered node has to be
        // left here.
        data.leave(node->isInner());
        throwTinsDataError();
    }
    cell_ = static_cast<TinsInnerNode*>(node);
    ctx.cell = cell_;
}

CellGuard::~CellGuard() {
    ctx_.cell = nullptr;
    data_.leave(true);
}

ObjectGuard::ObjectGuard(std::uint32_t index, TinsDataBlock* data, const MapDrawParams& params,
                         MapDecodeContext& ctx, TinsNode& placeholder)
    : data_(ctx.standalone ? nullptr : data), ctx_(ctx), object_(&placeholder) {
    // data_ is null while standalone, and the destructor uses the same test, so a node is left
    // only if it was entered.
    if (data_ != nullptr) {
        object_ = data_->enterChild(index, params.levelIndex, params.shift, false, params.alternateTree != 0,
                                    created_);
    } else if (!ctx.standalone) {
        throwTinsDataError();
    }
    ctx.object = object_;
    ctx.insertAt = ctx.nextEdge = -1;
}

ObjectGuard::~ObjectGuard() {
    if (data_ != nullptr) data_->leave(object_->isInner());
    ctx_.object = nullptr;
    ctx_.insertAt = ctx_.nextEdge = -1;
}

void resetRecord(TinsInnerNode& record) {
    record.style = 0;
    record.childCount = 0;
    record.children.fill(nullptr);
    record.positions.fill(0);
    record.boxes.fill(kEmptyTinsBox);
    record.extra.fill(0);
    record.referenceCount = 0;
    record.styleBits = 0;
}

StandaloneCell::StandaloneCell(TinsInnerNode& record, MapDecodeContext& ctx, std::uint16_t style)
    : ctx_(ctx) {
    resetRecord(record);
    // resetRecord does not touch the kind, so it is set here.
    record.kind = 0;
    record.style = style;
    ctx.standalone = true;
    ctx.cell = &record;
}

StandaloneCell::~StandaloneCell() {
    ctx_.cell = nullptr;
    ctx_.standalone = false;
}

PointBufferScope::PointBufferScope(MapDecodeContext& ctx, std::int32_t* points, std::uint16_t capacity)
    : ctx_(ctx) {
    ctx.points = points;
    // A null buffer always goes with capacity 0.
    ctx.capacity = points != nullptr ? capacity : 0;
}

PointBufferScope::~PointBufferScope() {
    ctx_.points = nullptr;
    ctx_.capacity = 0;
}

StyleGuard::~StyleGuard() {
    if (switched_) context_->setStyleVariant(saved_);
}

void StyleGuard::switchTo(std::uint16_t style) {
    if (context_ == nullptr || (style & 3u) == 0) return;
    const std::uint16_t current = context_->styleVariant();
    if (current == style) return;
    // Only the first switch saves the style: going from 1 to 2 and then to 3 still returns to 1.
    if (!switched_) {
        saved_ = current;
        switched_ = true;
    }
    context_->setStyleVariant(style);
}

}  // namespace map
