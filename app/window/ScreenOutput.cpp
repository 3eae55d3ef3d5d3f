#include "app/window/ScreenOutput.h"

#include "platform/SystemVersion.h"

namespace app {

ScreenOutput::Kind ScreenOutput::kindForVersion(bool known, std::uint32_t major) {
    if (!known) return Kind::None;
    switch (major) {
    case 5:
        return Kind::LongSurfaceRecords;
    case 6:
    case 7:
        return Kind::ShortSurfaceRecords;
    default:
        return Kind::None;
    }
}

std::unique_ptr<ScreenOutput> ScreenOutput::create() {
    platform::SystemVersion version;
    const bool known = platform::systemVersion(version);
    switch (kindForVersion(known, version.major)) {
    case Kind::None:
        break;
    case Kind::LongSurfaceRecords:
    case Kind::ShortSurfaceRecords:
        // Both drive the screen hardware of those systems, which this
        // platform does not have: their frames go through the presenter too.
        break;
    }
    return nullptr;
}

}  // namespace app
