/*
 * Turns the map descriptions of the open atlas into country records and offers them through
 * CountrySource. The installed object asks for the current map, the map overload collects its
 * descriptions, and the last overload filters them. The first description of a code supplies the
 * titles.
 */
#include "screens/dialogs/route/AtlasCountries.h"

#include <memory>

#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"

namespace screens {

namespace {

AtlasCountries gAtlasCountries;

}  // namespace

void AtlasCountries::countries(std::vector<CountryRecord>& out) { countriesOf(map::Map::currentMap(), out); }

void AtlasCountries::countriesOf(map::Map* map, std::vector<CountryRecord>& out) {
    // Emptied before the null test, so stale records go.
    out.clear();
    if (map == nullptr) return;
    std::vector<std::unique_ptr<map::MapDescription>> descriptions;
    map->getMapDescriptions(descriptions);
    countriesOf(descriptions, out);
}

void AtlasCountries::countriesOf(const std::vector<std::unique_ptr<map::MapDescription>>& descriptions,
                                 std::vector<CountryRecord>& out) {
    out.clear();
    for (const std::unique_ptr<map::MapDescription>& description : descriptions) {
        const auto* entry = dynamic_cast<const map::AtlasEntryExt*>(description.get());
        if (entry == nullptr || entry->entry.name.isEmpty()) continue;
        bool listed = false;
        for (const CountryRecord& country : out) listed = listed || country.code.equals(entry->entry.name);
        if (listed) continue;
        CountryRecord country;
        country.code = entry->entry.name;
        country.names = entry->entry.titles;
        out.push_back(std::move(country));
    }
}

void installAtlasCountries() { CountrySource::install(&gAtlasCountries); }

// Clears the slot only while it still holds this object, so a source installed later by other code
// stays in place.
void uninstallAtlasCountries() {
    if (CountrySource::installed() == &gAtlasCountries) CountrySource::install(nullptr);
}

}  // namespace screens
