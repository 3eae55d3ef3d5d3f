/*
 * Fills in the fixed version 8.0.0 and always succeeds.
 */
#include "platform/SystemVersion.h"

namespace platform {

bool systemVersion(SystemVersion& version) {
    version.major = 8;
    version.minor = 0;
    version.build = 0;
    return true;
}

}  // namespace platform
