// The window thread from the program's start to its end: the single-instance
// guard, the window layer's four objects, the message loop, and the
// application thread that the loop starts once the window exists.
#pragma once

#include <cstdint>

#include "app/window/MainPlatformWindow.h"

namespace os {
class SingleInstance;
}

namespace app {

// Runs the program on the calling thread, which becomes the window thread,
// and returns the application's result when the loop has ended (0 for one
// below 1; kFaultExitCode when a fault or exception ended the application's
// run).  When the guard could not make its lock, or the window cannot be
// made, it says why on standard error and returns kStartFailedExitCode with
// no application run.  A later start (the guard finds
// the program running) still gets its window and application thread: the
// application decides whether to hand its request over.  The instance that
// runs first takes the requests of later starts.
std::int32_t winMain(ApplicationEntry entry, os::SingleInstance& guard);
// The same with the process's own guard.
std::int32_t winMain(ApplicationEntry entry);

}  // namespace app
