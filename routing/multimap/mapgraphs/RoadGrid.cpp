/*
 * Builds a grid over the bounding boxes of a graph's roads and answers which boxes meet a
 * rectangle. The constructor measures the boxes, chooses a cell size from their total extent and
 * the number of roads, then lists the roads per cell in two passes, setting aside those that span
 * too many cells. A query walks the cells under its rectangle, tests the boxes exactly, adds the
 * roads set aside and removes repeats. Origin, cell side, columns and rows must be set before a
 * coordinate can be turned into a cell.
 */
#include "routing/multimap/mapgraphs/RoadGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/geometry/Geometry.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace routing::multimap {

RoadGrid::RoadGrid(MapRoadGraph& graph) {
    const std::uint32_t count = graph.edgeCount();
    boxes_.resize(count);
    std::vector<os::Point3> points;
    bool any = false;
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::uint32_t e = 0; e < count; ++e) {
        graph.polyline(e, points);
        if (points.empty()) continue;
        Box& box = boxes_[e];
        box.present = true;
        box.minX = box.maxX = points.front().x;
        box.minY = box.maxY = points.front().y;
        for (const os::Point3& p : points) {
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxY = std::max(box.maxY, p.y);
        }
        // The first box starts the extent; starting from the zeros above would stretch the grid to
        // the origin for a map that lies far from it.
        if (!any) {
            minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
            any = true;
        }
        minX = std::min<std::int64_t>(minX, box.minX);
        minY = std::min<std::int64_t>(minY, box.minY);
        maxX = std::max<std::int64_t>(maxX, box.maxX);
        maxY = std::max<std::int64_t>(maxY, box.maxY);
    }
    // Leaves columns_ at 0, which roadsIn takes as a sign that there is nothing to search.
    if (!any) return;

    // About one cell per road, and never more cells across a side than
    // roads, however thin the map: the cells stay within a few per road.
    const std::int64_t width = maxX - minX + 1;
    const std::int64_t height = maxY - minY + 1;
    const double target = std::max<double>(1.0, count);
    // Computed in double because the area can exceed 64 signed bits. An extent of 1000 by 500 with
    // 200 roads gives sqrt(2500) = 50, hence 20 by 10 cells.
    std::int64_t side = static_cast<std::int64_t>(
        std::ceil(std::sqrt(static_cast<double>(width) * static_cast<double>(height) / target)));
    // The last bound serves thin maps: 1000 by 1 with 200 roads would get a side of 3 and 334
    // columns, but 1199 / 200 raises the side to 5, giving 200.
    side = std::max<std::int64_t>({side, 1, (std::max(width, height) + count - 1) / count});
    std::uint64_t columns = 0, rows = 0;
    // Keeps the cell count below 2^31, so that a cell number and the count itself fit in 32 bits.
    for (;;) {
        columns = static_cast<std::uint64_t>((width + side - 1) / side);
        rows = static_cast<std::uint64_t>((height + side - 1) / side);
        if (columns * rows <= std::numeric_limits<std::uint32_t>::max() / 2) break;
        side *= 2;
    }
    originX_ = minX;
    originY_ = minY;
    cellSide_ = side;
    columns_ = static_cast<std::uint32_t>(columns);
    rows_ = static_cast<std::uint32_t>(rows);

    // A counting sort of the roads into their cells: counted, then placed in
    // id order.
    starts_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
    const auto forEachCell = [&](const Box& box, auto&& visit) {
        for (std::uint32_t r = row(box.minY); r <= row(box.maxY); ++r)
            for (std::uint32_t c = column(box.minX); c <= column(box.maxX); ++c) visit(r * columns_ + c);
    };
    const auto isWide = [&](const Box& box) {
        const std::uint64_t across = column(box.maxX) - column(box.minX) + 1;
        const std::uint64_t down = row(box.maxY) - row(box.minY) + 1;
        return across * down > kWideCells;
    };
    for (std::uint32_t e = 0; e < count; ++e) {
        const Box& box = boxes_[e];
        if (!box.present) continue;
        if (isWide(box)) {
            wide_.push_back(e);
            continue;
        }
        // Counting one place further on lets the running sum turn counts into starts: counts 2, 0,
        // 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
        forEachCell(box, [&](std::uint32_t cell) { ++starts_[cell + 1]; });
    }
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    entries_.resize(starts_.back());
    // A separate write position per cell, since starts_ itself must stay as it is for queries.
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::uint32_t e = 0; e < count; ++e) {
        const Box& box = boxes_[e];
        // Must skip exactly the roads the counting pass skipped, or entries would spill into the
        // next cell.
        if (!box.present || isWide(box)) continue;
        forEachCell(box, [&](std::uint32_t cell) { entries_[next[cell]++] = e; });
    }
}

// Coordinates outside the grid go to the nearest edge column. With origin -100, side 50 and 4
// columns, -1 gives 99 / 50 = 1 and 500 is clamped to 99, giving 3. There must be at least one
// column, as the clamp's upper bound would otherwise fall below its lower one.
std::uint32_t RoadGrid::column(std::int64_t x) const {
    const std::int64_t c =
        (std::clamp(x, originX_, originX_ + cellSide_ * columns_ - 1) - originX_) / cellSide_;
    return static_cast<std::uint32_t>(c);
}

std::uint32_t RoadGrid::row(std::int64_t y) const {
    const std::int64_t r = (std::clamp(y, originY_, originY_ + cellSide_ * rows_ - 1) - originY_) / cellSide_;
    return static_cast<std::uint32_t>(r);
}

bool RoadGrid::meets(const Box& box, std::int64_t minX, std::int64_t minY, std::int64_t maxX,
                     std::int64_t maxY) const {
    return box.present && box.maxX >= minX && box.minX <= maxX && box.maxY >= minY && box.minY <= maxY;
}

void RoadGrid::roadsIn(std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY,
                       std::vector<std::uint32_t>& out) const {
    out.clear();
    if (columns_ == 0 || minX > maxX || minY > maxY) return;
    // Without this test the clamping in column and row would send a rectangle outside the grid to
    // the edge cells and search them for nothing.
    if (maxX < originX_ || maxY < originY_ || minX >= originX_ + cellSide_ * columns_ ||
        minY >= originY_ + cellSide_ * rows_) {
        // Every box lies within the grid's cells.
        return;
    }
    for (std::uint32_t r = row(minY); r <= row(maxY); ++r) {
        for (std::uint32_t c = column(minX); c <= column(maxX); ++c) {
            const std::uint32_t cell = r * columns_ + c;
            for (std::uint32_t i = starts_[cell]; i < starts_[cell + 1]; ++i) {
                const std::uint32_t e = entries_[i];
                if (meets(boxes_[e], minX, minY, maxX, maxY)) out.push_back(e);
            }
        }
    }
    for (const std::uint32_t e : wide_) {
        if (meets(boxes_[e], minX, minY, maxX, maxY)) out.push_back(e);
    }
    // A road appears once per visited cell that lists it, and wide roads come last. Sorting
    // restores id order and brings repeats together, which std::unique relies on.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace routing::multimap
