/*
 * Turns a port number into a device name and asks the platform layer whether that device exists
 * and what its path is; negative numbers are turned away first.
 */
#include "gps/serial/DeviceComPorts.h"

#include <cstdio>

#include "platform/SerialPort.h"

namespace gps {

namespace {

// Port 5 gives "COM5:". Sixteen bytes hold even the longest 32-bit number with its terminator.
void portName(std::int32_t port, char (&name)[16]) { std::snprintf(name, sizeof name, "COM%d:", port); }

}  // namespace

bool DeviceComPorts::isUsable(std::int32_t port) {
    if (port < 0) return false;
    char name[16];
    portName(port, name);
    return platform::serialDeviceExists(name);
}

os::String DeviceComPorts::friendlyName(std::int32_t port) {
    if (port < 0) return os::String();
    char name[16];
    portName(port, name);
    char path[4096];
    if (!platform::serialDevicePath(name, path, sizeof path)) return os::String();
    return os::String::format(u"%s", path);
}

}  // namespace gps
