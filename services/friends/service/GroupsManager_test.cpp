// The groups manager over a sender that records the group requests and a
// real pending table on a clock that moves only when told.  The test thread
// is the application thread: the fake application delivers the events and
// the error boxes when the test pumps it.
#include "services/friends/service/GroupsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FriendsPacketBuilder.h"
#include "services/transport/TalkProtocol.h"
#include "settings/Settings.h"

namespace services {
namespace {

// Printed in decimal by the recorder: 5 * 2^32 + 9 = 21474836489, the number the expected
// "privacy" and "notice" lines carry. The high half is not zero, so a device id cut to 32 bits
// would show up as 9.
constexpr std::uint64_t kThisDevice = 0x0000000500000009ull;
// Tests that spell out an id in an expected line, such as "search failed 101 255", count from
// here: the first request of a test gets 100, the second 101.
constexpr std::uint32_t kFirstId = 100;
// The result table expects this text alone for kinds 18 and 22, and as the tail of a longer
// message for kinds 23, 29, 30, 31 and 34.
constexpr const char* kMembership = "Group doesn't exist or you're not a member of this group.";

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// An absent text becomes "-", so an edit that leaves a field alone reads differently from one that
// sets it to an empty text.
std::string optionalText(const std::optional<os::String>& text) { return text ? utf8(*text) : "-"; }

// Writes one line per group request ("name arguments ... kind/timeout"),
// hands out ids from 100 and, as the real sender does, enters the pending
// entry before it returns.
class GroupRequestRecorder final : public FriendsPacketSender {
public:
    // The base gets a null argument because each group request the tests use is overridden here
    // and ends in note(). The table is kept by reference and must outlive the recorder.
    explicit GroupRequestRecorder(PendingRequestTable& pending)
        : FriendsPacketSender(nullptr), table_(pending) {}

    // Returns a copy taken under the lock, so a caller may index or compare it while another
    // thread sends.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // Forgets what was recorded but neither rewinds the ids nor touches the pending table:
    // requests sent before the call stay pending under their ids, and later ones never reuse those
    // ids.
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
        handlers_.clear();
    }
    // Runs parallel to lines(): entry i is the handler that request i was sent with, null when the
    // request named none.
    std::vector<PendingRequestHandler*> handlers() {
        std::lock_guard<std::mutex> guard(lock_);
        return handlers_;
    }
    // The id of the newest request. Before the first one it would be kFirstId - 1, which belongs
    // to no request, so call it only after something was sent.
    std::uint32_t lastId() {
        std::lock_guard<std::mutex> guard(lock_);
        return next_ - 1;
    }
    // The observer of the latest avatar upload. The upload test calls it directly to play the part
    // of the transfer; clear() leaves it in place.
    AvatarUploadObserver* observer = nullptr;

    // Each entry is written as "id:privacy", so setting group 3 to 0 and group 99 to 3 gives
    // "privacy 21474836489 3:0 99:3 15/15".
    std::uint32_t sendGroupPrivacy(std::uint64_t ownDeviceId, const std::vector<PrivacyEntry>& groups,
                                   const PendingTerms& pending) override {
        std::string line = "privacy " + std::to_string(ownDeviceId);
        for (const PrivacyEntry& entry : groups)
            line += " " + std::to_string(entry.id) + ":" + std::to_string(entry.privacy);
        return note(line, pending);
    }
    // The third text stands in brackets so that an empty one stays visible, as in "create Vans big
    // cars [] 1 16/15".
    std::uint32_t sendCreateGroup(const os::String& name, const os::String& description,
                                  const os::String& thirdText, std::int32_t groupType,
                                  const PendingTerms& pending) override {
        return note("create " + utf8(name) + " " + utf8(description) + " [" + utf8(thirdText) + "] " +
                        std::to_string(groupType),
                    pending);
    }
    // Fields that are not set are written as "-": new name, same description and type 2 for group
    // 3 give "edit 3 Drivers - 2 17/15".
    std::uint32_t sendEditGroup(std::int32_t groupId, const std::optional<os::String>& name,
                                const std::optional<os::String>& description,
                                const std::optional<std::int32_t>& groupType,
                                const PendingTerms& pending) override {
        return note("edit " + std::to_string(groupId) + " " + optionalText(name) + " " +
                        optionalText(description) + " " + (groupType ? std::to_string(*groupType) : "-"),
                    pending);
    }
    std::uint32_t sendJoinGroup(std::int32_t groupId, const PendingTerms& pending) override {
        return note("join " + std::to_string(groupId), pending);
    }
    std::uint32_t sendLeaveGroup(std::int32_t groupId, const PendingTerms& pending) override {
        return note("leave " + std::to_string(groupId), pending);
    }
    // std::to_string promotes the 8-bit search mode to int, so mode 1 is written as the digit and
    // not as a control character.
    std::uint32_t sendFindGroups(std::uint8_t searchMode, const os::String& query, std::uint32_t pageSize,
                                 std::uint32_t pageNumber, const PendingTerms& pending) override {
        return note("find " + std::to_string(searchMode) + " " + utf8(query) + " " +
                        std::to_string(pageSize) + " " + std::to_string(pageNumber),
                    pending);
    }
    std::uint32_t sendDeleteGroup(std::int32_t groupId, const PendingTerms& pending) override {
        return note("delete " + std::to_string(groupId), pending);
    }
    std::uint32_t sendInviteToGroup(std::int32_t groupId, const std::vector<std::int32_t>& userIds,
                                    const PendingTerms& pending) override {
        std::string line = "invite " + std::to_string(groupId);
        for (std::int32_t id : userIds) line += " " + std::to_string(id);
        return note(line, pending);
    }
    std::uint32_t sendGetGroupMembers(std::int32_t groupId, std::uint32_t pageSize, std::uint32_t pageNumber,
                                      const PendingTerms& pending) override {
        return note("mates " + std::to_string(groupId) + " " + std::to_string(pageSize) + " " +
                        std::to_string(pageNumber),
                    pending);
    }
    std::uint32_t sendGroupMessageNotice(std::int32_t groupId, std::uint64_t ownDeviceId, bool notice,
                                         const PendingTerms& pending) override {
        return note("notice " + std::to_string(groupId) + " " + std::to_string(ownDeviceId) + " " +
                        std::to_string(notice ? 1 : 0),
                    pending);
    }
    std::uint32_t sendGetBannedUsers(std::int32_t groupId, std::uint32_t pageSize, std::uint32_t pageNumber,
                                     const PendingTerms& pending) override {
        return note("banned " + std::to_string(groupId) + " " + std::to_string(pageSize) + " " +
                        std::to_string(pageNumber),
                    pending);
    }
    std::uint32_t sendBanUser(std::int32_t groupId, std::int32_t userId, std::uint16_t days,
                              bool removeFromGroup, const PendingTerms& pending) override {
        return note("ban " + std::to_string(groupId) + " " + std::to_string(userId) + " " +
                        std::to_string(days) + " " + std::to_string(removeFromGroup ? 1 : 0),
                    pending);
    }
    std::uint32_t sendUnbanUser(std::int32_t groupId, std::int32_t userId,
                                const PendingTerms& pending) override {
        return note("unban " + std::to_string(groupId) + " " + std::to_string(userId), pending);
    }
    std::uint32_t sendGetGroupFlag(std::int32_t groupId, std::int32_t userId,
                                   const PendingTerms& pending) override {
        return note("flag " + std::to_string(groupId) + " " + std::to_string(userId), pending);
    }
    // No file is opened and no upload starts: the path is only written down, and the observer is
    // kept so that a test can report progress or failure itself.
    std::uint32_t sendGroupAvatar(std::int32_t groupId, const os::String& path, bool deleteAfter,
                                  AvatarUploadObserver* uploads, const PendingTerms& pending) override {
        observer = uploads;
        return note("avatar " + std::to_string(groupId) + " [" + utf8(path) + "] " +
                        std::to_string(deleteAfter ? 1 : 0),
                    pending);
    }

private:
    // Common end of the send overrides. It appends kind and time-out to the line, so join(6),
    // pending as kind 18 for 15 seconds, is recorded as "join 6 18/15".
    std::uint32_t note(const std::string& line, const PendingTerms& pending) {
        std::uint32_t id = 0;
        {
            // One lock covers the id, the line and the handler, so concurrent requests cannot mix
            // up the indexes of the two lists. The block ends before the table is called, which
            // keeps this lock from being held inside the table.
            std::lock_guard<std::mutex> guard(lock_);
            id = next_++;
            lines_.push_back(line + " " + std::to_string(pending.kind) + "/" +
                             std::to_string(pending.timeoutSeconds));
            handlers_.push_back(pending.handler);
        }
        // A negative kind means that no answer is awaited: the line is recorded and an id is given
        // out, but nothing is entered. Otherwise the entry must be in before the id is returned,
        // or an answer to that id would find nothing.
        if (pending.kind >= 0) table_.addPending(id, pending);
        return id;
    }

    // Shared with the manager and the fixture: what note() enters here is what answerWith() and
    // sweep() later resolve.
    PendingRequestTable& table_;
    // Guards next_, lines_ and handlers_. The manager is also driven from a second thread in the
    // cursor test, and it may send requests while it handles a group list.
    std::mutex lock_;
    std::uint32_t next_ = kFirstId;
    std::vector<std::string> lines_;
    std::vector<PendingRequestHandler*> handlers_;
};

// Collects the error boxes in the order shown. The two questions are answered with false, and
// neither they nor their texts are recorded.
class BoxUi final : public FriendsServiceUi {
public:
    void showError(const os::String& text) override { boxes.push_back(utf8(text)); }
    bool showFriendsError(const os::String&, bool) override { return false; }
    bool askRetry(const os::String&) override { return false; }
    std::vector<std::string> boxes;
};

// Stands for the service: writes "kind:code" for what no own handler took.
class ServiceHandler final : public PendingRequestHandler {
public:
    // Returning true marks the result as handled. A line here therefore means that the request had
    // no handler of its own, or that its handler turned the code down.
    bool onResult(PendingRequest& request, std::int32_t code) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(std::to_string(request.kind()) + ":" + std::to_string(code));
        return true;
    }
    // Public because the fixture takes it too when it swaps the list out in leftToService().
    std::mutex lock;
    std::vector<std::string> seen;
};

// Records the addresses in the order registered and answers with avatarKeyOfUrl(), so a test can
// work out the expected image key from the address alone.
class FakeAvatars final : public AvatarUrlRegistry {
public:
    std::uint32_t registerAvatarUrl(const os::String& url) override {
        urls.push_back(utf8(url));
        return avatarKeyOfUrl(url);
    }
    std::vector<std::string> urls;
};

// One line per event, as the screens would hear them.
class Journal final : public GroupsListener, public AvatarUploadListener {
public:
    // Carries no id or detail. Tests that care what changed look at the groups through a cursor
    // afterwards.
    void onChanged() override { lines.push_back("changed"); }
    // Writes the request id and then the group id: request 100 answered with group 12 reads
    // "created 100 12 Vans".
    void onGroupCreated(std::uint32_t id, const GroupRecord& group) override {
        lines.push_back("created " + std::to_string(id) + " " + std::to_string(group.groupId) + " " +
                        utf8(group.name));
    }
    void onGroupCreateFailed() override { lines.push_back("create failed"); }
    void onGroupEdited(std::uint32_t id) override { lines.push_back("edited " + std::to_string(id)); }
    void onGroupEditFailed(std::uint32_t id) override {
        lines.push_back("edit failed " + std::to_string(id));
    }
    // The groups belong to the caller, so what matters is copied into text right away. Each is
    // written as "id:name/type", for example "13:Riders/0".
    void onGroupsFound(std::uint32_t id, const std::vector<std::unique_ptr<Group>>& groups) override {
        std::string line = "found " + std::to_string(id);
        for (const std::unique_ptr<Group>& group : groups)
            line += " " + std::to_string(group->id()) + ":" + utf8(group->name()) + "/" +
                    std::to_string(group->type());
        lines.push_back(line);
    }
    // The code is an 8-bit number and is promoted to int for printing, so 60 appears as "60" and
    // not as a character.
    void onGroupSearchFailed(std::uint32_t id, std::uint8_t code) override {
        lines.push_back("search failed " + std::to_string(id) + " " + std::to_string(code));
    }
    void onGroupmates(std::uint32_t id, const std::vector<GroupMember>& members) override {
        lines.push_back("mates " + std::to_string(id) + members_(members));
    }
    void onGroupmatesFailed(std::uint32_t id) override {
        lines.push_back("mates failed " + std::to_string(id));
    }
    // Heard for failed invitations as well as failed joins: kinds 18 and 22 share this event in
    // the result table.
    void onJoinFailed(std::uint32_t id) override { lines.push_back("join failed " + std::to_string(id)); }
    void onBannedUsers(std::uint32_t id, const std::vector<GroupMember>& members) override {
        lines.push_back("banned " + std::to_string(id) + members_(members));
    }
    void onBannedUsersFailed(std::uint32_t id) override {
        lines.push_back("banned failed " + std::to_string(id));
    }
    // Serves both directions: a refused ban (kind 30) and a refused unban (kind 31) are told apart
    // only by the request id.
    void onBanFailed(std::uint32_t id) override { lines.push_back("ban failed " + std::to_string(id)); }
    // The bool is promoted to int, so the line ends in 1 or 0.
    void onGroupFlag(std::uint32_t id, std::int32_t userId, bool flag) override {
        lines.push_back("flag " + std::to_string(id) + " " + std::to_string(userId) + " " +
                        std::to_string(flag));
    }
    void onProgress(std::uint32_t id, std::uint32_t percent) override {
        lines.push_back("upload " + std::to_string(id) + " " + std::to_string(percent) + "%");
    }
    void onAllSent(std::uint32_t id) override { lines.push_back("upload sent " + std::to_string(id)); }
    void onDone(std::uint32_t id) override { lines.push_back("upload done " + std::to_string(id)); }
    void onFailed(std::uint32_t id, const os::String& text) override {
        lines.push_back("upload failed " + std::to_string(id) + ": " + utf8(text));
    }
    // Has no lock, since the events are expected on the test thread while it pumps the
    // application. The result table checks that nothing is written here before that pump.
    std::vector<std::string> lines;

private:
    // Puts a space before each user id, so an empty list adds nothing and the line ends after the
    // request id.
    static std::string members_(const std::vector<GroupMember>& members) {
        std::string text;
        for (const GroupMember& member : members) text += " " + std::to_string(member.userId);
        return text;
    }
};

// Flags only name, description and membership. Type, privacy, inviter and the rest stay unflagged,
// so a group made from it has an undefined privacy (2), which is why so many expected lines end in
// "/2". The owner id has no flag set here.
GroupRecord groupRecord(std::int32_t id, std::int32_t membership, const char16_t* name = u"Riders") {
    GroupRecord record;
    record.groupId = id;
    record.ownerId = 77;
    record.present[kGroupName] = 1;
    record.name = name;
    record.present[kGroupDescription] = 1;
    record.description = u"we ride";
    record.present[kGroupMembership] = 1;
    record.membership = membership;
    return record;
}

// Works on its own copy and returns it, so the record passed in keeps its state. The flag and the
// value have to be set together, because a value without its flag is not taken.
GroupRecord withPrivacy(GroupRecord record, std::int32_t privacy) {
    record.present[kGroupPrivacy] = 1;
    record.privacy = privacy;
    return record;
}

// Gives each test its own settings and drops them at the end, so a value set in one test cannot
// reach the next. It has to exist before anything that keeps a reference to the settings, as the
// manager does.
struct SettingsScope {
    SettingsScope() { app::testing::freshSettings(); }
    ~SettingsScope() { app::testing::dropSettings(); }
    settings::Settings& settings() { return settings::Settings::instance(); }
};

// Wires a real manager, table and own account to the fakes. The order of the members matters: each
// is built from those above it and destroyed before them.
class GroupsManagerTest : public ::testing::Test {
protected:
    GroupsManagerTest() {
        manager.addListener(&journal);
        manager.addUploadListener(&journal);
    }
    // The journal is declared after the manager and is destroyed first. Taking it off both
    // listener lists here keeps the manager from holding pointers to a dead listener during its
    // own destruction.
    ~GroupsManagerTest() override {
        manager.removeListener(&journal);
        manager.removeUploadListener(&journal);
    }

    // Tells both the own account and the manager about the device. Until then group lists are
    // ignored and message notices are refused, so tests of either call this first; tests that only
    // match answers to requests do without it.
    void logIn() {
        UserRecord own;
        own.id = 1001;
        ownAccount.setOwnUser(own, kThisDevice, u"car");
        manager.setOwnDeviceId(kThisDevice);
    }
    // Delivers what waits for the application thread and hands over the
    // events heard since the last call.
    std::vector<std::string> events() {
        // Events are queued by the manager and reach the journal only during this call. Swapping
        // the list out afterwards makes each call return just what is new.
        application.deliver();
        std::vector<std::string> lines;
        lines.swap(journal.lines);
        return lines;
    }
    // Pumps the application like events() does, so whichever of the two is called first delivers
    // both events and boxes; the other still finds its own list untouched.
    std::vector<std::string> boxes() {
        application.deliver();
        std::vector<std::string> shown;
        shown.swap(ui.boxes);
        return shown;
    }
    // Does not pump: the table calls the service's handler directly, while a request is being
    // resolved or swept.
    std::vector<std::string> leftToService() {
        std::lock_guard<std::mutex> guard(service.lock);
        std::vector<std::string> seen;
        seen.swap(service.seen);
        return seen;
    }
    // "id:name membership/privacy" per group, in id order.
    std::vector<std::string> groups() {
        std::vector<std::string> found;
        // The cursor lives until the function returns and keeps updates out meanwhile, so the
        // lines show the groups at one moment.
        std::unique_ptr<GroupsCursor> cursor = manager.createCursor();
        while (Group* group = cursor->nextGroup())
            found.push_back(std::to_string(group->id()) + ":" + utf8(group->name()) + " " +
                            std::to_string(group->membership()) + "/" + std::to_string(group->privacy()));
        // The sort compares text, not numbers: "12:Vans" comes before "3:News". Expected lists
        // with ids of different lengths have to be written in that order.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Counts over all ids the application reports as posted, so the figure grows through a test:
    // the notices test expects 1, then 2, then 3.
    std::size_t posted46() {
        const std::vector<std::int32_t> ids = application.postedIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), GroupsManager::kNoticeMessage));
    }
    // The server's result for a request, as the service hands it on.
    void answerWith(std::uint32_t requestId, std::int32_t code) {
        // Takes the entry out of the table whatever its kind, then runs its handler with the code.
        // A second answer to the same id would therefore fail the check below.
        PendingRequestRef request = table.take(requestId, PendingRequestTable::kAnyKind);
        // A failed ASSERT leaves only this helper, not the test that called it; it is there so
        // that a null request is not dereferenced below.
        ASSERT_TRUE(request) << "request " << requestId << " was not pending";
        table.resolve(*request, code);
    }

    // Comes first so that it is in place before the other members are built and outlives them all.
    os::testing::FakeApplication application;
    SettingsScope settingsScope;
    // A fixed start, moved only by assignment in the tests, so time-outs do not depend on how fast
    // the machine runs.
    os::DateTime clock = os::DateTime::fromFields(2026, 3, 14, 12, 0, 0, 0, true);
    ServiceHandler service;
    // The lambda reads the fixture's clock anew on each call, so assigning to clock moves the
    // table's time at once. The service handler gets the results that no own handler took.
    PendingRequestTable table{&service, [this] { return clock; }};
    GroupRequestRecorder sender{table};
    OwnAccountManager ownAccount{sender, table, nullptr, [] {}};
    BoxUi ui;
    FakeAvatars avatars;
    // Built after everything it refers to. It shares the pending table with the sender: the sender
    // enters requests there and the manager looks them up when answers arrive.
    GroupsManager manager{sender, table, ownAccount, ui, settingsScope.settings(), &avatars};
    Journal journal;
};

// Group 1 is the special case. Its name and description come from the program both at creation and
// on update, while its other fields follow the record.
TEST(GroupTest, GroupOneHasTheProgramsTextsWhateverTheServerCallsIt) {
    GroupRecord record = groupRecord(kAllUsersGroup, kGroupMember, u"Whatever");
    const std::unique_ptr<Group> allUsers = makeGroup(record);
    EXPECT_EQ(utf8(allUsers->name()), "Orvalis users");
    EXPECT_EQ(utf8(allUsers->description()), "Unites Orvalis Navigator application users over the world.");
    allUsers->update(groupRecord(kAllUsersGroup, kGroupModerator, u"Renamed"));
    EXPECT_EQ(utf8(allUsers->name()), "Orvalis users");
    // The update was not ignored as a whole: the membership moved to moderator although the name
    // in the same record was dropped.
    EXPECT_EQ(allUsers->membership(), kGroupModerator);

    // The counterpart with id 2: the record's own texts are taken, both when the group is made and
    // when it is updated.
    const std::unique_ptr<Group> other = makeGroup(groupRecord(2, kGroupMember, u"Whatever"));
    EXPECT_EQ(utf8(other->name()), "Whatever");
    EXPECT_EQ(utf8(other->description()), "we ride");
    other->update(groupRecord(2, kGroupMember, u"Renamed"));
    EXPECT_EQ(utf8(other->name()), "Renamed");
}

// Starts from a record with no flags to pin down the defaults, then updates with a full one. The
// owner is the exception, taken although nothing flags it.
TEST(GroupTest, ARecordSetsOnlyTheFieldsItCarriesAndThePrivacyOnlyAtCreation) {
    FakeAvatars avatars;
    GroupRecord bare;
    bare.groupId = 9;
    bare.ownerId = 5;
    bare.type = kGroupHidden;  // not flagged: not taken
    const std::unique_ptr<Group> group = makeGroup(bare, &avatars);
    EXPECT_EQ(group->ownerId(), 5);
    EXPECT_EQ(group->type(), kGroupClosed);
    EXPECT_EQ(group->membership(), kNoMembership);
    EXPECT_EQ(group->privacy(), kLocationUndefined);
    EXPECT_EQ(group->inviter(), -1);
    EXPECT_EQ(group->notice(), 0);
    EXPECT_EQ(group->avatarImage(), 0u);
    EXPECT_TRUE(group->name().isEmpty());
    EXPECT_TRUE(avatars.urls.empty());

    GroupRecord full = withPrivacy(groupRecord(9, kGroupInvited), kLocationRough);
    full.present[kGroupType] = 1;
    full.type = kGroupOpen;
    full.present[kGroupInviter] = 1;
    full.inviter = 12;
    full.present[kGroupNotice] = 1;
    full.notice = 1;
    full.present[kGroupAvatarKey] = 1;
    full.avatarKey = u"http://avatars.test/g?id=9";
    // The same record goes through an update here and through makeGroup() below. Only the second
    // takes the privacy, so a privacy changed by the user is not overwritten by later group lists.
    group->update(full);
    EXPECT_EQ(group->type(), kGroupOpen);
    EXPECT_EQ(group->membership(), kGroupInvited);
    EXPECT_EQ(group->inviter(), 12);
    EXPECT_EQ(group->notice(), 1);
    EXPECT_EQ(group->privacy(), kLocationUndefined) << "an update leaves the privacy";
    EXPECT_EQ(utf8(group->avatarKey()), "http://avatars.test/g?id=9");
    EXPECT_EQ(group->avatarImage(), avatarKeyOfUrl(u"http://avatars.test/g?id=9"));
    // One address in all: the bare record registered nothing, the update exactly once.
    EXPECT_EQ(avatars.urls, (std::vector<std::string>{"http://avatars.test/g?id=9"}));

    EXPECT_EQ(makeGroup(full)->privacy(), kLocationRough);
    // The flag stays set, so the update still carries the field and clears the picture instead of
    // leaving the old one.
    full.avatarKey = os::String();
    group->update(full);
    EXPECT_EQ(group->avatarImage(), 0u) << "an empty avatar has no picture";
}

// Passes both a news record and a current one, to show that neither is stored, neither raises an
// event and no notice is kept for later.
TEST_F(GroupsManagerTest, AGroupListBeforeTheFirstLoginChangesNothing) {
    manager.onGroups(true, {groupRecord(3, kGroupMember)}, {groupRecord(4, kGroupInvited)}, {});
    EXPECT_TRUE(groups().empty());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(posted46(), 0u);
    EXPECT_EQ(manager.popNotice(), nullptr);
}

TEST_F(GroupsManagerTest, AGroupListStoresRemovesAndCountsAndACompleteOneStartsAfresh) {
    logIn();
    // The arguments are: complete list or not, news, current records, and ids to remove. An
    // incomplete list adds to what is known; a complete one replaces it.
    manager.onGroups(false, {},
                     {groupRecord(1, kGroupMember, u"All"), groupRecord(3, kGroupInvited),
                      groupRecord(4, kGroupMember)},
                     {});
    EXPECT_EQ(groups(), (std::vector<std::string>{"1:Orvalis users 0/2", "3:Riders 1/2", "4:Riders 0/2"}));
    // Counts groups the user belongs to whose privacy is still undefined: 1 and 4 here. Group 3 is
    // only an invitation and counts there instead.
    EXPECT_EQ(manager.groupsToDefine(), 2);
    EXPECT_EQ(manager.invitations(), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"changed"}));

    // Removals first, then the records update the known groups.
    manager.onGroups(false, {}, {groupRecord(3, kGroupMember, u"Joined"), groupRecord(4, kGroupModerator)},
                     {3, 4});
    // Groups 3 and 4 were both in the removal list and among the records. Had the removals run
    // last, only group 1 would be left.
    EXPECT_EQ(groups(), (std::vector<std::string>{"1:Orvalis users 0/2", "3:Joined 0/2", "4:Riders 3/2"}));
    EXPECT_EQ(manager.invitations(), 0);
    // Group 3 has become a membership, so 1, 3 and 4 all wait for a privacy now and the invitation
    // count falls to zero.
    EXPECT_EQ(manager.groupsToDefine(), 3);

    // Id 99 was never stored; removing an unknown group is no error and leaves the others alone.
    manager.onGroups(false, {}, {}, {4, 99});
    EXPECT_EQ(groups(), (std::vector<std::string>{"1:Orvalis users 0/2", "3:Joined 0/2"}));

    // Complete and empty means that the user has no groups, so everything stored goes and the
    // counts follow.
    manager.onGroups(true, {}, {}, {});
    EXPECT_TRUE(groups().empty());
    EXPECT_EQ(manager.groupsToDefine(), 0);
    // One "changed" for each of the three lists since the last call, however many groups a list
    // touched.
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "changed"}));
    EXPECT_EQ(posted46(), 0u) << "current records are no news";
}

TEST_F(GroupsManagerTest, NewsAreQueuedAsNoticesAnnouncedWithMessage46AndPoppedNewestFirst) {
    logIn();
    // One news record and one current record: both are stored, but only the news makes a notice,
    // so the message is posted once.
    manager.onGroups(false, {groupRecord(5, kGroupInvited, u"A")}, {groupRecord(6, kGroupMember)}, {});
    EXPECT_EQ(posted46(), 1u);
    manager.onGroups(false, {groupRecord(1, kGroupInvited, u"B")}, {}, {});
    EXPECT_EQ(posted46(), 2u);
    EXPECT_EQ(groups(), (std::vector<std::string>{"1:Orvalis users 1/2", "5:A 1/2", "6:Riders 0/2"}))
        << "news are stored too";

    // A session reset keeps the notices; a group list while some wait
    // announces them again.
    manager.reset();
    EXPECT_TRUE(groups().empty());
    // Brings no news of its own. The message is posted again because two notices from before the
    // reset are still waiting.
    manager.onGroups(false, {}, {groupRecord(6, kGroupMember)}, {});
    EXPECT_EQ(posted46(), 3u);

    std::unique_ptr<Group> newest = manager.popNotice();
    ASSERT_NE(newest, nullptr);
    // Group 1 was announced last and comes out first. Its name shows that notices follow the same
    // rule for group 1 as stored groups do: the record said "B".
    EXPECT_EQ(newest->id(), 1);
    EXPECT_EQ(utf8(newest->name()), "Orvalis users");
    std::unique_ptr<Group> oldest = manager.popNotice();
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(utf8(oldest->name()), "A");
    EXPECT_EQ(manager.popNotice(), nullptr);

    // Queues a fresh notice, since the queue was just emptied; otherwise clearNotices() would have
    // nothing to prove.
    manager.onGroups(false, {groupRecord(7, kGroupInvited)}, {}, {});
    manager.clearNotices();
    EXPECT_EQ(manager.popNotice(), nullptr);
}

// Groups the user belongs to whose privacy is not defined yet get the one
// the user chose for new friends, unless that one is not defined either.
TEST_F(GroupsManagerTest, UndefinedPrivacyOfOwnGroupsIsSetFromTheNewFriendsSetting) {
    // One record and one setting with the request they should cause. carriesPrivacy separates a
    // record that says "undefined" from one that says nothing about privacy.
    struct Case {
        std::int32_t membership;
        bool carriesPrivacy;
        std::int32_t privacy;
        std::int32_t setting;
        const char* sent;  // null: nothing sent
    };
    // A request needs all of these: member or moderator, a privacy that the record carries and
    // that is undefined, and a setting that is defined. The first three rows meet them; each later
    // row breaks one.
    const Case cases[] = {
        {kGroupMember, true, kLocationUndefined, kLocationExact, "privacy 21474836489 8:1 15/15"},
        {kGroupModerator, true, kLocationUndefined, kLocationRough, "privacy 21474836489 8:3 15/15"},
        {kGroupMember, true, kLocationUndefined, kLocationHidden, "privacy 21474836489 8:0 15/15"},
        {kGroupMember, true, kLocationUndefined, kLocationUndefined, nullptr},
        {kGroupInvited, true, kLocationUndefined, kLocationExact, nullptr},
        {kGroupJoinRequested, true, kLocationUndefined, kLocationExact, nullptr},
        {kNoMembership, true, kLocationUndefined, kLocationExact, nullptr},
        {kGroupMember, false, kLocationUndefined, kLocationExact, nullptr},
        {kGroupMember, true, kLocationExact, kLocationExact, nullptr},
    };
    logIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.membership) + " " + std::to_string(c.privacy) + " setting " +
                     std::to_string(c.setting));
        // Empties the list between rows. A group left from the row before would only be updated,
        // and an update does not take the privacy, so the row would test nothing.
        manager.onGroups(true, {}, {}, {});
        sender.clear();
        // Set before the list is handed over, because the choice is made while the list is being
        // processed.
        settingsScope.settings().FriendsNewFriendsPrivacy.set(c.setting);
        GroupRecord record = groupRecord(8, c.membership);
        if (c.carriesPrivacy) record = withPrivacy(record, c.privacy);
        manager.onGroups(false, {}, {record}, {});

        const bool belongs = c.membership == kGroupMember || c.membership == kGroupModerator;
        if (c.sent != nullptr) {
            EXPECT_EQ(sender.lines(), (std::vector<std::string>{c.sent}));
            // Sent without a handler, so whatever the server answers goes straight to the service.
            EXPECT_EQ(sender.handlers(), (std::vector<PendingRequestHandler*>{nullptr}));
            // The group shows the new privacy at once, without waiting for an answer: a member
            // with setting 1 reads "8:Riders 0/1".
            EXPECT_EQ(groups(), (std::vector<std::string>{"8:Riders " + std::to_string(c.membership) + "/" +
                                                          std::to_string(c.setting)}));
            EXPECT_EQ(manager.groupsToDefine(), 0);
        } else {
            EXPECT_TRUE(sender.lines().empty());
            const bool undefined = c.privacy == kLocationUndefined;
            // Also 1 for the row whose record carries no privacy: nothing is sent for it, yet the
            // group still counts as waiting for a decision.
            EXPECT_EQ(manager.groupsToDefine(), belongs && undefined ? 1 : 0);
        }
        events();
    }
}

// Sends each kind of request once and compares the whole log at the end, so the order of the calls
// below is part of the test.
TEST_F(GroupsManagerTest, RequestsGoOutWithTheirKindsAndTimeOutsAndChangeTheListAtOnce) {
    EXPECT_FALSE(manager.setMessageNotice(3, true)) << "the own device is not known yet";
    // An invitation without users. No request goes out and no pending entry is made.
    manager.invite(3, {});
    EXPECT_TRUE(sender.lines().empty());
    EXPECT_EQ(table.size(), 0u);

    logIn();
    // Carries a defined privacy, so group 4 is the only one of the three that waits for a privacy.
    GroupRecord three = withPrivacy(groupRecord(3, kGroupMember), kLocationExact);
    manager.onGroups(false, {}, {three, groupRecord(4, kGroupMember), groupRecord(5, kGroupInvited)}, {});
    events();

    // Getting the very first id also shows that the group list above sent nothing.
    EXPECT_EQ(manager.join(6), kFirstId);
    manager.leave(4);
    EXPECT_EQ(groups(), (std::vector<std::string>{"3:Riders 0/1", "5:Riders 1/2"}))
        << "left before any answer";
    EXPECT_EQ(manager.groupsToDefine(), 0);
    // Removed from the list straight away like a group that was left, which also takes back the
    // invitation it stood for.
    manager.deleteGroup(5);
    EXPECT_EQ(manager.invitations(), 0);
    EXPECT_TRUE(manager.setMessageNotice(3, true));
    {
        // The cursor is confined to this block so that it is gone before the calls below change
        // the groups again.
        std::unique_ptr<GroupsCursor> cursor = manager.createCursor();
        ASSERT_NE(cursor->findGroup(3), nullptr);
        EXPECT_EQ(cursor->findGroup(3)->notice(), 1);
        EXPECT_EQ(cursor->findGroup(5), nullptr);
    }
    manager.findGroups(1, u"bikes", 20, 2);
    manager.createGroup(u"Vans", u"big cars", u"", kGroupOpen);
    // The description is not given, so the group keeps "we ride" while name and type change
    // locally before any answer.
    manager.editGroup(3, u"Drivers", std::nullopt, kGroupHidden);
    // The seven calls since the last events() raise a single "changed" between them.
    EXPECT_EQ(events(), (std::vector<std::string>{"changed"}));
    {
        std::unique_ptr<GroupsCursor> cursor = manager.createCursor();
        const Group* edited = cursor->findGroup(3);
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(utf8(edited->name()), "Drivers");
        EXPECT_EQ(utf8(edited->description()), "we ride");
        EXPECT_EQ(edited->type(), kGroupHidden);
    }
    manager.invite(3, {40, 41});
    manager.requestGroupmates(3, 25, 1);
    manager.requestBannedUsers(3, 25, 0);
    manager.banUser(3, 40, 7, false);
    manager.unbanUser(3, 40);
    manager.requestGroupFlag(3, 41);
    // Group 99 is not in the list. Its entry is sent all the same, but no group is created for it,
    // as the final list shows.
    manager.setPrivacy({PrivacyEntry{3, 0}, PrivacyEntry{99, 3}});
    manager.uploadAvatar(3, os::String(), true);

    // Each line ends in kind and time-out. Notice, search, member lists, bans and flags wait 180
    // seconds; the others wait 15.
    EXPECT_EQ(sender.lines(), (std::vector<std::string>{
                                  "join 6 18/15",
                                  "leave 4 19/15",
                                  "delete 5 21/15",
                                  "notice 3 21474836489 1 26/180",
                                  "find 1 bikes 20 2 20/180",
                                  "create Vans big cars [] 1 16/15",
                                  "edit 3 Drivers - 2 17/15",
                                  "invite 3 40 41 22/15",
                                  "mates 3 25 1 23/180",
                                  "banned 3 25 0 29/180",
                                  "ban 3 40 7 0 30/180",
                                  "unban 3 40 31/180",
                                  "flag 3 41 32/180",
                                  "privacy 21474836489 3:0 99:3 15/15",
                                  "avatar 3 [] 1 34/15",
                              }));
    EXPECT_EQ(groups(), (std::vector<std::string>{"3:Drivers 0/0"}));
    // Leaving and the privacy are the service's alone; the flag request
    // answers to a handler of its own.
    const std::vector<PendingRequestHandler*> handlers = sender.handlers();
    // The indexes follow the log above: 1 is the leave, 12 the flag, 13 the privacy. A request
    // added in the middle of the test shifts them.
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        SCOPED_TRACE(sender.lines()[i]);
        if (i == 1 || i == 13) {
            EXPECT_EQ(handlers[i], nullptr);
        } else if (i == 12) {
            EXPECT_NE(handlers[i], nullptr);
            EXPECT_NE(handlers[i], &manager);
        } else {
            EXPECT_EQ(handlers[i], &manager);
        }
    }
    // Nothing was answered, so all 15 logged requests are still pending.
    EXPECT_EQ(table.size(), 15u);
}

TEST_F(GroupsManagerTest, ShortRequestsTimeOutAfter15SecondsAndLongOnesAfter180) {
    logIn();
    manager.createGroup(u"Vans", u"", u"", kGroupClosed);
    manager.findGroups(1, u"", 20, 0);
    // Exactly 15 seconds is still in time; the entry goes only once its time-out has been passed,
    // at 16 seconds.
    clock = clock.addSeconds(15);
    EXPECT_EQ(table.sweep(), 0u);
    clock = clock.addSeconds(1);
    EXPECT_EQ(table.sweep(), 1u);
    EXPECT_EQ(events(), (std::vector<std::string>{"create failed"}));
    // The failure is told twice: the screen hears "create failed" and the service gets code 255 as
    // well.
    EXPECT_EQ(leftToService(), (std::vector<std::string>{"16:255"})) << "the server does not respond";
    // 16 + 164 = 180 seconds, the same edge for the long request; one more second sweeps it.
    clock = clock.addSeconds(164);
    EXPECT_EQ(table.sweep(), 0u);
    clock = clock.addSeconds(1);
    EXPECT_EQ(table.sweep(), 1u);
    EXPECT_EQ(events(), (std::vector<std::string>{"search failed 101 255"}));
    EXPECT_EQ(leftToService(), (std::vector<std::string>{"20:255"}));
}

// One row per case of the result table: what the screens hear, the box the
// user sees, and whether the service is left with the code (which it takes
// as a broken session unless the code is 0).
TEST_F(GroupsManagerTest, TheResultsOfGroupRequestsFollowTheTableRowByRow) {
    const std::string limit = "You exceed your groups limit: cannot create more groups.";
    const std::string membership = kMembership;
    struct Case {
        std::int32_t kind;
        std::int32_t code;
        std::vector<std::string> heard;  // "#" stands for the request id
        std::string box;                 // empty: none
        bool left;                       // the service gets the code
    };
    // Codes 10 and 255 reach the service in each row that has them, usually along with the
    // screen's failure event; avatar uploads (34) tell the screen nothing then. Success is silent
    // for 16 and 20, because the created group and the search results come as answers of their
    // own.
    const Case cases[] = {
        {16, 60, {"create failed"}, limit, false},
        {16, 5, {"create failed"}, "", false},
        {16, 255, {"create failed"}, "", true},
        {16, 10, {"create failed"}, "", true},
        {16, 0, {}, "", false},
        {17, 0, {"edited #"}, "", false},
        {17, 61, {"edit failed #"}, "Only the owner can edit the group.", false},
        {17, 62, {"edit failed #"}, "", true},
        {17, 255, {"edit failed #"}, "", true},
        {18, 62, {"join failed #"}, membership, false},
        {18, 63, {"join failed #"}, "Can not enter closed (hidden) group.", false},
        {18, 64, {"join failed #"}, "You're banned from this group.", false},
        {18, 65, {}, "", true},
        {18, 0, {}, "", true},
        {22, 62, {"join failed #"}, membership, false},
        {22, 63, {"join failed #"}, "Can not enter closed (hidden) group.", false},
        {22, 64, {"join failed #"}, "You're banned from this group.", false},
        {22, 65, {}, "", true},
        {20, 60, {"search failed # 60"}, "", false},
        {20, 255, {"search failed # 255"}, "", true},
        {20, 10, {"search failed # 10"}, "", true},
        {20, 0, {}, "", false},
        {21, 61, {}, "You're not allowed to delete this group.", false},
        {21, 62, {}, "", true},
        {23, 62, {"mates failed #"}, "Failed to retrieve list of groupmates. " + membership, false},
        {23, 1, {"mates failed #"}, "", false},
        {23, 255, {"mates failed #"}, "", true},
        {26, 62, {}, "", false},
        {26, 1, {}, "", true},
        {29, 62, {"banned failed #"}, "Failed to retrieve list of banned users. " + membership, false},
        {29, 7, {"banned failed #"}, "", false},
        {29, 10, {"banned failed #"}, "", true},
        {30, 62, {"ban failed #"}, "User ban failed. " + membership, false},
        {30, 61, {"ban failed #"}, "User ban failed. You're not allowed to ban users in this group.", false},
        {30, 3, {"ban failed #"}, "", false},
        {30, 255, {"ban failed #"}, "", true},
        {31, 62, {"ban failed #"}, "Failed to unban user. " + membership, false},
        {31,
         61,
         {"ban failed #"},
         "Failed to unban user. You're not allowed to unban users in this group.",
         false},
        {31, 10, {"ban failed #"}, "", true},
        {32, 62, {}, "", true},
        {34, 0, {"upload done #"}, "", false},
        {34, 1, {"upload failed #: Failed to set up user avatar. Try again later."}, "", false},
        {34,
         11,
         {"upload failed #: Group avatar setup failed. Server cannot recognize uploaded file format."},
         "",
         false},
        {34,
         61,
         {"upload failed #: Group avatar setup failed. You're not allowed to upload avatars in this group."},
         "",
         false},
        {34, 62, {"upload failed #: Group avatar setup failed. " + membership}, "", false},
        {34, 7, {}, "", false},
        {34, 254, {}, "", false},
        {34, 255, {}, "", true},
        {34, 10, {}, "", true},
    };
    logIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.code));
        sender.clear();
        // Sends the row's request through the manager's public call, so the pending entry carries
        // the kind and handler the manager really uses. Group 3 is not in the list here; the
        // requests go out regardless.
        switch (c.kind) {
        case 16:
            manager.createGroup(u"Vans", u"", u"", kGroupClosed);
            break;
        case 17:
            manager.editGroup(3, u"Drivers", std::nullopt, std::nullopt);
            break;
        case 18:
            manager.join(3);
            break;
        case 20:
            manager.findGroups(1, u"", 20, 0);
            break;
        case 21:
            manager.deleteGroup(3);
            break;
        case 22:
            manager.invite(3, {40});
            break;
        case 23:
            manager.requestGroupmates(3, 20, 0);
            break;
        case 26:
            manager.setMessageNotice(3, true);
            break;
        case 29:
            manager.requestBannedUsers(3, 20, 0);
            break;
        case 30:
            manager.banUser(3, 40, 1, false);
            break;
        case 31:
            manager.unbanUser(3, 40);
            break;
        case 32:
            manager.requestGroupFlag(3, 40);
            break;
        case 34:
            manager.uploadAvatar(3, u"\\g.png", false);
            break;
        default:
            FAIL() << "no request of kind " << c.kind;
        }
        ASSERT_EQ(sender.lines().size(), 1u);
        const std::uint32_t id = sender.lastId();
        // Guards against a row wired to the wrong call. The space and the slash around the number
        // keep kind 16 from matching part of another number.
        ASSERT_NE(sender.lines()[0].find(" " + std::to_string(c.kind) + "/"), std::string::npos);
        // Drops what sending itself may raise, such as "changed", so that only the result's events
        // are compared.
        events();

        answerWith(id, c.code);
        // The result has been handled by now, but the application has not been pumped, so neither
        // a box nor an event may have come through yet.
        EXPECT_TRUE(ui.boxes.empty() && journal.lines.empty()) << "told on the application thread only";
        std::vector<std::string> heard = c.heard;
        // Fills in the id, which differs from row to row because the recorder keeps counting.
        for (std::string& line : heard) {
            const std::size_t mark = line.find('#');
            if (mark != std::string::npos) line.replace(mark, 1, std::to_string(id));
        }
        EXPECT_EQ(events(), heard);
        EXPECT_EQ(boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(leftToService(),
                  c.left ? std::vector<std::string>{std::to_string(c.kind) + ":" + std::to_string(c.code)}
                         : std::vector<std::string>{});
    }
    EXPECT_EQ(table.size(), 0u);
}

// Requests whose results the service alone decides never reach the table.
TEST_F(GroupsManagerTest, OtherKindsAreLeftToTheService) {
    for (std::int32_t kind : {GroupsManager::kPrivacyKind, GroupsManager::kLeaveKind, 5, 33}) {
        SCOPED_TRACE(kind);
        // Built by hand and passed straight to the manager, as its own calls send the privacy and
        // leave kinds without naming it as the handler.
        PendingRequestRef request(new PendingRequest(kind, 7, os::DateTime(), &manager));
        // Code 62 brings up a message for several other kinds, so the silence here comes from the
        // kind and not from the code. Returning false passes the result on.
        EXPECT_FALSE(manager.onResult(*request, 62));
    }
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(boxes().empty());
}

GroupMember member(std::int32_t userId) {
    GroupMember made;
    made.userId = userId;
    return made;
}

// Both lists come in type 70: an id pending as groupmates is taken as such
// first, even when it waits as banned users too.
TEST_F(GroupsManagerTest, AMemberPageAnswersTheGroupmatesFirstThenTheBannedUsers) {
    const std::uint32_t banned = manager.requestBannedUsers(3, 20, 0);
    // The answer carries the request id as a signed number, hence the cast. No login is needed to
    // match it.
    manager.onGroupMembers(static_cast<std::int32_t>(banned), {member(40), member(41)});
    EXPECT_EQ(events(), (std::vector<std::string>{"banned " + std::to_string(banned) + " 40 41"}));

    // Two entries with the same id, told apart by kind. The banned list is entered first, so the
    // result below cannot come from the order of entry.
    table.add(GroupsManager::kBannedKind, 500, 180, &manager);
    table.add(GroupsManager::kGroupmatesKind, 500, 180, &manager);
    manager.onGroupMembers(500, {member(7)});
    manager.onGroupMembers(500, {member(8)});
    manager.onGroupMembers(500, {member(9)});
    EXPECT_EQ(events(), (std::vector<std::string>{"mates 500 7", "banned 500 8"}))
        << "a third answer finds nothing";
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(GroupsManagerTest, AnswersCompleteOnlyTheirOwnPendingRequests) {
    logIn();
    const std::uint32_t created = manager.createGroup(u"Vans", u"", u"", kGroupOpen);
    const std::uint32_t search = manager.findGroups(1, u"ri", 20, 0);
    // A third request, answered further down without a group, which counts as a failed creation.
    const std::uint32_t noGroup = manager.createGroup(u"Lost", u"", u"", kGroupOpen);

    GroupRecord made = groupRecord(12, kGroupModerator, u"Vans");
    manager.onGroupCreated(static_cast<std::int32_t>(created), &made);
    // The same answer again. The first one used up the pending entry, so this one is ignored.
    manager.onGroupCreated(static_cast<std::int32_t>(created), &made);
    // The id is pending, but as a search. The answer must neither be reported nor use up the
    // entry, because the search results below still need it.
    manager.onGroupCreated(static_cast<std::int32_t>(search), &made);
    manager.onGroupCreated(static_cast<std::int32_t>(noGroup), nullptr);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"created " + std::to_string(created) + " 12 Vans", "create failed"}));

    GroupRecord found = groupRecord(kAllUsersGroup, kNoMembership, u"all");
    found.present[kGroupType] = 1;
    found.type = kGroupOpen;
    // Group 1 shows the program's name here too, and group 13, whose record has no type, is listed
    // with the default type 0.
    manager.onGroupsFound(search, {found, groupRecord(13, kNoMembership, u"Riders")});
    manager.onGroupsFound(search, {found});
    EXPECT_EQ(events(), (std::vector<std::string>{"found " + std::to_string(search) +
                                                  " 1:Orvalis users/1 13:Riders/0"}));
    EXPECT_TRUE(groups().empty()) << "found groups are not the user's";

    // Answered requests leave nothing to time out.
    EXPECT_EQ(table.size(), 0u);
    // One second beyond the longest time-out, enough to sweep anything left behind.
    clock = clock.addSeconds(181);
    EXPECT_EQ(table.sweep(), 0u);
    EXPECT_TRUE(leftToService().empty());
}

// The answer holds only the request id and the flag. The user id comes from the handler made for
// each request, so answers may arrive in any order.
TEST_F(GroupsManagerTest, AFlagAnswerCarriesTheUserItsRequestAskedAbout) {
    const std::uint32_t first = manager.requestGroupFlag(3, 40);
    const std::uint32_t second = manager.requestGroupFlag(3, 41);
    const std::uint32_t third = manager.requestGroupFlag(4, 42);
    manager.onGroupFlag(static_cast<std::int32_t>(second), true);
    manager.onGroupFlag(static_cast<std::int32_t>(first), false);
    // Repeats an answered id with the opposite flag; a second event would show that the entry was
    // not used up.
    manager.onGroupFlag(static_cast<std::int32_t>(first), true);
    EXPECT_EQ(events(), (std::vector<std::string>{"flag " + std::to_string(second) + " 41 1",
                                                  "flag " + std::to_string(first) + " 40 0"}));

    clock = clock.addSeconds(181);
    // Only the third request is left to sweep. Its time-out goes to the service alone; the screens
    // hear nothing.
    EXPECT_EQ(table.sweep(), 1u);
    EXPECT_EQ(leftToService(), (std::vector<std::string>{"32:255"}));
    manager.onGroupFlag(static_cast<std::int32_t>(third), true);
    EXPECT_TRUE(events().empty()) << "a late answer is ignored";
}

TEST_F(GroupsManagerTest, ACancelledGroupAvatarUploadIsMarkedUntilItEnds) {
    logIn();
    const std::uint32_t id = manager.uploadAvatar(3, u"\\pic.png", true);
    ASSERT_NE(sender.observer, nullptr);
    EXPECT_FALSE(sender.observer->isUploadCanceled(id));
    sender.observer->onUploadProgress(id, 40);
    // Cancelling takes the pending entry away and marks the id. The mark is how the running
    // transfer learns, through isUploadCanceled(), that it should stop.
    manager.cancelUpload(id);
    EXPECT_TRUE(sender.observer->isUploadCanceled(id));
    EXPECT_EQ(table.size(), 0u) << "no answer is awaited any more";
    // The end of the transfer removes the mark and is still reported to the screen with its text.
    sender.observer->onUploadFailed(id, u"cancelled");
    EXPECT_FALSE(sender.observer->isUploadCanceled(id));

    // An upload already answered is not marked.
    const std::uint32_t done = manager.uploadAvatar(3, u"\\pic.png", false);
    answerWith(done, 0);
    // The result has already removed the entry, so there is nothing to cancel. A mark set now
    // would stay, since no end of the transfer would follow to clear it.
    manager.cancelUpload(done);
    EXPECT_FALSE(sender.observer->isUploadCanceled(done));
    EXPECT_EQ(events(), (std::vector<std::string>{"upload " + std::to_string(id) + " 40%",
                                                  "upload failed " + std::to_string(id) + ": cancelled",
                                                  "upload done " + std::to_string(done)}));
}

// A screen's cursor holds the groups: a list update on the talk thread
// waits for it and goes on once the screen lets go.
TEST_F(GroupsManagerTest, ACursorHoldsOffUpdatesUntilItIsDestroyed) {
    logIn();
    manager.onGroups(false, {}, {groupRecord(3, kGroupMember)}, {});
    // Written by the second thread and read by this one, so it has to be atomic.
    std::atomic<bool> done{false};
    // Taken before the thread starts, so the update below is bound to meet a held list.
    std::unique_ptr<GroupsCursor> cursor = manager.createCursor();
    std::thread talk([&] {
        manager.onGroups(false, {}, {groupRecord(4, kGroupMember)}, {});
        done = true;
    });
    // Time enough for the update to finish if nothing held it back, so that the check below means
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    ASSERT_NE(cursor->nextGroup(), nullptr);
    // Group 3 was the only one returned: group 4 is not visible while the cursor is held.
    EXPECT_EQ(cursor->nextGroup(), nullptr) << "the groups are as they were";
    // Destroying the cursor is what lets the waiting update go on; there is no separate release
    // call.
    cursor.reset();
    // Polls with a limit of ten seconds, so a slow machine does not fail the test while a normal
    // one finishes within milliseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
    talk.join();
    // Groups 3 and 4, both memberships without a privacy: the delayed update was applied in full.
    EXPECT_EQ(manager.groupsToDefine(), 2);
}

// What the server writes, read by the real dispatcher: a created group
// arrives as a group list first, then as the answer to its request.
TEST_F(GroupsManagerTest, ServerPacketsReadByTheDispatcherReachTheManager) {
    FriendsPacketDispatcher dispatcher;
    dispatcher.addListener(&manager);
    // Wraps the packet's bytes in a stream and passes version, type and size along with it, so the
    // dispatcher parses what the packet builder wrote. The stream lives only for the one call.
    const auto feed = [&dispatcher](const testing::FriendsPacketBytes& packet) {
        TalkPacketStream stream(reinterpret_cast<const std::uint8_t*>(packet.body.data()),
                                static_cast<std::uint32_t>(packet.body.size()));
        dispatcher.handlePacket(stream, packet.version, packet.type,
                                static_cast<std::int32_t>(packet.body.size()));
    };
    logIn();
    const std::uint32_t created = manager.createGroup(u"Vans", u"", u"", kGroupOpen);
    const std::uint32_t mates = manager.requestGroupmates(3, 20, 0);
    const std::uint32_t flag = manager.requestGroupFlag(3, 40);

    // The first value of an entry says how it is meant: 0 arrives as news, 1 as a current record,
    // and 2, used below, as a removal.
    feed(testing::groupListPacket(1, {testing::GroupEntry{0, groupRecord(3, kGroupInvited, u"News")},
                                      testing::GroupEntry{1, groupRecord(4, kGroupMember)}}));
    GroupRecord removed;
    removed.groupId = 4;
    feed(testing::groupListPacket(0, {testing::GroupEntry{2, removed}}));
    // This one packet does two things: it adds group 12 to the list and then completes the
    // creation request.
    feed(testing::groupCreatedPacket(static_cast<std::int32_t>(created),
                                     testing::GroupEntry{1, groupRecord(12, kGroupModerator, u"Vans")}));
    feed(testing::groupMembersPacket(static_cast<std::int32_t>(mates), {testing::MemberEntry{40, 0, 0, 0}}));
    feed(testing::groupFlagPacket(static_cast<std::int32_t>(flag), 1));

    // Group 4 came and went again, and 12 sorts before 3 as text.
    EXPECT_EQ(groups(), (std::vector<std::string>{"12:Vans 3/2", "3:News 1/2"}));
    // The third "changed" stands before "created", so a screen told of the new group can already
    // find it in the list.
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "changed",
                                                  "created " + std::to_string(created) + " 12 Vans",
                                                  "mates " + std::to_string(mates) + " 40",
                                                  "flag " + std::to_string(flag) + " 40 1"}));
    // Only the entry sent as news left a notice; the current records and the created group did
    // not.
    std::unique_ptr<Group> notice = manager.popNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(utf8(notice->name()), "News");
    EXPECT_EQ(manager.popNotice(), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace services
