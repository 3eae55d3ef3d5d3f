// The settings dialogs the map screen's button menus open, which belong to
// areas above the screens.  The program installs the object that opens them;
// until then the commands open nothing.
//
// Application thread only.
#pragma once

namespace screens {

class MapSettingsDialogs {
public:
    virtual ~MapSettingsDialogs() = default;
    // Runs the GPS settings dialog modally; returns once it is closed.
    virtual void showGpsSettings() {}

    // The installed object, else one that opens nothing (never null).
    static MapSettingsDialogs& current();
    // Not owned; null takes it out again.
    static void install(MapSettingsDialogs* dialogs);
};

}  // namespace screens
