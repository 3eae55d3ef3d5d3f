#include "platform/XErrorFilter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

using XErrorFilter = int (*)(Display*, XErrorEvent*);

std::atomic<XErrorFilter> gPrevious{nullptr};

int filterXError(Display* display, XErrorEvent* error) {
    if (dropsXError(error->error_code, error->request_code)) return 0;
    const XErrorFilter previous = gPrevious.load(std::memory_order_acquire);
    return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

bool dropsXError(unsigned char errorCode, unsigned char requestCode) {
    return errorCode == BadWindow && requestCode == X_SendEvent;
}

void installXErrorFilter() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Loaded for good: the handler must outlive every start and end of
        // SDL's video, and SDL's X driver, loading the same library, gets
        // this copy of Xlib.  Without X here there is nothing to filter.
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
        if (xlib == nullptr) return;
        using SetHandler = XErrorFilter (*)(XErrorFilter);
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
            gPrevious.store(set(&filterXError), std::memory_order_release);
    });
}

}  // namespace platform
