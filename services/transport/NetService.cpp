#include "services/transport/NetService.h"

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "services/transport/MessageBatch.h"

namespace services {

void NetService::serializeMessage(MessageBatch& batch, const MessageDescriptor& descriptor,
                                  const os::protobuf::Message& message) {
    os::ByteBuffer body;
    if (!os::protobuf::serializeToBuffer(message, body)) throw SerializeNetMessageException();
    if (descriptor.hasTransaction)
        batch.sendRequest(descriptor, body, kRequestTimeoutSeconds);
    else
        batch.send(descriptor, body);
}

void NetService::parseMessage(os::InputStream& body, os::protobuf::Message& message) {
    if (!os::protobuf::parseFromStream(message, body)) throw ParseNetMessageException();
}

}  // namespace services
