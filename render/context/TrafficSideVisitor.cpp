/*
 * Passes each edge to the wrapped road visitor first, then draws up to two traffic side lines for
 * it from the same points. No side lines appear until setTraffic has given a provider. The 3D path
 * flattens its points into a reused buffer and joins the 2D one in drawSides.
 */
#include "render/context/TrafficSideVisitor.h"

#include "map/decode/RoadLines.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadGraphData.h"

namespace render {

void TrafficSideVisitor::visit(const map::EdgeVisit& edge, const os::Point* points) {
    roads_.visit(edge, points);
    drawSides(edge, points);
}

void TrafficSideVisitor::visit3D(const map::EdgeVisit& edge, const os::Point3* points) {
    roads_.visit3D(edge, points);
    if (points == nullptr) return;
    // Side lines lie on the ground plane: the heights are not needed.
    flat_.resize(edge.pointCount);
    for (std::uint32_t i = 0; i < edge.pointCount; ++i) flat_[i] = points[i].xy();
    drawSides(edge, flat_.data());
}

void TrafficSideVisitor::drawSides(const map::EdgeVisit& edge, const os::Point* points) {
    if (provider_ == nullptr || points == nullptr || edge.pointCount < 2 || edge.directedId < 0) return;
    const auto type = static_cast<std::uint16_t>(edge.roadCategory & 0xFFF);
    const map::SideLineRequest road{points, edge.pointCount, type, 0};
    const auto along = static_cast<std::uint32_t>(edge.directedId);
    map::RoadLines::drawSideLine(*provider_, ctx_, mirrored_, road, true, along);
    // The lowest bit of a directed id is the direction: 10 ^ 1 is 11, the same edge the other way.
    if (!isOneWay(edge)) map::RoadLines::drawSideLine(*provider_, ctx_, mirrored_, road, false, along ^ 1u);
}

bool TrafficSideVisitor::isOneWay(const map::EdgeVisit& edge) const {
    if (section_ == nullptr) return false;
    map::EdgeRecord record;
    // Directed ids 12 and 13 both give edge 6.
    section_->readEdge(static_cast<std::uint32_t>(edge.directedId) >> 1, record);
    const bool forward = (record.flags & map::EdgeRecord::kForward) != 0;
    const bool backward = (record.flags & map::EdgeRecord::kBackward) != 0;
    // An edge with both flags, or with neither, counts as two-way.
    return forward != backward;
}

}  // namespace render
