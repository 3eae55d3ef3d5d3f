// A geometry writer's stream set up for decoding by the group objects'
// consumers: its coders loaded, a point buffer (room for capacity points of
// three values), a cell record, a decoding context and the walk's
// parameters over a drawing data block whose name table is names.
#pragma once

#include <cstdint>
#include <vector>

#include "map/decode/DecodingGuards.h"
#include "map/decode/GroupConsumer.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/GeometryCoderSet.h"
#include "map/testing/GroupObjectDoubles.h"
#include "mapwriter/GroupGeometryWriter.h"

namespace map::testing {

using writer::GeometryPoint;
using writer::GroupGeometryWriter;

// One coded part: count, first point (absolute, or from a reference point:
// the cell's running point or the object's first point), deltas.
inline void writePart(GroupGeometryWriter& w, const std::vector<GeometryPoint>& points, bool absolute,
                      GeometryPoint from = {}) {
    w.pointCount(static_cast<std::uint16_t>(points.size()));
    if (absolute)
        w.absoluteFirst(points[0]);
    else
        w.relativeFirst(points[0], from);
    w.deltas(points);
}

// A thick segment: its two points and width, no count.
inline void writeThickSegment(GroupGeometryWriter& w, GeometryPoint p0, GeometryPoint p1, std::int16_t width,
                              bool absolute, GeometryPoint from = {}) {
    if (absolute)
        w.absoluteFirst(p0);
    else
        w.relativeFirst(p0, from);
    w.deltas({p0, p1});
    w.width(width);
}

struct WrittenGeometry {
    WrittenGeometry(const writer::GroupGeometryWriter& w, bool heights, std::uint8_t shift,
                    std::uint16_t capacity = 64)
        : out(w.finish()), tables(out.tables), data(out.data), buffer(std::size_t(capacity) * 3, 0x5A5A5A5A) {
        set.load(*tables.bits, heights);
        resetRecord(cell);
        ctx.shift = shift;
        ctx.points = buffer.data();
        ctx.capacity = capacity;
        ctx.cell = &cell;
        block.setTextSource(&names, 8);
        params.data = &block;
        params.visibilityMode = MapDrawParams::kTestEach;
    }

    // The decoder's set-up before an object's geometry.
    GeometryCall object(std::uint32_t pos) {
        ctx.pos = pos;
        ctx.partIndex = 0;
        ctx.insertAt = -1;
        ctx.nextEdge = -1;
        ctx.nextInsertAt = -1;
        return call(pos == 0);
    }
    GeometryCall call(bool absolute) { return {ctx, set.coders, *data.bits, params, absolute}; }
    // Decoding without a point buffer: only the reader moves.
    void withoutPoints() {
        ctx.points = nullptr;
        ctx.capacity = 0;
    }
    std::uint64_t at() const { return bitPosition(*data.bits); }
    bool atEnd() const { return at() == out.dataBits; }
    const os::Point* planar() const { return reinterpret_cast<const os::Point*>(buffer.data()); }

    writer::GroupGeometryWriter::Output out;
    BitInput tables;
    BitInput data;
    GeometryCoderSet set;
    std::vector<std::int32_t> buffer;
    SectionDrawState cell;
    MapDecodeContext ctx;
    FixedNames names;
    TinsDataBlock block{nullptr, u"drawing data", 0, nullptr};
    MapDrawParams params;
};

}  // namespace map::testing
