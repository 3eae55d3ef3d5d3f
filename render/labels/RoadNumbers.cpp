// TEMPORARY stand-in until the road-number labels land: the stage places
// nothing.  The owner of the road numbers replaces this file whole.
#include "render/labels/LabelTile.h"

namespace render {

bool LabelTile::placeRoadNumbers(MapRenderContext&) {
    roadNumbersDone_ = true;
    return true;
}

void LabelTile::drawRoadNumbers(MapRenderContext&, ScreenLabelSet&) {}

}  // namespace render
