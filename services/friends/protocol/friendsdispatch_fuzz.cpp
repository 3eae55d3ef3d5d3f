// The friends server's packets from any bytes: the first byte is the type,
// the second the version, the rest the body, through the dispatcher to a
// listener that reads every field it is given.  Only the parsing
// exceptions may come out, a wrong version calls nobody, and what is
// delivered keeps the rules of the wire: message flags of four bits, a
// group id only on group messages, listed never 2, no ban end without a
// ban, the own device's name one of its listed names.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace {

using namespace services;

// Where the fields go, so that reading them is not optimised away.
volatile std::uint64_t sink = 0;

// Adds every value it is given to a sum, so that a bad pointer or length in a delivered record is
// really read. A broken rule ends in __builtin_trap, which stops the process and lets the fuzzer
// keep the input.
class Toucher final : public FriendsPacketListener {
public:
    void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) override {
        touch(requestId, messageId, time);
    }
    void onMessagesReceived(std::int32_t kind, const std::vector<IncomingMessage>& messages) override {
        // Message lists must come in turn, kind 0 first and then kind 1. A second list of the same
        // kind in a row traps.
        if (kind != expectedKind_) __builtin_trap();
        expectedKind_ = 1 - expectedKind_;
        for (const IncomingMessage& m : messages) {
            if (kind == 0 && m.groupId != -1) __builtin_trap();
            message(m);
        }
    }
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override {
        touch(requestId);
        for (const IncomingMessage& m : messages) message(m);
    }
    void onFriendPositions(const std::vector<PositionReport>& positions) override { reports(positions); }
    void onPresence(const std::vector<std::uint64_t>& devicesOffline,
                    const std::vector<std::uint64_t>& devicesOnline,
                    const std::vector<std::int32_t>& usersOffline,
                    const std::vector<std::int32_t>& usersOnline) override {
        all(devicesOffline), all(devicesOnline), all(usersOffline), all(usersOnline);
    }
    void onLoginAccepted(std::uint32_t requestId, const UserRecord& own, std::uint64_t ownDeviceId,
                         const os::String& ownDeviceName, const os::String& sessionKey) override {
        touch(requestId, ownDeviceId);
        user(own);
        text(ownDeviceName), text(sessionKey);
        // An empty name passes at once, since it also stands for an own device that is not in the
        // list. Any other name must belong to a listed device with the own id.
        bool named = ownDeviceName.isEmpty();
        for (const DeviceRecord& d : own.devices)
            named = named || (d.id == ownDeviceId && d.serverName == ownDeviceName);
        if (!named) __builtin_trap();
    }
    void onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) override {
        touch(requestId);
        for (const FoundUser& u : users) touch(u.userId), text(u.firstText), text(u.secondText);
    }
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override {
        touch(requestId);
        // The two lists are matched by position, so different lengths would leave an id without a
        // profile or a profile without an id.
        if (userIds.size() != profiles.size()) __builtin_trap();
        all(userIds);
        for (const UserProfile& p : profiles)
            for (std::uint32_t f = 0; f < kProfileFieldCount; ++f)
                touch(p.hasField(f), p.byteOf(f), p.intOf(f)), text(p.field(f).text);
    }
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removed) override {
        for (const auto* list : {&current, &added})
            for (const FriendshipRequest& r : *list) {
                // An incoming request has no request id of ours, so it must hold -1. The direction
                // was a single byte on the wire, which limits it to 0..255.
                if (r.requestId != -1 || r.direction < 0 || r.direction > 255) __builtin_trap();
                touch(r.status, r.userId), text(r.name), text(r.text);
            }
        all(removed);
    }
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>& removed) override {
        touch(complete);
        for (const UserRecord& u : users) user(u);
        all(removed);
    }
    void onOtherPositions(const std::vector<PositionReport>& positions,
                          const std::vector<std::uint64_t>& removed) override {
        reports(positions);
        all(removed);
    }
    void onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) override {
        touch(requestId);
        for (const UserRecord& u : users) user(u);
    }
    void onOwnDevicePositions(const std::vector<PositionReport>& positions) override { reports(positions); }
    void onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                           const std::vector<std::uint64_t>& online) override {
        all(offline), all(online);
    }
    void onGroups(bool complete, const std::vector<GroupRecord>& news,
                  const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>& removed) override {
        touch(complete);
        for (const GroupRecord& g : news) group(g);
        for (const GroupRecord& g : current) group(g);
        all(removed);
        // Remembers the address of the first current group for onGroupCreated. The pointer is good
        // only while the list lives, so the second call has to come during the same packet.
        lastCurrent_ = current.empty() ? nullptr : &current.front();
    }
    void onGroupCreated(std::int32_t requestId, const GroupRecord* created) override {
        touch(requestId);
        // Compares addresses, not contents: the created group must be the very element that
        // onGroups delivered, not a copy. With an empty current list, or no list at all, it must
        // be null.
        if (created != lastCurrent_) __builtin_trap();
        if (created != nullptr) group(*created);
    }
    void onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) override {
        touch(requestId);
        for (const GroupRecord& g : groups) group(g);
    }
    void onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) override {
        touch(requestId);
        for (const GroupMember& m : members) {
            // Year 0 stands for no ban end, the only value allowed for a member who is not banned.
            if (!m.banned && m.banEnd.year != 0) __builtin_trap();
            touch(m.userId, m.memberValue, m.banEnd.year, m.banEnd.second);
        }
    }
    void onGroupFlag(std::int32_t requestId, bool flag) override { touch(requestId, flag); }
    void onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) override {
        touch(complete);
        changesOf(changes);
    }
    void onRequestResult(std::int32_t requestId, std::uint8_t code) override { touch(requestId, code); }
    void onSessionClosed() override { touch(1); }

    // Grows by one with each touch call, however many values that call has. It must still be 0
    // after a wrong version.
    std::uint64_t calls = 0;
    std::uint64_t sum() const { return sum_; }

private:
    // Every value is widened to 64 unsigned bits before it is added, so negative numbers are
    // allowed and the sum simply wraps: adding -1 lowers it by one.
    template <class... Values>
    void touch(Values... values) {
        ++calls;
        ((sum_ += static_cast<std::uint64_t>(values)), ...);
    }
    template <class T>
    void all(const std::vector<T>& values) {
        for (const T& v : values) touch(v);
    }
    // Goes by length() and not by a terminator, so each unit the string claims to have is read,
    // zeros included.
    void text(const os::String& s) {
        const char16_t* units = s.c_str();
        for (std::uint32_t i = 0; i < s.length(); ++i) touch(units[i]);
    }
    void changesOf(const std::vector<ProfileChange>& changes) {
        for (const ProfileChange& c : changes) {
            touch(c.index, c.present, c.value.byteValue, c.value.intValue);
            text(c.value.text);
        }
    }
    void user(const UserRecord& u) {
        touch(u.id, u.hasAlias, u.hasPrivacy, u.hasProfile, u.hasDevices, u.privacy, u.replaceProfile,
              u.replaceDevices);
        text(u.alias);
        changesOf(u.profile);
        for (const DeviceRecord& d : u.devices) {
            // The wire value 2 must have become 0 while parsing; see readDeviceItem.
            if (d.listed == 2) __builtin_trap();
            touch(d.id, d.hasListed, d.hasServerName, d.hasCustomName, d.listed);
            text(d.serverName), text(d.customName);
        }
        all(u.removedDevices);
    }
    void reports(const std::vector<PositionReport>& positions) {
        for (const PositionReport& p : positions) {
            // The flag is a yes or no made from the entry's kind, so only 0 and 1 may arrive.
            if (p.flag > 1) __builtin_trap();
            touch(p.deviceId, p.point.x, p.point.y, p.time, p.flag, p.speed);
        }
    }
    void message(const IncomingMessage& m) {
        const MessageRecord& r = m.message;
        // The mask leaves the bits above the lowest four: flags 0x0F pass, 0x10 traps. A received
        // message must also carry -1 as its request id, since it answers no request.
        if ((r.flags & ~0xFu) != 0 || r.requestId != -1) __builtin_trap();
        // Without a location both coordinates must be 0, so that no listener sees stray values.
        if (r.hasLocation == 0 && (r.location.x != 0 || r.location.y != 0)) __builtin_trap();
        touch(r.flags, r.id, r.time.year, r.time.second, r.hasLocation, r.location.x, r.location.y, m.userId,
              m.groupId);
        text(r.subject), text(r.text);
    }
    void group(const GroupRecord& g) {
        // Reads every presence mark, and the values below whether marked or not, so a member left
        // without a value would be read as well.
        for (std::uint32_t bit = 0; bit < kGroupFieldCount; ++bit) touch(g.present[bit]);
        touch(g.groupId, g.ownerId, g.privacy, g.type, g.membership, g.inviter, g.unusedFlag, g.notice);
        text(g.name), text(g.description), text(g.avatarKey);
    }

    // The kind that the next onMessagesReceived must have; it flips between 0 and 1.
    std::int32_t expectedKind_ = 0;
    const GroupRecord* lastCurrent_ = nullptr;
    std::uint64_t sum_ = 0;
};

}  // namespace

// Builds a new dispatcher and listener for each input, so the expected kind and the remembered
// group start afresh and a crash can be repeated from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first test must stay in front: size is unsigned, and size - 2 would wrap to a huge
    // number for 0 or 1. Bodies above the limit are passed over without a run.
    if (size < 2 || size - 2 > services::kTalkMaxLength) return 0;
    const std::uint8_t type = data[0];
    const std::uint8_t version = data[1];
    const auto length = static_cast<std::uint32_t>(size - 2);
    services::FriendsPacketDispatcher dispatcher;
    Toucher toucher;
    dispatcher.addListener(&toucher);
    services::TalkPacketStream body(data + 2, length);
    try {
        // Exceptions of other types are not caught below, so they leave the function and end the
        // run as a failure.
        dispatcher.handlePacket(body, version, type, static_cast<std::int32_t>(length));
    } catch (const services::WrongPacketVersionException&) {
        // The version has to be refused before any listener gets a value; a single touch by then
        // means that part of the packet was delivered.
        if (toucher.calls != 0) __builtin_trap();
    } catch (const services::PacketParsingException&) {
        // The connection drops the packet and goes on.
    }
    // The write to a volatile makes the sum count as used, which keeps the reads behind it in an
    // optimised build.
    sink = toucher.sum();
    return 0;
}
