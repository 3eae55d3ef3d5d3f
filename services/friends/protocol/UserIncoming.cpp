// The incoming packets about other users: the friend list (3), presence
// (8), positions (12), users found (31), friendship requests (34), device
// owners (44) and users info (72).
#include <utility>

#include "services/friends/protocol/FriendsIncoming.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/protocol/ProfileLists.h"

namespace services {

namespace {

// Friend list entry kinds; any other kind ends the list.
constexpr std::uint8_t kFriendEntry = 0;
// A removed entry consists of its id and this kind alone; no mask or record follows.
constexpr std::uint8_t kFriendRemoved = 1;
// A friend record's mask bits.
constexpr std::uint8_t kFriendAlias = 1 << 0;
// The parts follow the mask in the order of these bits, and a part whose bit is not set takes no
// bytes at all.
constexpr std::uint8_t kFriendPrivacy = 1 << 1;
constexpr std::uint8_t kFriendProfile = 1 << 2;
constexpr std::uint8_t kFriendDevices = 1 << 3;
// A device item's kind that removes the device, and the mask bits of the
// others.
constexpr std::uint8_t kDeviceItemRemoved = 1;
// These bits also set the order of the values: the listed byte, then the server name, then the
// custom name.
constexpr std::uint8_t kDeviceListed = 1 << 0;
constexpr std::uint8_t kDeviceServerName = 1 << 1;
constexpr std::uint8_t kDeviceCustomName = 1 << 2;
// The listed value the server sends for a device the list does not show.
constexpr std::uint8_t kListedHidden = 2;
// Eight bytes of id and one of kind, which is all a removed device has. It is the least an item
// can take; the others add a mask and its values.
constexpr std::uint32_t kDeviceItemBytes = 9;

// A position entry's kind that says the device has none any more, and the
// kind whose report carries the flag.
constexpr std::uint8_t kPositionGone = 2;
constexpr std::uint8_t kPositionFlagged = 1;
// The id and the kind, all that a gone entry has. A full report adds 15 bytes: four each for x, y
// and time, two for the speed and one that is not used.
constexpr std::uint32_t kPositionBytes = 9;

// An eight-byte device id and its state.
constexpr std::uint32_t kDevicePresenceBytes = 9;
// A four-byte user id and its state.
constexpr std::uint32_t kUserPresenceBytes = 5;
constexpr std::uint8_t kOnline = 1;

// The id and two empty texts, each just a two-byte length: 4 + 2 + 2.
constexpr std::uint32_t kFoundUserBytes = 8;
// The id and the four-byte count of an empty profile list.
constexpr std::uint32_t kUserInfoBytes = 8;
// The id, the count of an empty profile list and the device count: 4 + 4 + 2.
constexpr std::uint32_t kDeviceOwnerBytes = 10;

// Friendship request list selectors; any other drops the entry.
constexpr std::uint8_t kRequestsNew = 0;
constexpr std::uint8_t kRequestsCurrent = 1;
constexpr std::uint8_t kRequestsRemoved = 2;
// Three single bytes, the user id and an empty name: 3 + 4 + 2. That is a removed request; the
// other entries have one more text.
constexpr std::uint32_t kRequestBytes = 9;

// Reads an item from its mask on; the caller has already taken the id and the kind. The has flags
// tell a value that was sent from one that was not, so an empty name with its flag set is still a
// sent name.
DeviceRecord readDeviceItem(FriendsBody& body, std::uint64_t id) {
    DeviceRecord device;
    device.id = id;
    const std::uint8_t mask = body.u8();
    if (mask & kDeviceListed) {
        device.hasListed = 1;
        const std::uint8_t listed = body.u8();
        // Only 2 is mapped, to 0; 0, 1 and any higher value pass through as sent.
        device.listed = listed == kListedHidden ? 0 : listed;
    }
    if (mask & kDeviceServerName) {
        device.hasServerName = 1;
        device.serverName = body.text();
    }
    if (mask & kDeviceCustomName) {
        device.hasCustomName = 1;
        device.customName = body.text();
    }
    return device;
}

// Reads a friend's record after its id and kind. With mask 5, for example, the body holds the
// alias, then the profile's replace byte and change list, and nothing for privacy or devices.
UserRecord readFriendRecord(FriendsBody& body, std::int32_t id) {
    UserRecord user;
    user.id = id;
    const std::uint8_t mask = body.u8();
    if (mask & kFriendAlias) {
        user.hasAlias = 1;
        user.alias = body.text();
    }
    if (mask & kFriendPrivacy) {
        user.hasPrivacy = 1;
        user.privacy = body.u8();
    }
    if (mask & kFriendProfile) {
        user.hasProfile = 1;
        // The replace byte stands before the change list, so the two reads cannot change places.
        // It is handed on with the changes; nothing is merged here.
        user.replaceProfile = body.nonZero() ? 1 : 0;
        user.profile = readProfileChanges(body.reader());
    }
    if (mask & kFriendDevices) {
        user.hasDevices = 1;
        user.replaceDevices = body.nonZero() ? 1 : 0;
        const std::uint32_t items = body.entries(body.u16(), kDeviceItemBytes);
        for (std::uint32_t i = 0; i < items; ++i) {
            const std::uint64_t deviceId = body.u64();
            // The kind decides how far the item reaches: kind 1 ends it here, any other goes on
            // with the mask that readDeviceItem expects next.
            if (body.u8() == kDeviceItemRemoved)
                user.removedDevices.push_back(deviceId);
            else
                user.devices.push_back(readDeviceItem(body, deviceId));
        }
    }
    return user;
}

// One section of the positions packet into positions and removed, which
// start empty for each section.
void readPositionSection(FriendsBody& body, std::vector<PositionReport>& positions,
                         std::vector<std::uint64_t>& removed) {
    // The same two vectors serve all three sections of a packet, so without this a section would
    // deliver the entries of the one before it again.
    positions.clear();
    removed.clear();
    const std::uint32_t count = body.entries(body.u16(), kPositionBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        PositionReport report;
        report.deviceId = body.u64();
        const std::uint8_t kind = body.u8();
        if (kind == kPositionGone) {
            removed.push_back(report.deviceId);
            // A gone entry has no coordinates; reading on would take them from the next entry's
            // id.
            continue;
        }
        report.point.x = static_cast<std::int32_t>(body.u32());
        report.point.y = static_cast<std::int32_t>(body.u32());
        report.time = static_cast<std::int32_t>(body.u32());
        report.speed = body.s16();
        (void)body.u8();
        // Any kind other than 1 and 2 is still read as a full report, with the flag at 0.
        report.flag = kind == kPositionFlagged ? 1 : 0;
        positions.push_back(report);
    }
}

}  // namespace

// The short form of a device, without kind or mask: the server name is present in each one. The
// login packet and the device owners packet both use it.
DeviceRecord readNamedDevice(FriendsBody& body) {
    DeviceRecord device;
    device.id = body.u64();
    device.hasServerName = 1;
    device.serverName = body.text();
    return device;
}

void parseFriendList(FriendsBody& body, const FriendsListeners& listeners) {
    const bool complete = body.exactlyOne();
    // Up to this many: a kind the list does not know ends it.
    const std::uint16_t count = body.u16();
    std::vector<UserRecord> users;
    std::vector<std::int32_t> removed;
    // The count is a limit and not a promise here, so it is not passed through entries as the
    // other lists' counts are.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t id = body.s32();
        const std::uint8_t kind = body.u8();
        if (kind == kFriendRemoved) {
            removed.push_back(id);
        } else if (kind == kFriendEntry) {
            users.push_back(readFriendRecord(body, id));
        } else {
            // The id read with this kind is dropped, and since the length of such an entry is not
            // known, the rest of the body stays unread. What was gathered before it is still
            // delivered.
            break;
        }
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onFriends(complete, users, removed); });
}

// Two lists follow each other, each with its own count: devices with eight-byte ids, then users
// with four-byte ids. One call delivers both, so a failure in the second list also holds back the
// first.
void parsePresence(FriendsBody& body, const FriendsListeners& listeners) {
    std::vector<std::uint64_t> devicesOffline;
    std::vector<std::uint64_t> devicesOnline;
    const std::uint32_t devices = body.entries(body.u16(), kDevicePresenceBytes);
    for (std::uint32_t i = 0; i < devices; ++i) {
        const std::uint64_t id = body.u64();
        (body.u8() == kOnline ? devicesOnline : devicesOffline).push_back(id);
    }
    std::vector<std::int32_t> usersOffline;
    std::vector<std::int32_t> usersOnline;
    const std::uint32_t users = body.entries(body.u16(), kUserPresenceBytes);
    for (std::uint32_t i = 0; i < users; ++i) {
        const std::int32_t id = body.s32();
        (body.u8() == kOnline ? usersOnline : usersOffline).push_back(id);
    }
    listeners.each([&](FriendsPacketListener& listener) {
        listener.onPresence(devicesOffline, devicesOnline, usersOffline, usersOnline);
    });
}

void parsePositions(FriendsBody& body, const FriendsListeners& listeners) {
    // Each section reaches every listener before the next one is read, so a
    // bad section leaves the earlier ones delivered.
    std::vector<PositionReport> positions;
    // Every section is parsed the same way, gone entries included, but only the third one's
    // removed ids are passed on.
    std::vector<std::uint64_t> removed;
    readPositionSection(body, positions, removed);
    listeners.each([&](FriendsPacketListener& listener) { listener.onOwnDevicePositions(positions); });
    readPositionSection(body, positions, removed);
    listeners.each([&](FriendsPacketListener& listener) { listener.onFriendPositions(positions); });
    readPositionSection(body, positions, removed);
    listeners.each([&](FriendsPacketListener& listener) { listener.onOtherPositions(positions, removed); });
}

void parseUsersFound(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint32_t count = body.entries(body.s32(), kFoundUserBytes);
    std::vector<FoundUser> users;
    users.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        FoundUser user;
        // Keeps the 32 bits as they are, so an id sent as -1 would arrive as 4294967295.
        user.userId = static_cast<std::uint32_t>(body.s32());
        user.firstText = body.text();
        user.secondText = body.text();
        users.push_back(std::move(user));
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onUsersFound(requestId, users); });
}

void parseFriendshipRequests(FriendsBody& body, const FriendsListeners& listeners) {
    const std::uint32_t count = body.entries(body.u16(), kRequestBytes);
    std::vector<FriendshipRequest> current;
    std::vector<FriendshipRequest> added;
    std::vector<std::int32_t> removed;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The whole entry is read before its selector decides, so that one
        // the program does not know is skipped, not misread.
        const std::uint8_t selector = body.u8();
        FriendshipRequest request;
        request.direction = body.u8();
        request.status = body.u8();
        request.userId = body.s32();
        request.name = body.text();
        // Only a removed entry lacks this text. One with an unknown selector, say 7, is taken to
        // have it, and then matches no branch below.
        if (selector != kRequestsRemoved) request.text = body.text();
        if (selector == kRequestsCurrent)
            current.push_back(std::move(request));
        else if (selector == kRequestsNew)
            added.push_back(std::move(request));
        else if (selector == kRequestsRemoved)
            removed.push_back(request.userId);
    }
    listeners.each(
        [&](FriendsPacketListener& listener) { listener.onFriendshipRequests(current, added, removed); });
}

// Each user is built like the own account at login, from a plain profile list and named devices,
// but the devices sit inside the user's entry, so both must be read before the next user's id.
void parseUserDevices(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint32_t count = body.entries(body.s32(), kDeviceOwnerBytes);
    std::vector<UserRecord> users;
    users.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        UserRecord user;
        user.id = body.s32();
        user.hasProfile = 1;
        user.profile = readProfileList(body.reader());
        user.hasDevices = 1;
        const std::uint32_t devices = body.entries(body.u16(), kNamedDeviceBytes);
        for (std::uint32_t d = 0; d < devices; ++d) user.devices.push_back(readNamedDevice(body));
        users.push_back(std::move(user));
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onUserDevices(requestId, users); });
}

// userIds and profiles run in parallel: the profile at position i belongs to the id at position i,
// so both must grow by one in each round.
void parseUsersInfo(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint32_t count = body.entries(body.s32(), kUserInfoBytes);
    std::vector<std::int32_t> userIds;
    std::vector<UserProfile> profiles;
    userIds.reserve(count);
    profiles.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        userIds.push_back(body.s32());
        // The list is read straight into the new element, so the fields it does not name stay as a
        // default UserProfile has them.
        profiles.emplace_back();
        readProfileList(body.reader(), profiles.back());
    }
    listeners.each(
        [&](FriendsPacketListener& listener) { listener.onUsersInfo(requestId, userIds, profiles); });
}

}  // namespace services
