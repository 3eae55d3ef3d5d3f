/*
 * Builds the Navigation page and keeps its trips warning and layout up to date while it is open.
 * The constructor chooses rows by the current map's routing features, stacks them in framed
 * sections, listens to the trip manager and then orders the focus. Value changes on the page and
 * trip state events both end in refreshTripsWarning, which has the trip manager retry its storage
 * and shows the warning while trips are to be recorded but cannot be. A change of vehicle or of
 * the warning's visibility lays the page out again.
 */
#include "screens/settings/NavigationPage.h"

#include "app/core/Application.h"
#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/text/Font.h"
#include "screens/dialogs/route/AvoidedCountries.h"
#include "screens/settings/SwitchRows.h"
#include "screens/settings/VehicleParameters.h"
#include "settings/Settings.h"
#include "tracks/trips/TripManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The routing feature bits that decide which rows the page has.
constexpr std::uint32_t kVehicleLimitData = 0x04;
constexpr std::uint32_t kHighwayAvoidance = 0x40;

constexpr std::int32_t kFrameFont = 76;
// The skin's default font ("Font") and its colour for errors ("ErrorsColor").
constexpr std::int32_t kWarningFont = 4;
constexpr std::int32_t kWarningColour = 5;
// What a control posts when the user changed its value.
constexpr std::int32_t kValueChangedCommand = 9;

// Null without an application; the page then has no trip events to listen to.
tracks::TripManager* applicationTrips() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->modules().find<tracks::TripManager>() : nullptr;
}

// With no map open the result is 0, which leaves out both optional rows.
std::uint32_t currentMapFeatures() {
    app::OpenedMap* map = app::currentMap();
    return map != nullptr ? map->routingCapabilities(app::RouteOptions()) : 0;
}

// Gives 0 when there is no skin or no such font, so the page can be built without either.
std::int32_t warningHeight() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kWarningFont) : nullptr;
    return font != nullptr ? font->lineHeight() : 0;
}

// The framing row gets column as its parent and is not kept here; callers add their rows to the
// returned box. An empty caption also turns off the row's caption flag.
ui::VBox* section(ui::Widget* column, const os::String& caption) {
    auto* box = new ui::VBox(nullptr, 0, ui::Widget::kFillWidth);
    new ui::LabeledRow(column, caption, box, !caption.isEmpty(), 1, kFrameFont);
    return box;
}

// Looks the colour up in the skin at each call, so calling it again on resume picks up a skin
// changed in the meantime.
void recolour(ui::TextLabel* label) {
    if (label == nullptr) return;
    ui::TextColors colours;
    colours.text = ui::skinColour(kWarningColour);
    label->setColors(colours);
}

}  // namespace

NavigationPageDlg::NavigationPageDlg() : NavigationPageDlg(applicationTrips()) {}

NavigationPageDlg::NavigationPageDlg(tracks::TripManager* trips)
    : SettingsPageDlg({u"Navigation", nullptr}), trips_(trips) {
    ui::Widget* column = content();

    vehicle_ = new VehicleRow(nullptr, this);
    new ui::LabeledRow(column, os::String(), vehicle_->outer(), false, 1, kFrameFont);

    // Read once while the page is built: a map opened later does not add or remove rows on this
    // page.
    const std::uint32_t features = currentMapFeatures();

    ui::VBox* routing = section(column, os::String());
    // parameters_, like highways_ below, is created just for maps with the matching feature bit,
    // so code using either must allow for a page without that row.
    if ((features & kVehicleLimitData) != 0) {
        parameters_ = new VehicleParameterList(nullptr, this, -1);
        routing->addWidget(parameters_, 1);
    }
    style_ = new RoutingStyleRow(nullptr);
    routing->addWidget(style_, 0);
    optimization_ = new RouteOptimizationRow(nullptr);
    routing->addWidget(optimization_, 1);
    tolls_ = new AvoidTollRoadsRow(nullptr, this);
    routing->addWidget(tolls_, 1);
    if ((features & kHighwayAvoidance) != 0) {
        highways_ = new AvoidHighwaysRow(nullptr, this);
        routing->addWidget(highways_, 1);
    }
    roads_ = new AvoidRoadsRow(nullptr);
    routing->addWidget(roads_, 0);
    prompt_ = new GuidancePromptSlider(nullptr);
    routing->addWidget(prompt_, 0);

    // The button goes into the column itself. lockOnRoad_, though created after it, goes into the
    // routing box and so belongs to the section above.
    avoidedCountries_ =
        ui::createButton(column, os::tr(u"Avoided countries"), img::kSmDialogButton, &img::kSmDialogButtonP,
                         img::kNpMapButtons, &img::kNpMapButtonsP, kButtonFont);
    avoidedCountries_->setFlags(ui::Widget::kFillWidth);
    lockOnRoad_ = new LockOnRoadSlider(nullptr);
    routing->addWidget(lockOnRoad_, 1);

    ui::VBox* rerouting = section(column, os::tr(u"Rerouting"));
    offRoute_ = new OffRouteSlider(nullptr);
    rerouting->addWidget(offRoute_, 0);
    autoReroute_ = new AutoRerouteSlider(nullptr);
    rerouting->addWidget(autoReroute_, 0);

    ui::VBox* tripRows = section(column, os::tr(u"Trips"));
    tripsRecord_ = new TripsRecordSwitch(nullptr);
    tripRows->addWidget(tripsRecord_, 0);
    currentTrip_ = new CurrentTripSwitch(nullptr);
    tripRows->addWidget(currentTrip_, 0);
    tripsWarning_ = new ui::TextLabel(nullptr, os::tr(u"No access to sdcard, can not write trips data."),
                                      warningHeight(), ui::Widget::kAlignLeft | ui::Widget::kFillWidth,
                                      kWarningFont, ui::skinColour(kWarningColour), true);
    tripRows->addWidget(tripsWarning_, 1);

    // Runs before the page listens to trip events, so a state change raised by this first retry
    // does not come back to it. It does not scroll, so the page opens at its top.
    refreshTripsWarning(false);
    if (trips_ != nullptr) {
        connections_ = std::make_unique<os::EventConnections>(this);
        connections_->add(trips_->events(), &NavigationPageDlg::onTripState);
    }
    // Comes after all rows are created, since their controls are given places here.
    orderPageFocus();
    recolour(tripsWarning_);
}

// The connections go first, so that no trip event reaches a page whose members are being
// destroyed.
NavigationPageDlg::~NavigationPageDlg() { connections_.reset(); }

// Each call takes the next free position and returns the one after its own controls, so the order
// of the calls is the focus order. A new row must pass the position on in the same way.
void NavigationPageDlg::orderPageFocus() {
    ui::Widget& r = *root();
    std::int32_t position = ui::orderRowFocus(r, vehicle_, 0);
    // The casts give the list one element type, which the loop over the braces needs.
    for (ui::OptionList* options :
         {static_cast<ui::OptionList*>(style_), static_cast<ui::OptionList*>(optimization_),
          static_cast<ui::OptionList*>(tolls_), static_cast<ui::OptionList*>(roads_)})
        position = options->orderFocus(&r, position);
    for (ui::SliderRow* slider :
         {static_cast<ui::SliderRow*>(prompt_), static_cast<ui::SliderRow*>(lockOnRoad_),
          static_cast<ui::SliderRow*>(offRoute_)})
        position = ui::orderRowFocus(r, slider, position);
    addButtonsToFocusOrder(position);
    // Everything else is reached by touch only.
    for (ui::Widget* touchOnly :
         {static_cast<ui::Widget*>(parameters_), static_cast<ui::Widget*>(highways_),
          static_cast<ui::Widget*>(avoidedCountries_), static_cast<ui::Widget*>(autoReroute_),
          static_cast<ui::Widget*>(tripsRecord_), static_cast<ui::Widget*>(currentTrip_)})
        r.removeFromFocusChain(touchOnly);
}

// The base class handles the command first. A value change from any control then refreshes the
// warning, since the sender is not checked, and it may scroll because the user has just acted.
void NavigationPageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SettingsPageDlg::onWidgetCommand(widget, command);
    if (command.id == kValueChangedCommand) {
        refreshTripsWarning(true);
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr || widget != avoidedCountries_)
        return;
    // The dialog is not run without an application instance.
    if (app::ApplicationBase::instance() == nullptr) return;
    AvoidedCountriesDlg::run(AvoidedCountryListModel::kListMode);
}

void NavigationPageDlg::resume() {
    recolour(tripsWarning_);
    SettingsPageDlg::resume();
}

void NavigationPageDlg::relayoutPage() { root()->layout(); }

// The visibility is updated before the layout, so that the layout works with the options that fit
// the new vehicle.
void NavigationPageDlg::vehicleChanged() {
    if (optimization_) optimization_->updateVisibility();
    relayoutPage();
}

void NavigationPageDlg::refreshTripsWarning(bool scroll) {
    // The retry may raise the state event, which runs this again: the outer
    // run reads the state once the retry is over.
    if (tripsWarning_ == nullptr || refreshingTrips_) return;
    refreshingTrips_ = true;
    const bool recording = settings::Settings::instance().RecordTrip.get();
    // Without a trip manager this stays true, so the warning shows whenever recording is switched
    // on.
    bool unwritable = true;
    if (trips_ != nullptr) {
        // Storage that came back is noticed by the retry; storage still
        // missing leaves the store unable to write.
        trips_->resume();
        unwritable = trips_->state() == tracks::TripManager::kStorageUnavailable;
    }
    refreshingTrips_ = false;
    // Missing storage matters just while trips are to be recorded; with recording off the warning
    // stays hidden.
    const bool shown = recording && unwritable;
    if (!tripsWarning_->setHidden(!shown)) return;
    relayoutPage();
    // Scrolling waits until after the layout, which gives the newly shown label its place.
    if (scroll && shown)
        if (ui::ScrollView* view = scrollView()) view->makeVisible(tripsWarning_);
}

// A state event can come without the user doing anything, so it must not move the page under their
// hands.
void NavigationPageDlg::onTripState(tracks::TripManagerStateEvent&) { refreshTripsWarning(false); }

void runNavigationPage() { ui::runSettingsPage<NavigationPageDlg>(); }

}  // namespace screens
