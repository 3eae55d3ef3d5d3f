// The factory that makes the on-map buttons for the map controls layer's
// slots: the status buttons, the auto-position button, the map toggles, the
// menu button, the cursor card's two context buttons and the route
// background, and the five route gauge panels that arrange them.  The
// gauges, bars, signposts, lanes, the rotate strip and the status balloon
// are not made here: their slots keep the layer's spare control.
//
// The program installs the one instance (MapControlFactory::install) before
// it makes the map window.
#pragma once

#include "screens/mapscreen/MapControls.h"

namespace screens {

class OnMapControlFactory final : public MapControlFactory {
public:
    std::unique_ptr<ui::Widget> makeControl(const MapControlSlot& slot, MapControlsLayer& layer) override;
    std::unique_ptr<RoutePanel> makeRoutePanel(std::int32_t variant, MapControlsLayer& layer) override;

    // The program's instance.
    static OnMapControlFactory& instance();
};

}  // namespace screens
