// The engine route's geometry for the map view: the part still ahead,
// coloured by jam status, and the part already driven, as pieces in the map
// frame's polyline store.  Only elements whose bounds meet the view are
// walked, shortcuts are unpacked only as far as the view's scale needs, and
// short elements take the status of the stretch they lie in.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/view/PolylineStore.h"

namespace app {
class JamSource;
}  // namespace app

namespace render {
class MapViewport;
}  // namespace render

namespace routing {

class EngineRoute;

// The smoothing distance of a view, in pixels: 40 for each step of the
// view's density.
std::int32_t smoothingPixels(const render::MapViewport& view);

// Answers the number of pieces; from and to receive the current position and
// the route's last point (both the current position when the route has no
// point left).  status: the jam status at the current position.
std::int32_t drawRemainingPart(EngineRoute& route, const render::MapViewport& view, os::Point& from,
                               os::Point& to, os::Vector<render::PolylineHandle>& pieces,
                               std::int32_t& status, app::JamSource* jams);

// From the route's first point to the current position.
std::int32_t drawPassedPart(EngineRoute& route, const render::MapViewport& view, os::Point& from,
                            os::Point& to, os::Vector<render::PolylineHandle>& pieces);

}  // namespace routing
