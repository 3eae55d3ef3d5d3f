// What the clients of the net message transport see of it (the application's
// one transport, NetMessageTransport, implements it): their registration, the
// connection level, the transaction and authentication operations, and the
// one way messages are put into frames and read back.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace os {
class InputStream;
namespace protobuf {
class Message;
}
}  // namespace os

namespace services {

class AuthClient;
class MessageBatch;
class NetServiceClient;
class RegistrationRequest;
struct MessageDescriptor;

class NetService {
public:
    // The services of the transport: tables by service have this many
    // entries.
    static constexpr std::int32_t kServiceCount = 11;

    virtual ~NetService() = default;

    // Only NetServiceClient::attach and detach call these.
    virtual void registerClient(NetServiceClient& client, std::int32_t serviceId) = 0;
    virtual void unregisterClient(NetServiceClient& client) = 0;

    // 0 not connected; 1 connected without a transport session; 2 with a
    // session but not logged in; 3 logged in.  Any thread.
    virtual std::int32_t connectionLevel() = 0;
    // Drops the request's deadline and reports it failed (reason 0) to its
    // service's client.
    virtual void cancelTransaction(std::int32_t serviceId, std::int32_t transactionId) = 0;

    // The authentication client, made when missing, for a registration.
    virtual AuthClient* acquireAuthClient() = 0;
    virtual void releaseAuthClient() = 0;
    virtual std::unique_ptr<RegistrationRequest> createRegistrationRequest() = 0;
    // Logs in again from the start (the server said the session is not
    // authenticated).
    virtual void restartAuthentication() = 0;
    // False when there is no authentication error to show.
    virtual bool authenticationErrorText(os::String& text) = 0;

    // From a client's poll: serialises the message and hands it to the batch,
    // as a request with a 30 s time-out when the descriptor has a
    // transaction.  SerializeNetMessageException on failure.
    static void serializeMessage(MessageBatch& batch, const MessageDescriptor& descriptor,
                                 const os::protobuf::Message& message);
    // Parses the whole body; ParseNetMessageException on failure.
    static void parseMessage(os::InputStream& body, os::protobuf::Message& message);

    static constexpr std::int32_t kRequestTimeoutSeconds = 30;
};

}  // namespace services
