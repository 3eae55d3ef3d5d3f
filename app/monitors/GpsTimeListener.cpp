#include "app/monitors/GpsTimeListener.h"

#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "base/system/Exception.h"

namespace app {

void GpsTimeListener::onFix(const GpsFix& fix) {
    if (!fix.has(GpsFix::kDateTimeValid) || (fix.flags & (GpsFix::kDeviceClock | GpsFix::kSimulated))) return;
    try {
        const CurrentMapModule* maps = modules_.find<CurrentMapModule>();
        if (!maps || !maps->map()) return;
        store_.setLastFixTime(fix.dateTime.toUnixTime());
    } catch (const os::Exception&) {
        // A fix whose time does not convert leaves the last good time.
    }
}

}  // namespace app
