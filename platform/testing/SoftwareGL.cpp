/*
 * Steers Mesa through environment variables and pins libraries with dlopen handles that are never
 * closed. Mesa reads the variables as it loads and starts, so useHeadlessSoftwareGL sets them all
 * before it opens EGL and GLES.
 */
#include "platform/testing/SoftwareGL.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace platform::testing {

void useSoftwareGL() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

void useHeadlessSoftwareGL() {
    useSoftwareGL();
    setenv("EGL_PLATFORM", "surfaceless", 1);
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
    dlopen("libGLESv1_CM.so.1", RTLD_NOW | RTLD_NODELETE);
}

void keepGLDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                // Another reference that is never dropped, and NODELETE for
                // good measure.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NODELETE);
            }
            // Zero continues the walk, so every loaded module whose name matches is pinned.
            return 0;
        },
        nullptr);
}

}  // namespace platform::testing
