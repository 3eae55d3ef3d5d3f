// Tests that load the real GL libraries pin Mesa's software renderer, so
// they draw the same on every machine and need no graphics hardware.
#pragma once

namespace platform::testing {

// Sets LIBGL_ALWAYS_SOFTWARE=1 and GALLIUM_DRIVER=llvmpipe for this process.
// Call before the first GL library is loaded.
void useSoftwareGL();

// useSoftwareGL, and no window system: Mesa's default display becomes the
// surfaceless one.  The GL libraries stay mapped for the rest of the
// process, since Mesa keeps driver allocations that only its own globals
// reach and an unloaded library would leave them reading as leaks.
void useHeadlessSoftwareGL();

// Keeps Mesa's driver module loaded for the rest of the process.  EGL loads
// it when a display is initialised and unloads it at eglTerminate; what the
// driver still held then reads as leaked.  Call once a display has been
// initialised.
void keepGLDriverLoaded();

}  // namespace platform::testing
