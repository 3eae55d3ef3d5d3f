#include "services/transport/NetServiceClient.h"

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Thread.h"
#include "services/transport/NetService.h"

namespace services {

namespace {

bool onApplicationThread() {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        return application->isApplicationThread();
    return os::Thread::isMainThread();
}

// Reads what is left of the stream; a stream whose size is known is read in
// one go.
os::ByteBuffer readAll(os::InputStream& body) {
    os::ByteBuffer copy;
    std::uint8_t block[8192];
    for (;;) {
        const std::uint32_t got = body.read(block, sizeof block);
        if (got == 0) break;
        const std::uint32_t had = copy.size();
        if (!copy.resize(had + got)) throw IONetServiceException(u"Out of memory");
        std::copy(block, block + got, copy.data() + had);
    }
    return copy;
}

}  // namespace

void RetryDelay::adjust(std::int32_t kind) {
    switch (kind) {
    case kBackOff: {
        if (!waitRuns()) {
            os::MutexLock lock(delayLock_);
            delayMs_ = delayMs_ > kMaximumMs / 2 ? kMaximumMs : delayMs_ * 2;
        }
        [[fallthrough]];
    }
    case kWait: {
        const std::int32_t delay = delayMs();
        os::MutexLock lock(timeLock_);
        nextAttempt_ = os::getTickCount() + static_cast<std::uint32_t>(delay);
        // 0 means no waiting time.
        if (nextAttempt_ == 0) nextAttempt_ = 1;
        break;
    }
    case kReset: {
        os::MutexLock lock(delayLock_);
        delayMs_ = kInitialMs;
        break;
    }
    default:
        break;
    }
}

bool RetryDelay::waitRuns() {
    os::MutexLock lock(timeLock_);
    if (nextAttempt_ == 0) return false;
    if (static_cast<std::int32_t>(os::getTickCount() - nextAttempt_) < 0) return true;
    nextAttempt_ = 0;
    return false;
}

bool RetryDelay::isWaiting() { return waitRuns(); }

void RetryDelay::endWait() {
    os::MutexLock lock(timeLock_);
    nextAttempt_ = 0;
}

std::int32_t RetryDelay::delayMs() {
    os::MutexLock lock(delayLock_);
    return delayMs_;
}

// A message that arrived on the transport's thread, on its way to the
// application thread with copies of its body and descriptor.
class NetServiceClient::ReceivedMessage final : public os::Functor {
public:
    ReceivedMessage(NetServiceClient& client, os::ByteBuffer body, const MessageDescriptor& descriptor)
        : client_(client), body_(std::move(body)), descriptor_(descriptor) {}

    void invoke(std::int32_t, std::intptr_t) override {
        os::CMemoryInputStream stream(body_.data(), body_.size());
        client_.handleDroppingExceptions(stream, descriptor_);
    }

private:
    NetServiceClient& client_;
    os::ByteBuffer body_;
    MessageDescriptor descriptor_;
};

NetServiceClient::NetServiceClient(std::int32_t serviceId)
    : serviceId_(serviceId), mainThread_(std::make_unique<os::MainThreadQueue>()) {}

NetServiceClient::~NetServiceClient() {
    try {
        detach();
    } catch (...) {
    }
}

void NetServiceClient::attach(NetService& service) {
    service_ = &service;
    service.registerClient(*this, serviceId_);
}

void NetServiceClient::detach() {
    NetService* service = service_;
    if (service == nullptr) return;
    service_ = nullptr;
    service->unregisterClient(*this);
}

void NetServiceClient::receive(os::InputStream& body, const MessageDescriptor& descriptor) {
    if (onApplicationThread()) {
        handleDroppingExceptions(body, descriptor);
        return;
    }
    mainThread_->post(new ReceivedMessage(*this, readAll(body), descriptor));
}

void NetServiceClient::handleDroppingExceptions(os::InputStream& body, const MessageDescriptor& descriptor) {
    try {
        handleMessage(body, descriptor);
    } catch (const os::Exception&) {
        // A message the client cannot use is lost; the transport goes on.
    }
}

void NetServiceClient::transactionFailed(std::int32_t transactionId, std::int32_t reason) {
    try {
        handleTransactionFailure(transactionId, reason);
    } catch (const os::Exception&) {
    }
}

bool NetServiceClient::isBackingOff() { return retryDelay_.isWaiting(); }

void NetServiceClient::onConnectionStatus(std::int32_t, const os::String&) {}

void NetServiceClient::handleMessage(os::InputStream&, const MessageDescriptor&) {}

void NetServiceClient::handleTransactionFailure(std::int32_t, std::int32_t) {}

}  // namespace services
