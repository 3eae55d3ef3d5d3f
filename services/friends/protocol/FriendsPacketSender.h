// The outgoing side of the friends protocol (talk service 2): one operation
// per request.  Each copies its arguments into a packet, takes a request id
// (all but logout and messages-read), enters the pending entry through the
// sink, queues the packet and wakes the talk connection, whose thread writes
// the queue in order.  Any thread may send.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "services/friends/protocol/PendingRequestSink.h"
#include "services/friends/protocol/TalkPacketSourceBase.h"

namespace services {

class AvatarUploadObserver;
struct ProfileChange;

// The privacy mode of the own device towards one user or one group.
struct PrivacyEntry {
    std::int32_t id = 0;
    std::uint8_t privacy = 0;
};

class FriendsPacketSender : public TalkPacketSourceBase {
public:
    static constexpr std::uint32_t kService = 2;
    static constexpr std::uint8_t kLogoutType = 20;
    static constexpr std::uint32_t kIdentifierSize = 32;
    // What an operation returns when it queued nothing.
    static constexpr std::uint32_t kNoRequestId = OutgoingPacket::kNoRequestId;

    // The connection is not owned; nor is the sink (null: no pending entries).
    explicit FriendsPacketSender(TalkConnection* connection, PendingRequestSink* sink = nullptr);
    ~FriendsPacketSender() override;

    void setPendingSink(PendingRequestSink* sink);

    virtual TalkPacketSource* asPacketSource() { return this; }
    // The logout packet: the last one a closing connection sends.
    bool closingPacket(os::OutputStream& stream, std::uint8_t& version, std::uint8_t& type) override;

    virtual void sendLogout();
    // Conversation kind 0 a user, 1 a group.
    virtual void sendMessagesRead(std::uint8_t conversationKind,
                                  const std::vector<std::uint64_t>& messageIds);
    // Login kinds 0 to 4 are sent as they are, any other as 255.
    virtual std::uint32_t sendLogin(const os::String& login, std::int32_t loginKind, const os::String& secret,
                                    const std::array<std::uint8_t, kIdentifierSize>& deviceIdentifier,
                                    const PendingTerms& pending = PendingTerms{});
    // Answer 0 accepts, 1 rejects.
    virtual std::uint32_t sendFriendshipAnswer(std::int32_t userId, std::int32_t answer,
                                               const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendMessage(std::uint8_t conversationKind, std::int32_t peerId,
                                      const os::String& text, bool hasLocation, const os::Point& location,
                                      const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendFindUsers(std::uint8_t searchMode, const os::String& query, std::uint32_t limit,
                                        std::uint32_t offset, const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGetUsersInfo(const std::vector<std::int32_t>& userIds,
                                           const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendFriendshipRequest(std::int32_t userId, const os::String& text,
                                                const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendCancelFriendshipRequest(std::int32_t userId,
                                                      const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendUserPrivacy(std::uint64_t ownDeviceId, const std::vector<PrivacyEntry>& users,
                                          const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendRemoveFriend(std::int32_t userId, const PendingTerms& pending = PendingTerms{});
    // An invalid before time asks for the newest page.
    virtual std::uint32_t sendGetHistory(std::uint8_t conversationKind, std::int32_t peerId,
                                         const os::DateTime& before, std::uint32_t pageSize,
                                         std::uint32_t page, const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendRenameFriend(std::int32_t userId, const os::String& name,
                                           const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendRenameDevice(std::uint64_t deviceId, const os::String& name,
                                           const PendingTerms& pending = PendingTerms{});
    // An entry whose value is not present clears that field.
    virtual std::uint32_t sendProfileChanges(const std::vector<ProfileChange>& changes,
                                             const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGetDeviceOwners(const std::vector<std::uint64_t>& deviceIds,
                                              const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGroupPrivacy(std::uint64_t ownDeviceId, const std::vector<PrivacyEntry>& groups,
                                           const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendCreateGroup(const os::String& name, const os::String& description,
                                          const os::String& thirdText, std::int32_t groupType,
                                          const PendingTerms& pending = PendingTerms{});
    // What is not given stays as it is.
    virtual std::uint32_t sendEditGroup(std::int32_t groupId, const std::optional<os::String>& name,
                                        const std::optional<os::String>& description,
                                        const std::optional<std::int32_t>& groupType,
                                        const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendJoinGroup(std::int32_t groupId, const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendLeaveGroup(std::int32_t groupId, const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendFindGroups(std::uint8_t searchMode, const os::String& query,
                                         std::uint32_t pageSize, std::uint32_t pageNumber,
                                         const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendDeleteGroup(std::int32_t groupId, const PendingTerms& pending = PendingTerms{});
    // An empty list sends nothing and answers kNoRequestId.
    virtual std::uint32_t sendInviteToGroup(std::int32_t groupId, const std::vector<std::int32_t>& userIds,
                                            const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGetGroupMembers(std::int32_t groupId, std::uint32_t pageSize,
                                              std::uint32_t pageNumber,
                                              const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendDeleteMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                            const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendEditMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                          const os::String& text, bool hasLocation, const os::Point& location,
                                          const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGroupMessageNotice(std::int32_t groupId, std::uint64_t ownDeviceId, bool notice,
                                                 const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGetBannedUsers(std::int32_t groupId, std::uint32_t pageSize,
                                             std::uint32_t pageNumber,
                                             const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendBanUser(std::int32_t groupId, std::int32_t userId, std::uint16_t days,
                                      bool removeFromGroup, const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendUnbanUser(std::int32_t groupId, std::int32_t userId,
                                        const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGetGroupFlag(std::int32_t groupId, std::int32_t userId,
                                           const PendingTerms& pending = PendingTerms{});
    // The file is read while the packet is written; an empty path returns
    // to the standard avatar.  The observer is not owned.
    virtual std::uint32_t sendAvatar(const os::String& path, bool deleteAfter, AvatarUploadObserver* observer,
                                     const PendingTerms& pending = PendingTerms{});
    virtual std::uint32_t sendGroupAvatar(std::int32_t groupId, const os::String& path, bool deleteAfter,
                                          AvatarUploadObserver* observer,
                                          const PendingTerms& pending = PendingTerms{});

private:
    std::uint32_t queueRequest(std::unique_ptr<OutgoingPacket> packet, const PendingTerms& pending);

    os::Mutex sinkLock_;
    PendingRequestSink* sink_;
};

}  // namespace services
