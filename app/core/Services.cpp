#include "app/core/Services.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"

namespace app {

void FixProcessorAccess::publishedFix(GpsFix& out) { out.clear(); }

void FixProcessorAccess::gpsTime(os::DateTime& out) { out = os::DateTime(true); }

const char16_t* routeSoundName(std::int32_t sound) {
    static const char16_t* const kNames[] = {u"RouteOut", u"RouteCalculated", u"RouteViaPoint",
                                             u"RouteIncludesVignettes", u"RouteEnd"};
    if (sound < 0 || sound >= static_cast<std::int32_t>(sizeof kNames / sizeof kNames[0])) return u"";
    return kNames[sound];
}

const char16_t* soundEventName(std::int32_t event) {
    return event == SoundItem::kGpsConnected ? u"GPSConnected" : u"";
}

}  // namespace app
