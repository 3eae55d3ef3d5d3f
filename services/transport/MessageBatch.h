// The frames one service hands the transport in one write pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "services/transport/NetMessages.h"

namespace services {

// Where a request's reply deadline goes (the transport's time-out table).
class RequestDeadlines {
public:
    virtual ~RequestDeadlines() = default;
    virtual void add(std::int32_t serviceId, std::int32_t transactionId, std::int32_t seconds) = 0;
};

class MessageBatch {
public:
    // Deadlines may be null: requests then wait for their replies for ever.
    MessageBatch(std::int32_t serviceId, RequestDeadlines* deadlines)
        : serviceId_(serviceId), deadlines_(deadlines) {}
    virtual ~MessageBatch() = default;
    MessageBatch(const MessageBatch&) = delete;
    MessageBatch& operator=(const MessageBatch&) = delete;

    // send, then the request's deadline.
    virtual void sendRequest(const MessageDescriptor& descriptor, const os::ByteBuffer& body,
                             std::int32_t seconds);
    // Frames one message: the header's length as unsigned 32-bit little
    // endian, the header (service and message id always, the body's size
    // only when there is a body, the transaction id only with a
    // transaction), the body.  SerializeNetMessageException when the header
    // does not serialise.
    virtual void send(const MessageDescriptor& descriptor, const os::ByteBuffer& body);

    std::int32_t serviceId() const { return serviceId_; }
    // The finished frames, in the order sent.
    const std::vector<std::unique_ptr<os::ByteBuffer>>& frames() const { return frames_; }
    std::vector<std::unique_ptr<os::ByteBuffer>> takeFrames() { return std::move(frames_); }

private:
    std::int32_t serviceId_;
    RequestDeadlines* deadlines_;
    std::vector<std::unique_ptr<os::ByteBuffer>> frames_;
};

}  // namespace services
