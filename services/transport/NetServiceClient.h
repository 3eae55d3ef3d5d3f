// The base of every client of the net message transport: one per service.
// It hands each received message over to the application thread, turns its
// handlers' exceptions into silence, and keeps the retry delay that throttles
// the client's requests after failures.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "services/transport/NetMessages.h"

namespace os {
class InputStream;
class MainThreadQueue;
}  // namespace os

namespace services {

class MessageBatch;
class NetService;

// 5000 ms at first; a back-off doubles it (at most two hours) before it
// waits, so the waits run 10 s, 20 s, 40 s ...
class RetryDelay {
public:
    static constexpr std::int32_t kInitialMs = 5000;
    static constexpr std::int32_t kMaximumMs = 7200000;

    enum Kind : std::int32_t {
        kWait = 0,
        kBackOff = 1,
        kReset = 2,
        kNoChange = 3,
    };

    void adjust(std::int32_t kind);
    // True while the waiting time runs; the first test that finds it passed
    // ends it.
    bool isWaiting();
    void endWait();
    std::int32_t delayMs();

private:
    bool waitRuns();

    os::Mutex delayLock_;
    std::int32_t delayMs_ = kInitialMs;
    os::Mutex timeLock_;
    // Tick count of the next attempt; 0 for none.
    std::uint32_t nextAttempt_ = 0;
};

class NetServiceClient {
public:
    explicit NetServiceClient(std::int32_t serviceId);
    // Detaches.  A derived client whose members the transport may still reach
    // (its poll runs on the transport's thread) detaches in its own destructor
    // first.
    virtual ~NetServiceClient();
    NetServiceClient(const NetServiceClient&) = delete;
    NetServiceClient& operator=(const NetServiceClient&) = delete;

    // Registers with the transport, which reports its status at once.
    void attach(NetService& service);
    void detach();
    // The transport is going away with the client still attached: the
    // client forgets it without unregistering.
    void forgetService() { service_ = nullptr; }
    NetService* netService() const { return service_; }
    std::int32_t serviceId() const { return serviceId_; }

    // Transport thread: one received message; on the application thread it
    // is handled at once, from any other thread a copy is posted there.
    virtual void receive(os::InputStream& body, const MessageDescriptor& descriptor);
    // Transport thread, under its client lock: the client's outgoing messages.
    virtual void poll(MessageBatch& batch) = 0;
    // Application thread: reason 1 no reply in time, 0 the server reported
    // the request failed.  Exceptions of the handler are dropped.
    virtual void transactionFailed(std::int32_t transactionId, std::int32_t reason);
    virtual bool isBackingOff();
    // The transport's status: code 0 idle, 1 connecting, 2 failed or
    // forbidden (with the text), 3 connected.
    virtual void onConnectionStatus(std::int32_t code, const os::String& text);

    void adjustRetryDelay(std::int32_t kind) { retryDelay_.adjust(kind); }
    void endRetryWait() { retryDelay_.endWait(); }
    RetryDelay& retryDelay() { return retryDelay_; }

protected:
    // Application thread, in arrival order.
    virtual void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor);
    virtual void handleTransactionFailure(std::int32_t transactionId, std::int32_t reason);

private:
    class ReceivedMessage;
    void handleDroppingExceptions(os::InputStream& body, const MessageDescriptor& descriptor);

    const std::int32_t serviceId_;
    NetService* service_ = nullptr;
    std::unique_ptr<os::MainThreadQueue> mainThread_;
    RetryDelay retryDelay_;
};

}  // namespace services
