/*
 * Connects the category table and its filter to the open atlas, the held skin and the map view.
 * Two small adapters put the atlas's subtype table and the skin's icons into the form the search
 * code asks for. installPoiSeams hands out pointers to function-local statics and
 * uninstallPoiSeams takes them back. In between, runPoiStep loads the filter, rebuilds the
 * categories from the current map or unregisters the filter, according to the program step it is
 * given.
 */
#include "program/glue/PoiServices.h"

#include <memory>

#include "map/atlas/Atlas.h"
#include "map/atlas/SearchServices.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/Map.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/TypeTableReader.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "search/poi/HotelTypeFilter.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"

namespace program {

namespace {

// The open atlas's sub-types as its subtype table numbers them.
class AtlasSubtypes final : public search::PoiSubtypeSource {
public:
    // Only a reference is kept, so the adapter must not outlive the table; refreshCategories makes
    // one for a single call.
    explicit AtlasSubtypes(const map::SubtypeTable& table) : table_(table) {}
    std::uint32_t subtypeCount() const override { return table_.count(); }
    const os::LocalizedNames* subtypeNames(std::uint16_t subtype) const override {
        const map::TypeTableEntry* entry = table_.entry(subtype);
        return entry != nullptr ? &entry->names : nullptr;
    }
    os::String subtypeKey(std::uint16_t subtype) const override {
        const map::TypeTableEntry* entry = table_.entry(subtype);
        return entry != nullptr ? entry->name : os::String();
    }

private:
    const map::SubtypeTable& table_;
};

// The held skin's point icons: the foreground image first, then the
// background one.
class SkinIconValues final : public search::PoiIconValues {
public:
    void iconValues(std::uint16_t code, const os::String& key, std::int32_t& value1,
                    std::int32_t& value2) const override {
        // Both values are set before the skin is looked up, so a caller reads -1 and -1 when no
        // skin is held.
        value1 = value2 = -1;
        // The counted reference keeps the skin alive through the lookup even if the holder changes
        // skins.
        os::RefPtr<render::Skin> skin = render::SkinHolder::heldSkin();
        if (skin == nullptr) return;
        render::IconSpec icon;
        skin->poiIconForward(code, key, icon);
        value1 = icon.iconA;
        value2 = icon.iconB;
    }
};

SkinIconValues& skinIcons() {
    static SkinIconValues icons;
    return icons;
}

// Null both when no map is open and when the open map is not an atlas, since the cast passes null
// through.
map::Atlas* openAtlas() { return dynamic_cast<map::Atlas*>(map::Map::currentMap()); }

// With no map open the categories stay as they were. A map that is no atlas, or an atlas without a
// subtype table, still supplies its type cursor, and the subtypes are then passed as null.
void refreshCategories() {
    map::Map* map = map::Map::currentMap();
    if (map == nullptr) return;
    std::unique_ptr<map::ObjectKindCursor> types(map->createTypeCursor());
    map::Atlas* atlas = openAtlas();
    const map::SubtypeTable* table = atlas != nullptr ? atlas->subtypeTable() : nullptr;
    std::unique_ptr<AtlasSubtypes> subtypes =
        table != nullptr ? std::make_unique<AtlasSubtypes>(*table) : nullptr;
    const search::HotelBookingEntry booking{os::String(kHotelBookingServiceName),
                                            os::String(kHotelBookingIconKey)};
    // Read at every refresh, so a changed setting shows in the categories only after the next one.
    // When it is off, null is passed in place of the entry.
    const bool bookingOn = settings::Settings::instance().EnableHotelBookingService.get();
    search::refreshHotelTypeFilter(search::PoiCategories::instance(), os::LocalizedNames::kCurrentLanguage,
                                   subtypes.get(), std::move(types), bookingOn ? &booking : nullptr);
}

}  // namespace

PoiViewFilters& PoiViewFilters::instance() {
    static PoiViewFilters filters;
    return filters;
}

void PoiViewFilters::typesAtLevel(std::uint32_t level, const map::ObjectTypeSet*& primary,
                                  const map::ObjectTypeSet*& secondary) {
    search::PoiFilterCategories& filter = search::PoiFilterCategories::instance();
    if (!filter.isLoaded()) {
        primary = secondary = nullptr;
        return;
    }
    // One call fills both results: the returned set becomes primary, and secondary is written
    // through the argument.
    primary = &filter.visibleTypes(static_cast<std::int32_t>(level), secondary);
}

PoiCategoryListener::PoiCategoryListener(Navigator& navigator) : navigator_(navigator) {}

void PoiCategoryListener::filterChanged() { navigator_.redrawMap(); }

void installPoiSeams() {
    search::PoiCategories& categories = search::PoiCategories::instance();
    // The table gets its icon source and type query before the seam makes it reachable, so nothing
    // that comes through the seam finds it half set up.
    categories.setIconValues(&skinIcons());
    // Until the first refresh from an atlas, whether it holds a category's
    // objects is asked type by type.
    categories.setTypeQuery([](std::int32_t kind, std::uint16_t code) {
        // The atlas is looked up at each question, so the query stays usable across map changes
        // and answers false while no atlas is open.
        map::Atlas* atlas = openAtlas();
        return atlas != nullptr && atlas->hasObjectType(map::ObjectKey{kind, code, 0});
    });
    map::PoiCategoriesSeam::install(&categories);
    render::MapViewFilters::install(&PoiViewFilters::instance());
}

void uninstallPoiSeams() {
    // Reverse order of installing: the view and the seam let go first, then the table loses the
    // callbacks they could have reached.
    render::MapViewFilters::install(nullptr);
    map::PoiCategoriesSeam::install(nullptr);
    search::PoiCategories& categories = search::PoiCategories::instance();
    categories.setTypeQuery(nullptr);
    categories.setIconValues(nullptr);
}

// True says that the step belongs here, not that it changed something: RefreshHotelTypeFilter
// returns true even with no map open.
bool runPoiStep(Step step) {
    switch (step) {
    case Step::LoadPoiFilters: {
        // Read afresh: the settings may have changed since another run of
        // the process loaded it.
        search::PoiFilterCategories::instance().load();
        return true;
    }
    case Step::RefreshHotelTypeFilter:
        refreshCategories();
        return true;
    case Step::RemovePoiCategoryLists:
        search::PoiFilterCategories::instance().unregister();
        return true;
    default:
        return false;
    }
}

}  // namespace program
