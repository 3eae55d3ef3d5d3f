#include "app/monitors/GpsTimeListener.h"

#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "base/system/Exception.h"

namespace app {

void GpsTimeListener::onFix(const GpsFix& fix) {
    if (!fix.has(GpsFix::FIX_TIME) || (fix.flags & (GpsFix::FIX_TIME_FROM_CLOCK | GpsFix::FIX_SIMULATED)))
        return;
    try {
        const CurrentMapModule* maps = modules_.find<CurrentMapModule>();
        if (!maps || !maps->map()) return;
        store_.setLastFixTime(fix.time.toUnixTime());
    } catch (const os::Exception&) {
        // A fix whose time does not convert leaves the last good time.
    }
}

}  // namespace app
