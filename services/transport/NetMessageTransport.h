// The application's net message transport: one connection to the services
// host carrying frames for up to eleven services, each served by one client.
// Its own thread connects, reads one frame whenever data is there and runs a
// write pass in every round; what the clients see of replies, status and
// time-outs arrives on the application thread.  It makes the transport and
// authentication clients itself while other clients need them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "services/transport/ConnectionWorker.h"
#include "services/transport/NetService.h"
#include "services/transport/TransactionTimeouts.h"
#include "services/transport/TransportIdentity.h"

namespace app {
class TimerService;
class TrafficCounters;
}  // namespace app

namespace net {
class NetConnection;
}

namespace os {
class MainThreadQueue;
}

namespace services {

class AccountSession;
class TransportClient;

struct NetTransportSetup {
    // The verified connection to the services host (owned by the transport).
    std::unique_ptr<net::NetConnection> connection;
    // None of these is owned; each must outlive the transport.  Counters
    // may be null.
    app::TimerService* timers = nullptr;
    app::TrafficCounters* traffic = nullptr;
    TransportIdentity* identity = nullptr;
    AccountSession* account = nullptr;
};

class NetMessageTransport final : public ConnectionWorker,
                                  public os::Thread,
                                  public NetService,
                                  private TransactionTimeouts::Expiry,
                                  private TransportIdentity::Listener {
public:
    // Connects nothing yet: the first client to attach starts the thread.
    explicit NetMessageTransport(NetTransportSetup setup);
    ~NetMessageTransport() override;

    void registerClient(NetServiceClient& client, std::int32_t serviceId) override;
    void unregisterClient(NetServiceClient& client) override;
    std::int32_t connectionLevel() override;
    void cancelTransaction(std::int32_t serviceId, std::int32_t transactionId) override;

    AuthClient* acquireAuthClient() override;
    void releaseAuthClient() override;
    std::unique_ptr<RegistrationRequest> createRegistrationRequest() override;
    void restartAuthentication() override;
    bool authenticationErrorText(os::String& text) override;

    // Whether that service's messages are collected at the present level:
    // the transport's at 1, authentication, points of interest and news at
    // 2, cloud synchronisation at 3.
    bool isServiceEnabled(std::int32_t serviceId);

    TransactionTimeouts& timeouts() { return timeouts_; }
    // The internal clients, null while not needed.
    TransportClient* transportClient();
    AuthClient* authClient();
    bool isRunning() const { return started_; }

protected:
    void run() override;
    void readMessage(os::InputStream& input) override;
    void writeMessages(os::OutputStream& output) override;
    void onStateChanged() override;

private:
    class StatusItem;

    // After each registration and unregistration: makes or drops the
    // internal clients and starts or stops the thread.
    void clientsChanged();
    void deliverStatus(std::int32_t code, const os::String& text);
    void requestExpired(std::int32_t serviceId, std::int32_t transactionId) override;
    void identityChanged() override;
    NetServiceClient* clientOf(std::int32_t serviceId);

    NetServiceClient* clients_[kServiceCount] = {};
    TransactionTimeouts timeouts_;
    os::Mutex clientLock_;
    TransportIdentity* identity_;
    AccountSession* account_;
    std::unique_ptr<TransportClient> transportClient_;
    std::unique_ptr<AuthClient> authClient_;
    bool authRequested_ = false;
    bool destroying_ = false;
    // Application thread only.
    bool started_ = false;
    std::unique_ptr<os::MainThreadQueue> statusQueue_;
};

}  // namespace services
