// What the serial-port GPS search reads of the settings: which ports and
// receiver protocols it may use, the bit rate and the search method.  The
// GPS part of the program does not read the settings itself; it keeps one
// of these, built at start-up.  The GPS settings pages change the same
// settings through setProtocolEnabled and setComPortEnabled.
//
// Every operation reads settings::Settings::instance() at the moment of the
// call, so a search sees a change made while it runs at its next probe.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace app {

class GpsReceiverSettings {
public:
    GpsReceiverSettings() = default;
    virtual ~GpsReceiverSettings() = default;
    GpsReceiverSettings(const GpsReceiverSettings&) = delete;
    GpsReceiverSettings& operator=(const GpsReceiverSettings&) = delete;

    // Whether "COMPortsMethod" is non-zero.
    virtual bool comPortsMethod();
    // "COMPortsBitRate" with its stored bits taken as signed.
    virtual std::int32_t comPortsBitRate();
    // The in-memory "NavigationSystem".
    virtual std::int32_t navigationSystem();
    // "AutoTurnOnBT".
    virtual bool autoTurnOnBluetooth();
    // The enable setting of the receiver protocol called `name` (exact,
    // case-sensitive match), read with `fallback` when nothing is stored;
    // `fallback` itself for a name that is not a known protocol.
    virtual bool isProtocolEnabled(const os::String& name, bool fallback);
    // Item `port` of "Enable_COM"; when that item is not stored, whether the
    // port is an ordinary serial port (ComPorts).  A negative number is no
    // port and is never enabled.
    virtual bool isComPortEnabled(std::int32_t port);
};

// Sets the enable setting of the receiver protocol called `name`; a name
// that is not a known protocol changes nothing.
void setProtocolEnabled(const os::String& name, bool value);
// Sets item `port` of "Enable_COM"; a negative number changes nothing.
void setComPortEnabled(std::int32_t port, bool value);

}  // namespace app
