// The queue of outgoing packets of one talk service: any thread appends, the
// talk connection's thread takes them off in order and writes them.  The
// friends sender (service 2) and the presence connection (service 5) build
// on it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "services/transport/TalkListeners.h"

namespace os {
class OutputStream;
}

namespace services {

class PendingRequestSink;
struct PendingTerms;
class TalkConnection;

// One queued packet.  It holds copies of what it carries, so the caller's
// data may change once the send call has returned.
class OutgoingPacket {
public:
    static constexpr std::uint32_t kNoRequestId = 0xFFFFFFFFu;

    virtual ~OutgoingPacket() = default;
    // Writes the body, stores the packet version and returns the type.
    // PacketEncodeException drops this packet and the connection goes on.
    virtual std::uint8_t write(os::OutputStream& stream, std::uint8_t& version) = 0;

    std::uint32_t requestId() const { return requestId_; }
    void setRequestId(std::uint32_t id) { requestId_ = id; }

private:
    std::uint32_t requestId_ = kNoRequestId;
};

class TalkPacketSourceBase : public TalkPacketSource {
public:
    // The connection (not owned) is woken when a packet is queued; null
    // wakes nobody.
    explicit TalkPacketSourceBase(TalkConnection* connection);
    // Drops every packet still queued.
    ~TalkPacketSourceBase() override;
    TalkPacketSourceBase(const TalkPacketSourceBase&) = delete;
    TalkPacketSourceBase& operator=(const TalkPacketSourceBase&) = delete;

    bool hasPending();
    // Takes the oldest packet off the queue and writes it; false when the
    // queue is empty.  The packet is gone afterwards, also when write throws.
    bool writeNext(os::OutputStream& stream, std::uint8_t& version, std::uint8_t& type);
    // The packet to send when the connection closes; none here.
    virtual bool closingPacket(os::OutputStream& stream, std::uint8_t& version, std::uint8_t& type);
    void lock() override;
    void unlock() override;
    // Wakes the connection and waits until it took the last queued packet,
    // at most timeoutMs.  Not on the connection's thread.
    void flush(std::uint32_t timeoutMs);

    bool hasPackets() override { return hasPending(); }
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        return writeNext(body, version, type);
    }
    bool finalPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        return closingPacket(body, version, type);
    }

protected:
    // Gives the packet the next request id, enters the pending entry through
    // the sink (when the terms asks for one and a sink is set), then queues the
    // packet and wakes the connection.  Returns the id.
    std::uint32_t queueWithId(std::unique_ptr<OutgoingPacket> packet, PendingRequestSink* sink,
                              const PendingTerms& pending);
    // Queues a packet that carries no request id.
    void queue(std::unique_ptr<OutgoingPacket> packet);

private:
    void append(std::unique_ptr<OutgoingPacket> packet);

    TalkConnection* connection_;
    os::Mutex mutex_;
    std::uint32_t counter_ = 0;
    std::deque<std::unique_ptr<OutgoingPacket>> queue_;
    bool flushWaiting_ = false;
    os::Event flushed_{true, false};
};

}  // namespace services
