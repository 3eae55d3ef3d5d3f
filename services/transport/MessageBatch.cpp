/*
 * Encodes messages as length-prefixed frames and queues them in call order until takeFrames hands
 * them over. sendRequest goes through the virtual send, so an override of send changes how
 * requests are framed too.
 */
#include "services/transport/MessageBatch.h"

#include <cstring>

#include "base/streams/ProtobufStreams.h"
#include "proto/CommonHeader.pb.h"

namespace services {

void MessageBatch::sendRequest(const MessageDescriptor& descriptor, const os::ByteBuffer& body,
                               std::int32_t seconds) {
    send(descriptor, body);
    // Comes after send, so a message that fails to serialise throws first and leaves no deadline
    // behind.
    if (deadlines_ != nullptr) deadlines_->add(serviceId_, descriptor.transactionId, seconds);
}

void MessageBatch::send(const MessageDescriptor& descriptor, const os::ByteBuffer& body) {
    proto::common::MessageHeader header;
    header.set_service_id(static_cast<proto::ServiceIds>(serviceId_));
    header.set_message_id(descriptor.messageId);
    if (body.size() > 0) header.set_body_size(static_cast<std::int32_t>(body.size()));
    if (descriptor.hasTransaction) header.set_transaction_id(descriptor.transactionId);

    os::ByteBuffer encoded;
    if (!os::protobuf::serializeToBuffer(header, encoded)) throw SerializeNetMessageException();
    auto frame = std::make_unique<os::ByteBuffer>();
    const std::uint32_t headerSize = encoded.size();
    if (frame->resize(4 + headerSize + body.size()) == false) throw SerializeNetMessageException();
    std::uint8_t* out = frame->data();
    // Low byte first whatever the host's byte order: a header of 300 bytes gives 2c 01 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(headerSize >> (8 * i));
    if (headerSize > 0) std::memcpy(out + 4, encoded.data(), headerSize);
    if (body.size() > 0) std::memcpy(out + 4 + headerSize, body.data(), body.size());
    frames_.push_back(std::move(frame));
}

}  // namespace services
