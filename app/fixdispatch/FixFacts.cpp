/*
 * Turns a fix's mode into display text and answers geoid heights through one unlocked function
 * pointer, which setGeoidModel writes and geoidSeparation reads afresh on each call.
 */
#include "app/fixdispatch/FixFacts.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/text/String.h"
#include "base/text/Translate.h"

namespace app {

namespace {

GeoidModel gGeoidModel = nullptr;

}  // namespace

os::String fixModeName(const GpsFix& fix) {
    // The dash returns before os::tr is reached, so it is never translated.
    if (!fix.has(GpsFix::FIX_MODE)) return os::String(u"-");
    // Stays in place for mode 1 and for values outside the switch, such as 10 or -1.
    const char16_t* name = u"Unknown";
    switch (fix.fixMode) {
    case GpsFix::kModeInvalid:
        name = u"Invalid";
        break;
    case GpsFix::kMode2D:
        name = u"2D";
        break;
    case GpsFix::kMode3D:
        name = u"3D";
        break;
    case GpsFix::kMode2DDiff:
        name = u"2D diff";
        break;
    case GpsFix::kMode3DDiff:
        name = u"3D diff";
        break;
    case GpsFix::kModePps:
        name = u"PPS";
        break;
    case GpsFix::kModeRtk:
        name = u"RTK";
        break;
    case GpsFix::kModeFloatRtk:
        name = u"Float RTK";
        break;
    case GpsFix::kModeEstimated:
        name = u"Estimated";
        break;
    default:
        break;
    }
    return os::tr(name);
}

const GpsFix& GpsFix::empty() {
    // Built on the first call and kept, so every caller gets the same address.
    static const GpsFix kEmpty;
    return kEmpty;
}

void setGeoidModel(GeoidModel model) { gGeoidModel = model; }

GeoidModel installedGeoidModel() { return gGeoidModel; }

float geoidSeparation(float latitude, float longitude) {
    return gGeoidModel != nullptr ? gGeoidModel(latitude, longitude) : 0.0f;
}

}  // namespace app
