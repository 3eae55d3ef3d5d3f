// The text that tells the user, after the atlases of a folder were resolved
// against each other, which were loaded, which conflicted with which and
// which will be deleted.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace map {

class AtlasContent;

class MapConflicts {
public:
    // Without conflict pairs: false, report untouched.  Otherwise report is
    // replaced by the loaded atlases and the conflicts and deletions
    // sections, names taken in language; the quoted names of the conflicted
    // atlases not marked for deletion are appended to conflicted, ", "
    // between them.  True when either section has a line.
    static bool report(const AtlasContent& content, std::uint16_t language, os::String& report,
                       os::String& conflicted);
};

}  // namespace map
