#include "program/glue/LinkServices.h"

#include "base/text/String.h"
#include "guidance/planning/RouteCalcModule.h"
#include "program/root/Navigator.h"

namespace program {

// --- LiveMapWindow ----------------------------------------------------------------------

app::MapWindowSeam* LiveMapWindow::window() const { return navigator_.mapWindow(); }

bool LiveMapWindow::exists() {
    app::MapWindowSeam* w = window();
    return w != nullptr && w->exists();
}

bool LiveMapWindow::isOnTop() {
    app::MapWindowSeam* w = window();
    return w != nullptr && w->isOnTop();
}

void LiveMapWindow::showOnTop() {
    if (app::MapWindowSeam* w = window()) w->showOnTop();
}

void LiveMapWindow::showMainMenu() {
    if (app::MapWindowSeam* w = window()) w->showMainMenu();
}

void LiveMapWindow::showFindMenu() {
    if (app::MapWindowSeam* w = window()) w->showFindMenu();
}

void LiveMapWindow::reopenMainMenu() {
    if (app::MapWindowSeam* w = window()) w->reopenMainMenu();
}

bool LiveMapWindow::onCursorCommand(std::int32_t command) {
    app::MapWindowSeam* w = window();
    return w != nullptr && w->onCursorCommand(command);
}

void LiveMapWindow::keepVisible() {
    if (app::MapWindowSeam* w = window()) w->keepVisible();
}

void LiveMapWindow::followStep() {
    if (app::MapWindowSeam* w = window()) w->followStep();
}

void LiveMapWindow::clearPressedControl() {
    if (app::MapWindowSeam* w = window()) w->clearPressedControl();
}

void LiveMapWindow::zoomIn() {
    if (app::MapWindowSeam* w = window()) w->zoomIn();
}

void LiveMapWindow::zoomOut() {
    if (app::MapWindowSeam* w = window()) w->zoomOut();
}

void LiveMapWindow::viewCenter(std::int32_t& x, std::int32_t& y) {
    if (app::MapWindowSeam* w = window()) w->viewCenter(x, y);
}

void LiveMapWindow::showObjectAt(os::Point position) {
    if (app::MapWindowSeam* w = window()) w->showObjectAt(position);
}

void LiveMapWindow::showDispatchVehicle(const os::String& identifier) {
    if (app::MapWindowSeam* w = window()) w->showDispatchVehicle(identifier);
}

void LiveMapWindow::flushMapView() {
    if (app::MapWindowSeam* w = window()) w->flushMapView();
}

void LiveMapWindow::markMapDirty() {
    if (app::MapWindowSeam* w = window()) w->markMapDirty();
}

os::String LiveMapWindow::describePoint(os::Point position) {
    app::MapWindowSeam* w = window();
    return w != nullptr ? w->describePoint(position) : os::String();
}

void LiveMapWindow::closeCursorCard() {
    if (app::MapWindowSeam* w = window()) w->closeCursorCard();
}

void LiveMapWindow::fitRoute() {
    if (app::MapWindowSeam* w = window()) w->fitRoute();
}

void LiveMapWindow::refreshLanes() {
    if (app::MapWindowSeam* w = window()) w->refreshLanes();
}

void LiveMapWindow::onMapChanged() {
    if (app::MapWindowSeam* w = window()) w->onMapChanged();
}

void LiveMapWindow::onPositionChanged() {
    if (app::MapWindowSeam* w = window()) w->onPositionChanged();
}

void LiveMapWindow::unitsChanged(bool elevation, bool distance) {
    if (app::MapWindowSeam* w = window()) w->unitsChanged(elevation, distance);
}

// --- LiveRouteCalcStatus ----------------------------------------------------------------

std::int32_t LiveRouteCalcStatus::commandState() {
    const auto* module = navigator_.modules().find<guidance::RouteCalcModule>();
    return module != nullptr ? module->getCommandState() : 0;
}

// --- LiveVehiclePosition ----------------------------------------------------------------

app::VehiclePosition* LiveVehiclePosition::position() const { return navigator_.vehiclePosition(); }

app::MatchedFix LiveVehiclePosition::matchedFix(std::uint32_t fields) {
    app::VehiclePosition* p = position();
    return p != nullptr ? p->matchedFix(fields) : app::MatchedFix{};
}

void LiveVehiclePosition::holdSnapshot(bool hold) {
    if (app::VehiclePosition* p = position()) p->holdSnapshot(hold);
}

os::Point LiveVehiclePosition::lastKnownPosition() {
    app::VehiclePosition* p = position();
    return p != nullptr ? p->lastKnownPosition() : os::Point{0, 0};
}

std::int32_t LiveVehiclePosition::fixProcessorMode() {
    app::VehiclePosition* p = position();
    // Without the pipeline the position is lost.
    return p != nullptr ? p->fixProcessorMode() : 1;
}

std::uint32_t LiveVehiclePosition::currentFixFlags() {
    app::VehiclePosition* p = position();
    return p != nullptr ? p->currentFixFlags() : 0;
}

bool LiveVehiclePosition::gpsConnected() {
    app::VehiclePosition* p = position();
    return p != nullptr && p->gpsConnected();
}

// --- LinkServices ------------------------------------------------------------------------

LinkServices::LinkServices(Navigator& navigator)
    : mapWindow_(navigator), routeCalc_(navigator), position_(navigator) {
    services_.mapWindow = &mapWindow_;
    services_.routeCalc = &routeCalc_;
    services_.lastPosition = &position_;
    services_.pushActions = &pushActions_;
    services_.waypoints = &waypoints_;
}

}  // namespace program
