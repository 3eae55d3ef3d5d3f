// The key actions of the map screen's pages that the program's screens and
// services answer: "Open atlas" runs the Atlases screen, "Route properties"
// the Route page, the search keys open the Find menu's screens (the address
// search, the history, the search-area menu of the nearest places), the
// waypoint keys the waypoint screens and the navigator's Home and Work, the
// mute and the volume keys go to the sound output.  The others keep the
// plain answers of screens::KeyActionServices until their screens are built.
#pragma once

#include "screens/mapscreen/pages/KeyActionServices.h"

namespace program {

class NavigatorKeyActions final : public screens::KeyActionServices {
public:
    // Whether the user left the Atlases screen by opening an atlas.
    bool openAtlases() override;
    void openAddressSearch() override;
    void openSearchHistory() override;
    void openSearchArea() override;
    void openWaypointList() override;
    // The Route page and the Buttons page, as the main menu opens them.
    void openRoutePlanning() override;
    void openButtonsSettings() override;
    // Flag 1 asks the waypoint dialog first.
    bool createWaypoint(const os::Point& point, const os::DateTime& time, std::optional<float> altitude,
                        std::int32_t flags) override;
    void routeToSpecial(Special special) override;
    // Through the sound module and the volume; nothing while the sound
    // output is not built.
    void toggleMute() override;
    void volumeUp() override;
    void volumeDown() override;

    static NavigatorKeyActions& instance();
};

}  // namespace program
