/*
 * Turns the bytes of friends and presence packets into plain structs, or throws
 * std::runtime_error. A decode checks the type and version first, then moves one Cursor over the
 * body, and finally demands that nothing is left. For friends requests the request id is read
 * before the body proper, which a switch on the type reads field by field. The order of the reads
 * is the wire layout, so swapping two of them changes the format. The packet overloads check the
 * service number and hand on to the overloads that take the parts.
 */
#include "services/friends/testing/FriendsPacketDecoder.h"

#include <stdexcept>

#include "services/testing/TalkPeer.h"

namespace services::testing {
namespace {

// Little-endian fields off the front of a body; running short throws.
class Cursor {
public:
    // Keeps a reference, not a copy, so the string must outlive the cursor; a temporary would
    // leave it dangling.
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    std::uint64_t u64() { return little(8); }
    // A 16-bit byte count, then the bytes.
    std::string text() {
        const std::uint16_t count = u16();
        return take(count);
    }
    // The one place where the position moves; the other readers go through it. It never passes the
    // end, so the subtraction cannot wrap, and comparing with what is left avoids the overflow
    // that at_ + count could have. It throws before moving.
    std::string take(std::size_t count) {
        if (bytes_.size() - at_ < count)
            throw std::runtime_error("body ends at byte " + std::to_string(bytes_.size()) + ", " +
                                     std::to_string(count) + " more wanted at " + std::to_string(at_));
        const std::string part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }
    std::size_t left() const { return bytes_.size() - at_; }
    // Called after the last field, so that a body longer than its layout is refused and not
    // quietly cut.
    void end() const {
        if (left() != 0) throw std::runtime_error(std::to_string(left()) + " bytes left over");
    }

private:
    // Byte i is shifted left by 8 * i, so 32 00 00 00 gives 50. The inner cast to an unsigned byte
    // matters where char is signed: 0xff would otherwise widen to all ones and spoil the higher
    // bytes.
    std::uint64_t little(std::size_t count) {
        const std::string part = take(count);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(part[i])) << (8 * i);
        return value;
    }

    const std::string& bytes_;
    std::size_t at_ = 0;
};

// A count of entries that cannot all fit is a broken body, not a reason
// to reserve memory.
void checkCount(const Cursor& cursor, std::uint64_t count, std::size_t leastEntrySize) {
    // The product is 64 bits wide, so even 0xFFFFFFFF entries of 9 bytes do not wrap. The entry
    // size is the least one possible, so this only rules out hopeless counts; the reads in the
    // loop still check each field.
    if (count * leastEntrySize > cursor.left())
        throw std::runtime_error("count " + std::to_string(count) + " does not fit in the body");
}

// Expects the cursor just behind the request id, where there is one, and leaves it behind the last
// field it read. Checking for leftovers is the caller's part. The types listed here and in
// friendsRequestVersion must stay the same set.
FriendsRequestBody decodeBody(std::uint8_t type, Cursor& in) {
    switch (type) {
    case 0: {
        LoginRequest login;
        const std::string identifier = in.take(32);
        for (std::size_t i = 0; i < 32; ++i) login.identifier[i] = static_cast<std::uint8_t>(identifier[i]);
        login.login = in.text();
        login.loginKind = in.u8();
        login.secret = in.text();
        return login;
    }
    case 4:
    case 52: {
        PrivacyRequest privacy;
        const std::uint16_t count = in.u16();
        // 13 bytes an entry: 8 for the device id, 4 for the id and 1 for the privacy.
        checkCount(in, count, 13);
        for (std::uint16_t i = 0; i < count; ++i) {
            PrivacyRequest::Entry entry;
            entry.ownDeviceId = in.u64();
            entry.id = in.u32();
            entry.privacy = in.u8();
            privacy.entries.push_back(entry);
        }
        return privacy;
    }
    case 5: {
        FriendshipRequestRequest request;
        request.userId = in.u32();
        request.text = in.text();
        return request;
    }
    case 6: {
        FriendshipAnswerRequest answer;
        answer.userId = in.u32();
        answer.accepted = in.u8();
        return answer;
    }
    case 20:
        return LogoutRequest{};
    case 22: {
        SendMessageRequest message;
        message.conversationKind = in.u8();
        message.peerId = in.u32();
        message.subject = in.text();
        message.text = in.text();
        message.hasLocation = in.u8();
        // Only the value 1 brings coordinates. Any other value, 2 for example, ends the body here,
        // and x and y stay 0.
        if (message.hasLocation == 1) {
            message.x = in.u32();
            message.y = in.u32();
        }
        return message;
    }
    case 25: {
        MessagesReadRequest read;
        read.conversationKind = in.u8();
        const std::uint32_t count = in.u32();
        // 9 bytes an entry: 8 for the message id and 1 for the mark.
        checkCount(in, count, 9);
        for (std::uint32_t i = 0; i < count; ++i) {
            MessagesReadRequest::Entry entry;
            entry.messageId = in.u64();
            entry.mark = in.u8();
            read.entries.push_back(entry);
        }
        return read;
    }
    case 28: {
        GetHistoryRequest history;
        history.conversationKind = in.u8();
        history.pageParameters = in.u8();
        history.pageSize = in.u32();
        history.page = in.u32();
        // The count is a single byte, so at most 255 filters can be asked for, and a short body
        // throws in the loop.
        const std::uint8_t filters = in.u8();
        for (std::uint8_t i = 0; i < filters; ++i) {
            GetHistoryRequest::Filter filter;
            filter.tag = in.u8();
            filter.value = in.u32();
            history.filters.push_back(filter);
        }
        return history;
    }
    case 30:
    case 47: {
        FindRequest find;
        find.searchMode = in.u8();
        find.query = in.text();
        find.first = in.u32();
        find.second = in.u32();
        return find;
    }
    case 35:
    case 36:
    case 45:
    case 46:
    case 61:
        return IdRequest{in.u32()};
    case 39: {
        RenameFriendRequest rename;
        rename.userId = in.u32();
        rename.name = in.text();
        return rename;
    }
    case 40: {
        RenameDeviceRequest rename;
        rename.deviceId = in.u64();
        rename.name = in.text();
        return rename;
    }
    case 42: {
        ProfileChangesRequest changes;
        const std::uint32_t count = in.u32();
        // 2 is the least size, not the usual one: a cleared entry has just its field number and
        // its cleared byte.
        checkCount(in, count, 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            ProfileChangesRequest::Entry entry;
            entry.field = in.u8();
            entry.cleared = in.u8();
            // The value has no type tag on the wire; the field number alone decides its width.
            // Field 5 takes one byte, 8 and 18 take four, and the others take a text. A wrong
            // choice here would shift every later entry.
            if (entry.cleared != 1) {
                if (entry.field == 5)
                    entry.byteValue = in.u8();
                else if (entry.field == 8 || entry.field == 18)
                    entry.intValue = in.u32();
                else
                    entry.text = in.text();
            }
            changes.entries.push_back(entry);
        }
        return changes;
    }
    case 43: {
        GetDeviceOwnersRequest owners;
        const std::uint16_t count = in.u16();
        checkCount(in, count, 8);
        for (std::uint16_t i = 0; i < count; ++i) owners.deviceIds.push_back(in.u64());
        return owners;
    }
    case 53: {
        InviteToGroupRequest invite;
        invite.groupId = in.u32();
        const std::uint16_t count = in.u16();
        checkCount(in, count, 4);
        for (std::uint16_t i = 0; i < count; ++i) invite.userIds.push_back(in.u32());
        return invite;
    }
    case 55: {
        EditMessageRequest edit;
        edit.conversationKind = in.u8();
        edit.messageId = in.u64();
        edit.subject = in.text();
        edit.text = in.text();
        edit.hasLocation = in.u8();
        if (edit.hasLocation == 1) {
            edit.x = in.u32();
            edit.y = in.u32();
        }
        return edit;
    }
    case 56: {
        DeleteMessageRequest removal;
        removal.conversationKind = in.u8();
        removal.messageId = in.u64();
        return removal;
    }
    case 57:
    case 77: {
        GroupPageRequest page;
        page.groupId = in.u32();
        page.pageSize = in.u32();
        page.pageNumber = in.u32();
        return page;
    }
    case 58: {
        GroupNoticeRequest notice;
        notice.count = in.u16();
        notice.ownDeviceId = in.u64();
        notice.groupId = in.u32();
        notice.notice = in.u8();
        return notice;
    }
    case 59: {
        CreateGroupRequest create;
        create.name = in.text();
        create.groupType = in.u8();
        create.description = in.text();
        create.thirdText = in.text();
        return create;
    }
    case 69: {
        EditGroupRequest edit;
        edit.groupId = in.u32();
        edit.mask = in.u8();
        // The mask bits decide which fields follow, in this fixed order. Mask 4 means that a
        // description comes straight after the mask, and the type and name stay empty optionals,
        // which differ from fields sent empty.
        if (edit.mask & 1) edit.groupType = in.u8();
        if (edit.mask & 2) edit.name = in.text();
        if (edit.mask & 4) edit.description = in.text();
        return edit;
    }
    case 71: {
        GetUsersInfoRequest info;
        const std::uint32_t count = in.u32();
        checkCount(in, count, 4);
        for (std::uint32_t i = 0; i < count; ++i) info.userIds.push_back(in.u32());
        return info;
    }
    case 78: {
        BanUserRequest ban;
        ban.groupId = in.u32();
        ban.userId = in.u32();
        ban.days = in.u16();
        ban.removeFromGroup = in.u8();
        return ban;
    }
    case 79:
    case 80: {
        GroupUserRequest request;
        request.groupId = in.u32();
        request.userId = in.u32();
        return request;
    }
    case 82:
    case 83: {
        AvatarRequest avatar;
        // The two types differ only in this leading group id; for 82 the optional stays empty.
        if (type == 83) avatar.groupId = in.u32();
        avatar.size = in.u32();
        // The size comes from the body, but take compares it with the bytes left before copying,
        // so a huge size throws and allocates nothing for it.
        avatar.bytes = in.take(avatar.size);
        return avatar;
    }
    default:
        break;
    }
    throw std::runtime_error("type " + std::to_string(type) + " is no friends request");
}

}  // namespace

// Doubles as the list of known types, since 0 marks an unknown one. Types that share a body layout
// may still differ here: 57 has version 2 and 77 has version 1.
std::uint8_t friendsRequestVersion(std::uint8_t type) {
    switch (type) {
    case 0:
    case 22:
    case 25:
    case 28:
    case 57:
        return 2;
    case 4:
    case 5:
    case 6:
    case 20:
    case 30:
    case 35:
    case 36:
    case 39:
    case 40:
    case 42:
    case 43:
    case 45:
    case 46:
    case 47:
    case 52:
    case 53:
    case 55:
    case 56:
    case 58:
    case 59:
    case 61:
    case 69:
    case 71:
    case 77:
    case 78:
    case 79:
    case 80:
    case 82:
    case 83:
        return 1;
    default:
        return 0;
    }
}

FriendsRequest decodeFriendsRequest(std::uint8_t type, std::uint8_t version, const std::string& body) {
    // Type and version are settled before any byte is read, so a body is never read by the layout
    // of another version.
    const std::uint8_t expected = friendsRequestVersion(type);
    if (expected == 0) throw std::runtime_error("type " + std::to_string(type) + " is no friends request");
    if (version != expected)
        throw std::runtime_error("type " + std::to_string(type) + " written with version " +
                                 std::to_string(version) + ", not " + std::to_string(expected));
    FriendsRequest request;
    request.type = type;
    request.version = version;
    Cursor in(body);
    // Types 20 and 25 carry no request id. Reading one there would take bytes of the body, or fail
    // on the empty body of type 20.
    if (type != 20 && type != 25) request.requestId = in.u32();
    request.body = decodeBody(type, in);
    in.end();
    return request;
}

FriendsRequest decodeFriendsRequest(const TalkPeerPacket& packet) {
    if (packet.service != 2)
        throw std::runtime_error("service " + std::to_string(packet.service) + " is not the friends service");
    return decodeFriendsRequest(packet.type, packet.version, packet.body);
}

PresenceRequest decodePresence(std::uint8_t type, std::uint8_t version, const std::string& body) {
    // Presence has a single type and version, so one test covers both and the message names the
    // pair that came.
    if (type != 9 || version != 1)
        throw std::runtime_error("presence is type 9 version 1, not type " + std::to_string(type) +
                                 " version " + std::to_string(version));
    PresenceRequest presence;
    Cursor in(body);
    presence.mask = in.u8();
    // Bit 0 brings the interval and bit 1 the position part, in that order. With mask 3 the
    // interval's four bytes come before the position byte.
    if (presence.mask & 1) presence.interval = in.u32();
    if (presence.mask & 2) {
        presence.gpsPosition = in.u8();
        // Coordinates follow only when this byte is 0; any other value ends the position part and
        // leaves x and y empty.
        if (*presence.gpsPosition == 0) {
            presence.x = in.u32();
            presence.y = in.u32();
        }
    }
    in.end();
    return presence;
}

PresenceRequest decodePresence(const TalkPeerPacket& packet) {
    if (packet.service != 5)
        throw std::runtime_error("service " + std::to_string(packet.service) +
                                 " is not the presence service");
    return decodePresence(packet.type, packet.version, packet.body);
}

}  // namespace services::testing
