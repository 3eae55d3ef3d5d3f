// The user directory over a recording sender, a real pending table on a
// clock that moves only when told, and the three real managers it looks
// through.  The test thread is the application thread: the fake
// application delivers the events when pumped.
#include "services/friends/service/UserDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsRecordMakers.h"

namespace services {
namespace {

namespace t = services::testing;

constexpr std::uint32_t kNow = 1700000000;
constexpr std::uint64_t kThisDevice = 0x0000000200000001ull;
constexpr std::int32_t kOwnUser = 1001;
const std::string kUnavailable = "Data is unavailable, please try again later.";

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

class Journal final : public UserDirectoryListener {
public:
    void onUsersFound(const std::vector<FoundUser>& users) override {
        std::string line = "found";
        for (const FoundUser& user : users)
            line +=
                " " + std::to_string(user.userId) + "/" + utf8(user.firstText) + "/" + utf8(user.secondText);
        lines.push_back(line);
    }
    void onSearchFailed(const os::String& message) override {
        lines.push_back("search failed: " + utf8(message));
    }
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override {
        std::string line = "info " + std::to_string(requestId);
        for (std::size_t i = 0; i < userIds.size() && i < profiles.size(); ++i)
            line += " " + std::to_string(userIds[i]) + "=" + utf8(profiles[i].field(0).text);
        lines.push_back(line);
    }
    void onUsersInfoFailed(std::int32_t requestId, const os::String& message) override {
        lines.push_back("info " + std::to_string(requestId) + " failed: " + utf8(message));
    }
    std::vector<std::string> lines;
};

UserProfile nicknamed(const char16_t* nickname) {
    UserProfile profile;
    profile.setText(0, nickname);
    return profile;
}

class UserDirectoryTest : public ::testing::Test, protected t::RecordingSenderSetUp {
protected:
    UserDirectoryTest() : RecordingSenderSetUp(kNow) { directory.addListener(&journal); }
    ~UserDirectoryTest() override { directory.removeListener(&journal); }

    std::vector<std::string> events() {
        application.deliver();
        std::vector<std::string> lines;
        lines.swap(journal.lines);
        return lines;
    }

    FriendsListManager friends{sender, pending, settings, nullptr, [] {}};
    DevicesAroundDirectory around{sender, pending, friends, nullptr, [] {}};
    OwnAccountManager own{sender, pending, nullptr, [] {}};
    UserDirectory directory{sender, pending, friends, around, own};
    Journal journal;
};

TEST_F(UserDirectoryTest, ASearchGoesOutAndOnlyItsOwnReplyReachesTheListeners) {
    directory.searchUsers(0, u"anna", 100, 0);
    EXPECT_EQ(sent(), std::vector<std::string>{"find 0 anna 100 0 2/180"});
    directory.onUsersFound(100, {FoundUser{7, u"anna", u"Lyon"}, FoundUser{8, u"annabel", u""}});
    EXPECT_EQ(events(), std::vector<std::string>{"found 7/anna/Lyon 8/annabel/"});
    // Answered already, never sent, or a profiles request's id.
    const std::uint32_t profiles = static_cast<std::uint32_t>(directory.requestUsersInfo({7}));
    directory.onUsersFound(100, {FoundUser{9, u"x", u"y"}});
    directory.onUsersFound(777, {FoundUser{9, u"x", u"y"}});
    directory.onUsersFound(static_cast<std::int32_t>(profiles), {FoundUser{9, u"x", u"y"}});
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(pending.size(), 1u);
}

TEST_F(UserDirectoryTest, ASearchReplyAfterItsTimeOutIsIgnored) {
    directory.searchUsers(1, u"bob", 20, 3);
    EXPECT_EQ(sent(), std::vector<std::string>{"find 1 bob 20 3 2/180"});
    now += UserDirectory::kTimeoutSeconds;
    EXPECT_EQ(pending.sweep(), 0u) << "not before the 180 seconds are over";
    now += 1;
    EXPECT_EQ(pending.sweep(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{"search failed: " + kUnavailable});
    directory.onUsersFound(100, {FoundUser{7, u"bob", u""}});
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(service.seen.empty());
}

TEST_F(UserDirectoryTest, TwoProfileRequestsAreToldApartByTheirIds) {
    const std::int32_t first = directory.requestUsersInfo({7, 8});
    const std::int32_t second = directory.requestUsersInfo({9});
    EXPECT_NE(first, second);
    EXPECT_EQ(sent(), (std::vector<std::string>{"profiles 7 8 1/180", "profiles 9 1/180"}));

    directory.onUsersInfo(second, {9}, {nicknamed(u"ida")});
    t::resolvePending(pending, static_cast<std::uint32_t>(first), 4);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"info " + std::to_string(second) + " 9=ida",
                                        "info " + std::to_string(first) + " failed: " + kUnavailable}));
    // The failed one's late reply, and a repeat of the answered one.
    directory.onUsersInfo(first, {7, 8}, {nicknamed(u"anna"), nicknamed(u"carl")});
    directory.onUsersInfo(second, {9}, {nicknamed(u"ida")});
    EXPECT_TRUE(events().empty());
}

// What the directory's handler does with each result: a failure of either
// request is told with its text, success is quiet, other kinds are left to
// the service.
TEST_F(UserDirectoryTest, TheResultsOfItsRequestsAreItsOwnAndOthersGoToTheService) {
    struct Row {
        std::int32_t kind;
        std::int32_t code;
        const char* event;  // null: none
        const char* service;
    };
    const Row rows[] = {
        {UserDirectory::kProfilesKind, 0, nullptr, nullptr},
        {UserDirectory::kSearchKind, 0, nullptr, nullptr},
        {UserDirectory::kProfilesKind, 9, "info 200 failed: ", nullptr},
        {UserDirectory::kSearchKind, 9, "search failed: ", nullptr},
        {UserDirectory::kProfilesKind, PendingRequestTable::kSessionReset, "info 200 failed: ", nullptr},
        {UserDirectory::kSearchKind, PendingRequestTable::kTimedOut, "search failed: ", nullptr},
        {13, 5, nullptr, "13:5"},
        {14, 0, nullptr, "14:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " code " + std::to_string(row.code));
        pending.add(row.kind, 200, 180, &directory);
        t::resolvePending(pending, 200, row.code);
        const std::vector<std::string> seen = events();
        if (row.event != nullptr) {
            EXPECT_EQ(seen, std::vector<std::string>{row.event + kUnavailable});
        } else
            EXPECT_TRUE(seen.empty());
        if (row.service != nullptr) {
            EXPECT_EQ(service.seen, std::vector<std::string>{row.service});
        } else
            EXPECT_TRUE(service.seen.empty());
        service.seen.clear();
    }
}

// One lookup answers from the friends list first, then the devices around,
// then the own account, and lets the managers go when its last holder does.
TEST_F(UserDirectoryTest, ALookupSeesAllThreeSourcesInOrderAndReleasesThemWithItsLastHolder) {
    UserRecord self = t::userRecord(kOwnUser, u"me", t::listedDevices({kThisDevice, 0x31}));
    own.setOwnUser(self, kThisDevice, u"here");
    friends.setOwnDeviceId(kThisDevice);
    friends.onFriends(true, {t::userRecord(9, u"Bob", t::listedDevices({90}))}, {});
    around.onOtherPositions({t::positionReport(50, {1, 2}, kNow), t::positionReport(51, {1, 2}, kNow)}, {});
    around.requestOwners({50});
    around.onUserDevices(100, {t::userRecord(7, u"anna", t::listedDevices({50}))});
    application.deliver();

    std::shared_ptr<UserLookup> lookup = directory.createLookup();
    struct Case {
        std::uint64_t device;
        std::int32_t source;
    };
    for (const Case& c : {Case{90, 0}, Case{50, 1}, Case{51, 1}, Case{0x31, 2}, Case{kThisDevice, 2}}) {
        std::int32_t source = -1;
        Device* device = lookup->findDevice(static_cast<std::uint32_t>(c.device),
                                            static_cast<std::uint32_t>(c.device >> 32), &source);
        ASSERT_NE(device, nullptr) << c.device;
        EXPECT_EQ(device->id(), c.device);
        EXPECT_EQ(source, c.source) << c.device;
    }
    EXPECT_EQ(lookup->findDevice(0x77, 0), nullptr);
    std::int32_t source = -1;
    ASSERT_NE(lookup->findUser(9, &source), nullptr);
    EXPECT_EQ(source, 0);
    ASSERT_NE(lookup->findUser(7, &source), nullptr);
    EXPECT_EQ(source, 1);
    ASSERT_NE(lookup->findUser(kOwnUser, &source), nullptr);
    EXPECT_EQ(source, 2);
    EXPECT_EQ(lookup->findUser(8, &source), nullptr);
    std::vector<std::int32_t> order;
    while (lookup->nextDevice(&source) != nullptr) order.push_back(source);
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 1, 2, 2}));

    // A second holder keeps the locks: another thread's packet waits.
    std::shared_ptr<UserLookup> kept = lookup;
    lookup.reset();
    std::future<void> packet = std::async(std::launch::async, [this] {
        around.onOtherPositions({t::positionReport(52, {1, 2}, kNow)}, {});
    });
    EXPECT_EQ(packet.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(kept->findDevice(52, 0), nullptr);
    kept.reset();
    ASSERT_EQ(packet.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "deadlock";
    EXPECT_NE(directory.createLookup()->findDevice(52, 0), nullptr);
}

}  // namespace
}  // namespace services
