#include "screens/mapscreen/MapOverlays.h"

namespace screens {

namespace {

MapOverlays* gInstalledOverlays = nullptr;

}  // namespace

MapOverlays& MapOverlays::current() {
    static MapOverlays none;
    return gInstalledOverlays ? *gInstalledOverlays : none;
}

void MapOverlays::install(MapOverlays* overlays) { gInstalledOverlays = overlays; }

}  // namespace screens
