/*
 * Ends the run in steps: quit() only records the confirmation and posts a message,
 * notifyQuitting() sets a flag, and shutdown() releases things, settings last.
 */
#include "app/window/Window.h"
#include "program/Navigator.h"
#include "settings/Settings.h"

namespace program {

void Navigator::shutdown() {
    destroySplash();
    mapWindowObject_.reset();
    skinResources_.reset();
    settings::Settings::instance().shutDown();
}

std::int32_t Navigator::quit(bool restart, bool silent) {
    (void)restart;
    (void)silent;
    quitConfirmed_ = true;
    postMessage(30, 0);
    return 1;
}

void Navigator::notifyQuitting() { exiting_ = true; }

}  // namespace program
