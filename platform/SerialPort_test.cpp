/*
 * Checks port-name lookup, the translation between CommState and termios, and the refusal of
 * unknown handles, without opening any port. The lookup tests steer serialDevicePath and
 * comPortDevices through two pieces of process-wide state, the ORVALIS_COM_PORTS variable and the
 * port map, and each test puts back what it changed. The translation tests work on termios records
 * in memory: they read a CommState out, edit fields, apply it, then compare the flag bits or the
 * whole record. Error codes are read straight after the failing call, since a later failure may
 * replace them.
 */
#include "platform/SerialPort.h"

#include <termios.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Turns a refusal into "-", so the tables can hold paths and refusals in one column.
std::string devicePath(const char* name) {
    char path[256];
    return serialDevicePath(name, path, sizeof path) ? std::string(path) : std::string("-");
}

// Restores the environment's device list when a test ends.
class ComPortList {
public:
    explicit ComPortList(const char* list) {
        // The old value is copied into a string because setenv and unsetenv may invalidate the
        // pointer getenv gave. had_ keeps a variable that was set but empty apart from one that
        // was unset.
        if (const char* before = std::getenv("ORVALIS_COM_PORTS")) saved_ = before, had_ = true;
        if (list) {
            setenv("ORVALIS_COM_PORTS", list, 1);
        } else {
            unsetenv("ORVALIS_COM_PORTS");
        }
    }
    // Runs also when a failed ASSERT returns early from the test, so a changed list does not reach
    // the next one.
    ~ComPortList() {
        if (had_) {
            setenv("ORVALIS_COM_PORTS", saved_.c_str(), 1);
        } else {
            unsetenv("ORVALIS_COM_PORTS");
        }
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(SerialDevicePath, NamesAndMap) {
    // The doubled colon makes an empty item that takes no number: /dev/rfcomm0 is third, not
    // fourth, and COM5 has neither a list item nor a map entry.
    const ComPortList list("/dev/ttyUSB3:/dev/pts/9::/dev/rfcomm0");
    // The entries mix upper and lower case, with and without the colon before "=", and the lookups
    // below use other spellings: "gps=" has to answer to "GPS:".
    setSerialPortMap("COM3:=/dev/ttyUSB0;gps=/dev/rfcomm0;COM4=/dev/ttyACM1");
    struct Case {
        const char* name;
        const char* path;
    } const cases[] = {
        {"COM1:", "/dev/ttyUSB3"},
        {"com2", "/dev/pts/9"},
        {"COM3:", "/dev/ttyUSB0"},  // the map comes first
        {"com3", "/dev/ttyUSB0"},
        {"GPS:", "/dev/rfcomm0"},
        {"COM4:", "/dev/ttyACM1"},
        {"COM5:", "-"},  // past the end of the list
        {"/dev/pts/4", "/dev/pts/4"},
        {"COM0:", "-"},
        {"COM20:", "-"},
        {"COM1x:", "-"},
        {"BSP1:", "-"},
        {"", "-"},
        {"COM", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, devicePath(c.name)) << c.name;
    // The map outlives the test unless it is removed here. Without it COM3 falls back to the third
    // path of the list.
    setSerialPortMap(nullptr);
    EXPECT_EQ("/dev/rfcomm0", devicePath("COM3:"));  // the empty item is no device

    // "/dev/ttyUSB3" needs 13 bytes with its terminator, so six must give a refusal and not a
    // shortened path.
    char small[6];
    EXPECT_FALSE(serialDevicePath("COM1:", small, sizeof small));
}

TEST(SerialDevicePath, ListStopsAtNineteenPortsAndExistenceIsTheDevice) {
    std::string many;
    // 25 equal paths show two things: repeats are not merged, and the list is cut at 19.
    for (int i = 0; i < 25; ++i) many += "/dev/null:";
    {
        const ComPortList list(many.c_str());
        EXPECT_EQ(kMaxComPortNumber, comPortDevices().size());
        EXPECT_EQ("/dev/null", devicePath("COM19:"));
        EXPECT_EQ("-", devicePath("COM20:"));
    }
    // /dev/null is no terminal yet counts as existing, because existence is asked of the device
    // and not of an open. COM3 lies past the end of this list and names no port.
    const ComPortList list("/dev/null:/nonexistent/tty");
    EXPECT_TRUE(serialDeviceExists("COM1:"));
    EXPECT_FALSE(serialDeviceExists("COM2:"));
    EXPECT_FALSE(serialDeviceExists("COM3:"));
}

TEST(SerialDevicePath, PresentDevicesComeInGroupOrder) {
    // With the variable unset the list comes from the machine's own devices, so only its length
    // and order can be checked. A machine without serial devices passes with an empty list.
    const ComPortList list(nullptr);
    const std::vector<std::string> devices = comPortDevices();
    ASSERT_LE(devices.size(), kMaxComPortNumber);
    // USB serial adapters, modems and Bluetooth links before the UARTs.
    auto group = [](const std::string& path) {
        // rfind from position 0 is a starts-with test, and the result is the index of the prefix:
        // /dev/ttyACM0 gives 1, /dev/ttyS0 gives 3.
        for (int g = 0; const char* prefix : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/rfcomm", "/dev/ttyS"}) {
            if (path.rfind(prefix, 0) == 0) return g;
            ++g;
        }
        return 99;
    };
    for (std::size_t i = 0; i < devices.size(); ++i) {
        EXPECT_LT(group(devices[i]), 99) << devices[i];
        if (i > 0) {
            EXPECT_LE(group(devices[i - 1]), group(devices[i])) << devices[i];
        }
    }
}

// The common starting point: 8 data bits, no parity, no XON/XOFF. cfmakeraw does not set the start
// and stop characters, so they are filled in by hand for the tests to find again.
termios rawTermios() {
    termios t{};
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    return t;
}

TEST(CommStateTranslation, EveryFieldRoundTrips) {
    struct Case {
        std::uint32_t baud;
        std::uint8_t byteSize;
        std::uint8_t parity;
        std::uint8_t stopBits;
        std::uint32_t flags;
        // The exact bits expected among those masked below, so a bit left on by mistake fails as
        // well as a missing one.
        tcflag_t cflagOn;
        tcflag_t iflagOn;
    } const cases[] = {
        {4800, 8, kNoParity, kOneStopBit, kDcbBinary, CS8, 0},
        {9600, 7, kEvenParity, kTwoStopBits, kDcbBinary | kDcbParity, CS7 | PARENB | CSTOPB, INPCK},
        {115200, 5, kOddParity, kOneStopBit, kDcbBinary | kDcbOutX | kDcbInX, CS5 | PARENB | PARODD,
         IXON | IXOFF},
        {57600, 6, kMarkParity, kOneStopBit, kDcbBinary | kDcbOutxCtsFlow,
         CS6 | PARENB | PARODD | CMSPAR | CRTSCTS, 0},
        {2400, 8, kSpaceParity, kTwoStopBits, kDcbBinary, CS8 | PARENB | CMSPAR | CSTOPB, 0},
    };
    for (const Case& c : cases) {
        termios t = rawTermios();
        CommState s;
        commStateFromTermios(t, s);
        s.baudRate = c.baud;
        s.byteSize = c.byteSize;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        // Puts 1 (enable) in both two-bit control fields, 0x10 and 0x1000. The CTS row thus
        // expects CRTSCTS from kDcbOutxCtsFlow alone, without RTS handshake.
        s.flags = c.flags | (1u << kDcbDtrControlShift) | (1u << kDcbRtsControlShift);
        ASSERT_TRUE(applyCommState(t, s)) << c.baud;
        EXPECT_EQ(c.cflagOn, t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) << c.baud;
        EXPECT_EQ(c.iflagOn, t.c_iflag & (INPCK | IXON | IXOFF)) << c.baud;

        CommState back;
        commStateFromTermios(t, back);
        EXPECT_EQ(28u, back.length);
        EXPECT_EQ(c.baud, back.baudRate);
        EXPECT_EQ(c.byteSize, back.byteSize);
        EXPECT_EQ(c.parity, back.parity);
        EXPECT_EQ(c.stopBits, back.stopBits);
        EXPECT_EQ(c.flags & (kDcbBinary | kDcbParity | kDcbOutX | kDcbInX | kDcbOutxCtsFlow),
                  back.flags & (kDcbBinary | kDcbParity | kDcbOutX | kDcbInX | kDcbOutxCtsFlow));
        EXPECT_EQ(0x11, back.xonChar);
        EXPECT_EQ(0x13, back.xoffChar);
    }
}

// The port's read-modify-write: a pseudo-terminal cannot hold a parity
// scheme, so the scheme and the flow control a real driver reports are kept
// here on the record alone.
TEST(CommStateTranslation, ParityCheckAloneLeavesTheSchemeAndFlowControl) {
    termios t = rawTermios();
    t.c_cflag |= PARENB | PARODD | CRTSCTS;
    t.c_iflag |= INPCK | IXON | IXOFF;
    CommState s;
    commStateFromTermios(t, s);
    ASSERT_EQ(kOddParity, s.parity);
    // Only the checking of received bytes is switched off: INPCK must go, while PARENB and PARODD
    // stay because s.parity is still odd.
    s.flags &= ~kDcbParity;
    s.baudRate = 4800;
    s.stopBits = kTwoStopBits;
    ASSERT_TRUE(applyCommState(t, s));
    EXPECT_EQ(static_cast<tcflag_t>(PARENB | PARODD | CRTSCTS | CSTOPB | CS8),
              t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
    EXPECT_EQ(static_cast<tcflag_t>(IXON | IXOFF), t.c_iflag & (INPCK | IXON | IXOFF));
    EXPECT_EQ(B4800, cfgetospeed(&t));
    EXPECT_EQ(0x11, t.c_cc[VSTART]);
    EXPECT_EQ(0x13, t.c_cc[VSTOP]);
}

TEST(CommStateTranslation, RefusedValuesLeaveTheRecord) {
    struct Case {
        std::uint32_t baud;
        std::uint8_t byteSize;
        std::uint8_t parity;
        std::uint8_t stopBits;
    } const cases[] = {
        {4801, 8, kNoParity, kOneStopBit},   {4800, 4, kNoParity, kOneStopBit},
        {4800, 9, kNoParity, kOneStopBit},   {4800, 8, 5, kOneStopBit},
        {4800, 8, kNoParity, kOne5StopBits}, {4800, 8, kNoParity, 3},
    };
    for (const Case& c : cases) {
        termios t = rawTermios();
        const termios before = t;
        CommState s;
        commStateFromTermios(t, s);
        s.baudRate = c.baud;
        s.byteSize = c.byteSize;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        EXPECT_FALSE(applyCommState(t, s)) << c.baud << " " << int(c.byteSize);
        EXPECT_EQ(87u, lastSerialError());
        // The whole record is compared, so applyCommState may not store a valid speed before it
        // refuses a later field.
        EXPECT_EQ(0, std::memcmp(&before, &t, sizeof t));
    }
}

TEST(SerialPortCalls, UnknownHandlesFail) {
    CommState s;
    CommTimeouts timeouts;
    std::uint32_t got = 0;
    char byte = 0;
    EXPECT_FALSE(getCommState(12345, s));
    EXPECT_FALSE(setCommTimeouts(12345, timeouts));
    EXPECT_FALSE(readSerial(12345, &byte, 1, got));
    EXPECT_FALSE(writeSerial(12345, &byte, 1, got));
    EXPECT_FALSE(purgeComm(12345, kPurgeRxClear));
    EXPECT_FALSE(closeSerialPort(12345));
    // The code belongs to the last failure, here that of closeSerialPort.
    EXPECT_EQ(6u, lastSerialError());
}

}  // namespace
}  // namespace platform
