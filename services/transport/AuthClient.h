// The authentication client (service 8): logs the user in with the account
// session's credentials, and, for the registration screen, registers this
// device in an account or creates a new one.  One of its two flows is
// active at a time; it forwards only replies and failures of the request
// the process-wide authentication counter names.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "services/account/AccountSession.h"
#include "services/notify/AsyncNotifier.h"
#include "services/transport/NetServiceClient.h"

namespace services {

class AuthClient;
class NetService;

// The transaction ids of the login and registration requests of the whole
// process: raising it makes every outstanding authentication request stale.
class AuthenticationCounter {
public:
    static std::int32_t current();
    // Raises the counter and returns the new value.
    static std::int32_t next();
    static void raise() { next(); }
    // Tests start from 0.
    static void resetForTests();
};

// The registration screen's side: the outcome, on the application thread.
class RegistrationResultListener {
public:
    virtual ~RegistrationResultListener() = default;
    virtual void onRegistrationResult(std::int32_t code, const os::String& text) = 0;
};

// What the registration screen gives.
struct RegistrationDetails {
    AccountCredentials credentials;
    os::String deviceName;
    os::String deviceCode;
    os::String deviceId;
    bool createAccount = false;
    bool isMale = false;
    os::String email;
};

// Polled on the transport's thread, handled on the application thread.
class AuthFlow {
public:
    virtual ~AuthFlow() = default;
    virtual void poll(MessageBatch& batch) = 0;
    virtual void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) = 0;
    virtual void handleTransactionFailure(std::int32_t reason) = 0;
    virtual void onConnectionStatus(std::int32_t code, const os::String& text) = 0;
};

class LoginFlow final : public AuthFlow, private AccountSessionClient {
public:
    enum State : std::int32_t {
        LS_IDLE = 0,
        LS_WAITING_CREDENTIALS = 1,
        LS_CREDENTIALS_READY = 2,
        LS_LOGIN_SENT = 3,
        LS_LOGGED_IN = 4,
        LS_LOGIN_FAILED = 5,
        LS_CONNECTION_ERROR = 6,
    };

    // Asks the session for credentials at once.
    LoginFlow(NetServiceClient& owner, AccountSession& session);
    ~LoginFlow() override;

    void poll(MessageBatch& batch) override;
    void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) override;
    void handleTransactionFailure(std::int32_t reason) override;
    void onConnectionStatus(std::int32_t code, const os::String& text) override;

    // From the start: the pending request becomes stale, credentials are
    // asked for again.
    void reset();
    std::int32_t state();
    os::String errorText();

private:
    void login(const AccountCredentials& credentials) override;
    void cancelled() override;
    void requestCredentials(std::int32_t reason);
    // The result: 1 and 3 call for a longer retry delay.
    std::int32_t handleLoginError(os::InputStream& body);

    NetServiceClient& owner_;
    AccountSession& session_;
    std::int32_t state_ = LS_IDLE;
    AccountCredentials credentials_;
    os::String errorText_;
    os::Mutex lock_;
};

class RegistrationFlow final : public AuthFlow {
public:
    enum State : std::int32_t {
        RS_IDLE = 0,
        RS_PREPARED = 1,
        RS_SENT = 2,
        RS_SUCCEEDED = 3,
        RS_FAILED = 4,
        RS_CONNECTION_ERROR = 5,
    };

    explicit RegistrationFlow(NetServiceClient& owner);
    ~RegistrationFlow() override;

    // Application thread: builds the request body (sent at the next poll);
    // the listener is not owned.  SerializeNetMessageException when it does
    // not serialise.
    void prepare(const RegistrationDetails& details, RegistrationResultListener* listener);
    void stop();

    void poll(MessageBatch& batch) override;
    void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) override;
    void handleTransactionFailure(std::int32_t reason) override;
    void onConnectionStatus(std::int32_t code, const os::String& text) override;

    std::int32_t state();
    // The code the listener gets for an error code: unchanged but 21, which
    // becomes 54.
    static std::int32_t mapResult(std::int32_t code) { return code == 21 ? 54 : code; }

private:
    class FailureEvent;
    void deliverFailure(std::int32_t reason);
    void report(std::int32_t code, const os::String& text);
    os::String connectionFailureText();

    NetServiceClient& owner_;
    AsyncNotifier events_;
    std::int32_t state_ = RS_IDLE;
    std::int32_t messageId_ = 0;
    os::ByteBuffer body_;
    RegistrationResultListener* listener_ = nullptr;
    os::String errorText_;
    os::Mutex lock_;
};

class AuthClient final : public NetServiceClient {
public:
    explicit AuthClient(AccountSession& session);
    ~AuthClient() override;

    bool isLoggedIn();
    // False when logged in or when there is no error text.
    bool errorText(os::String& text);
    void startRegistration(const RegistrationDetails& details, RegistrationResultListener* listener);
    void switchToLogin();
    // The login from the start, and no registration.
    void restart();

    void poll(MessageBatch& batch) override;
    void onConnectionStatus(std::int32_t code, const os::String& text) override;

    LoginFlow& loginFlow() { return login_; }
    RegistrationFlow& registrationFlow() { return registration_; }
    bool registrationActive();

protected:
    void handleMessage(os::InputStream& body, const MessageDescriptor& descriptor) override;
    void handleTransactionFailure(std::int32_t transactionId, std::int32_t reason) override;

private:
    AuthFlow* activeFlow();
    // Makes the flow the active one: outstanding requests become stale and
    // the flow is told the last status.
    void activate(AuthFlow& flow);

    LoginFlow login_;
    RegistrationFlow registration_;
    AuthFlow* active_;
    std::int32_t statusCode_ = 0;
    os::String statusText_;
    os::Mutex lock_;
};

// The registration screen's handle: holds the authentication client while
// it lives.
class RegistrationRequest {
public:
    explicit RegistrationRequest(NetService& service);
    // Releases the authentication client.
    ~RegistrationRequest();
    RegistrationRequest(const RegistrationRequest&) = delete;
    RegistrationRequest& operator=(const RegistrationRequest&) = delete;

    // Starts a registration; the outcome goes to the listener.
    void invoke(const RegistrationDetails& details, RegistrationResultListener* listener);

private:
    NetService& service_;
    AuthClient* client_;
};

}  // namespace services
