// The friends server's packets as bytes, through the dispatcher to a
// listener that writes down every field it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace services {
namespace {

// Little-endian bytes as the server writes them.
class Wire {
public:
    Wire& u8(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Wire& u16(std::uint32_t v) { return put(v, 2); }
    Wire& s16(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 2); }
    Wire& u32(std::uint32_t v) { return put(v, 4); }
    Wire& s32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
    Wire& u64(std::uint64_t v) { return put(v, 8); }
    // A talk string of UTF-8 bytes.
    Wire& text(const std::string& utf8) {
        u16(static_cast<std::uint32_t>(utf8.size()));
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        return *this;
    }
    Wire& raw(const Wire& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    Wire& put(std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

std::string utf8(const os::String& text) { return "'" + os::toUtf8String(text) + "'"; }

template <class T, class Show>
std::string listOf(const std::vector<T>& items, Show show) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + show(items[i]);
    return out + "]";
}

std::string ids(const std::vector<std::int32_t>& v) {
    return listOf(v, [](std::int32_t id) { return std::to_string(id); });
}
std::string ids(const std::vector<std::uint64_t>& v) {
    return listOf(v, [](std::uint64_t id) { return std::to_string(id); });
}

std::string value(std::int32_t field, const ProfileValue& v) {
    if (field == 5) return "b" + std::to_string(v.byteValue);
    if (field == 8 || field == 18) return "i" + std::to_string(v.intValue);
    return utf8(v.text);
}

std::string change(const ProfileChange& c) {
    return std::to_string(c.index) + ":" + (c.present ? value(c.index, c.value) : "-");
}

std::string profile(const UserProfile& p) {
    std::string out = "{";
    for (std::int32_t field = 0; field < 23; ++field)
        if (p.hasField(field))
            out += (out.size() > 1 ? " " : "") + std::to_string(field) + ":" + value(field, p.field(field));
    return out + "}";
}

std::string device(const DeviceRecord& d) {
    std::string out = "{" + std::to_string(d.id);
    if (d.hasListed) out += " listed" + std::to_string(d.listed);
    if (d.hasServerName) out += " server" + utf8(d.serverName);
    if (d.hasCustomName) out += " custom" + utf8(d.customName);
    return out + "}";
}

std::string user(const UserRecord& u) {
    std::string out = "user " + std::to_string(u.id) + " p" + std::to_string(u.privacy);
    if (u.hasAlias) out += " alias" + utf8(u.alias);
    if (u.hasPrivacy) out += " privacy";
    if (u.hasProfile)
        out += std::string(" profile") + (u.replaceProfile ? "!" : "") + listOf(u.profile, change);
    if (u.hasDevices)
        out += std::string(" devices") + (u.replaceDevices ? "!" : "") + listOf(u.devices, device) + "-" +
               ids(u.removedDevices);
    return out;
}

std::string position(const PositionReport& p) {
    return "{" + std::to_string(p.deviceId) + " " + std::to_string(p.point.x) + "," +
           std::to_string(p.point.y) + " t" + std::to_string(p.time) + " f" + std::to_string(p.flag) + " v" +
           std::to_string(p.speed) + "}";
}

std::string message(const IncomingMessage& m) {
    const MessageRecord& r = m.message;
    std::string out = "{" + std::to_string(r.id) + " t" + std::to_string(r.time.toUnixTime()) + " f" +
                      std::to_string(r.flags) + " u" + std::to_string(m.userId) + " g" +
                      std::to_string(m.groupId) + " " + utf8(r.subject) + " " + utf8(r.text);
    if (r.hasLocation) out += " at" + std::to_string(r.x) + "," + std::to_string(r.y);
    return out + " r" + std::to_string(r.requestId) + "}";
}

std::string request(const FriendshipRequest& r) {
    return "{" + std::to_string(r.userId) + " d" + std::to_string(r.direction) + " s" +
           std::to_string(r.status) + " " + utf8(r.name) + " " + utf8(r.text) + " r" +
           std::to_string(r.requestId) + "}";
}

std::string group(const GroupRecord& g) {
    std::string out = "{" + std::to_string(g.groupId) + " ";
    for (std::uint32_t bit = 0; bit < kGroupFieldCount; ++bit) out += g.has(bit) ? "1" : "0";
    if (g.has(kGroupName)) out += " name" + utf8(g.name);
    if (g.has(kGroupDescription)) out += " about" + utf8(g.description);
    if (g.has(kGroupAvatarKey)) out += " avatar" + utf8(g.avatarKey);
    if (g.has(kGroupPrivacy)) out += " privacy" + std::to_string(g.privacy);
    if (g.has(kGroupType)) out += " type" + std::to_string(g.type);
    if (g.has(kGroupMembership)) out += " member" + std::to_string(g.membership);
    if (g.has(kGroupInviter)) out += " inviter" + std::to_string(g.inviter);
    if (g.has(kGroupOwner)) out += " owner" + std::to_string(g.ownerId);
    if (g.has(kGroupUnusedFlag)) out += " unused" + std::to_string(g.unusedFlag);
    if (g.has(kGroupNotice)) out += " notice" + std::to_string(g.notice);
    return out + "}";
}

std::string member(const GroupMember& m) {
    std::string out = "{" + std::to_string(m.userId) + " v" + std::to_string(m.memberValue);
    if (m.banned) out += " banned";
    if (m.banEnd.year != 0) out += " until" + std::to_string(m.banEnd.toUnixTime());
    return out + "}";
}

// Writes one line per call, with every field it was given.
class Recorder : public FriendsPacketListener {
public:
    explicit Recorder(std::vector<std::string>& calls, std::string name = "") : calls_(calls), name_(name) {}

    void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) override {
        add("accepted",
            std::to_string(requestId) + " " + std::to_string(messageId) + " " + std::to_string(time));
    }
    void onMessagesReceived(std::int32_t kind, const std::vector<IncomingMessage>& messages) override {
        add("messages", std::to_string(kind) + " " + listOf(messages, message));
    }
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override {
        add("history", std::to_string(requestId) + " " + listOf(messages, message));
    }
    void onFriendPositions(const std::vector<PositionReport>& positions) override {
        add("friendPositions", listOf(positions, position));
    }
    void onPresence(const std::vector<std::uint64_t>& devicesOffline,
                    const std::vector<std::uint64_t>& devicesOnline,
                    const std::vector<std::int32_t>& usersOffline,
                    const std::vector<std::int32_t>& usersOnline) override {
        add("presence", ids(devicesOffline) + " " + ids(devicesOnline) + " " + ids(usersOffline) + " " +
                            ids(usersOnline));
    }
    void onLoginAccepted(std::uint32_t requestId, const UserRecord& own, std::uint64_t ownDeviceId,
                         const os::String& ownDeviceName, const os::String& sessionKey) override {
        add("login", std::to_string(requestId) + " " + user(own) + " " + std::to_string(ownDeviceId) + " " +
                         utf8(ownDeviceName) + " " + utf8(sessionKey));
    }
    void onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) override {
        add("found", std::to_string(requestId) + " " + listOf(users, [](const FoundUser& u) {
                         return "{" + std::to_string(u.userId) + " " + utf8(u.firstText) + " " +
                                utf8(u.secondText) + "}";
                     }));
    }
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override {
        add("info", std::to_string(requestId) + " " + ids(userIds) + " " + listOf(profiles, profile));
    }
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removed) override {
        add("requests", listOf(current, request) + " " + listOf(added, request) + " " + ids(removed));
    }
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>& removed) override {
        add("friends", std::to_string(complete) + " " + listOf(users, user) + " " + ids(removed));
    }
    void onOtherPositions(const std::vector<PositionReport>& positions,
                          const std::vector<std::uint64_t>& removed) override {
        add("otherPositions", listOf(positions, position) + " " + ids(removed));
    }
    void onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) override {
        add("owners", std::to_string(requestId) + " " + listOf(users, user));
    }
    void onOwnDevicePositions(const std::vector<PositionReport>& positions) override {
        add("ownPositions", listOf(positions, position));
    }
    void onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                           const std::vector<std::uint64_t>& online) override {
        add("states", ids(offline) + " " + ids(online));
    }
    void onGroups(bool complete, const std::vector<GroupRecord>& news,
                  const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>& removed) override {
        add("groups", std::to_string(complete) + " " + listOf(news, group) + " " + listOf(current, group) +
                          " " + ids(removed));
    }
    void onGroupCreated(std::int32_t requestId, const GroupRecord* created) override {
        add("created", std::to_string(requestId) + " " + (created ? group(*created) : "none"));
    }
    void onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) override {
        add("groupsFound", std::to_string(requestId) + " " + listOf(groups, group));
    }
    void onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) override {
        add("members", std::to_string(requestId) + " " + listOf(members, member));
    }
    void onGroupFlag(std::int32_t requestId, bool flag) override {
        add("flag", std::to_string(requestId) + " " + std::to_string(flag));
    }
    void onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) override {
        add("ownProfile", std::to_string(complete) + " " + listOf(changes, change));
    }
    void onRequestResult(std::int32_t requestId, std::uint8_t code) override {
        add("result", std::to_string(requestId) + " " + std::to_string(code));
    }
    void onSessionClosed() override { add("closed", ""); }

private:
    void add(const std::string& what, const std::string& args) {
        calls_.push_back(name_ + what + "(" + args + ")");
    }

    std::vector<std::string>& calls_;
    std::string name_;
};

struct Outcome {
    std::vector<std::string> calls;
    // "", "parsing" or the wrong version's message.
    std::string failure;
};

Outcome dispatch(std::uint8_t type, std::uint8_t version, const std::vector<std::uint8_t>& body) {
    Outcome outcome;
    FriendsPacketDispatcher dispatcher;
    Recorder recorder(outcome.calls);
    dispatcher.addListener(&recorder);
    TalkPacketStream stream(body.data(), static_cast<std::uint32_t>(body.size()));
    try {
        dispatcher.handlePacket(stream, version, type, static_cast<std::int32_t>(body.size()));
    } catch (const WrongPacketVersionException& wrong) {
        outcome.failure = os::toUtf8String(wrong.messageText());
    } catch (const PacketParsingException&) {
        outcome.failure = "parsing";
    }
    return outcome;
}

// One friends message on the wire.
Wire wireMessage(std::uint64_t id, std::int32_t time, std::uint8_t status, std::uint8_t direction,
                 std::uint8_t kind, std::int32_t groupId, std::int32_t userId, const std::string& subject,
                 const std::string& text, std::uint8_t hasLocation, std::uint32_t x = 0,
                 std::uint32_t y = 0) {
    Wire w;
    w.u64(id).s32(time).u8(status).u8(direction).u8(kind);
    if (kind == 1) w.s32(groupId);
    w.s32(userId).text(subject).text(text).u8(hasLocation);
    if (hasLocation == 1) w.u32(x).u32(y);
    return w;
}

constexpr std::uint64_t kBig = 0x0102030405060708ull;

struct Row {
    const char* name;
    std::uint8_t type;
    // -1: any version is read.
    std::int32_t version;
    std::vector<std::uint8_t> body;
    std::vector<std::string> calls;
    // Whether steps delivered before a cut stay delivered.
    bool inSteps = false;
};

std::vector<Row> goodPackets() {
    const std::string all = "1111111111";
    return {
        {"login accepted: own user, profile, devices, the own one's name",
         1,
         1,
         Wire()
             .u32(0xF0000007u)
             .s32(42)
             .u64(kBig)
             .text("key")
             .s32(3)
             .u8(0)
             .text("Nick")
             .u8(5)
             .u8(1)
             .u8(8)
             .u32(12)
             .u16(2)
             .u64(kBig)
             .text("Phone")
             .u64(99)
             .text("Tablet")
             .bytes(),
         {"login(4026531847 user 42 p2 profile[0:'Nick' 5:b1 8:i12] devices[{72623859790382856 "
          "server'Phone'} "
          "{99 server'Tablet'}]-[] 72623859790382856 'Phone' 'key')"}},
        {"request result", 2, 1, Wire().s32(0x01020304).u8(200).bytes(), {"result(16909060 200)"}},
        {"friend list: record with every part, a removal, a bare record",
         3,
         1,
         Wire()
             .u8(1)
             .u16(3)
             .s32(10)
             .u8(0)
             .u8(0x0F)
             .text("Al")
             .u8(3)
             .u8(2)
             .s32(2)
             .u8(0)
             .u8(0)
             .text("Nick")
             .u8(3)
             .u8(1)
             .u8(7)
             .u16(3)
             .u64(100)
             .u8(0)
             .u8(7)
             .u8(2)
             .text("S")
             .text("C")
             .u64(101)
             .u8(1)
             .u64(102)
             .u8(3)
             .u8(1)
             .u8(1)
             .s32(11)
             .u8(1)
             .s32(12)
             .u8(0)
             .u8(0)
             .bytes(),
         {"friends(1 [user 10 p3 alias'Al' privacy profile![0:'Nick' 3:-] devices![{100 listed0 server'S' "
          "custom'C'} {102 listed1}]-[101] user 12 p2] [11])"}},
        {"presence: only 1 is online",
         8,
         1,
         Wire().u16(3).u64(1).u8(1).u64(2).u8(0).u64(kBig).u8(2).u16(2).s32(5).u8(1).s32(-6).u8(7).bytes(),
         {"presence([2 72623859790382856] [1] [-6] [5])"}},
        {"positions in three sections; removals only reach the third",
         12,
         2,
         Wire()
             .u16(2)
             .u64(1)
             .u8(1)
             .u32(0x80000000u)
             .u32(5)
             .u32(1000)
             .s16(-1)
             .u8(9)
             .u64(2)
             .u8(2)
             .u16(1)
             .u64(kBig)
             .u8(0)
             .u32(10)
             .u32(20)
             .u32(30)
             .s16(15)
             .u8(0)
             .u16(2)
             .u64(4)
             .u8(2)
             .u64(5)
             .u8(7)
             .u32(1)
             .u32(2)
             .u32(3)
             .s16(300)
             .u8(0)
             .bytes(),
         {"ownPositions([{1 -2147483648,5 t1000 f1 v-1}])",
          "friendPositions([{72623859790382856 10,20 t30 f0 v15}])",
          "otherPositions([{5 1,2 t3 f0 v300}] [4])"},
         true},
        {"session closed", 21, -1, {}, {"closed()"}},
        {"message accepted",
         23,
         1,
         Wire().s32(7).u64(kBig).s32(1700000000).bytes(),
         {"accepted(7 72623859790382856 1700000000)"}},
        {"messages: user ones, then group ones",
         24,
         2,
         Wire()
             .s32(3)
             .raw(wireMessage(kBig, 1700000000, 0, 0, 0, 0, 5, "s", "hello", 1, 0xFFFFFFFFu, 7))
             .raw(wireMessage(9, 60, 3, 1, 1, 77, 6, "", "edited", 2))
             .raw(wireMessage(10, 61, 7, 0, 0, 0, 8, "", "odd", 0))
             .bytes(),
         {"messages(0 [{72623859790382856 t1700000000 f3 u5 g-1 's' 'hello' at-1,7 r-1} {10 t61 f1 u8 g-1 '' "
          "'odd' "
          "r-1}])",
          "messages(1 [{9 t60 f8 u6 g77 '' 'edited' r-1}])"}},
        {"messages read by the peer: nothing is read", 25, -1, Wire().u8(1).u32(2).bytes(), {}},
        {"history page keeps wire order and any kind",
         29,
         2,
         Wire()
             .s32(-9)
             .s32(3)
             .raw(wireMessage(1, 1, 2, 1, 1, 4, 5, "", "gone", 0))
             .raw(wireMessage(2, 2, 1, 0, 5, 0, 6, "", "kind5", 0))
             .raw(wireMessage(3, 3, 0, 1, 0, 0, 7, "", "mine", 0))
             .bytes(),
         {"history(-9 [{1 t1 f4 u5 g4 '' 'gone' r-1} {2 t2 f1 u6 g-1 '' 'kind5' r-1} {3 t3 f2 u7 g-1 '' "
          "'mine' "
          "r-1}])"}},
        {"users found",
         31,
         1,
         Wire().s32(7).s32(2).s32(1).text("Ann").text("a").s32(-2).text("B\xc3\xb6").text("").bytes(),
         {"found(7 [{1 'Ann' 'a'} {4294967294 'B\xc3\xb6' ''}])"}},
        {"friendship requests by selector",
         34,
         1,
         Wire()
             .u16(4)
             .u8(1)
             .u8(0)
             .u8(0)
             .s32(5)
             .text("Ann")
             .text("hi")
             .u8(0)
             .u8(1)
             .u8(1)
             .s32(6)
             .text("Bob")
             .text("yo")
             .u8(2)
             .u8(0)
             .u8(0)
             .s32(7)
             .text("Cy")
             .u8(9)
             .u8(0)
             .u8(0)
             .s32(8)
             .text("Dee")
             .text("x")
             .bytes(),
         {"requests([{5 d0 s0 'Ann' 'hi' r-1}] [{6 d1 s1 'Bob' 'yo' r-1}] [7])"}},
        {"device owners",
         44,
         1,
         Wire()
             .s32(7)
             .s32(2)
             .s32(5)
             .s32(1)
             .u8(0)
             .text("Nick")
             .u16(2)
             .u64(1)
             .text("A")
             .u64(2)
             .text("B")
             .s32(6)
             .s32(0)
             .u16(0)
             .bytes(),
         {"owners(7 [user 5 p2 profile[0:'Nick'] devices[{1 server'A'} {2 server'B'}]-[] user 6 p2 profile[] "
          "devices[]-[]])"}},
        {"groups found carry four fields",
         48,
         1,
         Wire().u32(0x80000001u).s32(1).s32(3).text("G").text("D").text("K").u8(2).bytes(),
         {"groupsFound(2147483649 [{3 1110100000 name'G' about'D' avatar'K' type2}])"}},
        {"group list: every field, a removal, only ignored bits",
         51,
         1,
         Wire()
             .u8(1)
             .u16(3)
             .s32(1)
             .u8(0)
             .u16(0x03FF)
             .text("N")
             .text("D")
             .text("A")
             .u8(255)
             .u8(2)
             .u8(3)
             .s32(8)
             .s32(9)
             .u8(2)
             .u8(5)
             .s32(2)
             .u8(2)
             .s32(3)
             .u8(1)
             .u16(0xFC00)
             .bytes(),
         {"groups(1 [{1 " + all +
          " name'N' about'D' avatar'A' privacy255 type2 member3 inviter8 owner9 unused1 notice1}] [{3 "
          "0000000000}] "
          "[2])"}},
        {"own device states: only 1 is online",
         54,
         1,
         Wire().u16(3).u64(1).u8(1).u64(2).u8(0).u64(3).u8(2).bytes(),
         {"states([2 3] [1])"}},
        {"group created: the lists first, then the group",
         60,
         1,
         Wire().s32(7).s32(5).u8(1).u16(0x0011).text("New").u8(1).bytes(),
         {"groups(0 [] [{5 1000100000 name'New' type1}] [])", "created(7 {5 1000100000 name'New' type1})"}},
        {"group members: only banned 1 carries an end",
         70,
         2,
         Wire()
             .s32(7)
             .s32(3)
             .s32(1)
             .u8(4)
             .u8(1)
             .s32(0)
             .s32(2)
             .u8(0)
             .u8(2)
             .s32(3)
             .u8(1)
             .u8(1)
             .s32(1700000000)
             .bytes(),
         {"members(7 [{1 v4 banned until0} {2 v0} {3 v1 banned until1700000000}])"}},
        {"users info: ids and profiles side by side",
         72,
         1,
         Wire().s32(7).s32(2).s32(5).s32(2).u8(0).text("A").u8(18).u32(1234).s32(6).s32(0).bytes(),
         {"info(7 [5 6] [{0:'A' 18:i1234} {}])"}},
        {"group flag", 81, 1, Wire().s32(7).u8(1).bytes(), {"flag(7 1)"}},
        {"own profile",
         84,
         1,
         Wire().u8(1).s32(2).u8(0).u8(0).text("Me").u8(5).u8(1).bytes(),
         {"ownProfile(1 [0:'Me' 5:-])"}},
    };
}

TEST(FriendsPacketDispatcher, ReadsEveryIncomingTypeAndRefusesWrongVersionsAndCutBodies) {
    const std::vector<Row> rows = goodPackets();
    ASSERT_EQ(rows.size(), 21u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome good =
            dispatch(row.type, static_cast<std::uint8_t>(row.version < 0 ? 7 : row.version), row.body);
        EXPECT_EQ(good.failure, "");
        EXPECT_EQ(good.calls, row.calls);

        if (row.version >= 0) {
            for (const int wrong : {0, row.version == 1 ? 2 : 1, 255}) {
                const Outcome refused = dispatch(row.type, static_cast<std::uint8_t>(wrong), row.body);
                EXPECT_EQ(refused.failure, "Received wrong packet version (service 2)") << wrong;
                EXPECT_TRUE(refused.calls.empty()) << wrong;
            }
        }

        // Types that read nothing take any cut; all others fail on every one.
        const bool readsBody = !row.body.empty() && row.type != 25;
        for (std::size_t cut = 0; readsBody && cut < row.body.size(); ++cut) {
            const std::vector<std::uint8_t> prefix(row.body.begin(), row.body.begin() + cut);
            const Outcome cutShort = dispatch(row.type, static_cast<std::uint8_t>(row.version), prefix);
            EXPECT_EQ(cutShort.failure, "parsing") << "cut at " << cut;
            if (row.inSteps) {
                ASSERT_LT(cutShort.calls.size(), row.calls.size()) << "cut at " << cut;
                EXPECT_EQ(cutShort.calls, std::vector<std::string>(row.calls.begin(),
                                                                   row.calls.begin() + cutShort.calls.size()))
                    << "cut at " << cut;
            } else {
                EXPECT_TRUE(cutShort.calls.empty()) << "cut at " << cut;
            }
        }
    }
}

}  // namespace
}  // namespace services
