/*
 * Draws a routing map's roads by walking them through a visitor supplied by the render context.
 * draw() checks the pass, the scale level and that the road section and spatial index are present,
 * wraps the visitor in an area filter when a layer gives one, and calls enumerateRoads3D, which
 * applies the route options before the walk.
 */
#include "map/formats/RoutingRoadDrawing.h"

#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadEnumeration.h"

namespace map {

namespace {

// Roads are drawn in the frame's road pass, and not at the coarse levels,
// where they would cover the map.
constexpr std::int32_t kRoadPass = 1;
constexpr std::int32_t kCoarsestRoadLevel = 6;

}  // namespace

RoadLayerFilter::~RoadLayerFilter() = default;

FilteredRoadDrawingVisitor::FilteredRoadDrawingVisitor(const RoadLayerFilter& filter, std::uint8_t option,
                                                       RoadVisitor& inner)
    : area_(filter.rect()), option_(option), inner_(inner) {}

void FilteredRoadDrawingVisitor::visit(const EdgeVisit& record, const os::Point* points) {
    // A road that overlaps the area is passed on whole, not clipped, so its points may lie
    // outside.
    if (record.bounds.overlaps(area_)) inner_.visit(record, points);
}

void FilteredRoadDrawingVisitor::visit3D(const EdgeVisit& record, const os::Point3* points) {
    if (record.bounds.overlaps(area_)) inner_.visit3D(record, points);
}

bool FilteredRoadDrawingVisitor::accepts(const os::Rect& area) {
    return area.overlaps(area_) && inner_.accepts(area);
}

// With null from here, draw() ends before walking any road.
RoadVisitor* MapRenderContextSeam::roadDrawingVisitor(MapGraphSection&) { return nullptr; }

void RoutingVectorMap::enumerateRoads(RoadVisitor& visitor, const app::RouteOptions* parameters) {
    if (!roadSection_ || !spatialIndex_) return;
    applyRouteOptions(roadSection_.get(), parameters);
    // The qualifier is needed because the member of the same name hides the free function.
    map::enumerateRoads(visitor, *roadSection_, *spatialIndex_);
}

void RoutingVectorMap::enumerateRoads3D(RoadVisitor& visitor, const app::RouteOptions* parameters) {
    if (!roadSection_ || !spatialIndex_) return;
    applyRouteOptions(roadSection_.get(), parameters);
    map::enumerateRoads3D(visitor, *roadSection_, *spatialIndex_);
}

// The second argument is not used; nullptr selects the filter overload.
void RoutingVectorMap::draw(MapRenderContextSeam& context, std::int32_t) { draw(context, nullptr); }

void RoutingVectorMap::draw(MapRenderContextSeam& context, const RoadLayerFilter* filter) {
    if (context.stage() != kRoadPass || context.viewport().scaleLevel() > kCoarsestRoadLevel) return;
    if (!roadSection_ || !spatialIndex_) return;
    RoadVisitor* drawing = context.roadDrawingVisitor(*roadSection_);
    if (!drawing) return;
    if (filter != nullptr) {
        // Lives only for the walk below and refers to the drawing visitor without owning it.
        FilteredRoadDrawingVisitor filtered(*filter, optionFlag_ ? 1 : 0, *drawing);
        enumerateRoads3D(filtered, nullptr);
    } else {
        enumerateRoads3D(*drawing, nullptr);
    }
}

}  // namespace map
