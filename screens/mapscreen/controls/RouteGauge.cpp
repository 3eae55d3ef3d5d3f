/*
 * Picks the dashboard field of one route gauge and passes its caption, value and unit to the gauge
 * button that draws them. The constructor settles the key from the user's list or the slot's
 * default; later calls read that key, and setKey() replaces it. A tap goes to routeGaugeTapped()
 * with the gauge's slot, not its key.
 */
#include "screens/mapscreen/controls/RouteGauge.h"

#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/controls/RouteGaugePanels.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "settings/Settings.h"

namespace screens {

namespace img = graphics::img;

RouteGauge::RouteGauge(ui::Widget* parent, MapWindow* window, MapControlKind kind)
    : GaugeButton(parent, img::kRouteGaugeBg, img::kRouteGaugeBgP, kValueFont, kUnitFont, kTitleFont),
      window_(window),
      kind_(kind) {
    // A column of gauges lines up at its widest, as the speed gauge does.
    layoutFlags_ = kFillWidth;
    const std::int32_t index = indexOf(kind);
    const os::String fallback(defaultKey(kind));
    // A kind outside the three slots has index -1, so the list is not read; its default key is
    // empty too, and the gauge ends up without a field.
    os::String chosen =
        index >= 0
            ? settings::Settings::instance().MapGauges.getAt(static_cast<std::uint32_t>(index), fallback)
            : os::String();
    // The list's items start empty: an item the user never chose is the
    // slot's own field.
    if (chosen.length() == 0) chosen = fallback;
    key_ = chosen;
    // Goes through the override below, so the gauge starts hidden when no registry is installed.
    setHidden(false);
}

std::int32_t RouteGauge::indexOf(MapControlKind kind) {
    switch (kind) {
    case MapControlKind::kTimeToDestination:
        return 0;
    case MapControlKind::kDistanceToDestination:
        return 1;
    case MapControlKind::kArrivalTime:
        return 2;
    default:
        return -1;
    }
}

const char16_t* RouteGauge::defaultKey(MapControlKind kind) {
    switch (kind) {
    case MapControlKind::kTimeToDestination:
        return u"ete_final";
    case MapControlKind::kDistanceToDestination:
        return u"distance_final";
    case MapControlKind::kArrivalTime:
        return u"eta_final";
    default:
        return u"";
    }
}

void RouteGauge::setKey(const os::String& key) { key_ = key; }

bool RouteGauge::setHidden(bool hidden) {
    if (GaugeRegistry::installed() == nullptr) hidden = true;
    return GaugeButton::setHidden(hidden);
}

// An empty key gives an empty title and is not looked up.
os::String RouteGauge::titleText() const { return key_.length() != 0 ? gaugeCaption(key_) : os::String(); }

void RouteGauge::valueTexts(os::String& value, os::String& unit) const {
    gaugeValueAndUnit(key_, value, unit);
}

void RouteGauge::onTap() {
    if (window_ != nullptr) routeGaugeTapped(*window_, kind_);
}

}  // namespace screens
