// The receiver for NMEA-0183 text: every chunk goes through the sentence
// parser into the fix handler, and the parser's results tell whether the
// protocol is on the port.
#pragma once

#include <cstdint>
#include <memory>

#include "gps/NmeaParser.h"
#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/NmeaFixHandler.h"

namespace gps {

class NmeaReceiver final : public GpsReceiver {
public:
    static constexpr std::int32_t kDefaultBitRate = 4800;
    static constexpr std::uint32_t kSilenceTimeout = 5000;  // ms
    // An epoch that no sentence with a new time follows is published
    // after this long.
    static constexpr std::uint32_t kStaleEpoch = 6000;  // ms
    static constexpr std::uint32_t kQueueSize = 4096;

    // The protocol's create function.
    static std::unique_ptr<GpsReceiver> create();

    NmeaReceiver();

    // 4800 (or the chosen rate) 8N1, 4 KiB queues, both purged.  Only a
    // refused data format fails; the queue failures are logged.
    bool open() override;
    // A chunk that completes a sentence gives kMessageSeen.  One that holds
    // no sentence and no start of one gives kProtocolAbsent before the
    // first publication, and afterwards once 5 s of such chunks passed
    // since it; silence gives kProtocolAbsent after 5 s.
    std::int32_t processData(const std::uint8_t* bytes, std::uint32_t count) override;

    NmeaFixHandler& sentenceHandler() { return sentenceHandler_; }

private:
    NmeaFixHandler sentenceHandler_;
    std::uint32_t lastDataTick_;
    NmeaPendingBuffer pending_;
};

}  // namespace gps
