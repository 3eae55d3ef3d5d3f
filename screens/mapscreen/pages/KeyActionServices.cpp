#include "screens/mapscreen/pages/KeyActionServices.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "settings/Settings.h"

namespace screens {

void KeyActionServices::toggleMute() {
    os::BoolSetting& mute = settings::Settings::instance().SoundMute;
    mute.set(!mute.get());
}

void KeyActionServices::toggleJamsUsage() {
    // One switch for both: jams shown but not used (or the other way) would
    // leave the user guessing which one the route took.  As the map's jams
    // button does, both come on only when both were off; the listeners see
    // the two changes as one.
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry& registry = s.registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    const bool on = !s.ShowJams.get() && !s.UseJams.get();
    s.ShowJams.set(on);
    s.UseJams.set(on);
}

}  // namespace screens
