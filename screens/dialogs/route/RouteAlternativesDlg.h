// "My route": the screen between a route request and guidance.  While the
// route planner calculates up to three alternative routes on its worker,
// the screen shows them on a map and as a list of buttons (distance, travel
// time, features), lets the user change the vehicle and the four avoid
// toggles (the planner calculates again on the setting change) or avoid a
// country at a border crossing, and closes with the chosen alternative on
// "Go!".  The map window builds it on its stack, runs it modally unless it
// closed at once (nothing calculating and nothing calculated), hands the
// chosen alternative to the route manager and destroys it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/dialogs/route/RoutePlanning.h"
#include "ui/dialogs/StdDlg.h"

namespace app {
struct MapClosingEvent;
struct RoutePlanPoint;
}  // namespace app
namespace os {
class EventConnections;
class MainThreadQueue;
class Setting;
}  // namespace os
namespace guidance {
struct RouteCalcStateEvent;
}  // namespace guidance
namespace ui {
class GridLayout;
class ImageWidget;
class VBox;
}  // namespace ui

namespace screens {

class AlternativeListWidget;
class ProgressStatusBar;
class RouteAlternativesMapView;

// One avoid toggle: its setting and its two pairs of images.
struct AvoidToggleLook {
    os::BoolSetting* setting = nullptr;
    graphics::ImageSpec avoiding;
    graphics::ImageSpec avoidingPressed;
    graphics::ImageSpec allowing;
    graphics::ImageSpec allowingPressed;
};

// The record of the status entries of the calculation that the status
// label shows.
struct StatusLabelState {
    std::int32_t entries = 0;
    std::int32_t value = 0;
    os::String text;
    std::uint8_t open = 0;

    // Stores the text; with no entry open, one more entry opens at 0.
    void setText(const os::String& t);
    void clear() { *this = StatusLabelState(); }
};

// A row of the vehicle popup and the vehicle button's images (the named
// images themselves: a table of copies made at start-up could copy them
// before they are made).
struct VehicleType {
    const char16_t* text;
    std::uint32_t vehicle;  // RoutingVehicle
    const graphics::ImageSpec* popupImage;
    const graphics::ImageSpec* buttonImage;
    const graphics::ImageSpec* buttonPressedImage;
};
// Car/Motorcycle, Pedestrian, Bicycle.
extern const VehicleType kVehicleTypes[3];

class RouteAlternativesDlg : public ui::OkCancelDlg, private os::SettingListener {
public:
    // Button ids.
    static constexpr std::int32_t kGoId = 18;
    static constexpr std::int32_t kVehicleId = 19;
    // Avoid toggles, in the order of toggle().
    enum Toggle : std::uint32_t { kHighways = 0, kTollRoads, kUnpavedRoads, kVignettes, kToggleCount };
    // The close code of a return to the map.
    static constexpr std::int32_t kClosedForMap = -2;

    // The planner must outlive the screen.  Closed at once (answer 0) unless
    // the planner calculates or holds alternatives.
    explicit RouteAlternativesDlg(RoutePlanning& planning);
    ~RouteAlternativesDlg() override;

    // The open screen; null while none is open.  The script commands
    // select and go act on it.
    static RouteAlternativesDlg* current();

    // --- Window ------------------------------------------------------------------------
    // Builds the body and subscribes to the planner's events.
    void create() override;
    void killTimers() override;
    void show() override;
    void resume() override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerUp(std::int32_t x, std::int32_t y) override;
    bool wheel(std::int32_t delta) override;
    // The calculation's status entries show in the status label while the
    // planner calculates.
    void beginStatus(const os::String& text, const os::String& title,
                     const os::StatusFlagsRef& flags) override;
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) override;
    void setStatusText(const os::String& text) override;
    void endStatus() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- The screen's operations -------------------------------------------------------
    // Marks alternative n in the list and on the map; nothing past the
    // count.
    void select(std::int32_t n);
    // The selected alternative becomes the chosen one and the screen
    // accepts; nothing while there is none.
    void go();
    // Selects the alternative with the route node nearest to the map
    // point; on equal distances the later node and alternative win.
    void selectNearest(const os::Point& mapPoint);
    // The map rectangle in the part of the map view the list leaves free.
    void zoomToRect(const os::Rect& mapRect);
    void showPlanPoints();
    void showAlternatives();
    void refresh();
    // The vehicle popup, and what it answers.
    void chooseVehicle();
    void onVehicleChosen(std::int32_t id);
    void applyVehicle();
    // The planner announced a new state.
    void onModuleEvent(std::int32_t state);
    // Highways can be avoided: the atlas can (capability 0x40) and the
    // vehicle is a car.
    bool highwayToggleAvailable();

    // How the vehicle popup runs: in the program PopupMenuDlg over a
    // VehicleMenuGrid; a test sets an answer.  The function calls
    // onVehicleChosen itself.
    void setVehicleChooser(std::function<void(RouteAlternativesDlg&)> chooser) {
        vehicleChooser_ = std::move(chooser);
    }

    // --- State ----------------------------------------------------------------------------
    // The chosen alternative's index; -1 until "Go!".
    std::int32_t chosen() const { return chosen_; }
    std::int32_t selected() const { return selected_; }
    std::int32_t vehicleIndex() const { return vehicleIndex_; }
    const StatusLabelState& statusState() const { return status_; }
    bool landscape() const { return landscape_ != 0; }
    RoutePlanning& planning() { return planning_; }
    ui::ImageButton* goButton() const { return goButton_; }
    ui::ImageButton* toggle(Toggle which) const { return toggles_[which]; }
    ui::ImageButton* vehicleButton() const { return vehicleButton_; }
    ProgressStatusBar* statusLabel() const { return statusLabel_; }
    AlternativeListWidget* alternativeList() const { return list_; }
    RouteAlternativesMapView* mapView() const { return mapView_; }
    const AvoidToggleLook& toggleLook(Toggle which) const { return looks_[which]; }

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onStateEvent(guidance::RouteCalcStateEvent& event);
    void onMapClosing(app::MapClosingEvent& event);
    void buildBody();
    ui::GridLayout* layoutLandscape();
    ui::GridLayout* layoutPortrait();
    void installOverlay(ui::GridLayout* grid, bool landscape);
    void applyToggleImages(Toggle which);
    void applyVehicleImages();
    void applyToggleVisibility();
    void syncVehicleIndex();
    void relayout();

    RoutePlanning& planning_;
    AvoidToggleLook looks_[kToggleCount];
    ui::VBox* column_ = nullptr;
    ui::ImageButton* goButton_ = nullptr;
    ui::ImageButton* toggles_[kToggleCount] = {nullptr, nullptr, nullptr, nullptr};
    ui::ImageButton* vehicleButton_ = nullptr;
    RouteAlternativesMapView* mapView_ = nullptr;
    ProgressStatusBar* statusLabel_ = nullptr;
    AlternativeListWidget* list_ = nullptr;
    ui::GridLayout* overlay_ = nullptr;
    std::uint8_t landscape_ = 0;
    std::int32_t selected_ = 0;
    std::int32_t chosen_ = -1;
    StatusLabelState status_;
    std::unique_ptr<os::EventConnections> connections_;
    std::int32_t vehicleIndex_ = 0;
    bool soundRegistered_ = false;
    bool listening_ = false;
    std::unique_ptr<os::MainThreadQueue> queue_;
    std::function<void(RouteAlternativesDlg&)> vehicleChooser_;
    // Posted vehicle changes do nothing once the screen is gone.
    std::shared_ptr<RouteAlternativesDlg*> self_;
};

}  // namespace screens
