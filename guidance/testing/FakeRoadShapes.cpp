/*
 * Keeps directed elements as polylines in map units and hands out copies of the parts asked for.
 * Element ids are indices into elements_, starting at 0. Node positions stay in metres and serve
 * only to build shapes, so all later answers come from the stored elements.
 */
#include "guidance/testing/FakeRoadShapes.h"

#include <cmath>

#include "base/memory/Memory.h"
#include "base/system/Geo.h"
#include "map/formats/RoadPoint.h"

namespace guidance::testing {

namespace {
constexpr double kMetresPerDegree = 111319.49389102063;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

os::Point FakeRoadShapes::unitsAt(double east, double north) {
    return {os::geo::degreesToUnits(east / kMetresPerDegree),
            os::geo::degreesToUnits(north / kMetresPerDegree)};
}

std::uint32_t FakeRoadShapes::addNode(double east, double north) {
    nodes_.emplace_back(east, north);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// Both nodes must exist already, as their indices are not checked. The shape always has at least
// two points, the nodes themselves.
std::int32_t FakeRoadShapes::addElement(std::uint32_t a, std::uint32_t b,
                                        const std::vector<std::pair<double, double>>& between,
                                        std::uint16_t kind) {
    Element e{a, b, {}, kind, 0};
    e.shape.push_back(unitsAt(nodes_[a].first, nodes_[a].second));
    for (const auto& [east, north] : between) e.shape.push_back(unitsAt(east, north));
    e.shape.push_back(unitsAt(nodes_[b].first, nodes_[b].second));
    float metres = 0.0f;
    // Length is summed over the converted points, so it follows the bends; adding a half before
    // the cast rounds it, 99.6 to 100.
    for (std::size_t i = 0; i + 1 < e.shape.size(); ++i)
        metres += os::geo::distance(e.shape[i], e.shape[i + 1]);
    e.length = static_cast<std::uint32_t>(metres + 0.5f);
    elements_.push_back(std::move(e));
    return static_cast<std::int32_t>(elements_.size() - 1);
}

// A heading of 90 with 50 m puts the new node 50 m north of a. A node is added on each call, even
// where one already lies, so closing a loop takes addElement() with the existing node.
std::int32_t FakeRoadShapes::addElementAt(std::uint32_t a, double heading, double metres,
                                          std::uint16_t kind) {
    const double r = heading * kPi / 180.0;
    const std::uint32_t b =
        addNode(nodes_[a].first + metres * std::cos(r), nodes_[a].second + metres * std::sin(r));
    return addElement(a, b, {}, kind);
}

bool FakeRoadShapes::loadElement(std::int32_t element, map::RoadPoint& record, std::uint32_t parts) {
    // Noted before the checks, so failed loads appear in the list too; on failure the record is
    // left untouched.
    loads.push_back(element);
    if (element < 0 || static_cast<std::size_t>(element) >= elements_.size() || element == unloadable)
        return false;
    const Element& e = elements_[static_cast<std::size_t>(element)];
    const auto count = static_cast<std::uint32_t>(e.shape.size());
    // The parts are bit flags and can be combined; fields of a part not asked for keep their
    // values.
    if (parts & map::RoadPoint::kSummary) {
        record.roadCategory = e.kind;
        record.startNode = e.a;
        record.endNode = e.b;
        record.length = e.length;
    }
    if (parts & map::RoadPoint::kPolyline) {
        // The record gets its own copy of the shape, independent of the network's vector.
        record.polyline.reset(static_cast<os::Point*>(os::Memory::allocate(count * sizeof(os::Point))));
        for (std::uint32_t i = 0; i < count; ++i) record.polyline[i] = e.shape[i];
        record.pointCount = count;
    }
    if (parts & map::RoadPoint::kPolyline3D) {
        record.polyline3D.reset(static_cast<os::Point3*>(os::Memory::allocate(count * sizeof(os::Point3))));
        // The road is flat: every height is 0.
        for (std::uint32_t i = 0; i < count; ++i) record.polyline3D[i] = {e.shape[i].x, e.shape[i].y, 0};
        record.pointCount = count;
    }
    return true;
}

// The element must be a valid id, since it is used as an index without the check that
// loadElement() makes.
std::uint32_t FakeRoadShapes::elementLinks(std::int32_t element, std::uint32_t node,
                                           std::vector<RoadLink>& out) {
    out.clear();
    const Element& from = elements_[static_cast<std::size_t>(element)];
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const Element& e = elements_[i];
        // Going back is judged by the end nodes, not by shape: after an element from 1 to 2, every
        // element from 2 to 1 is left out, while one from 2 to 3 is kept.
        if (e.a != node || (e.b == from.a && e.a == from.b)) continue;
        RoadLink link;
        link.element = static_cast<std::uint32_t>(i);
        link.farNode = e.b;
        link.packedLength = e.length << RoadLink::kLengthShift;
        out.push_back(link);
    }
    return static_cast<std::uint32_t>(out.size());
}

}  // namespace guidance::testing
