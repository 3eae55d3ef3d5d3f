// The map screen's names of a point for the friends service: the nearest
// named place as the cursor card ranks the objects of the open maps, and the
// object the map window names at the point in its present view.
//
// Application thread only.
#pragma once

#include "services/friends/service/PlaceNamesSeam.h"

namespace screens {

class MapPlaceNames final : public services::PlaceNamesSeam {
public:
    os::String placeNameNear(const os::Point& point, float radiusMetres) override;
    os::String objectNameAt(const os::Point& point) override;
};

}  // namespace screens
