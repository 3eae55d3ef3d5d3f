// What every serial receiver shares.  The receiver loop of a port thread
// makes one receiver for one protocol attempt on one port, gives it the
// port and the source it reports through, opens it and hands it every chunk
// read from the port; processData's answer says whether the protocol is
// there.  A receiver is used by that thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "gps/receiver/SatelliteTable.h"

namespace os {
class ComPort;
class String;
}  // namespace os

namespace gps {

class FixSource;

class GpsReceiver {
public:
    // Results of processData.
    static constexpr std::int32_t kUndecided = 0;
    static constexpr std::int32_t kMessageSeen = 1;
    static constexpr std::int32_t kProtocolAbsent = 2;

    virtual ~GpsReceiver();
    GpsReceiver(const GpsReceiver&) = delete;
    GpsReceiver& operator=(const GpsReceiver&) = delete;

    // Configures the port for the protocol and resets the receiver's state;
    // false, with openFailed set, when the port cannot be configured.
    virtual bool open() = 0;
    // After the receiver loop ends.
    virtual void close();
    // One chunk of received bytes; count 0 (bytes may be null) says nothing
    // arrived and only checks for silence.  kMessageSeen: a complete valid
    // message of the protocol was in the chunk; kProtocolAbsent: the
    // protocol is absent or lost; kUndecided otherwise.
    virtual std::int32_t processData(const std::uint8_t* bytes, std::uint32_t count) = 0;

    // bitRate unless it is 0, else defaultBitRate.
    std::int32_t effectiveBitRate() const { return bitRate_ != 0 ? bitRate_ : defaultBitRate_; }

    // Set during the receiver search: the receiver only checks that its
    // protocol is there and decodes, assembles and reports nothing.
    bool detectOnly() const { return detectOnly_; }
    void setDetectOnly(bool detectOnly) { detectOnly_ = detectOnly; }
    bool openFailed() const { return openFailed_; }
    void setOpenFailed(bool failed) { openFailed_ = failed; }
    // Milliseconds without valid data after which the protocol counts as lost.
    std::uint32_t silenceTimeout() const { return silenceTimeout_; }
    std::int32_t defaultBitRate() const { return defaultBitRate_; }
    // From the settings or the search; 0 takes the protocol's default.
    std::int32_t bitRate() const { return bitRate_; }
    void setBitRate(std::int32_t bitRate) { bitRate_ = bitRate; }

    // Set before open; not owned.
    os::ComPort* port() const { return port_; }
    void setPort(os::ComPort* port) { port_ = port; }
    // The serial receiver source that every report goes through; null drops
    // them.  Not owned.
    FixSource* source() const { return source_; }
    void setSource(FixSource* source);

    SatelliteTable& satellites() { return satellites_; }

protected:
    GpsReceiver(std::uint32_t silenceTimeout, std::int32_t defaultBitRate);

    void reportFix(const app::GpsFix& fix, std::int32_t fixClass);
    // Damaged messages (checksum failures) into the source's data counter,
    // which the diagnostics show; the receiver search counts nothing.
    void countDamagedData(std::uint32_t count);
    // A line of the raw-data log, written only while the log records.
    void logLine(const os::String& text);
    // The port's name for log lines (empty without a port).
    const os::String& portName() const;

private:
    bool detectOnly_ = false;
    bool openFailed_ = false;
    std::uint32_t silenceTimeout_;
    std::int32_t defaultBitRate_;
    std::int32_t bitRate_ = 0;
    os::ComPort* port_ = nullptr;
    FixSource* source_ = nullptr;
    SatelliteTable satellites_;
};

}  // namespace gps
