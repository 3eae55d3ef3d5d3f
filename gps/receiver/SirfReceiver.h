// The receiver for the SiRF binary protocol: finds frames in the byte
// stream (0xA0 0xA2, a big-endian length, the payload, a 15-bit sum, 0xB0
// 0xB3), and decodes the navigation data (message 2) into fixes and the
// tracker data (message 4) into satellites.  It never writes to the port.
#pragma once

#include <cstdint>
#include <memory>

#include "gps/receiver/GpsReceiver.h"

namespace gps {

class SirfReceiver final : public GpsReceiver {
public:
    static constexpr std::int32_t kDefaultBitRate = 4800;
    static constexpr std::uint32_t kSilenceTimeout = 5000;  // ms
    // Payloads of this length or more are no frames.
    static constexpr std::uint32_t kMaxPayload = 2040;
    static constexpr std::uint32_t kFrameCapacity = 2048;

    // Where the framer stands in the current frame.
    enum FrameState : std::uint8_t { kStart = 0, kLength = 1, kPayload = 2, kChecksum = 3, kEnd = 4 };

    // The protocol's create function.
    static std::unique_ptr<GpsReceiver> create();

    SirfReceiver();

    // 4800 (or the chosen rate) 8N1 and both queues purged; only a refused
    // data format fails.  The framer starts afresh.
    bool open() override;
    // kMessageSeen when a frame was accepted in the chunk; otherwise
    // kProtocolAbsent once no frame came for more than 5 s (then the framer
    // starts afresh), even while bytes keep coming.
    std::int32_t processData(const std::uint8_t* bytes, std::uint32_t count) override;

    FrameState frameState() const { return frameState_; }
    std::uint32_t frameCount() const { return frameCount_; }

private:
    // True when the byte completed an accepted frame.
    bool frameByte(std::uint8_t byte);
    void discardFrame();
    void dispatch(const std::uint8_t* payload, std::uint32_t length);
    void decodeNavigation(const std::uint8_t* payload, std::uint32_t length);
    void decodeTracker(const std::uint8_t* payload, std::uint32_t length);

    std::uint32_t lastMessageTick_;
    FrameState frameState_ = kStart;
    std::uint32_t frameCount_ = 0;
    std::uint32_t payloadLength_ = 0;
    std::uint8_t frame_[kFrameCapacity];
};

}  // namespace gps
