// The open atlas's countries, as the avoided-countries screens list them:
// one per map file of the atlas, by the code that the route calculation
// matches in AvoidCountries (the file's atlas record name) with the titles
// the record gives it by language.  A file that names no code is left out,
// and so is a second file of a code already listed.
//
// Application thread only.
#pragma once

#include <memory>
#include <vector>

#include "screens/dialogs/route/AvoidedCountries.h"

namespace map {
class Map;
class MapDescription;
}  // namespace map

namespace screens {

class AtlasCountries final : public CountrySource {
public:
    // Reads the current map's descriptions; nothing while none is open.
    void countries(std::vector<CountryRecord>& out) override;

    // The countries of map (null: none).
    static void countriesOf(map::Map* map, std::vector<CountryRecord>& out);
    // The countries of an atlas's map descriptions.
    static void countriesOf(const std::vector<std::unique_ptr<map::MapDescription>>& descriptions,
                            std::vector<CountryRecord>& out);
};

// The program's source in; out again.
void installAtlasCountries();
void uninstallAtlasCountries();

}  // namespace screens
