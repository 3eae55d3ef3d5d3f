// The categories as the application refreshes them while an atlas is open:
// the atlas's sub-types, then under the hotel category the hotel booking
// service's entry (while the service is enabled) and "All" in front of the
// hotel entries, so that a list of hotel kinds can go back to every hotel.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace map {
class ObjectKindCursor;
}

namespace search {

class PoiCategories;
class PoiSubtypeSource;

// The hotel booking service as its entry shows it.
struct HotelBookingEntry {
    // Translated in the "Hotels type filter" context.
    os::String name;
    // The key the skin's icon for the entry is found by.
    os::String key;
};

inline constexpr const char16_t* kHotelsTypeFilterContext = u"Hotels type filter";

// booking: null while the service is disabled.  types is taken over.
void refreshHotelTypeFilter(PoiCategories& categories, std::uint16_t language,
                            const PoiSubtypeSource* subtypes, std::unique_ptr<map::ObjectKindCursor> types,
                            const HotelBookingEntry* booking);

}  // namespace search
