// The two menus of the active route.  The Route menu is a full-screen menu
// page under the route status panel whose items grey out by the route's
// state, checked again whenever the route or the GPS source changes; the
// route popup offers the same actions in a small popup from the map's
// buttons and gauges.  Both only produce command ids, which the host's
// command handler carries out.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "ui/menus/WizardMenuGrid.h"

namespace ui {
class Widget;
}

namespace screens {

class MapScreenPage;

// What greys the route items: read from the route manager, the GPS
// controller and the routing settings.
struct RouteMenuState {
    bool hasRoute = false;
    // The routing style is a direct line, or some part of the route is not
    // a road route.
    bool straight = false;
    bool demoRunning = false;
    // RoutingOptimization is 1.
    bool shortestOptimization = false;
    // RoutingVehicle is neither a pedestrian (0) nor a bicycle (1).
    bool vehicleCanAvoid = true;
    // The points of the route's plan.
    std::uint32_t planPoints = 0;

    static RouteMenuState current();
};

namespace MainMenu {

// The Route menu's items in order, all enabled ("Avoid" only for vehicles
// that can avoid); RouteMenuDlg::updateItems greys them.
MapMenuContent routeMenuItems(const RouteMenuState& state);
// The route popup's entries; gaugeCommand adds "Select gauge" with that
// command unless it is MapMenus::kNoGaugeCommand.
MapMenuContent routePopupItems(const RouteMenuState& state, std::int32_t gaugeCommand);

void openRouteMenu(MapScreenPage& host);

}  // namespace MainMenu

namespace RoutePopupMenu {

// Runs the route popup on the host.
void open(MapScreenPage& host, std::int32_t gaugeCommand);

}  // namespace RoutePopupMenu

// The route status panel's place in the Route menu.  The route line's status
// panel fills it at start-up: make gives a new panel (the grid's widget tree
// owns it), update refreshes one from the route, click takes a tap on one of
// the panel's buttons (the grid handles the panel's taps).  Without it the
// row stays empty.
struct RouteStatusPanelSlot {
    // What click did with a tap.
    enum Click : std::int32_t { kNotPanels = 0, kTaken, kTakenAndClose };

    std::function<ui::Widget*()> make;
    void (*update)(ui::Widget& panel) = nullptr;
    Click (*click)(ui::Widget& panel, ui::Widget* button, ui::UIEvent& event) = nullptr;
};

// The Route menu's grid: the route status panel in the row above the items,
// across every column.
class RouteMenuGrid : public ui::WizardMenuGrid {
public:
    using StatusPanelSlot = RouteStatusPanelSlot;
    static void setStatusPanelSlot(const StatusPanelSlot& slot) { slot_ = slot; }
    static const StatusPanelSlot& statusPanelSlot() { return slot_; }

    RouteMenuGrid();

    // The panel, once the grid was laid out with a slot filled; null before.
    ui::Widget* statusPanel() const { return panel_; }
    // Refreshes the panel from the route, when there is one.
    void updateStatusPanel();

    // A tap on the panel's buttons goes to the panel; one that ends the
    // panel's business closes the menu as its Back button does.
    void onButtonClicked(ui::Widget* button, ui::UIEvent& event) override;

protected:
    std::int32_t addHeaderRows(ui::GridLayout& grid, std::uint32_t columns) override;

private:
    static inline StatusPanelSlot slot_;
    ui::Widget* panel_ = nullptr;
};

class RouteMenuDlg final : public MenuListDlg,
                           public app::RouteManagerListener,
                           public app::GpsSourceListener {
public:
    // Listens to the route manager and the GPS source hub until destroyed.
    explicit RouteMenuDlg(MapScreenPage& host);
    ~RouteMenuDlg() override;

    RouteMenuGrid& routeGrid() const;
    // Greys the items by the route's state and refreshes the status panel.
    void updateItems();

    // Each user action checks the states again, as the route may have
    // changed under the menu.
    void resume() override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- Route manager ---------------------------------------------------------------
    void onRouteChanged() override { updateItems(); }

    // --- GPS source hub --------------------------------------------------------------
    // A source started or stopped: the demo may have begun or ended.
    void onGpsStopped(bool) override;
    void onStatusText(const os::String&) override {}
    void onFix(const app::GpsFix&) override {}
    void onSatellites(const app::SatelliteInfo*, std::uint32_t) override {}

private:
    app::RouteManagerSeam* routes_ = nullptr;
    app::GpsSourceHub* hub_ = nullptr;
};

}  // namespace screens
