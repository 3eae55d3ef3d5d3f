// The point-of-interest categories and filter in the running program: the
// atlas's searches ask the category table through its seam, the map view
// draws and names what the filter allows at its level, the start-up loads
// the filter, every refresh of the open atlas rebuilds the user categories
// with the hotel entries, and a change of the filter redraws the map.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "render/frame/FrameSeams.h"
#include "search/poi/PoiFilterCategories.h"

namespace program {

class Navigator;
enum class Step;

// The map view's type filters: the filter's drawn and named types at the
// view's level; every type until the filter is loaded.
class PoiViewFilters final : public render::MapViewFilters {
public:
    static PoiViewFilters& instance();
    void typesAtLevel(std::uint32_t level, const map::ObjectTypeSet*& primary,
                      const map::ObjectTypeSet*& secondary) override;
};

// The navigator's listener of the filter while the online services run.
class PoiCategoryListener final : public app::Service, public search::PoiFilterCategories::Listener {
public:
    explicit PoiCategoryListener(Navigator& navigator);
    void filterChanged() override;

private:
    Navigator& navigator_;
};

// The hotel booking service's entry under the hotel category.
inline constexpr const char16_t* kHotelBookingServiceName = u"Hotel booking";
inline constexpr const char16_t* kHotelBookingIconKey = u"hotelbooking";

// The category seam, the map view's filters and the categories' questions
// to the open atlas and the skin; before any map opens.
void installPoiSeams();
void uninstallPoiSeams();

// LoadPoiFilters, RefreshHotelTypeFilter and RemovePoiCategoryLists; false
// for any other step.
bool runPoiStep(Step step);

}  // namespace program
