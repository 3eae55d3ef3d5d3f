/*
 * Checks the packet builder by comparing the type, version and body of finished packets with bytes
 * spelled out here. The records are filled first, then a table pairs each built packet with its
 * expected header and body, and one loop compares them all. The expected bytes are literals, so a
 * layout change in the builder cannot change both sides at once. Numbers stand in little-endian
 * order, and a text is a 16-bit byte count followed by UTF-8.
 */
#include "services/friends/testing/FriendsPacketBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace services::testing {
namespace {

using std::string_literals::operator""s;

TEST(FriendsPacketBuilderTest, BodiesMatchTheWireLayoutByteForByte) {
    // Each byte of the id differs, so a swapped order would show. The time 1700000000 is
    // 0x6553F100 and is expected as 00 f1 53 65.
    WireMessage groupMessage;
    groupMessage.id = 0x0102030405060708ULL;
    groupMessage.time = 1700000000;
    groupMessage.status = 3;
    groupMessage.kind = 1;
    groupMessage.groupId = 9;
    groupMessage.userId = -2;
    // One UTF-16 unit but two UTF-8 bytes, c3 a9, so the expected count is 2: it counts bytes, not
    // characters.
    groupMessage.text = u"\u00e9";
    groupMessage.hasLocation = 1;
    groupMessage.x = 0x11;
    groupMessage.y = 0xFFFFFFFF;
    WireMessage noLocation;
    noLocation.id = 1;
    noLocation.userId = 4;
    noLocation.hasLocation = 2;  // not 1: no coordinates follow

    UserRecord friendRecord;
    friendRecord.id = 7;
    friendRecord.hasPrivacy = 1;
    friendRecord.privacy = 3;
    friendRecord.hasDevices = 1;
    friendRecord.replaceDevices = 1;
    // Device 5 is removed and device 6 is a record, yet both are expected under one count of 2,
    // the removal first, each id followed by its own flag byte.
    friendRecord.removedDevices = {5};
    DeviceRecord device;
    device.id = 6;
    device.hasListed = 1;
    device.listed = 2;
    device.hasCustomName = 1;
    device.customName = u"C";
    friendRecord.devices = {device};
    UserRecord removal;
    removal.id = 8;

    GroupEntry group;
    group.kind = 1;
    group.record.groupId = 3;
    group.record.present[kGroupName] = 1;
    group.record.present[kGroupInviter] = 1;
    group.record.present[kGroupNotice] = 1;
    group.record.name = u"G";
    group.record.inviter = -1;
    group.record.notice = 1;
    // Present bits 0, 6 and 9 make 0x0241; with 0x8000 added the mask is 0x8241, expected as 41
    // 82.
    group.highBits = 0x8000;

    struct Case {
        const char* what;
        FriendsPacketBytes packet;
        std::uint8_t type;
        std::uint8_t version;
        std::string body;
    };
    // The s suffix keeps the zero bytes, where a plain C string would end at the first one. "C"
    // and "G" stand in literals of their own because a hex escape takes every hex digit that
    // follows it: \x00C would be read as one escape.
    const Case cases[] = {
        {"request result", requestResultPacket(-3, 32), 2, 1, "\xfd\xff\xff\xff\x20"s},
        {"members: banned 1 has its end, banned 2 has none",
         groupMembersPacket(5, {{10, 1, 1, 0}, {11, 0, 2, 99}}), 70, 2,
         "\x05\x00\x00\x00"
         "\x02\x00\x00\x00"
         "\x0a\x00\x00\x00\x01\x01\x00\x00\x00\x00"
         "\x0b\x00\x00\x00\x00\x02"s},
        {"messages: a group message with a location, a user message without",
         messagesPacket({groupMessage, noLocation}), 24, 2,
         "\x02\x00\x00\x00"
         "\x08\x07\x06\x05\x04\x03\x02\x01"
         "\x00\xf1\x53\x65"
         "\x03\x00\x01"
         "\x09\x00\x00\x00"
         "\xfe\xff\xff\xff"
         "\x00\x00"
         "\x02\x00\xc3\xa9"
         "\x01"
         "\x11\x00\x00\x00\xff\xff\xff\xff"
         "\x01\x00\x00\x00\x00\x00\x00\x00"
         "\x00\x00\x00\x00"
         "\x00\x00\x00"
         "\x04\x00\x00\x00"
         "\x00\x00"
         "\x00\x00"
         "\x02"s},
        {"friend list: privacy, devices (a removal, then a record), a removal entry",
         friendListPacket(1, {{0, friendRecord}, {1, removal}}), 3, 1,
         "\x01"
         "\x02\x00"
         "\x07\x00\x00\x00"
         "\x00"
         "\x0a"
         "\x03"
         "\x01"
         "\x02\x00"
         "\x05\x00\x00\x00\x00\x00\x00\x00"
         "\x01"
         "\x06\x00\x00\x00\x00\x00\x00\x00"
         "\x00"
         "\x05"
         "\x02"
         "\x01\x00"
         "C"
         "\x08\x00\x00\x00"
         "\x01"s},
        {"group created: mask bits 0, 6, 9 and a high bit", groupCreatedPacket(4, group), 60, 1,
         "\x04\x00\x00\x00"
         "\x03\x00\x00\x00"
         "\x01"
         "\x41\x82"
         "\x01\x00"
         "G"
         "\xff\xff\xff\xff"
         "\x01"s},
        {"change list: a cleared field and a yes/no byte",
         ownProfilePacket(2, {{3, {}, 0}, {5, {u"", 2, -1}, 1}}), 84, 1,
         "\x02"
         "\x02\x00\x00\x00"
         "\x03\x01"
         "\x05\x00\x02"s},
        {"session closed", sessionClosedPacket(), 21, 1, ""s},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the trace names the case that
    // failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.packet.type, c.type);
        EXPECT_EQ(c.packet.version, c.version);
        EXPECT_EQ(c.packet.body, c.body);
    }
}

}  // namespace
}  // namespace services::testing
