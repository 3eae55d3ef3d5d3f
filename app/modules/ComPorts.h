// Which serial ports are ordinary serial ports, as the GPS part of the
// program decides from the system's driver records.  The GPS part installs
// its answer at start-up; the application core only asks.
#pragma once

#include <cstdint>

namespace app {

class ComPorts {
public:
    virtual ~ComPorts() = default;
    // Whether COM port `port` is an ordinary serial port rather than one that
    // belongs to a modem, Bluetooth or another driver.
    virtual bool isUsable(std::int32_t port) = 0;

    // The installed answer, or null while none is.  Installing null removes
    // it.  The installer keeps ownership and must uninstall before the
    // object goes; both calls are safe from any thread.
    static void install(ComPorts* ports);
    static ComPorts* installed();
};

}  // namespace app
