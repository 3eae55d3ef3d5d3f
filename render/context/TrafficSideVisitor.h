// Side lines beside the roads of the routing maps: the frame's road drawing
// visitor draws each directed edge the walk hands over, and then, for each
// direction of travel that has traffic, a line beside the road in the style
// of the direction's traffic class.  The walk hands an edge over in its
// direction of travel: the side along it is the edge's own directed id, the
// side against it (two-way edges only) the other one.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/RoadEnumeration.h"

namespace map {
class MapGraphSection;
class MapRenderContextSeam;
class TrafficProvider;
}  // namespace map

namespace render {

class TrafficSideVisitor final : public map::RoadVisitor {
public:
    // roads draws the roads themselves and must outlive the visitor.
    TrafficSideVisitor(map::MapRenderContextSeam& ctx, map::RoadVisitor& roads) : ctx_(ctx), roads_(roads) {}

    // The traffic of the section's map for the walk to come; mirrored puts
    // the side lines on the left of the direction of travel.
    void setTraffic(map::TrafficProvider& provider, map::MapGraphSection& section, bool mirrored = false) {
        provider_ = &provider;
        section_ = &section;
        mirrored_ = mirrored;
    }

    void visit(const map::EdgeVisit& edge, const os::Point* points) override;
    void visit3D(const map::EdgeVisit& edge, const os::Point3* points) override;
    bool accepts(const os::Rect& area) override { return roads_.accepts(area); }
    std::uint32_t walkFlags() const override { return roads_.walkFlags(); }
    bool skip(std::uint32_t roadCategory, std::uint32_t detailsClass, std::uint32_t detailsBits) override {
        return roads_.skip(roadCategory, detailsClass, detailsBits);
    }
    map::RoadWalkScratch* walkScratch() override { return roads_.walkScratch(); }

private:
    void drawSides(const map::EdgeVisit& edge, const os::Point* points);
    bool isOneWay(const map::EdgeVisit& edge) const;

    map::MapRenderContextSeam& ctx_;
    map::RoadVisitor& roads_;
    map::TrafficProvider* provider_ = nullptr;
    map::MapGraphSection* section_ = nullptr;
    bool mirrored_ = false;
    std::vector<os::Point> flat_;
};

}  // namespace render
