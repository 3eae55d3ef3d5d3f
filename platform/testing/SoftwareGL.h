// Tests that load the real GL libraries pin Mesa's software renderer, so
// they draw the same on every machine and need no graphics hardware.
#pragma once

namespace platform::testing {

// Sets LIBGL_ALWAYS_SOFTWARE=1 and GALLIUM_DRIVER=llvmpipe for this process.
// Call before the first GL library is loaded.
void useSoftwareGL();

}  // namespace platform::testing
