/*
 * Counts busy holders, never going below zero, and asks for a redraw on every call.
 */
#include "screens/mapscreen/mapcontrol/MapControlServices.h"

#include "ui/dialogs/DialogServices.h"

namespace screens {

void BackgroundWork::beginBusy() {
    ++busyCount_;
    ui::DialogServices::requestUpdate();
}

void BackgroundWork::endBusy() {
    if (busyCount_ > 0) --busyCount_;
    ui::DialogServices::requestUpdate();
}

}  // namespace screens
