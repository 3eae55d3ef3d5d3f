// The user's units of elevation and distance as the drawing code reads
// them many times a frame: copies of the two settings, read again whenever
// either changes, and the map window told which one did.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "base/settingsfile/Setting.h"

namespace app {
class Application;
}  // namespace app

namespace program {

class UnitPreferences final : public app::Service, public os::SettingListener {
public:
    // application must outlive the object; its map window, when there is
    // one, hears of each change.
    explicit UnitPreferences(app::Application& application);
    ~UnitPreferences() override;
    UnitPreferences(const UnitPreferences&) = delete;
    UnitPreferences& operator=(const UnitPreferences&) = delete;

    // Reads both settings again.
    void refresh();
    void settingsChanged(const os::List<os::Setting*>& changed) override;

    std::int32_t elevationUnit() const { return elevationUnit_; }
    std::int32_t distanceUnit() const { return distanceUnit_; }

private:
    app::Application& application_;
    std::int32_t elevationUnit_ = 0;
    std::int32_t distanceUnit_ = 0;
};

}  // namespace program
