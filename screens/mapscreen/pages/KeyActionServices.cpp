#include "screens/mapscreen/pages/KeyActionServices.h"

#include "settings/Settings.h"

namespace screens {

void KeyActionServices::toggleMute() {
    os::BoolSetting& mute = settings::Settings::instance().SoundMute;
    mute.set(!mute.get());
}

void KeyActionServices::toggleJamsUsage() {
    // One switch for both: jams shown but not used (or the other way) would
    // leave the user guessing which one the route took.
    settings::Settings& s = settings::Settings::instance();
    const bool on = !(s.ShowJams.get() && s.UseJams.get());
    s.ShowJams.set(on);
    s.UseJams.set(on);
}

}  // namespace screens
