/*
 * Builds the route option rows and the bindings between them and the stored settings. A
 * constructor adds its options or slider range first and then binds a setting, either directly or
 * through a MappedBinding that translates positions to stored numbers and back. A user's change
 * goes through the binding to the setting; a change made elsewhere comes back through the
 * setting's listeners. Whether a row is hidden is decided apart from its value, by the current
 * map, the stored vehicle or a developer flag. Rows that hold a page tell it when the layout is
 * affected, and work without one if the pointer is null.
 */
#include "screens/settings/RouteOptionRows.h"

#include "app/map/CurrentMapModule.h"
#include "app/modules/DevCommandModule.h"
#include "app/route/RouteOptions.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/dialogs/route/RouteAlternativesDlg.h"
#include "settings/Settings.h"

namespace screens {

namespace {

settings::Settings& routeSettings() { return settings::Settings::instance(); }

// Returns a new object the caller must hand on to an owner; MappedBinding, for one, keeps it in a
// unique_ptr.
template <class SettingType>
ui::SettingBinding* standard(SettingType& setting) {
    return new ui::ValueSettingBinding<SettingType>(setting);
}

// The map's routing feature bits the rows look at.
constexpr std::uint32_t kShortestWayRouting = 0x01;
constexpr std::uint32_t kVignetteData = 0x80;

// The routing features of the current map for options; 0 without a map.
std::uint32_t currentMapFeatures(const app::RouteOptions& options) {
    // Without a map the 0 makes every feature test fail: the optimisation row hides and the
    // vignette option is left out.
    app::OpenedMap* map = app::currentMap();
    return map != nullptr ? map->routingCapabilities(options) : 0;
}

// Feet snapped to the nearest multiple of 5.
class FiveFeetRounder final : public os::FeetRounder {
public:
    // 65.6 ft gives 13.12 + 0.5, cut to 13, so 65; 147.6 ft gives 30.02, cut to 30, so 150. The
    // cast cuts toward zero, so this rounds to the nearest only for distances that are not
    // negative.
    std::int32_t invoke(float feet) const override {
        return static_cast<std::int32_t>(feet * 0.2f + 0.5f) * 5;
    }
};

// OffRouteBinding and OffRouteSlider::valueText repeat the 100 and the step of 5 as plain numbers,
// so these limits must change together with them.
constexpr std::int32_t kOffRouteNearest = 20;
constexpr std::int32_t kOffRouteFarthest = 100;
// AutoRerouteBinding and AutoRerouteSlider::valueText count down from the same 20.
constexpr std::int32_t kAutoRerouteMost = 20;
constexpr std::int32_t kAutoRerouteLeast = 5;
// The two ends of the slider are also the first and last index of kLockOnRoadStepTable, 0 and 6.
constexpr std::int32_t kDontLockStep = 0;
constexpr std::int32_t kAutoStep = kLockOnRoadSteps - 1;

}  // namespace

// --- Bindings ---------------------------------------------------------------------------------

MappedBinding::MappedBinding(ui::SettingBinding* stored) : stored_(stored) {}

MappedBinding::~MappedBinding() = default;

std::int32_t MappedBinding::get() { return shownFor(stored_->get()); }

void MappedBinding::set(std::int32_t value) { stored_->set(storedFor(value)); }

// Listeners are registered on the stored setting itself. They hear of the raw change and get the
// translated value when they next call get().
void MappedBinding::addListener(os::SettingListener* listener) { stored_->addListener(listener); }

void MappedBinding::removeListener(os::SettingListener* listener) { stored_->removeListener(listener); }

bool MappedBinding::isLocked(std::int32_t value) { return stored_->isLocked(storedFor(value)); }

void MappedBinding::explainLocked() { stored_->explainLocked(); }

// The index is the slider position, so the order of the entries is part of the binding. The feet
// are for display only and are round figures, not conversions: 100 m is shown as 300 ft.
const LockOnRoadStep kLockOnRoadStepTable[kLockOnRoadSteps] = {
    {0, 0}, {20, 50}, {50, 150}, {100, 300}, {200, 600}, {500, 1500}, {65535, 65535},
};

std::int32_t LockOnRoadBinding::shownFor(std::int32_t stored) {
    // Only the low 16 bits count: 65556 is compared as 20 and gives step 1.
    const auto metres = static_cast<std::uint16_t>(stored);
    for (std::int32_t step = 0; step < kLockOnRoadSteps; ++step)
        if (kLockOnRoadStepTable[step].metres == metres) return step;
    return -1;
}

std::int32_t LockOnRoadBinding::storedFor(std::int32_t shown) {
    // Keeps the index inside the table for any position passed in.
    if (shown < 0) shown = 0;
    if (shown > kAutoStep) shown = kAutoStep;
    return kLockOnRoadStepTable[shown].metres;
}

std::int32_t LockOnRoadBinding::get() {
    const std::int32_t step = shownFor(stored().get());
    if (step >= 0) return step;
    // Reading can write here. The 65535 it stores is itself a step, so the read that follows the
    // change notice finds step 6 and does not write again.
    ui::writeSetting([this] { stored().set(storedFor(kAutoStep)); });
    return kAutoStep;
}

// --- Rows -------------------------------------------------------------------------------------

RoutingStyleRow::RoutingStyleRow(ui::Widget* parent) : OptionItem(parent, os::String(), false) {
    addOption(os::tr(u"Route on roads"), 0, 0);
    addOption(os::tr(u"Route on direct line"), 1, 0);
    bindSetting(standard(routeSettings().RoutingStyle));
}

RouteOptimizationRow::RouteOptimizationRow(ui::Widget* parent) : OptionItem(parent, os::String(), false) {
    addOption(os::tr(u"Prefer a quick way"), 0, 0);
    addOption(os::tr(u"Prefer a short way"), 1, 0);
    wrapAndBind(new RouteOptimizationBinding(standard(routeSettings().RoutingOptimization)));
    // Run at the end of construction, so the row starts out hidden if there is no map or the map
    // lacks the feature.
    updateVisibility();
}

bool RouteOptimizationRow::updateVisibility() {
    // The question is asked for the shortest way with the current options.
    app::RouteOptions options = app::RouteOptions::fromSettings();
    // Set whatever the user has chosen; otherwise the answer could depend on the choice this row
    // offers.
    options.optimization = 1;
    return setHidden((currentMapFeatures(options) & kShortestWayRouting) == 0);
}

VehicleRow::VehicleRow(ui::Widget* parent, RouteOptionsPage* page)
    : ChoiceRow(parent, os::TrText{u"Vehicle", nullptr}, false), page_(page) {
    // The choice carries the vehicle's number, not its place: the first entry, car or motorcycle,
    // has the value 2.
    for (const VehicleType& type : kVehicleTypes)
        addChoice(os::tr(type.text), static_cast<std::int32_t>(type.vehicle));
    bindSetting(standard(routeSettings().RoutingVehicle));
}

void VehicleRow::onSettingChanged() {
    // The base class comes first, so the row already shows the new vehicle when the page is told.
    ChoiceRow::onSettingChanged();
    if (page_) page_->vehicleChanged();
}

VehicleDependentRow::VehicleDependentRow(ui::Widget* parent, RouteOptionsPage* page)
    : OptionRow(parent, os::String(), false), page_(page) {
    os::IntSetting& vehicle = routeSettings().RoutingVehicle;
    // applyVehicle() is not called here: shownFor() is pure virtual until the derived object is
    // being built. Each derived constructor calls it at its end.
    vehicle.registry()->addListener(this, vehicle);
}

// Pairs with the constructor; without it the registry would keep a pointer to a destroyed row.
VehicleDependentRow::~VehicleDependentRow() {
    os::IntSetting& vehicle = routeSettings().RoutingVehicle;
    vehicle.registry()->removeListener(this, vehicle);
}

bool VehicleDependentRow::applyVehicle() {
    return setHidden(!shownFor(static_cast<std::int32_t>(routeSettings().RoutingVehicle.get())));
}

void VehicleDependentRow::settingsChanged(const os::List<os::Setting*>&) {
    // applyVehicle() must stand first in the condition, so that the row is updated even without a
    // page. The list is ignored because the row listens to one setting only.
    if (applyVehicle() && page_) page_->relayoutPage();
}

AvoidTollRoadsRow::AvoidTollRoadsRow(ui::Widget* parent, RouteOptionsPage* page)
    : VehicleDependentRow(parent, page) {
    addOption(os::tr(u"Avoid toll roads"), 0, 0);
    addBinding(standard(routeSettings().RoutingAvoidTollRoads));
    // Loaded once both the option and its binding exist, as loadValues() brings the two together.
    loadValues();
    applyVehicle();
}

AvoidHighwaysRow::AvoidHighwaysRow(ui::Widget* parent, RouteOptionsPage* page)
    : VehicleDependentRow(parent, page) {
    addOption(os::tr(u"Avoid highways"), 0, 0);
    addBinding(standard(routeSettings().RoutingAvoidHighways));
    loadValues();
    applyVehicle();
}

AvoidRoadsRow::AvoidRoadsRow(ui::Widget* parent) : OptionRow(parent, os::String(), false) {
    settings::Settings& s = routeSettings();
    addOption(os::tr(u"Avoid unpaved roads"), 0, 0);
    addBinding(standard(s.RoutingAvoidUnpavedRoads));
    addOption(os::tr(u"Avoid ferry connections"), 1, 0);
    addBinding(standard(s.RoutingAvoidFerryConnections));
    // Asked with default options, not the user's. The vignette option comes last, so unpaved roads
    // and ferries stay options 0 and 1 with or without it.
    if ((currentMapFeatures(app::RouteOptions()) & kVignetteData) != 0) {
        addOption(os::tr(u"Avoid roads with vignettes"), 2, 0);
        addBinding(standard(s.RoutingAvoidVignettes));
    }
    loadValues();
}

GuidancePromptSlider::GuidancePromptSlider(ui::Widget* parent)
    : SliderRow(parent, 0, 4, os::tr(u"More distance"), os::tr(u"Less distance"), false) {
    setFlags(kFillWidth);
    // The positions 0 to 4 are stored unchanged, so no mapping is needed.
    bindSettings(standard(routeSettings().RoutingAMN), nullptr);
}

os::String GuidancePromptSlider::valueText(std::int32_t, std::int32_t) { return os::tr(u"Guidance prompt"); }

OffRouteSlider::OffRouteSlider(ui::Widget* parent)
    : SliderRow(parent, 0, (kOffRouteFarthest - kOffRouteNearest) / 5, distanceText(kOffRouteFarthest),
                distanceText(kOffRouteNearest), false) {
    setFlags(kFillWidth);
    bindSettings(new OffRouteBinding(standard(routeSettings().OffRouteSensitivity)), nullptr);
}

os::String OffRouteSlider::distanceText(std::int32_t metres) {
    const FiveFeetRounder rounder;
    os::String text;
    // 100 m is 328.1 ft and is shown as 330 ft. The rounder applies to feet only.
    os::Units::formatDistance(text, static_cast<float>(metres), os::SettingsUnitPreferences(), &rounder);
    return text;
}

os::String OffRouteSlider::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"When off-route: %ls").c_str(), distanceText(100 - 5 * lowValue));
}

LockOnRoadSlider::LockOnRoadSlider(ui::Widget* parent)
    : SliderRow(parent, kDontLockStep, kAutoStep, os::tr(u"Don't lock"), os::tr(u"Auto"), false) {
    setFlags(kFillWidth);
    bindSettings(new LockOnRoadBinding(standard(routeSettings().LockOnRoad)), nullptr);
    setHidden(app::DevCommandFlags::lockOnRoadHidden());
}

os::String LockOnRoadSlider::stepText(std::int32_t step) {
    // Both ends are compared with <= and >=, so the table below is read only for steps 1 to 5.
    if (step <= kDontLockStep) return os::tr(u"Don't lock");
    if (step >= kAutoStep) return os::tr(u"Auto");
    const LockOnRoadStep& s = kLockOnRoadStepTable[step];
    // Nautical and statute units both show feet; only unit 0 shows metres.
    if (os::SettingsUnitPreferences().distanceUnit != 0)
        return os::String::format(os::tr(u"Closer %d %ls").c_str(), static_cast<std::int32_t>(s.feet),
                                  os::tr(u"ft"));
    return os::String::format(os::tr(u"Closer %d %ls").c_str(), static_cast<std::int32_t>(s.metres),
                              os::tr(u"m"));
}

os::String LockOnRoadSlider::valueText(std::int32_t lowValue, std::int32_t) {
    os::String text = os::tr(u"Lock on Road: ");
    text.append(stepText(lowValue));
    return text;
}

AutoRerouteSlider::AutoRerouteSlider(ui::Widget* parent)
    : SliderRow(parent, 0, kAutoRerouteMost - kAutoRerouteLeast,
                os::String::format(os::tr(u"%d min.").c_str(), kAutoRerouteMost),
                os::String::format(os::tr(u"%d min.").c_str(), kAutoRerouteLeast), false) {
    setFlags(kFillWidth);
    bindSettings(new AutoRerouteBinding(standard(routeSettings().AutoRerouteSensitivity)), nullptr);
}

os::String AutoRerouteSlider::valueText(std::int32_t lowValue, std::int32_t) {
    // Position 8 reads as 12 minutes, the number AutoRerouteBinding stores for it.
    return os::String::format(os::tr(u"When found a route faster by: %d min.").c_str(), 20 - lowValue);
}

}  // namespace screens
