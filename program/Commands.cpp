/*
 * Offers each command to runStatusCommand first; only one it declines can begin the exit.
 */
#include "program/Navigator.h"

namespace program {

void Navigator::handleCommand(std::int32_t id, std::intptr_t parameter) {
    if (runStatusCommand(id, parameter)) return;
    switch (id) {
    case 29:
    case 30:
        beginExit();
        break;
    default:
        break;
    }
}

}  // namespace program
