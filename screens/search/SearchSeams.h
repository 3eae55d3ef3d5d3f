// What the search installs into the map screen: the Find menu's screens
// (the address search, the search-area menu of the nearest places, the
// coordinates, the history and the favourites, which the main menu and the
// key actions open through SearchScreens), and the place search behind the
// object balloons, the point dialog and the cursor card's details (the
// objects around a point and the details screen over them).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/services/SearchScreens.h"

namespace screens {

class ObjectDetailsServices;

// The Find menu's screens, each run modally.
class ProgramSearchScreens final : public SearchScreens {
public:
    bool open(Screen screen) override;
};

// The objects around a point merged with the online points of interest,
// and the details screen over a list of them.
class ProgramPlaceSearch final : public PlaceSearch {
public:
    // Null: the program's (the running map window and route manager).
    explicit ProgramPlaceSearch(ObjectDetailsServices* services = nullptr) : services_(services) {}

    void findNearbyObjects(const os::Point& center, float radiusMetres, const ObjectCard& reference,
                           const SearchAreas* areas, const NearbyTypes& types, std::uint32_t maximum,
                           std::vector<ObjectCard>& out) override;
    bool offersDetails() const override { return true; }
    // kChosen with index when the user asked for the map at a card;
    // kSecondAction when a route command was carried out.
    std::int32_t showDetails(const std::vector<ObjectCard>& cards, const os::Point& position,
                             std::int32_t& index) override;

private:
    ObjectDetailsServices* services_;
};

// Both in; out again, the map screen's search back to opening nothing.
void installSearchSeams();
void uninstallSearchSeams();

}  // namespace screens
