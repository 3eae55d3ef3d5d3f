// The bodies of the friends packets the server sends (talk service 2), for
// tests and the friends peer.  Written byte by byte from the wire layout,
// sharing no code with the client's readers, so that a misreading there is
// caught here instead of being repeated.  The inputs carry wire values as
// they are: kinds, selectors, status and flag bytes are written as given,
// so that a test can send what the client must refuse or skip; a record's
// present marks become the mask bits and choose which fields follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserProfile.h"

namespace services::testing {

// One built packet: its type, the version the server gives it, and the body.
struct FriendsPacketBytes {
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    std::string body;
};

struct NamedDevice {
    std::uint64_t id = 0;
    os::String name;
};

// Type 3.  Kind 0 writes the record (mask from hasAlias, hasPrivacy,
// hasProfile, hasDevices; privacy as one byte, replaceProfile and
// replaceDevices as their bytes); every other kind writes the id and the
// kind alone.  The device part writes the removed devices (item kind 1)
// first, then each device record (item kind 0) with its mask from the
// three present marks and its listed value as one byte.
struct FriendListEntry {
    std::uint8_t kind = 0;
    UserRecord record;  // record.id is written for every kind
};

// One entry of a type 12 section.  Kind 2 writes the id and the kind alone.
struct PositionEntry {
    std::uint64_t deviceId = 0;
    std::uint8_t kind = 1;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t time = 0;
    std::int16_t speed = -1;
    std::uint8_t unused = 0;
};

struct DeviceOnline {
    std::uint64_t deviceId = 0;
    std::uint8_t online = 0;
};

struct UserOnline {
    std::int32_t userId = 0;
    std::uint8_t online = 0;
};

// Type 34.  The text is written unless the selector is 2.
struct RequestEntry {
    std::uint8_t selector = 0;
    std::uint8_t direction = 0;
    std::uint8_t status = 0;
    std::int32_t userId = 0;
    os::String name;
    os::String text;
};

// A message of types 24 and 29.  The group id is written only for kind 1,
// x and y only when hasLocation is exactly 1.
struct WireMessage {
    std::uint64_t id = 0;
    std::int32_t time = 0;
    std::uint8_t status = 0;
    std::uint8_t direction = 0;
    std::uint8_t kind = 0;
    std::int32_t groupId = 0;
    std::int32_t userId = 0;
    os::String subject;
    os::String text;
    std::uint8_t hasLocation = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// Types 44 and 72.
struct UserDevicesEntry {
    std::int32_t userId = 0;
    std::vector<ProfileChange> profile;  // written as a plain list
    std::vector<NamedDevice> devices;
};

struct UserInfoEntry {
    std::int32_t userId = 0;
    std::vector<ProfileChange> profile;  // written as a plain list
};

// Types 51 and 60.  Kinds 0 and 1 write the mask (from record.present,
// plus highBits for bits 10 to 15) and the fields it names; every other
// kind writes the id and the kind alone.
struct GroupEntry {
    std::uint8_t kind = 1;
    GroupRecord record;
    std::uint16_t highBits = 0;
};

// Type 70.  The ban end is written only when banned is exactly 1.
struct MemberEntry {
    std::int32_t userId = 0;
    std::uint8_t memberValue = 0;
    std::uint8_t banned = 0;
    std::int32_t banEnd = 0;
};

struct DeviceState {
    std::uint64_t deviceId = 0;
    std::uint8_t state = 0;
};

// Profile lists as the server writes them: every entry with its number as
// given; field 5 is the byte value, 8 and 18 the int value (four bytes),
// any other number a talk string.  A change list writes a not present
// entry as cleared (1) without a value.
std::string plainProfileListBytes(const std::vector<ProfileChange>& entries);
std::string profileChangeListBytes(const std::vector<ProfileChange>& changes);
// A u16 byte count and the UTF-8 bytes.
std::string talkStringBytes(const os::String& text);

FriendsPacketBytes loginAcceptedPacket(std::uint32_t requestId, std::int32_t userId, std::uint64_t deviceId,
                                       const os::String& sessionKey,
                                       const std::vector<ProfileChange>& profile,
                                       const std::vector<NamedDevice>& devices);                          // 1
FriendsPacketBytes requestResultPacket(std::int32_t requestId, std::uint8_t code);                        // 2
FriendsPacketBytes friendListPacket(std::uint8_t complete, const std::vector<FriendListEntry>& entries);  // 3
FriendsPacketBytes presencePacket(const std::vector<DeviceOnline>& devices,
                                  const std::vector<UserOnline>& users);  // 8
FriendsPacketBytes positionsPacket(const std::vector<PositionEntry>& own,
                                   const std::vector<PositionEntry>& friends,
                                   const std::vector<PositionEntry>& others);  // 12
FriendsPacketBytes sessionClosedPacket();                                      // 21
FriendsPacketBytes messageAcceptedPacket(std::int32_t requestId, std::uint64_t messageId,
                                         std::int32_t time);                  // 23
FriendsPacketBytes messagesPacket(const std::vector<WireMessage>& messages);  // 24
// What the server may send as type 25: a kind and read message ids, the
// form the client sends; the client reads none of it.
FriendsPacketBytes messagesReadPacket(std::uint8_t kind, const std::vector<std::uint64_t>& ids);  // 25
FriendsPacketBytes messageHistoryPacket(std::int32_t requestId,
                                        const std::vector<WireMessage>& messages);                 // 29
FriendsPacketBytes usersFoundPacket(std::int32_t requestId, const std::vector<FoundUser>& users);  // 31
FriendsPacketBytes friendshipRequestsPacket(const std::vector<RequestEntry>& entries);             // 34
FriendsPacketBytes userDevicesPacket(std::int32_t requestId,
                                     const std::vector<UserDevicesEntry>& users);  // 44
// Each group's id, name, description, avatar key and type, whatever its
// present marks.
FriendsPacketBytes groupsFoundPacket(std::uint32_t requestId, const std::vector<GroupRecord>& groups);   // 48
FriendsPacketBytes groupListPacket(std::uint8_t complete, const std::vector<GroupEntry>& entries);       // 51
FriendsPacketBytes ownDeviceStatesPacket(const std::vector<DeviceState>& states);                        // 54
FriendsPacketBytes groupCreatedPacket(std::int32_t requestId, const GroupEntry& group);                  // 60
FriendsPacketBytes groupMembersPacket(std::int32_t requestId, const std::vector<MemberEntry>& members);  // 70
FriendsPacketBytes usersInfoPacket(std::int32_t requestId, const std::vector<UserInfoEntry>& users);     // 72
FriendsPacketBytes groupFlagPacket(std::int32_t requestId, std::uint8_t flag);                           // 81
FriendsPacketBytes ownProfilePacket(std::uint8_t complete, const std::vector<ProfileChange>& changes);   // 84

}  // namespace services::testing
