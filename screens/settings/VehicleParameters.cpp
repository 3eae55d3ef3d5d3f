/*
 * Lets the user set the weight and size limits of a vehicle, and keeps those limits and the chosen
 * routing vehicle consistent. Each row offers rounded values in the user's units but stores
 * kilograms or centimetres. The list fills its rows from the vehicle's limits and listens to the
 * settings: a new vehicle refills or hides the rows, and an edited limit turns a built-in truck
 * into the custom one. The page shows the list only if the current map has limit data.
 */
#include "screens/settings/VehicleParameters.h"

#include <algorithm>
#include <iterator>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "app/route/Vehicles.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"
#include "ui/controls/LabeledRow.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

settings::Settings& limitSettings() { return settings::Settings::instance(); }

// The routing feature bit of maps that carry vehicle-limit data.
constexpr std::uint32_t kVehicleLimitData = 0x04;
constexpr std::int32_t kPlainFont = 76;
constexpr std::int32_t kCustomTruck = 10;
// Vehicle numbers below this are never turned into the custom truck when a limit changes.
constexpr std::int32_t kFirstTruck = 7;

// A view of one of the constant arrays below, which differ in length. It owns nothing.
struct ValueList {
    const std::int32_t* values;
    std::size_t count;
};

template <std::size_t N>
constexpr ValueList listOf(const std::int32_t (&values)[N]) {
    return {values, N};
}

// Kilograms in both unit systems.
constexpr std::int32_t kWeights[] = {1000,  2000,  2500,  3000,  3500,  4000,  5000,
                                     7000,  8000,  8500,  10000, 10500, 11500, 12000,
                                     15000, 18000, 20000, 25000, 30000, 35000, 40000};
// Centimetres.
constexpr std::int32_t kMetricWidths[] = {200, 230, 250, 255, 300, 350, 400, 450, 500, 550, 600};
constexpr std::int32_t kMetricHeights[] = {200, 220, 240, 260, 280, 300, 320, 340, 350, 360, 380, 400, 500};
constexpr std::int32_t kMetricLengths[] = {200,  300,  500,  550,  700,  750,  1000, 1200,
                                           1400, 1600, 1800, 1875, 2000, 2200, 2500};
// Hundredths of a foot.
constexpr std::int32_t kImperialWidths[] = {650,  750,  755,  800,  820,  835,  950,
                                            1100, 1250, 1400, 1550, 1700, 1850, 2000};
constexpr std::int32_t kImperialHeights[] = {650,  720,  790,  860,  930,  1000, 1070,
                                             1140, 1150, 1210, 1280, 1310, 1350, 1650};
constexpr std::int32_t kImperialLengths[] = {650,  1000, 1650, 1805, 2300, 2460, 3300, 3950,
                                             4600, 5250, 5900, 6150, 6550, 7200, 8200};

// Indexed by parameter number, so the order must match the constants of VehicleParameterRow: the
// two weights, then width, height and length.
const char16_t* const kCaptions[VehicleParameterRow::kParameters] = {
    u"Vehicle total weight", u"Vehicle axle weight", u"Vehicle width", u"Vehicle height", u"Vehicle length",
};

// Relies on both weights being numbered before the width.
bool isWeight(std::int32_t parameter) { return parameter < VehicleParameterRow::kWidth; }

ValueList valuesOf(std::int32_t parameter, bool metric) {
    switch (parameter) {
    case VehicleParameterRow::kWidth:
        return metric ? listOf(kMetricWidths) : listOf(kImperialWidths);
    case VehicleParameterRow::kHeight:
        return metric ? listOf(kMetricHeights) : listOf(kImperialHeights);
    case VehicleParameterRow::kLength:
        return metric ? listOf(kMetricLengths) : listOf(kImperialLengths);
    default:
        // Both weights share one list, whatever the unit system.
        return listOf(kWeights);
    }
}

os::IntSetting& settingOf(std::int32_t parameter) {
    settings::Settings& s = limitSettings();
    switch (parameter) {
    case VehicleParameterRow::kTotalWeight:
        return s.VehicleTotalWeight;
    case VehicleParameterRow::kAxleWeight:
        return s.VehicleAxleWeight;
    case VehicleParameterRow::kWidth:
        return s.VehicleWidth;
    case VehicleParameterRow::kHeight:
        return s.VehicleHeight;
    default:
        return s.VehicleLength;
    }
}

// Only 0 is metric. The nautical and statute choices both measure in feet, so both get the
// imperial lists.
bool metricUnits() { return limitSettings().OptionDistanceUnit.get() == 0; }

// The five limits in row order.
struct Limits {
    std::int32_t values[VehicleParameterRow::kParameters] = {};
    bool operator==(const Limits& other) const {
        return std::equal(values, values + std::size(values), other.values);
    }
};

// The call takes length before width and height, which is not the row order, so each argument is
// named by its index. A false result means that the vehicle has no limits to show, and out is then
// not to be used.
bool limitsOf(std::int32_t vehicle, Limits& out) {
    std::int32_t* v = out.values;
    return app::vehicleLimits(vehicle, v[VehicleParameterRow::kTotalWeight],
                              v[VehicleParameterRow::kAxleWeight], v[VehicleParameterRow::kLength],
                              v[VehicleParameterRow::kWidth], v[VehicleParameterRow::kHeight]);
}

Limits storedLimits() {
    Limits out;
    for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p)
        out.values[p] = static_cast<std::int32_t>(settingOf(p).get());
    return out;
}

// With no map open there are no features, so the page leaves the list out.
std::uint32_t currentMapFeatures() {
    app::OpenedMap* map = app::currentMap();
    return map != nullptr ? map->routingCapabilities(app::RouteOptions()) : 0;
}

}  // namespace

// --- VehicleParameterRow ------------------------------------------------------------------

VehicleParameterRow::VehicleParameterRow(ui::Widget* parent, std::int32_t parameter)
    : ChoiceRow(parent, os::TrText{kCaptions[parameter], nullptr}, false), parameter_(parameter) {
    // Stored as 0 and placed first, which keeps the choices in rising order for selectValue.
    addChoice(os::tr(u"Not set"), 0);
    const bool metric = metricUnits();
    const ValueList list = valuesOf(parameter, metric);
    const os::String unit = isWeight(parameter) ? os::tr(u"t") : metric ? os::tr(u"m") : os::tr(u"ft");
    // For display only: 3500 kg reads 3.50 t, 255 cm reads 2.55 m and 820 hundredths of a foot
    // read 8.20 ft.
    const double scale = isWeight(parameter) ? 0.001 : 0.01;
    for (std::size_t i = 0; i < list.count; ++i) {
        const std::int32_t v = list.values[i];
        const bool last = i + 1 == list.count;
        // The last choice is open-ended, so it stores ten times the value it shows: 40000 kg reads
        // "More than 40.00 t" and stores 400000.
        std::int32_t stored = last ? 10 * v : v;
        // Settings hold centimetres in both unit systems, so 8.20 ft is stored as about 250. The
        // conversion comes after the factor of ten, so the last choice is converted as a whole.
        if (!isWeight(parameter) && !metric) stored = app::hundredthsOfFootToCentimetres(stored);
        const os::String prefix = last ? os::tr(u"More than ") : os::String();
        addChoice(os::String::format(u"%ls%.2f %ls", prefix, v * scale, unit), stored);
    }
    bindSetting(new ui::ValueSettingBinding<os::IntSetting>(settingOf(parameter)));
}

// Shows the first choice that is not below value, or the last one if value exceeds them all. This
// needs the choices in rising order. A weight of 11000 kg, for example, shows as 11.50 t.
void VehicleParameterRow::selectValue(std::int32_t value) {
    const std::uint32_t count = choiceCount();
    if (count == 0) return;
    std::uint32_t index = count - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (choiceAt(i).value >= value) {
            index = i;
            break;
        }
    }
    const std::int32_t previous = currentIndex();
    ChoiceButton::setCurrent(static_cast<std::int32_t>(index));
    ui::SettingBinding* stored = binding();
    // Only an exact match is written. A value that was rounded up to a choice is merely shown so,
    // and the stored setting keeps its own number.
    if (stored == nullptr || choiceAt(index).value != value || stored->get() == value) return;
    // If the write fails, the row goes back to the choice it showed before.
    if (!ui::writeSetting([&] { stored->set(value); })) ChoiceButton::setCurrent(previous);
}

void VehicleParameterRow::onSettingChanged() {
    // The value passed in is the one already stored, so selectValue moves the shown choice and
    // writes nothing; a notice cannot set off another write from here.
    if (ui::SettingBinding* stored = binding()) selectValue(stored->get());
    ui::DialogServices::requestUpdate();
}

// --- VehicleParameterList -----------------------------------------------------------------

VehicleParameterList::VehicleParameterList(ui::Widget* parent, RouteOptionsPage* page, std::int32_t vehicle)
    : VBox(parent, 0, kFillWidth), page_(page) {
    settings::Settings& s = limitSettings();
    os::SettingsRegistry* registry = s.RoutingVehicle.registry();
    // One listener serves the vehicle and all five limits; settingsChanged tells them apart.
    registry->addListener(this, s.RoutingVehicle);
    for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p)
        registry->addListener(this, settingOf(p));
    for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p) {
        rows_[p] = new VehicleParameterRow(nullptr, p);
        addWidget(rows_[p]->outer(), 1);
    }
    // -1 asks for the vehicle now used for routing. Any other number is shown as given.
    if (vehicle == -1) vehicle = static_cast<std::int32_t>(s.RoutingVehicle.get());
    applyVehicle(vehicle);
}

VehicleParameterList::~VehicleParameterList() {
    if (os::SettingsRegistry* registry = limitSettings().RoutingVehicle.registry())
        registry->removeListenerFromAll(this);
}

// Choosing a vehicle's limits also stores them wherever a row has the exact value. The result is
// that of setHidden, which settingsChanged takes as the sign that the page needs a new layout.
bool VehicleParameterList::applyVehicle(std::int32_t vehicle) {
    Limits limits;
    if (!limitsOf(vehicle, limits)) return setHidden(true);
    for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p)
        rows_[p]->selectValue(limits.values[p]);
    return setHidden(false);
}

void VehicleParameterList::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = limitSettings();
    const std::int32_t vehicle = static_cast<std::int32_t>(s.RoutingVehicle.get());
    // The vehicle is looked for first and ends the call when found. Limits changed in the same
    // batch are then not mistaken for the user's edits.
    for (os::Setting* setting : changed) {
        if (setting != &s.RoutingVehicle) continue;
        if (applyVehicle(vehicle) && page_) page_->relayoutPage();
        return;
    }
    // A limit changed: a built-in truck whose limits were edited is the
    // user's own truck from now on.
    Limits builtIn;
    // Comparing with the stored values tells an edit from the limits applyVehicle has just
    // written. If vehicle 8 is chosen and its stored limits equal its own, nothing happens; once
    // one of them differs, the vehicle becomes 10.
    if (vehicle < kFirstTruck || !limitsOf(vehicle, builtIn) || builtIn == storedLimits()) return;
    ui::writeSetting([&] { s.RoutingVehicle.set(kCustomTruck); });
}

// --- VehicleLimitsPageDlg -----------------------------------------------------------------

VehicleLimitsPageDlg::VehicleLimitsPageDlg() : SettingsPageDlg({u"Vehicle limits", nullptr}) {
    auto* box = new ui::VBox(nullptr, 0, ui::Widget::kFillWidth);
    new ui::LabeledRow(content(), os::String(), box, false, 1, kPlainFont);
    if ((currentMapFeatures() & kVehicleLimitData) != 0) {
        // Starts with the custom truck's limits, whichever vehicle is used for routing.
        list_ = new VehicleParameterList(nullptr, this, kCustomTruck);
        box->addWidget(list_, 1);
    }
    // The rows take their focus places in order and each call returns the next free one. Without a
    // list it stays 0, and the buttons come first.
    std::int32_t position = 0;
    if (list_)
        for (std::int32_t p = 0; p < VehicleParameterRow::kParameters; ++p)
            position = ui::orderRowFocus(*root(), list_->row(p), position);
    addButtonsToFocusOrder(position);
}

// Lays out the whole page from its root, because hiding or showing the list changes the room left
// for everything else.
void VehicleLimitsPageDlg::relayoutPage() { root()->layout(); }

void runVehicleLimitsPage() { ui::runSettingsPage<VehicleLimitsPageDlg>(); }

}  // namespace screens
