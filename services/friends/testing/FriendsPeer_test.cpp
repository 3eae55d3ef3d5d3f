// The friends peer as a client meets it: the client's own sender and
// dispatcher on talk service 2 of an in-memory connection.
#include "services/friends/testing/FriendsPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
        std::lock_guard<std::mutex> guard(lock_);
        ownUser_ = own;
    }
    void onRequestResult(std::int32_t requestId, std::uint8_t code) override {
        add("result " + std::to_string(requestId) + " " + std::to_string(code));
    }
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>&) override {
        std::string line = std::string("friends ") + (complete ? "complete" : "changes");
        for (const UserRecord& user : users)
            line += " " + std::to_string(user.id) + "/" + std::to_string(user.devices.size());
        {
            std::lock_guard<std::mutex> guard(lock_);
            friends_.insert(friends_.end(), users.begin(), users.end());
        }
        add(line);
    }
    void onPresence(const std::vector<std::uint64_t>& devicesOffline,
                    const std::vector<std::uint64_t>& devicesOnline,
                    const std::vector<std::int32_t>& usersOffline,
                    const std::vector<std::int32_t>& usersOnline) override {
        add("presence devices " + ids(devicesOnline) + "/" + ids(devicesOffline) + " users " +
            ids(usersOnline) + "/" + ids(usersOffline));
    }
    void onOwnDevicePositions(const std::vector<PositionReport>& positions) override {
        add("own" + places(positions));
    }
    void onOtherPositions(const std::vector<PositionReport>& positions,
                          const std::vector<std::uint64_t>& removed) override {
        add("others" + places(positions) + " gone " + ids(removed));
    }
    void onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) override {
        std::string line = std::string("own profile ") + (complete ? "complete" : "changes");
        for (const ProfileChange& c : changes)
            line += " " + std::to_string(c.index) + "=" + utf8(c.value.text);
        add(line);
    }
    void onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                           const std::vector<std::uint64_t>& online) override {
        add("own states " + ids(online) + "/" + ids(offline));
    }
    void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) override {
        add("accepted " + std::to_string(requestId) + " as " + std::to_string(messageId) + " at " +
            std::to_string(time));
    }
    void onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) override {
        std::string line = "found users " + std::to_string(requestId);
        for (const FoundUser& u : users) line += " " + std::to_string(u.userId) + ":" + utf8(u.firstText);
        add(line);
    }
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override {
        std::string line = "users " + std::to_string(requestId);
        for (std::size_t i = 0; i < userIds.size(); ++i)
            line += " " + std::to_string(userIds[i]) + ":" + utf8(profiles[i].field(kNicknameField).text);
        add(line);
    }
    void onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) override {
        std::string line = "owners " + std::to_string(requestId);
        for (const UserRecord& user : users) {
            line += " " + std::to_string(user.id) + ":";
            for (const DeviceRecord& d : user.devices) line += " " + std::to_string(d.id);
        }
        add(line);
    }
    void onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) override {
        std::string line = "found groups " + std::to_string(requestId);
        for (const GroupRecord& g : groups) line += " " + std::to_string(g.groupId) + ":" + utf8(g.name);
        add(line);
    }
    void onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) override {
        std::string line = "members " + std::to_string(requestId);
        for (const GroupMember& m : members)
            line += " " + std::to_string(m.userId) + (m.banned ? "/banned" : "");
        add(line);
    }
    void onGroupCreated(std::int32_t requestId, const GroupRecord* group) override {
        add("created " + std::to_string(requestId) +
            (group == nullptr
                 ? std::string(" nothing")
                 : " " + std::to_string(group->groupId) + " " + utf8(group->name) + " type " +
                       std::to_string(group->type) + " owner " + std::to_string(group->ownerId)));
    }
    void onGroupFlag(std::int32_t requestId, bool flag) override {
        add("flag " + std::to_string(requestId) + " " + (flag ? "banned" : "free"));
    }
    void onFriendPositions(const std::vector<PositionReport>& positions) override {
        add("positions" + places(positions));
    }
    void onFriendshipRequests(const std::vector<FriendshipRequest>&,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>&) override {
        add("requests new " + std::to_string(added.size()));
    }
    void onMessagesReceived(std::int32_t kind, const std::vector<IncomingMessage>& messages) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const IncomingMessage& m : messages) received_.push_back(m);
        }
        if (!messages.empty()) add("messages " + std::to_string(kind) + " " + utf8(messages[0].message.text));
    }
    void onGroups(bool complete, const std::vector<GroupRecord>&, const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>&) override {
        add(std::string("groups ") + (complete ? "complete " : "") + std::to_string(current.size()));
    }
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            std::vector<std::uint64_t>& ids = pages_[requestId];
            for (const IncomingMessage& m : messages) ids.push_back(m.message.id);
        }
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
    UserRecord ownUser() {
        std::lock_guard<std::mutex> guard(lock_);
        return ownUser_;
    }
    std::vector<UserRecord> friends() {
        std::lock_guard<std::mutex> guard(lock_);
        return friends_;
    }
    // The message ids of the history page answering a request.
    std::vector<std::uint64_t> page(std::int32_t requestId) {
        std::lock_guard<std::mutex> guard(lock_);
        return pages_[requestId];
    }
    std::vector<IncomingMessage> received() {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }

private:
    template <typename T>
    static std::string ids(const std::vector<T>& values) {
        std::string text;
        for (const T& value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
        return text.empty() ? "-" : text;
    }
    static std::string places(const std::vector<PositionReport>& positions) {
        std::string line;
        for (const PositionReport& p : positions)
            line += " " + std::to_string(p.deviceId) + "@" + std::to_string(p.point.x) + "," +
                    std::to_string(p.point.y);
        return line;
    }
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
    UserRecord ownUser_;
    std::vector<UserRecord> friends_;
    std::map<std::int32_t, std::vector<std::uint64_t>> pages_;
    std::vector<IncomingMessage> received_;
};

// The client's sender and dispatcher on an in-memory talk connection to a
// peer holding the account.
struct Client {
    explicit Client(const FriendsPeerAccount& account) : peer(harness.peer, account) {
        dispatcher.addListener(&heard);
        harness.talk.setServiceHandler(&dispatcher, FriendsPeer::kService);
        harness.start(*sender.asPacketSource(), FriendsPeer::kService);
    }
    ~Client() { harness.stop(); }

    // Logs in and waits for the login answer and the world's count packets.
    bool logIn(std::size_t count) {
        sender.sendLogin(u"driver", 0, u"secret", std::array<std::uint8_t, 32>{});
        return heard.waitFor(count);
    }

    OutgoingTalkHarness harness;
    FriendsPeer peer;
    FriendsPacketSender sender{&harness.talk};
    FriendsPacketDispatcher dispatcher;
    Heard heard;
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
    ASSERT_TRUE(heard.waitFor(10));
    peer.setResultCode(6);
    sender.sendRemoveFriend(2002);
    sender.sendGetHistory(0, 2002, os::DateTime(), 20, 0);
    ASSERT_TRUE(heard.waitFor(12));

    EXPECT_EQ(heard.lines(), (std::vector<std::string>{
                                 "result 1 23",
                                 "login 2 user 1001 device 4294967298 Orvalis test device key session-key",
                                 "friends complete 2002/1",
                                 "presence devices 77/- users 2002/-",
                                 "own",
                                 "positions 77@1000,2000",
                                 "others gone -",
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

    const auto toldSoFar = [&] {
        std::lock_guard<std::mutex> guard(toldLock);
        return told;
    };
    const auto waitTold = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (toldSoFar().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };

    peer.setSilent(true);
    sender.sendRemoveFriend(1);
    sender.sendLogout();
    ASSERT_TRUE(peer.waitForRequests(20, 1));
    // The observer hears a request after it was recorded, on the peer's
    // thread: both are told before the peer speaks again.
    waitTold(2);
    EXPECT_TRUE(heard.lines().empty()) << "nothing is answered while silent";
    peer.setLoginCode(99);
    peer.setSilent(false);
    sender.sendLogin(u"driver", 0, u"secret", std::array<std::uint8_t, 32>{});
    ASSERT_TRUE(heard.waitFor(2));
    EXPECT_EQ(heard.lines(), (std::vector<std::string>{"result 1 0", "result 2 99"}))
        << "the held request is answered first, when the peer speaks again";
    // The held request is told again once answered; the logout had nothing
    // to answer and is not.  The observer runs after the answer went out.
    waitTold(4);
    EXPECT_EQ(toldSoFar(), (std::vector<std::uint8_t>{36, 20, 36, 0}));
}

TEST(FriendsPeerTest, TheLoginAnswerCarriesTheOwnAccountAndTheWorldAroundIt) {
    FriendsPeerAccount account;
    account.profile.push_back(ProfileChange{1, ProfileValue{u"Jo", 0, -1}, 1});
    account.ownDevices.push_back(NamedDevice{0x0000000500000006ull, u"Tablet"});
    addFriend(account, 2002, "Friend", 77, "Phone", 1000, 2000, 1800000000,
              "http://127.0.0.1:8080/avatar?u=2002");
    account.ownPositions.push_back(PositionEntry{account.deviceId, 1, 10, 20, 1800000000, -1, 0});
    addDeviceAround(account, 301, 5, 6, 1800000000, 4001, "Owner", "Car");
    addDeviceAround(account, 302, 7, 8, 1800000000, 4001, "Owner", "Bike");
    account.ownProfile = {ProfileChange{0, ProfileValue{u"Driver", 0, -1}, 1},
                          ProfileChange{2, ProfileValue{u"Town", 0, -1}, 1}};
    account.ownDeviceStates = {DeviceState{account.deviceId, 1}, DeviceState{0x0000000500000006ull, 0}};
    Client client(account);
    ASSERT_TRUE(client.logIn(8));

    EXPECT_EQ(client.heard.lines(),
              (std::vector<std::string>{
                  "login 1 user 1001 device 4294967298 Orvalis test device key session-key",
                  "friends complete 2002/1",
                  "presence devices 77/- users 2002/-",
                  "own 4294967298@10,20",
                  "positions 77@1000,2000",
                  "others 301@5,6 302@7,8 gone -",
                  "own profile complete 0=Driver 2=Town",
                  "own states 4294967298/21474836486",
              }));
    const UserRecord own = client.heard.ownUser();
    ASSERT_EQ(own.profile.size(), 2u);
    EXPECT_EQ(own.profile[1].index, 1);
    EXPECT_EQ(utf8(own.profile[1].value.text), "Jo");
    ASSERT_EQ(own.devices.size(), 2u);
    EXPECT_EQ(own.devices[1].id, 0x0000000500000006ull);
    EXPECT_EQ(utf8(own.devices[1].serverName), "Tablet");

    const std::vector<UserRecord> friends = client.heard.friends();
    ASSERT_EQ(friends.size(), 1u);
    ASSERT_EQ(friends[0].profile.size(), 2u);
    EXPECT_EQ(friends[0].profile[1].index, static_cast<std::int32_t>(kAvatarUrlField));
    EXPECT_EQ(utf8(friends[0].profile[1].value.text), "http://127.0.0.1:8080/avatar?u=2002");
    ASSERT_EQ(friends[0].devices.size(), 1u);
    EXPECT_EQ(friends[0].devices[0].hasListed, 1);
    EXPECT_EQ(friends[0].devices[0].listed, 1);
}

TEST(FriendsPeerTest, AnswersEachRequestFromItsWorldOrWithTheCodeSetForItsType) {
    FriendsPeerAccount account;
    WireMessage message;
    message.id = 5;
    message.userId = 2002;
    account.history = {message, message};
    account.foundUsers = {FoundUser{11, u"Anna", u""}, FoundUser{12, u"Bob", u""}};
    account.users = {UserInfoEntry{4001, {ProfileChange{0, ProfileValue{u"Owner", 0, -1}, 1}}},
                     UserInfoEntry{12, {ProfileChange{0, ProfileValue{u"Bob", 0, -1}, 1}}}};
    addDeviceAround(account, 301, 5, 6, 1800000000, 4001, "Owner", "Car");
    addDeviceAround(account, 302, 7, 8, 1800000000, 4001, "Owner", "Bike");
    addDeviceAround(account, 303, 9, 9, 1800000000, 4002, "Other", "Van");
    GroupRecord riders;
    riders.groupId = 40;
    riders.name = u"Riders";
    account.foundGroups = {riders};
    account.members[40] = {MemberEntry{1, 0, 0, 0}, MemberEntry{2, 0, 0, 0}, MemberEntry{3, 0, 0, 0}};
    account.banned[40] = {MemberEntry{7, 0, 1, 0}, MemberEntry{8, 0, 2, 0}};
    Client client(account);
    ASSERT_TRUE(client.logIn(4));  // the login answer and the three position sections

    using Send = std::function<std::uint32_t(FriendsPacketSender&)>;
    struct Case {
        const char* what;
        Send send;
        // "#" stands for the request's id.
        std::vector<std::string> heard;
        std::function<void(FriendsPeer&)> before = nullptr;
    };
    const Case cases[] = {
        {"a message to a user",
         [](FriendsPacketSender& s) { return s.sendMessage(0, 2002, u"Hi", false, os::Point{}); },
         {"accepted # as 900001 at 1800000000"}},
        {"a message to a group takes the next id",
         [](FriendsPacketSender& s) {
             return s.sendMessage(1, 40, u"All", true, os::Point{5, 6});
         },
         {"accepted # as 900002 at 1800000000"}},
        {"a history page",
         [](FriendsPacketSender& s) { return s.sendGetHistory(0, 2002, os::DateTime(), 50, 0); },
         {"history # 2"}},
        {"a user search",
         [](FriendsPacketSender& s) { return s.sendFindUsers(0, u"a", 100, 0); },
         {"found users # 11:Anna 12:Bob"}},
        {"owners of the asked devices only",
         [](FriendsPacketSender& s) {
             return s.sendGetDeviceOwners({303, 999, 302});
         },
         {"owners # 4001: 302 4002: 303"}},
        {"no owner known", [](FriendsPacketSender& s) { return s.sendGetDeviceOwners({999}); }, {"owners #"}},
        {"profiles of the known users, in the order asked",
         [](FriendsPacketSender& s) {
             return s.sendGetUsersInfo({12, 99, 4001});
         },
         {"users # 12:Bob 4001:Owner"}},
        {"a group search",
         [](FriendsPacketSender& s) { return s.sendFindGroups(1, u"ri", 20, 0); },
         {"found groups # 40:Riders"}},
        {"the first member page",
         [](FriendsPacketSender& s) { return s.sendGetGroupMembers(40, 2, 0); },
         {"members # 1 2"}},
        {"the second member page",
         [](FriendsPacketSender& s) { return s.sendGetGroupMembers(40, 2, 1); },
         {"members # 3"}},
        {"a page past the end",
         [](FriendsPacketSender& s) { return s.sendGetGroupMembers(40, 2, 2); },
         {"members #"}},
        {"members of an unknown group",
         [](FriendsPacketSender& s) { return s.sendGetGroupMembers(41, 2, 0); },
         {"members #"}},
        {"the ban page",
         [](FriendsPacketSender& s) { return s.sendGetBannedUsers(40, 20, 0); },
         {"members # 7/banned 8"}},
        {"a banned user",
         [](FriendsPacketSender& s) { return s.sendGetGroupFlag(40, 7); },
         {"flag # banned"}},
        {"a ban entry that does not ban",
         [](FriendsPacketSender& s) { return s.sendGetGroupFlag(40, 8); },
         {"flag # free"}},
        {"a ban flag in another group",
         [](FriendsPacketSender& s) { return s.sendGetGroupFlag(41, 7); },
         {"flag # free"}},
        {"a created group comes as a change, then as created",
         [](FriendsPacketSender& s) { return s.sendCreateGroup(u"Hikers", u"Up hills", u"", 1); },
         {"groups 1", "created # 5001 Hikers type 1 owner 1001"}},
        {"a request without an answer of its own",
         [](FriendsPacketSender& s) { return s.sendFriendshipRequest(12, u"Hello"); },
         {"result # 0"}},
        {"a refused friendship request",
         [](FriendsPacketSender& s) { return s.sendFriendshipRequest(12, u"Hello"); },
         {"result # 31"},
         [](FriendsPeer& p) { p.setResultCode(5, 31); }},
        {"a refused message",
         [](FriendsPacketSender& s) { return s.sendMessage(0, 2002, u"Hi", false, os::Point{}); },
         {"result # 10"},
         [](FriendsPeer& p) { p.setResultCode(22, 10); }},
        {"a refused member page",
         [](FriendsPacketSender& s) { return s.sendGetGroupMembers(40, 2, 0); },
         {"result # 60"},
         [](FriendsPeer& p) { p.setResultCode(57, 60); }},
        {"the refusal taken back",
         [](FriendsPacketSender& s) { return s.sendFriendshipRequest(12, u"Hello"); },
         {"result # 0"},
         [](FriendsPeer& p) { p.setResultCode(5, std::nullopt); }},
        {"another type keeps its code",
         [](FriendsPacketSender& s) { return s.sendMessage(0, 2002, u"Hi", false, os::Point{}); },
         {"result # 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = client.heard.lines().size();
        if (c.before) c.before(client.peer);
        const std::uint32_t id = c.send(client.sender);
        ASSERT_TRUE(client.heard.waitFor(before + c.heard.size()));
        std::vector<std::string> expected;
        for (std::string line : c.heard) {
            const std::size_t mark = line.find('#');
            if (mark != std::string::npos) line.replace(mark, 1, std::to_string(id));
            expected.push_back(line);
        }
        const std::vector<std::string> lines = client.heard.lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
                  expected);
    }
    EXPECT_EQ(client.peer.malformed(), 0u);
}

// Ids 1 to n, the newest first, as the server keeps a conversation's
// messages: kind 0 with user, kind 1 in group.
std::vector<WireMessage> conversation(std::uint8_t kind, std::int32_t user, std::int32_t group,
                                      std::uint64_t firstId, std::uint64_t count) {
    std::vector<WireMessage> messages;
    for (std::uint64_t id = firstId + count - 1; id >= firstId; --id) {
        WireMessage m;
        m.id = id;
        m.time = 1800000000 + static_cast<std::int32_t>(id);
        m.kind = kind;
        m.userId = user;
        m.groupId = group;
        m.text = u"m";
        messages.push_back(m);
    }
    return messages;
}

std::vector<std::uint64_t> idRange(std::uint64_t newest, std::uint64_t oldest) {
    std::vector<std::uint64_t> ids;
    for (std::uint64_t id = newest; id >= oldest && id != 0; --id) ids.push_back(id);
    return ids;
}

TEST(FriendsPeerTest, ServesHistoryPagesOfTheAskedConversationOnly) {
    FriendsPeerAccount account;
    // 120 messages with user 2002 interleaved with another user's and a
    // group's, which the user's pages must not hold.
    for (const std::vector<WireMessage>& part :
         {conversation(0, 2002, 0, 1, 120), conversation(0, 3003, 0, 501, 3),
          conversation(1, 2002, 40, 601, 60)})
        account.history.insert(account.history.end(), part.begin(), part.end());
    std::stable_sort(account.history.begin(), account.history.end(),
                     [](const WireMessage& a, const WireMessage& b) { return a.time > b.time; });
    Client client(account);
    ASSERT_TRUE(client.logIn(1));  // an account with nothing else to send

    const os::DateTime noTime;
    const os::DateTime before = os::DateTime::fromUnixTime(1800000000 + 31);
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::int32_t peer;
        os::DateTime before;
        std::uint32_t page;
        std::vector<std::uint64_t> ids;
    };
    const Case cases[] = {
        {"the first page: the newest 50", 0, 2002, noTime, 0, idRange(120, 71)},
        {"the second page", 0, 2002, noTime, 1, idRange(70, 21)},
        {"the last page is short", 0, 2002, noTime, 2, idRange(20, 1)},
        {"past the end: an empty page", 0, 2002, noTime, 3, {}},
        {"another user's conversation", 0, 3003, noTime, 0, idRange(503, 501)},
        {"the group's conversation, by group id", 1, 40, noTime, 0, idRange(660, 611)},
        {"the group's second page", 1, 40, noTime, 1, idRange(610, 601)},
        {"a user id is no group id", 1, 2002, noTime, 0, {}},
        {"older than the before time", 0, 2002, before, 0, idRange(30, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t heard = client.heard.lines().size();
        const std::uint32_t id = client.sender.sendGetHistory(c.kind, c.peer, c.before, 50, c.page);
        ASSERT_TRUE(client.heard.waitFor(heard + 1));
        EXPECT_EQ(client.heard.page(static_cast<std::int32_t>(id)), c.ids);
    }
    const std::vector<FriendsRequest> asked = client.peer.requestsOf(28);
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(std::get<GetHistoryRequest>(asked[1].body).page, 1u);
    EXPECT_EQ(client.peer.malformed(), 0u);
}

TEST(FriendsPeerTest, PushesUserAndGroupMessagesThatLaterHistoryPagesHold) {
    FriendsPeerAccount account;
    account.history = conversation(0, 2002, 0, 1, 2);
    Client client(account);
    ASSERT_TRUE(client.logIn(1));  // an account with nothing else to send

    WireMessage fromUser;
    fromUser.userId = 2002;
    fromUser.time = 1800000100;
    fromUser.text = u"Where are you?";
    WireMessage inGroup;
    inGroup.kind = 1;
    inGroup.groupId = 40;
    inGroup.userId = 3003;
    inGroup.time = 1800000101;
    inGroup.text = u"On my way";
    inGroup.hasLocation = 1;
    inGroup.x = 70;
    inGroup.y = 80;
    WireMessage known = fromUser;
    known.id = 77;
    known.text = u"Again";
    ASSERT_TRUE(client.peer.pushMessages({fromUser, inGroup, known}));
    ASSERT_TRUE(client.heard.waitFor(3));

    const std::vector<IncomingMessage> received = client.heard.received();
    ASSERT_EQ(received.size(), 3u);
    struct Expected {
        std::int32_t kind;
        std::uint64_t id;
        std::int32_t user;
        std::int32_t group;
        std::string text;
        std::uint8_t hasLocation;
    };
    // The dispatcher hands the user messages on first, then the group's.
    const Expected expected[] = {{0, 900001, 2002, -1, "Where are you?", 0},
                                 {0, 77, 2002, -1, "Again", 0},
                                 {1, 900002, 3003, 40, "On my way", 1}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const IncomingMessage& m = received[i];
        EXPECT_EQ(m.conversationKind, expected[i].kind);
        EXPECT_EQ(m.message.id, expected[i].id);
        EXPECT_EQ(m.userId, expected[i].user);
        EXPECT_EQ(m.groupId, expected[i].group);
        EXPECT_EQ(utf8(m.message.text), expected[i].text);
        EXPECT_EQ(m.message.hasLocation, expected[i].hasLocation);
        // Status 0 and direction 0: unread and incoming.
        EXPECT_EQ(m.message.flags, 3u);
    }
    EXPECT_EQ(received[2].message.x, 70);
    EXPECT_EQ(received[2].message.y, 80);

    const std::uint32_t userPage = client.sender.sendGetHistory(0, 2002, os::DateTime(), 50, 0);
    const std::uint32_t groupPage = client.sender.sendGetHistory(1, 40, os::DateTime(), 50, 0);
    ASSERT_TRUE(client.heard.waitFor(5));
    EXPECT_EQ(client.heard.page(static_cast<std::int32_t>(userPage)),
              (std::vector<std::uint64_t>{77, 900001, 2, 1}));
    EXPECT_EQ(client.heard.page(static_cast<std::int32_t>(groupPage)), (std::vector<std::uint64_t>{900002}));
}

}  // namespace
}  // namespace services::testing
