// Scoped owners of what the group readers change while they read a cell:
// the cell and object records entered on the drawing tree's walk, the
// standalone cell of the locator and the extractor, the point buffer lent to
// the decoding context and the render context's style.  Each puts back what
// it changed when its scope ends, also when decoding throws, so that the
// walk's stacks stay balanced after damaged data.
#pragma once

#include <cstdint>

#include "map/formats/geometry/GroupGeometry.h"

namespace map {

class MapRenderContextSeam;
struct MapDrawParams;
class TinsDataBlock;
struct TinsInnerNode;
struct TinsNode;

// Enters child i of the group on top of the walk's path (a cell, kind 9) and
// makes it the context's current cell.
class CellGuard {
public:
    CellGuard(std::uint32_t index, TinsDataBlock& data, const MapDrawParams& params, MapDecodeContext& ctx);
    ~CellGuard();
    CellGuard(const CellGuard&) = delete;
    CellGuard& operator=(const CellGuard&) = delete;

    TinsInnerNode& cell() { return *cell_; }
    bool created() const { return created_; }

private:
    TinsDataBlock& data_;
    MapDecodeContext& ctx_;
    TinsInnerNode* cell_;
    bool created_ = false;
};

// Enters object i of the current cell; while the context is standalone the
// placeholder is the object's record and nothing is entered (created is
// then true).  The part positions of the context start at -1.
class ObjectGuard {
public:
    ObjectGuard(std::uint32_t index, TinsDataBlock* data, const MapDrawParams& params, MapDecodeContext& ctx,
                TinsNode& placeholder);
    ~ObjectGuard();
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;

    TinsNode& object() { return *object_; }
    bool created() const { return created_; }

private:
    TinsDataBlock* data_;
    MapDecodeContext& ctx_;
    TinsNode* object_;
    bool created_ = true;
};

// A cell read outside the section cache: the record is reset (kind 0, the
// style, no children or offsets, every box unknown) and the context marked
// standalone, so that no object box is filled.
class StandaloneCell {
public:
    StandaloneCell(TinsInnerNode& record, MapDecodeContext& ctx, std::uint16_t style);
    ~StandaloneCell();
    StandaloneCell(const StandaloneCell&) = delete;
    StandaloneCell& operator=(const StandaloneCell&) = delete;

private:
    MapDecodeContext& ctx_;
};

// Style selector 0, no children, no offsets, every box unknown.
void resetRecord(TinsInnerNode& record);

// Lends the decoding context a point buffer of capacity points.
class PointBufferScope {
public:
    PointBufferScope(MapDecodeContext& ctx, std::int32_t* points, std::uint16_t capacity);
    ~PointBufferScope();
    PointBufferScope(const PointBufferScope&) = delete;
    PointBufferScope& operator=(const PointBufferScope&) = delete;

private:
    MapDecodeContext& ctx_;
};

// Switches the render context to a style selector that has a kind and
// differs from the current one, and switches back at the end.
class StyleGuard {
public:
    explicit StyleGuard(MapRenderContextSeam* context) : context_(context) {}
    ~StyleGuard();
    StyleGuard(const StyleGuard&) = delete;
    StyleGuard& operator=(const StyleGuard&) = delete;

    void switchTo(std::uint16_t style);

private:
    MapRenderContextSeam* context_;
    std::uint16_t saved_ = 0;
    bool switched_ = false;
};

}  // namespace map
