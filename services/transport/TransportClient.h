// The transport's own client (service 0): sets up the transport session
// with an InitRequest after every connection, keeping the session id across
// reconnects, and acts on the transport's error reports.
#pragma once

#include <cstdint>

#include "base/threads/Mutex.h"
#include "services/transport/NetServiceClient.h"

namespace services {

class TransportIdentity;

class TransportClient final : public NetServiceClient {
public:
    enum SessionState : std::int32_t {
        TS_NONE = 0,
        TS_TIMED_OUT = 1,
        TS_FAILED = 2,
        TS_RESET = 3,
        TS_INIT_SENT = 4,
        TS_ESTABLISHED = 5,
    };

    // The identity (may be null: an all-zero identity and empty texts) is
    // not owned.
    explicit TransportClient(TransportIdentity* identity);
    ~TransportClient() override;

    // Any thread.
    bool hasSession();
    std::int32_t sessionState();
    std::uint32_t sessionId();

    void poll(MessageBatch& batch) override;
    void onConnectionStatus(std::int32_t code, const os::String& text) override;

protected:
    void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) override;
    void handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) override;

private:
    void dropSession();

    TransportIdentity* identity_;
    std::int32_t state_ = TS_NONE;
    std::int32_t initCounter_ = 0;
    std::uint32_t sessionId_ = 0;
    os::Mutex lock_;
};

}  // namespace services
