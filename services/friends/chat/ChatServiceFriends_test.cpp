// The chat over the program's friends service, its standard managers and
// the friends peer on an in-memory talk connection: one message out and
// one in, from the conversation to the wire and back.  The test thread is
// the application thread.
#include <gtest/gtest.h>

#include <chrono>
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
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "net/testing/MemoryConnection.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/protocol/PositionSharingStream.h"
#include "services/friends/service/FriendsManagerSet.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/service/PlaceNamesSeam.h"
#include "services/friends/testing/FriendsPacketBuilder.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "services/friends/testing/FriendsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services {
namespace {

namespace t = services::testing;

// Only a ceiling on a wait: pumpUntil returns as soon as its condition holds, so a passing run
// does not spend it.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr std::uint8_t kSendMessage = 22;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

class ChatTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    // Stopped here and not left to the base class: once this destructor ends, virtual calls no
    // longer reach the write overrides below, so the connection has to be at rest before that.
    ~ChatTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override { TalkString::write8(writer, u"1.0.0"); }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"chat test"); }
};

// Logs in with the peer's account whenever asked.
class AutoAccount final : public AccountSession {
public:
    // Only parks the client; the login is given later by answer(), from the test's pump. The lock
    // covers waiting_, so a request made on another thread cannot race with it.
    void requestCredentials(AccountSessionClient* client, std::int32_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        waiting_ = client;
    }
    void rejectCredentials(const AccountCredentials&) override {}
    void removeClient(AccountSessionClient* client) override {
        std::lock_guard<std::mutex> guard(lock_);
        // Compared first, so that one client leaving does not drop the request of another.
        if (waiting_ == client) waiting_ = nullptr;
    }
    bool hasRememberedCredentials() override { return false; }
    bool hasRememberedPassword() override { return false; }
    void storeSecret(const os::String&, std::int32_t) override {}
    void forget() override {}
    bool answer() {
        AccountSessionClient* client = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The swap empties the slot as it reads it, so one request gets one login. The lock is
            // released before login() is called, because a client that asked again from inside it
            // would block on this non-recursive mutex.
            std::swap(client, waiting_);
        }
        // Nobody has asked yet; false makes logIn() pump on and try again.
        if (client == nullptr) return false;
        AccountCredentials credentials;
        credentials.login = u"driver";
        credentials.secret = u"secret";
        client->login(credentials);
        return true;
    }

private:
    std::mutex lock_;
    AccountSessionClient* waiting_ = nullptr;
};

class QuietUi final : public FriendsServiceUi {
public:
    void showError(const os::String&) override {}
    bool showFriendsError(const os::String&, bool) override { return false; }
    bool askRetry(const os::String&) override { return false; }
};

class NoPlaces final : public PlaceNamesSeam {
public:
    os::String placeNameNear(const os::Point&, float) override { return os::String(); }
    os::String objectNameAt(const os::Point&) override { return os::String(); }
};

class SentJournal final : public ChatListener {
public:
    void onMessageSent(bool ok, std::int32_t requestId, const MessageRecord& message) override {
        lines.push_back(std::string(ok ? "ok " : "failed ") + std::to_string(requestId) + " " +
                        std::to_string(message.id) + " " + utf8(message.text));
    }
    void onGroupMessageDeleted(bool, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void onGroupMessageEdited(bool, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void onGroupUnavailable() override {}
    void onBannedFromGroup() override {}
    std::vector<std::string> lines;
};

// Ties the settings to the fixture's life. Declared before the settings reference, it makes fresh
// settings before instance() is called there, and drops them after the members declared below it
// are gone.
struct Settled {
    Settled() { app::testing::freshSettings(); }
    ~Settled() { app::testing::dropSettings(); }
};

class ChatServiceFriendsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::DeviceIdentifier identifier{};
        for (std::size_t i = 0; i < identifier.size(); ++i) identifier[i] = static_cast<std::uint8_t>(7 + i);
        app::setDeviceIdentifier(identifier);
        FriendsServiceParts parts(talk, account, settings, timers, ui);
        parts.sharing = &sharing;
        parts.managers = &managers;
        service = std::make_unique<FriendsService>(parts);
        // Enabled once the service has been built over it; TearDown disables it again before the
        // service goes.
        talk.enable();
    }
    void TearDown() override {
        // The chat holds a reference to the service and stops listening to it in its destructor,
        // so it must go first.
        chat.reset();
        talk.disable();
        service.reset();
        app::setDeviceIdentifier(app::DeviceIdentifier{});
    }

    // Delivers the application's messages until the condition holds; false
    // when it did not within the patience (a hung test, not a measurement).
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        // Delivery comes before the test, so the condition sees what has just arrived. It runs at
        // least once and perhaps many times, so a condition with side effects must bear repeating.
        for (;;) {
            application.deliver();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void logIn() {
        // Login takes two waits: the setting leads to a request for credentials, which answer()
        // meets once it has been parked, and the authorization then comes back through delivered
        // messages.
        settings.FriendsServiceEnabled.set(true);
        ASSERT_TRUE(pumpUntil([&] { return account.answer(); }));
        ASSERT_TRUE(pumpUntil([&] { return service->isAuthorized(); }));
    }

    os::testing::FakeApplication application;
    Settled settled;
    settings::Settings& settings = settings::Settings::instance();
    os::ManualTickSource ticks{1000};
    os::ScopedTickSource scopedTicks{ticks};
    app::testing::ClockTimers timers{ticks};
    // The two ends of one link: the program's talk connection takes the first, the scripted peer
    // the second.
    net::testing::MemoryConnectionPair pair;
    t::TalkPeer peer{pair.second()};
    t::FriendsPeer friends{peer};
    ChatTalk talk{pair.first(), 0};
    AutoAccount account;
    QuietUi ui;
    NoPlaces places;
    StandardFriendsManagers managers{FriendsManagerNeeds(ui, settings, places)};
    PositionSharingStream sharing{talk, [](app::GpsFix&) {}, [] { return CellReading{}; }};
    std::unique_ptr<FriendsService> service;
    app::testing::RecordingSounds sounds;
    std::vector<std::int32_t> posted;
    // Declared after posted and sounds, which its hooks reach, so both outlive it.
    std::unique_ptr<ChatService> chat;
};

TEST_F(ChatServiceFriendsTest, AMessageGoesOutAsType22AndOneComesInUnread) {
    t::FriendsPeerAccount world;
    t::addFriend(world, 2002, "anna", 0x0000000500000077ull, "Phone", 1500, 2500, 1799999000);
    // Given to the peer before logIn(), so the friend is already in the account when the service
    // asks for it.
    friends.setAccount(world);
    os::testing::TempFolder root("chatfriends");
    ChatHooks hooks;
    hooks.post = [this](std::int32_t id, std::intptr_t) { posted.push_back(id); };
    hooks.sound = &sounds;
    chat =
        std::make_unique<ChatService>(*service, os::fromUtf8(root.path().data(), root.path().size()), hooks);
    SentJournal journal;
    chat->addListener(&journal);
    logIn();

    Conversation* anna = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        // The friends list answers the title once it holds the friend.
        chat->removeAll();
        // getOrCreate leaves the title of an existing conversation alone, so each round starts
        // from an empty chat and asks for the title anew. The pointer of the last round stays
        // good, as nothing is removed after it.
        anna = chat->getOrCreate(ChatKey::user(2002), os::String());
        return utf8(anna->title()) == "anna";
    }));
    MessageRecord typed;
    typed.text = u"hello";
    // send() fills in the request id of the caller's record, which the journal check below relies
    // on.
    anna->send(typed);
    ASSERT_TRUE(friends.waitForRequests(kSendMessage, 1));
    const auto sent = std::get<t::SendMessageRequest>(friends.requestsOf(kSendMessage).at(0).body);
    EXPECT_EQ(sent.peerId, 2002u);
    EXPECT_EQ(sent.text, "hello");
    ASSERT_TRUE(pumpUntil([&] { return !journal.lines.empty(); }));
    // The answer is matched to the message by request id; 900001 is the id that came back with it,
    // while the text is the one typed.
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"ok " + std::to_string(typed.requestId) + " 900001 hello"}));

    t::WireMessage incoming;
    incoming.id = 777;
    incoming.time = 1800000100;
    incoming.direction = 0;
    incoming.userId = 2002;
    incoming.text = u"hi there";
    ASSERT_TRUE(friends.sendPacket(t::messagesPacket({incoming})));
    ASSERT_TRUE(pumpUntil([&] { return chat->totalUnread() == 1; }));
    EXPECT_EQ(utf8(anna->lastMessageText()), "hi there");
    // posted is not cleared anywhere, so this also shows that creating conversations and sending
    // raised no application message: the single incoming one gave 51 (conversations changed), then
    // 58 (new incoming message).
    EXPECT_EQ(posted, (std::vector<std::int32_t>{51, 58}));
    ASSERT_EQ(sounds.queued.size(), 1u);
    EXPECT_EQ(sounds.queued[0].item->kind, app::kFriendsSound);

    // The message stays unread in its conversation; the total falls from 1 to 0 because the
    // session is no longer authorized.
    settings.FriendsServiceEnabled.set(false);
    ASSERT_TRUE(pumpUntil([&] { return chat->totalUnread() == 0; }))
        << "unread users count only while authorized";
    chat->removeListener(&journal);
    // An explicit reset, because the assignment below builds the new service before it destroys
    // the old one: without it the file would be read before it had been written.
    chat.reset();
    // The conversation is there again for the next run.
    chat =
        std::make_unique<ChatService>(*service, os::fromUtf8(root.path().data(), root.path().size()), hooks);
    // Looked up with find, which creates nothing, so the conversation can only have come from the
    // file.
    ASSERT_NE(chat->find(ChatKey::user(2002)), nullptr);
    EXPECT_EQ(utf8(chat->find(ChatKey::user(2002))->title()), "anna");
}

}  // namespace
}  // namespace services
