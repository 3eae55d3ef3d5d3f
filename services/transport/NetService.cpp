#include "services/transport/NetService.h"

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetFrame.h"

namespace services {

void NetService::serializeMessage(MessageBatch& batch, const MessageDescriptor& descriptor,
                                  const os::protobuf::Message& message) {
    os::ByteBuffer body;
    if (!os::protobuf::serializeToBuffer(message, body)) {
        wipe(body);
        throw SerializeNetMessageException();
    }
    try {
        if (descriptor.hasTransaction)
            batch.sendRequest(descriptor, body, kRequestTimeoutSeconds);
        else
            batch.send(descriptor, body);
    } catch (...) {
        wipe(body);
        throw;
    }
    // A login's body holds its password; only the frame keeps a copy, and
    // the transport wipes that once written.
    wipe(body);
}

void NetService::parseMessage(os::InputStream& body, os::protobuf::Message& message) {
    if (!os::protobuf::parseFromStream(message, body)) throw ParseNetMessageException();
}

}  // namespace services
