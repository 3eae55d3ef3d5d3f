// The friends peer as a client meets it: the client's own sender and
// dispatcher on talk service 2 of an in-memory connection.
#include "services/friends/testing/FriendsPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/testing/OutgoingTalkHarness.h"

namespace services::testing {
namespace {

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// One line per packet the client heard.
class Heard final : public FriendsPacketListener {
public:
    void onLoginAccepted(std::uint32_t requestId, const UserRecord& own, std::uint64_t deviceId,
                         const os::String& deviceName, const os::String& key) override {
        add("login " + std::to_string(requestId) + " user " + std::to_string(own.id) + " device " +
            std::to_string(deviceId) + " " + utf8(deviceName) + " key " + utf8(key));
    }
    void onRequestResult(std::int32_t requestId, std::uint8_t code) override {
        add("result " + std::to_string(requestId) + " " + std::to_string(code));
    }
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>&) override {
        std::string line = std::string("friends ") + (complete ? "complete" : "changes");
        for (const UserRecord& user : users)
            line += " " + std::to_string(user.id) + "/" + std::to_string(user.devices.size());
        add(line);
    }
    void onFriendPositions(const std::vector<PositionReport>& positions) override {
        std::string line = "positions";
        for (const PositionReport& p : positions)
            line += " " + std::to_string(p.deviceId) + "@" + std::to_string(p.point.x) + "," +
                    std::to_string(p.point.y);
        add(line);
    }
    void onFriendshipRequests(const std::vector<FriendshipRequest>&,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>&) override {
        add("requests new " + std::to_string(added.size()));
    }
    void onMessagesReceived(std::int32_t kind, const std::vector<IncomingMessage>& messages) override {
        if (!messages.empty()) add("messages " + std::to_string(kind) + " " + utf8(messages[0].message.text));
    }
    void onGroups(bool complete, const std::vector<GroupRecord>&, const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>&) override {
        add(std::string("groups ") + (complete ? "complete " : "") + std::to_string(current.size()));
    }
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override {
        add("history " + std::to_string(requestId) + " " + std::to_string(messages.size()));
    }

    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return lines_.size() >= count; });
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    void add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        }
        changed_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

TEST(FriendsPeerTest, AnswersLoginsAndRequestsAsItsAccountSaysAndSendsItsWorld) {
    OutgoingTalkHarness harness;
    FriendsPeerAccount account;
    addFriend(account, 2002, "Friend", 77, "Phone", 1000, 2000, 1800000000);
    account.requests.push_back(RequestEntry{0, 0, 0, 3003, u"Asker", u"Hello"});
    WireMessage message;
    message.id = 5;
    message.userId = 2002;
    message.text = u"See you";
    account.messages.push_back(message);
    account.history = {message, message};
    GroupEntry group;
    group.record.groupId = 40;
    group.record.present[kGroupName] = 1;
    group.record.name = u"Riders";
    account.groups.push_back(group);
    FriendsPeer peer(harness.peer, account);

    FriendsPacketSender sender(&harness.talk);
    FriendsPacketDispatcher dispatcher;
    Heard heard;
    dispatcher.addListener(&heard);
    harness.talk.setServiceHandler(&dispatcher, FriendsPeer::kService);
    harness.start(*sender.asPacketSource(), FriendsPeer::kService);
    StopTalkOnExit stop{harness};

    const std::array<std::uint8_t, 32> identifier{};
    sender.sendLogin(u"driver", 0, u"wrong", identifier);
    ASSERT_TRUE(heard.waitFor(1));
    sender.sendLogin(u"driver", 1, u"session-key", identifier);
    ASSERT_TRUE(heard.waitFor(7));
    peer.setResultCode(6);
    sender.sendRemoveFriend(2002);
    sender.sendGetHistory(0, 2002, os::DateTime(), 20, 0);
    ASSERT_TRUE(heard.waitFor(9));

    EXPECT_EQ(heard.lines(), (std::vector<std::string>{
                                 "result 1 23",
                                 "login 2 user 1001 device 4294967298 Orvalis test device key session-key",
                                 "friends complete 2002/1",
                                 "positions 77@1000,2000",
                                 "requests new 1",
                                 "messages 0 See you",
                                 "groups complete 1",
                                 "result 3 6",
                                 "history 4 2",
                             }));
    const std::vector<FriendsRequest> logins = peer.requestsOf(0);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(std::get<LoginRequest>(logins[1].body).loginKind, 1);
    EXPECT_EQ(peer.malformed(), 0u);
}

TEST(FriendsPeerTest, ASilentPeerHoldsItsAnswersBackUntilItSpeaksAgain) {
    OutgoingTalkHarness harness;
    FriendsPeer peer(harness.peer);
    FriendsPacketSender sender(&harness.talk);
    FriendsPacketDispatcher dispatcher;
    Heard heard;
    dispatcher.addListener(&heard);
    harness.talk.setServiceHandler(&dispatcher, FriendsPeer::kService);
    harness.start(*sender.asPacketSource(), FriendsPeer::kService);
    StopTalkOnExit stop{harness};
    std::vector<std::uint8_t> told;
    std::mutex toldLock;
    peer.setObserver([&](const FriendsRequest& request) {
        std::lock_guard<std::mutex> guard(toldLock);
        told.push_back(request.type);
    });

    peer.setSilent(true);
    sender.sendRemoveFriend(1);
    sender.sendLogout();
    ASSERT_TRUE(peer.waitForRequests(20, 1));
    EXPECT_TRUE(heard.lines().empty()) << "nothing is answered while silent";
    peer.setLoginCode(99);
    peer.setSilent(false);
    sender.sendLogin(u"driver", 0, u"secret", std::array<std::uint8_t, 32>{});
    ASSERT_TRUE(heard.waitFor(2));
    EXPECT_EQ(heard.lines(), (std::vector<std::string>{"result 1 0", "result 2 99"}))
        << "the held request is answered first, when the peer speaks again";
    // The held request is told again once answered; the logout had nothing
    // to answer and is not.  The observer runs after the answer went out.
    const auto toldSoFar = [&] {
        std::lock_guard<std::mutex> guard(toldLock);
        return told;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (toldSoFar().size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(toldSoFar(), (std::vector<std::uint8_t>{36, 20, 36, 0}));
}

}  // namespace
}  // namespace services::testing
