#include "platform/testing/SoftwareGL.h"

#include <cstdlib>

namespace platform::testing {

void useSoftwareGL() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

}  // namespace platform::testing
