#include "app/core/Services.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"

namespace app {

void FixProcessorAccess::publishedFix(GpsFix& out) { out.clear(); }

void FixProcessorAccess::gpsTime(os::DateTime& out) { out = os::DateTime(true); }

}  // namespace app
