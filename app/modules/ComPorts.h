// Which serial ports are ordinary serial ports, as the GPS part of the
// program decides from the system's driver records.  The GPS part installs
// its answer at start-up; the application core only asks.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace app {

class ComPorts {
public:
    virtual ~ComPorts() = default;
    // Whether COM port `port` is an ordinary serial port rather than one that
    // belongs to a modem, Bluetooth or another driver.
    virtual bool isUsable(std::int32_t port) = 0;
    // The name the system gives the port's device; empty when it gives none.
    virtual os::String friendlyName(std::int32_t) { return os::String(); }

    // The installed answer, or null while none is.  Installing null removes
    // it.  Shared, so that a search thread still asking keeps the object
    // alive after another thread has replaced or removed it; both calls are
    // safe from any thread.
    static void install(std::shared_ptr<ComPorts> ports);
    static std::shared_ptr<ComPorts> installed();
};

}  // namespace app
