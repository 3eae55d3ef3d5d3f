// The friends service against the friends peer over an in-memory talk
// connection, on a UTC clock and timers that move only when told.  The
// test thread is the application thread: it delivers the state events, the
// settings changes and the main queue's items.
#include "services/friends/service/FriendsService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/servertalk/ClientIdentity.h"
#include "app/sound/SoundItems.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "app/testing/SoundFakes.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "net/testing/MemoryConnection.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/protocol/PositionSharingStream.h"
#include "services/friends/service/DevicePlaceNames.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsManagerSet.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/MessageChannels.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/PlaceNamesSeam.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"
#include "services/friends/testing/FriendsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services {
namespace {

namespace t = services::testing;

// Upper bound for every wait on the other threads: pumpUntil returns as soon as its condition
// holds, so the ten seconds are spent only by a wait that fails. The gate in the managers test
// uses the same bound, so a blocked talk thread comes free again by itself.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr std::uint8_t kLogin = 0;
constexpr std::uint8_t kLogout = 20;
constexpr std::uint8_t kRemoveFriend = 36;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// A real talk connection with fixed answers for what a program must supply about itself, so the
// service runs against the actual transport code and only the bytes below it come from memory. It
// also makes the list of listeners readable, from which the tests see whether the service is
// attached.
class TestTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    // Stops the connection while the overrides below still exist. Once this destructor has ended,
    // a virtual call on the object would no longer reach them, so leaving the stop to the base
    // class would be too late.
    ~TestTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override { TalkString::write8(writer, u"1.0.0"); }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"friends test"); }
    using TalkConnection::listeners;
};

// Hands out credentials when the test says so, as the account session does
// on the application thread, and records what it is told.
class FakeAccount final : public AccountSession {
public:
    // Only remembers the client and the reason and calls nothing back, so the service stays in its
    // starting state for as long as the test wants. A later request replaces the waiting client,
    // while the reasons pile up: their number tells how often the service asked.
    void requestCredentials(AccountSessionClient* client, std::int32_t reason) override {
        std::lock_guard<std::mutex> guard(lock_);
        waiting_ = client;
        reasons_.push_back(reason);
    }
    void rejectCredentials(const AccountCredentials& credentials) override {
        std::lock_guard<std::mutex> guard(lock_);
        rejected_.push_back(utf8(credentials.login) + "/" + utf8(credentials.secret));
    }
    // Clears the slot only for the client that waits in it, so a removal that comes after another
    // client's request does not lose that request.
    void removeClient(AccountSessionClient* client) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (waiting_ == client) waiting_ = nullptr;
    }
    bool hasRememberedCredentials() override { return false; }
    bool hasRememberedPassword() override { return false; }
    void storeSecret(const os::String& text, std::int32_t kind) override {
        std::lock_guard<std::mutex> guard(lock_);
        secrets_.push_back(utf8(text) + " kind " + std::to_string(kind));
    }
    void forget() override {}

    // The waiting client logs in with these; false when none waits.
    bool answer(const std::string& login, const std::string& secret, std::int32_t kind = 0) {
        // The client is swapped out under the lock but called after the lock is released: login
        // may come back into this object, for instance to ask for credentials again, and a
        // std::mutex must not be locked twice by one thread. The swap also means that one request
        // is answered once; a second answer gives false until the service asks again.
        AccountSessionClient* client = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            std::swap(client, waiting_);
        }
        if (client == nullptr) return false;
        AccountCredentials credentials;
        credentials.login = os::fromUtf8(login.data(), login.size());
        credentials.secret = os::fromUtf8(secret.data(), secret.size());
        credentials.kind = kind;
        client->login(credentials);
        return true;
    }
    bool isWaiting() {
        std::lock_guard<std::mutex> guard(lock_);
        return waiting_ != nullptr;
    }
    std::vector<std::int32_t> reasons() {
        std::lock_guard<std::mutex> guard(lock_);
        return reasons_;
    }
    std::vector<std::string> rejected() {
        std::lock_guard<std::mutex> guard(lock_);
        return rejected_;
    }
    std::vector<std::string> secrets() {
        std::lock_guard<std::mutex> guard(lock_);
        return secrets_;
    }

private:
    std::mutex lock_;
    AccountSessionClient* waiting_ = nullptr;
    std::vector<std::int32_t> reasons_;
    std::vector<std::string> rejected_;
    std::vector<std::string> secrets_;
};

// Writes each box down as a prefix and its text instead of showing it. The prefix tells which of
// the three calls was made, so a test that compares the strings checks the kind of box as well as
// the wording. There is no lock because the boxes come on the application thread, which is the
// test thread here.
class RecordingUi final : public FriendsServiceUi {
public:
    void showError(const os::String& text) override { boxes.push_back("error: " + utf8(text)); }
    bool showFriendsError(const os::String& text, bool offerRegister) override {
        boxes.push_back(std::string(offerRegister ? "friends+register: " : "friends: ") + utf8(text));
        // Runs between the box being recorded and the answer being given, as a real modal box lets
        // the application go on working while it stands. A test uses it to change the service
        // under the handler that is waiting for the box.
        if (whileShown) whileShown();
        return false;
    }
    bool askRetry(const os::String& text) override {
        boxes.push_back("retry: " + utf8(text));
        return retry;
    }
    std::vector<std::string> boxes;
    // The answer to every retry prompt. True makes the service start again; a test of the
    // cancelled prompt sets it to false before the login is refused.
    bool retry = true;
    // What the application does while the friends error box stands.
    std::function<void()> whileShown;
};

// The sounds arrive on the talk thread.
class SafeSounds final : public app::testing::RecordingSounds {
public:
    // Takes the lock around the recording base class, because the talk thread adds items while the
    // test thread reads them through kinds.
    void enqueue(app::SoundItem* item, bool force) override {
        std::lock_guard<std::mutex> guard(lock_);
        RecordingSounds::enqueue(item, force);
    }
    std::vector<std::string> kinds() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> found;
        // Gives each sound as kind and value, so an event sound of kind 9 with value 0 reads
        // "9/0". An item that is not an event sound has no value, fails the cast and ends in "-".
        for (const Queued& queuedItem : queued) {
            const auto* event = dynamic_cast<const app::EventSoundItem*>(queuedItem.item.get());
            found.push_back(std::to_string(queuedItem.item->kind) + "/" +
                            (event != nullptr ? std::to_string(event->value) : "-"));
        }
        return found;
    }

private:
    std::mutex lock_;
};

// Keeps the states in the order in which they were delivered. The events arrive through the
// application's messages, so they are written and read on the test thread and the vector needs no
// lock.
class StateJournal final : public FriendsServiceListener {
public:
    void onStateChanged(std::int32_t state) override { states.push_back(state); }
    std::vector<std::int32_t> states;
};

// Tells when the dispatcher delivered a login reply, after the service did.
class LoginProbe final : public FriendsPacketListener {
public:
    void onLoginAccepted(std::uint32_t, const UserRecord&, std::uint64_t, const os::String&,
                         const os::String&) override {
        // Counted on the talk thread and read by the test, hence atomic. Tests that expect nothing
        // to happen wait for this count first: once it has moved, the service has finished with
        // the packet, and whatever it posted can be delivered and checked.
        ++accepted;
    }
    void onRequestResult(std::int32_t, std::uint8_t) override { ++results; }
    std::atomic<int> accepted{0};
    std::atomic<int> results{0};
};

// A handler of its own for the requests a test sends.
class OwnHandler final : public PendingRequestHandler {
public:
    // Answering true takes the code, so it does not go on to the service's default handling. An
    // entry is the request's kind and the code: kind 10 ended with code 254 reads "10:254".
    bool onResult(PendingRequest& request, std::int32_t code) override {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.push_back(std::to_string(request.kind()) + ":" + std::to_string(code));
        return true;
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> seen_;
};

// Puts the making and dropping of the settings into the order of the fixture's members. It stands
// before the reference to the settings, so that reference is taken from the fresh object, and it
// is destroyed after the service and the other members declared behind it.
struct Settled {
    Settled() { app::testing::freshSettings(); }
    ~Settled() { app::testing::dropSettings(); }
};

class FriendsServiceTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kStart = 1800000000;

    void SetUp() override {
        // Gives the device an identifier whose bytes can be recognised in a login request: byte i
        // holds 100 + i, so the first is 100 and byte 31 is 131. It is set before the service
        // exists and cleared again in TearDown, since it belongs to the process and would
        // otherwise reach the next test.
        app::DeviceIdentifier identifier{};
        for (std::size_t i = 0; i < identifier.size(); ++i)
            identifier[i] = static_cast<std::uint8_t>(100 + i);
        app::setDeviceIdentifier(identifier);
        FriendsServiceParts parts(talk, account, settings, timers, ui);
        parts.sharing = &sharing;
        parts.sound = &sounds;
        // Reads the test's own clock, so deadlines pass only when a test moves utcSeconds. The
        // value is atomic because requests are also handled away from the test thread.
        parts.clock = [this] { return os::DateTime::fromUnixTime(utcSeconds.load()); };
        // Null in the plain fixture. A derived fixture sets the pointer in its constructor, which
        // GoogleTest runs before SetUp, so the service is built with that factory without a second
        // SetUp.
        parts.managers = factory;
        parts.cancelAvatarDownloads = [this] { ++avatarCancels; };
        service = std::make_unique<FriendsService>(parts);
        service->addListener(&journal);
        // The service has made itself the dispatcher's first listener in its constructor, so the
        // probe added here hears each packet after it. The connection is enabled last, when
        // everything that can receive a packet is in place.
        service->dispatcher().addListener(&probe);
        talk.enable();
    }
    void TearDown() override {
        // The connection is disabled before the service goes, and the service goes while the
        // connection, timers, settings and user interface it refers to are still alive. A test may
        // already have destroyed the service itself; resetting the empty pointer again does
        // nothing.
        talk.disable();
        service.reset();
        app::setDeviceIdentifier(app::DeviceIdentifier{});
    }

    // Delivers the application's messages until the condition holds; false
    // when it did not within the patience (a hung test, not a measurement).
    bool pumpUntil(const std::function<bool()>& condition) {
        // Measured on the real steady clock, not on the manual ticks, because the talk thread
        // works in real time and the ticks stand still during a wait. Each round delivers first
        // and tests afterwards, so even a condition that is already true is tested after one
        // delivery.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            application.deliver();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::int32_t>& states() { return journal.states; }
    bool statesAre(const std::vector<std::int32_t>& expected) {
        // Compares the whole journal, so an unexpected extra state makes the wait fail as surely
        // as a missing one. One delivery may bring several states, so the expected list has to end
        // where the session comes to rest: a restart is awaited as 2 and 0 together, not as 2
        // alone.
        return pumpUntil([&] { return states() == expected; });
    }

    // On through the setting, as the program turns the service on.
    void switchOn() {
        // The service hears of the change when the wait below delivers it. Neither the request for
        // credentials nor the first state needs an answer from the server, so this also succeeds
        // when the connection is refused. When the service is switched on for the second time the
        // journal is no longer empty, and the waiting client alone decides.
        settings.FriendsServiceEnabled.set(true);
        ASSERT_TRUE(pumpUntil([&] { return account.isWaiting() && !states().empty(); }));
    }
    void logIn() {
        switchOn();
        ASSERT_TRUE(account.answer("driver", "secret"));
        // Waits for both signs of a login: the flag tells that the service took the reply, the
        // last state that its event was delivered too. With the flag alone a test could go on
        // before the 1 is in the journal. A failed assertion here leaves this helper, not the test
        // that called it.
        ASSERT_TRUE(pumpUntil([&] { return service->isAuthorized() && states().back() == 1; }));
    }
    // Moves the UTC clock and the timers on in steps of the sweep.
    void advanceSeconds(std::uint32_t seconds) {
        // One step is the sweep interval, 5 seconds or 5000 ms, and the UTC clock moves before the
        // timers so that the sweep of a step already sees the new time. A number that is no
        // multiple of 5 is rounded up: 12 gives three steps and moves the clock by 15.
        for (std::uint32_t done = 0; done < seconds; done += 5) {
            utcSeconds += 5;
            timers.advance(FriendsService::kSweepIntervalMs);
            application.deliver();
        }
    }

    // The order of these members matters: each is built from those above it, and they are
    // destroyed in reverse. The settings precede their reference, the ticks the timers, the
    // connection pair the peer and the talk connection. The service stands last because it refers
    // to nearly all the others and must not outlive them.
    os::testing::FakeApplication application;
    Settled settled;
    settings::Settings& settings = settings::Settings::instance();
    os::ManualTickSource ticks{1000};
    os::ScopedTickSource scopedTicks{ticks};
    app::testing::ClockTimers timers{ticks};
    std::atomic<std::uint32_t> utcSeconds{kStart};
    net::testing::MemoryConnectionPair pair;
    t::TalkPeer peer{pair.second()};
    t::FriendsPeer friends{peer};
    TestTalk talk{pair.first(), 0};
    FakeAccount account;
    RecordingUi ui;
    SafeSounds sounds;
    // The stream gets callbacks that leave a fix untouched and give an empty cell reading, for the
    // tests look only at whether the service has switched its friends part on or off.
    PositionSharingStream sharing{talk, [](app::GpsFix&) {}, [] { return CellReading{}; }};
    FriendsManagerFactory* factory = nullptr;
    StateJournal journal;
    LoginProbe probe;
    std::int32_t avatarCancels = 0;
    std::unique_ptr<FriendsService> service;
};

TEST_F(FriendsServiceTest, AFreshServiceIsOffWithNoManagersAndNothingToCount) {
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_EQ(service->notificationCount(), 0);
    EXPECT_EQ(service->friendsList(), nullptr);
    EXPECT_EQ(service->userDirectory(), nullptr);
    EXPECT_EQ(service->groups(), nullptr);
    EXPECT_EQ(service->placeNames(), nullptr);
    os::String text;
    EXPECT_EQ(service->stateText(text), FriendsService::kTurnedOff);
    EXPECT_EQ(utf8(text), "Turned off");
    // Turning off has to notice that the service is not on: otherwise listeners would get a second
    // "turned off" and the avatar downloads would be cancelled for a session that never began.
    service->turnOff();
    application.deliver();
    EXPECT_TRUE(states().empty()) << "turning off a service that is off does nothing";
    EXPECT_EQ(avatarCancels, 0);
}

TEST_F(FriendsServiceTest, TurningOnTwiceStartsOnceAndTurningOffUndoesEachStep) {
    service->turnOn();
    service->turnOn();
    ASSERT_TRUE(statesAre({0}));
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0}));
    const std::vector<TalkStatusListener*> clients = talk.listeners();
    // The second turnOn must not attach the service to the connection again or start a second
    // timer. A doubled listener would get the connection's events twice, and a doubled timer would
    // sweep twice per interval.
    EXPECT_EQ(std::count(clients.begin(), clients.end(), service.get()), 1);
    EXPECT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.begin()->second.interval, FriendsService::kSweepIntervalMs);
    EXPECT_TRUE(sharing.friendsActive());
    EXPECT_FALSE(sharing.jamsActive());
    os::String text;
    EXPECT_EQ(service->stateText(text), FriendsService::kStarting);
    EXPECT_EQ(utf8(text), "Starting");

    service->turnOff();
    ASSERT_TRUE(statesAre({0, 2}));
    const std::vector<TalkStatusListener*> after = talk.listeners();
    EXPECT_EQ(std::count(after.begin(), after.end(), service.get()), 0);
    EXPECT_TRUE(timers.running.empty());
    EXPECT_FALSE(sharing.friendsActive());
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
    EXPECT_EQ(avatarCancels, 1) << "the avatar downloads stop with the service";
}

TEST_F(FriendsServiceTest, ALoginAnsweredAtOnceIsAcceptedAndItsSessionKeyStored) {
    // Set to true first so that the check after the login shows the service clearing it, whatever
    // the setting's default is.
    settings.FriendsShowRegisterButton.set(true);
    logIn();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0, 1}));
    // The peer answers the moment the login arrives: the entry was there.
    const std::vector<t::FriendsRequest> logins = friends.requestsOf(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    const auto& login = std::get<t::LoginRequest>(logins[0].body);
    EXPECT_EQ(login.login, "driver");
    EXPECT_EQ(login.secret, "secret");
    EXPECT_EQ(login.loginKind, 0);
    EXPECT_EQ(login.identifier[0], 100);
    EXPECT_EQ(login.identifier[31], 131);
    // The key from the reply is stored as kind 1, whereas the password came as kind 0. The tests
    // that log in again with "session-key" therefore hand it over with kind 1.
    EXPECT_EQ(account.secrets(), (std::vector<std::string>{"session-key kind 1"}));
    EXPECT_FALSE(settings.FriendsShowRegisterButton.get());
    EXPECT_EQ(service->pending().size(), 0u);
    os::String text;
    EXPECT_EQ(service->stateText(text), FriendsService::kAuthorized);
    EXPECT_EQ(utf8(text), "Authorized");
}

TEST_F(FriendsServiceTest, ALoginReplyMatchingNoPendingLoginIsIgnored) {
    switchOn();
    // The peer can send only once the client's hello has opened a session. The service has sent no
    // login at this point, so the request id 4242 cannot match an entry in its table.
    ASSERT_TRUE(peer.waitForHellos(1));
    ASSERT_TRUE(friends.sendLoginAccepted(4242));
    ASSERT_TRUE(pumpUntil([&] { return probe.accepted.load() == 1; }));
    application.deliver();
    EXPECT_EQ(service->state(), FriendsService::kStarting);
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(account.secrets().empty());
}

TEST_F(FriendsServiceTest, ARequestPastItsDeadlineBreaksTheSessionWithin5Seconds) {
    logIn();
    friends.setSilent(true);
    // The terms are the request's kind, its time limit in seconds and its handler. With a null
    // handler the failure falls to the service itself.
    service->sender().sendRemoveFriend(7, PendingTerms{10, 15, nullptr});
    ASSERT_TRUE(friends.waitForRequests(kRemoveFriend, 1));

    // The request is sent at time T with 15 seconds. The sweep at T + 15 finds the deadline
    // reached but not passed and leaves the request alone; the sweep at T + 20 ends it. A failure
    // is therefore noticed up to one sweep interval late.
    advanceSeconds(15);
    EXPECT_TRUE(ui.boxes.empty()) << "not before the deadline has passed";
    advanceSeconds(5);
    ASSERT_TRUE(pumpUntil([&] { return !ui.boxes.empty(); }));
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "error: Orvalis.Friends connection has been broken: Server does not respond"}));
    // Breaking the session means going off and starting again, not just losing the authorization.
    // The service then waits for credentials once more, and the second request carries the
    // ordinary reason 0.
    ASSERT_TRUE(statesAre({0, 1, 2, 0}));
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0, 0}));

    // The stored error once, then the state's own name.
    os::String text;
    // Reading the text takes the stored error away, so the first call returns the failure and the
    // second the name of the state. The returned state is the current one in either case.
    EXPECT_EQ(service->stateText(text), FriendsService::kStarting);
    EXPECT_EQ(utf8(text), "Orvalis.Friends connection has been broken: Server does not respond");
    service->stateText(text);
    EXPECT_EQ(utf8(text), "Starting");
}

TEST_F(FriendsServiceTest, AFailedRequestThatNoHandlerTakesBreaksTheSessionWithItsReason) {
    struct Case {
        std::uint8_t code;
        const char* box;
    };
    // The two failures come first and each leaves the service waiting for credentials; the success
    // comes last and must leave the session standing. A code with no text of its own, such as 42,
    // is shown by its number.
    const Case cases[] = {
        {10, "error: Orvalis.Friends connection has been broken: Session expired"},
        {42, "error: Orvalis.Friends connection has been broken: Unexpected error occured (code 42)"},
        {0, nullptr},
    };
    logIn();
    states().clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ui.boxes.clear();
        // Logs in again after a case that broke the session. The journal already holds 2 and 0
        // from that case, so the login completes it to 2, 0, 1; clearing it then gives the next
        // case an empty journal.
        if (!service->isAuthorized()) {
            ASSERT_TRUE(account.answer("driver", "secret"));
            ASSERT_TRUE(statesAre({2, 0, 1}));
            states().clear();
        }
        friends.setResultCode(c.code);
        // The count is read before the request is sent, because the peer may answer at once.
        // Waiting for one more than this value does not depend on how many results the earlier
        // cases brought.
        const int results = probe.results.load();
        service->sender().sendRemoveFriend(7, PendingTerms{10, 15, nullptr});
        ASSERT_TRUE(pumpUntil([&] { return probe.results.load() == results + 1; }));
        if (c.box == nullptr) {
            application.deliver();
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_TRUE(service->isAuthorized());
            continue;
        }
        ASSERT_TRUE(statesAre({2, 0}));
        EXPECT_EQ(ui.boxes, (std::vector<std::string>{c.box}));
    }
}

// One refusal code and all that should follow from it. The lists cover the test from the start, so
// reasons begins with the 0 of the first request for credentials and states with the 0 of the
// first start.
struct RefusedLogin {
    std::uint8_t code;
    std::vector<std::string> boxes;
    std::vector<std::int32_t> reasons;
    std::vector<std::int32_t> states;
    std::vector<std::string> rejected;
};

class FriendsServiceLoginTest : public FriendsServiceTest,
                                public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(FriendsServiceLoginTest, ARefusedLoginIsExplainedAsItsCodeSays) {
    const RefusedLogin& c = GetParam();
    friends.setLoginCode(c.code);
    switchOn();
    ASSERT_TRUE(account.answer("driver", "secret"));
    // Each of the codes ends in a second request for credentials, so this is the point where the
    // handling has run through. The delivery after the state check brings out a box or state too
    // many before the lists are compared.
    ASSERT_TRUE(pumpUntil([&] { return account.reasons().size() == 2; }));
    ASSERT_TRUE(statesAre(c.states));
    application.deliver();
    EXPECT_EQ(ui.boxes, c.boxes);
    EXPECT_EQ(account.reasons(), c.reasons);
    EXPECT_EQ(account.rejected(), c.rejected);
    EXPECT_EQ(service->state(), FriendsService::kStarting);
}

// Codes 21 and 23 tell the user, reject the credentials and ask again without leaving the starting
// state. Code 22 asks again silently with reason 1 and rejects nothing. Code 99 stands for an
// unknown code: the prompt is answered with "Retry", so the service goes off and on, which gives
// the states 0, 2, 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, FriendsServiceLoginTest,
    ::testing::Values(
        RefusedLogin{
            23, {"friends: Authentication failed: wrong login/password"}, {0, 0}, {0}, {"driver/secret"}},
        RefusedLogin{
            21, {"friends: Authentication failed: wrong login/password"}, {0, 0}, {0}, {"driver/secret"}},
        RefusedLogin{22, {}, {0, 1}, {0}, {}},
        RefusedLogin{
            99, {"retry: Unexpected authentication error occured (code 99)"}, {0, 0}, {0, 2, 0}, {}}),
    [](const ::testing::TestParamInfo<RefusedLogin>& info) {
        return "Code" + std::to_string(info.param.code);
    });

TEST_F(FriendsServiceTest, AServiceTurnedOffWhileTheWrongPasswordBoxStandsAsksForNoLogin) {
    friends.setLoginCode(23);
    // The service goes off inside the call that shows the box, so its state differs between the
    // lines before and after that call. The handler has to look again when the box returns; going
    // on to ask for credentials would leave a client waiting for a service that is off.
    ui.whileShown = [&] { service->turnOff(true); };
    switchOn();
    ASSERT_TRUE(account.answer("driver", "secret"));
    ASSERT_TRUE(statesAre({0, 2}));
    application.deliver();
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"friends: Authentication failed: wrong login/password"}));
    EXPECT_EQ(account.rejected(), (std::vector<std::string>{"driver/secret"}));
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(account.isWaiting());
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
}

TEST_F(FriendsServiceTest, CancellingTheRetryPromptSwitchesTheServiceOffWithALogout) {
    ui.retry = false;
    friends.setLoginCode(99);
    switchOn();
    ASSERT_TRUE(account.answer("driver", "secret"));
    ASSERT_TRUE(statesAre({0, 2}));
    EXPECT_EQ(ui.boxes,
              (std::vector<std::string>{"retry: Unexpected authentication error occured (code 99)"}));
    // Cancelling changes the setting as well as the session, so the user's choice to stay off is
    // what the settings hold. The logout goes out although the server had refused the login.
    EXPECT_FALSE(settings.FriendsServiceEnabled.get());
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
    EXPECT_TRUE(friends.waitForRequests(kLogout, 1));
}

TEST_F(FriendsServiceTest, ALoginWithoutAnswerTimesOutAfter180SecondsAndStartsAgain) {
    friends.setSilent(true);
    switchOn();
    ASSERT_TRUE(account.answer("driver", "secret"));
    ASSERT_TRUE(friends.waitForRequests(kLogin, 1));
    // The login's 180 seconds follow the same rule as any other deadline: the sweep at exactly 180
    // leaves it, the next one at 185 ends it. The journal still holding a single 0 shows that
    // nothing happened early.
    advanceSeconds(180);
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0}));
    advanceSeconds(5);
    ASSERT_TRUE(statesAre({0, 2, 0}));
    const std::vector<std::int32_t> posted = application.postedIds();
    // A login that times out is announced by one application message instead of a box, and its
    // text stays stored until somebody reads it. Other requests past their deadline show the error
    // box.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), FriendsService::kLoginTimedOutMessage), 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0, 0}));
    os::String text;
    service->stateText(text);
    EXPECT_EQ(utf8(text), "Authentication timed out");
}

TEST_F(FriendsServiceTest, TheConnectionsOwnFailureIsPreferredOverTheStoredError) {
    pair.refuse(1);
    switchOn();
    // The refusal is noticed on the connection's side and at its own time, so the test waits until
    // the connection has a text before it asks the service for one.
    ASSERT_TRUE(pumpUntil([&] { return !talk.connectionErrorText().isEmpty(); }));
    os::String text;
    service->takeLastError(text);
    EXPECT_EQ(utf8(text), "Server is unavailable. Check your Internet connection.");
}

TEST_F(FriendsServiceTest, TurningOffResolvesEveryWaitingRequestWith254AndLogsOut) {
    logIn();
    friends.setSilent(true);
    OwnHandler own;
    // One request has its own handler and the other leaves its result to the service, so both ways
    // of resolving are covered. The count of 2 also shows that the login's entry left the table
    // when it was answered.
    service->sender().sendRemoveFriend(7, PendingTerms{10, 15, &own});
    service->sender().sendRemoveFriend(8, PendingTerms{11, 15, nullptr});
    ASSERT_TRUE(friends.waitForRequests(kRemoveFriend, 2));
    EXPECT_EQ(service->pending().size(), 2u);

    settings.FriendsServiceEnabled.set(false);
    ASSERT_TRUE(statesAre({0, 1, 2}));
    EXPECT_EQ(own.seen(), (std::vector<std::string>{"10:254"}));
    EXPECT_EQ(service->pending().size(), 0u);
    EXPECT_TRUE(friends.waitForRequests(kLogout, 1));
    application.deliver();
    EXPECT_TRUE(ui.boxes.empty()) << "a reset is never reported";
    EXPECT_FALSE(sharing.friendsActive());
}

TEST_F(FriendsServiceTest, TheFakePositionSettingsSendPresenceRecords) {
    switchOn();
    // Waits for at least the given number, so a surplus record does not hang the test here; the
    // exact total is checked at the end.
    const auto presenceCount = [&](std::size_t count) {
        return pumpUntil([&] { return friends.presence().size() >= count; });
    };
    settings.FriendsFakePositionX.set(200);
    settings.FriendsFakePositionY.set(-300);
    // Delivers the two coordinates while the fixed point is still off, when they send nothing. The
    // first record then comes from switching the fixed point on and carries both.
    application.deliver();
    settings.FriendsUseFakePosition.set(true);
    ASSERT_TRUE(presenceCount(1));
    // Changing only a coordinate while the fixed point is off sends nothing;
    // the interval that follows shows that nothing came between.
    settings.FriendsUseFakePosition.set(false);
    ASSERT_TRUE(presenceCount(2));
    settings.FriendsFakePositionX.set(500);
    application.deliver();
    settings.PositionsExchangeFrequency.set(30);
    ASSERT_TRUE(presenceCount(3));

    const std::vector<t::PresenceRequest> records = friends.presence();
    ASSERT_EQ(records.size(), 3u);
    // In the mask, 2 marks the position part and 1 the interval. Coordinates go out halved, 200 as
    // 100 and -300 as -150, the negative one as its unsigned 32-bit pattern. A gpsPosition of 0
    // comes with the fixed point, 1 without coordinates.
    EXPECT_EQ(records[0].mask, 2);
    EXPECT_EQ(records[0].gpsPosition, 0);
    EXPECT_EQ(records[0].x, 100u);
    EXPECT_EQ(records[0].y, static_cast<std::uint32_t>(-150));
    EXPECT_EQ(records[1].mask, 2);
    EXPECT_EQ(records[1].gpsPosition, 1);
    EXPECT_FALSE(records[1].x);
    EXPECT_EQ(records[2].mask, 1);
    EXPECT_EQ(records[2].interval, 30u);
}

TEST_F(FriendsServiceTest, TheFriendListOfAnAuthorizedSessionSendsThePresenceOfTheSettings) {
    t::FriendsPeerAccount world;
    t::addFriend(world, 2002, "Friend", 0x0000000300000004ull, "Phone", 1000, 2000, kStart);
    t::RequestEntry request;
    request.userId = 3003;
    request.name = u"Asker";
    request.text = u"Hello";
    world.requests.push_back(request);
    friends.setAccount(world);
    switchOn();
    // The settings' own records (the interval, then the mode) go first.
    settings.FriendsFakePositionX.set(-7);
    settings.FriendsFakePositionY.set(9);
    settings.PositionsExchangeFrequency.set(45);
    application.deliver();
    settings.FriendsUseFakePosition.set(true);
    // Both records of the settings must have arrived before the login, so that the third can only
    // come from what the login brings. It carries both parts at once, hence the mask 3.
    ASSERT_TRUE(pumpUntil([&] { return friends.presence().size() == 2; }));
    EXPECT_TRUE(sounds.kinds().empty());

    ASSERT_TRUE(account.answer("driver", "secret"));
    ASSERT_TRUE(pumpUntil([&] { return friends.presence().size() == 3; }));
    EXPECT_TRUE(service->isAuthorized());
    const t::PresenceRequest record = friends.presence().at(2);
    EXPECT_EQ(record.mask, 3);
    EXPECT_EQ(record.interval, 45u);
    EXPECT_EQ(record.gpsPosition, 0);
    EXPECT_EQ(record.x, static_cast<std::uint32_t>(-4)) << "-7 >> 1 rounds down";
    EXPECT_EQ(record.y, 4u);
    ASSERT_TRUE(pumpUntil([&] { return !sounds.kinds().empty(); }));
    EXPECT_EQ(sounds.kinds(), (std::vector<std::string>{"9/0"}));
}

TEST_F(FriendsServiceTest, TheServerClosingOrLosingTheSessionStartsItAgain) {
    logIn();
    ASSERT_TRUE(friends.sendSessionClosed());
    ASSERT_TRUE(statesAre({0, 1, 2, 0})) << ::testing::PrintToString(states());
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0, 0}));
    ASSERT_TRUE(account.answer("driver", "secret"));
    ASSERT_TRUE(statesAre({0, 1, 2, 0, 1}));

    // A new server session after a break: the friends session was lost
    // with the old one.  The first session of the connection lost nothing.
    peer.answerNextHello(0, 91);
    // The answer to the next hello is set before the break, because the client reconnects by
    // itself and its hello could otherwise arrive first.
    ASSERT_TRUE(peer.sendBreak());
    ASSERT_TRUE(statesAre({0, 1, 2, 0, 1, 2, 0}));
    ASSERT_TRUE(account.answer("driver", "session-key", 1));
    ASSERT_TRUE(statesAre({0, 1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(friends.requestsOf(kLogin).size(), 3u);
}

TEST_F(FriendsServiceTest, TurningOnAgainAfterALogoutStartsOneFreshSession) {
    logIn();
    settings.FriendsServiceEnabled.set(false);
    ASSERT_TRUE(statesAre({0, 1, 2}));
    ASSERT_TRUE(friends.waitForRequests(kLogout, 1));
    // The service leaves the connection some time after it reports its state. The hellos are
    // counted only when no listener is left, so that a further hello belongs to the service being
    // switched on again.
    ASSERT_TRUE(pumpUntil([&] { return talk.listeners().empty(); }));
    const std::size_t hellos = peer.hellos().size();

    switchOn();
    ASSERT_TRUE(peer.waitForHellos(hellos + 1)) << "the connection opens again for the service";
    ASSERT_TRUE(account.answer("driver", "session-key", 1));
    ASSERT_TRUE(statesAre({0, 1, 2, 0, 1}));
    // The reconnection's reset found no packet of the new session sent.
    ASSERT_TRUE(friends.waitForRequests(kLogin, 2));
    application.deliver();
    // Compared once more after the second login has reached the peer. If the reconnection were
    // taken for a lost session, another 2 and 0 would follow here and a third request for
    // credentials below.
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0, 1, 2, 0, 1}));
    EXPECT_EQ(account.reasons(), (std::vector<std::int32_t>{0, 0}));
}

TEST_F(FriendsServiceTest, CancelledCredentialsSwitchTheServiceOff) {
    switchOn();
    AccountSessionClient* client = service.get();
    // Called straight on the test thread, as the account session would call it on the application
    // thread. The service turns its setting off, which keeps it from asking again.
    client->cancelled();
    ASSERT_TRUE(statesAre({0, 2}));
    EXPECT_FALSE(settings.FriendsServiceEnabled.get());
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
}

// Managers that write down what the service asks of them.
class RecordingManagers final : public FriendsManagers {
public:
    // Both arguments are kept as references to members of the factory. A test can therefore set
    // onLogin after SetUp has built the managers, and the journal can still be read when the
    // managers are gone.
    RecordingManagers(std::vector<std::string>& journal, const std::function<void()>& onLogin)
        : journal_(journal), onLogin_(onLogin) {}
    ~RecordingManagers() override { note("destroyed"); }
    FriendsListManager* friendsList() override { return nullptr; }
    FriendshipRequestsManager* requests() override { return nullptr; }
    PrivateMessagesChannel* privateMessages() override { return nullptr; }
    UserDirectory* userDirectory() override { return nullptr; }
    DevicesAroundDirectory* devicesAround() override { return nullptr; }
    OwnAccountManager* ownAccount() override { return nullptr; }
    GroupsManager* groups() override { return nullptr; }
    GroupMessagesChannel* groupMessages() override { return nullptr; }
    DevicePlaceNames* placeNames() override { return nullptr; }
    void resetSession() override { note("reset"); }
    void loginAccepted(const UserRecord& ownUser, std::uint64_t ownDeviceId,
                       const os::String& name) override {
        // Runs before the line is noted, with the talk thread still inside the service's handling
        // of the login. A test that blocks here holds the login half done.
        if (onLogin_) onLogin_();
        note("login " + std::to_string(ownUser.id) + " " + std::to_string(ownDeviceId) + " " + utf8(name));
    }
    std::int32_t notificationCount() override { return 5; }
    void removeFriend(std::int32_t userId) override { note("remove " + std::to_string(userId)); }

private:
    void note(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        journal_.push_back(line);
    }
    std::mutex lock_;
    std::vector<std::string>& journal_;
    const std::function<void()>& onLogin_;
};

class RecordingFactory final : public FriendsManagerFactory {
public:
    std::unique_ptr<FriendsManagers> makeManagers(FriendsPacketSender& sender, PendingRequestTable& pending,
                                                  FriendsPacketDispatcher& dispatcher) override {
        // Keeps the bare addresses, enough to compare them with the service's own sender, table
        // and dispatcher and show that the managers did not get others.
        madeWith = {&sender, &pending, &dispatcher};
        return std::make_unique<RecordingManagers>(journal, onLogin);
    }
    std::vector<const void*> madeWith;
    std::vector<std::string> journal;
    // Runs on the talk thread as the managers learn of an accepted login.
    std::function<void()> onLogin;
};

class FriendsServiceManagersTest : public FriendsServiceTest {
protected:
    // A derived fixture's members are destroyed before those of its base, so this factory goes
    // before the base's service pointer. That is in order because TearDown has already destroyed
    // the service, whose managers still write "destroyed" into the factory's journal.
    FriendsServiceManagersTest() { factory = &made; }
    RecordingFactory made;
};

// The service is turned off while the talk thread is still taking in an
// accepted login: the login reports no authorization after the service
// went off.
TEST_F(FriendsServiceManagersTest, ALoginAcceptedAsTheServiceGoesOffLeavesItOff) {
    std::mutex gate;
    std::condition_variable moved;
    bool entered = false;
    bool released = false;
    made.onLogin = [&] {
        // Holds the talk thread inside the accepted login. It first reports that it has arrived,
        // then waits; the wait releases the mutex, so the test can take it to see the one flag and
        // set the other.
        std::unique_lock<std::mutex> held(gate);
        entered = true;
        moved.notify_all();
        moved.wait_for(held, kPatience, [&] { return released; });
    };
    switchOn();
    ASSERT_TRUE(account.answer("driver", "secret"));
    {
        std::unique_lock<std::mutex> held(gate);
        ASSERT_TRUE(moved.wait_for(held, kPatience, [&] { return entered; }));
    }
    // Goes off while the talk thread stands in the middle of the login, after the reply was
    // accepted for handling and before its handling has ended. The flag is then changed under the
    // mutex, so the waiting thread cannot miss it between its test and its sleep.
    service->turnOff();
    {
        std::lock_guard<std::mutex> held(gate);
        released = true;
    }
    moved.notify_all();
    // The probe comes after the service, so its count tells that the released login has run to its
    // end. The delivery afterwards would bring a late 1 into the journal if the login had still
    // reported one.
    ASSERT_TRUE(pumpUntil([&] { return probe.accepted.load() == 1; }));
    application.deliver();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(service->state(), FriendsService::kTurnedOff);
}

TEST_F(FriendsServiceManagersTest, TheFactorysManagersShareTheSessionWithTheService) {
    EXPECT_EQ(made.madeWith,
              (std::vector<const void*>{&service->sender(), &service->pending(), &service->dispatcher()}));
    EXPECT_EQ(service->notificationCount(), 5);
    service->removeFriend(9);
    logIn();
    settings.FriendsServiceEnabled.set(false);
    ASSERT_TRUE(statesAre({0, 1, 2}));
    // Destroyed here so that the last line of the journal exists before the comparison; the
    // journal itself belongs to the factory and stays. Turning off wrote "reset" but not
    // "destroyed", so the managers live as long as the service, not as long as a session. The
    // device id 4294967298 is 1 in the upper 32 bits and 2 in the lower.
    service.reset();
    EXPECT_EQ(made.journal, (std::vector<std::string>{"remove 9", "login 1001 4294967298 Orvalis test device",
                                                      "reset", "destroyed"}));
}

// The map's names of a point, as the place names ask for them.
class FixedPlaces final : public PlaceNamesSeam {
public:
    // The two calls give different names, so the name that comes out tells which of them was used.
    os::String placeNameNear(const os::Point&, float) override { return u"Harbour"; }
    os::String objectNameAt(const os::Point&) override { return u"Pier"; }
};

class FriendsServiceStandardManagersTest : public FriendsServiceTest {
protected:
    FriendsServiceStandardManagersTest() { factory = &standard; }

    // The friend's device as the friends list holds it, or none.
    bool friendDeviceAt(os::Point& at) {
        // Takes a new cursor on each call, so a repeated wait sees the list as it is then. A
        // device without a position counts as not there, and the point passed in is left unchanged
        // whenever the answer is false.
        std::unique_ptr<FriendsListCursor> cursor = service->friendsList()->createCursor();
        const Device* device = cursor->findDevice(kDevice & 0xffffffffu, kDevice >> 32);
        if (device == nullptr || device->position().kind == kNoPosition) return false;
        at = device->position().point;
        return true;
    }

    // The list looks a device up by two halves of this id: the low 32 bits give 0x77 and the shift
    // by 32 gives 5.
    static constexpr std::uint64_t kDevice = 0x0000000500000077ull;
    // Declared before the factory, which is handed a reference to it; the user interface and
    // settings come from the base fixture and exist by then.
    FixedPlaces places;
    StandardFriendsManagers standard{FriendsManagerNeeds(ui, settings, places)};
};

// The program's managers over the service: each is made and hears the
// server's packets through the service's dispatcher; the counts add up, a
// friend removed leaves the list and its request, and the session's end
// empties what the session brought.
TEST_F(FriendsServiceStandardManagersTest, EveryManagerIsMadeAndFollowsTheSession) {
    EXPECT_NE(service->friendsList(), nullptr);
    EXPECT_NE(service->privateMessages(), nullptr);
    EXPECT_NE(service->requests(), nullptr);
    EXPECT_NE(service->devicesAround(), nullptr);
    EXPECT_NE(service->ownAccount(), nullptr);
    EXPECT_NE(service->userDirectory(), nullptr);
    EXPECT_NE(service->groups(), nullptr);
    EXPECT_NE(service->groupMessages(), nullptr);
    ASSERT_NE(service->placeNames(), nullptr);
    EXPECT_EQ(service->notificationCount(), 0);

    t::FriendsPeerAccount world;
    t::addFriend(world, 2002, "anna", kDevice, "Phone", 1500, 2500, kStart - 60);
    world.requests.push_back(t::RequestEntry{0, 0, 0, 3003, u"otto", u"Hello"});
    friends.setAccount(world);
    logIn();

    os::Point at;
    // The friends and the requests are separate packets, so both conditions are awaited together;
    // either may be met one delivery earlier than the other.
    ASSERT_TRUE(pumpUntil([&] { return friendDeviceAt(at) && service->requests()->unansweredCount() == 1; }));
    EXPECT_EQ(at, (os::Point{1500, 2500}));
    // The expected sum is built from the managers' own counts, with 1 for the single unanswered
    // request. It checks that the service adds up all four parts without fixing how many friends
    // or groups count as new.
    EXPECT_EQ(service->notificationCount(), service->friendsList()->newFriendsCount() + 1 +
                                                service->groups()->groupsToDefine() +
                                                service->groups()->invitations());
    {
        // The own account learnt its user at the login; the lookup sees it
        // and the friend together.
        const std::shared_ptr<UserLookup> lookup = service->userDirectory()->createLookup();
        std::int32_t source = -1;
        ASSERT_NE(lookup->findUser(2002, &source), nullptr);
        EXPECT_EQ(source, UserLookup::kFriendsSource);
        ASSERT_NE(lookup->findUser(1001, &source), nullptr);
        EXPECT_EQ(source, UserLookup::kOwnSource);
        const Device* device = lookup->findDevice(kDevice & 0xffffffffu, kDevice >> 32);
        ASSERT_NE(device, nullptr);
        const os::String name = service->placeNames()->placeName(*device);
        // The kind of the position decides which name is asked for: a flagged position takes the
        // object at the point, another the place near it. The test follows the kind the device
        // arrived with.
        EXPECT_EQ(os::toUtf8String(name), device->position().kind == kFlaggedPosition ? "Pier" : "Harbour");
    }

    // User 3003 is no friend, only somebody with an open request, and removing that user drops the
    // request. The count is read straight after the call, with no wait, because the managers
    // change their own data at once.
    service->removeFriend(3003);
    EXPECT_EQ(service->requests()->unansweredCount(), 0) << "the request goes with the user";
    service->removeFriend(2002);
    EXPECT_FALSE(friendDeviceAt(at));

    settings.FriendsServiceEnabled.set(false);
    ASSERT_TRUE(statesAre({0, 1, 2}));
    // The list can still be asked for after the service went off, since the managers stay; only
    // their contents belong to the session.
    std::unique_ptr<FriendsListCursor> cursor = service->friendsList()->createCursor();
    EXPECT_EQ(cursor->nextFriend(), nullptr) << "the session's end empties the list";
}

}  // namespace
}  // namespace services
