// The per-row edge lists of whole-pixel polygons and the records their row
// passes share.  Every integer point of a polygon's outline is walked; each
// row keeps where the outline entered and left it and in which vertical
// direction, and one walk over the rows turns those passages into spans.
//
// Kept free of heavy includes: the painter holds the lists as a member.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Painter;
class Surface;
struct CoverageMask;

// One passage of the outline through one row.  A crossing goes through the
// row (enterDir equal to leaveDir); a touch comes and goes back.
struct EdgeCrossing {
    std::int16_t enterX;
    std::int16_t leaveX;
    std::uint8_t enterDir;
    std::uint8_t leaveDir;
    // Number of the crossing among the row's crossings in outline order; 0
    // for a touch.
    std::uint16_t crossingIndex;
};

// The passages of one row.  Four live inline, which covers convex shapes and
// most map polygons; the fifth moves them to a heap array of 8 that doubles
// when full.  An all-zero record is an empty list.
struct ScanEdgeList {
    static constexpr std::uint16_t kInline = 4;
    // A row takes no more passages than its count can hold.
    static constexpr std::uint16_t kMaxCount = 0xFFFF;

    struct Spilled {
        EdgeCrossing* entries;  // null once a row walk has released them
        std::uint32_t capacity;
    };
    union {
        EdgeCrossing inlined[kInline];
        Spilled heap;
    };
    std::uint16_t count;          // complete entries
    std::uint16_t crossingCount;  // crossings numbered so far in this row
    // Set from the move to the heap on, also while the fifth passage is
    // still open (the count then still reads 4), and kept after the row walk
    // released the array: the inline words never hold entries again.
    std::uint8_t onHeap;

    // The entries, or null when the spilled array was already released.
    EdgeCrossing* entries() { return onHeap ? heap.entries : inlined; }
};

// Called once per polygon edge, in outline order, with pointers into the
// caller's points.  It feeds every integer point of the edge, both ends
// included, to the painter's addEdgePoint, no two consecutive points more
// than one row apart; it may draw while it walks.  The result is ignored.
using EdgeCallback = int (*)(Painter* painter, const Point* from, const Point* to, void* user);

// User data of the edge callbacks: the painter to feed and, for the callbacks
// that draw a band along the outline, the native fill colour.
struct EdgeWalkData {
    Painter* painter;
    std::uint32_t color;
};

// What a row pass fills: the surface, the fill area (the painter's clip), the
// native colour and, for the masked passes, the two coverage masks.
struct SpanTarget {
    Surface* target;
    const Rect* area;
    std::uint32_t color;
    CoverageMask* mask1;
    CoverageMask* mask2;
};

// The row passes a polygon fill by drawing mode can end in.
enum class SpanPass : std::int32_t {
    Solid,      // the colour everywhere
    Marking,    // the colour everywhere; mask1 set, mask2 where mask1 was clear
    Unmasking,  // the colour everywhere; mask1 cleared
    UnderMask,  // the colour where mask1 is clear; no mask changes
};

// Order of a row's entries before its walk: disjoint intervals by their right
// ends, overlapping ones with enterDir 0 first.
int compareCrossings(const EdgeCrossing* p, const EdgeCrossing* q);

}  // namespace graphics
