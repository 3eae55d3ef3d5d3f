// The groups of the signed-in user ("Orvalis.Groups"): those the user is a
// member or moderator of, is invited to or asked to join, with the user's
// location privacy and new-message notice per group; the invitation notices
// for the map window (application message 46); and every group request, from
// the search to the group avatar upload, with what the server's refusals
// mean to the user.
//
// Threads: the operations and the cursors run on the application thread;
// the group packets and the results arrive on the talk connection's thread,
// time-outs from the service's sweep.  The data lock guards the groups, the
// counts, the notice queue and the own device id; a cursor holds it for its
// whole life.  A result never takes the data lock: a session reset resolves
// the results while the pending table holds its own lock, and the uploads
// are sent with the data lock held.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/AvatarUploadState.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/PendingRequest.h"
#include "services/notify/AsyncNotifier.h"

namespace settings {
class Settings;
}

namespace services {

class AvatarUrlRegistry;
class FriendsPacketSender;
class FriendsServiceUi;
class OwnAccountManager;
struct PrivacyEntry;

// Group types and the user's membership.
inline constexpr std::int32_t kGroupClosed = 0;
inline constexpr std::int32_t kGroupOpen = 1;
inline constexpr std::int32_t kGroupHidden = 2;
inline constexpr std::int32_t kNoMembership = -1;
inline constexpr std::int32_t kGroupMember = 0;
inline constexpr std::int32_t kGroupInvited = 1;
inline constexpr std::int32_t kGroupJoinRequested = 2;
inline constexpr std::int32_t kGroupModerator = 3;

// The group of every user of the program; its texts are the program's own.
inline constexpr std::int32_t kAllUsersGroup = 1;

class Group {
public:
    virtual ~Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    virtual os::String name() const = 0;
    virtual os::String description() const = 0;
    // Takes the avatar, type, membership, inviter and notice the record
    // carries; the privacy only ever changes through setPrivacy.
    virtual void update(const GroupRecord& record);

    std::int32_t id() const { return id_; }
    std::int32_t ownerId() const { return ownerId_; }
    // A record without its type makes a closed group.
    std::int32_t type() const { return type_; }
    // As the server gave it.
    const os::String& avatarKey() const { return avatarKey_; }
    // The avatar store's key of the picture; 0 without an avatar.
    std::uint32_t avatarImage() const { return avatarImage_; }
    std::int32_t membership() const { return membership_; }
    std::int32_t privacy() const { return privacy_; }
    std::int32_t inviter() const { return inviter_; }
    std::uint8_t notice() const { return notice_; }

    void setPrivacy(std::int32_t privacy) { privacy_ = privacy; }
    void setNotice(bool on) { notice_ = on ? 1 : 0; }

protected:
    // The avatar store (may be null) gives the picture's key.
    Group(const GroupRecord& record, AvatarUrlRegistry* avatars);

private:
    void takeAvatar(const os::String& avatarKey);

    AvatarUrlRegistry* avatars_;
    std::int32_t id_;
    std::int32_t ownerId_;
    std::int32_t type_ = kGroupClosed;
    os::String avatarKey_;
    std::uint32_t avatarImage_ = 0;
    std::int32_t membership_ = kNoMembership;
    std::int32_t privacy_ = kLocationUndefined;
    std::int32_t inviter_ = -1;
    std::uint8_t notice_ = 0;
};

// The group object of a record: the built-in group for id 1, else a group
// that keeps the record's name and description.
std::unique_ptr<Group> makeGroup(const GroupRecord& record, AvatarUrlRegistry* avatars = nullptr);

class GroupsListener {
public:
    virtual ~GroupsListener() = default;
    virtual void onChanged() {}
    virtual void onGroupCreated(std::uint32_t requestId, const GroupRecord& group) {
        (void)requestId, (void)group;
    }
    virtual void onGroupCreateFailed() {}
    virtual void onGroupEdited(std::uint32_t requestId) { (void)requestId; }
    virtual void onGroupEditFailed(std::uint32_t requestId) { (void)requestId; }
    // The groups of one search page; they live for the call.
    virtual void onGroupsFound(std::uint32_t requestId, const std::vector<std::unique_ptr<Group>>& groups) {
        (void)requestId, (void)groups;
    }
    virtual void onGroupSearchFailed(std::uint32_t requestId, std::uint8_t code) {
        (void)requestId, (void)code;
    }
    virtual void onGroupmates(std::uint32_t requestId, const std::vector<GroupMember>& members) {
        (void)requestId, (void)members;
    }
    virtual void onGroupmatesFailed(std::uint32_t requestId) { (void)requestId; }
    // A join or an invitation refused.
    virtual void onJoinFailed(std::uint32_t requestId) { (void)requestId; }
    virtual void onBannedUsers(std::uint32_t requestId, const std::vector<GroupMember>& members) {
        (void)requestId, (void)members;
    }
    virtual void onBannedUsersFailed(std::uint32_t requestId) { (void)requestId; }
    // A ban or an unban failed.
    virtual void onBanFailed(std::uint32_t requestId) { (void)requestId; }
    // flag: the user asked about is banned in the group.
    virtual void onGroupFlag(std::uint32_t requestId, std::int32_t userId, bool flag) {
        (void)requestId, (void)userId, (void)flag;
    }
};

using GroupMap = os::HashMap<std::uint32_t, Group*>;

// Holds the manager's data lock from its creation until it is destroyed.
class GroupsCursor final {
public:
    ~GroupsCursor();
    GroupsCursor(const GroupsCursor&) = delete;
    GroupsCursor& operator=(const GroupsCursor&) = delete;

    // The next group in table order, null after the last.
    Group* nextGroup() { return walk_.next() != nullptr ? *walk_.value() : nullptr; }
    Group* findGroup(std::int32_t groupId);

private:
    friend class GroupsManager;
    GroupsCursor(os::Mutex& lock, GroupMap& groups);

    os::Mutex& lock_;
    GroupMap& groups_;
    GroupMap::Iterator walk_;
};

class GroupsManager final : public FriendsPacketListener, public PendingRequestHandler {
public:
    // Pending kinds of the group requests.
    static constexpr std::int32_t kPrivacyKind = 15;
    static constexpr std::int32_t kCreateKind = 16;
    static constexpr std::int32_t kEditKind = 17;
    static constexpr std::int32_t kJoinKind = 18;
    static constexpr std::int32_t kLeaveKind = 19;
    static constexpr std::int32_t kFindKind = 20;
    static constexpr std::int32_t kDeleteKind = 21;
    static constexpr std::int32_t kInviteKind = 22;
    static constexpr std::int32_t kGroupmatesKind = 23;
    static constexpr std::int32_t kNoticeKind = 26;
    static constexpr std::int32_t kBannedKind = 29;
    static constexpr std::int32_t kBanKind = 30;
    static constexpr std::int32_t kUnbanKind = 31;
    static constexpr std::int32_t kFlagKind = 32;
    static constexpr std::int32_t kAvatarKind = 34;
    static constexpr std::uint32_t kShortTimeoutSeconds = 15;
    static constexpr std::uint32_t kLongTimeoutSeconds = 180;
    // Application message: invitation notices wait in the queue.
    static constexpr std::int32_t kNoticeMessage = 46;

    // Nothing is owned; all of it outlives the manager.  ownAccount gives
    // the own device id of the privacy requests, ui shows the refusals,
    // settings the privacy of groups that have none yet, avatars (may be
    // null) the keys of the group pictures.
    GroupsManager(FriendsPacketSender& sender, PendingRequestTable& pending, OwnAccountManager& ownAccount,
                  FriendsServiceUi& ui, settings::Settings& settings, AvatarUrlRegistry* avatars = nullptr);
    ~GroupsManager() override;
    GroupsManager(const GroupsManager&) = delete;
    GroupsManager& operator=(const GroupsManager&) = delete;

    std::unique_ptr<GroupsCursor> createCursor();
    void setPrivacy(const std::vector<PrivacyEntry>& groups);
    std::uint32_t join(std::int32_t groupId);
    // The group goes at once, before the server answers.
    void leave(std::int32_t groupId);
    void deleteGroup(std::int32_t groupId);
    // False, and nothing sent, until a login has told the own device.
    bool setMessageNotice(std::int32_t groupId, bool on);
    std::uint32_t findGroups(std::uint8_t mode, const os::String& query, std::uint32_t pageSize,
                             std::uint32_t page);
    // Groups the user belongs to whose privacy is not defined yet.
    std::int32_t groupsToDefine();
    std::int32_t invitations();
    std::uint32_t createGroup(const os::String& name, const os::String& description,
                              const os::String& thirdText, std::int32_t type);
    // What is not given stays as it is.
    std::uint32_t editGroup(std::int32_t groupId, const std::optional<os::String>& name,
                            const std::optional<os::String>& description,
                            const std::optional<std::int32_t>& type);
    // An empty list sends nothing.
    void invite(std::int32_t groupId, const std::vector<std::int32_t>& userIds);
    std::uint32_t requestGroupmates(std::int32_t groupId, std::uint32_t pageSize, std::uint32_t page);
    std::uint32_t requestBannedUsers(std::int32_t groupId, std::uint32_t pageSize, std::uint32_t page);
    std::uint32_t banUser(std::int32_t groupId, std::int32_t userId, std::uint16_t days, bool remove);
    std::uint32_t unbanUser(std::int32_t groupId, std::int32_t userId);
    // Whether the user is banned in the group: answered by onGroupFlag.
    std::uint32_t requestGroupFlag(std::int32_t groupId, std::int32_t userId);
    // The notice queued last, which leaves the queue; null when it is empty.
    std::unique_ptr<Group> popNotice();
    void clearNotices();
    void addUploadListener(AvatarUploadListener* listener) { uploads_.addListener(listener); }
    void removeUploadListener(AvatarUploadListener* listener) { uploads_.removeListener(listener); }
    // An empty path: back to the standard avatar.
    std::uint32_t uploadAvatar(std::int32_t groupId, const os::String& path, bool deleteAfter);
    // Nothing when the upload has been answered already.
    void cancelUpload(std::uint32_t requestId);
    void addListener(GroupsListener* listener) { notifier_.addListener(listener); }
    void removeListener(GroupsListener* listener) { notifier_.removeListener(listener); }

    // The service's: at every accepted login (talk thread), and at every
    // session reset, which keeps the notices and the own device id.
    void setOwnDeviceId(std::uint64_t deviceId);
    void reset();

    // --- FriendsPacketListener (talk thread) ---
    void onGroups(bool complete, const std::vector<GroupRecord>& news,
                  const std::vector<GroupRecord>& current,
                  const std::vector<std::int32_t>& removedGroupIds) override;
    void onGroupCreated(std::int32_t requestId, const GroupRecord* group) override;
    void onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) override;
    void onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) override;
    void onGroupFlag(std::int32_t requestId, bool flag) override;

    // --- PendingRequestHandler: the results of the group requests ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    class FlagTicket;

    // Under lock_.
    void upsert(const GroupRecord& record);
    void removeGroup(std::int32_t groupId);
    void dropGroups();
    void recount();

    void post(AsyncEvent* event) { notifier_.post(event); }
    void showError(const os::String& text);
    // The ticket of a flag request, which leaves; null when it is none.
    std::unique_ptr<FlagTicket> takeTicket(const PendingRequest& request);

    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    OwnAccountManager& ownAccount_;
    FriendsServiceUi& ui_;
    settings::Settings& settings_;
    AvatarUrlRegistry* avatars_;
    std::int32_t groupsToDefine_ = 0;
    std::int32_t invitations_ = 0;
    // Newest last; popNotice takes from the back.
    std::vector<GroupRecord> notices_;
    std::uint64_t ownDeviceId_;
    os::MainThreadQueue mainQueue_;
    AsyncNotifier notifier_;
    os::Mutex lock_;
    GroupMap groups_{16};
    AvatarUploadState uploads_;
    // A flag request's pending entry has its own ticket as handler, made
    // before the request is sent, which keeps the user asked about.
    os::Mutex ticketLock_;
    std::vector<std::unique_ptr<FlagTicket>> tickets_;
};

}  // namespace services
