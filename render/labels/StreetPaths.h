// Integer helpers on the polylines a street name is written along: in tile
// pixels with a height riding along (PathPoint) while the name is fitted,
// and in 16.16 screen points while it is drawn.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/labels/PathCorners.h"

namespace render {

// The run length a name of the given pixel width needs: its width and a
// tenth more, but at least two cells more, so that it never touches its
// neighbours along the street.
std::int32_t streetTextRoom(std::int32_t width, std::int32_t cellWidth);

// from + (to - from) d / len in 64 bits, through a 16.16 fraction of the
// way; len 0 gives from.  The height is interpolated the same way.
os::Point pointAlong(const os::Point& from, const os::Point& to, std::int32_t d, std::int32_t len);
PathPoint pointAlong(const PathPoint& from, const PathPoint& to, std::int32_t d, std::int32_t len);

// Cuts the first `skip` length off the polyline and keeps the next `keep`
// length; lengths are rounded integer distances.  A path shorter than skip
// is left with its last point only; one shorter than skip + keep keeps the
// rest to its end.
void trimPath(os::Vector<os::Point>& points, std::int32_t skip, std::int32_t keep);
void trimPath(Path& points, std::int32_t skip, std::int32_t keep);

// Sum of the rounded segment lengths in x and y.
std::int32_t pathLength(const Path& points);

// Whether text written from the first point to the last stands upright on
// the screen (y down): a segment steeper than 16:1 reads forward when it
// points down, any other when it points right; when the segments disagree
// the longer total wins, a tie reading backward.  Fewer than two points, or
// no segment of any length, read forward.
bool pathReadsForward(const os::Point* points, std::int32_t count);

// Where the glyphs continue after the ones that fitted along the segment
// from start ended at `end`, the path going on to `next` (16.16 screen
// points): at end itself, unless the path turns left there by more than 30
// square pixels, when the start moves 2 pixels along the next segment so
// that the glyphs do not crowd on the inner side of the turn.
os::Point nextGlyphStart(const os::Point& start, const os::Point& end, const os::Point& next);

// Hands a text of glyphCount glyphs along a polyline of 16.16 screen points
// to a drawer of one segment: drawSegment(start, end, firstGlyph, glyphs
// left, mayOverrun, glyphEnd) draws what fits from firstGlyph on between
// start and end (all that is left when mayOverrun, on the last segment),
// answers the number drawn and sets glyphEnd where the last one ended.  The
// next segment starts where the glyphs ended (see nextGlyphStart); a
// segment that took no glyph is passed over from the same start.
template <class DrawSegment>
void drawGlyphsAlongPath(const os::Point* points, std::int32_t count, std::int32_t glyphCount,
                         DrawSegment&& drawSegment) {
    if (points == nullptr || count < 2 || glyphCount <= 0) return;
    os::Point start = points[0];
    std::int32_t drawn = 0;
    for (std::int32_t k = 1; k < count && drawn < glyphCount; ++k) {
        const bool last = k + 1 == count;
        os::Point end = points[k];
        const std::int32_t n = drawSegment(start, points[k], drawn, glyphCount - drawn, last, end);
        if (last) return;
        if (n > 0) {
            start = nextGlyphStart(start, end, points[k + 1]);
            drawn += n;
        }
    }
}

}  // namespace render
