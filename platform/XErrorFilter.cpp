#include "platform/XErrorFilter.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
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
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
        // Xlib is SDL's, loaded by its X driver; nothing of it is linked here.
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (xlib == nullptr) return;
        using SetHandler = XErrorFilter (*)(XErrorFilter);
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
            gPrevious.store(set(&filterXError), std::memory_order_release);
        // SDL keeps the library loaded while its video runs.
        dlclose(xlib);
    });
}

}  // namespace platform
