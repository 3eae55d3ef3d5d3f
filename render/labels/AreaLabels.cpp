// TEMPORARY stand-in until the area and centered labels land: the stages
// place nothing.  The owner of the area labels replaces this file whole.
#include "render/labels/LabelTile.h"

namespace render {

void LabelTile::placeAreaLabels() { areasDone_ = true; }

void LabelTile::drawAreaLabels(MapRenderContext&, ScreenLabelSet&) {}

void LabelTile::placeCenteredLabels(MapRenderContext&) { centeredDone_ = true; }

void LabelTile::drawCenteredLabels(MapRenderContext&, ScreenLabelSet&) {}

}  // namespace render
