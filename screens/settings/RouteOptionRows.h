// The rows the Navigation page is built from: how routes are made (on roads
// or as a straight line, quick or short, for which vehicle, what to avoid)
// and how guidance behaves (how early prompts come, when the vehicle is off
// the route, how strongly the position is drawn onto roads, when a faster
// route replaces the current one).  The rows only write settings: the route
// manager listens to the routing keys and recalculates by itself.  Several
// rows hide themselves where they do not apply to the chosen vehicle or to
// the loaded maps; a hidden row keeps its binding.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "ui/controls/SliderRow.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

// What the rows ask of the page that holds them.
class RouteOptionsPage {
public:
    virtual ~RouteOptionsPage() = default;
    // A row was shown or hidden: the page lays itself out again.
    virtual void relayoutPage() = 0;
    // The vehicle was changed on the vehicle row: the page decides the
    // optimisation row's visibility again, then lays itself out.
    virtual void vehicleChanged() { relayoutPage(); }
};

// --- Bindings ---------------------------------------------------------------------------------

// A row's positions or option indexes over a stored number: reads and writes
// go through the owned binding of the setting, translated both ways.
class MappedBinding : public ui::SettingBinding {
public:
    explicit MappedBinding(ui::SettingBinding* stored);
    ~MappedBinding() override;

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
    // Asked for the stored value the row's value would write.
    bool isLocked(std::int32_t value) override;
    void explainLocked() override;

protected:
    virtual std::int32_t shownFor(std::int32_t stored) = 0;
    virtual std::int32_t storedFor(std::int32_t shown) = 0;
    ui::SettingBinding& stored() { return *stored_; }

private:
    std::unique_ptr<ui::SettingBinding> stored_;
};

// "RoutingOptimization": 0 quick, 4 short; any other stored value reads as
// short.
class RouteOptimizationBinding final : public MappedBinding {
public:
    using MappedBinding::MappedBinding;
    std::int32_t shownFor(std::int32_t stored) override { return stored == 0 ? 0 : 1; }
    std::int32_t storedFor(std::int32_t shown) override { return shown != 0 ? 4 : 0; }
};

// "OffRouteSensitivity": metres from 100 (position 0) down to 20 (16) in
// steps of 5.
class OffRouteBinding final : public MappedBinding {
public:
    using MappedBinding::MappedBinding;
    std::int32_t shownFor(std::int32_t stored) override { return (100 - stored) / 5; }
    std::int32_t storedFor(std::int32_t shown) override { return 100 - 5 * shown; }
};

// "AutoRerouteSensitivity": minutes from 20 (position 0) down to 5 (15).
class AutoRerouteBinding final : public MappedBinding {
public:
    using MappedBinding::MappedBinding;
    std::int32_t shownFor(std::int32_t stored) override { return 20 - stored; }
    std::int32_t storedFor(std::int32_t shown) override { return 20 - shown; }
};

// "LockOnRoad" holds metres whatever unit is shown: one of seven steps, 0
// for "do not lock" and 65535 for automatic.
struct LockOnRoadStep {
    std::uint16_t metres;
    std::uint16_t feet;
};
inline constexpr std::int32_t kLockOnRoadSteps = 7;
extern const LockOnRoadStep kLockOnRoadStepTable[kLockOnRoadSteps];

// The step of the stored metres, compared as 16-bit numbers.  A stored value
// that is no step is put right at once: the binding writes 65535 (in a batch
// of its own) and reads as the automatic step 6.
class LockOnRoadBinding final : public MappedBinding {
public:
    using MappedBinding::MappedBinding;
    std::int32_t get() override;
    // The step for a stored value; -1 for one that is no step.
    std::int32_t shownFor(std::int32_t stored) override;
    // The metres of the step; a position outside the steps is clamped.
    std::int32_t storedFor(std::int32_t shown) override;
};

// --- Rows -------------------------------------------------------------------------------------

// "Route on roads" or "Route on direct line".
class RoutingStyleRow final : public ui::OptionItem {
public:
    explicit RoutingStyleRow(ui::Widget* parent);
};

// "Prefer a quick way" or "Prefer a short way"; shown only while the current
// map can route by the shortest way for the current vehicle.
class RouteOptimizationRow final : public ui::OptionItem {
public:
    explicit RouteOptimizationRow(ui::Widget* parent);
    // Asks the current map (none: hidden); true when the hidden state changed.
    bool updateVisibility();
};

// The vehicle: car or motorcycle, pedestrian, bicycle.  A truck kind shows
// the first choice; it is set on the truck pages.
class VehicleRow final : public ui::ChoiceRow {
public:
    VehicleRow(ui::Widget* parent, RouteOptionsPage* page);
    // After the row follows a vehicle changed elsewhere, the page hears of it.
    void onSettingChanged() override;

private:
    RouteOptionsPage* page_;
};

// An option row that shows itself only for some vehicles, following
// "RoutingVehicle" while it exists.
class VehicleDependentRow : public ui::OptionRow, private os::SettingListener {
public:
    ~VehicleDependentRow() override;

protected:
    VehicleDependentRow(ui::Widget* parent, RouteOptionsPage* page);
    // Runs the rule for the current vehicle; true when the hidden state changed.
    bool applyVehicle();
    virtual bool shownFor(std::int32_t vehicle) const = 0;

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    RouteOptionsPage* page_;
};

// "Avoid toll roads": not for a pedestrian or a bicycle.
class AvoidTollRoadsRow final : public VehicleDependentRow {
public:
    AvoidTollRoadsRow(ui::Widget* parent, RouteOptionsPage* page);

private:
    bool shownFor(std::int32_t vehicle) const override { return vehicle != 0 && vehicle != 1; }
};

// "Avoid highways": for a car or motorcycle only.
class AvoidHighwaysRow final : public VehicleDependentRow {
public:
    AvoidHighwaysRow(ui::Widget* parent, RouteOptionsPage* page);

private:
    bool shownFor(std::int32_t vehicle) const override { return vehicle == 2; }
};

// Unpaved roads, ferries and, when the maps know of vignettes, roads with
// vignettes.  The options are fixed when the row is built.
class AvoidRoadsRow final : public ui::OptionRow {
public:
    explicit AvoidRoadsRow(ui::Widget* parent);
};

// How early guidance prompts come.
class GuidancePromptSlider final : public ui::SliderRow {
public:
    explicit GuidancePromptSlider(ui::Widget* parent);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

// How far from the route the vehicle counts as off it.
class OffRouteSlider final : public ui::SliderRow {
public:
    explicit OffRouteSlider(ui::Widget* parent);
    // "When off-route: 60 m".
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
    // The distance in the user's unit, snapped to a multiple of 5.
    static os::String distanceText(std::int32_t metres);
};

// How strongly the position is drawn onto roads; hidden unless the
// developer switch shows it (read when the row is built).
class LockOnRoadSlider final : public ui::SliderRow {
public:
    explicit LockOnRoadSlider(ui::Widget* parent);
    // "Lock on Road: " and the step's text.
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
    // "Don't lock", "Closer 50 m" or "Closer 150 ft", "Auto".
    static os::String stepText(std::int32_t step);
};

// How much faster a route must be to replace the current one.
class AutoRerouteSlider final : public ui::SliderRow {
public:
    explicit AutoRerouteSlider(ui::Widget* parent);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

}  // namespace screens
