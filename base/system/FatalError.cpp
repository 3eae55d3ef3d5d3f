#include "base/system/FatalError.h"

#include <atomic>
#include <cstdlib>

namespace os {

namespace {

std::atomic<FatalErrorHandler> gHandler{nullptr};
std::atomic<FatalExitHook> gExitHook{nullptr};

constexpr int kFatalExitCode = 3;

}  // namespace

FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler) { return gHandler.exchange(handler); }

FatalErrorHandler installedFatalErrorHandler() { return gHandler.load(); }

FatalExitHook setFatalExitHook(FatalExitHook hook) { return gExitHook.exchange(hook); }

void fatalError(int code) {
    // Whatever the handler or the hook throw, the process must still end here:
    // the callers rely on this function not coming back.
    if (FatalErrorHandler handler = gHandler.load()) {
        try {
            handler(code);
        } catch (...) {
        }
    }
    fatalExit();
}

void fatalExit() {
    if (FatalExitHook hook = gExitHook.load()) {
        try {
            hook();
        } catch (...) {
        }
    }
    std::_Exit(kFatalExitCode);
}

}  // namespace os
