/*
 * Reads the environment on each call, treating an empty variable as an unset one.
 */
#include "platform/SystemLocale.h"

#include <cstdlib>

namespace platform {

const char* systemLocaleName() {
    const char* all = std::getenv("LC_ALL");
    if (all && *all) {
        return all;
    }
    const char* lang = std::getenv("LANG");
    return lang && *lang ? lang : nullptr;
}

}  // namespace platform
