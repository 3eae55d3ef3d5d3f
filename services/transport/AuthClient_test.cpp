// The authentication client's flows on their own, fed replies as the
// transport would hand them over: the login request and its kinds, the
// login error table, the server's token, time-outs and connection status;
// the registration requests, their result codes and the connection
// failure's text; which replies the client lets through; the retry delay's
// back-off.
#include "services/transport/AuthClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Clock.h"
#include "proto/auth/Auth.pb.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/testing/TransportHarness.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace services {
namespace {

using testing::FakeAccountSession;
using testing::RecordingClient;

// Puts the process-wide state the flows touch (settings, counter, recorded message boxes) back to
// a known start for each test, and provides a session that holds a password login.
class AuthFlowTest : public ::testing::Test {
protected:
    AuthFlowTest() {
        app::testing::freshSettings();
        AuthenticationCounter::resetForTests();
        testing::shownBoxes().clear();
        // Message boxes go to a recorder, so the wrong-password error can be counted without a
        // user interface; the destructor takes the recorder out again.
        ui::setUnseenMessages(testing::recordBox);
        account.credentials = testing::passwordCredentials(u"anna", u"s3cret");
    }
    ~AuthFlowTest() override {
        ui::setUnseenMessages(nullptr);
        app::testing::dropSettings();
    }

    // The frames a poll of the flow writes.
    template <class Flow>
    std::vector<NetFrame> polled(Flow& flow) {
        // A new batch for each call, so the frames returned come from this one poll; an empty
        // result means that the flow had nothing to send.
        MessageBatch batch(8, nullptr);
        flow.poll(batch);
        std::vector<NetFrame> frames;
        for (const auto& bytes : batch.frames()) {
            os::CMemoryInputStream input(bytes->data(), bytes->size());
            frames.emplace_back();
            readNetFrame(input, frames.back());
        }
        return frames;
    }

    // Hands the reply straight to the flow. The flows do not look at the transaction id, as
    // AuthClient filters before them, so the current id here only completes the descriptor.
    template <class Flow>
    void reply(Flow& flow, std::int32_t messageId, const std::string& body) {
        os::CMemoryInputStream input(body.data(), static_cast<std::uint32_t>(body.size()));
        flow.handleMessage(input, {messageId, AuthenticationCounter::current(), true});
    }

    os::testing::FakeApplication application;
    // Declared before scopedClock, which is built from it and must be destroyed first.
    os::ManualTickSource clock{100000};
    os::ScopedTickSource scopedClock{clock};
    FakeAccountSession account;
    RecordingClient owner{8};
};

TEST_F(AuthFlowTest, TheLoginGoesOutOnceWithTheKindOnlyWhenTheServerKnowsIt) {
    struct Case {
        std::int32_t kind;
        std::optional<std::int32_t> loginType;
    };
    // Kind 4 is the last one that is sent and 5 the first that is left out; the request itself
    // goes out either way.
    const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, std::nullopt}, {9, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        account.credentials = testing::passwordCredentials(u"anna", u"s3cret", c.kind);
        LoginFlow flow(owner, account);
        // The fake session answers inside the constructor, so the flow is ready without a poll.
        EXPECT_EQ(flow.state(), LoginFlow::LS_CREDENTIALS_READY) << "asked at once";
        const std::vector<NetFrame> frames = polled(flow);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].messageId, 0);
        // The reply has to carry this same id to get past AuthClient.
        EXPECT_EQ(frames[0].transactionId, AuthenticationCounter::current());
        const auto request = testing::parsed<proto::auth::LoginRequest>(frames[0].body);
        EXPECT_EQ(request.has_login_type(), c.loginType.has_value());
        if (c.loginType) {
            EXPECT_EQ(request.login_type(), *c.loginType);
        }
        EXPECT_EQ(testing::utf8(request.login()), "anna");
        EXPECT_EQ(testing::utf8(request.password()), "s3cret");
        EXPECT_EQ(flow.state(), LoginFlow::LS_LOGIN_SENT);
        // The first poll moved the flow to LS_LOGIN_SENT, where poll() does nothing.
        EXPECT_TRUE(polled(flow).empty()) << "one request";
    }
}

// Each row is one LoginError with what must follow from it: the flow's state, the retry delay, the
// number of rejected credentials and message boxes, and the reason of a new request to the
// session, if there is one.
TEST_F(AuthFlowTest, LoginErrorsDecideTheStateTheRetryDelayAndTheCredentials) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> code;
        std::optional<std::int32_t> commonError;
        std::int32_t state;
        bool backsOff;
        std::size_t rejected;
        std::size_t boxes;
        std::optional<std::int32_t> askedWith;
    };
    // In the wrong-password row the state passes through failed, idle and waiting and ends at
    // ready, because the fake session answers the new request at once.
    const Case cases[] = {
        {"common error 1", std::nullopt, 1, LoginFlow::LS_IDLE, true, 0, 0, std::nullopt},
        {"common error 3", std::nullopt, 3, LoginFlow::LS_IDLE, true, 0, 0, std::nullopt},
        {"common error 4 is looked at before code 11", 11, 4, LoginFlow::LS_LOGIN_FAILED, false, 0, 0,
         std::nullopt},
        {"code 3", 3, std::nullopt, LoginFlow::LS_IDLE, true, 0, 0, std::nullopt},
        {"code 10 stays failed", 10, std::nullopt, LoginFlow::LS_LOGIN_FAILED, false, 0, 0, std::nullopt},
        {"code 1 stays failed", 1, std::nullopt, LoginFlow::LS_LOGIN_FAILED, false, 0, 0, std::nullopt},
        {"neither field", std::nullopt, std::nullopt, LoginFlow::LS_LOGIN_FAILED, false, 0, 0, std::nullopt},
        {"a wrong password: shown once, rejected, asked again", 11, std::nullopt,
         LoginFlow::LS_CREDENTIALS_READY, false, 1, 1, AccountSession::kPlainRequest},
        {"device not registered", 20, std::nullopt, LoginFlow::LS_CREDENTIALS_READY, false, 0, 0,
         AccountSession::kDeviceNotRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::shownBoxes().clear();
        account.rejected.clear();
        // The owner is shared by all rows, so the delay and the wait left by the row before have
        // to be cleared. A back-off during a running wait would not double the delay.
        owner.adjustRetryDelay(RetryDelay::kReset);
        owner.endRetryWait();
        LoginFlow flow(owner, account);
        ASSERT_EQ(polled(flow).size(), 1u);
        // Counted after the constructor's own request, so a difference below comes from the reply.
        const std::size_t asked = account.requestCount();

        proto::auth::LoginError error;
        if (c.code) error.set_code(static_cast<proto::auth::LoginErrorCode>(*c.code));
        if (c.commonError) error.set_common_error(static_cast<proto::CommonError>(*c.commonError));
        reply(flow, 2, testing::bodyOf(error));

        EXPECT_EQ(flow.state(), c.state);
        EXPECT_EQ(owner.isBackingOff(), c.backsOff);
        // The delay starts at 5000 ms, and one back-off doubles it to 10000.
        EXPECT_EQ(owner.retryDelay().delayMs(), c.backsOff ? 10000 : 5000);
        ASSERT_EQ(account.rejected.size(), c.rejected);
        if (c.rejected > 0) {
            EXPECT_EQ(testing::utf8(account.rejected[0].secret), "s3cret");
        }
        ASSERT_EQ(testing::shownBoxes().size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(testing::shownBoxes()[0], "Authentication failed: wrong login/password");
        }
        if (c.askedWith) {
            ASSERT_EQ(account.requestCount(), asked + 1);
            EXPECT_EQ(account.requests.back(), *c.askedWith);
        } else {
            // Holds for the idle rows too: they ask again at the next poll, not while the reply is
            // handled.
            EXPECT_EQ(account.requestCount(), asked);
        }
        if (c.state == LoginFlow::LS_LOGIN_FAILED) {
            // A failed login is not idle, so a poll does not ask for credentials either.
            EXPECT_TRUE(polled(flow).empty()) << "no retry of its own";
        }
    }
}

TEST_F(AuthFlowTest, AnAcceptedLoginKeepsTheServersToken) {
    settings::Settings& all = settings::Settings::instance();
    // The account id is optional in the response: without it the login still succeeds, but nothing
    // is stored.
    for (const bool withAccount : {true, false}) {
        SCOPED_TRACE(withAccount);
        account.secrets.clear();
        // Switched on first, so that the check below proves the reply switched it off.
        all.FriendsShowRegisterButton.set(true);
        // Starts from a doubled delay; otherwise the 5000 ms expected after the login would hold
        // even if the reply did not reset it.
        owner.adjustRetryDelay(RetryDelay::kBackOff);
        owner.endRetryWait();
        LoginFlow flow(owner, account);
        polled(flow);
        proto::auth::AuthResponse response;
        if (withAccount) response.set_account_id(u"tok-42");
        reply(flow, 1, testing::bodyOf(response));
        EXPECT_EQ(flow.state(), LoginFlow::LS_LOGGED_IN);
        EXPECT_FALSE(all.FriendsShowRegisterButton.get());
        EXPECT_EQ(owner.retryDelay().delayMs(), 5000);
        if (withAccount) {
            ASSERT_EQ(account.secrets.size(), 1u);
            EXPECT_EQ(account.secrets[0], std::make_pair(std::string("tok-42"), AccountCredentials::kToken));
        } else {
            EXPECT_TRUE(account.secrets.empty());
        }
    }
    LoginFlow flow(owner, account);
    // 5 is the id of a request, not a reply the login knows. The body is not read before the id is
    // refused, so an empty one will do.
    EXPECT_THROW(reply(flow, 5, ""), UnknownMessageIdException);
}

TEST_F(AuthFlowTest, TimeOutsFailuresAndTheConnectionStatusRestartTheLogin) {
    LoginFlow flow(owner, account);
    polled(flow);
    // The flow is called directly here, without AuthClient, so the higher counter checked below
    // comes from the flow's own reset().
    const std::int32_t sent = AuthenticationCounter::current();
    flow.handleTransactionFailure(1);
    EXPECT_EQ(testing::utf8(flow.errorText()), "Authentication timed out");
    const std::vector<os::testing::PostedMessage> posted = application.posted();
    ASSERT_FALSE(posted.empty());
    // The command by which the application learns of the time-out.
    EXPECT_EQ(posted.back().id, 49);
    EXPECT_EQ(posted.back().parameter, 1);
    EXPECT_GT(AuthenticationCounter::current(), sent) << "the request is stale";
    EXPECT_EQ(flow.state(), LoginFlow::LS_CREDENTIALS_READY) << "asked again";
    EXPECT_FALSE(owner.isBackingOff()) << "a time-out leaves the delay";

    // Sends the second login, for which the time-out has already obtained the credentials.
    polled(flow);
    flow.handleTransactionFailure(0);
    // Unlike the time-out, reason 0 does not ask the session at once: the flow stays idle until a
    // poll.
    EXPECT_EQ(flow.state(), LoginFlow::LS_IDLE);
    EXPECT_TRUE(owner.isBackingOff());

    flow.onConnectionStatus(2, os::String(u"Can't establish network connection."));
    EXPECT_EQ(flow.state(), LoginFlow::LS_CONNECTION_ERROR);
    EXPECT_EQ(testing::utf8(flow.errorText()), "Can't establish network connection.");
    // Code 1 means nothing to the login flow, so the error state has to survive it.
    flow.onConnectionStatus(1, os::String());
    EXPECT_EQ(flow.state(), LoginFlow::LS_CONNECTION_ERROR);
    flow.onConnectionStatus(3, os::String());
    EXPECT_EQ(flow.state(), LoginFlow::LS_CREDENTIALS_READY);

    // The user cancels the login dialog: the cloud service goes off.
    settings::Settings::instance().CloudServiceEnabled.set(true);
    // With no credentials to give, the fake session keeps the flow in its waiting list, and the
    // test can play the user who cancels.
    account.credentials.reset();
    flow.onConnectionStatus(3, os::String());
    ASSERT_EQ(account.waiting.size(), 1u);
    account.waiting[0]->cancelled();
    EXPECT_FALSE(settings::Settings::instance().CloudServiceEnabled.get());
}

// Keeps every result in order of arrival, so a test can check the number of calls as well as their
// codes and texts.
class RecordingResults final : public RegistrationResultListener {
public:
    void onRegistrationResult(std::int32_t code, const os::String& text) override {
        results.emplace_back(code, testing::utf8(text));
    }
    std::vector<std::pair<std::int32_t, std::string>> results;
};

// The kind matters for a device registration only; the request that creates an account has no
// field for it. The sex and the e-mail address go out with an account creation only.
RegistrationDetails details(bool createAccount, std::int32_t kind = 0) {
    RegistrationDetails d;
    d.credentials = testing::passwordCredentials(u"new", u"pw-123", kind);
    d.deviceName = os::String(u"car");
    d.deviceCode = os::String(u"code-1");
    d.deviceId = os::String(u"id-1");
    d.createAccount = createAccount;
    d.isMale = true;
    d.email = os::String(u"a@b.invalid");
    return d;
}

TEST_F(AuthFlowTest, RegistrationRequestsCarryTheDeviceAndTheAccount) {
    RecordingResults results;
    RegistrationFlow flow(owner);
    flow.prepare(details(false, 9), &results);
    std::vector<NetFrame> frames = polled(flow);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].messageId, 3);
    EXPECT_EQ(frames[0].transactionId, AuthenticationCounter::current());
    const auto registration = testing::parsed<proto::auth::DeviceRegistrationRequest>(frames[0].body);
    EXPECT_EQ(testing::utf8(registration.device().device_id()), "id-1");
    EXPECT_EQ(testing::utf8(registration.device().device_code()), "code-1");
    EXPECT_EQ(testing::utf8(registration.device().name()), "car");
    // The login inside a registration follows the same rule for kinds as a plain login.
    EXPECT_FALSE(registration.login_request().has_login_type()) << "kind 9 is not sent";
    EXPECT_EQ(testing::utf8(registration.login_request().password()), "pw-123");
    // The first poll wiped the body and left the flow in RS_SENT.
    EXPECT_TRUE(polled(flow).empty()) << "sent once";

    // The same flow is used again after sending: prepare() accepts any state but the connection
    // error.
    flow.prepare(details(true), &results);
    frames = polled(flow);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].messageId, 5);
    const auto creation = testing::parsed<proto::auth::CreateAccountRequest>(frames[0].body);
    EXPECT_EQ(testing::utf8(creation.login()), "new");
    EXPECT_EQ(testing::utf8(creation.password()), "pw-123");
    EXPECT_TRUE(creation.is_male());
    EXPECT_EQ(testing::utf8(creation.email()), "a@b.invalid");
    EXPECT_EQ(testing::utf8(creation.device().name()), "car");
}

// Feeds one reply per row and checks the code the listener gets, the final state and whether the
// retry delay grows.
TEST_F(AuthFlowTest, RegistrationRepliesBecomeTheScreensResultCodes) {
    struct Case {
        const char* what;
        std::int32_t messageId;
        std::optional<std::int32_t> code;
        std::optional<std::int32_t> commonError;
        std::int32_t result;
        bool backsOff;
    };
    // The rows with the same code under messages 4 and 6 show the two tables apart: code 10 gives
    // 10 for a registration but 52 for an account. Only common error 1 lengthens the delay.
    const Case cases[] = {
        {"confirmed", 1, std::nullopt, std::nullopt, 50, false},
        {"registration code 10", 4, 10, std::nullopt, 10, false},
        {"registration code 11", 4, 11, std::nullopt, 53, false},
        {"registration code 21", 4, 21, std::nullopt, 54, false},
        {"registration code 23", 4, 23, std::nullopt, 23, false},
        {"registration common error 1", 4, 11, 1, 59, true},
        {"registration common error 4", 4, std::nullopt, 4, 4, false},
        {"account code 10", 6, 10, std::nullopt, 52, false},
        {"account code 11", 6, 11, std::nullopt, 51, false},
        {"account code 12", 6, 12, std::nullopt, 51, false},
        {"account code 21", 6, 21, std::nullopt, 54, false},
        {"account code 30", 6, 30, std::nullopt, 56, false},
        {"account code 31", 6, 31, std::nullopt, 57, false},
        {"account code 3", 6, 3, std::nullopt, 3, false},
        {"account common error 1", 6, std::nullopt, 1, 59, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows with common error 1 leave the owner backing off, which would show up in the
        // next row.
        owner.adjustRetryDelay(RetryDelay::kReset);
        owner.endRetryWait();
        RecordingResults results;
        RegistrationFlow flow(owner);
        flow.prepare(details(c.messageId == 6), &results);
        polled(flow);
        // Stays empty for the confirmation, whose body the flow does not read.
        std::string body;
        if (c.messageId == 4) {
            proto::auth::DeviceRegistrationError error;
            if (c.code) error.set_code(static_cast<proto::auth::DeviceRegistrationErrorCode>(*c.code));
            if (c.commonError) error.set_common_error(static_cast<proto::CommonError>(*c.commonError));
            body = testing::bodyOf(error);
        } else if (c.messageId == 6) {
            proto::auth::CreateAccountError error;
            if (c.code) error.set_code(static_cast<proto::auth::CreateAccountErrorCode>(*c.code));
            if (c.commonError) error.set_common_error(static_cast<proto::CommonError>(*c.commonError));
            body = testing::bodyOf(error);
        }
        reply(flow, c.messageId, body);
        ASSERT_EQ(results.results.size(), 1u);
        EXPECT_EQ(results.results[0].first, c.result);
        EXPECT_EQ(flow.state(),
                  c.result == 50 ? RegistrationFlow::RS_SUCCEEDED : RegistrationFlow::RS_FAILED);
        EXPECT_EQ(owner.isBackingOff(), c.backsOff);
    }

    RecordingResults results;
    RegistrationFlow flow(owner);
    flow.prepare(details(false), &results);
    polled(flow);
    // An empty body is a valid message with no field set, so it parses and is then refused for
    // having neither a code nor a common error.
    EXPECT_THROW(reply(flow, 4, ""), ParseNetMessageException) << "an error with neither field";
    // The exception comes before the listener is called.
    EXPECT_TRUE(results.results.empty());
}

TEST_F(AuthFlowTest, RegistrationFailuresAndConnectionErrorsAreReported) {
    RecordingResults results;
    RegistrationFlow flow(owner);
    // A failed transaction (reason 0) gives 59 and a time-out (reason 1) gives 58. The second
    // round also shows that a flow in RS_FAILED can be prepared again.
    for (const auto& [reason, result] : {std::make_pair(0, 59), std::make_pair(1, 58)}) {
        results.results.clear();
        flow.prepare(details(false), &results);
        polled(flow);
        flow.handleTransactionFailure(reason);
        EXPECT_EQ(flow.state(), RegistrationFlow::RS_FAILED);
        EXPECT_TRUE(results.results.empty()) << "handed to the application thread";
        // Runs the posted event; until then only the flow's state has changed.
        application.deliver();
        ASSERT_EQ(results.results.size(), 1u);
        EXPECT_EQ(results.results[0].first, result);
    }

    // Prepared when the connection fails, and prepared after it failed.
    results.results.clear();
    flow.prepare(details(false), &results);
    // The request was prepared but not sent, so the listener gets 55 during this call, without an
    // event to deliver.
    flow.onConnectionStatus(2, os::String(u"Connection failed: 5"));
    // Reports nothing, as no request is prepared any more, but replaces the text with an empty
    // one. The next prepare() therefore falls back to "No server connection".
    flow.onConnectionStatus(2, os::String());
    flow.prepare(details(false), &results);
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {55, "Registration failed: Connection failed: 5"}, {55, "Registration failed: No server connection"}};
    EXPECT_EQ(results.results, expected);
    // The connection error kept prepare() from building a request, so there is nothing to send.
    EXPECT_TRUE(polled(flow).empty());

    const std::int32_t before = AuthenticationCounter::current();
    flow.stop();
    EXPECT_EQ(flow.state(), RegistrationFlow::RS_IDLE);
    // A reply to a request sent before stop() would now carry an old id.
    EXPECT_GT(AuthenticationCounter::current(), before);
}

TEST_F(AuthFlowTest, TheClientPassesOnlyTheCurrentRequestsRepliesToTheActiveFlow) {
    AuthClient client(account);
    // Restarts the login and is remembered as the last status, which the registration flow gets
    // when it is activated below.
    client.onConnectionStatus(3, os::String());
    MessageBatch batch(8, nullptr);
    client.poll(batch);
    ASSERT_EQ(batch.frames().size(), 1u);
    const std::int32_t sent = AuthenticationCounter::current();

    proto::auth::AuthResponse response;
    const std::string body = testing::bodyOf(response);
    // Two ways to be stale: the id before the current one, and the right id in a message without a
    // transaction. Both are dropped silently, not answered with an exception.
    for (const MessageDescriptor& stale :
         {MessageDescriptor{1, sent - 1, true}, MessageDescriptor{1, sent, false}}) {
        // A stream of its own for each message, since reading one moves its position.
        os::CMemoryInputStream input(body.data(), static_cast<std::uint32_t>(body.size()));
        client.receive(input, stale);
    }
    EXPECT_FALSE(client.isLoggedIn());
    os::CMemoryInputStream input(body.data(), static_cast<std::uint32_t>(body.size()));
    client.receive(input, {1, sent, true});
    EXPECT_TRUE(client.isLoggedIn());
    os::String text;
    EXPECT_FALSE(client.errorText(text)) << "logged in";

    // While a registration runs the login hears nothing; back at the login
    // it gets the last status again.
    RecordingResults results;
    // Activating the registration repeats status 3 to it, which that flow ignores, so the request
    // stays prepared.
    client.startRegistration(details(false), &results);
    EXPECT_TRUE(client.registrationActive());
    // Goes to the registration alone: its unsent request fails with 55, while the login keeps the
    // state it had.
    client.onConnectionStatus(2, os::String(u"down"));
    ASSERT_EQ(results.results.size(), 1u);
    EXPECT_EQ(results.results[0], std::make_pair(55, std::string("Registration failed: down")));
    EXPECT_EQ(client.loginFlow().state(), LoginFlow::LS_LOGGED_IN);
    // Status 2 and its text were stored by the client, and the login gets them now. This ends the
    // logged-in state, so errorText() has something to give.
    client.switchToLogin();
    EXPECT_EQ(client.loginFlow().state(), LoginFlow::LS_CONNECTION_ERROR);
    ASSERT_TRUE(client.errorText(text));
    EXPECT_EQ(testing::utf8(text), "down");
}

TEST(RetryDelayTest, BackingOffDoublesUpToTwoHoursAndOnlyOncePerWait) {
    os::ManualTickSource clock{1000};
    os::ScopedTickSource scoped(clock);
    RetryDelay delay;
    std::vector<std::int32_t> waits;
    // From 5000 ms the tenth wait is 5120000; the eleventh would be 10240000 and is cut to
    // 7200000, two hours. The further rounds show that it stays there.
    for (int i = 0; i < 14; ++i) {
        delay.adjust(RetryDelay::kBackOff);
        delay.adjust(RetryDelay::kBackOff);  // while waiting: no doubling
        waits.push_back(delay.delayMs());
        // Stops one millisecond short to pin the end exactly: still waiting at the delay minus 1,
        // over at the delay.
        clock.advance(static_cast<std::uint32_t>(delay.delayMs()) - 1);
        EXPECT_TRUE(delay.isWaiting());
        clock.advance(1);
        EXPECT_FALSE(delay.isWaiting());
    }
    const std::vector<std::int32_t> expected = {10000,   20000,   40000,   80000,   160000,
                                                320000,  640000,  1280000, 2560000, 5120000,
                                                7200000, 7200000, 7200000, 7200000};
    EXPECT_EQ(waits, expected);
    // One reset is enough to come down from the upper limit.
    delay.adjust(RetryDelay::kReset);
    EXPECT_EQ(delay.delayMs(), 5000);
    delay.adjust(RetryDelay::kWait);
    EXPECT_TRUE(delay.isWaiting());
    // Ends the wait without moving the clock, which the tests above rely on between their rows.
    delay.endWait();
    EXPECT_FALSE(delay.isWaiting());
}

}  // namespace
}  // namespace services
