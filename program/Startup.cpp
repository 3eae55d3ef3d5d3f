/*
 * Takes the program from its command line to the map window: handleStartup() either signals an
 * instance already running or calls run(), and initialize() opens the settings, loads the skin and
 * runs the window.
 */
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/system/SingleInstance.h"
#include "program/Navigator.h"
#include "program/StartupParts.h"
#include "settings/Settings.h"

namespace program {

std::int32_t Navigator::handleStartup(const os::String& programPath,
                                      const os::Vector<os::String>& arguments) {
    parseCommandLine(arguments);
    if (os::SingleInstance::instance().isAlreadyRunning()) {
        // The running instance comes to the front; this one builds nothing.
        if (app::PlatformWindow* platform = app::PlatformWindow::instance())
            platform->sendToOtherInstances(65, nullptr, 0);
        return 0;
    }
    run(programPath);
    return 0;
}

void Navigator::initialize() {
    settings::Settings::instance().openStore();
    // loadSkin() has already shown the error, so only the quitting mark is left to set.
    if (!loadSkin(true)) {
        notifyQuitting();
        return;
    }
    mapWindowObject_ = parts_.mapWindow(*this);
    // Returns once the window's modal run is over, hence the quitting mark after it.
    runModal(mapWindowObject_.get());
    notifyQuitting();
}

bool Navigator::initializeMaps() {
    mapsStarting_ = true;
    started_ = true;
    return true;
}

}  // namespace program
