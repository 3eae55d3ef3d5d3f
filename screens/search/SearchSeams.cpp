/*
 * Ties the map screen's search interfaces to the dialogs and the lookup that carry them out.
 * installSearchSeams() registers two objects of static storage, and calls through SearchScreens
 * and PlaceSearch then land in the overrides here. open() picks the dialog for a menu entry,
 * findNearbyObjects() turns the caller's choice of types into a set for mergeResults(), and
 * showDetails() translates the dialog's answer into kChosen, kSecondAction or kNothing.
 */
#include "screens/search/SearchSeams.h"

#include <memory>

#include "base/text/PatternMatcher.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/dialogs/objects/MapWindowDetails.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/dialogs/objects/SearchResultLists.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/search/CoordinatesSearchDlg.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/search/SearchHistoryDlg.h"

namespace screens {

namespace {

ProgramSearchScreens gSearchScreens;
ProgramPlaceSearch gPlaceSearch;

// The types a nearby search looks for: the caller's set, else the kind's
// type, as a whole or one subtype of it.
void typesOfNearby(const NearbyTypes& nearby, map::ObjectTypeSet& out) {
    // A given set wins outright: kind, type and subtype are then not looked at.
    if (nearby.set != nullptr) {
        out = *nearby.set;
        return;
    }
    // A negative type means no restriction, whatever the kind.
    if (nearby.type < 0) {
        out.setAll();
        return;
    }
    const auto code = static_cast<std::uint16_t>(nearby.type);
    // Subtype 0 stands for the whole type, and values outside 1 to 0xFFFE fall back to it: type 19
    // with subtype 3 adds (19, 3), with subtype -1 it adds (19, 0).
    const bool oneSubtype = nearby.subtype >= 1 && nearby.subtype <= 0xFFFE;
    out.add(nearby.kind, code, oneSubtype ? static_cast<std::uint16_t>(nearby.subtype) : 0);
}

}  // namespace

bool ProgramSearchScreens::open(Screen screen) {
    switch (screen) {
    case Screen::kAddress:
        return AddressSearchDlg::run();
    case Screen::kNearest:
        // The menu hands back no result, so this entry reports false even though it was opened.
        SearchAreaMenu::open();
        return false;
    case Screen::kCoordinates:
        return CoordinatesSearchDlg::run();
    case Screen::kHistory:
        return SearchHistoryDlg::runHistory();
    case Screen::kFavourites:
        return SearchHistoryDlg::runFavorites();
    }
    return false;
}

void ProgramPlaceSearch::findNearbyObjects(const os::Point& center, float radiusMetres,
                                           const ObjectCard& reference, const SearchAreas* /*areas*/,
                                           const NearbyTypes& types, std::uint32_t maximum,
                                           std::vector<ObjectCard>& out) {
    map::ObjectTypeSet set;
    typesOfNearby(types, set);
    // No typed text: every name passes, the nearest first.
    const os::PatternMatcher everyName;
    mergeResults(center, radiusMetres, reference, everyName, &set, maximum, out);
}

std::int32_t ProgramPlaceSearch::showDetails(const std::vector<ObjectCard>& cards, const os::Point& position,
                                             std::int32_t& index) {
    if (cards.empty()) return kNothing;
    ObjectDetailsServices& services = services_ != nullptr ? *services_ : programDetailsServices();
    std::int32_t shown = 0;
    const std::int32_t answer = PoiDetailsDlg::run(cards, position, 0, &shown, services);
    if (answer == PoiDetailsDlg::kShowOnMap) {
        // index is written only here; with the other answers the caller's value stays as it was.
        index = shown;
        return kChosen;
    }
    return answer == PoiDetailsDlg::kRouteCommand ? kSecondAction : kNothing;
}

void installSearchSeams() {
    SearchScreens::install(&gSearchScreens);
    PlaceSearch::install(&gPlaceSearch);
}

void uninstallSearchSeams() {
    PlaceSearch::install(nullptr);
    SearchScreens::install(nullptr);
}

}  // namespace screens
