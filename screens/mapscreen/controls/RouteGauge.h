// The three gauges of the route's end over the map: time left, distance left
// and arrival time.  Each shows one dashboard field, chosen by the user in
// MapGauges (item 0, 1 or 2) and found by key in the installed dashboard
// fields; a tap opens the route popup, whose "Select gauge" picks another.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/controls/OnMapButton.h"

namespace screens {

class MapWindow;

class RouteGauge final : public GaugeButton {
public:
    // Skin font numbers of the map's gauges.
    static constexpr std::int32_t kValueFont = 25;
    static constexpr std::int32_t kUnitFont = 26;
    static constexpr std::int32_t kTitleFont = 27;

    // kind is one of the three route gauge slots; the field is item
    // (kind's position) of MapGauges, else that slot's default key.
    RouteGauge(ui::Widget* parent, MapWindow* window, MapControlKind kind);

    // The gauge's position among the three (0 to 2) and the key it shows
    // when MapGauges names none.
    static std::int32_t indexOf(MapControlKind kind);
    static const char16_t* defaultKey(MapControlKind kind);

    // Another field; an empty key shows none.
    void setKey(const os::String& key);
    const os::String& key() const { return key_; }

    // Without dashboard fields to show, the gauge would be an empty frame:
    // it stays hidden until they are installed.
    bool setHidden(bool hidden) override;
    os::String titleText() const override;
    void valueTexts(os::String& value, os::String& unit) const override;
    void onTap() override;

private:
    MapWindow* window_;
    MapControlKind kind_;
    os::String key_;
};

}  // namespace screens
