// The search history's two calls upward: the settings start-up moves the
// history of old versions into the history file, and the history names an
// object without a name of its own by its type, as the object cards do.
#pragma once

namespace program {

// Before the settings store opens.
void installSearchHistoryHooks();
void uninstallSearchHistoryHooks();

}  // namespace program
