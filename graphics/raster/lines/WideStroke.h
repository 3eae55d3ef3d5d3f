// Wide antialiased strokes of 24.8 polylines.
//
// A stroke is built as closed polygons in the painter's rasterizer: one
// quadrilateral a segment, a join polygon at each vertex between two drawn
// segments and, when asked for, a cap at each open end; the whole stroke is
// then drawn in one pass over its rows.  The rows combine polygons by parity,
// so the pieces are made not to overlap: where the inner edges of two
// segments cross within both, the segments are cut back to the crossing and
// the join fills the outer side only.
//
// Segments much shorter than the width are merged into their neighbours, so
// that a dense polyline does not turn into a heap of cancelling joins.
// Segments far outside the clip are dropped whole; the rasterizer clips what
// is left.  Coordinates of any size are accepted: sums that leave the 32-bit
// range wrap, which can only misplace pieces that lie far outside anyway.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Painter;

// Receives the closed polygons of a stroke.
class StrokePieceSink {
public:
    virtual void addPiece(const Point* points, std::int32_t count) = 0;

protected:
    ~StrokePieceSink() = default;
};

// Widths as the stroke sees them: the clamped width, the caps switch and the
// rectangle outside of which segments are dropped.
struct StrokeSetup {
    std::int32_t width;  // 24.8, at least 257
    bool caps;           // caps at points[0] and points[count - 1]
    Rect cull;
};

// The clip grown by three pixels and the width on every side, held within
// the 32-bit range.
Rect strokeCullRect(const Rect& clipFixed, std::int32_t width);

// The five points of the cap at the end c of a segment whose normal is n:
// half an octagon beyond c between c - h and c + h (h = n halved away from
// zero), pointing back along the segment for a start cap and forward for an
// end cap.
void strokeCapPolygon(const Point& c, const Point& n, bool isStart, Point out[5]);

// The cap into the painter's rasterizer; nothing without one.
void addStrokeCap(Painter& p, const Point& c, const Point& n, bool isStart);

// The pieces of a wide stroke (segment quads, joins, caps) in drawing order.
// A closed polyline starts with its closing segment.
void buildStrokePieces(const Point* points, std::uint32_t count, bool closed, const StrokeSetup& setup,
                       StrokePieceSink& sink);

// The stroke in Painter::penColor, clipped by the painter.  Widths of one
// pixel (256) or less draw the thin antialiased polyline.  Modes 0 and 2
// plain, mode 1 once (mask2 cleared first, pixels drawn where mask1 is
// clear); other modes draw nothing and leave the rasterizer empty.
void strokePolylineAA(Painter& p, const Point* points, std::uint32_t count, std::int32_t width, bool closed);

}  // namespace graphics
