// A truck's limits as rows of choices: total weight, axle weight, width,
// height and length, kept in kilograms and centimetres whatever unit is
// shown.  The list of the five rows follows the vehicle: it hides itself for
// a vehicle without limits, shows a built-in truck's limits, and turns a
// built-in truck into the user's own (vehicle 10) once one of its limits is
// edited.  The Vehicle limits page shows the list alone.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "screens/settings/RouteOptionRows.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace screens {

// One limit: "Not set" (0), then the listed values, the last as "More than "
// and stored as ten times the listed value.  Imperial dimensions are listed
// in hundredths of a foot and stored as whole centimetres.
class VehicleParameterRow final : public ui::ChoiceRow {
public:
    enum Parameter : std::int32_t { kTotalWeight = 0, kAxleWeight, kWidth, kHeight, kLength, kParameters };

    // The units follow the distance unit when the row is built.
    VehicleParameterRow(ui::Widget* parent, std::int32_t parameter);

    // Shows the first choice whose stored value is at least value, the last
    // when none is.  Only a value that is exactly one of the choices is
    // written, and only when it is not stored already: showing a stored value
    // that lies between two choices never rewrites it.
    void selectValue(std::int32_t value) override;
    // The stored value shown as selectValue shows it; nothing is written.
    void onSettingChanged() override;

    std::int32_t parameter() const { return parameter_; }

private:
    std::int32_t parameter_;
};

class VehicleParameterList final : public ui::VBox, private os::SettingListener {
public:
    // vehicle -1: the current "RoutingVehicle".  page (may be null) is laid
    // out again when the list is shown or hidden.
    VehicleParameterList(ui::Widget* parent, RouteOptionsPage* page, std::int32_t vehicle);
    ~VehicleParameterList() override;

    // Hidden for a vehicle without limits; otherwise each row selects the
    // vehicle's limit and the list is shown.  True when the hidden state
    // changed.
    bool applyVehicle(std::int32_t vehicle);

    VehicleParameterRow* row(std::int32_t parameter) const { return rows_[parameter]; }

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    RouteOptionsPage* page_;
    VehicleParameterRow* rows_[VehicleParameterRow::kParameters] = {};
};

class VehicleLimitsPageDlg final : public ui::SettingsPageDlg, public RouteOptionsPage {
public:
    VehicleLimitsPageDlg();

    void relayoutPage() override;

    // Null when the maps carry no vehicle-limit data: the page shows an
    // empty section.
    VehicleParameterList* parameterList() const { return list_; }

private:
    VehicleParameterList* list_ = nullptr;
};

// Builds the Vehicle limits page and runs it modally on the running application.
void runVehicleLimitsPage();

}  // namespace screens
