// What the standard dialogs need of screens above the toolkit: returning to
// the map, the error box, and whether start-up has finished.  Without an
// installed hook the window layer's own behaviour applies (closing down to
// the map, the application's error box); an installed hook replaces it
// (tests install fakes).  Start-up counts as unfinished until it is set.
// Application thread only.
#pragma once

#include "base/text/String.h"

namespace ui {

// How the dialogs return to the map screen: a hook a test may install in
// place of closing the windows above the map.
class MapWindowHooks {
public:
    using ShowOnTopHook = void (*)();

    // Null brings back the default.
    static void setShowOnTop(ShowOnTopHook hook) { showOnTop_ = hook; }
    // Closes every dialog down to the map screen: the top window ends with
    // the result that closes windows until the map refuses.
    static void showOnTop();

private:
    static inline ShowOnTopHook showOnTop_ = nullptr;
};

// The program's error box.
using ErrorBoxHook = void (*)(const os::String& caption, const os::String& text);
// Null brings back the default: the message box "ErrorMsgBox"
// (msgbox/MsgBoxFunctions.h), or the platform's box before a skin exists.
void setErrorBox(ErrorBoxHook hook);
// Shows text under caption; blocks until the box is closed.
void showError(const os::String& caption, const os::String& text);
// The platform's box of the live application (nothing without one),
// captioned with the program's name when caption is empty.
void applicationErrorBox(const os::String& caption, const os::String& text);

// Set by the application once the maps have been initialised.
class StartupState {
public:
    static bool isComplete() { return complete_; }
    static void setComplete(bool complete) { complete_ = complete; }

private:
    static inline bool complete_ = false;
};

}  // namespace ui
