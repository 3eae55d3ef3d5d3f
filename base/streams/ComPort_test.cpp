/*
 * Runs ComPort against a real terminal pair: the fixture opens a pseudo-terminal, maps its slave
 * path to a port name and opens the port on it, while the helpers write and read at the master
 * end. Bytes written there reach the port with a delay, so tests that need them queued wait for
 * them before they read or purge. The port map is process-wide state, set before a port opens and
 * cleared afterwards. The last test needs no terminal pair and checks what a failed open leaves
 * behind.
 */
#include "base/streams/ComPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "platform/SerialPort.h"

namespace os {
namespace {

// A pseudo-terminal whose slave side is the port "COM7:"; the test plays the
// receiver on the master side.
class PtyPort : public ::testing::Test {
protected:
    // The port opens the slave by its path and so gets a descriptor of its own; slave_ stays open
    // beside it until TearDown.
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(0, ::openpty(&master_, &slave_, name, nullptr, nullptr));
        const std::string map = std::string("COM7:=") + name;
        platform::setSerialPortMap(map.c_str());
        port_.open(u"COM7:", ComPort::kRead | ComPort::kWrite);
    }
    // Runs before port_ is destroyed, so the port is still open here. The hang-up tests have
    // already closed the master and set it to -1.
    void TearDown() override {
        platform::setSerialPortMap(nullptr);
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }

    // A short write counts as a failure. The ASSERT leaves only this helper, so the calling test
    // goes on after it.
    void writeMaster(const void* data, std::size_t n) {
        ASSERT_EQ(static_cast<ssize_t>(n), ::write(master_, data, n));
    }
    // Waits until the port has n bytes queued (data written on the master
    // side reaches the slave through the terminal layer's worker).
    void awaitQueued(std::uint32_t n) {
        std::uint32_t errors = 0;
        std::uint32_t waiting = 0;
        // 2000 rounds with a pause of 1 ms give the bytes at least two seconds to arrive.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_TRUE(port_.clearErrors(errors, waiting));
            if (waiting >= n) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "bytes never arrived";
    }
    // Collects pieces until n bytes are there, since one read may return fewer. After 5 seconds
    // without data it returns what it has, so a lost byte shows as a failed comparison and not as
    // a hang.
    std::string readMaster(std::size_t n) {
        std::string out;
        while (out.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            char buffer[256];
            const ssize_t r = ::read(master_, buffer, sizeof buffer);
            if (r <= 0) break;
            out.append(buffer, static_cast<std::size_t>(r));
        }
        return out;
    }
    termios portTermios() {
        termios t{};
        EXPECT_EQ(0, ::tcgetattr(port_.handle(), &t));
        return t;
    }

    int master_ = -1;
    int slave_ = -1;
    ComPort port_;
};

TEST_F(PtyPort, NmeaBytesArriveUnchanged) {
    // CR LF line ends, XON/XOFF, interrupt and end-of-file characters and
    // bytes above 127 must all pass as they are.
    std::string nmea =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
        "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
    // The length 15 is needed because of the zero byte: without it the string would end after 13
    // bytes.
    nmea += std::string("\x11\x13\x03\x04\x1a\x16\x7f\x0f\r\r\n\xa0\xa2\x00\xff", 15);
    writeMaster(nmea.data(), nmea.size());

    InputStream& in = *port_.inputStream();
    std::string got;
    char buffer[64];
    // The 64-byte buffer forces several reads. Empty reads are counted in total, so missing bytes
    // end the loop after 100 of them.
    for (int silent = 0; got.size() < nmea.size() && silent < 100;) {
        const std::uint32_t n = in.read(buffer, sizeof buffer);
        if (n == 0) ++silent;
        got.append(buffer, n);
    }
    EXPECT_EQ(nmea, got);
    // size() counts the bytes read so far, not those still waiting.
    EXPECT_EQ(nmea.size(), in.size());
    EXPECT_EQ(-1, in.tell());
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(String(u"ComInputStream"), in.name());
}

TEST_F(PtyPort, SilenceReadsAsZeroAndCountsNothing) {
    InputStream& in = *port_.inputStream();
    // A time-out gives the same 0 as a real zero byte; only the unchanged size() tells them apart.
    EXPECT_EQ(0, in.readByte());
    EXPECT_EQ(0u, in.size());
    char buffer[8];
    EXPECT_EQ(0u, in.read(buffer, sizeof buffer));

    writeMaster("0123456789", 10);
    awaitQueued(10);
    EXPECT_EQ('0', in.readByte());
    EXPECT_EQ(4u, in.read(buffer, 4));
    EXPECT_EQ(5u, in.read(buffer, 8));  // the rest, then the time-out ends the read
    EXPECT_EQ(10u, in.size());
    EXPECT_EQ(-1, in.tell());
    EXPECT_EQ(0, in.readByte());
    EXPECT_EQ(10u, in.size());

    // A short word: the missing bytes stay zero.
    writeMaster("\x34\x12", 2);
    awaitQueued(2);
    // The low byte comes first: 0x34, 0x12 and two missing bytes give 0x00001234. The count rises
    // by the 2 bytes received, from 10 to 12, not by 4.
    EXPECT_EQ(0x1234u, in.readUInt32());
    EXPECT_EQ(12u, in.size());
    EXPECT_EQ(nullptr, in.subStream(0, 0));
}

TEST_F(PtyPort, WritesReachTheOtherSide) {
    OutputStream& out = *port_.outputStream();
    const char command[] = "$PSRF100,1,4800,8,1,0*0E\r\n";
    // Leaves out the terminating zero of the literal.
    const std::uint32_t n = sizeof command - 1;
    EXPECT_EQ(n, out.write(command, n));
    out.writeByte(0xA0);
    EXPECT_EQ(static_cast<std::int64_t>(n + 1), out.tell());
    // The CR LF must come out unchanged; a terminal that expands line feeds would send CR CR LF.
    EXPECT_EQ(std::string(command) + "\xa0", readMaster(n + 1));
    EXPECT_EQ(String(u"ComOutputStream"), out.name());
}

TEST_F(PtyPort, SetCommStateChangesOnlyItsFields) {
    // Sets the fields that the next call must change to other values, and also sets odd parity and
    // both kinds of flow control, which it must leave alone.
    termios t = portTermios();
    t.c_cflag |= PARODD | CRTSCTS;
    t.c_iflag |= INPCK | IXOFF;
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    ::cfsetspeed(&t, B9600);
    ASSERT_EQ(0, ::tcsetattr(port_.handle(), TCSANOW, &t));

    ASSERT_TRUE(port_.setCommState(4800, 8, 0, 2));
    t = portTermios();
    EXPECT_EQ(B4800, ::cfgetospeed(&t));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_iflag & INPCK);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_iflag & IXOFF);

    ASSERT_TRUE(port_.setCommState(38400, 8, 1, 0));
    t = portTermios();
    EXPECT_EQ(B38400, ::cfgetospeed(&t));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & INPCK);

    // One and a half stop bits, an unknown speed and a byte size of 9 are
    // refused and leave the port as it was.
    EXPECT_FALSE(port_.setCommState(38400, 8, 1, 1));
    EXPECT_FALSE(port_.setCommState(12345, 8, 1, 0));
    // A partly applied call would show below: its parity 0 would clear INPCK and its stop bits 2
    // would set CSTOPB.
    EXPECT_FALSE(port_.setCommState(38400, 9, 0, 2));
    t = portTermios();
    EXPECT_EQ(B38400, ::cfgetospeed(&t));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & INPCK);
}

TEST_F(PtyPort, PurgeDropsWaitingInput) {
    EXPECT_TRUE(port_.setupQueues(4096, 2048));
    writeMaster("$GPGLL", 6);
    // Without this wait the bytes could arrive after the purge and be counted as waiting.
    awaitQueued(6);
    EXPECT_TRUE(port_.purge());
    // Both start at 1, so a call that leaves them unwritten fails the checks for 0.
    std::uint32_t errors = 1;
    std::uint32_t waiting = 1;
    ASSERT_TRUE(port_.clearErrors(errors, waiting));
    EXPECT_EQ(0u, waiting);
    EXPECT_EQ(0u, errors);
    EXPECT_EQ(0, port_.inputStream()->readByte());
}

TEST_F(PtyPort, HangUpIsAReadFailure) {
    ::close(master_);
    // Keeps TearDown from closing the same descriptor number a second time.
    master_ = -1;
    try {
        port_.inputStream()->readByte();
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ("Error reading from comport, errno = 31", testing::toUtf8(e.messageText()));
        // The number appears only in the message text; the error code itself stays -1.
        EXPECT_EQ(-1, e.errorCode());
    }
}

TEST_F(PtyPort, HangUpIsAWriteFailure) {
    ::close(master_);
    master_ = -1;
    try {
        port_.outputStream()->write("$PSRF", 5);
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ("Error writing to comport, errno = 31", testing::toUtf8(e.messageText()));
        EXPECT_EQ(-1, e.errorCode());
    }
    // A failed write does not move the position.
    EXPECT_EQ(0, port_.outputStream()->tell());
}

TEST_F(PtyPort, OpenSetsTheTimeouts) {
    platform::CommTimeouts t;
    // The 99 shows up any field that the query does not fill in.
    t.readInterval = t.readMultiplier = t.readConstant = t.writeMultiplier = t.writeConstant = 99;
    ASSERT_TRUE(platform::getCommTimeouts(port_.handle(), t));
    EXPECT_EQ(0u, t.readInterval);
    EXPECT_EQ(0u, t.readMultiplier);
    EXPECT_EQ(50u, t.readConstant);
    EXPECT_EQ(10u, t.writeMultiplier);
    EXPECT_EQ(10u, t.writeConstant);
}

// The lowest free descriptor: stdin may be closed where the tests run.
int lowestFreeDescriptor() {
    // open returns the lowest free number, so the result moves when a descriptor is leaked.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
}

TEST_F(PtyPort, ReopenClosesThePreviousPort) {
    // Only the new port's descriptor stays open.
    const int before = lowestFreeDescriptor();
    ASSERT_GE(before, 0);
    // If the port holds 6 and 7 is free, closing first gives 6 again and leaves 7 free. A leaked 6
    // would make the next free number 8.
    port_.open(u"COM7:", ComPort::kRead);
    const int after = lowestFreeDescriptor();
    EXPECT_EQ(before, after);
    writeMaster("A", 1);
    awaitQueued(1);
    EXPECT_EQ('A', port_.inputStream()->readByte());
}

TEST(ComPort, OpenFailures) {
    // mkstemp writes the final name over the X characters, so this must be a writable array.
    char file[] = "/tmp/comport_test_XXXXXX";
    const int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string map = std::string("COM5:=/nonexistent/tty;COM6:=") + file;
    platform::setSerialPortMap(map.c_str());
    struct Case {
        const char16_t* name;
        const char* message;
    } const cases[] = {
        {u"COM5:", "Failed to open COM5:, errno = 2"},   // no such device
        {u"COM6:", "Failed to open COM6:, errno = 31"},  // not a terminal
        {u"XYZ1:", "Failed to open XYZ1:, errno = 2"},   // names no port
    };
    for (const Case& c : cases) {
        // A new port for each case, so that no state carries over from the one before.
        ComPort port;
        try {
            port.open(c.name, ComPort::kRead);
            ADD_FAILURE() << c.message;
        } catch (const IOException& e) {
            EXPECT_EQ(c.message, testing::toUtf8(e.messageText()));
        }
        // The name is kept even though the open failed; the handle and both streams stay unset.
        EXPECT_EQ(String(c.name), port.name());
        EXPECT_EQ(-1, port.handle());
        EXPECT_EQ(nullptr, port.inputStream());
        EXPECT_EQ(nullptr, port.outputStream());
        std::uint32_t errors = 0;
        std::uint32_t waiting = 0;
        // Without an open port these calls report false and do not throw.
        EXPECT_FALSE(port.setCommState(4800, 8, 0, 0));
        EXPECT_FALSE(port.clearErrors(errors, waiting));
        EXPECT_FALSE(port.purge());
    }  // destroying a port that never opened closes nothing
    platform::setSerialPortMap(nullptr);
    ::unlink(file);
}

}  // namespace
}  // namespace os
