// What a routing map's road drawing hands the drawing code besides the road
// walk: the layer filter that narrows a frame's roads to one area, and the
// visitor that puts it in front of the drawing visitor.
#pragma once

#include <cstdint>

#include "map/sections/RoadEnumeration.h"

namespace map {

// A layer of the map screen that wants only the roads of its area.
class RoadLayerFilter {
public:
    virtual ~RoadLayerFilter();
    // The layer's area in map units (inclusive).
    virtual os::Rect rect() const = 0;
};

// Asks the filter for its rectangle once and hands the inner visitor only
// what lies in it; the walk flags and the skip answers are the inner
// visitor's.
class FilteredRoadDrawingVisitor final : public RoadVisitor {
public:
    // option: the map's road drawing option byte, for the drawing code.
    FilteredRoadDrawingVisitor(const RoadLayerFilter& filter, std::uint8_t option, RoadVisitor& inner);

    void visit(const EdgeVisit& record, const os::Point* points) override;
    void visit3D(const EdgeVisit& record, const os::Point3* points) override;
    bool accepts(const os::Rect& area) override;
    std::uint32_t walkFlags() const override { return inner_.walkFlags(); }
    bool skip(std::uint32_t roadCategory, std::uint32_t detailsClass, std::uint32_t detailsBits) override {
        return inner_.skip(roadCategory, detailsClass, detailsBits);
    }
    RoadWalkScratch* walkScratch() override { return inner_.walkScratch(); }

    std::uint8_t option() const { return option_; }
    const os::Rect& area() const { return area_; }

private:
    os::Rect area_;
    std::uint8_t option_;
    RoadVisitor& inner_;
};

}  // namespace map
