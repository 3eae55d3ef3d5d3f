/*
 * Keeps one installed dialogs object and answers with a do-nothing one, built on first use, while
 * none is installed.
 */
#include "screens/mapscreen/MapSettingsDialogs.h"

namespace screens {

namespace {

MapSettingsDialogs* gInstalled = nullptr;

}  // namespace

MapSettingsDialogs& MapSettingsDialogs::current() {
    static MapSettingsDialogs none;
    return gInstalled ? *gInstalled : none;
}

void MapSettingsDialogs::install(MapSettingsDialogs* dialogs) { gInstalled = dialogs; }

}  // namespace screens
