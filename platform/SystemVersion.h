// What the system says of its version, for the choices that depend on it.
#pragma once

#include <cstdint>

namespace platform {

struct SystemVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

// False when the system cannot tell.  This platform reports itself as newer
// than every system version the program treats specially (major 8): none of
// the device's screen drivers exist here.
bool systemVersion(SystemVersion& version);

}  // namespace platform
