// What the profiles screen and its transactions ask of the running program,
// answered by the navigator's GPS controller, route manager and map
// opening.
#pragma once

#include <cstdint>

#include "app/profiles/ProfileTransaction.h"

namespace program {

class Navigator;

class NavigatorProfileHost final : public app::profile::ProfileHost {
public:
    // navigator must outlive the object.
    explicit NavigatorProfileHost(Navigator& navigator) : navigator_(navigator) {}

    // Without a GPS controller there is no switch-off to undo: false, and
    // switchGpsOnOrHold does nothing.
    bool isGpsSwitchedOff() override;
    void switchGpsOnOrHold(std::int32_t kind) override;
    // Nothing to clear while no route manager is built.
    void clearRouteHolderFlag() override;
    void clearRoute() override;
    // The maps are opened again on the application thread, after the
    // transaction that changed the folder has finished.
    void reopenMaps() override;

private:
    Navigator& navigator_;
};

}  // namespace program
