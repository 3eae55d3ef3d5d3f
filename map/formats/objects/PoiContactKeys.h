// The keys under which the maps store an object's contact texts: the i-th
// contact text that a map reads goes under key i.
#pragma once

#include "base/text/String.h"

namespace map {

class PoiContactKeys {
public:
    static constexpr int kCount = 5;

    // "PHONE_ID", "DESCRIPTION_ID", "FAX_ID", "WEBPAGE_ID", "EMAIL_ID" for
    // index 0 to 4; an empty text for any other index.
    static const os::String& get(int index);
};

}  // namespace map
