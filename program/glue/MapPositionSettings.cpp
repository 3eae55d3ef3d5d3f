#include "program/glue/MapPositionSettings.h"

#include "screens/mapscreen/MapWindow.h"

namespace program {

// The map window's own store writes the same keys the same way.
void MapPositionSettings::setZoom(std::int32_t level) { screens::MapPositionStore().scaleChanged(level); }

void MapPositionSettings::setCenter(std::int32_t x, std::int32_t y) {
    screens::MapPositionStore().centerChanged(x, y);
}

}  // namespace program
