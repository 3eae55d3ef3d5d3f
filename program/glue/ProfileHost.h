// What the profiles screen and its transactions ask of the running program,
// answered by the navigator's GPS controller, route manager and map
// opening; and what the screen's reset of the settings asks besides.
#pragma once

#include <cstdint>
#include <functional>

#include "app/profiles/ProfileTransaction.h"
#include "screens/settings/SettingsReset.h"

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

// The first-start steps run through the navigator's own dialogs (the
// Language page and the GPS detection), so the reset asks exactly what a
// first start asks.
class NavigatorSettingsReset final : public screens::SettingsResetHost {
public:
    // Both must outlive the object.
    NavigatorSettingsReset(Navigator& navigator, app::profile::ProfileHost& profiles)
        : navigator_(navigator), profiles_(profiles) {}

    // The chat service hands over its "drop every conversation" here once it
    // is built; until then there are no chats to drop.  Null takes it back.
    static void setChatDrop(std::function<void()> drop);

    app::profile::ProfileHost& profileHost() override { return profiles_; }
    app::GpsControllerSeam* gpsController() override;
    tracks::WaypointStore* waypoints() override;
    void dropChats() override;
    bool chooseLanguage() override;
    void quit() override;
    void forgetOnlineStart() override;
    void detectGps() override;

private:
    Navigator& navigator_;
    app::profile::ProfileHost& profiles_;
};

}  // namespace program
