/*
 * Keeps one unowned pointer to the installed simulation and answers with a shared do-nothing
 * object while that pointer is null.
 */
#include "app/fixdispatch/PositionSimulation.h"

namespace app {

namespace {

PositionSimulation* gInstalledSimulation = nullptr;

}  // namespace

PositionSimulation& PositionSimulation::current() {
    static PositionSimulation none;
    return gInstalledSimulation ? *gInstalledSimulation : none;
}

void PositionSimulation::install(PositionSimulation* simulation) { gInstalledSimulation = simulation; }

}  // namespace app
