/*
 * Recording doubles stand in for the serial port, the logs and the hub's listeners, and a harness
 * wires them to a real hub. Bytes passed to feed() go straight into the receiver's processData,
 * and deliver() then runs the application's messages so that the two listeners receive what the
 * hub has queued. A test therefore feeds, delivers, and reads the recorders.
 */
#include "gps/testing/ReceiverHarness.h"

#include "gps/receiver/GpsReceiver.h"

namespace gps::testing {

bool RecordingSerialPort::setCommState(std::uint32_t bitRate, std::uint8_t dataBits, std::uint32_t parity,
                                       std::uint8_t stopBits) {
    formats.push_back({bitRate, dataBits, parity, stopBits});
    return acceptFormat;
}

bool RecordingSerialPort::clearErrors(std::uint32_t& errors, std::uint32_t& bytesWaiting) {
    errors = 0;
    bytesWaiting = 0;
    return true;
}

// Each call appends two entries, so call n (from 0) is found at 2n and 2n + 1.
bool RecordingSerialPort::setupQueues(std::uint32_t inputSize, std::uint32_t outputSize) {
    queueSizes.push_back(inputSize);
    queueSizes.push_back(outputSize);
    return acceptQueues;
}

bool RecordingSerialPort::purge() {
    ++purges;
    return acceptPurge;
}

bool RecordingRawDataLog::write(const os::String& text, std::int32_t) {
    lines.emplace_back(text.c_str());
    return true;
}

bool SharedStatusLog::write(const os::String& text, std::int32_t) {
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.push_back(text);
    return true;
}

// Returns a copy, because a reference would be read after the lock is gone while a source thread
// may still append.
std::vector<os::String> SharedStatusLog::lines() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
}

bool SharedStatusLog::has(const char16_t* text) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const os::String& line : lines_)
        if (line == os::String(text)) return true;
    return false;
}

os::String SharedStatusLog::last() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_.empty() ? os::String() : lines_.back();
}

void RecordingHubListener::onStatusText(const os::String& text) { statuses.emplace_back(text.c_str()); }

void RecordingHubListener::onFix(const app::GpsFix& fix) { fixes.push_back(fix); }

// Copies the entries, so the report outlives the caller's array; a count of 0 still adds an empty
// report.
void RecordingHubListener::onSatellites(const app::SatelliteInfo* satellites, std::uint32_t count) {
    satelliteReports.emplace_back(satellites, satellites + count);
}

void RecordingHubListener::clear() {
    fixes.clear();
    statuses.clear();
    satelliteReports.clear();
}

ReceiverHarness::ReceiverHarness(std::unique_ptr<GpsReceiver> (*create)(), std::uint32_t start)
    : ticks(start), tickScope(ticks), hub(application) {
    hub.setRawDataLog(&rawLog);
    hub.attachSources();
    hub.addListener(&complete, os::String(), app::GpsSourceHub::kCompleteFixes, false);
    hub.addListener(&everything, os::String(), 0, false);
    hub.connect(&source);
    // Flushes what attaching and connecting posted, so that the clear() calls below leave both
    // recorders empty for the test.
    deliver();
    complete.clear();
    everything.clear();
    receiver = create();
    receiver->setPort(&port);
    receiver->setSource(&source);
}

ReceiverHarness::~ReceiverHarness() {
    // The receiver goes before the hub is taken apart, while the port and source it points to
    // still exist.
    receiver.reset();
    hub.disconnect();
    hub.removeListener(&complete);
    hub.removeListener(&everything);
    hub.detachSources();
}

std::int32_t ReceiverHarness::feed(const std::string& bytes) {
    return receiver->processData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 static_cast<std::uint32_t>(bytes.size()));
}

std::int32_t ReceiverHarness::feed(const std::vector<std::uint8_t>& bytes) {
    return receiver->processData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::int32_t ReceiverHarness::feedNothing() { return receiver->processData(nullptr, 0); }

void ReceiverHarness::deliver() { application.deliver(); }

}  // namespace gps::testing
