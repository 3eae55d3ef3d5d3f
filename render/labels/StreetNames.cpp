// TEMPORARY stand-in until the street-name placement lands: the street stage
// places nothing.  The owner of the street names replaces this file whole.
#include "render/labels/LabelTile.h"

namespace render {

void PathRunFinderDelete::operator()(PathRunFinder*) const {}

PathRunFinderPtr makePathRunFinder(LabelTile&) { return PathRunFinderPtr(); }

bool LabelTile::placeStreetNames(MapRenderContext&) {
    streetsDone_ = true;
    return false;
}

void LabelTile::drawStreetNames(MapRenderContext&, ScreenLabelSet&) {}

}  // namespace render
