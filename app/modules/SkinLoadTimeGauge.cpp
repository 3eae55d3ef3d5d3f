/*
 * Asks the callback anew on each call and formats its answer; an empty callback counts as 0.
 */
#include "app/modules/SkinLoadTimeGauge.h"

#include "base/text/Translate.h"

namespace app {

void SkinLoadTimeGauge::valueAndUnit(os::String& value, os::String& unit) {
    const std::int32_t milliseconds = loadTime_ ? loadTime_() : 0;
    value = milliseconds != 0 ? os::String::format(u"%d", milliseconds) : os::String(u"Undefined");
    unit = os::tr(u"ms");
}

}  // namespace app
