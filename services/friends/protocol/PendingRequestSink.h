// Where the sender enters a request's pending entry.  The entry is made after
// the request id is taken and before the packet is queued, so that no reply,
// however fast, can arrive before its entry exists.
#pragma once

#include <cstdint>

namespace services {

class PendingRequestHandler;

// What the pending entry of one request holds; a negative kind asks for no
// entry.
struct PendingTerms {
    std::int32_t kind = -1;
    std::uint32_t timeoutSeconds = 15;
    PendingRequestHandler* handler = nullptr;
};

class PendingRequestSink {
public:
    virtual ~PendingRequestSink() = default;
    // Called on the sending thread with no lock of the sender held.
    virtual void addPending(std::uint32_t requestId, const PendingTerms& terms) = 0;
};

}  // namespace services
