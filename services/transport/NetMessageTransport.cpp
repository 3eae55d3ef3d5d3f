#include "services/transport/NetMessageTransport.h"

#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/threads/MainThreadQueue.h"
#include "net/tls/NetConnection.h"
#include "net/tls/NetStream.h"
#include "proto/ServiceIds.pb.h"
#include "services/transport/AuthClient.h"
#include "services/transport/NetFrame.h"
#include "services/transport/NetServiceClient.h"
#include "services/transport/TransportClient.h"

namespace services {

namespace {

constexpr std::int32_t kTransportService = 0;
constexpr std::int32_t kCloudService = 7;
constexpr std::int32_t kAuthService = 8;

bool validService(std::int32_t serviceId) {
    return serviceId >= 0 && serviceId < NetService::kServiceCount && proto::ServiceIds_IsValid(serviceId);
}

}  // namespace

// One status report on its way to the application thread.
class NetMessageTransport::StatusItem final : public os::Functor {
public:
    StatusItem(NetMessageTransport& transport, std::int32_t code, os::String text)
        : transport_(transport), code_(code), text_(std::move(text)) {}
    void invoke(std::int32_t, std::intptr_t) override { transport_.deliverStatus(code_, text_); }

private:
    NetMessageTransport& transport_;
    std::int32_t code_;
    os::String text_;
};

NetMessageTransport::NetMessageTransport(NetTransportSetup setup)
    : ConnectionWorker(std::move(setup.connection), setup.traffic),
      os::Thread(&workerStopEvent()),
      timeouts_(*setup.timers, *this),
      identity_(setup.identity),
      account_(setup.account),
      statusQueue_(std::make_unique<os::MainThreadQueue>()) {
    if (identity_ != nullptr) identity_->addListener(this);
}

NetMessageTransport::~NetMessageTransport() {
    if (identity_ != nullptr) identity_->removeListener(this);
    // The internal clients' detach comes back to clientsChanged, which must
    // not make them again for clients still attached.
    destroying_ = true;
    authRequested_ = false;
    {
        std::unique_ptr<AuthClient> auth;
        std::unique_ptr<TransportClient> transport;
        {
            os::MutexLock lock(clientLock_);
            auth = std::move(authClient_);
            transport = std::move(transportClient_);
        }
        auth.reset();
        transport.reset();
    }
    os::Thread::stop();
    started_ = false;
    {
        os::MutexLock lock(clientLock_);
        for (NetServiceClient*& client : clients_) {
            if (client != nullptr) client->forgetService();
            client = nullptr;
        }
    }
    // Status reports still queued refer to this transport.
    statusQueue_.reset();
}

void NetMessageTransport::registerClient(NetServiceClient& client, std::int32_t serviceId) {
    if (serviceId < 0 || serviceId >= kServiceCount) return;
    os::MutexLock lock(clientLock_);
    clients_[serviceId] = &client;
    clientsChanged();
    client.onConnectionStatus(statusCode(), statusText());
}

void NetMessageTransport::unregisterClient(NetServiceClient& client) {
    {
        os::MutexLock lock(clientLock_);
        std::int32_t found = -1;
        for (std::int32_t id = 0; id < kServiceCount && found < 0; ++id)
            if (clients_[id] == &client) found = id;
        if (found < 0) return;
        clients_[found] = nullptr;
        timeouts_.clear(found);
    }
    clientsChanged();
}

void NetMessageTransport::clientsChanged() {
    if (destroying_) return;
    std::unique_ptr<AuthClient> goneAuth;
    std::unique_ptr<TransportClient> goneTransport;
    bool makeAuth = false;
    bool makeTransport = false;
    bool any = false;
    {
        os::MutexLock lock(clientLock_);
        const bool needAuth = authRequested_ || clients_[kCloudService] != nullptr;
        if (needAuth && !authClient_) makeAuth = account_ != nullptr;
        if (!needAuth && authClient_) goneAuth = std::move(authClient_);
        bool needTransport = false;
        for (std::int32_t id = 0; id < kServiceCount; ++id) {
            if (clients_[id] == nullptr) continue;
            any = true;
            if (id != kTransportService) needTransport = true;
        }
        if (needTransport && !transportClient_) makeTransport = true;
        if (!needTransport && transportClient_) goneTransport = std::move(transportClient_);
    }
    // Moved out first, so that the nested calls of their detach find
    // nothing to change.
    goneAuth.reset();
    goneTransport.reset();
    // Making one registers it, which comes back here: each is made once.
    if (makeTransport) {
        TransportClient* made = nullptr;
        {
            os::MutexLock lock(clientLock_);
            if (!transportClient_) {
                transportClient_ = std::make_unique<TransportClient>(identity_);
                made = transportClient_.get();
            }
        }
        if (made != nullptr) made->attach(*this);
    }
    if (makeAuth) {
        AuthClient* made = nullptr;
        {
            os::MutexLock lock(clientLock_);
            if (!authClient_) {
                authClient_ = std::make_unique<AuthClient>(*account_);
                made = authClient_.get();
            }
        }
        if (made != nullptr) made->attach(*this);
    }

    {
        os::MutexLock lock(clientLock_);
        any = false;
        for (NetServiceClient* client : clients_) any = any || client != nullptr;
    }
    if (any && !started_) {
        started_ = true;
        os::Thread::start();
    } else if (!any && started_) {
        started_ = false;
        os::Thread::stop();
    }
}

TransportClient* NetMessageTransport::transportClient() {
    os::MutexLock lock(clientLock_);
    return transportClient_.get();
}

AuthClient* NetMessageTransport::authClient() {
    os::MutexLock lock(clientLock_);
    return authClient_.get();
}

std::int32_t NetMessageTransport::connectionLevel() {
    if (state() != STATE_CONNECTED || workerStopEvent().isSet()) return 0;
    os::MutexLock lock(clientLock_);
    if (!transportClient_ || !transportClient_->hasSession()) return 1;
    if (!authClient_ || !authClient_->isLoggedIn()) return 2;
    return 3;
}

bool NetMessageTransport::isServiceEnabled(std::int32_t serviceId) {
    std::int32_t needed = 0;
    switch (serviceId) {
    case kTransportService:
        needed = 1;
        break;
    case kCloudService:
        needed = 3;
        break;
    case kAuthService:
    case 9:
    case 10:
        needed = 2;
        break;
    default:
        break;
    }
    return connectionLevel() >= needed;
}

NetServiceClient* NetMessageTransport::clientOf(std::int32_t serviceId) {
    if (serviceId < 0 || serviceId >= kServiceCount) return nullptr;
    os::MutexLock lock(clientLock_);
    return clients_[serviceId];
}

void NetMessageTransport::cancelTransaction(std::int32_t serviceId, std::int32_t transactionId) {
    NetServiceClient* client = clientOf(serviceId);
    if (client == nullptr) return;
    timeouts_.remove(serviceId, transactionId);
    client->transactionFailed(transactionId, 0);
}

void NetMessageTransport::requestExpired(std::int32_t serviceId, std::int32_t transactionId) {
    if (NetServiceClient* client = clientOf(serviceId)) client->transactionFailed(transactionId, 1);
}

AuthClient* NetMessageTransport::acquireAuthClient() {
    authRequested_ = true;
    clientsChanged();
    return authClient();
}

void NetMessageTransport::releaseAuthClient() {
    if (AuthClient* auth = authClient()) auth->switchToLogin();
    authRequested_ = false;
    clientsChanged();
}

std::unique_ptr<RegistrationRequest> NetMessageTransport::createRegistrationRequest() {
    return std::make_unique<RegistrationRequest>(*this);
}

void NetMessageTransport::restartAuthentication() {
    if (AuthClient* auth = authClient()) auth->restart();
}

bool NetMessageTransport::authenticationErrorText(os::String& text) {
    AuthClient* auth = authClient();
    return auth != nullptr && auth->errorText(text);
}

void NetMessageTransport::run() { runLoop(); }

void NetMessageTransport::readMessage(os::InputStream& input) {
    NetFrame frame;
    readNetFrame(input, frame);
    if (!validService(frame.serviceId)) return;
    os::MutexLock lock(clientLock_);
    NetServiceClient* client = clients_[frame.serviceId];
    if (client == nullptr) return;
    const MessageDescriptor descriptor{frame.messageId, frame.transactionId, frame.hasTransaction};
    if (frame.hasTransaction) timeouts_.remove(frame.serviceId, frame.transactionId);
    os::CMemoryInputStream body(frame.body.data(), frame.body.size());
    try {
        client->receive(body, descriptor);
    } catch (const NetServiceException&) {
    }
}

void NetMessageTransport::writeMessages(os::OutputStream& output) {
    os::MutexLock lock(clientLock_);
    for (std::int32_t id = 0; id < kServiceCount; ++id) {
        NetServiceClient* client = clients_[id];
        if (client == nullptr || !isServiceEnabled(id) || client->isBackingOff()) continue;
        MessageBatch batch(id, &timeouts_);
        try {
            client->poll(batch);
        } catch (const NetServiceException&) {
            for (const std::unique_ptr<os::ByteBuffer>& frame : batch.frames()) wipe(*frame);
            continue;
        }
        std::vector<std::unique_ptr<os::ByteBuffer>> frames = batch.takeFrames();
        for (std::unique_ptr<os::ByteBuffer>& frame : frames) {
            try {
                writeAll(output, frame->data(), frame->size());
            } catch (...) {
                for (std::unique_ptr<os::ByteBuffer>& left : frames) wipe(*left);
                throw;
            }
            // A frame may carry a password: nothing of it stays in memory.
            wipe(*frame);
        }
    }
}

void NetMessageTransport::onStateChanged() {
    statusQueue_->post(new StatusItem(*this, statusCode(), statusText()));
}

void NetMessageTransport::deliverStatus(std::int32_t code, const os::String& text) {
    os::MutexLock lock(clientLock_);
    for (std::int32_t id = 0; id < kServiceCount; ++id)
        if (NetServiceClient* client = clients_[id]) client->onConnectionStatus(code, text);
}

void NetMessageTransport::identityChanged() {
    if (!started_ || workerStopEvent().isSet()) return;
    os::Thread::stop();
    os::Thread::start();
}

}  // namespace services
