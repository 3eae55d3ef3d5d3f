// What the edge and node queries of a routing map hand out: a node with its
// outgoing edges for the path search, an iterator over the graph's condition
// records, and the geometry a completed found object carries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/sections/DrawFlags.h"
#include "map/sections/GraphRecords.h"

namespace map {

// A node as the path search starts from it.
struct RoutingNode {
    std::uint8_t border = 0;
    std::uint32_t reserved = 0;
    os::Point point;
};

// One outgoing edge of a node, written into the caller's array.  Cost bit
// 31 and flag bits 1-8 belong to the caller and are kept.
struct RouteEdgeEntry {
    std::uint32_t edge = 0;
    std::uint32_t node = 0;
    std::uint32_t endNode = 0;
    std::uint32_t cost = 0;
    // Bit 0 set, bits 9 and 10 clear, bits 11-31 the edge's flag bits 0-20.
    std::uint32_t flags = 0;
    DrawFlags drawFlags;
    std::uint32_t edgeAgain = 0;
};

// Walks the graph's condition records.  It reads the section's list, so it
// must not outlive the map that made it.
class ConditionIterator {
public:
    explicit ConditionIterator(const std::vector<ConditionRecord>& records) : records_(records) {}

    // Null past the end.
    const ConditionRecord* current() const { return index_ < records_.size() ? &records_[index_] : nullptr; }
    const ConditionRecord* next() {
        if (index_ < records_.size()) ++index_;
        return current();
    }
    std::uint32_t index() const { return index_; }

private:
    const std::vector<ConditionRecord>& records_;
    std::uint32_t index_ = 0;
};

// The points of a found object, in one part.
class ObjectGeometry final : public ObjectPoints {
public:
    // Takes the points over; the caller's vector is left empty.
    explicit ObjectGeometry(std::vector<os::Point>&& points) : points_(std::move(points)) {}

    std::uint32_t pointCount() const override { return static_cast<std::uint32_t>(points_.size()); }
    // Copies as many points as fit; partSizes (when given) becomes the one
    // number copied.
    std::uint32_t copyPoints(os::Point* destination, std::uint32_t maximum,
                             std::vector<std::uint16_t>* partSizes) const override;
    os::Point& pointAt(os::Point& out, std::uint32_t index) const override;

private:
    std::vector<os::Point> points_;
};

// What a found object holds of its geometry: the handle owns it.
class ObjectGeometryHandle final : public SearchItemExtension {
public:
    explicit ObjectGeometryHandle(std::unique_ptr<ObjectGeometry> geometry)
        : geometry_(std::move(geometry)) {}

    ObjectPoints* pointData() const override { return geometry_.get(); }

private:
    std::unique_ptr<ObjectGeometry> geometry_;
};

// One name of a road as the map's name lists carry it.
struct RoadNameItem {
    std::uint32_t textId = 0;
    std::uint16_t valueA = 0;
    std::uint16_t valueB = 0;
    os::String text;
};

}  // namespace map
