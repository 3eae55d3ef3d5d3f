/*
 * Runs the session handshake of service 0 as a small state machine guarded by lock_. A poll writes
 * an InitRequest in the states below TS_INIT_SENT, and the matching InitResponse establishes the
 * session. Timeouts, errors, resets and connection changes move the state back below TS_INIT_SENT,
 * so that the next poll asks again. initCounter_ is the transaction id of the current request, and
 * raising it makes replies to earlier requests stale.
 */
#include "services/transport/TransportClient.h"

#include "proto/TransportService.pb.h"
#include "services/transport/NetService.h"
#include "services/transport/TransportIdentity.h"

namespace services {

namespace {

constexpr std::int32_t kInitRequest = 0;
constexpr std::int32_t kInitResponse = 1;
constexpr std::int32_t kSessionReset = 2;
constexpr std::int32_t kError = 400;

}  // namespace

TransportClient::TransportClient(TransportIdentity* identity) : NetServiceClient(0), identity_(identity) {}

TransportClient::~TransportClient() {
    // An exception leaving a destructor would end the program, so a failing detach is swallowed.
    try {
        detach();
    } catch (...) {
    }
}

bool TransportClient::hasSession() {
    os::MutexLock lock(lock_);
    // The id alone is not enough: after a reconnect it is still held while the state is back at
    // TS_NONE.
    return state_ == TS_ESTABLISHED && sessionId_ != 0;
}

std::int32_t TransportClient::sessionState() {
    os::MutexLock lock(lock_);
    return state_;
}

std::uint32_t TransportClient::sessionId() {
    os::MutexLock lock(lock_);
    return sessionId_;
}

// Called with lock_ held. Clearing the id makes the next InitRequest ask for a new session instead
// of naming the old one.
void TransportClient::dropSession() {
    state_ = TS_FAILED;
    sessionId_ = 0;
}

void TransportClient::poll(MessageBatch& batch) {
    os::MutexLock lock(lock_);
    if (state_ >= TS_INIT_SENT) return;
    state_ = TS_NONE;
    TransportClientInfo info;
    if (identity_ != nullptr) info = identity_->clientInfo();
    proto::transport::InitRequest request;
    proto::transport::ClientInfo* client = request.mutable_client_info();
    client->set_client_id(
        os::ByteBuffer(static_cast<std::uint32_t>(info.clientId.size()), info.clientId.data()));
    client->set_app_version(info.appVersion);
    client->set_platform_name(info.platformName);
    client->set_device_name(info.deviceName);
    client->set_os_name(info.osName);
    if (sessionId_ != 0) request.set_session_id(sessionId_);
    ++initCounter_;
    NetService::serializeMessage(batch, {kInitRequest, initCounter_, true}, request);
    // Set only after the request is in the batch: if building it throws, the state is still
    // TS_NONE and a later poll tries again.
    state_ = TS_INIT_SENT;
}

void TransportClient::handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) {
    adjustRetryDelay(RetryDelay::kReset);
    switch (descriptor.messageId) {
    case kInitResponse: {
        os::MutexLock lock(lock_);
        // A reply to an earlier request is dropped before its body is parsed, so it can neither
        // set nor drop the session.
        if (!descriptor.hasTransaction || descriptor.transactionId != initCounter_) return;
        proto::transport::InitResponse response;
        try {
            NetService::parseMessage(body, response);
        } catch (const ParseNetMessageException&) {
            dropSession();
            throw;
        }
        if (response.has_session_id()) {
            sessionId_ = response.session_id();
            state_ = TS_ESTABLISHED;
        }
        return;
    }
    case kSessionReset: {
        os::MutexLock lock(lock_);
        state_ = TS_RESET;
        sessionId_ = 0;
        return;
    }
    case kError: {
        proto::transport::Error error;
        NetService::parseMessage(body, error);
        bool requestFailed = false;
        // A common error takes precedence; the code field is looked at only without one.
        if (error.has_common_error()) {
            if (error.common_error() == 1) {
                requestFailed = true;
            } else if (error.common_error() == 3) {
                os::MutexLock lock(lock_);
                dropSession();
            }
        } else if (error.has_code()) {
            if (error.code() == 3) {
                os::MutexLock lock(lock_);
                dropSession();
            } else if (error.code() == 4) {
                requestFailed = true;
            }
        }
        if (!requestFailed) return;
        // With no service named there is no request to cancel, so the session itself is given up.
        if (!error.has_service_id()) {
            os::MutexLock lock(lock_);
            dropSession();
            return;
        }
        // Outside the client's lock: the transport takes its client lock,
        // which its thread holds while it takes this one.
        if (descriptor.hasTransaction && netService() != nullptr)
            netService()->cancelTransaction(static_cast<std::int32_t>(error.service_id()),
                                            descriptor.transactionId);
        return;
    }
    default:
        throw UnknownMessageIdException(0, descriptor.messageId);
    }
}

void TransportClient::handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) {
    os::MutexLock lock(lock_);
    if (transactionId != initCounter_) return;
    adjustRetryDelay(RetryDelay::kBackOff);
    // Makes a late reply stale: if request 5 fails, the counter becomes 6, a reply to 5 is
    // ignored, and the next poll sends 7.
    ++initCounter_;
    // A timeout keeps sessionId_, so the next InitRequest names the same session; other reasons
    // clear it.
    if (reason == 1) {
        state_ = TS_TIMED_OUT;
    } else {
        dropSession();
    }
}

void TransportClient::onConnectionStatus(std::int32_t code, const os::String&) {
    if (code == 3) return;
    os::MutexLock lock(lock_);
    state_ = TS_NONE;
    // A reply to a request from before the status change no longer matches.
    ++initCounter_;
}

}  // namespace services
