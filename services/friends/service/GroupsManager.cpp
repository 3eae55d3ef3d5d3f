/*
 * Turns the user's group operations into request packets and folds the server's answers into a
 * locked map of Group objects, two counts and events for listeners. Each request goes out with a
 * pending kind, a time-out and, where its result matters here, a handler. An answer packet takes
 * the pending entry of its id and kind and posts an event, while a bare result code comes to
 * onResult, which walks a table of rows for that kind. Group packets come through onGroups, which
 * removes, updates or creates groups, queues notices and has the counts renewed. lock_ guards the
 * map, counts, notices and own device id; ticketLock_ guards only the tickets of flag requests.
 */
#include "services/friends/service/GroupsManager.h"

#include <algorithm>
#include <utility>

#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/service/OwnAccountManager.h"
#include "settings/Settings.h"

namespace services {

namespace {

// --- the groups' objects ------------------------------------------------------------

class OrdinaryGroup final : public Group {
public:
    // The base constructor runs before name_ and description_ exist and cannot reach this class's
    // update, so the texts are taken here.
    OrdinaryGroup(const GroupRecord& record, AvatarUrlRegistry* avatars) : Group(record, avatars) {
        takeTexts(record);
    }
    os::String name() const override { return name_; }
    os::String description() const override { return description_; }
    void update(const GroupRecord& record) override {
        Group::update(record);
        takeTexts(record);
    }

private:
    // A text the record does not carry keeps its old value: a record with only a description
    // leaves name_ as it was.
    void takeTexts(const GroupRecord& record) {
        if (record.has(kGroupName)) name_ = record.name;
        if (record.has(kGroupDescription)) description_ = record.description;
    }

    os::String name_;
    os::String description_;
};

// Whatever the server calls it, the group of all users speaks the
// program's language.
class AllUsersGroup final : public Group {
public:
    AllUsersGroup(const GroupRecord& record, AvatarUrlRegistry* avatars) : Group(record, avatars) {}
    // Translated at each call. This class does not override update, so a name or description in a
    // record is simply not kept.
    os::String name() const override { return os::tr(u"Orvalis users"); }
    os::String description() const override {
        return os::tr(u"Unites Orvalis Navigator application users over the world.");
    }
};

// --- events -------------------------------------------------------------------------

template <class Call>
class GroupsEvent final : public ListenerEvent<GroupsListener> {
public:
    // The callable is kept by value and should own what it uses, since the method that posted the
    // event may have returned before deliver runs.
    explicit GroupsEvent(Call call) : call_(std::move(call)) {}

protected:
    void deliver(GroupsListener& listener) override { call_(listener); }

private:
    Call call_;
};

// Deduces the type of a lambda, which has no name to write out. The callers here pass the raw
// pointer straight to post.
template <class Call>
AsyncEvent* groupsEvent(Call call) {
    return new GroupsEvent<Call>(std::move(call));
}

class ShowError final : public os::Functor {
public:
    // Takes its own text, because the string given to showError can be a temporary of onResult.
    // The ui is only referenced and has to outlive the queued call.
    ShowError(FriendsServiceUi& ui, os::String text) : ui_(ui), text_(std::move(text)) {}
    void invoke(std::int32_t, std::intptr_t) override { ui_.showError(text_); }

private:
    FriendsServiceUi& ui_;
    os::String text_;
};

// --- what the results of the group requests mean --------------------------------------

// What a row posts.  The upload rows report to the upload screens through
// the upload state; every other text goes to the error box.
enum class ResultEvent : std::uint8_t {
    // Posts nothing to listeners; the row's text, if it has one, is still shown.
    None,
    CreateFailed,
    Edited,
    EditFailed,
    // Serves refused joins and refused invitations alike.
    JoinFailed,
    SearchFailed,
    GroupmatesFailed,
    BannedUsersFailed,
    // Serves both the ban and the unban.
    BanFailed,
    UploadAccepted,
    UploadFailed,
};

// Continue: the row posts and the next rows decide.  KeptUnlessLost: taken
// unless no answer came in time (255) or the session expired (10), which
// the service alone reports.
enum class ResultOutcome : std::uint8_t { Continue, Handled, NotHandled, KeptUnlessLost };

// A wildcard, not a real code: rowMatches tests the wildcards before it compares, so a row cannot
// ask for the literal codes -1 or -2.
constexpr std::int32_t kAnyNonZero = -1;
// Also matches 0, a success, so it closes a kind whatever the earlier rows left over.
constexpr std::int32_t kAnyCode = -2;
constexpr std::int32_t kSessionExpired = 10;

// One line of the result table. For a create with code 60, the non-zero row posts CreateFailed and
// continues, then the row for 60 shows the limit text and ends as handled. With code 255 the first
// row posts too, the row for 60 does not match, and the last row leaves the result to the service.
struct ResultRow {
    std::int32_t kind;
    std::int32_t code;
    ResultEvent event;
    // The untranslated text, put through os::tr by rowText; null shows nothing.
    const char16_t* text;
    // The text has a "%ls" for the membership text.
    bool withMembership;
    ResultOutcome outcome;
};

// Used whole by the join and invitation rows and as the inserted part of the "%ls" rows, so it is
// translated apart from them.
constexpr const char16_t* kMembershipText = u"Group doesn't exist or you're not a member of this group.";

using E = ResultEvent;
using O = ResultOutcome;
using G = GroupsManager;

// Read top down within a kind: every matching row posts, the first row with
// an outcome other than Continue decides.
constexpr ResultRow kResultRows[] = {
    {G::kCreateKind, kAnyNonZero, E::CreateFailed, nullptr, false, O::Continue},
    {G::kCreateKind, 60, E::None, u"You exceed your groups limit: cannot create more groups.", false,
     O::Handled},
    {G::kCreateKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},

    {G::kEditKind, 0, E::Edited, nullptr, false, O::Handled},
    {G::kEditKind, 61, E::EditFailed, u"Only the owner can edit the group.", false, O::Handled},
    {G::kEditKind, kAnyCode, E::EditFailed, nullptr, false, O::NotHandled},

    {G::kJoinKind, 62, E::JoinFailed, kMembershipText, false, O::Handled},
    {G::kJoinKind, 63, E::JoinFailed, u"Can not enter closed (hidden) group.", false, O::Handled},
    {G::kJoinKind, 64, E::JoinFailed, u"You're banned from this group.", false, O::Handled},
    {G::kJoinKind, kAnyCode, E::None, nullptr, false, O::NotHandled},

    {G::kInviteKind, 62, E::JoinFailed, kMembershipText, false, O::Handled},
    {G::kInviteKind, 63, E::JoinFailed, u"Can not enter closed (hidden) group.", false, O::Handled},
    {G::kInviteKind, 64, E::JoinFailed, u"You're banned from this group.", false, O::Handled},
    {G::kInviteKind, kAnyCode, E::None, nullptr, false, O::NotHandled},

    {G::kFindKind, kAnyNonZero, E::SearchFailed, nullptr, false, O::KeptUnlessLost},
    {G::kFindKind, 0, E::None, nullptr, false, O::Handled},

    {G::kDeleteKind, 61, E::None, u"You're not allowed to delete this group.", false, O::Handled},
    {G::kDeleteKind, kAnyCode, E::None, nullptr, false, O::NotHandled},

    {G::kGroupmatesKind, kAnyNonZero, E::GroupmatesFailed, nullptr, false, O::Continue},
    {G::kGroupmatesKind, 62, E::None, u"Failed to retrieve list of groupmates. %ls", true, O::Handled},
    {G::kGroupmatesKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},

    {G::kNoticeKind, 62, E::None, nullptr, false, O::Handled},
    {G::kNoticeKind, kAnyCode, E::None, nullptr, false, O::NotHandled},

    {G::kBannedKind, kAnyNonZero, E::BannedUsersFailed, nullptr, false, O::Continue},
    {G::kBannedKind, 62, E::None, u"Failed to retrieve list of banned users. %ls", true, O::Handled},
    {G::kBannedKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},

    {G::kBanKind, kAnyNonZero, E::BanFailed, nullptr, false, O::Continue},
    {G::kBanKind, 62, E::None, u"User ban failed. %ls", true, O::Handled},
    {G::kBanKind, 61, E::None, u"User ban failed. You're not allowed to ban users in this group.", false,
     O::Handled},
    {G::kBanKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},

    {G::kUnbanKind, kAnyNonZero, E::BanFailed, nullptr, false, O::Continue},
    {G::kUnbanKind, 62, E::None, u"Failed to unban user. %ls", true, O::Handled},
    {G::kUnbanKind, 61, E::None, u"Failed to unban user. You're not allowed to unban users in this group.",
     false, O::Handled},
    {G::kUnbanKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},

    {G::kAvatarKind, 0, E::UploadAccepted, nullptr, false, O::Handled},
    {G::kAvatarKind, 1, E::UploadFailed, u"Failed to set up user avatar. Try again later.", false,
     O::Handled},
    {G::kAvatarKind, 11, E::UploadFailed,
     u"Group avatar setup failed. Server cannot recognize uploaded file format.", false, O::Handled},
    {G::kAvatarKind, 61, E::UploadFailed,
     u"Group avatar setup failed. You're not allowed to upload avatars in this group.", false, O::Handled},
    {G::kAvatarKind, 62, E::UploadFailed, u"Group avatar setup failed. %ls", true, O::Handled},
    {G::kAvatarKind, kAnyCode, E::None, nullptr, false, O::KeptUnlessLost},
};

bool rowMatches(const ResultRow& row, std::int32_t kind, std::int32_t code) {
    if (row.kind != kind) return false;
    if (row.code == kAnyCode) return true;
    // Matches 62 and the time-out's 255, but not 0.
    if (row.code == kAnyNonZero) return code != 0;
    return row.code == code;
}

os::String rowText(const ResultRow& row) {
    if (row.text == nullptr) return os::String();
    // Not run through format, so a percent sign in such a text would be shown as it stands.
    if (!row.withMembership) return os::tr(row.text);
    // A translation of the pattern has to keep its single "%ls", since the membership text is the
    // only argument.
    return os::String::format(os::tr(row.text).c_str(), os::tr(kMembershipText));
}

}  // namespace

// --- Group --------------------------------------------------------------------------

Group::Group(const GroupRecord& record, AvatarUrlRegistry* avatars)
    : avatars_(avatars), id_(record.groupId), ownerId_(record.ownerId) {
    // Only a new object takes the privacy from a record. For a group already in the map, update
    // passes over it, so a later packet does not undo what setPrivacy stored.
    if (record.has(kGroupPrivacy)) privacy_ = record.privacy;
    // Named in full because a virtual call would not reach the derived class from here; a class
    // with texts of its own takes them in its own constructor.
    Group::update(record);
}

// Fields the record does not carry stay as they are, which lets editGroup pass a partial record.
// The id and the owner are fixed at construction.
void Group::update(const GroupRecord& record) {
    if (record.has(kGroupAvatarKey)) takeAvatar(record.avatarKey);
    if (record.has(kGroupType)) type_ = record.type;
    if (record.has(kGroupMembership)) membership_ = record.membership;
    if (record.has(kGroupInviter)) inviter_ = record.inviter;
    if (record.has(kGroupNotice)) notice_ = record.notice;
}

void Group::takeAvatar(const os::String& avatarKey) {
    avatarKey_ = avatarKey;
    // An empty key resets the picture to 0 and so drops the former one. Without an avatar store
    // the key is still kept, but the picture stays 0.
    avatarImage_ = avatarKey.isEmpty() || avatars_ == nullptr ? 0 : avatars_->registerAvatarUrl(avatarKey);
}

std::unique_ptr<Group> makeGroup(const GroupRecord& record, AvatarUrlRegistry* avatars) {
    if (record.groupId == kAllUsersGroup) return std::make_unique<AllUsersGroup>(record, avatars);
    return std::make_unique<OrdinaryGroup>(record, avatars);
}

// --- GroupsCursor -------------------------------------------------------------------

GroupsCursor::GroupsCursor(os::Mutex& lock, GroupMap& groups) : lock_(lock), groups_(groups), walk_(groups) {}

// Ends the lock that createCursor took; the constructor locks nothing itself. A Group pointer got
// from the cursor must not be used after this, since leave, reset or a group packet may delete the
// group.
GroupsCursor::~GroupsCursor() { lock_.unlock(); }

// Does not touch walk_, so a lookup between two nextGroup calls leaves the walk where it was.
Group* GroupsCursor::findGroup(std::int32_t groupId) {
    Group** found = groups_.find(static_cast<std::uint32_t>(groupId));
    return found != nullptr ? *found : nullptr;
}

// --- GroupsManager ------------------------------------------------------------------

class GroupsManager::FlagTicket final : public PendingRequestHandler {
public:
    // The user id is kept here because the flag answer brings only the request id and the flag,
    // while listeners are told the user as well.
    FlagTicket(GroupsManager& manager, std::int32_t userId) : manager_(manager), userId_(userId) {}
    // The manager takes the ticket and deletes it before this returns.
    bool onResult(PendingRequest& request, std::int32_t code) override {
        // takeTicket finds this object through the request's handler pointer. No member may be
        // used after the call, as the object is gone by then.
        return manager_.onResult(request, code);
    }
    std::int32_t userId() const { return userId_; }

private:
    GroupsManager& manager_;
    std::int32_t userId_;
};

GroupsManager::GroupsManager(FriendsPacketSender& sender, PendingRequestTable& pending,
                             OwnAccountManager& ownAccount, FriendsServiceUi& ui,
                             settings::Settings& settings, AvatarUrlRegistry* avatars)
    : sender_(sender),
      pending_(pending),
      ownAccount_(ownAccount),
      ui_(ui),
      settings_(settings),
      avatars_(avatars),
      ownDeviceId_(kNoDevice) {}

// The map holds plain pointers, so the groups have to be deleted by hand.
GroupsManager::~GroupsManager() {
    os::MutexLock held(lock_);
    dropGroups();
}

std::unique_ptr<GroupsCursor> GroupsManager::createCursor() {
    // The cursor takes the lock over and releases it when it goes.
    lock_.lock();
    // Until the cursor exists nobody else would release the lock, so a failed allocation has to
    // unlock before the exception goes on.
    try {
        // The constructor is private to GroupsManager, which std::make_unique could not call.
        return std::unique_ptr<GroupsCursor>(new GroupsCursor(lock_, groups_));
    } catch (...) {
        lock_.unlock();
        throw;
    }
}

// The new privacy applies locally without waiting for the server. The request has no handler, so
// its result does not come to onResult.
void GroupsManager::setPrivacy(const std::vector<PrivacyEntry>& groups) {
    // Sent without the data lock, which a result never takes but the own
    // account's lock comes before.
    sender_.sendGroupPrivacy(ownAccount_.ownDeviceId(), groups,
                             PendingTerms{kPrivacyKind, kShortTimeoutSeconds, nullptr});
    os::MutexLock held(lock_);
    // An id that is not in the map was still sent and is only skipped here.
    for (const PrivacyEntry& entry : groups)
        if (Group** group = groups_.find(static_cast<std::uint32_t>(entry.id)))
            (*group)->setPrivacy(entry.privacy);
    // A privacy that becomes defined, or undefined, changes groupsToDefine_.
    recount();
}

// The map is left alone: a joined group enters it only with a group packet. The refusals 62, 63
// and 64 come back through onResult as onJoinFailed and a text.
std::uint32_t GroupsManager::join(std::int32_t groupId) {
    return sender_.sendJoinGroup(groupId, PendingTerms{kJoinKind, kShortTimeoutSeconds, this});
}

// The request has no handler, so unlike a deletion its result does not come to onResult.
void GroupsManager::leave(std::int32_t groupId) {
    sender_.sendLeaveGroup(groupId, PendingTerms{kLeaveKind, kShortTimeoutSeconds, nullptr});
    os::MutexLock held(lock_);
    removeGroup(groupId);
    recount();
}

// Code 61 still shows its refusal text through onResult, but by then the group has left the map
// and comes back only if a later group packet carries it.
void GroupsManager::deleteGroup(std::int32_t groupId) {
    sender_.sendDeleteGroup(groupId, PendingTerms{kDeleteKind, kShortTimeoutSeconds, this});
    os::MutexLock held(lock_);
    removeGroup(groupId);
    recount();
}

bool GroupsManager::setMessageNotice(std::int32_t groupId, bool on) {
    // The id is copied out under the lock so that the packet is sent without it.
    std::uint64_t deviceId = kNoDevice;
    {
        os::MutexLock held(lock_);
        deviceId = ownDeviceId_;
    }
    if (deviceId == kNoDevice) return false;
    sender_.sendGroupMessageNotice(groupId, deviceId, on,
                                   PendingTerms{kNoticeKind, kLongTimeoutSeconds, this});
    // A new lock, not the first one continued: the group may have been removed during the send, so
    // it is looked up only now.
    os::MutexLock held(lock_);
    if (Group** group = groups_.find(static_cast<std::uint32_t>(groupId))) (*group)->setNotice(on);
    // True says the request was handed to the sender, even if the map has no such group.
    return true;
}

// The id returned comes back in onGroupsFound or onGroupSearchFailed, so a caller can tell its own
// search from another.
std::uint32_t GroupsManager::findGroups(std::uint8_t mode, const os::String& query, std::uint32_t pageSize,
                                        std::uint32_t page) {
    return sender_.sendFindGroups(mode, query, pageSize, page,
                                  PendingTerms{kFindKind, kLongTimeoutSeconds, this});
}

// Gives the figure of the last recount without walking the map, so code that changes a membership
// or a privacy has to see that recount runs.
std::int32_t GroupsManager::groupsToDefine() {
    os::MutexLock held(lock_);
    return groupsToDefine_;
}

std::int32_t GroupsManager::invitations() {
    os::MutexLock held(lock_);
    return invitations_;
}

std::uint32_t GroupsManager::createGroup(const os::String& name, const os::String& description,
                                         const os::String& thirdText, std::int32_t type) {
    return sender_.sendCreateGroup(name, description, thirdText, type,
                                   PendingTerms{kCreateKind, kShortTimeoutSeconds, this});
}

std::uint32_t GroupsManager::editGroup(std::int32_t groupId, const std::optional<os::String>& name,
                                       const std::optional<os::String>& description,
                                       const std::optional<std::int32_t>& type) {
    const std::uint32_t requestId =
        sender_.sendEditGroup(groupId, name, description, type,
                              PendingTerms{kEditKind, kShortTimeoutSeconds, this});
    {
        os::MutexLock held(lock_);
        if (Group** group = groups_.find(static_cast<std::uint32_t>(groupId))) {
            // A partial record: only the fields given are marked present. With just a name, update
            // changes name_ and leaves description, type, avatar, membership and notice alone.
            GroupRecord edited;
            edited.groupId = groupId;
            if (name) {
                edited.present[kGroupName] = 1;
                edited.name = *name;
            }
            if (description) {
                edited.present[kGroupDescription] = 1;
                edited.description = *description;
            }
            if (type) {
                edited.present[kGroupType] = 1;
                edited.type = *type;
            }
            (*group)->update(edited);
        }
    }
    // Announces the local edit, whether or not the map has the group. The server's verdict is told
    // separately by onGroupEdited or onGroupEditFailed.
    post(groupsEvent([](GroupsListener& listener) { listener.onChanged(); }));
    return requestId;
}

// One request carries the whole list, and a refusal is reported through the same event as a
// refused join.
void GroupsManager::invite(std::int32_t groupId, const std::vector<std::int32_t>& userIds) {
    if (userIds.empty()) return;
    sender_.sendInviteToGroup(groupId, userIds, PendingTerms{kInviteKind, kShortTimeoutSeconds, this});
}

std::uint32_t GroupsManager::requestGroupmates(std::int32_t groupId, std::uint32_t pageSize,
                                               std::uint32_t page) {
    return sender_.sendGetGroupMembers(groupId, pageSize, page,
                                       PendingTerms{kGroupmatesKind, kLongTimeoutSeconds, this});
}

// The answer has the same form as the groupmates'; only the pending kind tells onGroupMembers
// which list it is.
std::uint32_t GroupsManager::requestBannedUsers(std::int32_t groupId, std::uint32_t pageSize,
                                                std::uint32_t page) {
    return sender_.sendGetBannedUsers(groupId, pageSize, page,
                                      PendingTerms{kBannedKind, kLongTimeoutSeconds, this});
}

// A success posts no event: code 0 passes the non-zero row and the rows for 62 and 61, and the
// last row ends it as handled.
std::uint32_t GroupsManager::banUser(std::int32_t groupId, std::int32_t userId, std::uint16_t days,
                                     bool remove) {
    return sender_.sendBanUser(groupId, userId, days, remove,
                               PendingTerms{kBanKind, kLongTimeoutSeconds, this});
}

std::uint32_t GroupsManager::unbanUser(std::int32_t groupId, std::int32_t userId) {
    return sender_.sendUnbanUser(groupId, userId, PendingTerms{kUnbanKind, kLongTimeoutSeconds, this});
}

std::uint32_t GroupsManager::requestGroupFlag(std::int32_t groupId, std::int32_t userId) {
    FlagTicket* ticket = nullptr;
    {
        // The ticket is listed before the send because the answer arrives on another thread and
        // may come before the sender returns. Growth of the vector moves only the owning pointers,
        // so the raw pointer stays good.
        os::MutexLock held(ticketLock_);
        tickets_.push_back(std::make_unique<FlagTicket>(*this, userId));
        ticket = tickets_.back().get();
    }
    // Sent with ticketLock_ free: results take that lock while the pending table may hold its own,
    // and the opposite order here could deadlock.
    const std::uint32_t requestId =
        sender_.sendGetGroupFlag(groupId, userId, PendingTerms{kFlagKind, kLongTimeoutSeconds, ticket});
    if (requestId == FriendsPacketSender::kNoRequestId) {
        // Nothing went out, so no entry will ever hand the ticket back.
        os::MutexLock held(ticketLock_);
        // Looked up by address instead of taken from the back, since other threads may have added
        // or removed tickets in the meantime.
        const auto found =
            std::find_if(tickets_.begin(), tickets_.end(),
                         [ticket](const std::unique_ptr<FlagTicket>& kept) { return kept.get() == ticket; });
        if (found != tickets_.end()) tickets_.erase(found);
    }
    return requestId;
}

std::unique_ptr<Group> GroupsManager::popNotice() {
    os::MutexLock held(lock_);
    if (notices_.empty()) return nullptr;
    // Builds an object apart from the one in the map, so the caller owns it and a later leave or
    // reset does not touch it.
    std::unique_ptr<Group> group = makeGroup(notices_.back(), avatars_);
    notices_.pop_back();
    return group;
}

// A kNoticeMessage already posted is not withdrawn; whoever handles it then gets null from
// popNotice.
void GroupsManager::clearNotices() {
    os::MutexLock held(lock_);
    notices_.clear();
}

std::uint32_t GroupsManager::uploadAvatar(std::int32_t groupId, const os::String& path, bool deleteAfter) {
    // cancelUpload takes the same lock, so a cancel cannot run in the middle of the send.
    os::MutexLock held(lock_);
    // The sender enters the pending entry before the packet can be written,
    // so that neither the writer nor the answer can come before it.
    return sender_.sendGroupAvatar(groupId, path, deleteAfter, &uploads_,
                                   PendingTerms{kAvatarKind, kShortTimeoutSeconds, this});
}

void GroupsManager::cancelUpload(std::uint32_t requestId) {
    os::MutexLock held(lock_);
    // Taking the entry decides between the cancel and the answer: only the one that gets it acts.
    // The kind is checked too, so the id of another sort of request cancels nothing.
    if (pending_.take(requestId, kAvatarKind)) uploads_.markCancelled(requestId);
}

// Has to come before the first group packet: while the id is kNoDevice, onGroups drops whatever
// arrives.
void GroupsManager::setOwnDeviceId(std::uint64_t deviceId) {
    os::MutexLock held(lock_);
    ownDeviceId_ = deviceId;
}

void GroupsManager::reset() {
    os::MutexLock held(lock_);
    dropGroups();
    // An empty map counts to zero, so no recount is needed.
    groupsToDefine_ = 0;
    invitations_ = 0;
}

// A complete list replaces the map, so groups it does not name disappear; otherwise only the
// groups named in the packet change. Removals come first, so a group that is both removed and
// listed ends up in the map as a new object.
void GroupsManager::onGroups(bool complete, const std::vector<GroupRecord>& news,
                             const std::vector<GroupRecord>& current,
                             const std::vector<std::int32_t>& removedGroupIds) {
    {
        os::MutexLock held(lock_);
        if (ownDeviceId_ == kNoDevice) return;
    }
    // reset takes lock_ itself, so it stands between the two locked blocks.
    if (complete) reset();
    const std::int32_t wanted = settings_.FriendsNewFriendsPrivacy.get();
    std::vector<PrivacyEntry> pairs;
    bool noticesWaiting = false;
    {
        os::MutexLock held(lock_);
        for (std::int32_t groupId : removedGroupIds) removeGroup(groupId);
        const auto store = [&](const GroupRecord& record) {
            // Groups the user belongs to that have no privacy yet get the
            // one chosen for new friends, unless that is "not defined" too.
            const bool belongs = record.membership == kGroupMember || record.membership == kGroupModerator;
            // A member (0) or moderator (3) whose record says undefined gets a pair with the
            // wanted privacy. An invitation (1) or a join request (2) does not, as the user is not
            // in the group yet.
            if (record.has(kGroupPrivacy) && record.privacy == kLocationUndefined && belongs &&
                wanted != kLocationUndefined)
                pairs.push_back(PrivacyEntry{record.groupId, static_cast<std::uint8_t>(wanted)});
            // The group is stored with its privacy still undefined; setPrivacy below fills it in
            // once all pairs are collected.
            upsert(record);
        };
        for (const GroupRecord& record : news) {
            store(record);
            // The notice is a copy of the record, so it outlasts the group's removal from the map.
            notices_.push_back(record);
        }
        for (const GroupRecord& record : current) store(record);
        // With pairs waiting the count would be out of date at once; setPrivacy recounts when it
        // has applied them.
        if (pairs.empty()) recount();
        // Counts notices left from earlier packets as well, so the message is posted again while
        // they wait.
        noticesWaiting = !notices_.empty();
    }
    // Called outside the locked block because setPrivacy takes the own account's lock first and
    // lock_ after it.
    if (!pairs.empty()) setPrivacy(pairs);
    // Comes after setPrivacy, so a listener that reads the counts finds the default privacy
    // already applied.
    post(groupsEvent([](GroupsListener& listener) { listener.onChanged(); }));
    if (noticesWaiting) {
        // Without an application object no message goes out, but the notices stay queued and the
        // next group packet tries again.
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->postMessage(kNoticeMessage, 0);
    }
}

void GroupsManager::onGroupCreated(std::int32_t requestId, const GroupRecord* group) {
    const auto id = static_cast<std::uint32_t>(requestId);
    // No entry means the request has already timed out, been reset or been answered, so a late
    // reply is dropped and listeners do not hear of it twice.
    if (!pending_.take(id, kCreateKind)) return;
    if (group == nullptr) {
        // A reply without the new group: to the screens the creation failed.
        post(groupsEvent([](GroupsListener& listener) { listener.onGroupCreateFailed(); }));
        return;
    }
    // The record is copied because the event may be delivered after the caller's record is gone.
    // The group is not put into the map here; onGroups does that.
    post(groupsEvent(
        [id, record = *group](GroupsListener& listener) { listener.onGroupCreated(id, record); }));
}

void GroupsManager::onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) {
    // The answer ends the search's pending entry, or its time-out would
    // report a search that was answered.
    if (!pending_.take(requestId, kFindKind)) return;
    // Shared with the event, which keeps the groups alive until it has been delivered. They are
    // separate from the map, so a cursor does not find them.
    auto found = std::make_shared<std::vector<std::unique_ptr<Group>>>();
    found->reserve(groups.size());
    for (const GroupRecord& record : groups) found->push_back(makeGroup(record, avatars_));
    post(groupsEvent(
        [requestId, found](GroupsListener& listener) { listener.onGroupsFound(requestId, *found); }));
}

// An id pending under neither kind is ignored.
void GroupsManager::onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) {
    const auto id = static_cast<std::uint32_t>(requestId);
    // Both lists come in the same packet: the groupmates are asked first.
    if (pending_.take(id, kGroupmatesKind)) {
        post(groupsEvent([id, members](GroupsListener& listener) { listener.onGroupmates(id, members); }));
    } else if (pending_.take(id, kBannedKind)) {
        post(groupsEvent([id, members](GroupsListener& listener) { listener.onBannedUsers(id, members); }));
    }
}

void GroupsManager::onGroupFlag(std::int32_t requestId, bool flag) {
    const auto id = static_cast<std::uint32_t>(requestId);
    // Kept in a local so that the entry is still there when takeTicket reads its handler.
    PendingRequestRef request = pending_.take(id, kFlagKind);
    if (!request) return;
    const std::unique_ptr<FlagTicket> ticket = takeTicket(*request);
    if (!ticket) return;
    // Copied out because the ticket is deleted when this method returns, while the event lives on.
    const std::int32_t userId = ticket->userId();
    post(groupsEvent(
        [id, userId, flag](GroupsListener& listener) { listener.onGroupFlag(id, userId, flag); }));
}

bool GroupsManager::onResult(PendingRequest& request, std::int32_t code) {
    const std::int32_t kind = request.kind();
    // The flag request's ticket goes with its entry; its results are the
    // service's.
    if (kind == kFlagKind) {
        // The returned pointer is dropped at once, which deletes the ticket whose onResult is
        // still running; nothing after this may use it.
        takeTicket(request);
        return false;
    }
    const std::uint32_t id = request.requestId();
    // For groupmates with code 10, the first row posts onGroupmatesFailed and continues, the row
    // for 62 does not match, and the last row returns false. With code 62 the second row shows its
    // text and returns true.
    for (const ResultRow& row : kResultRows) {
        if (!rowMatches(row, kind, code)) continue;
        switch (row.event) {
        case ResultEvent::None:
            break;
        case ResultEvent::CreateFailed:
            post(groupsEvent([](GroupsListener& listener) { listener.onGroupCreateFailed(); }));
            break;
        case ResultEvent::Edited:
            post(groupsEvent([id](GroupsListener& listener) { listener.onGroupEdited(id); }));
            break;
        case ResultEvent::EditFailed:
            post(groupsEvent([id](GroupsListener& listener) { listener.onGroupEditFailed(id); }));
            break;
        case ResultEvent::JoinFailed:
            post(groupsEvent([id](GroupsListener& listener) { listener.onJoinFailed(id); }));
            break;
        case ResultEvent::SearchFailed: {
            // Only the low byte is passed on: the time-out's 255 stays 255, while 256 would become
            // 0.
            const auto byte = static_cast<std::uint8_t>(code);
            post(groupsEvent(
                [id, byte](GroupsListener& listener) { listener.onGroupSearchFailed(id, byte); }));
            break;
        }
        case ResultEvent::GroupmatesFailed:
            post(groupsEvent([id](GroupsListener& listener) { listener.onGroupmatesFailed(id); }));
            break;
        case ResultEvent::BannedUsersFailed:
            post(groupsEvent([id](GroupsListener& listener) { listener.onBannedUsersFailed(id); }));
            break;
        case ResultEvent::BanFailed:
            post(groupsEvent([id](GroupsListener& listener) { listener.onBanFailed(id); }));
            break;
        case ResultEvent::UploadAccepted:
            // The upload state is told directly, not through a posted event.
            uploads_.onUploadAccepted(id);
            break;
        case ResultEvent::UploadFailed:
            uploads_.onUploadFailed(id, rowText(row));
            break;
        }
        if (row.text != nullptr && row.event != ResultEvent::UploadFailed) showError(rowText(row));
        switch (row.outcome) {
        case ResultOutcome::Continue:
            // Goes on with the next row of the loop, not merely out of the switch.
            continue;
        case ResultOutcome::Handled:
            return true;
        case ResultOutcome::NotHandled:
            // Leaves the report to the service, though an event posted by this row has gone out
            // all the same.
            return false;
        case ResultOutcome::KeptUnlessLost:
            // A ban that fails with 7 counts as handled; with 255 or 10 it goes to the service.
            return code != PendingRequestTable::kTimedOut && code != kSessionExpired;
        }
    }
    // Reached only by a kind without rows: the rows of each kind in the table cover every code
    // between them.
    return false;
}

void GroupsManager::upsert(const GroupRecord& record) {
    const auto key = static_cast<std::uint32_t>(record.groupId);
    // A known group is changed in place, so it keeps its address and its privacy.
    if (Group** known = groups_.find(key)) {
        (*known)->update(record);
        return;
    }
    std::unique_ptr<Group> group = makeGroup(record, avatars_);
    // The map becomes the owner only if the insert succeeded; otherwise the unique_ptr deletes the
    // group.
    if (groups_.insert(key, group.get()) != nullptr) group.release();
}

void GroupsManager::removeGroup(std::int32_t groupId) {
    const auto key = static_cast<std::uint32_t>(groupId);
    Group** found = groups_.find(key);
    // Not an error: a packet may name a group that leave or deleteGroup has already taken out.
    if (found == nullptr) return;
    // Copied before the erase, because found points into the map's own storage.
    Group* group = *found;
    groups_.erase(key);
    delete group;
}

// Between the deletions and the clear the map holds dangling pointers, so the lock must cover
// both.
void GroupsManager::dropGroups() {
    GroupMap::Iterator walk(groups_);
    while (Group** group = walk.next()) delete *group;
    groups_.clear(false);
}

// Counts afresh instead of adjusting, so callers need not know what changed. A member with
// undefined privacy, a moderator with a defined one and an undefined invitation give 1 to define
// and 1 invited.
void GroupsManager::recount() {
    std::int32_t toDefine = 0;
    std::int32_t invited = 0;
    GroupMap::Iterator walk(groups_);
    while (Group** next = walk.next()) {
        const Group& group = **next;
        const bool belongs = group.membership() == kGroupMember || group.membership() == kGroupModerator;
        if (belongs && group.privacy() == kLocationUndefined) ++toDefine;
        if (group.membership() == kGroupInvited) ++invited;
    }
    groupsToDefine_ = toDefine;
    invitations_ = invited;
}

// Goes through the main queue because results arrive on the connection's thread or from the
// time-out sweep, not on the application thread.
void GroupsManager::showError(const os::String& text) { mainQueue_.post(new ShowError(ui_, text)); }

// Compares addresses only and never follows the handler pointer, so any handler may be asked
// about.
std::unique_ptr<GroupsManager::FlagTicket> GroupsManager::takeTicket(const PendingRequest& request) {
    os::MutexLock held(ticketLock_);
    const PendingRequestHandler* handler = request.handler();
    const auto found =
        std::find_if(tickets_.begin(), tickets_.end(),
                     [handler](const std::unique_ptr<FlagTicket>& kept) { return kept.get() == handler; });
    if (found == tickets_.end()) return nullptr;
    // Moved out before the erase, which would otherwise delete the ticket.
    std::unique_ptr<FlagTicket> taken = std::move(*found);
    tickets_.erase(found);
    return taken;
}

}  // namespace services
