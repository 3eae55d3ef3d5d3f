// The end of the road for errors the program cannot go on from.
#pragma once

namespace os {

using FatalErrorHandler = void (*)(int code);
// Installs the handler that fatalError calls first and returns the previous
// one (the application installs one that runs its exit operation).
FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler);
// The handler installed now, null while there is none.
FatalErrorHandler installedFatalErrorHandler();

// Runs after the handler, right before the process ends; the single-instance
// guard installs its teardown here (closing its lock, launching a requested
// restart).  Returns the previous hook.
using FatalExitHook = void (*)();
FatalExitHook setFatalExitHook(FatalExitHook hook);

// Calls the handler with the code, then the exit hook, then ends the process
// at once with exit code 3; static destructors and exit functions do not run.
[[noreturn]] void fatalError(int code);

// The same end without the handler: the exit hook, then exit code 3.  The
// application's own hard end uses it, since the handler may be what started
// that end.
[[noreturn]] void fatalExit();

}  // namespace os
