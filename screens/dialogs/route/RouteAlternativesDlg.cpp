/*
 * Runs the screen on which the user compares calculated routes, changes the vehicle and the
 * avoided kinds of road, and picks the route to drive. Planner events and status entries lead to
 * refresh(), which reads the planner anew and fills the list, the map and the status label. The
 * toggles and the vehicle button only write settings; settingsChanged() then brings the pictures
 * up to date. List clicks and map taps meet in select(), and go() records the choice. Settings and
 * status calls may arrive before create() has built the widgets, so many methods test for null.
 */
#include "screens/dialogs/route/RouteAlternativesDlg.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <new>
#include <utility>

#include "app/core/Application.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/MainThreadQueue.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/planning/RouteVariantsCalculator.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/AvoidedCountries.h"
#include "screens/dialogs/route/ProgressStatusBar.h"
#include "screens/dialogs/route/RouteAlternativeList.h"
#include "screens/dialogs/route/RouteAlternativesMapView.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/PagedMenuGrid.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The open screen, for the script commands.
RouteAlternativesDlg* gOpenScreen = nullptr;

constexpr std::int32_t kButtonFont = 21;  // "DialogTitleButtonFont"
constexpr std::int32_t kButtonFlags = 34;
constexpr std::int32_t kBarFlags = 32;
constexpr std::int32_t kColumnFlags = 48;
constexpr std::int32_t kOverlayKind = 52;
constexpr std::int32_t kStatusLabelFlags = 0x24;
// A value of the RoutingVehicle setting, not a row of kVehicleTypes: the car is row 0 there but
// has the value 2.
constexpr std::uint32_t kCar = 2;

// The values of pedestrian (0) and bicycle (1) in kVehicleTypes. A value outside the table counts
// as not slow.
bool isSlowVehicle(std::uint32_t vehicle) { return vehicle == 0 || vehicle == 1; }

// The vehicle popup's grid: its own button faces, close and next icons.
class VehicleMenuGrid final : public ui::PagedMenuGrid {
public:
    // The popup menu's own style and text colours.
    static constexpr std::uint8_t kStyle = 255;
    static constexpr std::uint32_t kFirstColour = 0xFF292929u;
    static constexpr std::uint32_t kSecondColour = 0xFFFFFFFFu;

    // The base is given the addresses of these constants before the derived part of the object
    // exists. Being static, they are valid at that point and for as long as the grid lives;
    // ordinary members would not be.
    VehicleMenuGrid()
        : ui::PagedMenuGrid(0xFFFF, &kStyle, &kFirstColour, &kSecondColour, kTitleFont, kItemFont) {}

    const graphics::ImageSpec& buttonImage() override { return img::kSmPopupVehselButton; }
    const graphics::ImageSpec& buttonPressedImage() override { return img::kSmPopupVehselButtonP; }
    const graphics::ImageSpec& buttonDisabledImage() override { return img::kSmPopupVehselButtonD; }
    const graphics::ImageSpec& cancelImage() override { return img::kSmPopupVehselButtonLast; }
    const graphics::ImageSpec& cancelPressedImage() override { return img::kSmPopupVehselButtonLastP; }
    // The icon is the same in both states; a press shows in the face behind it, which changes to
    // kSmPopupVehselButtonLastP.
    const graphics::ImageSpec& cancelIcon() override { return img::kPmCloseMenuAdd; }
    const graphics::ImageSpec& cancelPressedIcon() override { return img::kPmCloseMenuAdd; }
    const graphics::ImageSpec& nextIcon() override { return img::kPmNextAdd; }
    const graphics::ImageSpec& nextPressedIcon() override { return img::kPmNextAdd; }

    // A row holds the vehicle's picture beside its caption on the face: the
    // popup is as wide as both, so that "Car/Motorcycle" is not cut short.
    ui::Size measureItem(const ui::MenuItem& item, bool compact) override {
        // Measures the face with the caption alone, with no picture passed in, so the picture's
        // width has to be added below.
        ui::Size size =
            ui::ImageButton::measure(buttonImage(), item.caption, itemFont(), compact, 0, nullptr);
        // The picture and the gaps the face leaves on either side of it.
        const std::int32_t icon = pictureOf(item.icon).naturalWidth;
        // A picture 40 wide adds 40 + 20 = 60. The half is an integer division, so one 41 wide
        // adds 61.
        size.width += icon + icon / 2;
        return size;
    }
};

// The popup's listener: the chosen row goes to the screen.
class VehicleMenuOwner final : public ui::MenuOwner {
public:
    explicit VehicleMenuOwner(RouteAlternativesDlg& screen) : screen_(screen) {}
    // The command id is the row number that runVehiclePopup() gave the item, which is what
    // onVehicleChosen() expects.
    void onMenuCommand(std::uint16_t commandId, bool&) override { screen_.onVehicleChosen(commandId); }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

private:
    RouteAlternativesDlg& screen_;
};

// The vehicle choice, applied once the popup has gone; nothing once the
// screen has.
class DeferredVehicle final : public os::Functor {
public:
    // Holds only a weak reference to the screen's self pointer, so a queued choice does not keep
    // that pointer valid after the screen has dropped it.
    explicit DeferredVehicle(std::weak_ptr<RouteAlternativesDlg*> screen) : screen_(std::move(screen)) {}
    void invoke(std::int32_t, std::intptr_t) override {
        // The lock fails once the destructor has reset self_, and the choice is then dropped
        // without touching the screen.
        if (std::shared_ptr<RouteAlternativesDlg*> screen = screen_.lock()) (*screen)->applyVehicle();
    }

private:
    std::weak_ptr<RouteAlternativesDlg*> screen_;
};

void runVehiclePopup(RouteAlternativesDlg& screen) {
    // Declared before the popup, which is given its address, so that it is destroyed after the
    // popup.
    VehicleMenuOwner owner(screen);
    auto* grid = new VehicleMenuGrid();
    ui::PopupMenuDlg popup(&owner, os::TrText{u"Vehicle", nullptr}, grid, true);
    for (std::uint16_t row = 0; row < 3; ++row) {
        // The loop index is both the table row and the item's command id. One picture serves all
        // three image arguments.
        const VehicleType& type = kVehicleTypes[row];
        grid->addItem(os::tr(type.text), *type.popupImage, *type.popupImage, *type.popupImage, row, false);
    }
    // Without an application nothing is shown and the vehicle stays as it was.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&popup);
}

}  // namespace

// The second column is the value stored in the settings and differs from the row number: rows 0, 1
// and 2 hold 2, 0 and 1. vehicleIndex_ and the popup's command ids are rows. The count of three is
// also written out in runVehiclePopup(), syncVehicleIndex() and onVehicleChosen(), so a further
// row means changing those too.
const VehicleType kVehicleTypes[3] = {
    {u"Car/Motorcycle", 2, &img::kPmTypeCar, &img::kRouteTypeCar, &img::kRouteTypeCarP},
    {u"Pedestrian", 0, &img::kPmTypePedestrain, &img::kRouteTypePedestrain, &img::kRouteTypePedestrainP},
    {u"Bicycle", 1, &img::kPmTypeBicycle, &img::kRouteTypeBicycle, &img::kRouteTypeBicycleP},
};

// --- The status record --------------------------------------------------------------------------

void StatusLabelState::setText(const os::String& t) {
    // While an entry is open a second call replaces only its text: the progress goes on and
    // entries is not counted up. After a closed entry the call opens a new one, starting again at
    // 0.
    text = t;
    if (open) return;
    ++entries;
    open = 1;
    value = 0;
}

// --- The screen ----------------------------------------------------------------------------------

RouteAlternativesDlg::RouteAlternativesDlg(RoutePlanning& planning)
    : ui::OkCancelDlg(os::TrText{u"My route", nullptr}, true, false, false),
      planning_(planning),
      self_(std::make_shared<RouteAlternativesDlg*>(this)) {
    // The table has to be filled before the listeners are added below and before buildBody() takes
    // the first pictures from it. Each entry holds the setting, then the pictures for avoiding and
    // for allowing, each with its pressed face.
    settings::Settings& s = settings::Settings::instance();
    looks_[kHighways] = {&s.RoutingAvoidHighways, img::kRouteHighwayAvoid, img::kRouteHighwayAvoidP,
                         img::kRouteHighwayAllow, img::kRouteHighwayAllowP};
    looks_[kTollRoads] = {&s.RoutingAvoidTollRoads, img::kRoutePaymentAvoid, img::kRoutePaymentAvoidP,
                          img::kRoutePaymentAllow, img::kRoutePaymentAllowP};
    looks_[kUnpavedRoads] = {&s.RoutingAvoidUnpavedRoads, img::kRouteUnpavedAvoid, img::kRouteUnpavedAvoidP,
                             img::kRouteUnpavedAllow, img::kRouteUnpavedAllowP};
    looks_[kVignettes] = {&s.RoutingAvoidVignettes, img::kRouteVignetteAvoid, img::kRouteVignetteAvoidP,
                          img::kRouteVignetteAllow, img::kRouteVignetteAllowP};

    queue_ = std::make_unique<os::MainThreadQueue>();
    // While the screen is open the route sounds are its own: the planner's
    // route-calculated sound names it as its source.
    if (app::Application* application = app::Application::instance()) {
        if (app::SoundModuleSeam* sound = application->soundModule()) {
            sound->setRouteSoundOwner(this);
            // Remembered so that the destructor gives up the sound ownership only if it was taken
            // here.
            soundRegistered_ = true;
        }
    }
    planning_.setScreen(this);

    // The screen opens only if routes exist or are on their way. Otherwise it is closed as
    // rejected before it was ever shown, and neither listens to settings nor becomes the current
    // screen. The destructor still runs in full, which is why listening_ is kept as a flag of its
    // own.
    if (planning_.planningState() == RoutePlanning::kCalculating || planning_.alternativeCount() > 0) {
        // buildBody() takes the vehicle button's picture from this index, so it must match the
        // setting before create() runs.
        syncVehicleIndex();
        os::SettingsRegistry& registry = os::SettingsRegistry::instance();
        registry.addListener(this, s.RoutingVehicle);
        // From here on settingsChanged() can be called although no widget exists yet; the apply
        // methods return or skip when their button is null.
        for (const AvoidToggleLook& look : looks_) registry.addListener(this, *look.setting);
        listening_ = true;
        gOpenScreen = this;
    } else {
        answer = kRejected;
        closed = true;
        result = 0;
    }
}

RouteAlternativesDlg::~RouteAlternativesDlg() {
    if (listening_) os::SettingsRegistry::instance().removeListenerFromAll(this);
    // A screen that closed itself in the constructor never set the pointer, so it must not clear
    // another screen's.
    if (gOpenScreen == this) gOpenScreen = nullptr;
    // Expires the weak references of vehicle choices still queued, before the queue itself goes;
    // one that runs in between finds no screen.
    self_.reset();
    queue_.reset();
    planning_.setScreen(nullptr);
    if (soundRegistered_) {
        if (app::Application* application = app::Application::instance())
            if (app::SoundModuleSeam* sound = application->soundModule()) sound->clearRouteSoundOwner();
    }
    // killTimers() may have dropped the connections already; a second reset does nothing.
    connections_.reset();
}

RouteAlternativesDlg* RouteAlternativesDlg::current() { return gOpenScreen; }

void RouteAlternativesDlg::syncVehicleIndex() {
    // Looks the setting's value up in the table: 0 gives row 1, the pedestrian. A value that is
    // not in the table leaves the index as it was.
    const std::uint32_t vehicle = settings::Settings::instance().RoutingVehicle.get();
    for (std::int32_t row = 0; row < 3; ++row) {
        if (kVehicleTypes[row].vehicle == vehicle) {
            vehicleIndex_ = row;
            return;
        }
    }
}

// --- Building -----------------------------------------------------------------------------------

void RouteAlternativesDlg::create() {
    // The base comes first: buildBody() hangs its widgets into the content and title panels and
    // asks for them right away.
    ui::OkCancelDlg::create();
    buildBody();
    // Connected only after the body is complete. The handlers test list_ alone and then use the
    // map view, so an event during building could meet a half-built screen.
    connections_ = std::make_unique<os::EventConnections>(this);
    connections_->add(planning_.events(), &RouteAlternativesDlg::onStateEvent);
    if (app::Application* application = app::Application::instance()) {
        if (auto* maps = application->modules().find<app::CurrentMapModule>())
            connections_->add(maps->events(), &RouteAlternativesDlg::onMapClosing);
    }
    // Shows what the planner reached before the connection was made, for which no event will come.
    refresh();
}

void RouteAlternativesDlg::buildBody() {
    // Falls back to the root when the dialog has no content widget; relayout() makes the same
    // choice, and the two have to agree.
    ui::Widget* content = contentWidget() != nullptr ? contentWidget() : root();
    if (titlePanel() != nullptr) titlePanel()->setImage(img::kSearchResultsTop);
    column_ = new ui::VBox(content, 0, kColumnFlags);

    auto* frame = new ui::ImageWidget(nullptr, img::kMapBody, 1, 0);
    frame->setFlags(ui::Widget::kFillBoth);
    column_->addWidget(frame, 0);
    mapView_ = new RouteAlternativesMapView(frame);

    auto* spacer = new ui::ImageWidget(nullptr, img::kRouteTypeSpacer, 0, 0);
    spacer->setFlags(kBarFlags);

    goButton_ = new ui::ImageButton(nullptr, os::tr(u"Go!"), img::kCmGoToAlt, &img::kCmGoToAltP, kButtonFont);
    goButton_->setFlags(kButtonFlags);
    for (std::uint32_t t = 0; t < kToggleCount; ++t) {
        const AvoidToggleLook& look = looks_[t];
        // The setting says "avoid", so true selects the avoiding picture and false the allowing
        // one. applyToggleImages() follows the same rule later.
        const bool on = look.setting->get();
        toggles_[t] = new ui::ImageButton(nullptr, os::String(), on ? look.avoiding : look.allowing,
                                          on ? &look.avoidingPressed : &look.allowingPressed, kButtonFont);
        toggles_[t]->setFlags(kButtonFlags);
    }
    const VehicleType& type = kVehicleTypes[vehicleIndex_];
    vehicleButton_ =
        new ui::ImageButton(nullptr, os::String(), *type.buttonImage, type.buttonPressedImage, kButtonFont);
    vehicleButton_->setFlags(kButtonFlags);
    // Needs all the toggles to exist, because it skips null ones and would leave them visible.
    applyToggleVisibility();

    list_ = new AlternativeListWidget(nullptr, planning_);
    list_->select(selected_);

    // The body is always built for landscape first; setScreenSize() replaces the overlay when the
    // size turns out not to be wider than high.
    ui::GridLayout* grid = layoutLandscape();
    installOverlay(grid, true);

    auto* bar = new ui::HBox(nullptr, 0, kBarFlags);
    bar->addWidget(goButton_, 0);
    bar->addWidget(spacer, 0);
    // The toggles are placed by name, so their order in the bar does not depend on the loop that
    // made them.
    bar->addWidget(toggles_[kHighways], 0);
    bar->addWidget(toggles_[kTollRoads], 0);
    bar->addWidget(toggles_[kVignettes], 0);
    bar->addWidget(toggles_[kUnpavedRoads], 0);
    bar->addWidget(vehicleButton_, 0);
    bar->setHidden(false);
    column_->addWidget(bar, 1);

    // A status entry may have begun before the label existed; beginStatus() has then recorded it
    // in status_, and it is counted here.
    statusLabel_->setHidden(status_.entries == 0);
    content->layout();
}

ui::GridLayout* RouteAlternativesDlg::layoutLandscape() {
    auto* grid = new ui::GridLayout(nullptr, 0, 0, kOverlayKind);
    // Each layout makes a new label and replaces the pointer, so the text and progress have to be
    // put in again from status_. After a turn of the screen refresh() does that.
    statusLabel_ = new ProgressStatusBar(nullptr);
    statusLabel_->setFlags(statusLabel_->getFlags() | kStatusLabelFlags);
    list_->setOrientation(AlternativeButton::kVertical);
    // Positions are column, then row: the list takes the left column over two rows, and the label
    // stands at the top of the second column with an empty cell under it.
    grid->addWidget(list_, 0, 0, 1, 2);
    grid->addWidget(statusLabel_, 1, 0);
    grid->addWidget(nullptr, 1, 1);
    return grid;
}

ui::GridLayout* RouteAlternativesDlg::layoutPortrait() {
    auto* grid = new ui::GridLayout(nullptr, 0, 0, kOverlayKind);
    statusLabel_ = new ProgressStatusBar(nullptr);
    statusLabel_->setFlags(statusLabel_->getFlags() | kStatusLabelFlags);
    list_->setOrientation(AlternativeButton::kHorizontal);
    grid->addWidget(statusLabel_, 0, 0);
    grid->addWidget(nullptr, 0, 1);
    // The same list widget as in landscape, now in the bottom row under the label and an empty
    // cell.
    grid->addWidget(list_, 0, 2);
    return grid;
}

void RouteAlternativesDlg::installOverlay(ui::GridLayout* grid, bool landscape) {
    // The list moves into the new grid; the old one goes with its status
    // label.
    ui::GridLayout* old = overlay_;
    overlay_ = grid;
    mapView_->addChild(grid);
    // This has to come after the layout method has put list_ into the new grid; deleting the old
    // grid while it still held the list would take the list with it. On the first build there is
    // no old grid.
    if (old != nullptr) {
        mapView_->removeChild(old);
        delete old;
    }
    // setScreenSize() compares against this to notice a turn, and zoomToRect() uses it to know
    // which side the list covers.
    landscape_ = landscape ? 1 : 0;
}

void RouteAlternativesDlg::applyToggleImages(Toggle which) {
    ui::ImageButton* button = toggles_[which];
    // A setting can change before create() has made the button; buildBody() then reads the current
    // value itself.
    if (button == nullptr) return;
    const AvoidToggleLook& look = looks_[which];
    const bool on = look.setting->get();
    button->setImages(on ? look.avoiding : look.allowing, on ? &look.avoidingPressed : &look.allowingPressed,
                      nullptr);
}

void RouteAlternativesDlg::applyVehicleImages() {
    if (vehicleButton_ == nullptr) return;
    const VehicleType& type = kVehicleTypes[vehicleIndex_];
    vehicleButton_->setImages(*type.buttonImage, type.buttonPressedImage, nullptr);
}

void RouteAlternativesDlg::applyToggleVisibility() {
    // For a pedestrian or bicycle the toll road, vignette and highway toggles all go. The unpaved
    // road toggle is not touched here and stays for every vehicle.
    const bool slow = isSlowVehicle(settings::Settings::instance().RoutingVehicle.get());
    if (toggles_[kTollRoads] != nullptr) toggles_[kTollRoads]->setHidden(slow);
    if (toggles_[kVignettes] != nullptr) toggles_[kVignettes]->setHidden(slow);
    if (toggles_[kHighways] != nullptr) toggles_[kHighways]->setHidden(!highwayToggleAvailable());
}

bool RouteAlternativesDlg::highwayToggleAvailable() {
    // Both must hold: the vehicle is the car, and the planner can avoid highways for the present
    // plan.
    return settings::Settings::instance().RoutingVehicle.get() == kCar && planning_.canAvoidHighways();
}

void RouteAlternativesDlg::relayout() {
    if (ui::Widget* content = contentWidget() != nullptr ? contentWidget() : root()) content->layout();
    ui::DialogServices::requestUpdate();
}

// --- Window -----------------------------------------------------------------------------------------

void RouteAlternativesDlg::killTimers() {
    // Disconnects before the base does its part, so that no planner or map event reaches the
    // screen while it is shutting down.
    connections_.reset();
    ui::OkCancelDlg::killTimers();
}

void RouteAlternativesDlg::show() {
    ui::OkCancelDlg::show();
    // Opens on the points of the plan, which are known before any route is. endStatus() moves on
    // to the routes when a calculation step has finished.
    showPlanPoints();
}

void RouteAlternativesDlg::resume() {
    ui::OkCancelDlg::resume();
    refresh();
    // The planner may have fewer alternatives than before the screen was covered. With selected_
    // at 2 and one left, the selection goes back to 0; with none left select() does nothing.
    if (selected_ >= static_cast<std::int32_t>(planning_.alternativeCount())) select(0);
}

void RouteAlternativesDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // A square screen counts as portrait.
    const bool wide = height < width;
    if (mapView_ != nullptr && wide != landscape()) {
        installOverlay(wide ? layoutLandscape() : layoutPortrait(), wide);
        // The new overlay has an empty label, and refresh() fills it from status_. select() then
        // marks the chosen button again and passes the choice to the map.
        refresh();
        select(selected_);
    }
    // Comes last, so that the base applies the new size to the overlay that belongs to it.
    ui::OkCancelDlg::setScreenSize(width, height);
}

void RouteAlternativesDlg::twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    ui::OkCancelDlg::twoFingerDown(x1, y1, x2, y2);
    if (mapView_ != nullptr) mapView_->beginTwoFinger(x1, y1, x2, y2);
}

void RouteAlternativesDlg::twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (mapView_ != nullptr) mapView_->moveTwoFinger(x1, y1, x2, y2);
}

void RouteAlternativesDlg::twoFingerUp(std::int32_t x, std::int32_t y) {
    if (mapView_ != nullptr) mapView_->endTwoFinger(x, y);
}

bool RouteAlternativesDlg::wheel(std::int32_t delta) {
    if (mapView_ == nullptr) return false;
    mapView_->zoomByStep(delta);
    return true;
}

// --- Status entries -------------------------------------------------------------------------------

void RouteAlternativesDlg::beginStatus(const os::String& text, const os::String& title,
                                       const os::StatusFlagsRef& flags) {
    // Only an entry that begins during a calculation goes to the label over the map; others use
    // the base dialog's own status panel. The later calls go by status_.open and not by the
    // planner's state, so an entry stays where it began even if the state changes meanwhile.
    if (planning_.planningState() != RoutePlanning::kCalculating) {
        ui::OkCancelDlg::beginStatus(text, title, flags);
        return;
    }
    // Recorded before the label is tested, so an entry that begins before create() is not lost.
    status_.setText(text);
    if (statusLabel_ == nullptr) return;
    statusLabel_->begin(text);
    statusLabel_->setHidden(status_.entries == 0);
    statusLabel_->setProgress(status_.value);
    relayout();
}

void RouteAlternativesDlg::setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) {
    if (!status_.open) {
        ui::OkCancelDlg::setStatusValue(value, flags);
        return;
    }
    // Kept in the record as well as in the label, because a turn of the screen replaces the label
    // and refresh() restores the progress from here.
    status_.value = value;
    if (statusLabel_ != nullptr && status_.entries > 0) statusLabel_->setProgress(value);
    ui::DialogServices::requestUpdate();
}

void RouteAlternativesDlg::setStatusText(const os::String& text) {
    if (!status_.open) {
        ui::OkCancelDlg::setStatusText(text);
        return;
    }
    status_.text = text;
    if (statusLabel_ != nullptr) statusLabel_->setText(text);
}

void RouteAlternativesDlg::endStatus() {
    // Ends an entry that the base was showing, which may be there whichever way beginStatus()
    // sends entries now.
    if (statusPanel() != nullptr) ui::OkCancelDlg::endStatus();
    // Still calculating means that one step has ended and more may follow. The entry is closed at
    // 100 but entries keeps its count, so refresh() leaves the label visible until the next text
    // arrives. In the ready state refresh() clears the record and the label disappears.
    if (planning_.planningState() == RoutePlanning::kCalculating) {
        status_.value = 100;
        status_.open = 0;
        status_.text = os::String();
    }
    // Assigned directly, which also works with no alternatives at all; select(0) would return
    // without changing anything.
    if (selected_ >= static_cast<std::int32_t>(planning_.alternativeCount())) selected_ = 0;
    // refresh() shows the right buttons and lays them out first, because zoomToRect() subtracts
    // the list's size from the map area.
    refresh();
    showAlternatives();
}

// --- The planner's data -------------------------------------------------------------------------

void RouteAlternativesDlg::refresh() {
    // Comes before the test for the widgets and before the label is updated below, so a finished
    // calculation always hides the label.
    if (planning_.planningState() == RoutePlanning::kReady) status_.clear();
    if (list_ == nullptr) return;
    list_->updateVisibility();
    app::RoutePlanPoint start;
    const bool pending = planning_.pendingStart(start);
    // The start point is shown only while a calculation runs and the planner has one pending;
    // otherwise the flag is false and start keeps its default value.
    mapView_->setStartPoint(start, pending && planning_.planningState() == RoutePlanning::kCalculating);
    std::vector<guidance::RouteBase*> routes;
    for (std::uint32_t i = 0; i < planning_.alternativeCount(); ++i)
        if (guidance::RouteBase* route = planning_.alternativeRoute(i)) routes.push_back(route);
    mapView_->setRoutes(routes);
    statusLabel_->setHidden(status_.entries == 0);
    if (status_.entries > 0) {
        statusLabel_->begin(status_.text);
        statusLabel_->setProgress(status_.value);
    } else {
        statusLabel_->end();
    }
    relayout();
}

void RouteAlternativesDlg::onStateEvent(guidance::RouteCalcStateEvent& event) {
    try {
        // An exception must not travel back into the planner, which is in the middle of sending
        // its event.
        onModuleEvent(event.state);
    } catch (const os::Exception&) {
        // The screen stays as it was.
    } catch (const std::bad_alloc&) {
    }
}

void RouteAlternativesDlg::onModuleEvent(std::int32_t state) {
    switch (state) {
    // A new calculation makes the old routes worthless, so they leave the map at once and the
    // label is hidden until the first status entry. selected_ is kept and marked again;
    // endStatus() resets it if the new result is shorter.
    case RoutePlanning::kCalculating:
        if (list_ != nullptr) {
            list_->updateVisibility();
            list_->select(selected_);
            mapView_->setRoutes({});
        }
        status_.clear();
        if (statusLabel_ != nullptr) {
            statusLabel_->end();
            statusLabel_->setHidden(true);
        }
        relayout();
        break;
    case RoutePlanning::kIdle:
        ui::MapWindowHooks::showOnTop();
        break;
    case RoutePlanning::kFailed:
        // With no route to choose from the dialog closes as rejected.
        reject();
        break;
    default:
        // Ready: the end of the calculation's status entry refreshes.
        break;
    }
}

void RouteAlternativesDlg::onMapClosing(app::MapClosingEvent&) { ui::MapWindowHooks::showOnTop(); }

// --- Choosing -----------------------------------------------------------------------------------

void RouteAlternativesDlg::select(std::int32_t n) {
    // A button can stand for an alternative still being calculated. With two finished, a click on
    // the third gives n = 2, which is refused here and leaves the earlier selection in place.
    if (n < 0 || n >= static_cast<std::int32_t>(planning_.alternativeCount())) return;
    selected_ = n;
    if (list_ != nullptr) list_->select(n);
    if (mapView_ != nullptr) mapView_->setSelected(n);
    ui::DialogServices::requestUpdate();
}

void RouteAlternativesDlg::go() {
    // Tested again because a new calculation may have emptied the planner since the selection was
    // made.
    if (selected_ < 0 || selected_ >= static_cast<std::int32_t>(planning_.alternativeCount())) return;
    // selected_ follows every click, chosen_ is set only here, and it must be set before accept()
    // closes the dialog.
    chosen_ = selected_;
    accept();
}

// Searches the nodes of all alternatives and keeps the nearest, shrinking the search square with
// each hit so that most distances need not be computed. A node at distance 100 leaves a square
// reaching 102 to each side of the tap. Only nodes are compared, not the lines between them.
void RouteAlternativesDlg::selectNearest(const os::Point& mapPoint) {
    const std::uint32_t count = planning_.alternativeCount();
    std::int32_t best = 0;
    float bestDistance = FLT_MAX;
    // Only nodes in the square around the tap with the best distance so far
    // as half its side can be as near: at first the whole plane.
    os::Rect search{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    std::vector<os::Point> nodes;
    for (std::uint32_t a = 0; a < count; ++a) {
        planning_.alternativeNodes(a, nodes);
        for (const os::Point& node : nodes) {
            if (!search.containsPoint(node)) continue;
            const float d = os::geo::distance(node, mapPoint);
            // An equal distance is let through, so where alternatives share a stretch of road the
            // last one with that node wins.
            if (d > bestDistance) continue;
            bestDistance = d;
            best = static_cast<std::int32_t>(a);
            // A little larger than the distance: the square's rounding must
            // not drop a node just as near, which wins the tie.
            search.setAround(mapPoint, d * 1.01f + 1.0f);
        }
    }
    // Without any nodes best is still 0; select() then takes the first alternative, or does
    // nothing if there is none.
    select(best);
}

// --- Zooming ------------------------------------------------------------------------------------

void RouteAlternativesDlg::zoomToRect(const os::Rect& mapRect) {
    if (mapView_ == nullptr || list_ == nullptr) return;
    const std::int32_t viewWidth = mapView_->width();
    const std::int32_t viewHeight = mapView_->height();
    // The list covers the left of the view in landscape, its bottom in
    // portrait.
    os::Rect area{0, 0, viewWidth, viewHeight};
    // The rectangle is fitted into the part of the map the list leaves free. With a view of 800 by
    // 480 and a list 200 wide, that is x from 200 to 800; in portrait, 480 by 800 with a list 120
    // high, it is y from 0 to 680.
    if (landscape())
        area.x0 = list_->width();
    else
        area.y1 = viewHeight - list_->height();
    render::MapViewport& view = mapView_->view();
    view.clearAnchorOverride();
    const os::Point size{viewWidth, viewHeight};
    // The view must know its present size before showRect() works out the fit, as the widget may
    // have been resized since the last drawing.
    view.setScreenRect(size, 0);
    const os::SettingsUnitPreferences units;
    view.showRect(size, units, nullptr, mapRect, &area);
    mapView_->markDirty();
    ui::DialogServices::requestUpdate();
}

void RouteAlternativesDlg::showPlanPoints() {
    std::vector<os::Point> points;
    planning_.planPoints(points);
    // Without points the rectangle would hold nothing to fit, so the map keeps its view.
    if (points.empty()) return;
    os::Rect rect;
    for (const os::Point& p : points) rect.extendByPoint(p);
    zoomToRect(rect);
}

void RouteAlternativesDlg::showAlternatives() {
    bool any = false;
    os::Rect all;
    for (std::uint32_t i = 0; i < planning_.alternativeCount(); ++i) {
        // Made anew for each alternative, so that nothing is carried over from the one before. An
        // alternative without bounds is skipped, and if that is true of all of them the view stays
        // where it is.
        os::Rect r;
        if (!planning_.alternativeBounds(i, r)) continue;
        all.extendByRect(r);
        any = true;
    }
    if (any) zoomToRect(all);
}

// --- Vehicle ------------------------------------------------------------------------------------

void RouteAlternativesDlg::chooseVehicle() {
    // A chooser that has been set takes the place of the modal popup.
    if (vehicleChooser_)
        vehicleChooser_(*this);
    else
        runVehiclePopup(*this);
}

void RouteAlternativesDlg::onVehicleChosen(std::int32_t id) {
    // The id indexes kVehicleTypes from here on, so anything but 0 to 2 is dropped.
    if (id < 0 || id > 2) return;
    // The row is stored at once, but the picture and the setting wait for the queued call. If two
    // choices are made before it runs, both calls apply the later row.
    vehicleIndex_ = id;
    queue_->post(new DeferredVehicle(self_));
}

void RouteAlternativesDlg::applyVehicle() {
    applyVehicleImages();
    // Stores the table's value, not the row: choosing the bicycle, row 2, writes 1. The toggles
    // are not updated here; settingsChanged() does that, as it does for a vehicle changed
    // elsewhere.
    settings::Settings::instance().RoutingVehicle.set(kVehicleTypes[vehicleIndex_].vehicle);
}

void RouteAlternativesDlg::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = settings::Settings::instance();
    for (os::Setting* setting : changed) {
        if (setting == &s.RoutingVehicle) {
            syncVehicleIndex();
            applyVehicleImages();
            // Which toggles make sense depends on the vehicle, and hiding or showing one changes
            // the bar's width shares, so a layout follows. A changed toggle only swaps pictures
            // and needs no more than a redraw.
            applyToggleVisibility();
            relayout();
            return;
        }
        for (std::uint32_t t = 0; t < kToggleCount; ++t) {
            if (setting == looks_[t].setting) {
                applyToggleImages(static_cast<Toggle>(t));
                ui::DialogServices::requestUpdate();
                return;
            }
        }
    }
}

// --- Events -------------------------------------------------------------------------------------

void RouteAlternativesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::OkCancelDlg::onWidgetCommand(widget, command);
    // The id and the sender are both tested before the cast, since the id alone does not prove
    // which widget sent the command.
    if (command.id == AlternativePickedCommand::kId && widget == list_) {
        select(static_cast<AlternativePickedCommand&>(command).index);
        return;
    }
    if (command.id == MapTapCommand::kId && widget == mapView_) {
        const auto& tap = static_cast<MapTapCommand&>(command);
        // A border crossing under the finger takes precedence and is looked up by screen position.
        // Only a tap that hits none selects the nearest route, by map position.
        if (!findTappedBorderCrossing(planning_, mapView_->view(), tap.screen)) selectNearest(tap.map);
        return;
    }
    // What follows concerns plain clicks on the buttons of the bar.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == goButton_) {
        try {
            go();
        } catch (const os::Exception&) {
            // The screen stays as it was.
        }
        return;
    }
    if (widget == vehicleButton_) {
        chooseVehicle();
        return;
    }
    for (std::uint32_t t = 0; t < kToggleCount; ++t) {
        if (widget == toggles_[t]) {
            os::BoolSetting& setting = *looks_[t].setting;
            // Writes only the setting. The button's picture changes when settingsChanged() reports
            // it, so it cannot drift from the stored value.
            setting.set(!setting.get());
            return;
        }
    }
}

}  // namespace screens
