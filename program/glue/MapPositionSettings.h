// Where the map view's position is kept between runs: the zoom level and
// the centre in the settings.
#pragma once

#include <cstdint>

#include "app/core/Services.h"

namespace program {

class MapPositionSettings final : public app::Service {
public:
    // MapZoom.
    void setZoom(std::int32_t level);
    // MapXc and MapYc hold twice the coordinates: the map window halves
    // them when it restores the view.
    void setCenter(std::int32_t x, std::int32_t y);
};

}  // namespace program
