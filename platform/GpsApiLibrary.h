// The operating system's GPS API library, "gpsapi.dll", as the GPS API
// position source looks for it: one handle for the whole process, held from
// a successful load until the unload.  No system here ships that library
// (the GPS service is gpsd, GpsdGpsApi.h), so in the program the load fails
// and the handle stays empty; the handle and its calls are kept so that the
// source can say whether the library is there.
#pragma once

#include <cstdint>

namespace platform {

class GpsApiLibrary {
public:
    static constexpr const char* kName = "gpsapi.dll";

    // Opens the library from the system's library path (never from the
    // working folder) and looks up "GPSOpenDevice", "GPSCloseDevice",
    // "GPSGetPosition" and "GPSGetDeviceState".  True when the library
    // opened, whether or not the calls were found; an open library is kept
    // and another load answers true.
    static bool load(const char* name = kName);
    // Closes the library; nothing when it is not open.
    static void unload();
    // Whether the handle is held.  Any thread; no lock.
    static bool loaded();
    // Which of the four calls the open library offers (kGpsCall bits of
    // GpsApi.h); 0 when none is open.
    static std::uint32_t calls();
};

}  // namespace platform
