// The serial side of the GPS receivers: opening a COM port, the raw data log
// of what crosses it, and the receiver loop that runs one receiver protocol
// on one open port for a port thread of the COM port source.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/text/String.h"

namespace os {
class ComPort;
class Event;
}  // namespace os

namespace gps {

class GpsReceiver;
class FixSource;
struct ReceiverProtocol;

// The names the communication error values have in the log; a value is
// matched as a whole, so a combination of bits is "<unknown>".
os::String commErrorName(std::uint32_t errors);

// The bytes as log text: a backslash doubled; a byte below 0x21 or above
// 0x7F as \p (blank), \r, \n or a backslash and two upper-case hex digits;
// every other byte as itself.
os::String escapeRawGpsData(const std::uint8_t* bytes, std::uint32_t count);

// One "Raw gps data" line of the source's log (direction 0 received, 1
// sent); nothing unless the log records.
void logRawGpsData(FixSource* source, const os::ComPort& port, std::uint32_t count, const std::uint8_t* bytes,
                   std::int32_t direction);

// Configures the receiver's port and logs the outcome; on failure the
// receiver's openFailed is set.
bool setDataFormat(GpsReceiver& receiver, std::uint32_t bitRate, std::uint8_t dataBits, std::uint32_t parity,
                   std::uint8_t stopBits);

// A new port, opened; throws os::IOException "Failed to open %ls, errno =
// %d" when it does not open.
std::unique_ptr<os::ComPort> openComPort(const os::String& name, std::uint32_t access);

// Tests put ports of their own in place of the system's; an empty function
// gives the system's back.  Set while no port thread runs.
using ComPortOpener =
    std::function<std::unique_ptr<os::ComPort>(const os::String& name, std::uint32_t access)>;
void setComPortOpener(ComPortOpener opener);

// The pauses of the serial source in milliseconds.  Tests shorten them; set
// while no port thread runs.
struct SerialPauses {
    std::uint32_t afterLoss = 2000;      // after a receiver was lost, before the next try
    std::uint32_t beforeAttempt = 300;   // between opening a port and reading it
    std::uint32_t betweenRounds = 1000;  // after every protocol failed on a port
};
SerialPauses& serialPauses();

// Runs the receiver on the open port until the protocol is found elsewhere,
// absent or lost, or a stop is requested.  True: the port thread stops
// trying protocols (found elsewhere, stop requested, found while only
// detecting, or the port could not be configured); false: try the next
// protocol.  detected (which may be null) is written only with detectOnly.
bool runReceiver(GpsReceiver& receiver, const ReceiverProtocol& protocol, os::ComPort& port,
                 std::int32_t portNumber, os::Event& stopEvent, os::Event& foundEvent, bool aggressive,
                 bool detectOnly, bool* detected);

}  // namespace gps
