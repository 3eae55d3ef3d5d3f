/*
 * Checks the serial source in three settings: connected through a real hub to pseudo-terminals,
 * converting entries to text and back, and searching a simulated port on a hand-driven clock. The
 * connection tests run real port threads, so they deliver application messages until an expected
 * state appears. The search tests replace the port opener, which makes the order of ports and bit
 * rates exactly checkable. Pauses, port map, opener and stop flag are process-wide, so the
 * fixtures put back the pauses and the map or opener they change.
 */
#include "gps/serial/ComGpsSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/modules/ComPorts.h"
#include "app/modules/GpsReceiverSettings.h"
#include "base/log/ComPortLog.h"
#include "base/streams/ComPort.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/threads/Progress.h"
#include "gps/serial/ComPortThreads.h"
#include "gps/serial/ReceiverLoop.h"
#include "gps/source/GpsSourceHub.h"
#include "gps/testing/PtyReceiver.h"
#include "gps/testing/ReceiverHarness.h"
#include "gps/testing/TrajectorySimulator.h"
#include "platform/SerialPort.h"

namespace gps {
namespace {

using testing::RecordingHubListener;

// The settings the source reads, as a test sets them.
class FakeSettings final : public app::GpsReceiverSettings {
public:
    bool comPortsMethod() override { return aggressive; }
    std::int32_t comPortsBitRate() override { return bitRate; }
    bool autoTurnOnBluetooth() override { return false; }
    // A key missing from the map takes the fallback, so a test that sets no protocols runs with
    // each protocol's own default.
    bool isProtocolEnabled(const os::String& key, bool fallback) override {
        const auto it = protocols.find(std::u16string(key.c_str()));
        return it != protocols.end() ? it->second : fallback;
    }
    bool isComPortEnabled(std::int32_t port) override { return ports.count(port) != 0; }

    std::atomic<bool> aggressive{true};
    std::int32_t bitRate = 0;
    std::map<std::u16string, bool> protocols;
    // Ports not listed here are disabled, so an empty set starts no port thread.
    std::set<std::int32_t> ports;
};

// The port threads write here at once.
class SharedLog final : public os::RawDataLog {
public:
    bool write(const os::String& text, std::int32_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.emplace_back(text.c_str());
        return true;
    }
    // Accepts everything, so no status is missing from the counts below.
    bool isEnabled(const os::String&, std::int32_t) override { return true; }

    // Returns a copy made under the lock, so callers can walk it while port threads go on writing.
    // Only lines starting with "STATUS: " are kept, without those 8 characters.
    std::vector<std::u16string> statuses() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::u16string> out;
        for (const std::u16string& line : lines_)
            if (line.rfind(u"STATUS: ", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    // Compares whole status texts. It must not take the lock itself, because statuses() does and a
    // std::mutex cannot be locked twice by one thread.
    std::size_t count(const std::u16string& status) {
        std::size_t n = 0;
        for (const std::u16string& s : statuses()) n += s == status ? 1 : 0;
        return n;
    }

private:
    std::mutex lock_;
    std::vector<std::u16string> lines_;
};

class ComSource : public ::testing::Test {
protected:
    // The pauses are shortened to 10 milliseconds before any port thread can read them. The
    // settings object passes to the provider, and the fixture keeps a plain pointer so that each
    // test can still change it before connecting.
    ComSource() : hub(application) {
        serialPauses().afterLoss = 10;
        serialPauses().beforeAttempt = 10;
        serialPauses().betweenRounds = 10;
        auto owned = std::make_unique<FakeSettings>();
        settings = owned.get();
        // With a single protocol enabled by default, the status messages of a test stay
        // predictable.
        settings->protocols = {{u"nmea", true}, {u"sirf100", false}};
        hub.setRawDataLog(&log);
        hub.addProvider(new ComGpsSourceProvider(std::move(owned)));
        hub.attachSources();
        source = static_cast<ComGpsSource*>(hub.findSource(os::String(u"COM ports")));
        hub.addListener(&listener, os::String(), 0, false);
    }
    // Disconnecting comes first, so the port threads are stopped before the port map and the
    // pauses they use are reset. The listener has to be removed by hand, because it is declared
    // after the hub and so destroyed before it.
    ~ComSource() override {
        hub.disconnect();
        hub.removeListener(&listener);
        hub.detachSources();
        platform::setSerialPortMap(nullptr);
        serialPauses() = SerialPauses();
    }

    // The map pairs a port name, colon included, with a device path, as in
    // "COM1:=path;COM4:=path".
    void mapPorts(const std::string& map) { platform::setSerialPortMap(map.c_str()); }

    // Runs the application's messages until the condition holds; a minute
    // without it is a hung test.
    bool deliverUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            // Messages are delivered on the test's own thread, so the condition can read the
            // listener without a lock. The short sleep further down gives the port threads time to
            // produce more.
            application.deliver();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Empty fixes are skipped, since the source also reports those between protocol attempts. A
    // hundredth of a degree of latitude is about 1.1 kilometres, so this tells the simulated place
    // from a wrong one but does not test precision.
    bool hasFixNear(double latitude, double longitude) {
        for (const app::GpsFix& fix : listener.fixes) {
            if (!fix.isEmpty() && std::fabs(fix.latitude - latitude) < 0.01 &&
                std::fabs(fix.longitude - longitude) < 0.01)
                return true;
        }
        return false;
    }

    // The order of the members matters: the hub is built on the application and writes to the log,
    // so both are declared before it and outlive it.
    os::testing::FakeApplication application;
    SharedLog log;
    GpsSourceHub hub;
    FakeSettings* settings = nullptr;
    ComGpsSource* source = nullptr;
    RecordingHubListener listener;
};

// COM1 is open but sends nothing, while COM4 replays a simulated drive. The running count falling
// to 1 shows that the silent port's thread gave up after the other one won.
TEST_F(ComSource, TheReceiverOnOnePortWinsAndItsFixesReachTheListeners) {
    testing::Pty silent;
    testing::Pty receiver;
    ASSERT_FALSE(receiver.name.empty());
    mapPorts("COM1:=" + silent.name + ";COM4:=" + receiver.name);
    settings->ports = {1, 4};
    const std::vector<testing::DriveSample> drive = testing::simulateDrive();
    std::vector<std::string> epochs;
    for (const testing::DriveSample& sample : drive) epochs.push_back(testing::nmeaEpoch(sample));
    // The replay is set up before connecting, so the receiver has data to send once its port is
    // opened.
    testing::PtyReplayer replay(receiver.master, epochs);

    ASSERT_NE(nullptr, source);
    hub.connect(source);
    ASSERT_TRUE(
        deliverUntil([&] { return listener.fixes.size() > 3 && source->scanner()->runningCount() == 1; }));
    // A thread that has ended stays in the scanner's list until stopAll(), so both are still
    // counted although one runs.
    EXPECT_EQ(2u, source->scanner()->threadCount());
    EXPECT_TRUE(hasFixNear(drive.front().latitude, drive.front().longitude));
    EXPECT_EQ(1u, log.count(u"NMEA-0183 over COM4"));
    // Both ports may announce the attempt before one of them wins, so the number is only bounded
    // from below.
    EXPECT_GE(log.count(u"Trying - NMEA-0183..."), 1u);
    EXPECT_EQ(0u, log.count(u"Unable to open any COM port."));
    hub.disconnect();
    EXPECT_EQ(0, source->scanner()->runningCount());
    EXPECT_EQ(0u, source->scanner()->threadCount());
}

// NMEA is switched off here, so the fix can only have come through the SiRF protocol.
TEST_F(ComSource, SirfBinaryReceiversAreReadToo) {
    testing::Pty receiver;
    mapPorts("COM2:=" + receiver.name);
    settings->ports = {2};
    settings->protocols = {{u"nmea", false}, {u"sirf100", true}};
    const std::vector<testing::DriveSample> drive = testing::simulateDrive();
    std::vector<std::string> epochs;
    for (const testing::DriveSample& sample : drive) {
        const std::vector<std::uint8_t> bytes = testing::sirfEpoch(sample);
        // Built from iterators, because binary data may contain zero bytes that would end a C
        // string early.
        epochs.emplace_back(bytes.begin(), bytes.end());
    }
    testing::PtyReplayer replay(receiver.master, epochs);
    hub.connect(source);
    // The port thread says which receiver it found after the first fix is
    // on its way, so the two may come in either order.
    ASSERT_TRUE(deliverUntil([&] {
        return hasFixNear(drive.front().latitude, drive.front().longitude) &&
               log.count(u"SiRF binary over COM2") > 0;
    }));
    EXPECT_EQ(1u, log.count(u"SiRF binary over COM2"));
}

TEST_F(ComSource, OnlyTheLastPortThatFailsToOpenSaysSo) {
    // The device paths do not exist, so both threads fail in openComPort() and end with outcome 1.
    mapPorts("COM2:=/nonexistent/tty2;COM5:=/nonexistent/tty5");
    settings->ports = {2, 5};
    hub.connect(source);
    // The last thread's message is posted as it ends: wait for it too.
    ASSERT_TRUE(deliverUntil([&] {
        return source->scanner()->runningCount() == 0 && log.count(u"Unable to open any COM port.") > 0;
    }));
    // Failed threads also stay in the list; the single message shows that only one of the possible
    // senders spoke.
    EXPECT_EQ(2u, source->scanner()->threadCount());
    EXPECT_EQ(1u, log.count(u"Unable to open any COM port."));
}

// Two enabled ports give two messages, because startPortThread() finds the empty protocol list
// once for each of them.
TEST_F(ComSource, NoProtocolEnabledStartsNoThread) {
    mapPorts("COM2:=/nonexistent/tty2");
    settings->ports = {2, 7};
    settings->protocols = {{u"nmea", false}, {u"sirf100", false}};
    hub.connect(source);
    // No waiting is needed for these two checks, as the scanner runs through the ports inside
    // connect(). The listener's copy of the status arrives only with a delivered message.
    EXPECT_EQ(0u, source->scanner()->threadCount());
    EXPECT_EQ(2u, log.count(u"All protocols are turned off."));
    ASSERT_TRUE(deliverUntil([&] { return !listener.statuses.empty(); }));
    EXPECT_EQ(u"All protocols are turned off.", listener.statuses.back());
}

TEST_F(ComSource, PortThreadsStopAtTwenty) {
    mapPorts("COM5:=/nonexistent/tty5");
    settings->ports = {5};
    hub.connect(source);
    // Connecting already started one thread for port 5, so these calls bring the requests to 26.
    // Threads that failed to open still occupy their places, and the list stops growing at the
    // limit.
    for (int i = 0; i < 25; ++i) source->scanner()->startPortThread(5);
    EXPECT_EQ(kMaxPortThreads, source->scanner()->threadCount());
    settings->ports.clear();
}

// describe and parseDetected -------------------------------------------------

class FriendlyPorts final : public app::ComPorts {
public:
    bool isUsable(std::int32_t) override { return true; }
    // Covers the three cases describe() tells apart: a name to show in brackets, one below the
    // minimum of two characters, and an empty one.
    os::String friendlyName(std::int32_t port) override {
        if (port == 1) return os::String(u"/dev/ttyUSB0");
        if (port == 2) return os::String(u"X");  // too short to show
        return os::String();
    }
};

// The copy writes no terminator and cuts nothing, so names given here must be shorter than the
// field.
GpsSourceConfig entry(std::int32_t port, std::int32_t bitRate, const char16_t* protocol, bool aggressive) {
    GpsSourceConfig config(os::String(u"COM ports"));
    config.port = port;
    config.bitRate = bitRate;
    config.aggressive = aggressive ? 1 : 0;
    std::u16string name(protocol);
    std::copy(name.begin(), name.end(), config.protocolName);
    return config;
}

TEST(ComSourceText, DescribeAndParseRoundTrip) {
    app::ComPorts::install(std::make_shared<FriendlyPorts>());
    FakeSettings settings;
    ComGpsSource source(settings);
    // The entries cover a port without a friendly name, one with it, one whose friendly name is
    // too short, and port 0 with an empty protocol name. The last leaves two blanks before
    // "bitrate", which must read back as an empty name.
    struct Case {
        GpsSourceConfig config;
        const char16_t* line;
    } const cases[] = {
        {entry(3, 4800, u"NMEA-0183", false),
         u"COM ports: COM3, protocol NMEA-0183 bitrate 4800 bps, method 'Passive'"},
        {entry(1, 57600, u"SiRF binary", true),
         u"COM ports: COM1(/dev/ttyUSB0), protocol SiRF binary bitrate 57600 bps, method 'Aggressive'"},
        {entry(2, 9600, u"NMEA-0183", true),
         u"COM ports: COM2, protocol NMEA-0183 bitrate 9600 bps, method 'Aggressive'"},
        {entry(0, 115200, u"", false), u"COM ports: COM0, protocol  bitrate 115200 bps, method 'Passive'"},
    };
    for (const Case& c : cases) {
        const os::String line = source.describe(c.config, false);
        EXPECT_EQ(std::u16string(c.line), line.c_str());
        const os::String display = source.describe(c.config, true);
        std::u16string expectedDisplay(c.line);
        // The display form differs from the stored one only in this character: the blank before
        // "bitrate" becomes a line break.
        expectedDisplay.replace(expectedDisplay.find(u" bitrate"), 1, u"\n");
        EXPECT_EQ(expectedDisplay, display.c_str());
        for (const os::String& text : {line, display}) {
            GpsSourceConfig back(os::String(u"COM ports"));
            // Recognisable values in the two fields parseDetected() must leave alone; they are
            // checked again after the parsing.
            back.kind = 5;
            back.protocolKey[0] = u'k';
            ASSERT_TRUE(source.parseDetected(text, back));
            EXPECT_EQ(c.config.port, back.port);
            EXPECT_EQ(c.config.bitRate, back.bitRate);
            EXPECT_EQ(c.config.aggressive, back.aggressive);
            EXPECT_EQ(std::u16string(c.config.protocolName), std::u16string(back.protocolName));
            EXPECT_EQ(5, back.kind);  // kind and key are the caller's
            EXPECT_EQ(u'k', back.protocolKey[0]);
        }
    }
    app::ComPorts::install(nullptr);
}

TEST(ComSourceText, ParsingStopsAtTheFirstMissingPart) {
    FakeSettings settings;
    ComGpsSource source(settings);
    // Each text but the last spoils one step of the parsing: the method marker, the port marker,
    // the port number, the protocol marker, the bit rate marker, the unit and the rate's digits.
    // The last is empty.
    const char16_t* const broken[] = {
        u"COM ports: COM3, protocol NMEA-0183 bitrate 4800 bps, Passive",
        u"COM ports: LPT3, protocol NMEA-0183 bitrate 4800 bps, method 'Passive'",
        u"COM ports: COMx, protocol NMEA-0183 bitrate 4800 bps, method 'Passive'",
        u"COM ports: COM3, NMEA-0183 bitrate 4800 bps, method 'Passive'",
        u"COM ports: COM3, protocol NMEA-0183 4800 bps, method 'Passive'",
        u"COM ports: COM3, protocol NMEA-0183 bitrate 4800, method 'Passive'",
        u"COM ports: COM3, protocol NMEA-0183 bitrate fast bps, method 'Passive'",
        u"",
    };
    for (const char16_t* text : broken) {
        GpsSourceConfig config;
        // The length of the text is printed to help find the entry that failed.
        EXPECT_FALSE(source.parseDetected(os::String(text), config)) << std::u16string(text).size();
    }
    // A method word cut off reads as passive; a long name is cut to the field.
    GpsSourceConfig config;
    const std::u16string longName(100, u'N');
    // The text ends right after the opening quote, so the position of the method letter equals the
    // length and must not be read. The name of 100 characters has to come back as 63, leaving room
    // for the terminator.
    const std::u16string text = u"COM ports: COM7, protocol " + longName + u" bitrate 38400 bps, method '";
    ASSERT_TRUE(source.parseDetected(os::String(text.c_str()), config));
    EXPECT_EQ(7, config.port);
    EXPECT_EQ(38400, config.bitRate);
    EXPECT_EQ(0, config.aggressive);
    EXPECT_EQ(std::u16string(63, u'N'), std::u16string(config.protocolName));
}

// The receiver search --------------------------------------------------------

// A receiver on COM2 that speaks NMEA-0183 at 4800 bits per second: at any
// other rate its bytes arrive garbled, as on a real line.  A pseudo-terminal
// would deliver them at every rate.  Every read stands for a second of the
// line, so that silence time-outs pass quickly.
class RateSensitivePort final : public os::ComPort {
public:
    class Input final : public os::InputStream {
    public:
        explicit Input(RateSensitivePort& port) : port_(port) {}
        void close() override {}
        const os::String& name() const override { return port_.name(); }
        std::uint64_t size() override { return 0; }
        // The stream never ends, so a wrong rate shows up as unusable data and not as the end of
        // input.
        bool atEnd() override { return false; }
        std::uint32_t read(void* buffer, std::uint32_t count) override {
            // Moves the manual clock by 1000 ticks before handing out data, so time passes for the
            // receiver loop without any real waiting.
            port_.ticks_.advance(1000);
            auto* out = static_cast<std::uint8_t*>(buffer);
            const std::uint32_t n = std::min<std::uint32_t>(count, 256);
            for (std::uint32_t i = 0; i < n; ++i) {
                // The offset wraps at the end of the text, so a few seconds of sentences repeat
                // without end. The text must not be empty, or the remainder would divide by zero.
                const auto byte =
                    static_cast<std::uint8_t>(port_.text_[port_.offset_++ % port_.text_.size()]);
                // Never a '$' nor a SiRF start byte.
                out[i] = port_.rate_ == 4800 ? byte : static_cast<std::uint8_t>(0xC0 | (byte & 0x3F));
            }
            return n;
        }
        void seek(std::int64_t, std::int32_t) override {}
        std::int64_t tell() override { return 0; }

    private:
        RateSensitivePort& port_;
    };

    RateSensitivePort(const os::String& name, const std::string& text, os::ManualTickSource& ticks,
                      std::vector<std::uint32_t>& rates)
        : name_(name), text_(text), ticks_(ticks), rates_(rates) {}

    os::InputStream* inputStream() override { return &input_; }
    // Accepts every rate and records it, so a test can compare the exact order in which the search
    // configured the port.
    bool setCommState(std::uint32_t rate, std::uint8_t, std::uint32_t, std::uint8_t) override {
        rate_ = rate;
        rates_.push_back(rate);
        return true;
    }
    bool clearErrors(std::uint32_t& errors, std::uint32_t& queued) override {
        errors = 0;
        // Reports 256 waiting bytes at all times, the same number a single read hands out at most.
        queued = 256;
        return true;
    }
    bool setupQueues(std::uint32_t, std::uint32_t) override { return true; }
    bool purge() override { return true; }
    const os::String& name() const override { return name_; }

private:
    os::String name_;
    // The text, the clock and the list of rates belong to the fixture and must outlive each port
    // the opener creates.
    const std::string& text_;
    os::ManualTickSource& ticks_;
    std::vector<std::uint32_t>& rates_;
    std::uint32_t rate_ = 0;
    std::size_t offset_ = 0;
    Input input_{*this};
};

class RecordingProgress final : public os::ProgressBase {
public:
    RecordingProgress() : os::ProgressBase(os::String(), 0, 240) {}
    void setText(const os::String& text) override { texts.emplace_back(text.c_str()); }
    void setValue(std::int32_t value, bool) override {
        values.push_back(value);
        // Cancels from within the progress report once the value reaches cancelAt, which makes the
        // moment repeatable. The initial -1 never cancels.
        if (cancelAt >= 0 && value >= cancelAt) cancelled = true;
    }
    bool isCancelled() const override { return cancelled; }

    std::vector<std::u16string> texts;
    std::vector<std::int32_t> values;
    std::int32_t cancelAt = -1;
    bool cancelled = false;
};

class ComSearch : public ::testing::Test {
protected:
    // The manual clock is put in place before the source is built. With all pauses at 0, the time
    // a search sees passing comes from the reads of the simulated port.
    ComSearch() : tickScope(ticks), source(settings) {
        serialPauses().beforeAttempt = 0;
        serialPauses().betweenRounds = 0;
        serialPauses().afterLoss = 0;
        const std::vector<testing::DriveSample> drive = testing::simulateDrive({.seconds = 5});
        nmea = testing::nmeaText(drive);
        // Stands in for opening real ports: COM2 gives a new simulated port each time, and any
        // other name is noted and then fails as a missing port does. The lock guards the list,
        // since port threads call this.
        setComPortOpener([this](const os::String& name, std::uint32_t) -> std::unique_ptr<os::ComPort> {
            std::lock_guard<std::mutex> guard(lock);
            if (name.equals(os::String(u"COM2:")))
                return std::make_unique<RateSensitivePort>(name, nmea, ticks, rates);
            failedOpens.emplace_back(name.c_str());
            throw os::IOException(os::String::format(u"Failed to open %ls, errno = 2", name));
        });
    }
    ~ComSearch() override {
        // The opener holds a pointer to this fixture, so it is removed before the members go.
        setComPortOpener(nullptr);
        serialPauses() = SerialPauses();
    }

    os::ManualTickSource ticks{1000};
    os::ScopedTickSource tickScope;
    FakeSettings settings;
    ComGpsSource source;
    std::string nmea;
    std::mutex lock;
    std::vector<std::u16string> failedOpens;
    std::vector<std::uint32_t> rates;  // of COM2, in the order set
    RecordingProgress progress;
};

// Every bit rate before 4800 had two protocol attempts per method on COM2.
std::vector<std::uint32_t> ratesUntilFound() {
    std::vector<std::uint32_t> out;
    // Two methods with two attempts each make four entries per rate, so 12 wrong ones come before
    // the single 4800 that succeeds at its first attempt.
    for (std::uint32_t rate : {57600u, 9600u, 38400u}) out.insert(out.end(), 4, rate);
    out.push_back(4800);
    return out;
}

std::vector<std::u16string> missingPortsInOrder() {
    // COM2 is left out because it opens. COM1, COM3 to COM19 and finally COM0 make 19 names.
    std::vector<std::u16string> out{u"COM1:"};
    for (int port = 3; port <= 19; ++port) {
        const std::string text = "COM" + std::to_string(port) + ":";
        out.emplace_back(text.begin(), text.end());
    }
    out.push_back(u"COM0:");
    return out;
}

TEST_F(ComSearch, FindsTheReceiverAt4800OnPortIndexOneAggressive) {
    GpsSourceConfig result(os::String(u"COM ports"));
    result.kind = 0;
    std::int32_t position = 0;
    // The search has to clear this flag for its own batches, or its threads would leave before
    // trying anything.
    comStopRequested().store(true);  // as a stopped connection leaves it
    // Without a list the search ends with the batch that found the receiver, so the position shows
    // how far it came: 3 rates of 40 batches and 3 more make 123.
    ASSERT_TRUE(source.searchPorts(&progress, result, position, nullptr));
    EXPECT_EQ(kSourceComPorts, result.kind);
    EXPECT_EQ(2, result.port);
    EXPECT_EQ(4800, result.bitRate);
    EXPECT_EQ(u"nmea", std::u16string(result.protocolKey));
    EXPECT_EQ(u"NMEA-0183", std::u16string(result.protocolName));
    // Three bit rates of 40 batches each, then COM1 twice and COM2 aggressive.
    EXPECT_EQ(123, position);
    EXPECT_EQ(123, progress.values.back());
    EXPECT_EQ(ratesUntilFound(), rates);
    // Missing ports are opened once, port 0 last.
    EXPECT_EQ(missingPortsInOrder(), failedOpens);
    // The flag is set again once the search is over, as it is after stopAll().
    EXPECT_TRUE(comStopRequested().load());
}

TEST_F(ComSearch, WithAListItRunsToTheEndAndHoldsOneEntry) {
    GpsSourceConfig result(os::String(u"COM ports"));
    GpsSourceConfigList list;
    std::int32_t position = 0;
    ASSERT_TRUE(source.search(&progress, result, position, 240, list, false));
    // The receiver is listed once, with the aggressive method that found it first, although the
    // search goes on through the remaining batches.
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(1, list[0].aggressive);
    EXPECT_EQ(2, list[0].port);
    EXPECT_EQ(4800, list[0].bitRate);
    // The single result is filled in as well as the list, and the position reaches all 240 of
    // searchSteps().
    EXPECT_EQ(kSourceComPorts, result.kind);
    EXPECT_EQ(2, result.port);
    EXPECT_EQ(240, position);
    EXPECT_EQ(ratesUntilFound(), rates);  // later batches give up before configuring the port
    EXPECT_EQ(missingPortsInOrder(), failedOpens);
}

TEST_F(ComSearch, CancellingFinishesTheBatchAndFindsNothing) {
    // The first progress value of 1 or more cancels the search, long before the rate that would
    // find the receiver.
    progress.cancelAt = 1;
    GpsSourceConfig result(os::String(u"COM ports"));
    GpsSourceConfigList list;
    std::int32_t position = 0;
    EXPECT_FALSE(source.search(&progress, result, position, 240, list, false));
    EXPECT_TRUE(list.isEmpty());
    // The port is still the -1 that a new config holds, so a cancelled search has written no
    // result.
    EXPECT_EQ(-1, result.port);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(u"Finishing search...", progress.texts.back());
    EXPECT_LT(position, 240);
}

}  // namespace
}  // namespace gps
