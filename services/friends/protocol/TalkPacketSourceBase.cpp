#include "services/friends/protocol/TalkPacketSourceBase.h"

#include <utility>

#include "services/friends/protocol/PendingRequestSink.h"
#include "services/transport/TalkConnection.h"

namespace services {

TalkPacketSourceBase::TalkPacketSourceBase(TalkConnection* connection) : connection_(connection) {}

TalkPacketSourceBase::~TalkPacketSourceBase() {
    os::MutexLock guard(mutex_);
    queue_.clear();
}

bool TalkPacketSourceBase::hasPending() {
    os::MutexLock guard(mutex_);
    return !queue_.empty();
}

bool TalkPacketSourceBase::writeNext(os::OutputStream& stream, std::uint8_t& version, std::uint8_t& type) {
    std::unique_ptr<OutgoingPacket> packet;
    {
        os::MutexLock guard(mutex_);
        if (queue_.empty()) return false;
        packet = std::move(queue_.front());
        queue_.pop_front();
        if (queue_.empty() && flushWaiting_) flushed_.set();
    }
    // Deleted on the way out, also when write throws.
    type = packet->write(stream, version);
    return true;
}

bool TalkPacketSourceBase::closingPacket(os::OutputStream&, std::uint8_t&, std::uint8_t&) { return false; }

void TalkPacketSourceBase::lock() { mutex_.lock(); }

void TalkPacketSourceBase::unlock() { mutex_.unlock(); }

void TalkPacketSourceBase::flush(std::uint32_t timeoutMs) {
    bool empty = false;
    {
        os::MutexLock guard(mutex_);
        flushWaiting_ = true;
        flushed_.reset();
        empty = queue_.empty();
    }
    if (!empty) {
        if (connection_ != nullptr) connection_->wake();
        flushed_.wait(static_cast<std::int32_t>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs));
    }
    os::MutexLock guard(mutex_);
    flushWaiting_ = false;
}

std::uint32_t TalkPacketSourceBase::queueWithId(std::unique_ptr<OutgoingPacket> packet,
                                                PendingRequestSink* sink, const PendingTerms& pending) {
    std::uint32_t id = 0;
    {
        os::MutexLock guard(mutex_);
        // 0 and all bits set never name a request: the latter marks a packet
        // without one.
        do {
            ++counter_;
        } while (counter_ == 0 || counter_ == OutgoingPacket::kNoRequestId);
        id = counter_;
    }
    packet->setRequestId(id);
    // The entry exists before the packet can be taken, so that a reply can
    // never come before it.  No lock of ours is held: the sink takes its own.
    if (sink != nullptr && pending.kind >= 0) sink->addPending(id, pending);
    append(std::move(packet));
    return id;
}

void TalkPacketSourceBase::queue(std::unique_ptr<OutgoingPacket> packet) { append(std::move(packet)); }

void TalkPacketSourceBase::append(std::unique_ptr<OutgoingPacket> packet) {
    {
        os::MutexLock guard(mutex_);
        queue_.push_back(std::move(packet));
    }
    if (connection_ != nullptr) connection_->wake();
}

}  // namespace services
