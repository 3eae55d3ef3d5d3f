// The row walk that turns the painter's edge lists into spans.  Every consumer
// (solid, masked and coverage passes) shares it and differs only in what it
// does with a span.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/polygons/ScanEdges.h"

namespace graphics {

// Orders a row's entries by compareCrossings; stays inside the array whatever
// the comparisons answer.
void sortCrossings(EdgeCrossing* entries, std::uint32_t count);
// Frees a row's heap array once its row is walked; the count stays, so the
// lists serve one walk.
void releaseRowEntries(ScanEdgeList& list);

namespace scanrows {

inline std::int32_t leftOf(const EdgeCrossing& e) { return std::min(e.enterX, e.leaveX); }
inline std::int32_t rightOf(const EdgeCrossing& e) { return std::max(e.enterX, e.leaveX); }
inline bool isCrossing(const EdgeCrossing& e) { return e.enterDir == e.leaveDir; }

}  // namespace scanrows

// Walks rows max(firstRow, clip.y0) .. min(lastRow, clip.y1 - 1) and calls
// emit(left, right, y) for every span (inclusive ends, not yet clipped to the
// columns).  In the edge rows firstRow and lastRow only the passages
// themselves are spans; elsewhere the gaps inside the outline are filled by
// the even-odd rule.  Phase 1 of the path filler (fillRule 1) walks nothing.
template <class Emit>
void walkScanRows(Painter& p, std::int32_t firstRow, std::int32_t lastRow, Emit&& emit) {
    using namespace scanrows;
    if (p.fillRule == 1) return;
    std::int64_t y0 = std::max<std::int64_t>(firstRow, p.clip.y0);
    std::int64_t y1 = std::min<std::int64_t>(lastRow, static_cast<std::int64_t>(p.clip.y1) - 1);
    y0 = std::max<std::int64_t>(y0, 0);
    y1 = std::min<std::int64_t>(y1, static_cast<std::int64_t>(p.scanEdges.size()) - 1);
    const std::int32_t clipX0 = p.clip.x0;
    const std::int32_t clipX1 = p.clip.x1;
    for (std::int64_t wy = y0; wy <= y1; ++wy) {
        const auto y = static_cast<std::int32_t>(wy);
        ScanEdgeList& list = p.scanEdges[static_cast<std::uint32_t>(y)];
        EdgeCrossing* e = list.entries();
        const std::uint32_t n = list.count;
        if (n == 0 || !e) continue;
        const bool edgeRow = y == firstRow || y == lastRow;
        if (n == 1) {
            emit(leftOf(e[0]), rightOf(e[0]), y);
        } else if (n == 2 && !edgeRow && isCrossing(e[0]) && isCrossing(e[1])) {
            if (rightOf(e[0]) > rightOf(e[1]))
                emit(leftOf(e[1]), rightOf(e[0]), y);
            else
                emit(leftOf(e[0]), rightOf(e[1]), y);
        } else {
            if (n == 2) {
                if (rightOf(e[1]) < rightOf(e[0])) std::swap(e[0], e[1]);
            } else {
                sortCrossings(e, n);
            }
            bool inside = false;
            bool first = true;
            std::int32_t runStart = 0;
            std::uint32_t a = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::int32_t left = leftOf(e[i]);
                const std::int32_t right = rightOf(e[i]);
                if (right >= clipX0) emit(inside && runStart < left ? runStart : left, right, y);
                if (left >= clipX1) break;
                if (!edgeRow && isCrossing(e[i])) {
                    const std::uint32_t s = e[i].crossingIndex & 1u;
                    const std::uint32_t t = e[i].enterDir != 0 ? 1u : 0u;
                    std::uint32_t u;
                    if (first) {
                        u = t ^ s;
                        first = false;
                    } else {
                        u = a;
                    }
                    inside = u != s ? t != 0 : t == 0;
                    a = u ^ 1u;
                }
                runStart = right + 1;
            }
        }
        releaseRowEntries(list);
    }
}

}  // namespace graphics
