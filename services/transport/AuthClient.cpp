/*
 * Turns authentication replies, failures and connection changes into state changes of two flows,
 * and writes their requests into the transport's batches. AuthClient passes each event to the flow
 * in active_; the login flow goes from waiting for credentials to ready, sent and logged in, while
 * the registration flow prepares a body, sends it and gives its listener a result code. Both draw
 * request ids from one process-wide counter, and AuthClient drops replies and failures whose id is
 * not the current one. Each flow guards its fields with its own lock and lets go of it before
 * calling the session or the listener, as either may call back.
 */
#include "services/transport/AuthClient.h"

#include <utility>

#include "base/streams/ProtobufStreams.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "proto/auth/Auth.pb.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetFrame.h"
#include "services/transport/NetService.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace services {

namespace {

constexpr std::int32_t kAuthService = 8;
constexpr std::int32_t kLoginRequest = 0;
// Answers a login as well as a registration, so the id alone does not tell which of the two was
// accepted; the active flow decides.
constexpr std::int32_t kAccepted = 1;
constexpr std::int32_t kLoginError = 2;
constexpr std::int32_t kDeviceRegistrationRequest = 3;
constexpr std::int32_t kDeviceRegistrationError = 4;
constexpr std::int32_t kCreateAccountRequest = 5;
constexpr std::int32_t kCreateAccountError = 6;
// The application command that tells of an authentication time-out.
constexpr std::int32_t kAuthenticationTimedOutCommand = 49;

// Built at first use, so a call made while other static objects are still being constructed finds
// a working mutex.
os::Mutex& counterLock() {
    static os::Mutex lock;
    return lock;
}
std::int32_t counterValue = 0;

// Kinds outside 0 to 4 are not the server's to know: the field stays out.
void setLoginType(proto::auth::LoginRequest& request, std::int32_t kind) {
    if (kind >= 0 && kind <= 4) request.set_login_type(static_cast<proto::auth::LoginType>(kind));
}

}  // namespace

std::int32_t AuthenticationCounter::current() {
    os::MutexLock lock(counterLock());
    return counterValue;
}

// Raising and reading happen under one lock, so two threads cannot draw the same id. With the
// counter at 7 a poll gets 8, and a reply that still carries 7 is then dropped by AuthClient.
std::int32_t AuthenticationCounter::next() {
    os::MutexLock lock(counterLock());
    return ++counterValue;
}

void AuthenticationCounter::resetForTests() {
    os::MutexLock lock(counterLock());
    counterValue = 0;
}

// --- LoginFlow -------------------------------------------------------------

LoginFlow::LoginFlow(NetServiceClient& owner, AccountSession& session) : owner_(owner), session_(session) {
    // The session may answer through login() before this constructor returns. That works because
    // the flow's members, the lock included, are initialised by now, and login() touches nothing
    // of the owner, which is itself still under construction.
    requestCredentials(AccountSession::kPlainRequest);
}

// The session was given this flow's address with each request for credentials, so it has to be
// withdrawn before the flow goes.
LoginFlow::~LoginFlow() { session_.removeClient(this); }

std::int32_t LoginFlow::state() {
    os::MutexLock lock(lock_);
    return state_;
}

os::String LoginFlow::errorText() {
    os::MutexLock lock(lock_);
    return errorText_;
}

void LoginFlow::requestCredentials(std::int32_t reason) {
    {
        os::MutexLock lock(lock_);
        // Set before the session is asked, because it may call login() at once and login() takes
        // credentials in this state only. Set afterwards, it would overwrite LS_CREDENTIALS_READY
        // and the login would not be sent.
        state_ = LS_WAITING_CREDENTIALS;
    }
    // Not under the flow's lock: the session calls back under its own.
    session_.requestCredentials(this, reason);
}

void LoginFlow::login(const AccountCredentials& credentials) {
    os::MutexLock lock(lock_);
    // Credentials that come late are dropped, for example when the connection failed while the
    // user was still typing; the next reset() asks for them again.
    if (state_ != LS_WAITING_CREDENTIALS) return;
    credentials_ = credentials;
    state_ = LS_CREDENTIALS_READY;
}

// The state stays LS_WAITING_CREDENTIALS, so poll() neither sends nor asks again on its own.
void LoginFlow::cancelled() { settings::Settings::instance().CloudServiceEnabled.set(false); }

void LoginFlow::poll(MessageBatch& batch) {
    // Asking is put off until the lock is released, since requestCredentials() takes it too.
    // Credentials that the session gives at once go out with the next poll, not this one.
    bool ask = false;
    {
        os::MutexLock lock(lock_);
        if (state_ == LS_IDLE) {
            ask = true;
        } else if (state_ == LS_CREDENTIALS_READY) {
            proto::auth::LoginRequest request;
            setLoginType(request, credentials_.kind);
            request.set_login(credentials_.login);
            request.set_password(credentials_.secret);
            const std::int32_t id = AuthenticationCounter::next();
            NetService::serializeMessage(batch, {kLoginRequest, id, true}, request);
            // Reached only when the request was serialised; after an exception the credentials are
            // still ready for another poll.
            state_ = LS_LOGIN_SENT;
        }
    }
    if (ask) requestCredentials(AccountSession::kPlainRequest);
}

void LoginFlow::handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) {
    switch (descriptor.messageId) {
    case kAccepted: {
        proto::auth::AuthResponse response;
        NetService::parseMessage(body, response);
        // The account's text is the server's token for this login.
        if (response.has_account_id())
            session_.storeSecret(response.account_id(), AccountCredentials::kToken);
        settings::Settings::instance().FriendsShowRegisterButton.set(false);
        {
            os::MutexLock lock(lock_);
            state_ = LS_LOGGED_IN;
        }
        owner_.adjustRetryDelay(RetryDelay::kReset);
        return;
    }
    case kLoginError: {
        const std::int32_t result = handleLoginError(body);
        // Results 1 and 3 lengthen the wait before the next attempt; the other errors put the
        // delay back to its start.
        owner_.adjustRetryDelay(result == 1 || result == 3 ? RetryDelay::kBackOff : RetryDelay::kReset);
        return;
    }
    default:
        throw UnknownMessageIdException(kAuthService, descriptor.messageId);
    }
}

std::int32_t LoginFlow::handleLoginError(os::InputStream& body) {
    proto::auth::LoginError error;
    {
        os::MutexLock lock(lock_);
        // Failed is the default that the branches below change. It is set before parsing, so a
        // body that does not parse leaves the flow failed too, and poll() does nothing in that
        // state.
        state_ = LS_LOGIN_FAILED;
    }
    NetService::parseMessage(body, error);
    // A common error outranks the code: with common error 4 and code 11 the function returns 0
    // here, and the credentials are not rejected.
    if (error.has_common_error()) {
        const std::int32_t common = error.common_error();
        if (common != 1 && common != 3) return 0;
        os::MutexLock lock(lock_);
        // Idle makes the next poll ask the session again, whereas LS_LOGIN_FAILED would wait for a
        // reset.
        state_ = LS_IDLE;
        return common;
    }
    if (!error.has_code()) return 0;
    switch (error.code()) {
    case 3: {
        os::MutexLock lock(lock_);
        state_ = LS_IDLE;
        return 3;
    }
    case 11: {
        AccountCredentials rejected;
        {
            os::MutexLock lock(lock_);
            // Copied so that the session can be called without the flow's lock.
            rejected = credentials_;
        }
        // Comes before reset(), which asks the session for credentials again: by then it must know
        // that these were refused.
        session_.rejectCredentials(rejected);
        ui::showFriendsError(os::tr(u"Authentication failed: wrong login/password"), false);
        reset();
        return 0;
    }
    case 20:
        requestCredentials(AccountSession::kDeviceNotRegistered);
        return 0;
    default:
        return 0;
    }
}

// Reason 0 goes idle with a longer delay, and the next poll asks for credentials. Reason 1, the
// time-out, starts over at once and leaves the delay as it is. Other reasons change nothing.
void LoginFlow::handleTransactionFailure(std::int32_t reason) {
    if (reason == 0) {
        owner_.adjustRetryDelay(RetryDelay::kBackOff);
        os::MutexLock lock(lock_);
        state_ = LS_IDLE;
        return;
    }
    if (reason != 1) return;
    {
        os::MutexLock lock(lock_);
        // reset() does not clear this text, so AuthClient::errorText() can give it until a login
        // succeeds or another text replaces it.
        errorText_ = os::tr(u"Authentication timed out");
    }
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(kAuthenticationTimedOutCommand, 1);
    reset();
}

// Code 2 stops the login until something restarts it; code 3 starts it over, even when the user
// was already logged in. Other codes are ignored.
void LoginFlow::onConnectionStatus(std::int32_t code, const os::String& text) {
    if (code == 2) {
        os::MutexLock lock(lock_);
        errorText_ = text;
        state_ = LS_CONNECTION_ERROR;
    } else if (code == 3) {
        reset();
    }
}

void LoginFlow::reset() {
    {
        os::MutexLock lock(lock_);
        state_ = LS_IDLE;
    }
    // Raised before the credentials are asked for: the session may answer at once and the
    // transport's thread send the new login, whose id a later raise would make stale.
    AuthenticationCounter::raise();
    requestCredentials(AccountSession::kPlainRequest);
}

// --- RegistrationFlow ------------------------------------------------------

// A failed request, handed to the application thread through the flow's own
// channel.
class RegistrationFlow::FailureEvent final : public ListenerEvent<RegistrationFlow> {
public:
    explicit FailureEvent(std::int32_t reason) : reason_(reason) {}

protected:
    void deliver(RegistrationFlow& flow) override { flow.deliverFailure(reason_); }

private:
    std::int32_t reason_;
};

RegistrationFlow::RegistrationFlow(NetServiceClient& owner) : owner_(owner) { events_.addListener(this); }

RegistrationFlow::~RegistrationFlow() {
    events_.removeListener(this);
    // A request that was prepared but not sent still holds the password.
    wipe(body_);
}

std::int32_t RegistrationFlow::state() {
    os::MutexLock lock(lock_);
    return state_;
}

// Reads errorText_ without locking, so the caller must hold lock_. With the text "down" it gives
// "Registration failed: down".
os::String RegistrationFlow::connectionFailureText() {
    const os::String reason = errorText_.isEmpty() ? os::tr(u"No server connection") : errorText_;
    return os::String::format(os::tr(u"Registration failed: %ls").c_str(), reason);
}

// The listener is called outside the lock, so it may call prepare() or stop() from its callback.
// After stop() the pointer is null and the result is dropped.
void RegistrationFlow::report(std::int32_t code, const os::String& text) {
    RegistrationResultListener* listener;
    {
        os::MutexLock lock(lock_);
        listener = listener_;
    }
    if (listener != nullptr) listener->onRegistrationResult(code, text);
}

void RegistrationFlow::prepare(const RegistrationDetails& details, RegistrationResultListener* listener) {
    os::String failure;
    {
        os::MutexLock lock(lock_);
        listener_ = listener;
        // Without a connection no body is built: the listener gets 55 before prepare() returns,
        // and the state stays as it is.
        if (state_ == RS_CONNECTION_ERROR) {
            failure = connectionFailureText();
        } else {
            proto::auth::Device device;
            device.set_device_id(details.deviceId);
            device.set_device_code(details.deviceCode);
            device.set_name(details.deviceName);
            os::ByteBuffer body;
            bool serialised;
            if (details.createAccount) {
                proto::auth::CreateAccountRequest request;
                *request.mutable_device() = device;
                request.set_login(details.credentials.login);
                request.set_password(details.credentials.secret);
                request.set_is_male(details.isMale);
                request.set_email(details.email);
                serialised = os::protobuf::serializeToBuffer(request, body);
                messageId_ = kCreateAccountRequest;
            } else {
                proto::auth::DeviceRegistrationRequest request;
                *request.mutable_device() = device;
                proto::auth::LoginRequest* login = request.mutable_login_request();
                setLoginType(*login, details.credentials.kind);
                login->set_login(details.credentials.login);
                login->set_password(details.credentials.secret);
                serialised = os::protobuf::serializeToBuffer(request, body);
                messageId_ = kDeviceRegistrationRequest;
            }
            if (!serialised) {
                // The buffer may already hold part of the password, so it is wiped before the
                // exception frees it.
                wipe(body);
                throw SerializeNetMessageException();
            }
            // A second prepare() before the poll replaces the first request, whose password must
            // not stay behind in memory.
            wipe(body_);
            body_ = std::move(body);
            state_ = RS_PREPARED;
            return;
        }
    }
    report(55, failure);
}

void RegistrationFlow::poll(MessageBatch& batch) {
    os::MutexLock lock(lock_);
    if (state_ != RS_PREPARED) return;
    state_ = RS_SENT;
    // Drawn at sending time and not in prepare(), so a raise between the two does not make the
    // request stale.
    const std::int32_t id = AuthenticationCounter::next();
    batch.sendRequest({messageId_, id, true}, body_, NetService::kRequestTimeoutSeconds);
    // The body holds the password: it goes once and is gone.
    wipe(body_);
    body_.release();
}

void RegistrationFlow::handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) {
    std::int32_t result = 0;
    switch (descriptor.messageId) {
    case kAccepted: {
        // The inner block ends the lock before report(), which takes it again.
        os::MutexLock lock(lock_);
        state_ = RS_SUCCEEDED;
    }
        report(50, os::String());
        owner_.adjustRetryDelay(RetryDelay::kReset);
        return;
    case kDeviceRegistrationError:
    case kCreateAccountError: {
        bool hasCode;
        bool hasCommon;
        std::int32_t code;
        std::int32_t common;
        // The two errors are separate message types with the same two fields, so their values are
        // copied out and handled together below.
        if (descriptor.messageId == kDeviceRegistrationError) {
            proto::auth::DeviceRegistrationError error;
            NetService::parseMessage(body, error);
            hasCode = error.has_code();
            hasCommon = error.has_common_error();
            code = error.code();
            common = error.common_error();
        } else {
            proto::auth::CreateAccountError error;
            NetService::parseMessage(body, error);
            hasCode = error.has_code();
            hasCommon = error.has_common_error();
            code = error.code();
            common = error.common_error();
        }
        // Thrown before the state changes: the flow stays RS_SENT and the listener hears nothing.
        if (!hasCode && !hasCommon) throw ParseNetMessageException();
        {
            os::MutexLock lock(lock_);
            state_ = RS_FAILED;
        }
        std::int32_t adjustment = RetryDelay::kReset;
        // As in the login, the common error wins over the code: common error 1 with code 11 gives
        // 59, not 53.
        if (hasCommon) {
            if (common == 1) {
                result = 59;
                adjustment = RetryDelay::kBackOff;
            } else {
                result = mapResult(common);
            }
        } else if (descriptor.messageId == kDeviceRegistrationError) {
            // Code 11 becomes 53 and 21 becomes 54; others, such as 10 or 23, pass unchanged.
            result = code == 10 ? 10 : code == 11 ? 53 : mapResult(code);
        } else {
            // The same numbers mean other results here than for a device registration: 10 gives 52
            // instead of 10, and 11 gives 51 instead of 53.
            switch (code) {
            case 10:
                result = 52;
                break;
            case 11:
            case 12:
                result = 51;
                break;
            case 30:
                result = 56;
                break;
            case 31:
                result = 57;
                break;
            default:
                result = mapResult(code);
                break;
            }
        }
        report(result, os::String());
        owner_.adjustRetryDelay(adjustment);
        return;
    }
    default:
        throw UnknownMessageIdException(kAuthService, descriptor.messageId);
    }
}

void RegistrationFlow::handleTransactionFailure(std::int32_t reason) {
    {
        os::MutexLock lock(lock_);
        state_ = RS_FAILED;
    }
    // The state changes at once, but the listener must be called on the application thread, so the
    // result travels as an event.
    events_.post(new FailureEvent(reason));
}

// Reason 0 becomes 59 and reason 1 becomes 58; the listener is not told of other reasons.
void RegistrationFlow::deliverFailure(std::int32_t reason) {
    if (reason == 0)
        report(59, os::String());
    else if (reason == 1)
        report(58, os::String());
}

void RegistrationFlow::onConnectionStatus(std::int32_t code, const os::String& text) {
    if (code != 2) return;
    os::String failure;
    {
        os::MutexLock lock(lock_);
        // Read before the state is overwritten. Only a request still waiting to be sent is
        // reported here, so a second status 2 does not report the same failure twice.
        const bool wasPrepared = state_ == RS_PREPARED;
        errorText_ = text;
        state_ = RS_CONNECTION_ERROR;
        if (!wasPrepared) return;
        failure = connectionFailureText();
    }
    report(55, failure);
}

// Clearing the listener silences results still on their way, and raising the counter makes
// AuthClient drop a late reply. The counter's lock is taken inside this one, which is harmless as
// nothing is locked while it is held.
void RegistrationFlow::stop() {
    os::MutexLock lock(lock_);
    state_ = RS_IDLE;
    AuthenticationCounter::raise();
    listener_ = nullptr;
    wipe(body_);
    body_.release();
}

// --- AuthClient ------------------------------------------------------------

AuthClient::AuthClient(AccountSession& session)
    : NetServiceClient(kAuthService), login_(*this, session), registration_(*this), active_(&login_) {}

AuthClient::~AuthClient() {
    try {
        // Done here because both flows still exist; they are destroyed after this body. An
        // exception leaving a destructor would end the process, so it is swallowed.
        detach();
    } catch (...) {
    }
}

// The lock covers the pointer only. Both flows live as long as the client, so callers can use the
// result unlocked.
AuthFlow* AuthClient::activeFlow() {
    os::MutexLock lock(lock_);
    return active_;
}

bool AuthClient::registrationActive() { return activeFlow() == &registration_; }

bool AuthClient::isLoggedIn() { return login_.state() == LoginFlow::LS_LOGGED_IN; }

bool AuthClient::errorText(os::String& text) {
    if (isLoggedIn()) return false;
    const os::String error = login_.errorText();
    if (error.isEmpty()) return false;
    text = error;
    return true;
}

void AuthClient::poll(MessageBatch& batch) { activeFlow()->poll(batch); }

void AuthClient::onConnectionStatus(std::int32_t code, const os::String& text) {
    {
        os::MutexLock lock(lock_);
        // Kept for activate(), which repeats the last status to a flow that was not active when it
        // came.
        statusCode_ = code;
        statusText_ = text;
    }
    activeFlow()->onConnectionStatus(code, text);
}

void AuthClient::handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) {
    if (!descriptor.hasTransaction || descriptor.transactionId != AuthenticationCounter::current()) return;
    activeFlow()->handleMessage(body, descriptor);
}

void AuthClient::handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) {
    if (transactionId != AuthenticationCounter::current()) return;
    // Raised before the flow hears of the failure, so a reply that still arrives for this request
    // is dropped.
    AuthenticationCounter::raise();
    activeFlow()->handleTransactionFailure(reason);
}

void AuthClient::activate(AuthFlow& flow) {
    // Comes before the switch: an acceptance of the old flow's request has the same message id in
    // both flows, and the new one would take it as its own.
    AuthenticationCounter::raise();
    std::int32_t code;
    os::String text;
    {
        os::MutexLock lock(lock_);
        active_ = &flow;
        code = statusCode_;
        text = statusText_;
    }
    // The flow that takes over hears the last status, outside the lock.
    flow.onConnectionStatus(code, text);
}

// The login hears the last status again: 3 starts it over, 2 puts it in error, and after another
// code it stays as it was, logged in for instance.
void AuthClient::switchToLogin() {
    activate(login_);
    registration_.stop();
}

void AuthClient::startRegistration(const RegistrationDetails& details, RegistrationResultListener* listener) {
    // Activating first gives the flow the last status, so after a failed connection prepare()
    // reports 55 instead of building a request that cannot go out.
    activate(registration_);
    registration_.prepare(details, listener);
}

void AuthClient::restart() {
    login_.reset();
    registration_.stop();
}

// --- RegistrationRequest ---------------------------------------------------

RegistrationRequest::RegistrationRequest(NetService& service)
    : service_(service), client_(service.acquireAuthClient()) {}

RegistrationRequest::~RegistrationRequest() {
    try {
        service_.releaseAuthClient();
    } catch (...) {
    }
}

void RegistrationRequest::invoke(const RegistrationDetails& details, RegistrationResultListener* listener) {
    if (client_ != nullptr) {
        client_->startRegistration(details, listener);
    } else if (listener != nullptr) {
        // Without an account session there is no authentication client.
        listener->onRegistrationResult(55, os::String::format(os::tr(u"Registration failed: %ls").c_str(),
                                                              os::tr(u"No server connection")));
    }
}

}  // namespace services
