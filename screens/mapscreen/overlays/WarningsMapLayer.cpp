/*
 * Keeps one factory pointer for the whole process; make calls it for each new layer, which then
 * belongs to the caller.
 */
#include "screens/mapscreen/overlays/WarningsMapLayer.h"

namespace screens {

namespace {

WarningsMapLayer::Factory gFactory = nullptr;

}  // namespace

void WarningsMapLayer::install(Factory factory) { gFactory = factory; }

WarningsMapLayer::Factory WarningsMapLayer::installed() { return gFactory; }

std::unique_ptr<WarningsMapLayer> WarningsMapLayer::make() {
    return gFactory != nullptr ? gFactory() : nullptr;
}

}  // namespace screens
