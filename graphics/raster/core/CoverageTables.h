// The two process-wide tables behind the antialiased line walks, and the
// per-line record a walk keeps with them.
//
// A walk moves pixel by pixel along the major axis and keeps, in 16.16, the
// signed perpendicular distance of its current pixel from the ideal line.
// The reciprocal length table turns the line's slope into the three distance
// increments once per segment; a coverage table, one per line width, turns a
// distance into an 8-bit coverage.  Per pixel that leaves an addition, a
// shift and a lookup: no division, square root or floating point.
//
// Both tables are built on first use and kept until exit; nothing here is
// locked (the walks run on the application thread).
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace graphics {

// 65536 / sqrt(1 + m * m) for m = i / 1024, i = 0..1024, in 16.16.
struct ReciprocalLengthTable {
    static constexpr std::int32_t kSize = 1025;

    std::uint32_t entries[kSize];
    std::int32_t shift;  // 6: a 16.16 slope s indexes entry s >> shift

    static const ReciprocalLengthTable& instance();

    // The entry of a 16.16 slope.  A slope outside 0..65536 (lengths that
    // broke init's contract) is held to that range rather than read outside
    // the table.
    std::uint32_t forSlope(std::int32_t slope) const {
        if (slope < 0) slope = 0;
        if (slope > 65536) slope = 65536;
        return entries[slope >> shift];
    }
};

// Coverage by distance for one line width and softness.
struct CoverageTable {
    os::Vector<std::uint32_t> entries;  // count values 0..255
    std::int32_t shift = 0;             // a distance d maps to entries[|d| >> shift]
    std::int32_t count = 0;
    std::int32_t extent = 0;  // 16.16, the largest distance covered (n << shift)
    std::int32_t softness = 0;

    // The coverage of a signed 16.16 distance; 0 beyond the table.
    std::uint32_t coverage(std::int32_t d) const {
        const std::uint32_t magnitude =
            d < 0 ? 0u - static_cast<std::uint32_t>(d) : static_cast<std::uint32_t>(d);
        const std::uint32_t index = magnitude >> shift;
        return index < static_cast<std::uint32_t>(count) ? entries[index] : 0u;
    }

    // Builds the table of a width (in pixels) and softness (-1 means 5;
    // 5 is the antialiased line mode, 0 the plain one).  False when memory
    // runs short.
    bool build(std::int32_t width, std::int32_t softness);
};

// One table per width: asking for a width with another softness rebuilds
// its table.
struct CoverageTableCache {
    // Width 0 counts as 1.  Softness -1 takes whatever table the width has
    // (building one for softness 5 when it has none) and writes its
    // softness back.  Null only when memory runs short or the width is
    // negative.
    static const CoverageTable* get(std::int32_t width, std::int32_t& softness);
};

// The record a line rasterizer keeps for one segment.
struct EdgeStepper {
    const CoverageTable* table = nullptr;  // set by FixedPointTables::select
    std::int32_t distance = 0;             // 16.16, of the current pixel from the ideal line
    std::int32_t scratch = 0;              // the rasterizer's own word
    std::int32_t limit = 0;                // 16.16, the table's extent (set by select)
    std::int32_t across = 0;               // cosine step: distance gained per pixel across the line
    std::int32_t along = 0;                // sine step: per major step (slope * across)
    std::int32_t diagonal = 0;             // along - across
    std::int32_t acrossDx = 0;             // first caller value
    std::int32_t acrossDy = 0;             // second caller value

    // Stores a and b unchanged as acrossDx and acrossDy, clears the distance
    // and sets the three steps from slope = (minor << 16) / major.  The
    // caller keeps 0 <= minor <= major and major > 0; other lengths give the
    // steps of the nearest slope in 0..65536 (major 0 counts as slope 0).
    // The table and limit are left as they are.
    void init(std::int32_t a, std::int32_t b, std::int32_t major, std::int32_t minor);

    // The coverage of a signed distance in the selected table (0 without
    // one).
    std::uint32_t coverage(std::int32_t d) const { return table ? table->coverage(d) : 0u; }
};

namespace FixedPointTables {

// Stores the coverage table of (width, softness) and its extent in the
// stepper; returns the stepper.  Without a table (no memory) the stepper's
// table is null and its limit 0, so that it covers nothing.
EdgeStepper& select(EdgeStepper& stepper, std::int32_t width, std::int32_t softness);

}  // namespace FixedPointTables

}  // namespace graphics
