/*
 * Rebuilds the user categories from the atlas and then adds the booking entry and "All" below the
 * hotel category. The update has to come first, because it discards the user categories held so
 * far.
 */
#include "search/poi/HotelTypeFilter.h"

#include "base/text/Translate.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "search/poi/PoiCategories.h"

namespace search {

void refreshHotelTypeFilter(PoiCategories& categories, std::uint16_t language,
                            const PoiSubtypeSource* subtypes, std::unique_ptr<map::ObjectKindCursor> types,
                            const HotelBookingEntry* booking) {
    categories.updateUserCategories(language, subtypes, std::move(types));
    const std::int32_t hotels = categories.hotelCategory();
    if (hotels < 0) return;
    if (booking != nullptr)
        categories.addUserCategory(hotels, os::tr(booking->name.c_str(), kHotelsTypeFilterContext),
                                   booking->key, 1);
    // The booking entry counts here as well, so "All" appears even when the atlas itself names no
    // hotel sub-types.
    if (categories.hasUserCategories(hotels))
        categories.addUserCategory(hotels, os::tr(u"All", kHotelsTypeFilterContext), os::String(), 0);
}

}  // namespace search
