// What the user answers or is told when guidance comes back with something
// it cannot settle alone: a route too long for the vehicle (calculate it by
// car instead, or refuse it), and a stored route whose file was damaged.
//
// Application thread only.
#pragma once

#include "base/text/String.h"
#include "guidance/calc/LongRoute.h"

namespace os {
class Path;
}

namespace screens {

// Asks with the program's yes/no question: Yes switches to a car, No (and
// no question box at all) refuses the route.
class LongRouteQuestion final : public guidance::VehicleQuestion {
public:
    bool switchToCar(const guidance::LongRoute& route) override;

    static os::String text(const guidance::LongRoute& route);
};

// The route store's file at path was damaged (RouteStoreLoad::kDamaged):
// the error box names it.
void tellDamagedRouteStore(const os::Path& path);
os::String damagedRouteStoreText(const os::Path& path);

}  // namespace screens
