// The key actions of the map screen's pages that the program's screens
// answer: "Open atlas" runs the Atlases screen.  The others keep the plain
// answers of screens::KeyActionServices until their screens are built.
#pragma once

#include "screens/mapscreen/pages/KeyActionServices.h"

namespace program {

class NavigatorKeyActions final : public screens::KeyActionServices {
public:
    // Whether the user left the Atlases screen by opening an atlas.
    bool openAtlases() override;

    static NavigatorKeyActions& instance();
};

}  // namespace program
