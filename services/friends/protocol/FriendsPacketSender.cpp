#include "services/friends/protocol/FriendsPacketSender.h"

#include <functional>
#include <memory>
#include <utility>

#include "base/streams/DataWriter.h"
#include "services/friends/protocol/AvatarUpload.h"
#include "services/friends/protocol/ProfileLists.h"
#include "services/transport/TalkString.h"

namespace services {
namespace {

void writeU8(os::DataWriter& writer, std::uint8_t value) { writer.writeBytes(&value, 1); }

// Counts of 16 bits keep the low bits of a longer list's size; callers keep
// such lists short.
void writeCount16(os::DataWriter& writer, std::size_t count) {
    writer.writeU16(static_cast<std::uint16_t>(count));
}

void writeLocation(os::DataWriter& writer, bool hasLocation, const os::Point& location) {
    writeU8(writer, hasLocation ? 1 : 0);
    if (!hasLocation) return;
    writer.writeU32(static_cast<std::uint32_t>(location.x));
    writer.writeU32(static_cast<std::uint32_t>(location.y));
}

// A request whose body is written from the copies its writer holds; with an
// id the body starts with it.
class RequestPacket final : public OutgoingPacket {
public:
    using Body = std::function<void(os::DataWriter& writer)>;

    RequestPacket(std::uint8_t type, std::uint8_t version, bool withId, Body body)
        : type_(type), version_(version), withId_(withId), body_(std::move(body)) {}

    std::uint8_t write(os::OutputStream& stream, std::uint8_t& version) override {
        os::DataWriter writer(stream);
        if (withId_) writer.writeU32(requestId());
        if (body_) body_(writer);
        version = version_;
        return type_;
    }

private:
    std::uint8_t type_;
    std::uint8_t version_;
    bool withId_;
    Body body_;
};

std::unique_ptr<OutgoingPacket> request(std::uint8_t type, std::uint8_t version, RequestPacket::Body body) {
    return std::make_unique<RequestPacket>(type, version, true, std::move(body));
}

// Users and groups are searched alike: a mode, the query, then the size and
// the place of the window of results.
RequestPacket::Body searchBody(std::uint8_t searchMode, const os::String& query, std::uint32_t count,
                               std::uint32_t from) {
    return [searchMode, query, count, from](os::DataWriter& writer) {
        writeU8(writer, searchMode);
        TalkString::write16(writer, query);
        writer.writeU32(count);
        writer.writeU32(from);
    };
}

std::uint32_t asWire(std::int32_t id) { return static_cast<std::uint32_t>(id); }

}  // namespace

FriendsPacketSender::FriendsPacketSender(TalkConnection* connection, PendingRequestSink* sink)
    : TalkPacketSourceBase(connection), sink_(sink) {}

FriendsPacketSender::~FriendsPacketSender() = default;

void FriendsPacketSender::setPendingSink(PendingRequestSink* sink) {
    os::MutexLock guard(sinkLock_);
    sink_ = sink;
}

std::uint32_t FriendsPacketSender::queueRequest(std::unique_ptr<OutgoingPacket> packet,
                                                const PendingTerms& pending) {
    PendingRequestSink* sink = nullptr;
    {
        os::MutexLock guard(sinkLock_);
        sink = sink_;
    }
    return queueWithId(std::move(packet), sink, pending);
}

bool FriendsPacketSender::closingPacket(os::OutputStream&, std::uint8_t& version, std::uint8_t& type) {
    version = 1;
    type = kLogoutType;
    return true;
}

void FriendsPacketSender::sendLogout() {
    queue(std::make_unique<RequestPacket>(kLogoutType, 1, false, nullptr));
}

void FriendsPacketSender::sendMessagesRead(std::uint8_t conversationKind,
                                           const std::vector<std::uint64_t>& messageIds) {
    queue(
        std::make_unique<RequestPacket>(25, 2, false, [conversationKind, messageIds](os::DataWriter& writer) {
            writeU8(writer, conversationKind);
            writer.writeU32(static_cast<std::uint32_t>(messageIds.size()));
            for (const std::uint64_t id : messageIds) {
                writer.writeU64(id);
                writeU8(writer, 1);
            }
        }));
}

std::uint32_t FriendsPacketSender::sendLogin(
    const os::String& login, std::int32_t loginKind, const os::String& secret,
    const std::array<std::uint8_t, kIdentifierSize>& deviceIdentifier, const PendingTerms& pending) {
    const std::uint8_t kind = loginKind >= 0 && loginKind <= 4 ? static_cast<std::uint8_t>(loginKind) : 255;
    return queueRequest(request(0, 2,
                                [login, kind, secret, deviceIdentifier](os::DataWriter& writer) {
                                    writer.writeBytes(deviceIdentifier.data(), kIdentifierSize);
                                    TalkString::write16(writer, login);
                                    writeU8(writer, kind);
                                    TalkString::write16(writer, secret);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendFriendshipAnswer(std::int32_t userId, std::int32_t answer,
                                                        const PendingTerms& pending) {
    // The wire says "accepted": 1 for the accept answer (0), 0 for reject (1).
    const std::uint8_t accepted = answer == 0 ? 1 : (answer == 1 ? 0 : 255);
    return queueRequest(request(6, 1,
                                [userId, accepted](os::DataWriter& writer) {
                                    writer.writeU32(asWire(userId));
                                    writeU8(writer, accepted);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendMessage(std::uint8_t conversationKind, std::int32_t peerId,
                                               const os::String& text, bool hasLocation,
                                               const os::Point& location, const PendingTerms& pending) {
    return queueRequest(request(22, 2,
                                [conversationKind, peerId, text, hasLocation,
                                 location](os::DataWriter& writer) {
                                    writeU8(writer, conversationKind);
                                    writer.writeU32(asWire(peerId));
                                    TalkString::write16(writer, os::String());
                                    TalkString::write16(writer, text);
                                    writeLocation(writer, hasLocation, location);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendFindUsers(std::uint8_t searchMode, const os::String& query,
                                                 std::uint32_t limit, std::uint32_t offset,
                                                 const PendingTerms& pending) {
    return queueRequest(request(30, 1, searchBody(searchMode, query, limit, offset)), pending);
}

std::uint32_t FriendsPacketSender::sendGetUsersInfo(const std::vector<std::int32_t>& userIds,
                                                    const PendingTerms& pending) {
    return queueRequest(request(71, 1,
                                [userIds](os::DataWriter& writer) {
                                    writer.writeU32(static_cast<std::uint32_t>(userIds.size()));
                                    for (const std::int32_t id : userIds) writer.writeU32(asWire(id));
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendFriendshipRequest(std::int32_t userId, const os::String& text,
                                                         const PendingTerms& pending) {
    return queueRequest(request(5, 1,
                                [userId, text](os::DataWriter& writer) {
                                    writer.writeU32(asWire(userId));
                                    TalkString::write16(writer, text);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendCancelFriendshipRequest(std::int32_t userId,
                                                               const PendingTerms& pending) {
    return queueRequest(request(35, 1, [userId](os::DataWriter& writer) { writer.writeU32(asWire(userId)); }),
                        pending);
}

namespace {

void writePrivacyList(os::DataWriter& writer, std::uint64_t ownDeviceId,
                      const std::vector<PrivacyEntry>& entries) {
    writeCount16(writer, entries.size());
    for (const PrivacyEntry& entry : entries) {
        writer.writeU64(ownDeviceId);
        writer.writeU32(asWire(entry.id));
        writeU8(writer, entry.privacy);
    }
}

}  // namespace

std::uint32_t FriendsPacketSender::sendUserPrivacy(std::uint64_t ownDeviceId,
                                                   const std::vector<PrivacyEntry>& users,
                                                   const PendingTerms& pending) {
    return queueRequest(request(4, 1,
                                [ownDeviceId, users](os::DataWriter& writer) {
                                    writePrivacyList(writer, ownDeviceId, users);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendRemoveFriend(std::int32_t userId, const PendingTerms& pending) {
    return queueRequest(request(36, 1, [userId](os::DataWriter& writer) { writer.writeU32(asWire(userId)); }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendGetHistory(std::uint8_t conversationKind, std::int32_t peerId,
                                                  const os::DateTime& before, std::uint32_t pageSize,
                                                  std::uint32_t page, const PendingTerms& pending) {
    const bool withBefore = before.isValid();
    const std::uint32_t beforeSeconds = withBefore ? before.toUnixTime() : 0;
    return queueRequest(request(28, 2,
                                [conversationKind, peerId, withBefore, beforeSeconds, pageSize,
                                 page](os::DataWriter& writer) {
                                    writeU8(writer, conversationKind);
                                    writeU8(writer, 2);  // page parameters
                                    writer.writeU32(pageSize);
                                    writer.writeU32(page);
                                    writeU8(writer, withBefore ? 2 : 1);  // filters
                                    writeU8(writer, 1);                   // the peer
                                    writer.writeU32(asWire(peerId));
                                    if (withBefore) {
                                        writeU8(writer, 3);  // older than
                                        writer.writeU32(beforeSeconds);
                                    }
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendRenameFriend(std::int32_t userId, const os::String& name,
                                                    const PendingTerms& pending) {
    return queueRequest(request(39, 1,
                                [userId, name](os::DataWriter& writer) {
                                    writer.writeU32(asWire(userId));
                                    TalkString::write16(writer, name);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendRenameDevice(std::uint64_t deviceId, const os::String& name,
                                                    const PendingTerms& pending) {
    return queueRequest(request(40, 1,
                                [deviceId, name](os::DataWriter& writer) {
                                    writer.writeU64(deviceId);
                                    TalkString::write16(writer, name);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendProfileChanges(const std::vector<ProfileChange>& changes,
                                                      const PendingTerms& pending) {
    return queueRequest(request(42, 1,
                                [changes](os::DataWriter& writer) { writeProfileChanges(writer, changes); }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendGetDeviceOwners(const std::vector<std::uint64_t>& deviceIds,
                                                       const PendingTerms& pending) {
    return queueRequest(request(43, 1,
                                [deviceIds](os::DataWriter& writer) {
                                    writeCount16(writer, deviceIds.size());
                                    for (const std::uint64_t id : deviceIds) writer.writeU64(id);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendGroupPrivacy(std::uint64_t ownDeviceId,
                                                    const std::vector<PrivacyEntry>& groups,
                                                    const PendingTerms& pending) {
    return queueRequest(request(52, 1,
                                [ownDeviceId, groups](os::DataWriter& writer) {
                                    writePrivacyList(writer, ownDeviceId, groups);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendCreateGroup(const os::String& name, const os::String& description,
                                                   const os::String& thirdText, std::int32_t groupType,
                                                   const PendingTerms& pending) {
    return queueRequest(request(59, 1,
                                [name, description, thirdText, groupType](os::DataWriter& writer) {
                                    TalkString::write16(writer, name);
                                    writeU8(writer, static_cast<std::uint8_t>(groupType));
                                    TalkString::write16(writer, description);
                                    TalkString::write16(writer, thirdText);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendEditGroup(std::int32_t groupId, const std::optional<os::String>& name,
                                                 const std::optional<os::String>& description,
                                                 const std::optional<std::int32_t>& groupType,
                                                 const PendingTerms& pending) {
    return queueRequest(request(69, 1,
                                [groupId, name, description, groupType](os::DataWriter& writer) {
                                    writer.writeU32(asWire(groupId));
                                    const std::uint8_t mask =
                                        (groupType ? 1 : 0) | (name ? 2 : 0) | (description ? 4 : 0);
                                    writeU8(writer, mask);
                                    if (groupType) writeU8(writer, static_cast<std::uint8_t>(*groupType));
                                    if (name) TalkString::write16(writer, *name);
                                    if (description) TalkString::write16(writer, *description);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendJoinGroup(std::int32_t groupId, const PendingTerms& pending) {
    return queueRequest(request(45, 1,
                                [groupId](os::DataWriter& writer) { writer.writeU32(asWire(groupId)); }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendLeaveGroup(std::int32_t groupId, const PendingTerms& pending) {
    return queueRequest(request(46, 1,
                                [groupId](os::DataWriter& writer) { writer.writeU32(asWire(groupId)); }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendFindGroups(std::uint8_t searchMode, const os::String& query,
                                                  std::uint32_t pageSize, std::uint32_t pageNumber,
                                                  const PendingTerms& pending) {
    return queueRequest(request(47, 1, searchBody(searchMode, query, pageSize, pageNumber)), pending);
}

std::uint32_t FriendsPacketSender::sendDeleteGroup(std::int32_t groupId, const PendingTerms& pending) {
    return queueRequest(request(61, 1,
                                [groupId](os::DataWriter& writer) { writer.writeU32(asWire(groupId)); }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendInviteToGroup(std::int32_t groupId,
                                                     const std::vector<std::int32_t>& userIds,
                                                     const PendingTerms& pending) {
    // An invitation of nobody would only earn an error from the server.
    if (userIds.empty()) return kNoRequestId;
    return queueRequest(request(53, 1,
                                [groupId, userIds](os::DataWriter& writer) {
                                    writer.writeU32(asWire(groupId));
                                    writeCount16(writer, userIds.size());
                                    for (const std::int32_t id : userIds) writer.writeU32(asWire(id));
                                }),
                        pending);
}

namespace {

RequestPacket::Body pageOfGroup(std::int32_t groupId, std::uint32_t pageSize, std::uint32_t pageNumber) {
    return [groupId, pageSize, pageNumber](os::DataWriter& writer) {
        writer.writeU32(asWire(groupId));
        writer.writeU32(pageSize);
        writer.writeU32(pageNumber);
    };
}

RequestPacket::Body groupAndUser(std::int32_t groupId, std::int32_t userId) {
    return [groupId, userId](os::DataWriter& writer) {
        writer.writeU32(asWire(groupId));
        writer.writeU32(asWire(userId));
    };
}

}  // namespace

std::uint32_t FriendsPacketSender::sendGetGroupMembers(std::int32_t groupId, std::uint32_t pageSize,
                                                       std::uint32_t pageNumber,
                                                       const PendingTerms& pending) {
    return queueRequest(request(57, 2, pageOfGroup(groupId, pageSize, pageNumber)), pending);
}

std::uint32_t FriendsPacketSender::sendDeleteMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                                     const PendingTerms& pending) {
    return queueRequest(request(56, 1,
                                [conversationKind, messageId](os::DataWriter& writer) {
                                    writeU8(writer, conversationKind);
                                    writer.writeU64(messageId);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendEditMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                                   const os::String& text, bool hasLocation,
                                                   const os::Point& location, const PendingTerms& pending) {
    return queueRequest(request(55, 1,
                                [conversationKind, messageId, text, hasLocation,
                                 location](os::DataWriter& writer) {
                                    writeU8(writer, conversationKind);
                                    writer.writeU64(messageId);
                                    TalkString::write16(writer, os::String());
                                    TalkString::write16(writer, text);
                                    writeLocation(writer, hasLocation, location);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendGroupMessageNotice(std::int32_t groupId, std::uint64_t ownDeviceId,
                                                          bool notice, const PendingTerms& pending) {
    return queueRequest(request(58, 1,
                                [groupId, ownDeviceId, notice](os::DataWriter& writer) {
                                    writer.writeU16(1);  // always one entry
                                    writer.writeU64(ownDeviceId);
                                    writer.writeU32(asWire(groupId));
                                    writeU8(writer, notice ? 1 : 0);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendGetBannedUsers(std::int32_t groupId, std::uint32_t pageSize,
                                                      std::uint32_t pageNumber, const PendingTerms& pending) {
    return queueRequest(request(77, 1, pageOfGroup(groupId, pageSize, pageNumber)), pending);
}

std::uint32_t FriendsPacketSender::sendBanUser(std::int32_t groupId, std::int32_t userId, std::uint16_t days,
                                               bool removeFromGroup, const PendingTerms& pending) {
    return queueRequest(request(78, 1,
                                [groupId, userId, days, removeFromGroup](os::DataWriter& writer) {
                                    writer.writeU32(asWire(groupId));
                                    writer.writeU32(asWire(userId));
                                    writer.writeU16(days);
                                    writeU8(writer, removeFromGroup ? 1 : 0);
                                }),
                        pending);
}

std::uint32_t FriendsPacketSender::sendUnbanUser(std::int32_t groupId, std::int32_t userId,
                                                 const PendingTerms& pending) {
    return queueRequest(request(79, 1, groupAndUser(groupId, userId)), pending);
}

std::uint32_t FriendsPacketSender::sendGetGroupFlag(std::int32_t groupId, std::int32_t userId,
                                                    const PendingTerms& pending) {
    return queueRequest(request(80, 1, groupAndUser(groupId, userId)), pending);
}

std::uint32_t FriendsPacketSender::sendAvatar(const os::String& path, bool deleteAfter,
                                              AvatarUploadObserver* observer, const PendingTerms& pending) {
    return queueRequest(std::make_unique<AvatarUploadPacket>(false, 0, path, deleteAfter, observer), pending);
}

std::uint32_t FriendsPacketSender::sendGroupAvatar(std::int32_t groupId, const os::String& path,
                                                   bool deleteAfter, AvatarUploadObserver* observer,
                                                   const PendingTerms& pending) {
    return queueRequest(std::make_unique<AvatarUploadPacket>(true, asWire(groupId), path, deleteAfter,
                                                             observer),
                        pending);
}

}  // namespace services
