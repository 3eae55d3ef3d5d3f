// Serial ports in the device's terms (port handles, the DCB settings record,
// COMMTIMEOUTS, purge and error queries) on termios.
//
// Port names: "COM1:" to "COM19:" (the colon may be left out, case does not
// matter) name the first to nineteenth device of the device list: the paths
// of the environment variable ORVALIS_COM_PORTS (separated by colons), else
// the serial devices present, /dev/ttyUSB*, /dev/ttyACM* and /dev/rfcomm* and
// then the /dev/ttyS* that open, each group in numeric order.  A port map set
// with setSerialPortMap, in the form "COM3:=/dev/ttyUSB0;GPS:=/dev/rfcomm0",
// comes first.  A name that starts with "/" is a host device path and is used
// as it stands.  Only terminals open: anything else is refused.
//
// A port opens in raw mode, as a device port is always binary: no line
// editing, no echo, no translation of line ends and no XON/XOFF handling, so
// every byte of an NMEA or binary frame arrives as it was sent.  The speed,
// byte size, parity and hardware flow control stay as the driver had them.
//
// Failures set a per-thread error code in the device's numbering (see
// FileSystem.h), read with lastSerialError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct termios;

namespace platform {

constexpr int kInvalidSerialHandle = -1;

// Access flags of openSerialPort.
constexpr std::uint32_t kSerialRead = 1;
constexpr std::uint32_t kSerialWrite = 2;

// Purge flags.
constexpr std::uint32_t kPurgeTxAbort = 0x1;
constexpr std::uint32_t kPurgeRxAbort = 0x2;
constexpr std::uint32_t kPurgeTxClear = 0x4;
constexpr std::uint32_t kPurgeRxClear = 0x8;

// Error flags of clearCommError.
constexpr std::uint32_t kCommErrorRxOver = 0x1;
constexpr std::uint32_t kCommErrorOverrun = 0x2;
constexpr std::uint32_t kCommErrorParity = 0x4;
constexpr std::uint32_t kCommErrorFrame = 0x8;
constexpr std::uint32_t kCommErrorBreak = 0x10;

// Bits of CommState::flags.
constexpr std::uint32_t kDcbBinary = 0x1;
constexpr std::uint32_t kDcbParity = 0x2;  // parity checking of received bytes
constexpr std::uint32_t kDcbOutxCtsFlow = 0x4;
constexpr std::uint32_t kDcbDtrControlShift = 4;   // two bits: 0 disable, 1 enable, 2 handshake
constexpr std::uint32_t kDcbOutX = 0x100;          // XON/XOFF on output
constexpr std::uint32_t kDcbInX = 0x200;           // XON/XOFF on input
constexpr std::uint32_t kDcbRtsControlShift = 12;  // two bits: 0 disable, 1 enable, 2 handshake
constexpr std::uint32_t kDcbRtsControlMask = 0x3000;

// Parity schemes and stop-bit codes.
constexpr std::uint8_t kNoParity = 0;
constexpr std::uint8_t kOddParity = 1;
constexpr std::uint8_t kEvenParity = 2;
constexpr std::uint8_t kMarkParity = 3;
constexpr std::uint8_t kSpaceParity = 4;
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kOne5StopBits = 1;  // not available on termios: refused
constexpr std::uint8_t kTwoStopBits = 2;

// The device's DCB record (28 bytes).
struct CommState {
    std::uint32_t length = 28;
    std::uint32_t baudRate = 0;
    std::uint32_t flags = 0;
    std::uint16_t reserved = 0;
    std::uint16_t xonLimit = 0;
    std::uint16_t xoffLimit = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t parity = 0;
    std::uint8_t stopBits = 0;
    char xonChar = 0;
    char xoffChar = 0;
    char errorChar = 0;
    char eofChar = 0;
    char eventChar = 0;
    std::uint16_t reserved1 = 0;
};
static_assert(sizeof(CommState) == 28);

// Milliseconds.  Reads: the total limit is readMultiplier x bytes asked +
// readConstant (none when both are 0); readInterval, when not 0, also ends a
// read once bytes have come and the line stays silent that long.
// readInterval kMaxTimeout with both read terms 0 returns at once with what
// is there.  Writes: writeMultiplier x bytes + writeConstant (none when both
// are 0).  A read or write that reaches its limit succeeds with fewer bytes.
struct CommTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readMultiplier = 0;
    std::uint32_t readConstant = 0;
    std::uint32_t writeMultiplier = 0;
    std::uint32_t writeConstant = 0;
};
constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

// The highest port number the device list gives.
constexpr std::uint32_t kMaxComPortNumber = 19;

// The port's device path for a name as described above; empty when the name
// names no port.  Null map: no map.
void setSerialPortMap(const char* map);
bool serialDevicePath(const char* name, char* path, std::uint32_t size);
// The device list of the COM port numbers, at most kMaxComPortNumber paths.
std::vector<std::string> comPortDevices();
// Whether the port's device exists now (it may still fail to open).
bool serialDeviceExists(const char* name);

// The port handle, or kInvalidSerialHandle with the error set (2 when the
// name names no port or the device does not exist, 5 when it is in use or
// not accessible, 31 when it is not a terminal).
int openSerialPort(const char* name, std::uint32_t access);
bool closeSerialPort(int handle);

bool getCommState(int handle, CommState& state);
// Applies the fields that termios can hold: speed, byte size, parity scheme,
// stop bits, parity checking (fParity), CTS/RTS and XON/XOFF flow control and
// the XON/XOFF characters.  The other fields are not kept.  False (error 87)
// for a speed, byte size, parity or stop-bit code termios cannot take, and
// the port is then unchanged.
bool setCommState(int handle, const CommState& state);

// The pure translation under the two calls above, for a termios record.
void commStateFromTermios(const struct termios& tio, CommState& state);
bool applyCommState(struct termios& tio, const CommState& state);

bool setCommTimeouts(int handle, const CommTimeouts& timeouts);
bool getCommTimeouts(int handle, CommTimeouts& timeouts);

// Error flags since the last call (from the driver's counters where it keeps
// them; 0 otherwise), the bytes waiting to be read and to be sent.
bool clearCommError(int handle, std::uint32_t* errors, std::uint32_t* inQueue, std::uint32_t* outQueue);
// The terminal layer's queues have a fixed size: the sizes are checked and
// otherwise accepted as they are.
bool setupComm(int handle, std::uint32_t inQueue, std::uint32_t outQueue);
// Discards what waits in the queues the flags name.
bool purgeComm(int handle, std::uint32_t flags);

// Reads up to count bytes within the port's time-outs; got is what arrived
// (0 on a silent line).  False when the port failed or hung up.
bool readSerial(int handle, void* buffer, std::uint32_t count, std::uint32_t& got);
// Writes count bytes within the port's time-outs; written may be fewer when
// the time-out ended the write.
bool writeSerial(int handle, const void* buffer, std::uint32_t count, std::uint32_t& written);

std::uint32_t lastSerialError();

}  // namespace platform
