/*
 * Turns test records into the bytes of server packets. Each packet function fills a Body in wire
 * order through chained calls, then stamps it with the packet's type and version. Entries that
 * several packets share, such as messages, groups and profile lists, have one helper each, so a
 * change to a helper reaches every packet that uses it. Counts are taken from the vectors
 * themselves and come just before their entries.
 */
#include "services/friends/testing/FriendsPacketBuilder.h"

#include <algorithm>

#include "base/text/Encoding.h"

namespace services::testing {

namespace {

// Little-endian bytes appended to a body.
class Body {
public:
    // Keeps the low eight bits, so the wider writers can pass a value without masking it first.
    Body& u8(std::uint32_t value) {
        bytes_.push_back(static_cast<char>(value & 0xFF));
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
    Body& u16(std::uint32_t value) { return u8(value).u8(value >> 8); }
    Body& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
    Body& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    Body& u64(std::uint64_t value) {
        return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
    }
    Body& text(const os::String& value) {
        bytes_ += talkStringBytes(value);
        return *this;
    }
    // Adds no length of its own; the bytes must already carry whatever count their reader needs.
    Body& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }

    // Copies the bytes, so the result stays valid when it is built from a temporary Body.
    FriendsPacketBytes packet(std::uint8_t type, std::uint8_t version) const {
        return {type, version, bytes_};
    }

private:
    std::string bytes_;
};

// No type tag is written: the field number alone tells the reader which form follows. A number
// outside the profile, such as 40, therefore goes out as a text.
void profileValue(Body& body, std::int32_t field, const ProfileValue& value) {
    if (field == 5)
        body.u8(value.byteValue);
    else if (field == 8 || field == 18)
        body.i32(value.intValue);
    else
        body.text(value.text);
}

void message(Body& body, const WireMessage& m) {
    body.u64(m.id).i32(m.time).u8(m.status).u8(m.direction).u8(m.kind);
    if (m.kind == 1) body.i32(m.groupId);
    body.i32(m.userId).text(m.subject).text(m.text).u8(m.hasLocation);
    // The flag byte has already gone out as given, so a value of 2 is sent with no coordinates
    // after it.
    if (m.hasLocation == 1) body.u32(m.x).u32(m.y);
}

void positionSection(Body& body, const std::vector<PositionEntry>& entries) {
    // Counts every entry, including those of kind 2 that write only nine bytes; the others take
    // 24.
    body.u16(static_cast<std::uint32_t>(entries.size()));
    for (const PositionEntry& e : entries) {
        body.u64(e.deviceId).u8(e.kind);
        // The speed goes through its unsigned 16-bit form, so -1 is written as FF FF.
        if (e.kind != 2)
            body.u32(e.x).u32(e.y).u32(e.time).u16(static_cast<std::uint16_t>(e.speed)).u8(e.unused);
    }
}

void groupEntry(Body& body, const GroupEntry& entry) {
    const GroupRecord& g = entry.record;
    body.i32(g.groupId).u8(entry.kind);
    if (entry.kind != 0 && entry.kind != 1) return;
    // Only bits 10 to 15 are taken from highBits. A lower bit set there would announce a field
    // that the record does not mark as present.
    std::uint32_t mask = static_cast<std::uint32_t>(entry.highBits) & 0xFC00;
    for (std::uint32_t bit = 0; bit < kGroupFieldCount; ++bit)
        if (g.present[bit] != 0) mask |= 1u << bit;
    // The mask comes before the fields, and these follow in bit order. A record with only name and
    // type present gives mask 0x0011, written 11 00, then the name and one type byte. The high
    // bits add no bytes after the mask.
    body.u16(mask);
    if (mask & (1u << 0)) body.text(g.name);
    if (mask & (1u << 1)) body.text(g.description);
    if (mask & (1u << 2)) body.text(g.avatarKey);
    if (mask & (1u << 3)) body.u8(static_cast<std::uint32_t>(g.privacy));
    if (mask & (1u << 4)) body.u8(static_cast<std::uint32_t>(g.type));
    if (mask & (1u << 5)) body.u8(static_cast<std::uint32_t>(g.membership));
    if (mask & (1u << 6)) body.i32(g.inviter);
    if (mask & (1u << 7)) body.i32(g.ownerId);
    if (mask & (1u << 8)) body.u8(g.unusedFlag);
    if (mask & (1u << 9)) body.u8(g.notice);
}

void friendEntry(Body& body, const FriendListEntry& entry) {
    const UserRecord& r = entry.record;
    body.i32(r.id).u8(entry.kind);
    if (entry.kind != 0) return;
    // An alias and devices without privacy or profile give 1 + 8 = 9. The parts below must stay in
    // the order of their bits.
    const std::uint32_t mask = (r.hasAlias != 0 ? 1u : 0u) | (r.hasPrivacy != 0 ? 2u : 0u) |
                               (r.hasProfile != 0 ? 4u : 0u) | (r.hasDevices != 0 ? 8u : 0u);
    body.u8(mask);
    if (mask & 1u) body.text(r.alias);
    if (mask & 2u) body.u8(static_cast<std::uint32_t>(r.privacy));
    // The replace byte stands before the change list, which brings its own count.
    if (mask & 4u) body.u8(r.replaceProfile).raw(profileChangeListBytes(r.profile));
    if (mask & 8u) {
        // One count covers both loops below: one removed device and two records give 3.
        body.u8(r.replaceDevices).u16(static_cast<std::uint32_t>(r.removedDevices.size() + r.devices.size()));
        for (std::uint64_t removed : r.removedDevices) body.u64(removed).u8(1);
        for (const DeviceRecord& d : r.devices) {
            const std::uint32_t deviceMask = (d.hasListed != 0 ? 1u : 0u) | (d.hasServerName != 0 ? 2u : 0u) |
                                             (d.hasCustomName != 0 ? 4u : 0u);
            // The zero is the item kind that marks a device record; a removed device has 1 there
            // and ends after it.
            body.u64(d.id).u8(0).u8(deviceMask);
            if (deviceMask & 1u) body.u8(static_cast<std::uint32_t>(d.listed));
            if (deviceMask & 2u) body.text(d.serverName);
            if (deviceMask & 4u) body.text(d.customName);
        }
    }
}

void namedDevices(Body& body, const std::vector<NamedDevice>& devices) {
    body.u16(static_cast<std::uint32_t>(devices.size()));
    for (const NamedDevice& d : devices) body.u64(d.id).text(d.name);
}

}  // namespace

std::string talkStringBytes(const os::String& text) {
    const std::string utf8 = os::toUtf8String(text);
    // The length must fit the two-byte count, so a text of 70000 bytes is cut to 65535 and its
    // count is FF FF. The limit is in UTF-8 bytes, not characters.
    const std::size_t length = std::min<std::size_t>(utf8.size(), 65535);
    std::string bytes;
    // The text "hi" becomes 02 00 68 69.
    bytes.push_back(static_cast<char>(length & 0xFF));
    bytes.push_back(static_cast<char>(length >> 8));
    bytes.append(utf8, 0, length);
    return bytes;
}

std::string plainProfileListBytes(const std::vector<ProfileChange>& entries) {
    Body body;
    body.u32(static_cast<std::uint32_t>(entries.size()));
    for (const ProfileChange& e : entries) {
        // The number takes one byte, so -1 goes out as 255, followed by a text value.
        body.u8(static_cast<std::uint32_t>(e.index));
        profileValue(body, e.index, e.value);
    }
    // Only the bytes are wanted here, to be placed inside another packet, so the type and version
    // are dummies.
    return body.packet(0, 0).body;
}

std::string profileChangeListBytes(const std::vector<ProfileChange>& changes) {
    Body body;
    body.u32(static_cast<std::uint32_t>(changes.size()));
    for (const ProfileChange& c : changes) {
        body.u8(static_cast<std::uint32_t>(c.index));
        if (c.present == 0) {
            // This byte means cleared, the reverse of the present mark. Clearing field 3 writes 03
            // 01, while setting field 5 to 1 writes 05 00 01.
            body.u8(1);
        } else {
            body.u8(0);
            profileValue(body, c.index, c.value);
        }
    }
    return body.packet(0, 0).body;
}

FriendsPacketBytes loginAcceptedPacket(std::uint32_t requestId, std::int32_t userId, std::uint64_t deviceId,
                                       const os::String& sessionKey,
                                       const std::vector<ProfileChange>& profile,
                                       const std::vector<NamedDevice>& devices) {
    Body body;
    // The login carries the plain list, which has no cleared byte between a field number and its
    // value.
    body.u32(requestId).i32(userId).u64(deviceId).text(sessionKey).raw(plainProfileListBytes(profile));
    namedDevices(body, devices);
    return body.packet(1, 1);
}

FriendsPacketBytes requestResultPacket(std::int32_t requestId, std::uint8_t code) {
    return Body().i32(requestId).u8(code).packet(2, 1);
}

FriendsPacketBytes friendListPacket(std::uint8_t complete, const std::vector<FriendListEntry>& entries) {
    Body body;
    // The friend list, the group list and the friendship requests count their entries in two
    // bytes; messages and found users use four.
    body.u8(complete).u16(static_cast<std::uint32_t>(entries.size()));
    for (const FriendListEntry& entry : entries) friendEntry(body, entry);
    return body.packet(3, 1);
}

FriendsPacketBytes presencePacket(const std::vector<DeviceOnline>& devices,
                                  const std::vector<UserOnline>& users) {
    Body body;
    body.u16(static_cast<std::uint32_t>(devices.size()));
    for (const DeviceOnline& d : devices) body.u64(d.deviceId).u8(d.online);
    // The second count is written even when there are no users, so two empty lists still give four
    // zero bytes.
    body.u16(static_cast<std::uint32_t>(users.size()));
    for (const UserOnline& u : users) body.i32(u.userId).u8(u.online);
    return body.packet(8, 1);
}

FriendsPacketBytes positionsPacket(const std::vector<PositionEntry>& own,
                                   const std::vector<PositionEntry>& friends,
                                   const std::vector<PositionEntry>& others) {
    Body body;
    // Nothing in the bytes names a section; its place tells whose positions it holds. All three
    // are always written, and an empty one is just a zero count.
    positionSection(body, own);
    positionSection(body, friends);
    positionSection(body, others);
    return body.packet(12, 2);
}

FriendsPacketBytes sessionClosedPacket() { return Body().packet(21, 1); }

FriendsPacketBytes messageAcceptedPacket(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) {
    return Body().i32(requestId).u64(messageId).i32(time).packet(23, 1);
}

FriendsPacketBytes messagesPacket(const std::vector<WireMessage>& messages) {
    Body body;
    body.u32(static_cast<std::uint32_t>(messages.size()));
    for (const WireMessage& m : messages) message(body, m);
    return body.packet(24, 2);
}

FriendsPacketBytes messagesReadPacket(std::uint8_t kind, const std::vector<std::uint64_t>& ids) {
    Body body;
    body.u8(kind).u32(static_cast<std::uint32_t>(ids.size()));
    // Each id is followed by a byte of 1, so an entry takes nine bytes.
    for (std::uint64_t id : ids) body.u64(id).u8(1);
    return body.packet(25, 2);
}

FriendsPacketBytes messageHistoryPacket(std::int32_t requestId, const std::vector<WireMessage>& messages) {
    Body body;
    // After the request id, the body has the same count and message layout as type 24.
    body.i32(requestId).u32(static_cast<std::uint32_t>(messages.size()));
    for (const WireMessage& m : messages) message(body, m);
    return body.packet(29, 2);
}

FriendsPacketBytes usersFoundPacket(std::int32_t requestId, const std::vector<FoundUser>& users) {
    Body body;
    body.i32(requestId).u32(static_cast<std::uint32_t>(users.size()));
    for (const FoundUser& u : users) body.u32(u.userId).text(u.firstText).text(u.secondText);
    return body.packet(31, 1);
}

FriendsPacketBytes friendshipRequestsPacket(const std::vector<RequestEntry>& entries) {
    Body body;
    body.u16(static_cast<std::uint32_t>(entries.size()));
    for (const RequestEntry& e : entries) {
        body.u8(e.selector).u8(e.direction).u8(e.status).i32(e.userId).text(e.name);
        if (e.selector != 2) body.text(e.text);
    }
    return body.packet(34, 1);
}

FriendsPacketBytes userDevicesPacket(std::int32_t requestId, const std::vector<UserDevicesEntry>& users) {
    Body body;
    body.i32(requestId).u32(static_cast<std::uint32_t>(users.size()));
    for (const UserDevicesEntry& u : users) {
        // The profile comes before the devices, each with its own count: four bytes for the
        // profile, two for the devices.
        body.i32(u.userId).raw(plainProfileListBytes(u.profile));
        namedDevices(body, u.devices);
    }
    return body.packet(44, 1);
}

FriendsPacketBytes groupsFoundPacket(std::uint32_t requestId, const std::vector<GroupRecord>& groups) {
    Body body;
    body.u32(requestId).u32(static_cast<std::uint32_t>(groups.size()));
    // There is no mask here, so all five fields go out for each group, and an empty text still
    // takes its two count bytes.
    for (const GroupRecord& g : groups)
        body.i32(g.groupId)
            .text(g.name)
            .text(g.description)
            .text(g.avatarKey)
            .u8(static_cast<std::uint32_t>(g.type));
    return body.packet(48, 1);
}

FriendsPacketBytes groupListPacket(std::uint8_t complete, const std::vector<GroupEntry>& entries) {
    Body body;
    body.u8(complete).u16(static_cast<std::uint32_t>(entries.size()));
    for (const GroupEntry& entry : entries) groupEntry(body, entry);
    return body.packet(51, 1);
}

FriendsPacketBytes ownDeviceStatesPacket(const std::vector<DeviceState>& states) {
    Body body;
    body.u16(static_cast<std::uint32_t>(states.size()));
    for (const DeviceState& s : states) body.u64(s.deviceId).u8(s.state);
    return body.packet(54, 1);
}

FriendsPacketBytes groupCreatedPacket(std::int32_t requestId, const GroupEntry& group) {
    Body body;
    body.i32(requestId);
    // A single entry without a count. With a kind other than 0 or 1 the whole body is nine bytes:
    // the request id, the group id and the kind.
    groupEntry(body, group);
    return body.packet(60, 1);
}

FriendsPacketBytes groupMembersPacket(std::int32_t requestId, const std::vector<MemberEntry>& members) {
    Body body;
    body.i32(requestId).u32(static_cast<std::uint32_t>(members.size()));
    for (const MemberEntry& m : members) {
        // A member takes six bytes, or ten when the ban end follows.
        body.i32(m.userId).u8(m.memberValue).u8(m.banned);
        if (m.banned == 1) body.i32(m.banEnd);
    }
    return body.packet(70, 2);
}

FriendsPacketBytes usersInfoPacket(std::int32_t requestId, const std::vector<UserInfoEntry>& users) {
    Body body;
    body.i32(requestId).u32(static_cast<std::uint32_t>(users.size()));
    for (const UserInfoEntry& u : users) body.i32(u.userId).raw(plainProfileListBytes(u.profile));
    return body.packet(72, 1);
}

FriendsPacketBytes groupFlagPacket(std::int32_t requestId, std::uint8_t flag) {
    return Body().i32(requestId).u8(flag).packet(81, 1);
}

FriendsPacketBytes ownProfilePacket(std::uint8_t complete, const std::vector<ProfileChange>& changes) {
    // Uses the change list, unlike the login packet, so an own profile update can also clear
    // fields.
    return Body().u8(complete).raw(profileChangeListBytes(changes)).packet(84, 1);
}

}  // namespace services::testing
