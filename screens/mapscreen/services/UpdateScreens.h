// The updater's and the market's screens.  Until they are built none opens.
#pragma once

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class MapScreenPage;

class UpdateScreens : public Installed<UpdateScreens> {
public:
    virtual ~UpdateScreens() = default;
    // The "Application update" dialog; whether the user completed it.
    virtual bool runApplicationUpdate() { return false; }
    // The "My Orvalis" product list on the menu host (null: none).
    virtual void openMyProducts(MapScreenPage* /*host*/) {}
    // The market's map list, run modally; returns once it closed.
    virtual void runMarketMapList() {}
    // The updater's completed purchase from the map market, the loading of
    // its maps and the end of its notice; there is no market, so no
    // purchase is ever completed.
    virtual bool hasCompletedPurchase() { return false; }
    virtual void loadPurchasedMaps() {}
    virtual void purchaseNoticeHandled() {}
};

}  // namespace screens
