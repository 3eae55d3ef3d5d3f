// The traffic jams' row of the online services page: whether automatic
// routing uses the jams, shown only for vehicles that drive on roads with
// traffic (not on foot or by bicycle), and whether the map shows them.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

class TrafficOptionsRow final : public ui::OptionRow {
public:
    static constexpr std::int32_t kUseJamsOption = 0;
    static constexpr std::int32_t kShowJamsOption = 1;

    TrafficOptionsRow();
    ~TrafficOptionsRow() override;

    // Hides "Use jams for automatic routing" while the vehicle is a
    // pedestrian or a bicycle.
    void showForVehicle();

private:
    ui::BoundSettingListener vehicleListener_;
};

}  // namespace screens
