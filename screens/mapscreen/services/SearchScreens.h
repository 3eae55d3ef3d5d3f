// The search screens of the Find menu.  Each runs modally; until the search
// is built none opens and none reports a result.
#pragma once

#include <cstdint>

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class SearchScreens : public Installed<SearchScreens> {
public:
    enum class Screen : std::int32_t {
        kAddress,
        // The search-area menu of the nearest places.
        kNearest,
        // Starts at FindByCoordsLat and FindByCoordsLon.
        kCoordinates,
        kHistory,
        kFavourites,
    };

    virtual ~SearchScreens() = default;
    // Whether the user completed the search (a place was chosen).
    virtual bool open(Screen) { return false; }
};

}  // namespace screens
