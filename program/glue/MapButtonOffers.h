// What the navigator can offer on the map: the battery button where the
// power supply tells a level, the jams button where a traffic feed is set
// up.  There is no chat service in this program, so the Talks button is
// never offered.
#pragma once

#include "app/mapbuttons/MapButtons.h"

namespace program {

class Navigator;

class MapButtonOffers final : public app::MapButtonAvailability {
public:
    explicit MapButtonOffers(Navigator& navigator) : navigator_(navigator) {}

    bool chatAvailable() const override { return false; }
    bool batteryLevelKnown() const override;
    bool hasFeedSource() const override;

private:
    Navigator& navigator_;
};

}  // namespace program
