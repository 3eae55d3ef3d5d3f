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
#include "map/testing/FuzzSeeds.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/testing/FriendsPacketBuilder.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace services {
namespace {

using namespace services::testing;

// Little-endian bytes as the server writes them.
class Wire {
public:
    // Takes a wide number so that test literals need no cast; the low 8 bits are kept.
    Wire& u8(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Wire& u16(std::uint32_t v) { return put(v, 2); }
    // Goes through unsigned, so a negative number keeps its two's complement bytes: -1 is written
    // as FF FF.
    Wire& s16(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 2); }
    Wire& u32(std::uint32_t v) { return put(v, 4); }
    Wire& s32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
    Wire& u64(std::uint64_t v) { return put(v, 8); }
    // A talk string of UTF-8 bytes.
    Wire& text(const std::string& utf8) {
        // The count is in bytes, not characters, and has 16 bits, so a text may have at most 65535
        // bytes.
        u16(static_cast<std::uint32_t>(utf8.size()));
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        return *this;
    }
    // Appends the other's bytes as they are, with no count before them, which lets a body be put
    // together from ready parts.
    Wire& raw(const Wire& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    // Shifts out the lowest byte first: 0x0102 in 2 bytes becomes 02 01.
    Wire& put(std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// The quotes make an empty text visible as '' in the expected lines, apart from a text that is not
// printed at all.
std::string utf8(const os::String& text) { return "'" + os::toUtf8String(text) + "'"; }

// Joins with single spaces and gives [] for an empty list, so a list that was delivered empty
// still leaves a trace in the line.
template <class T, class Show>
std::string listOf(const std::vector<T>& items, Show show) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + show(items[i]);
    return out + "]";
}

// Two overloads, because user and group ids are signed 32-bit numbers and device ids unsigned
// 64-bit ones; the presence row has a user -6 and a device above 32 bits.
std::string ids(const std::vector<std::int32_t>& v) {
    return listOf(v, [](std::int32_t id) { return std::to_string(id); });
}
std::string ids(const std::vector<std::uint64_t>& v) {
    return listOf(v, [](std::uint64_t id) { return std::to_string(id); });
}

// The field's number decides which member of the value holds the data: 5 the byte, 8 and 18 the
// integer, the others the text. The helpers that build changes below must fill the same member, or
// the line shows a default.
std::string value(std::int32_t field, const ProfileValue& v) {
    if (field == 5) return "b" + std::to_string(v.byteValue);
    if (field == 8 || field == 18) return "i" + std::to_string(v.intValue);
    return utf8(v.text);
}

// A cleared field shows as a dash, as in "3:-", so it differs from one set to an empty text,
// "3:''".
std::string change(const ProfileChange& c) {
    return std::to_string(c.index) + ":" + (c.present ? value(c.index, c.value) : "-");
}

std::string profile(const UserProfile& p) {
    std::string out = "{";
    // Asks for the 23 fields by number, so the output is in field order whatever order they had on
    // the wire.
    for (std::int32_t field = 0; field < 23; ++field)
        if (p.hasField(field))
            out += (out.size() > 1 ? " " : "") + std::to_string(field) + ":" + value(field, p.field(field));
    return out + "}";
}

// Each optional part is printed by its flag and not by its content: a name that is filled in but
// not marked present stays out of the line and fails the comparison.
std::string device(const DeviceRecord& d) {
    std::string out = "{" + std::to_string(d.id);
    if (d.hasListed) out += " listed" + std::to_string(d.listed);
    if (d.hasServerName) out += " server" + utf8(d.serverName);
    if (d.hasCustomName) out += " custom" + utf8(d.customName);
    return out + "}";
}

// The number after p is printed in any case; the word "privacy" tells that the packet carried it.
// A bare record therefore reads "user 12 p2", with the value the record starts with. An
// exclamation mark stands for a replace flag, and the removed devices follow the dash.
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

// Coordinates are shown as the record holds them, signed: 0x80000000 on the wire must come out as
// -2147483648.
std::string position(const PositionReport& p) {
    return "{" + std::to_string(p.deviceId) + " " + std::to_string(p.point.x) + "," +
           std::to_string(p.point.y) + " t" + std::to_string(p.time) + " f" + std::to_string(p.flag) + " v" +
           std::to_string(p.speed) + "}";
}

// The group and request ids are printed even when the message has none, so the expected lines show
// the -1 that stands for it. The location appears only when the record marks it present.
std::string message(const IncomingMessage& m) {
    const MessageRecord& r = m.message;
    std::string out = "{" + std::to_string(r.id) + " t" + std::to_string(r.time.toUnixTime()) + " f" +
                      std::to_string(r.flags) + " k" + std::to_string(m.conversationKind) + " u" +
                      std::to_string(m.userId) + " g" + std::to_string(m.groupId) + " " + utf8(r.subject) +
                      " " + utf8(r.text);
    if (r.hasLocation) out += " at" + std::to_string(r.location.x) + "," + std::to_string(r.location.y);
    return out + " r" + std::to_string(r.requestId) + "}";
}

std::string request(const FriendshipRequest& r) {
    return "{" + std::to_string(r.userId) + " d" + std::to_string(r.direction) + " s" +
           std::to_string(r.status) + " " + utf8(r.name) + " " + utf8(r.text) + " r" +
           std::to_string(r.requestId) + "}";
}

// Starts with one digit per field in bit order, then the values of the present ones. "1110100000"
// means that the first three fields and the fifth came, so a field marked by mistake shows even if
// its value is a default.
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
    // Year 0 means that no end was set. An end at Unix time 0 falls in 1970 and prints "until0",
    // so the two cases stay apart.
    if (m.banEnd.year != 0) out += " until" + std::to_string(m.banEnd.toUnixTime());
    return out + "}";
}

// Writes one line per call, with every field it was given.
class Recorder : public FriendsPacketListener {
public:
    // The list is held by reference and may be shared: several recorders with different names
    // write into one list, which shows the order of calls across listeners.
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
    // The order in the line is devices offline, devices online, users offline, users online;
    // swapped arguments would show as ids in the wrong bracket.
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
    // The two lists run side by side, one profile per id. A user without fields must still have an
    // empty profile, shown as {}, or the later ones would belong to the wrong ids.
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override {
        add("info", std::to_string(requestId) + " " + ids(userIds) + " " + listOf(profiles, profile));
    }
    // In the row for these requests the selector on the wire picks the list: 1 goes to current, 0
    // to added, 2 to removed with the user id alone, and 9 to none of them.
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removed) override {
        add("requests", listOf(current, request) + " " + listOf(added, request) + " " + ids(removed));
    }
    // A bool passes through to_string as 1 or 0, so the complete flag reads as a number at the
    // start of the line.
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
    // In the test packets a record of kind 0 lands in news, kind 1 in current, and kind 2 leaves
    // its id in removed.
    void onGroups(bool complete, const std::vector<GroupRecord>& news,
                  const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>& removed) override {
        add("groups", std::to_string(complete) + " " + listOf(news, group) + " " + listOf(current, group) +
                          " " + ids(removed));
    }
    // The pointer is null when the reply brought no created group, which the line shows as "none".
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
    // Needs no lock, because the tests call handlePacket() directly and the listeners run on the
    // same thread.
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

// Uses a new dispatcher and recorder per packet, so no state carries over from one case to the
// next. Calls made before an exception stay in the outcome, which is how the packets delivered in
// steps are checked. Other exception types are not caught and fail the test.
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

// The required and the sent version are kept apart, so the test can compare the packet builder
// with a number written by hand.
struct Row {
    const char* name;
    std::uint8_t type;
    // The version the type must carry; -1: any is read.
    std::int32_t version;
    // The version the server gave it.
    std::uint8_t sent;
    std::vector<std::uint8_t> body;
    std::vector<std::string> calls;
    // Whether steps delivered before a cut stay delivered.
    bool inSteps = false;
};

// Type and sent version come out of the built packet; the required version and the expected lines
// are given by the caller.
Row row(const char* name, std::int32_t version, const FriendsPacketBytes& packet,
        std::vector<std::string> calls, bool inSteps = false) {
    return {name,
            packet.type,
            version,
            packet.version,
            std::vector<std::uint8_t>(packet.body.begin(), packet.body.end()),
            std::move(calls),
            inSteps};
}

// For texts with bytes beyond ASCII, which the tests write as UTF-8 escapes; plain ones are mostly
// given as u"" literals.
os::String str(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }

// Leaves the present mark at its default, which counts as present; of these helpers only cleared()
// changes it.
ProfileChange textField(std::int32_t index, const std::string& text) {
    ProfileChange c;
    c.index = index;
    c.value.text = str(text);
    return c;
}
// For field 5, the one that value() shows as a byte.
ProfileChange byteField(std::int32_t index, std::uint8_t value) {
    ProfileChange c;
    c.index = index;
    c.value.byteValue = value;
    return c;
}
// For fields 8 and 18, which value() shows as integers.
ProfileChange intField(std::int32_t index, std::int32_t value) {
    ProfileChange c;
    c.index = index;
    c.value.intValue = value;
    return c;
}
ProfileChange cleared(std::int32_t index) {
    ProfileChange c;
    c.index = index;
    c.present = 0;
    return c;
}

// A negative listed value means that the record has no such mark. The names are pointers so that
// null can say "no name", while an empty string would be a name that is present and empty.
DeviceRecord deviceRecord(std::uint64_t id, std::int32_t listed, const char* server = nullptr,
                          const char* custom = nullptr) {
    DeviceRecord d;
    d.id = id;
    d.hasListed = listed >= 0 ? 1 : 0;
    d.listed = listed;
    if (server) d.hasServerName = 1, d.serverName = str(server);
    if (custom) d.hasCustomName = 1, d.customName = str(custom);
    return d;
}

// Kind 0 makes a record and kind 1 a removal: entry 11 below ends in the removed list and entry 12
// as a bare user.
FriendListEntry friendEntry(std::uint8_t kind, std::int32_t id) {
    FriendListEntry e;
    e.kind = kind;
    e.record.id = id;
    return e;
}

// The expected f number is built from status and direction: direction 0 adds 1, status 0 adds 2,
// status 2 adds 4 and status 3 adds 8. So status 0 with direction 0 gives f3, status 3 with
// direction 1 gives f8, and status 7 with direction 0 just f1. A hasLocation of 2 gives no
// location.
WireMessage wireMessage(std::uint64_t id, std::int32_t time, std::uint8_t status, std::uint8_t direction,
                        std::uint8_t kind, std::int32_t groupId, std::int32_t userId,
                        const std::string& subject, const std::string& text, std::uint8_t hasLocation,
                        std::uint32_t x = 0, std::uint32_t y = 0) {
    return {id, time, status, direction, kind, groupId, userId, str(subject), str(text), hasLocation, x, y};
}

// A message on the wire, for the bodies written by hand below.
Wire messageBytes(const WireMessage& m) {
    FriendsPacketBytes one = messagesPacket({m});
    Wire w;
    // Starts at 4 to leave out the message count that opens the packet's body, so several messages
    // can be placed behind one count written by hand.
    for (std::size_t i = 4; i < one.body.size(); ++i) w.u8(static_cast<std::uint8_t>(one.body[i]));
    return w;
}

// Marks the fields present but leaves their values alone; the caller fills in those it wants to
// see.
GroupEntry groupEntry(std::uint8_t kind, std::int32_t id, std::initializer_list<std::uint32_t> fields = {}) {
    GroupEntry e;
    e.kind = kind;
    e.record.groupId = id;
    for (const std::uint32_t field : fields) e.record.present[field] = 1;
    return e;
}

// Eight different bytes, so a wrong byte order or a value cut to 32 bits changes the number. In
// the expected lines it is 72623859790382856.
constexpr std::uint64_t kBig = 0x0102030405060708ull;

// One good packet per incoming type with the calls it must cause. Three tests go through this
// list, the last of them to build the fuzz seeds, so a changed row changes those seeds as well.
std::vector<Row> goodPackets() {
    UserRecord full;
    full.id = 10;
    full.hasAlias = 1;
    full.alias = u"Al";
    full.hasPrivacy = 1;
    full.privacy = 3;
    full.hasProfile = 1;
    // 2 here and 7 for the devices are odd on purpose: the replace flags count any value but 0,
    // and the line must show both exclamation marks.
    full.replaceProfile = 2;
    full.profile = {textField(0, "Nick"), cleared(3)};
    full.hasDevices = 1;
    full.replaceDevices = 7;
    full.removedDevices = {101};
    // The listed mark is true for 1 alone, so 2 must come out as listed0 and 1 as listed1.
    full.devices = {deviceRecord(100, 2, "S", "C"), deviceRecord(102, 1)};
    FriendListEntry withEverything;
    withEverything.record = full;

    GroupEntry everyField =
        groupEntry(0, 1,
                   {kGroupName, kGroupDescription, kGroupAvatarKey, kGroupPrivacy, kGroupType,
                    kGroupMembership, kGroupInviter, kGroupOwner, kGroupUnusedFlag, kGroupNotice});
    GroupRecord& g = everyField.record;
    g.name = u"N", g.description = u"D", g.avatarKey = u"A";
    // The unused flag 2 and the notice 5 are expected back as 1, being read as yes or no, while
    // privacy 255 keeps its value and must not turn negative.
    g.privacy = 255, g.type = 2, g.membership = 3, g.inviter = 8, g.ownerId = 9, g.unusedFlag = 2,
    g.notice = 5;
    GroupEntry onlyIgnoredBits = groupEntry(1, 3);
    // Bits 10 to 15, above the ten known fields. They must neither mark a field nor make the
    // parser read more bytes, so the record comes out with ten zeros.
    onlyIgnoredBits.highBits = 0xFC00;

    GroupRecord found;
    // No field is marked present here: a found group has a fixed set of four fields, and the
    // parser is expected to mark them itself.
    found.groupId = 3, found.name = u"G", found.description = u"D", found.avatarKey = u"K", found.type = 2;
    GroupEntry created = groupEntry(1, 5, {kGroupName, kGroupType});
    created.record.name = u"New", created.record.type = 1;

    // A messages packet is split by conversation kind, so message 10 is delivered before message
    // 9, which came earlier on the wire. A history page is one list in wire order and takes kind 5
    // too. A group id is kept for kind 1, as in g77; the messages of the other kinds show g-1.
    return {
        row("login accepted: own user, profile, devices, the own one's name", 1,
            loginAcceptedPacket(0xF0000007u, 42, kBig, u"key",
                                {textField(0, "Nick"), byteField(5, 1), intField(8, 12)},
                                {{kBig, u"Phone"}, {99, u"Tablet"}}),
            {"login(4026531847 user 42 p2 profile[0:'Nick' 5:b1 8:i12] devices[{72623859790382856 "
             "server'Phone'} "
             "{99 server'Tablet'}]-[] 72623859790382856 'Phone' 'key')"}),
        row("request result", 1, requestResultPacket(0x01020304, 200), {"result(16909060 200)"}),
        row("friend list: record with every part, a removal, a bare record", 1,
            friendListPacket(1, {withEverything, friendEntry(1, 11), friendEntry(0, 12)}),
            {"friends(1 [user 10 p3 alias'Al' privacy profile![0:'Nick' 3:-] devices![{100 listed0 server'S' "
             "custom'C'} {102 listed1}]-[101] user 12 p2] [11])"}),
        row("presence: only 1 is online", 1, presencePacket({{1, 1}, {2, 0}, {kBig, 2}}, {{5, 1}, {-6, 7}}),
            {"presence([2 72623859790382856] [1] [-6] [5])"}),
        row("positions in three sections; removals only reach the third", 2,
            positionsPacket({{1, 1, 0x80000000u, 5, 1000, -1, 9}, {2, 2}}, {{kBig, 0, 10, 20, 30, 15, 0}},
                            {{4, 2}, {5, 7, 1, 2, 3, 300, 0}}),
            {"ownPositions([{1 -2147483648,5 t1000 f1 v-1}])",
             "friendPositions([{72623859790382856 10,20 t30 f0 v15}])",
             "otherPositions([{5 1,2 t3 f0 v300}] [4])"},
            true),
        row("session closed", -1, sessionClosedPacket(), {"closed()"}),
        row("message accepted", 1, messageAcceptedPacket(7, kBig, 1700000000),
            {"accepted(7 72623859790382856 1700000000)"}),
        row("messages: user ones, then group ones", 2,
            messagesPacket({wireMessage(kBig, 1700000000, 0, 0, 0, 0, 5, "s", "hello", 1, 0xFFFFFFFFu, 7),
                            wireMessage(9, 60, 3, 1, 1, 77, 6, "", "edited", 2),
                            wireMessage(10, 61, 7, 0, 0, 0, 8, "", "odd", 0)}),
            {"messages(0 [{72623859790382856 t1700000000 f3 k0 u5 g-1 's' 'hello' at-1,7 r-1} {10 t61 f1 k0 "
             "u8 g-1 "
             "'' "
             "'odd' r-1}])",
             "messages(1 [{9 t60 f8 k1 u6 g77 '' 'edited' r-1}])"}),
        row("messages read by the peer: nothing is read", -1, messagesReadPacket(1, {2, kBig}), {}),
        row("history page keeps wire order and any kind", 2,
            messageHistoryPacket(-9, {wireMessage(1, 1, 2, 1, 1, 4, 5, "", "gone", 0),
                                      wireMessage(2, 2, 1, 0, 5, 0, 6, "", "kind5", 0),
                                      wireMessage(3, 3, 0, 1, 0, 0, 7, "", "mine", 0)}),
            {"history(-9 [{1 t1 f4 k1 u5 g4 '' 'gone' r-1} {2 t2 f1 k5 u6 g-1 '' 'kind5' r-1} {3 t3 f2 k0 u7 "
             "g-1 '' "
             "'mine' "
             "r-1}])"}),
        row("users found", 1, usersFoundPacket(7, {{1, u"Ann", u"a"}, {0xFFFFFFFEu, str("B\xc3\xb6"), u""}}),
            {"found(7 [{1 'Ann' 'a'} {4294967294 'B\xc3\xb6' ''}])"}),
        row("friendship requests by selector", 1,
            friendshipRequestsPacket({{1, 0, 0, 5, u"Ann", u"hi"},
                                      {0, 1, 1, 6, u"Bob", u"yo"},
                                      {2, 0, 0, 7, u"Cy", u""},
                                      {9, 0, 0, 8, u"Dee", u"x"}}),
            {"requests([{5 d0 s0 'Ann' 'hi' r-1}] [{6 d1 s1 'Bob' 'yo' r-1}] [7])"}),
        row("device owners", 1,
            userDevicesPacket(7, {{5, {textField(0, "Nick")}, {{1, u"A"}, {2, u"B"}}}, {6, {}, {}}}),
            {"owners(7 [user 5 p2 profile[0:'Nick'] devices[{1 server'A'} {2 server'B'}]-[] user 6 p2 "
             "profile[] "
             "devices[]-[]])"}),
        row("groups found carry four fields", 1, groupsFoundPacket(0x80000001u, {found}),
            {"groupsFound(2147483649 [{3 1110100000 name'G' about'D' avatar'K' type2}])"}),
        row("group list: every field, a removal, only ignored bits", 1,
            groupListPacket(1, {everyField, groupEntry(2, 2), onlyIgnoredBits}),
            {"groups(1 [{1 1111111111 name'N' about'D' avatar'A' privacy255 type2 member3 inviter8 owner9 "
             "unused1 "
             "notice1}] [{3 0000000000}] [2])"}),
        row("own device states: only 1 is online", 1, ownDeviceStatesPacket({{1, 1}, {2, 0}, {3, 2}}),
            {"states([2 3] [1])"}),
        row("group created: the lists first, then the group", 1, groupCreatedPacket(7, created),
            {"groups(0 [] [{5 1000100000 name'New' type1}] [])",
             "created(7 {5 1000100000 name'New' type1})"}),
        row("group members: only banned 1 carries an end", 2,
            groupMembersPacket(7, {{1, 4, 1, 0}, {2, 0, 2, 0}, {3, 1, 1, 1700000000}}),
            {"members(7 [{1 v4 banned until0} {2 v0} {3 v1 banned until1700000000}])"}),
        row("users info: ids and profiles side by side", 1,
            usersInfoPacket(7, {{5, {textField(0, "A"), intField(18, 1234)}}, {6, {}}}),
            {"info(7 [5 6] [{0:'A' 18:i1234} {}])"}),
        row("group flag", 1, groupFlagPacket(7, 1), {"flag(7 1)"}),
        row("own profile", 1, ownProfilePacket(1, {textField(0, "Me"), cleared(5)}),
            {"ownProfile(1 [0:'Me' 5:-])"}),
    };
}

TEST(FriendsPacketDispatcher, ReadsEveryIncomingTypeAndRefusesWrongVersionsAndCutBodies) {
    const std::vector<Row> rows = goodPackets();
    // The number of rows in the dispatcher's table. A new incoming type needs a packet in
    // goodPackets() and a higher number here.
    ASSERT_EQ(rows.size(), 21u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome good = dispatch(row.type, row.sent, row.body);
        if (row.version >= 0) {
            // Compares the builder's version with the one written by hand; a type that takes any
            // version has nothing to compare.
            EXPECT_EQ(row.sent, row.version);
        }
        EXPECT_EQ(good.failure, "");
        EXPECT_EQ(good.calls, row.calls);

        if (row.version >= 0) {
            // A type of version 1 is tried with 0, 2 and 255, one of version 2 with 0, 1 and 255,
            // so the neighbours on both sides and the largest value are refused.
            for (const int wrong : {0, row.version == 1 ? 2 : 1, 255}) {
                const Outcome refused = dispatch(row.type, static_cast<std::uint8_t>(wrong), row.body);
                EXPECT_EQ(refused.failure, "Received wrong packet version (service 2)") << wrong;
                // The body is good, so a call here would mean that it was parsed in spite of its
                // version.
                EXPECT_TRUE(refused.calls.empty()) << wrong;
            }
        }

        // Types that read nothing take any cut; all others fail on every one.
        const bool readsBody = !row.body.empty() && row.type != 25;
        // Tries each length from 0 to one byte short. The length passed on is that of the prefix,
        // so it is the parser that has to notice the missing bytes, not the copying of the body.
        for (std::size_t cut = 0; readsBody && cut < row.body.size(); ++cut) {
            const std::vector<std::uint8_t> prefix(row.body.begin(), row.body.begin() + cut);
            const Outcome cutShort = dispatch(row.type, row.sent, prefix);
            EXPECT_EQ(cutShort.failure, "parsing") << "cut at " << cut;
            if (row.inSteps) {
                // At least the last step must be missing, whatever the cut. The calls that were
                // made must equal the first ones of the full packet, complete and in order.
                ASSERT_LT(cutShort.calls.size(), row.calls.size()) << "cut at " << cut;
                EXPECT_EQ(cutShort.calls, std::vector<std::string>(row.calls.begin(),
                                                                   row.calls.begin() + cutShort.calls.size()))
                    << "cut at " << cut;
            } else {
                // These types are read to the end before the first listener is called, so a cut
                // body must leave no call behind.
                EXPECT_TRUE(cutShort.calls.empty()) << "cut at " << cut;
            }
        }
    }
}

TEST(FriendsPacketDispatcher, TypesWithoutABodyReadNothing) {
    // Bytes that fit neither type: if one of them were read as a body, the position checked below
    // would have moved.
    const std::vector<std::uint8_t> bytes = Wire().u8(1).u32(0xFFFFFFFFu).text("x").bytes();
    for (const int version : {0, 1, 2, 255}) {
        // With length 0 and with all the bytes, since neither the version nor the body matters for
        // types 21 and 25.
        for (const std::size_t length : {std::size_t{0}, bytes.size()}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << ", " << length << " bytes");
            FriendsPacketDispatcher dispatcher;
            std::vector<std::string> calls;
            Recorder recorder(calls);
            dispatcher.addListener(&recorder);

            TalkPacketStream ignored(bytes.data(), static_cast<std::uint32_t>(length));
            dispatcher.handlePacket(ignored, static_cast<std::uint8_t>(version), 25,
                                    static_cast<std::int32_t>(length));
            EXPECT_TRUE(calls.empty());
            // The position is still 0, so the body was left in the stream and not read and thrown
            // away.
            EXPECT_EQ(ignored.tell(), 0);

            TalkPacketStream closed(bytes.data(), static_cast<std::uint32_t>(length));
            dispatcher.handlePacket(closed, static_cast<std::uint8_t>(version), 21,
                                    static_cast<std::int32_t>(length));
            // The list was empty until this call, so this also proves that type 25 added nothing
            // and that the closing is told once.
            EXPECT_EQ(calls, std::vector<std::string>{"closed()"});
            EXPECT_EQ(closed.tell(), 0);
        }
    }
}

TEST(FriendsPacketDispatcher, AnUnknownTypeIsABadServerPacketBeforeAnythingIsRead) {
    const std::vector<std::uint8_t> bytes = Wire().s32(7).u8(0).bytes();
    // 20 and 22 lie on both sides of the known 21, 85 follows the highest known type, 4 falls into
    // a gap, and 0 and 255 are the ends of the range.
    for (const int type : {0, 4, 20, 22, 85, 255}) {
        SCOPED_TRACE(type);
        FriendsPacketDispatcher dispatcher;
        std::vector<std::string> calls;
        Recorder recorder(calls);
        dispatcher.addListener(&recorder);
        TalkPacketStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        try {
            dispatcher.handlePacket(stream, 1, static_cast<std::uint8_t>(type),
                                    static_cast<std::int32_t>(bytes.size()));
            ADD_FAILURE() << "no exception";
        } catch (const WrongPacketVersionException&) {
            ADD_FAILURE() << "taken for a wrong version";
        } catch (const PacketParsingException& bad) {
            EXPECT_EQ(os::toUtf8String(bad.messageText()), "Bad server packet");
        }
        // The type is refused before the body is copied, so the stream has not moved.
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_TRUE(calls.empty());
    }
}

// Where lists end, which flags count, and counts the body cannot hold.
TEST(FriendsPacketDispatcher, ListEndsFlagsAndCounts) {
    // More than 32767, so a count read as a signed 16-bit number would turn negative and fail.
    const std::string forty(40000, 'w');
    // For a failing case, calls holds what was delivered before the failure, which is empty unless
    // the type is delivered in steps.
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t version;
        std::vector<std::uint8_t> body;
        std::vector<std::string> calls;
        bool fails = false;
    };
    // The bodies are written by hand where a builder would not produce them. In the device case
    // the user's mask 8 announces devices and the count 2 covers both items: device 5 with kind 1
    // is removed, then device 6 with kind 0 is a record whose mask 2 brings the server name. In
    // the position case device 3 has one number and then the body ends, after two sections were
    // already delivered.
    const Case cases[] = {
        {"a friend entry of kind 5 ends the list; what follows is not read",
         3,
         1,
         Wire().u8(0).u16(3).s32(10).u8(0).u8(1).text("Al").s32(11).u8(5).u8(0xFF).u8(0xFF).bytes(),
         {"friends(0 [user 10 p2 alias'Al'] [])"}},
        {"the friend list's complete flag counts only 1",
         3,
         1,
         Wire().u8(2).u16(0).bytes(),
         {"friends(0 [] [])"}},
        {"a device item of kind 1 removes without ending the loop, any other kind is a record",
         3,
         1,
         Wire()
             .u8(1)
             .u16(1)
             .s32(10)
             .u8(0)
             .u8(8)
             .u8(0)
             .u16(2)
             .u64(5)
             .u8(1)
             .u64(6)
             .u8(0)
             .u8(2)
             .text("S")
             .bytes(),
         {"friends(1 [user 10 p2 devices[{6 server'S'}]-[5]] [])"}},
        {"a group record of kind 9 ends the list",
         51,
         1,
         Wire().u8(1).u16(3).s32(1).u8(1).u16(0).s32(2).u8(9).u8(0xAA).bytes(),
         {"groups(1 [] [{1 0000000000}] [])"}},
        {"the group list's complete flag counts only 1",
         51,
         1,
         Wire().u8(255).u16(0).bytes(),
         {"groups(0 [] [] [])"}},
        {"a created group of kind 0 is news, and no group is created",
         60,
         1,
         Wire().s32(7).s32(5).u8(0).u16(1).text("N").bytes(),
         {"groups(0 [{5 1000000000 name'N'}] [] [])", "created(7 none)"}},
        {"a created group of an unknown kind delivers nothing but the empty lists",
         60,
         1,
         Wire().s32(7).s32(5).u8(4).bytes(),
         {"groups(0 [] [] [])", "created(7 none)"}},
        {"an unknown conversation kind fails the whole messages packet",
         24,
         2,
         Wire()
             .s32(2)
             .raw(messageBytes(wireMessage(1, 1, 0, 0, 0, 0, 5, "", "fine", 0)))
             .raw(messageBytes(wireMessage(2, 2, 0, 0, 2, 0, 5, "", "bad", 0)))
             .bytes(),
         {},
         true},
        {"no devices: no own device name",
         1,
         1,
         Wire().u32(1).s32(2).u64(3).text("").s32(0).u16(0).bytes(),
         {"login(1 user 2 p2 profile[] devices[]-[] 3 '' '')"}},
        {"the own device listed twice: the last name counts",
         1,
         1,
         Wire()
             .u32(1)
             .s32(2)
             .u64(3)
             .text("k")
             .s32(0)
             .u16(3)
             .u64(3)
             .text("first")
             .u64(4)
             .text("other")
             .u64(3)
             .text("last")
             .bytes(),
         {"login(1 user 2 p2 profile[] devices[{3 server'first'} {4 server'other'} {3 server'last'}]-[] 3 "
          "'last' 'k')"}},
        {"own profile complete flag 2 is a change list",
         84,
         1,
         Wire().u8(2).s32(0).bytes(),
         {"ownProfile(0 [])"}},
        {"group flag 2 is false", 81, 1, Wire().s32(7).u8(2).bytes(), {"flag(7 0)"}},
        {"a talk string of count 0 is empty, one of 40000 is read whole",
         31,
         1,
         Wire().s32(7).s32(1).s32(1).text("").text(forty).bytes(),
         {"found(7 [{1 '' '" + forty + "'}])"}},
        {"a talk string of count 40000 with fewer bytes fails",
         31,
         1,
         Wire().s32(7).s32(1).s32(1).text("").u16(40000).text("short").bytes(),
         {},
         true},
        {"a bad third position section keeps the first two delivered",
         12,
         2,
         Wire().u16(1).u64(1).u8(2).u16(1).u64(2).u8(2).u16(1).u64(3).u8(0).u32(1).bytes(),
         {"ownPositions([])", "friendPositions([])"},
         true},
        {"a message count beyond the body fails at once", 24, 2, Wire().s32(0x7FFFFFFF).bytes(), {}, true},
        {"a negative count fails", 72, 1, Wire().s32(7).s32(-1).bytes(), {}, true},
        {"a device state count beyond the body fails", 54, 1, Wire().u16(2).u64(1).u8(1).bytes(), {}, true},
        {"a member page of 0 entries", 70, 2, Wire().s32(7).s32(0).bytes(), {"members(7 [])"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = dispatch(c.type, c.version, c.body);
        EXPECT_EQ(outcome.failure, c.fails ? "parsing" : "");
        // Compared for failing cases too: the two good position sections must stay, and the
        // messages packet with one unknown kind must deliver not even its good message.
        EXPECT_EQ(outcome.calls, c.calls);
    }
}

TEST(FriendsPacketDispatcher, WithoutListenersABodyIsStillReadWhole) {
    for (const Row& row : goodPackets()) {
        SCOPED_TRACE(row.name);
        const std::uint8_t version = row.sent;
        // The first round has no listener at all, the second one whose methods are all inherited.
        // Both must give the same result, so parsing may not depend on someone listening.
        for (const bool bare : {false, true}) {
            FriendsPacketDispatcher dispatcher;
            // A listener that overrides nothing takes every packet as well.
            FriendsPacketListener plain;
            if (bare) dispatcher.addListener(&plain);
            TalkPacketStream whole(row.body.data(), static_cast<std::uint32_t>(row.body.size()));
            EXPECT_NO_THROW(dispatcher.handlePacket(whole, version, row.type,
                                                    static_cast<std::int32_t>(row.body.size())));
            // Types 21 and 25 read no body, so cutting it would not make them throw.
            if (row.body.empty() || row.type == 25) continue;
            // One missing byte is enough to tell whether the body is read to its very end.
            TalkPacketStream cut(row.body.data(), static_cast<std::uint32_t>(row.body.size() - 1));
            EXPECT_THROW(dispatcher.handlePacket(cut, version, row.type,
                                                 static_cast<std::int32_t>(row.body.size() - 1)),
                         PacketParsingException);
        }
    }
}

// Removes a listener, or adds one, while it is called.
class Meddler final : public FriendsPacketListener {
public:
    Meddler(FriendsPacketDispatcher& dispatcher, std::vector<std::string>& calls)
        : dispatcher_(dispatcher), calls_(calls) {}

    // The request id serves as the command: 1 removes and destroys the victim, 2 adds the
    // latecomer, 3 removes this listener, and any other id is just written down.
    void onRequestResult(std::int32_t requestId, std::uint8_t) override {
        calls_.push_back("meddler(" + std::to_string(requestId) + ")");
        if (requestId == 1) {
            // Removed before it is destroyed. In the other order the dispatcher would still hold
            // the address when it asks whether the victim is registered, and would call a dead
            // object.
            EXPECT_EQ(dispatcher_.removeListener(victim.get()), 1);
            victim.reset();
        } else if (requestId == 2) {
            dispatcher_.addListener(latecomer);
        } else if (requestId == 3) {
            // Only the entry in the dispatcher goes; the object lives on in the test, so the
            // running call can finish.
            EXPECT_EQ(dispatcher_.removeListener(this), 1);
        }
    }

    // Owned here, so that it can be destroyed in the middle of a delivery.
    std::unique_ptr<Recorder> victim;
    // Not owned; it has to be set before a packet with id 2 is sent.
    FriendsPacketListener* latecomer = nullptr;

private:
    FriendsPacketDispatcher& dispatcher_;
    std::vector<std::string>& calls_;
};

TEST(FriendsPacketDispatcher, DeliversInOrderToTheListenersOfTheMoment) {
    FriendsPacketDispatcher dispatcher;
    std::vector<std::string> calls;
    Recorder first(calls, "A:");
    Recorder second(calls, "B:");
    ASSERT_TRUE(dispatcher.addListener(&first));
    ASSERT_TRUE(dispatcher.addListener(&second));
    // Clears the shared list first and returns a copy, so each expectation sees the calls of its
    // own packet alone.
    const auto send = [&](std::uint8_t type, std::uint8_t version, const std::vector<std::uint8_t>& body) {
        calls.clear();
        TalkPacketStream stream(body.data(), static_cast<std::uint32_t>(body.size()));
        dispatcher.handlePacket(stream, version, type, static_cast<std::int32_t>(body.size()));
        return calls;
    };

    // Every listener has the first step before any has the second.
    EXPECT_EQ(send(24, 2, Wire().s32(0).bytes()),
              (std::vector<std::string>{"A:messages(0 [])", "B:messages(0 [])", "A:messages(1 [])",
                                        "B:messages(1 [])"}));

    // A listener registered twice hears twice; removal takes one at a time.
    ASSERT_TRUE(dispatcher.addListener(&first));
    const std::vector<std::uint8_t> result = Wire().s32(0).u8(0).bytes();
    // The listeners are now A, B, A, and the calls follow that order.
    EXPECT_EQ(send(2, 1, result),
              (std::vector<std::string>{"A:result(0 0)", "B:result(0 0)", "A:result(0 0)"}));
    EXPECT_EQ(dispatcher.removeListener(&first), 1);
    // The first A was taken out, so the second one, behind B, is left.
    EXPECT_EQ(send(2, 1, result), (std::vector<std::string>{"B:result(0 0)", "A:result(0 0)"}));
    EXPECT_EQ(dispatcher.removeListener(&first), 1);
    // Neither A is left, so there is nothing to remove. With B gone as well the list is empty for
    // the next part.
    EXPECT_EQ(dispatcher.removeListener(&first), 0);
    EXPECT_EQ(dispatcher.removeListener(&second), 1);

    // One removed and destroyed by an earlier one is not called; one added
    // during a packet waits for the next; one may remove itself.
    Meddler meddler(dispatcher, calls);
    meddler.victim = std::make_unique<Recorder>(calls, "V:");
    Recorder latecomer(calls, "L:");
    meddler.latecomer = &latecomer;
    // Registered first, so that it acts before the victim's turn comes within the same packet.
    dispatcher.addListener(&meddler);
    dispatcher.addListener(meddler.victim.get());
    dispatcher.addListener(&second);
    // The victim was in the set taken at the start of the packet but is skipped, and B behind it
    // still gets its call.
    EXPECT_EQ(send(2, 1, Wire().s32(1).u8(0).bytes()),
              (std::vector<std::string>{"meddler(1)", "B:result(1 0)"}));
    // The latecomer is registered during this packet and absent from its set, so L does not appear
    // yet.
    EXPECT_EQ(send(2, 1, Wire().s32(2).u8(0).bytes()),
              (std::vector<std::string>{"meddler(2)", "B:result(2 0)"}));
    // The meddler hears packet 3 before it leaves, and its leaving shifts the registered list
    // without B or L losing their turn. L is called for the first time.
    EXPECT_EQ(send(2, 1, Wire().s32(3).u8(0).bytes()),
              (std::vector<std::string>{"meddler(3)", "B:result(3 0)", "L:result(3 0)"}));
    // Now the removal shows: B and L are left, in the order they were added.
    EXPECT_EQ(send(2, 1, Wire().s32(4).u8(0).bytes()),
              (std::vector<std::string>{"B:result(4 0)", "L:result(4 0)"}));
}

// The corpus of friendsdispatch_fuzz: each good packet above as its type,
// its version and its body.
TEST(FriendsPacketFuzzSeeds, DispatchSeedsAreTheGoodPackets) {
    map::testing::FuzzSeeds seeds;
    for (const Row& row : goodPackets()) {
        // Two leading bytes, type and version, then the body with no length, so the length is
        // whatever remains of the seed.
        std::vector<std::uint8_t> bytes{row.type, row.sent};
        bytes.insert(bytes.end(), row.body.begin(), row.body.end());
        // The name is made from the type alone, which stays unique as long as goodPackets() has
        // one row per type.
        seeds.emplace_back("type_" + std::to_string(row.type), bytes);
    }
    map::testing::expectCommittedFuzzSeeds(__FILE__, "friendsdispatch_fuzz", seeds);
}

// The corpus of talkstring_fuzz: talk strings one after the other.
TEST(FriendsPacketFuzzSeeds, TalkStringSeeds) {
    // Writes each text with its own 16-bit byte count and nothing between or after them.
    const auto texts = [](std::initializer_list<std::string> list) {
        Wire w;
        for (const std::string& t : list) w.text(t);
        return w.bytes();
    };
    // Next to plain texts these hold the hard cases: C3 followed by 28, which is no continuation
    // byte; C0 AF, a slash in two bytes; a count of 40000 with one byte behind it; and a single
    // byte that cuts the count itself. Some literals are split because a hex escape would swallow
    // a following letter such as e or a. The text with a zero byte is built with its length 5, or
    // it would end after "ab".
    const map::testing::FuzzSeeds seeds = {
        {"empty", texts({""})},
        {"ascii", texts({"Hello"})},
        {"two_texts", texts({"Gr\xc3\xbc\xc3\x9f"
                             "e",
                             "\xe6\x97\xa5\xe6\x9c\xac"})},
        {"four_byte_character", texts({"\xf0\x9f\x98\x80 ok"})},
        {"not_utf8", texts({"\xc3\x28"
                            "abc"})},
        {"overlong", texts({"\xc0\xaf"})},
        {"zero_byte_inside", texts({std::string("ab\0cd", 5)})},
        {"count_beyond_the_end", Wire().u16(40000).u8('x').bytes()},
        {"one_byte", Wire().u8(5).bytes()},
        {"long", texts({std::string(40000, 'x')})},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "talkstring_fuzz", seeds);
}

}  // namespace
}  // namespace services
