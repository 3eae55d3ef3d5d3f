// The wide pen of whole-pixel polylines: the walk that decides, stretch by
// stretch, which piece to draw (thin line, pen segment, cap, join polygon,
// corner pixel) and where it begins and ends, and the geometry of caps and
// joins.  The walk draws nothing itself: it hands its pieces to a
// WidePenPieces, which the painter implements per pixel format, so the
// geometry can be followed piece by piece.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Painter;

namespace widepen {

// Widths beyond this are stroked as this wide: it keeps the join arithmetic
// (squares of widths and of pen-vector differences) inside 32 bits and the
// stamp of one segment to a size that can be walked.
constexpr std::int32_t kMaxWidth = 1024;

// What one stroke call works with, derived from the width, the border and the
// painter's state.
struct StrokeSetup {
    std::int32_t width = 1;  // w': at least 1, at most kMaxWidth
    std::int32_t inner = 0;  // wi: the pen vector's length
    std::int32_t border = 0;
    bool antialias = false;
    bool capsOn = false;
    bool joinsOn = false;
    bool outlineFlag = false;  // one-sided pen
    Rect bounds{0, 0, 0, 0};   // the stroke rectangle: the raster clip grown by the margin
    std::int32_t reach = 0;    // directions within this on both axes are short
};

// The setup of a stroke of width w and border width bw on the painter.
StrokeSetup makeSetup(const Painter& p, std::int32_t w, std::int32_t bw, bool closed);

// The pieces a stroke is made of, in the order the walk asks for them.
class Pieces {
public:
    virtual ~Pieces() = default;
    virtual void thinLine(const Point& from, const Point& to) = 0;
    virtual void segment(const Point& from, const Point& to, const Point& pen) = 0;
    virtual void cap(const Point& at, const Point& pen, bool isStart) = 0;
    virtual void join(const Point* points, std::int32_t count, bool side, bool replacesOverlap) = 0;
    virtual void corner(const Point& at, const Point& vector, bool side) = 0;
};

// Walks the polyline and calls the pieces (nothing for n = 0).
void stroke(const StrokeSetup& s, const Point* points, std::uint32_t n, bool closed, Pieces& pieces);

// --- Geometry shared by the walk and the caps --------------------------------
// The low and high halves of a pen vector component: a pen drawn through c
// has its edges at c + low(N) and c + high(N), high - low = N.
std::int32_t lowHalf(std::int32_t n);
std::int32_t highHalf(std::int32_t n);
// a / b rounded as the quarter of caps and the bisector want it (b > 0).
std::int32_t roundedQuotient(std::int64_t a, std::int64_t b);
// Without antialiasing an axis-aligned pen vector is one pixel shorter.
Point shortenAxis(const Point& n, bool antialias);

// A cap's shape: either a trapezoid of four points, or, for a pen within
// two pixels on both axes, a dot drawn one pixel beyond the end point with
// the axis vector dot.
struct CapShape {
    bool isDot = false;
    Point dot{0, 0};
    Point polygon[4];
};
CapShape capShape(const Point& at, std::int32_t nx, std::int32_t ny, bool isStart, bool antialias);

}  // namespace widepen

}  // namespace graphics
