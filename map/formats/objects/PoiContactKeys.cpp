#include "map/formats/objects/PoiContactKeys.h"

#include <array>

namespace map {

const os::String& PoiContactKeys::get(int index) {
    // All five are built together on the first call from any thread; should
    // building one of them throw, the ones already built are destroyed and the
    // next call tries again.  They live until program exit.
    static const std::array<os::String, kCount> keys{os::String(u"PHONE_ID"), os::String(u"DESCRIPTION_ID"),
                                                     os::String(u"FAX_ID"), os::String(u"WEBPAGE_ID"),
                                                     os::String(u"EMAIL_ID")};
    // Callers index by the contact's position in the record, which a damaged
    // map can push past the table: such an index has no key.
    static const os::String none;
    if (index < 0 || index >= kCount) return none;
    return keys[static_cast<std::size_t>(index)];
}

}  // namespace map
