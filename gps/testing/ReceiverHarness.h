// What the receiver tests stand on: a serial port that records how it was
// configured, the serial receiver source started on a real source hub, and
// listeners that record what the hub delivers when the test runs the
// application's messages.  The tick counter is the test's to move.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/log/ComPortLog.h"
#include "base/streams/ComPort.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/text/String.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace gps {
class GpsReceiver;
}

namespace gps::testing {

// Never opened: records the configuration calls and answers as told.
class RecordingSerialPort final : public os::ComPort {
public:
    struct DataFormat {
        std::uint32_t bitRate;
        std::uint32_t dataBits;
        std::uint32_t parity;
        std::uint32_t stopBits;

        bool operator==(const DataFormat&) const = default;
    };

    explicit RecordingSerialPort(const char16_t* name = u"COM3:") : name_(name) {}

    bool setCommState(std::uint32_t bitRate, std::uint8_t dataBits, std::uint32_t parity,
                      std::uint8_t stopBits) override;
    bool clearErrors(std::uint32_t& errors, std::uint32_t& bytesWaiting) override;
    bool setupQueues(std::uint32_t inputSize, std::uint32_t outputSize) override;
    bool purge() override;
    const os::String& name() const override { return name_; }

    bool acceptFormat = true;
    bool acceptQueues = true;
    bool acceptPurge = true;
    std::vector<DataFormat> formats;
    std::vector<std::uint32_t> queueSizes;  // input and output size of each call
    std::uint32_t purges = 0;

private:
    os::String name_;
};

// A raw-data log that keeps its lines.
class RecordingRawDataLog final : public os::RawDataLog {
public:
    bool write(const os::String& text, std::int32_t) override;
    bool isEnabled(const os::String&, std::int32_t) override { return enabled; }

    bool enabled = true;
    std::vector<std::u16string> lines;
};

// The status lines as the sources write them from their own threads.
class SharedStatusLog final : public os::RawDataLog {
public:
    bool write(const os::String& text, std::int32_t) override;
    bool isEnabled(const os::String&, std::int32_t) override { return true; }

    std::vector<os::String> lines();
    bool has(const char16_t* text);
    // Empty when nothing was written.
    os::String last();

private:
    std::mutex mutex_;
    std::vector<os::String> lines_;
};

// The serial receiver source as the receivers see it.
class SerialReceiverSource final : public FixSource {
public:
    os::String name() const override { return sourceKindName(kSourceComPorts); }
};

class RecordingHubListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String& text) override;
    void onFix(const app::GpsFix& fix) override;
    void onSatellites(const app::SatelliteInfo* satellites, std::uint32_t count) override;

    // The empty fixes and the no-connection status of the start are left
    // out by clear().
    void clear();

    std::vector<app::GpsFix> fixes;
    std::vector<std::u16string> statuses;
    std::vector<std::vector<app::SatelliteInfo>> satelliteReports;
};

class ReceiverHarness {
public:
    // Installs the manual tick counter (starting at start), connects the
    // source on the hub with two listeners, then makes the receiver (so that
    // it reads the manual ticks from the start) and gives it the port and
    // the source.  The receiver is not opened.
    explicit ReceiverHarness(std::unique_ptr<GpsReceiver> (*create)(), std::uint32_t start = 100000);
    ~ReceiverHarness();
    ReceiverHarness(const ReceiverHarness&) = delete;
    ReceiverHarness& operator=(const ReceiverHarness&) = delete;

    // processData over text or bytes.
    std::int32_t feed(const std::string& bytes);
    std::int32_t feed(const std::vector<std::uint8_t>& bytes);
    std::int32_t feedNothing();
    // Runs the posted messages: the hub hands its queues to the listeners.
    void deliver();
    void advance(std::uint32_t milliseconds) { ticks.advance(milliseconds); }
    template <class Receiver>
    Receiver& as() {
        return static_cast<Receiver&>(*receiver);
    }

    os::ManualTickSource ticks;
    os::ScopedTickSource tickScope;
    os::testing::FakeApplication application;
    RecordingRawDataLog rawLog;
    GpsSourceHub hub;
    SerialReceiverSource source;
    RecordingSerialPort port;
    // Mask -1: the complete fixes.  Mask 0: every fix, updates too.
    RecordingHubListener complete;
    RecordingHubListener everything;
    std::unique_ptr<GpsReceiver> receiver;
};

}  // namespace gps::testing
