// What the jam packet handler tells the jams client, on the talk
// connection's thread.
#pragma once

#include <cstdint>
#include <vector>

namespace services::traffic {

// How a transfer ended.
inline constexpr std::int32_t kJamTransferCompleted = 0;
inline constexpr std::int32_t kJamTransferOutOfSequence = 1;
inline constexpr std::int32_t kJamTransferNoData = 2;

class JamProtocolListener {
public:
    virtual ~JamProtocolListener() = default;
    virtual void onServerState(std::uint8_t state) = 0;
    virtual void onTransferDone(std::uint32_t requestId, std::int32_t endCode) = 0;
    // Score and radius only with codes 0, 5 and 6 (else 0 and 30000).
    virtual void onResult(std::int32_t code, std::uint8_t score, std::uint32_t radius) = 0;
    // The collected record data; the listener takes them, leaving the
    // vector it swaps in.
    virtual void takeRecords(std::vector<std::uint8_t>& records) = 0;
};

// The client's part that learns when a request is over, whatever its end.
class JamRequestOwner {
public:
    virtual ~JamRequestOwner() = default;
    virtual void requestEnded() = 0;
};

}  // namespace services::traffic
