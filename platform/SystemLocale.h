// The system's locale setting on Linux: the POSIX locale name that stands in
// for the device's default language ("ru_RU.UTF-8", "sr_RS@latin").  The
// program turns it into a language id through its own locale table.
#pragma once

namespace platform {

// LC_ALL when set and not empty, else LANG; null when neither is set.
const char* systemLocaleName();

}  // namespace platform
