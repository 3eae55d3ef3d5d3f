/*
 * Drives the raw-data escaping, the log lines, the port set-up and the receive loop with scripted
 * doubles in place of a device. ScriptedPort hands out byte chunks, and ScriptedReceiver answers
 * processData from a list of results; runReceiver joins the two on the test's own thread. The
 * harness supplies the source, the hub and the raw log, so a run is judged by its log lines, the
 * recorded calls and the found event. Chunks, script and events must be set before run(), which
 * returns only when one of them ends the loop.
 */
#include "gps/serial/ReceiverLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "base/streams/ComPort.h"
#include "base/system/Exception.h"
#include "base/threads/Event.h"
#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/receiver/ReceiverProtocol.h"
#include "gps/testing/ReceiverHarness.h"

namespace gps {
namespace {

using testing::ReceiverHarness;
using testing::RecordingSerialPort;

// Passes the length separately, so zero bytes inside the input reach the escaper. The way back
// through c_str() stops at a zero character, which works because a zero byte comes out as the text
// \00.
std::u16string escaped(const std::string& bytes) {
    const os::String text = escapeRawGpsData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::uint32_t>(bytes.size()));
    return text.c_str();
}

// CR, LF and space have letter escapes, a backslash is doubled, and other control bytes and those
// from 0x80 up become two hex digits: a tab gives \09. 0x7F passes unchanged. The byte strings
// with an explicit length matter for the one that starts with a zero, which would otherwise be
// empty.
TEST(RawGpsData, EscapesControlBytesHighBytesAndBackslashes) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } const cases[] = {
        {"$GP\r\n", u"$GP\\r\\n"},
        {"a b", u"a\\pb"},
        {std::string("\x80\xFF\x7F", 3), u"\\80\\FF\x7F"},
        {std::string("\x00\x1F\t!", 4), u"\\00\\1F\\09!"},
        {"C:\\x", u"C:\\\\x"},
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, escaped(c.bytes)) << c.bytes;
}

// The last argument picks the direction, 0 for received and 1 for sent. The length counts raw
// bytes, not escaped characters: 4 bytes are logged as the 6 characters $G\p\n. The third call
// runs with the log disabled and must add no line.
TEST(RawGpsData, LogLineCarriesDirectionPortTimeAndLength) {
    ReceiverHarness h(&NmeaReceiver::create, 4242);
    const std::uint8_t bytes[] = {'$', 'G', ' ', '\n'};
    logRawGpsData(&h.source, h.port, 4, bytes, 0);
    logRawGpsData(&h.source, h.port, 1, bytes, 1);
    h.rawLog.enabled = false;
    logRawGpsData(&h.source, h.port, 4, bytes, 0);
    EXPECT_EQ(h.rawLog.lines, (std::vector<std::u16string>{
                                  u"Raw gps data received, port: COM3:, time: 4242, len: 4, data: $G\\p\\n",
                                  u"Raw gps data sent, port: COM3:, time: 4242, len: 1, data: $",
                              }));
}

// The value is looked up as one number, not bit by bit: 0x3 is RXOVER and OVERRUN together and
// still yields <unknown>.
TEST(CommErrors, ValuesAreNamedOnlyAsAWhole) {
    struct Case {
        std::uint32_t value;
        const char16_t* name;
    } const cases[] = {
        {0x1, u"RXOVER"},   {0x2, u"OVERRUN"}, {0x4, u"RXPARITY"}, {0x8, u"FRAME"},     {0x10, u"BREAK"},
        {0x100, u"TXFULL"}, {0x400, u"IOE"},   {0x8000, u"MODE"},  {0x3, u"<unknown>"}, {0x20, u"<unknown>"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(c.name), commErrorName(c.value).c_str()) << c.value;
}

// A refused format has three effects: a false result, the openFailed mark on the receiver and a
// log line ending in FAILED!. Both formats are recorded, which shows that the refused one did
// reach the port.
TEST(SetDataFormat, LogsTheSettingsAndMarksAFailedOpen) {
    ReceiverHarness h(&NmeaReceiver::create);
    EXPECT_TRUE(setDataFormat(*h.receiver, 4800, 8, 0, 0));
    EXPECT_FALSE(h.receiver->openFailed());
    h.port.acceptFormat = false;
    EXPECT_FALSE(setDataFormat(*h.receiver, 9600, 7, 1, 2));
    EXPECT_TRUE(h.receiver->openFailed());
    EXPECT_EQ(h.port.formats,
              (std::vector<RecordingSerialPort::DataFormat>{{4800, 8, 0, 0}, {9600, 7, 1, 2}}));
    EXPECT_EQ(h.rawLog.lines, (std::vector<std::u16string>{u"SetDCB(4800,8,0,0) on COM3:.",
                                                           u"SetDCB(9600,7,1,2) on COM3: FAILED!"}));
}

// A port whose reads hand out scripted chunks; a chunk "!" fails the read.
class ScriptedPort final : public os::ComPort {
public:
    class Input final : public os::InputStream {
    public:
        explicit Input(ScriptedPort& port) : port_(port) {}
        void close() override {}
        const os::String& name() const override { return port_.name(); }
        std::uint64_t size() override { return 0; }
        bool atEnd() override { return false; }
        // Counts the call first, so failing and empty reads show up in reads too. Each call takes
        // one whole chunk off the queue, and bytes beyond count are dropped with it. An empty
        // queue reads as 0 bytes rather than as an error.
        std::uint32_t read(void* buffer, std::uint32_t count) override {
            ++port_.reads;
            if (port_.chunks.empty()) return 0;
            std::string chunk = port_.chunks.front();
            port_.chunks.pop_front();
            // The chunk is already off the queue here, so the read after a failure goes on with
            // the next one.
            if (chunk == "!") throw os::IOException(u"Error reading from comport, errno = 5");
            const std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(chunk.size()));
            std::copy_n(chunk.data(), n, static_cast<char*>(buffer));
            return n;
        }
        void seek(std::int64_t, std::int32_t) override {}
        std::int64_t tell() override { return 0; }

    private:
        ScriptedPort& port_;
    };

    os::InputStream* inputStream() override { return &input_; }
    bool setCommState(std::uint32_t, std::uint8_t, std::uint32_t, std::uint8_t) override { return true; }
    // Reports the size of the front chunk only, since that is what the next read delivers. The
    // failure chunk "!" therefore counts as one waiting byte, which leads a loop that checks the
    // queue into the failing read. On failure both outputs stay untouched.
    bool clearErrors(std::uint32_t& errors, std::uint32_t& bytesWaiting) override {
        ++clears;
        if (failClear) return false;
        errors = errorValue;
        bytesWaiting = chunks.empty() ? 0 : static_cast<std::uint32_t>(chunks.front().size());
        return true;
    }
    bool setupQueues(std::uint32_t, std::uint32_t) override { return true; }
    bool purge() override { return true; }
    const os::String& name() const override { return name_; }

    std::deque<std::string> chunks;
    bool failClear = false;
    std::uint32_t errorValue = 0;
    int reads = 0;
    int clears = 0;

private:
    os::String name_{u"COM4:"};
    // Receives *this while the port is still being constructed; the constructor only binds the
    // reference and calls nothing on it.
    Input input_{*this};
};

// Answers processData from a script: one result per call, then the last
// one again; records what it was given.
class ScriptedReceiver final : public GpsReceiver {
public:
    ScriptedReceiver() : GpsReceiver(5000, 4800) {}
    // A failed open both marks the receiver and returns false, the same mark setDataFormat leaves
    // after a refused format.
    bool open() override {
        ++opens;
        if (failOpen) setOpenFailed(true);
        return !failOpen;
    }
    void close() override { ++closes; }
    // Null bytes mean that the loop asks about silence, and they are recorded as "-" to tell them
    // from data. Every call is recorded, also when the script is empty and the answer is
    // kUndecided.
    std::int32_t processData(const std::uint8_t* bytes, std::uint32_t count) override {
        calls.push_back(bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), count) : "-");
        if (script.empty()) return kUndecided;
        const std::int32_t r = script.front();
        // The last result stays in place, so a script of one entry gives the same answer for as
        // long as the loop runs.
        if (script.size() > 1) script.pop_front();
        return r;
    }

    std::deque<std::int32_t> script;
    std::vector<std::string> calls;
    bool failOpen = false;
    int opens = 0;
    int closes = 0;
};

class ReceiverLoop : public ::testing::Test {
protected:
    // The receiver needs the source to get its statuses into the harness log. The pause after a
    // loss is set to 0 so that the losing tests do not wait.
    ReceiverLoop() : h(&NmeaReceiver::create) {
        receiver.setSource(&h.source);
        serialPauses().afterLoss = 0;
    }
    // serialPauses() hands out state shared beyond this fixture, so the defaults are put back for
    // the tests that follow.
    ~ReceiverLoop() override { serialPauses() = SerialPauses(); }

    // Delivers what the hub holds after the loop has returned, so listener results can be checked
    // at once. In these tests the result is false when the receiver declared the protocol absent,
    // and true when the loop ended by detection, a stop, a receiver found elsewhere or a failed
    // open.
    bool run(bool aggressive, bool detectOnly, bool* detected = nullptr) {
        const bool result =
            runReceiver(receiver, protocol, port, 4, stop, found, aggressive, detectOnly, detected);
        h.deliver();
        return result;
    }

    // Every status posted, in order (the hub hands only the latest on).
    std::vector<std::u16string> statuses() const {
        std::vector<std::u16string> out;
        // Searching backwards from position 0 can match only at the start of the line; substr(8)
        // then cuts off the 8 characters of the prefix.
        for (const std::u16string& line : h.rawLog.lines)
            if (line.rfind(u"STATUS: ", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    bool logged(const std::u16string& line) const {
        return std::find(h.rawLog.lines.begin(), h.rawLog.lines.end(), line) != h.rawLog.lines.end();
    }

    ReceiverHarness h;
    ScriptedPort port;
    ScriptedReceiver receiver;
    ReceiverProtocol protocol{&NmeaReceiver::create, os::String(u"nmea"), os::String(u"NMEA-0183"), 1};
    os::Event stop{true, false};
    os::Event found{true, false};
};

// The first kMessageSeen sets found and posts the "over COM4" text, the second posts nothing, and
// kProtocolAbsent posts the loss and clears found again. The status drops the colon of the port
// name, while the log lines keep it.
TEST_F(ReceiverLoop, FindingThenLosingTheProtocolPostsEachStatusOnce) {
    port.chunks = {"$GPGGA", "more", "junk"};
    receiver.script = {GpsReceiver::kMessageSeen, GpsReceiver::kMessageSeen, GpsReceiver::kProtocolAbsent};
    EXPECT_FALSE(run(true, false));
    EXPECT_EQ(statuses(), (std::vector<std::u16string>{u"Trying - NMEA-0183...", u"NMEA-0183 over COM4",
                                                       u"Protocol error."}));
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"$GPGGA", "more", "junk"}));
    EXPECT_FALSE(found.isSet());  // a lost receiver gives the other ports their chance again
    EXPECT_EQ(1, receiver.opens);
    EXPECT_EQ(1, receiver.closes);
    EXPECT_EQ(&port, receiver.port());
    EXPECT_FALSE(receiver.detectOnly());
    EXPECT_TRUE(logged(u"EnableClearCommError=0 on COM4:."));
    EXPECT_TRUE(logged(u"Raw gps data received, port: COM4:, time: 100000, len: 6, data: $GPGGA"));
    EXPECT_EQ(u"Protocol error.", h.complete.statuses.back());
}

TEST_F(ReceiverLoop, DetectOnlyStopsAtTheFirstValidMessageWithoutStatus) {
    port.chunks = {"x", "$GPGGA", "never read"};
    receiver.script = {GpsReceiver::kUndecided, GpsReceiver::kMessageSeen};
    // Starts with the opposite of the expected value, so the check fails if the loop never writes
    // it.
    bool detected = false;
    EXPECT_TRUE(run(true, true, &detected));
    EXPECT_TRUE(detected);
    EXPECT_TRUE(found.isSet());
    EXPECT_TRUE(receiver.detectOnly());
    // The third chunk never reaches the receiver: the loop ends on the first kMessageSeen.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"x", "$GPGGA"}));
    EXPECT_TRUE(statuses().empty());
}

TEST_F(ReceiverLoop, AbsentProtocolInDetectOnlyIsNotDetected) {
    port.chunks = {"garbage"};
    receiver.script = {GpsReceiver::kProtocolAbsent};
    bool detected = true;
    EXPECT_FALSE(run(true, true, &detected));
    EXPECT_FALSE(detected);
    EXPECT_FALSE(found.isSet());
    EXPECT_TRUE(statuses().empty());
}

// With aggressive off, the loop asks the port for waiting bytes before it reads. Zero waiting
// means no read and a null processData call, hence 3 clears, 0 reads and three "-" entries. No
// message was ever seen, so there is no loss to post.
TEST_F(ReceiverLoop, SilentPassivePortEndsWithoutLossStatusWhenNeverSeen) {
    // Empty queue: the receiver is asked about silence only.
    receiver.script = {GpsReceiver::kUndecided, GpsReceiver::kUndecided, GpsReceiver::kProtocolAbsent};
    EXPECT_FALSE(run(false, false));
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(0, port.reads);
    EXPECT_EQ(3, port.clears);
    EXPECT_EQ(statuses(), (std::vector<std::u16string>{u"Trying - NMEA-0183..."}));
    EXPECT_TRUE(logged(u"EnableClearCommError=1 on COM4:."));
}

// The protocol was seen first and the absent verdict then comes on a silent round, so a loss is
// posted, here as "No data detected." instead of "Protocol error.".
TEST_F(ReceiverLoop, PassivePortThatFallsSilentReportsNoData) {
    port.chunks = {"$GPRMC"};
    receiver.script = {GpsReceiver::kMessageSeen, GpsReceiver::kProtocolAbsent};
    EXPECT_FALSE(run(false, false));
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"$GPRMC", "-"}));
    EXPECT_EQ(statuses(), (std::vector<std::u16string>{u"Trying - NMEA-0183...", u"NMEA-0183 over COM4",
                                                       u"No data detected."}));
    EXPECT_FALSE(found.isSet());
}

TEST_F(ReceiverLoop, PortErrorsAndReadFailuresAreLoggedAndReadAsNothing) {
    port.errorValue = 0x8;
    port.chunks = {"!", "abc"};  // "!" queues one byte and then fails
    receiver.script = {GpsReceiver::kUndecided, GpsReceiver::kUndecided, GpsReceiver::kProtocolAbsent};
    EXPECT_FALSE(run(false, false));
    // Round one sees one waiting byte, the read throws and the receiver gets null; round two
    // delivers "abc"; round three finds the queue empty.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"-", "abc", "-"}));
    EXPECT_TRUE(logged(u"COM4: error state is FRAME (8)."));
    EXPECT_TRUE(logged(u"ReadFile() failed on COM4: (error code 0)."));

    port.failClear = true;
    port.chunks = {"never"};
    receiver.script = {GpsReceiver::kProtocolAbsent};
    EXPECT_FALSE(run(false, false));
    EXPECT_TRUE(logged(u"ClearCommError() failed on COM4: (error code 0)."));
    // When the port state cannot be queried no read follows, so the chunk is still queued.
    EXPECT_EQ(1u, port.chunks.size());
}

// Three ways to end with true. With found already set the receiver is not even opened; with stop
// set it is opened and closed again without seeing data; a stop after a message leaves found set,
// unlike a loss.
TEST_F(ReceiverLoop, AReceiverFoundElsewhereOrAStopEndsTheLoop) {
    found.set();
    EXPECT_TRUE(run(true, false));
    EXPECT_EQ(0, receiver.opens);
    EXPECT_TRUE(statuses().empty());

    found.reset();
    stop.set();
    EXPECT_TRUE(run(true, false));
    EXPECT_EQ(1, receiver.opens);
    EXPECT_EQ(1, receiver.closes);
    EXPECT_TRUE(receiver.calls.empty());

    // Seen, then stopped: the receiver keeps its claim.
    stop.reset();
    port.chunks = {"$GPGGA"};
    // The one entry repeats, so the empty reads after the chunk also count as seen and the loop
    // keeps running until stop is set.
    receiver.script = {GpsReceiver::kMessageSeen};
    receiver.calls.clear();
    // Waits for found before it sets stop; setting stop at once could end the loop before the
    // message was read.
    std::thread stopper([&] {
        while (!found.isSet()) os::sleep(1);
        stop.set();
    });
    EXPECT_TRUE(run(true, false));
    stopper.join();
    EXPECT_TRUE(found.isSet());
}

// "Trying" is posted before the open, so it appears even though the open fails. close still runs
// once, and the queued chunk is never passed on.
TEST_F(ReceiverLoop, APortThatCannotBeConfiguredEndsTheAttempt) {
    receiver.failOpen = true;
    port.chunks = {"$GPGGA"};
    EXPECT_TRUE(run(true, false));
    EXPECT_EQ(1, receiver.closes);
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ(statuses(), (std::vector<std::u16string>{u"Trying - NMEA-0183..."}));
}

}  // namespace
}  // namespace gps
