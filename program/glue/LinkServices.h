// What the link commands act on, taken from the navigator each time a
// command runs: its map window while there is one, the route calculation
// module while it is built, and the vehicle position of the fix history.
// The commands are built once, with the link queue, and outlive neither the
// map window's nor the fix history's coming and going, so they hold these
// stand-ins instead of the objects themselves.  The push actions of links are
// read with the message classes (proto/).
#pragma once

#include <cstdint>

#include "app/map/MapWindowSeam.h"
#include "app/position/VehiclePosition.h"
#include "app/uri/UriCommands.h"
#include "program/glue/TrackScreensWiring.h"
#include "proto/push/PushActionDecoder.h"

namespace program {

class Navigator;

class LiveMapWindow final : public app::MapWindowSeam {
public:
    explicit LiveMapWindow(Navigator& navigator) : navigator_(navigator) {}

    // False while the navigator has no map window.
    bool exists() override;
    bool isOnTop() override;
    void showOnTop() override;
    void showMainMenu() override;
    void showFindMenu() override;
    void reopenMainMenu() override;
    bool onCursorCommand(std::int32_t command) override;
    void keepVisible() override;
    void followStep() override;
    void clearPressedControl() override;
    void zoomIn() override;
    void zoomOut() override;
    void viewCenter(std::int32_t& x, std::int32_t& y) override;
    void showObjectAt(os::Point position) override;
    void showDispatchVehicle(const os::String& identifier) override;
    void flushMapView() override;
    void markMapDirty() override;
    os::String describePoint(os::Point position) override;
    void closeCursorCard() override;
    void fitRoute() override;
    void refreshLanes() override;
    void onMapChanged() override;
    void onPositionChanged() override;
    void unitsChanged(bool elevation, bool distance) override;

private:
    app::MapWindowSeam* window() const;

    Navigator& navigator_;
};

class LiveRouteCalcStatus final : public app::RouteCalcStatus {
public:
    explicit LiveRouteCalcStatus(Navigator& navigator) : navigator_(navigator) {}
    // The route calculation module's command state; 0 without the module.
    std::int32_t commandState() override;
    // The route planning screen is not built: it is never open.
    bool isPlanning() override { return false; }

private:
    Navigator& navigator_;
};

class LiveVehiclePosition final : public app::VehiclePosition {
public:
    explicit LiveVehiclePosition(Navigator& navigator) : navigator_(navigator) {}
    // Without the fix history: no matched fix, nothing known, GPS off.
    app::MatchedFix matchedFix(std::uint32_t fields) override;
    void holdSnapshot(bool hold) override;
    os::Point lastKnownPosition() override;
    std::int32_t fixProcessorMode() override;
    std::uint32_t currentFixFlags() override;
    bool gpsConnected() override;

private:
    app::VehiclePosition* position() const;

    Navigator& navigator_;
};

// The three over one navigator and the push action decoder, and the
// services record that names them.
class LinkServices {
public:
    explicit LinkServices(Navigator& navigator);
    const app::UriCommandServices& services() const { return services_; }

private:
    LiveMapWindow mapWindow_;
    LiveRouteCalcStatus routeCalc_;
    LiveVehiclePosition position_;
    proto::push::PushActionDecoder pushActions_;
    ProgramUriWaypoints waypoints_;
    app::UriCommandServices services_;
};

}  // namespace program
