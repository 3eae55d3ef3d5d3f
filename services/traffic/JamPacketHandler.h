// The handler of talk service 1's incoming packets: the server's result of a
// request (type 1), the bit-coded jam levels (2), the record data (3) and the
// server's state (10).  Levels are decoded straight into the jam data set
// being filled; records are collected and handed to the listener when the
// transfer completes.
//
// Jam bit stream (bits low first from little-endian words), a sequence of
// layer sections until the bits run out:
//   layer index (bit length of L, the set's header count; >= L ends)
//   parameters present (1): thresholds 1-3 (6 each), level count K (6), id
//     width (5), the delta-width table (a prefix code in encoding 1)
//   runs: level code k (bit length of K + 1 bits; K + 1 ends the section),
//     first id (id width), then deltas, each a width through the table and
//     that many bits, until a delta of 0.  Every id of a run is set to level
//     k, or loses its level when k = K.
// A stream that runs short or holds a bad table stops quietly: what was
// decoded stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "services/transport/TalkListeners.h"

namespace services::traffic {

class JamDataSet;
class JamProtocolListener;
class JamRequestOwner;

class JamPacketHandler final : public TalkPacketHandler {
public:
    static constexpr std::uint32_t kNoRequest = 0xFFFFFFFFu;
    // The radius a result of version 0 or 1 stands for.
    static constexpr std::uint32_t kDefaultRadius = 30000;
    static constexpr std::int32_t kService = 1;

    enum Type : std::uint8_t { kResult = 1, kJamBits = 2, kRecordData = 3, kServerState = 10 };

    // The owner (may be null) is told when a request ends.
    explicit JamPacketHandler(JamRequestOwner* owner = nullptr);
    ~JamPacketHandler() override;

    // A wrong version of a result throws WrongPacketVersionException, an
    // unknown type PacketParsingException, record data shorter than the
    // length says os::IOException "IO Exception".
    void handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                      std::int32_t length) override;

    // Not owned; null for none.
    void setListener(JamProtocolListener* listener);
    // The set the levels go into; not owned, null for none.  Waits for a
    // decode in progress.
    void setTarget(JamDataSet* target);
    JamDataSet* target();
    // The request whose packets are read; others are ignored.  kNoRequest
    // while none is open, which the server's packets may name too.
    void setRequestId(std::uint32_t id) { requestId_ = id; }
    std::uint32_t requestId() const { return requestId_; }
    // A decode stops at its next check while the cancel event is set.
    void cancel() { cancel_.set(); }
    void clearCancel() { cancel_.reset(); }
    bool isCancelled() { return cancel_.isSet(); }
    std::uint8_t expectedSequence() const { return expectedSequence_; }

    // Decodes a jam bit stream into target under its lock and marks it as
    // being updated; stops when cancel (may be null) is set.
    static void parseJamBits(const std::uint8_t* bits, std::size_t size, JamDataSet& target,
                             os::Event* cancel);

private:
    // Raises the expected number, or ends the request with code 1.
    bool checkSequence(std::uint8_t sequence);
    void finish();
    void endRequest(std::int32_t code);
    void requestEnded();

    JamRequestOwner* owner_;
    std::uint8_t expectedSequence_ = 0;
    std::atomic<std::uint32_t> requestId_{kNoRequest};
    JamDataSet* target_ = nullptr;
    os::Mutex targetLock_;
    std::vector<std::uint8_t> records_;
    JamProtocolListener* listener_ = nullptr;
    os::Mutex listenerLock_;
    os::Event cancel_{true, false};
};

}  // namespace services::traffic
