/*
 * Keeps the unowned pointer to the installed overlays, with a shared plain object serving while it
 * is null; the base class itself draws only the cursor card's marker.
 */
#include "screens/mapscreen/MapOverlays.h"

#include "screens/mapscreen/CursorCard.h"

namespace screens {

namespace {

MapOverlays* gInstalledOverlays = nullptr;

}  // namespace

MapOverlays& MapOverlays::current() {
    static MapOverlays none;
    return gInstalledOverlays ? *gInstalledOverlays : none;
}

void MapOverlays::drawCursorCard(graphics::Painter& painter, const render::MapViewport& view,
                                 const CursorCard& card) {
    card.drawMarkerOnPainter(painter, view, 0, 0);
}

void MapOverlays::install(MapOverlays* overlays) { gInstalledOverlays = overlays; }

}  // namespace screens
