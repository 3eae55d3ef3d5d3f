// The records and ids of the navigator's built-in commands that posters
// outside the base library need.  A record posted with a command belongs to
// the command handler from the moment it is posted; the handler frees it,
// whether it is handled or not.
#pragma once

#include <cstdint>

namespace program {

// Commands of the navigator that the base library does not name.
namespace command {
constexpr std::int32_t kForwardedRequest = -36;     // ForwardedRequest** (not owned)
constexpr std::int32_t kForwardedRequestAlt = -21;  // ForwardedRequestAlt* (not owned)
constexpr std::int32_t kQuit = -1;
constexpr std::int32_t kStartRouteCalculation = 4;  // app::RoutePlanPoint* or null, owned
constexpr std::int32_t kRouteToPoint = 5;           // app::RoutePlanPoint* or null, owned
constexpr std::int32_t kAppendRoutePoint = 6;       // app::RoutePlanPoint* or null, owned
constexpr std::int32_t kRunAfterSplash = 11;        // os::Functor*, not owned
constexpr std::int32_t kReopenAtlas = 14;
constexpr std::int32_t kMapNotOpened = 27;
constexpr std::int32_t kExitStep = 29;
constexpr std::int32_t kBeginExit = 30;
constexpr std::int32_t kSplashGone = 31;
constexpr std::int32_t kOpenMapsAt = 54;   // const os::String*, not owned
constexpr std::int32_t kSetLanguage = 55;  // const std::uint16_t*, not owned
constexpr std::int32_t kPowerOff = 67;
}  // namespace command

// The records a second start hands over to the running instance.
namespace handover {
constexpr std::uint32_t kOpenMapPath = 54;  // the path as UTF-16 with its terminator
constexpr std::uint32_t kOpenLink = 70;     // a link's text as UTF-16 with its terminator
constexpr std::uint32_t kLanguage = 55;     // a 16-bit language id
constexpr std::uint32_t kShowWindow = 65;
constexpr std::uint32_t kExitOrShow = 66;
}  // namespace handover

// The two layouts of a request that another component forwards (commands
// -36 and -21).  The forwarding component keeps them until the command has
// run: they are read, never freed, here.  data holds length bytes.
struct ForwardedRequest {
    std::int32_t command = 0;
    const void* data = nullptr;
    std::int32_t length = 0;
};

struct ForwardedRequestAlt {
    std::int32_t command = 0;
    std::int32_t length = 0;
    const void* data = nullptr;
};

}  // namespace program
