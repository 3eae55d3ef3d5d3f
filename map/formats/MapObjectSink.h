// The two ways a walk over a map's drawing data hands its objects to a
// caller instead of drawing them: the tree walk feeds a MapObjectSink, the
// group section readers a MapObjectVisitor.  Both hang off the walk's
// MapDrawParams.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

// The triangles of an area handed to a sink or a visitor: count indices
// (three per triangle) into the object's points, from first on.
struct TriangleRecord {
    const std::uint16_t* indices = nullptr;
    std::uint32_t count = 0;
    std::uint32_t first = 0;
};

class MapObjectSink {
public:
    virtual ~MapObjectSink();
    // Before a level-of-detail node: its children's detail and shift bytes;
    // false ends the node.
    virtual bool acceptLevels(const std::uint8_t*, const std::uint8_t*, std::uint32_t) { return true; }
    // type: the code (12 bits); cls: the class (4 bits); flag: the one-way
    // bit; offset: the leaf's stream offset.
    virtual void onPolyline(std::uint16_t, std::uint8_t, bool, const os::Point*, std::uint32_t,
                            std::uint32_t) {}
    // The level-of-detail child to walk; negative chooses as without a sink.
    virtual std::int32_t chooseLevel() = 0;
    // Whether leaves of the kind (160 to 164) are wanted at all.
    virtual bool wantsKind(std::uint8_t kind) = 0;
    // bounds: of the points; triangles null for a polygon without them.
    virtual void onArea(std::uint16_t, const os::Point*, std::uint32_t, const os::Rect&,
                        const TriangleRecord*) {}
    virtual void onPoint(std::uint16_t, const os::Point&) {}

protected:
    MapObjectSink() = default;
    MapObjectSink(const MapObjectSink&) = default;
    MapObjectSink& operator=(const MapObjectSink&) = default;
};

class MapObjectVisitor {
public:
    virtual ~MapObjectVisitor();
    // meshKey: the object's cell offset plus its index; 0 for none.
    virtual void addLine(std::uint16_t typeCode, std::uint8_t zRow, bool oneWay, const os::Point* points,
                         std::uint32_t count, std::uint32_t meshKey) = 0;
    // kind: 160 areas, 162 lines, 164 cached three-dimensional objects.
    virtual bool accepts(std::uint8_t kind) = 0;
    virtual void addMesh(std::uint16_t typeCode, const os::Point* points, std::uint32_t count,
                         const os::Rect& box, const TriangleRecord& triangles) = 0;

protected:
    MapObjectVisitor() = default;
    MapObjectVisitor(const MapObjectVisitor&) = default;
    MapObjectVisitor& operator=(const MapObjectVisitor&) = default;
};

}  // namespace map
