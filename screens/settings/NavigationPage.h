// The Navigation page: the vehicle and its limits, how routes are built and
// what they avoid, the countries to avoid, rerouting and trip recording.
// Which rows the page has is decided once, from what the current map can
// route when the page is built; inside the rows, visibility follows the
// vehicle while the page is open.  A warning under the trip rows tells when
// trips cannot be written.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "screens/settings/RouteOptionRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace os {
class EventConnections;
}  // namespace os

namespace tracks {
class TripManager;
class TripManagerStateEvent;
}  // namespace tracks

namespace ui {
class ImageButton;
class LabeledRow;
class SwitchRow;
class TextLabel;
class VBox;
}  // namespace ui

namespace screens {

class VehicleParameterList;

class NavigationPageDlg final : public ui::SettingsPageDlg, public RouteOptionsPage {
public:
    // The skin font of the avoided-countries button.
    static constexpr std::int32_t kButtonFont = 10;

    // trips: the trip store whose state the warning shows; by default the
    // application's, none when it has no trip store.
    NavigationPageDlg();
    explicit NavigationPageDlg(tracks::TripManager* trips);
    ~NavigationPageDlg() override;

    // Back and Map as every page; the avoided-countries button runs the
    // avoided countries over the page, and a changed value of a row looks at
    // the trips warning again.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The warning takes its colour from the skin again.
    void resume() override;

    void relayoutPage() override;
    void vehicleChanged() override;

    // Shows the warning while trips are recorded and the trip store, asked
    // to try again, still cannot write them; with scroll a warning that
    // appears is scrolled into view.
    void refreshTripsWarning(bool scroll);

    VehicleRow* vehicleRow() const { return vehicle_; }
    // Null unless the maps carry vehicle-limit data.
    VehicleParameterList* parameterList() const { return parameters_; }
    RoutingStyleRow* routingStyleRow() const { return style_; }
    RouteOptimizationRow* optimizationRow() const { return optimization_; }
    AvoidTollRoadsRow* avoidTollRoadsRow() const { return tolls_; }
    // Null unless the maps can avoid highways.
    AvoidHighwaysRow* avoidHighwaysRow() const { return highways_; }
    AvoidRoadsRow* avoidRoadsRow() const { return roads_; }
    GuidancePromptSlider* guidancePromptSlider() const { return prompt_; }
    LockOnRoadSlider* lockOnRoadSlider() const { return lockOnRoad_; }
    ui::ImageButton* avoidedCountriesButton() const { return avoidedCountries_; }
    OffRouteSlider* offRouteSlider() const { return offRoute_; }
    AutoRerouteSlider* autoRerouteSlider() const { return autoReroute_; }
    ui::SwitchRow* tripsRecordSwitch() const { return tripsRecord_; }
    ui::SwitchRow* currentTripSwitch() const { return currentTrip_; }
    ui::TextLabel* tripsWarning() const { return tripsWarning_; }

private:
    void onTripState(tracks::TripManagerStateEvent& event);
    void orderPageFocus();

    std::unique_ptr<os::EventConnections> connections_;
    tracks::TripManager* trips_ = nullptr;
    VehicleRow* vehicle_ = nullptr;
    VehicleParameterList* parameters_ = nullptr;
    RoutingStyleRow* style_ = nullptr;
    RouteOptimizationRow* optimization_ = nullptr;
    AvoidTollRoadsRow* tolls_ = nullptr;
    AvoidHighwaysRow* highways_ = nullptr;
    AvoidRoadsRow* roads_ = nullptr;
    GuidancePromptSlider* prompt_ = nullptr;
    LockOnRoadSlider* lockOnRoad_ = nullptr;
    ui::ImageButton* avoidedCountries_ = nullptr;
    OffRouteSlider* offRoute_ = nullptr;
    AutoRerouteSlider* autoReroute_ = nullptr;
    ui::SwitchRow* tripsRecord_ = nullptr;
    ui::SwitchRow* currentTrip_ = nullptr;
    ui::TextLabel* tripsWarning_ = nullptr;
    bool refreshingTrips_ = false;
};

// Builds the Navigation page and runs it modally on the running application
// (the settings menu's "Navigation").
void runNavigationPage();

}  // namespace screens
