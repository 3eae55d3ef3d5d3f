// The seams of the lower areas that only the program can fill: the toolkit's
// and the dialogs' requests for a screen update, the deferred messages, the
// skin's named colours for list rows, the GL scene's window, the speed
// signs' unit, the fault handlers, the key bindings, the start-up-complete
// flag, the map screen's services, menus and controls, the pages' key
// actions, what the atlas screens and their indexing ask of the navigator,
// the Settings menu's "User maps" and the answer which serial ports the GPS
// may use.  The start-up sequence calls these at its
// stages; each seam reaches the navigator through Navigator::instance(), so
// one installed past the navigator's life does nothing.
//
// The seams that come with the skin package (the toolkit's image cache and
// skin provider, the widget frames, the skin factory, holder and services,
// the markup parser and the yes/no question) are installed where the package
// is loaded (SkinLoading.cpp).  SeamTable.h lists every process-global seam
// the running program fills.
//
// Seams whose filler is not part of the program yet stay empty, each with
// one line in ProgramSeams.cpp that names the subsystem that will fill it.
#pragma once

namespace program {

// The first thing the start-up does, before any window or dialog exists.
void installProgramSeams();
// The navigator's end: the seams and flags that speak for a running start-up
// are taken back, so that a later navigator of the same process starts clean.
void uninstallProgramSeams();
// The GL scene context learns the application's window, and the contrast
// and brightness settings (start-up, after the settings store opened).
void applySceneSettings();
// Shut-down: the scene forgets the window.
void releaseSceneWindow();
// Once the maps have been initialised: the key bindings from the settings,
// and the flag by which message boxes know the start-up is over.
void completeStartup();

}  // namespace program
