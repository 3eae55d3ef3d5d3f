// A recording render context for the hand-over of decoded lines and areas:
// a road point pool whose runs never move, the road queue and the side line
// queue with their anchors, lines drawn at once, mesh fills, the style
// variant, and the line style widths, view scale and plane a test chooses.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "map/decode/RoadLines.h"
#include "map/testing/TestMap.h"

namespace map::testing {

class LineQueueContext : public RecordingRenderContext {
public:
    struct Line {
        QueuedLine record;
        std::vector<os::Point> points;
        os::Point firstAnchor{0, 0};
        os::Point lastAnchor{0, 0};
    };
    struct DrawnLine {
        std::uint16_t typeCode = 0;
        std::uint8_t zRow = 0;
        bool oneWay = false;
        std::uint16_t variant = 0;
        std::vector<os::Point> points;
    };
    struct Fill {
        std::uint16_t typeCode = 0;
        std::vector<os::Point> points;
        std::vector<std::uint16_t> indices;
        std::vector<std::uint16_t> parts;
    };

    // Points the pool may hand out; runs never move.
    std::uint32_t poolCapacity = 4096;
    std::vector<os::Point> pool = std::vector<os::Point>(poolCapacity);
    std::uint32_t poolUsed = 0;
    // The points of the runs still held (first -> count).
    std::map<std::int32_t, std::uint32_t> runs;

    std::vector<Line> roads;
    std::vector<Line> sideLines;
    std::vector<DrawnLine> drawn;
    std::vector<Fill> fills;

    std::uint16_t variant = 0;
    // Widths by (type code, z-row); missing: no style.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::int32_t> widths;
    // pixelsToMap(p) = p * mapPerPixel.
    std::int32_t mapPerPixel = 1;
    std::int32_t projectionKind = 2;
    // Added by toLocalPlane, taken off by fromLocalPlane.
    os::Point planeShift{0, 0};
    // Types hidden at every z-row.
    std::vector<std::uint16_t> hiddenTypes;
    bool drawState = false;
    std::uint32_t stateFlags = 0;
    // The smallest rectangle side (map units) isRectVisibleWithMargin passes.
    std::int32_t minimumSide = 0;

    std::uint16_t styleVariant() const override { return variant; }
    void setStyleVariant(std::uint16_t v) override { variant = v; }
    std::int32_t allocateRoadPoints(std::uint32_t count) override {
        if (count > poolCapacity - poolUsed) return -1;
        const auto first = static_cast<std::int32_t>(poolUsed);
        poolUsed += count;
        runs[first] = count;
        return first;
    }
    os::Point* roadPoints(std::int32_t first) override { return first < 0 ? nullptr : pool.data() + first; }
    void shrinkRoadPoints(std::int32_t first, std::uint32_t count, std::uint32_t kept) override {
        runs[first] = kept;
        if (static_cast<std::uint32_t>(first) + count == poolUsed)
            poolUsed = static_cast<std::uint32_t>(first) + kept;
    }
    void queueRoadLine(const QueuedLine& line) override { roads.push_back(record(line, {0, 0}, {0, 0})); }
    void queueSideLine(const QueuedLine& line, const os::Point& first, const os::Point& last) override {
        sideLines.push_back(record(line, first, last));
    }
    void drawLine(std::uint16_t type, std::uint8_t zRow, const os::Point* points, std::uint32_t count,
                  bool oneWay) override {
        drawn.push_back(
            DrawnLine{type, zRow, oneWay, variant, std::vector<os::Point>(points, points + count)});
    }
    std::int32_t lineStyleWidth(std::uint16_t type, std::uint8_t zRow) const override {
        const auto it = widths.find({type, zRow});
        return it == widths.end() ? 0 : it->second;
    }
    std::int32_t pixelsToMap(std::int32_t pixels) const override { return pixels * mapPerPixel; }
    std::int32_t projection() const override { return projectionKind; }
    os::Point toLocalPlane(const os::Point& p) const override {
        return {p.x + planeShift.x, p.y + planeShift.y};
    }
    os::Point fromLocalPlane(const os::Point& p) const override {
        return {p.x - planeShift.x, p.y - planeShift.y};
    }
    bool isTypeHidden(std::uint16_t type, std::uint8_t) const override {
        for (const std::uint16_t t : hiddenTypes)
            if (t == type) return true;
        return false;
    }
    bool hasDrawState() const override { return drawState; }
    std::uint32_t drawStateFlags() const override { return stateFlags; }
    bool isRectVisibleWithMargin(const os::Rect& rect, std::int32_t) const override {
        return isRectVisible(rect) && (rect.x1 - rect.x0 >= minimumSide || rect.y1 - rect.y0 >= minimumSide);
    }
    void fillMesh(std::uint16_t type, const os::Point* points, std::uint32_t count,
                  const std::uint16_t* indices, std::uint32_t indexCount,
                  const std::uint16_t* parts) override {
        Fill fill{type, std::vector<os::Point>(points, points + count), {}, {}};
        if (indices != nullptr) fill.indices.assign(indices, indices + indexCount);
        for (; parts != nullptr && *parts != 0; ++parts) fill.parts.push_back(*parts);
        fills.push_back(std::move(fill));
    }

private:
    Line record(const QueuedLine& line, os::Point first, os::Point last) {
        Line out{line, {}, first, last};
        if (line.first >= 0)
            out.points.assign(pool.begin() + line.first, pool.begin() + line.first + line.count);
        return out;
    }
};

}  // namespace map::testing
