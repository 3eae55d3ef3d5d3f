// The devices-around directory over a recording sender, a real pending
// table on a clock that moves only when told and the real friends list.
// The test thread is the application thread: the fake application delivers
// the events, the redraws and the friends list's changes when pumped.
#include "services/friends/service/DevicesAroundDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsRecordMakers.h"

namespace services {
namespace {

namespace t = services::testing;

constexpr std::uint32_t kNow = 1700000000;
constexpr std::uint64_t kOwnDevice = 0x0000000100000001ull;
constexpr std::int32_t kPendingFriends = 5;

class Journal final : public DevicesAroundListener {
public:
    void onChanged() override { lines.push_back("changed"); }
    void onOwnersKnown() override { lines.push_back("owners"); }
    std::vector<std::string> lines;
};

class UrlRegistry final : public AvatarUrlRegistry {
public:
    std::uint32_t registerAvatarUrl(const os::String& url) override {
        urls.push_back(os::toUtf8String(url));
        return avatarKeyOfUrl(url);
    }
    std::vector<std::string> urls;
};

// A user as an owners answer or a friend list carries it, with an avatar
// URL of its own.
UserRecord person(std::int32_t id, const char16_t* nickname, const std::vector<std::uint64_t>& devices) {
    return t::withAvatarUrl(t::userRecord(id, nickname, t::listedDevices(devices)),
                            u"http://avatars.test/u?id=" + os::String(nickname));
}

// "owners id id ... 14/180", as the recording sender writes an owners
// request.
std::string ownersLine(const std::vector<std::uint64_t>& ids) {
    std::string line = "owners";
    for (std::uint64_t id : ids) line += " " + std::to_string(id);
    return line + " 14/180";
}

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> ids;
    for (std::uint64_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// One directory with its collaborators; a plain struct so that a table of
// cases can make a fresh one per row.
struct AroundWorld : t::RecordingSenderSetUp {
    AroundWorld() : RecordingSenderSetUp(kNow) {
        directory.addListener(&journal);
        friends.setOwnDeviceId(kOwnDevice);
    }
    ~AroundWorld() { directory.removeListener(&journal); }

    std::vector<std::string> events() {
        application.deliver();
        std::vector<std::string> lines;
        lines.swap(journal.lines);
        return lines;
    }
    void see(const std::vector<std::uint64_t>& ids) {
        std::vector<PositionReport> reports;
        for (std::uint64_t id : ids) {
            const auto x = static_cast<std::int32_t>(id);
            reports.push_back(t::flagged(t::positionReport(id, {x, -x}, kNow)));
        }
        directory.onOtherPositions(reports, {});
    }
    // Friends as a complete friend list brings them; their changes reach
    // the directory when the application thread delivers them.
    void befriend(const std::vector<UserRecord>& users) {
        friends.onFriends(true, users, {});
        application.deliver();
    }
    User* user(std::uint32_t id) { return directory.createCursor()->findUser(id); }
    Device* device(std::uint64_t id) {
        return directory.createCursor()->findDevice(static_cast<std::uint32_t>(id),
                                                    static_cast<std::uint32_t>(id >> 32));
    }
    std::size_t deviceCount() {
        std::unique_ptr<DevicesAroundCursor> cursor = directory.createCursor();
        std::size_t count = 0;
        while (cursor->nextDevice() != nullptr) ++count;
        return count;
    }

    UrlRegistry avatars;
    int redraws = 0;
    FriendsListManager friends{sender, pending, settings, &avatars, [] {}};
    DevicesAroundDirectory directory{sender, pending, friends, &avatars, [this] { ++redraws; }};
    Journal journal;
};

class DevicesAroundTest : public ::testing::Test, public AroundWorld {};

// 25 devices go out as 10, 10 and 5, sorted as unsigned 64-bit numbers
// (the high half first); each answer or result, whatever its code, sends
// the next batch, and nothing follows the last.
TEST(DevicesAroundBatches, TwentyFiveDevicesAreAskedForInTensAnyResultSendingTheNext) {
    const std::int32_t codes[] = {0, 7, PendingRequestTable::kTimedOut};
    for (const std::int32_t code : codes) {
        SCOPED_TRACE("code " + std::to_string(code));
        AroundWorld world;
        // High halves that sort after every low-only id, given out of order
        // and with repeats.
        std::vector<std::uint64_t> ids;
        for (std::uint64_t i = 25; i > 20; --i) ids.push_back((i << 32) | 1);
        for (std::uint64_t i = 20; i >= 1; --i) ids.push_back(i * 3);
        world.see(ids);
        ids.push_back(3);
        ids.push_back(0x1900000001ull);
        world.directory.requestOwners(ids);

        std::vector<std::uint64_t> sorted(ids.begin(), ids.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        ASSERT_EQ(sorted.size(), 25u);
        const std::vector<std::uint64_t> first(sorted.begin(), sorted.begin() + 10);
        const std::vector<std::uint64_t> second(sorted.begin() + 10, sorted.begin() + 20);
        const std::vector<std::uint64_t> last(sorted.begin() + 20, sorted.end());
        EXPECT_EQ(world.sent(), std::vector<std::string>{ownersLine(first)});

        world.directory.onUserDevices(100, {person(7, u"anna", {3})});
        EXPECT_EQ(world.sent(), std::vector<std::string>{ownersLine(second)});

        if (code == PendingRequestTable::kTimedOut) {
            world.now += DevicesAroundDirectory::kOwnersTimeoutSeconds + 1;
            EXPECT_EQ(world.pending.sweep(), 1u);
        } else {
            t::resolvePending(world.pending, 101, code);
        }
        EXPECT_EQ(world.sent(), std::vector<std::string>{ownersLine(last)});
        t::resolvePending(world.pending, 102, code);
        EXPECT_TRUE(world.sent().empty());
        EXPECT_EQ(world.pending.size(), 0u);
        EXPECT_TRUE(world.service.seen.empty()) << "the directory takes every code";
        // The failed batches are not asked again by themselves.
        world.directory.requestOwners({second[0]});
        EXPECT_EQ(world.sent(), std::vector<std::string>{ownersLine({second[0]})});
    }
}

TEST_F(DevicesAroundTest, ASecondRequestReplacesTheWaitingDevicesButNotTheBatchThatIsOut) {
    see(range(1, 24));
    directory.requestOwners(range(1, 15));
    EXPECT_EQ(sent(), std::vector<std::string>{ownersLine(range(1, 10))});
    // 5 and 9 are out already; 11 to 15 wait and are given up.
    directory.requestOwners({22, 5, 20, 9, 21});
    EXPECT_TRUE(sent().empty()) << "one request at a time";
    // Only ids of the batch that is out: the waiting ones stay.
    directory.requestOwners({3, 4});
    directory.onUserDevices(100, {});
    EXPECT_EQ(sent(), std::vector<std::string>{ownersLine({20, 21, 22})});
    directory.onUserDevices(101, {});
    EXPECT_TRUE(sent().empty());
}

TEST_F(DevicesAroundTest, OnlyDevicesSeenHereAndStillWithoutOwnerAreAskedFor) {
    see({1, 2, 3});
    directory.requestOwners({1});
    directory.onUserDevices(100, {person(7, u"anna", {1})});
    sent();
    // 1 has an owner now, 4 was never seen.
    directory.requestOwners({1, 4});
    EXPECT_TRUE(sent().empty());
    directory.requestOwners({4, 3, 1, 2});
    EXPECT_EQ(sent(), std::vector<std::string>{ownersLine({2, 3})});
}

TEST_F(DevicesAroundTest, AnOwnersAnswerLinksTheDevicesToPlainUsersButSkipsFriends) {
    befriend({person(9, u"Bob", {90})});
    see({1, 2, 3});
    events();
    directory.requestOwners({1, 2, 3});
    ASSERT_EQ(sent().size(), 1u);
    avatars.urls.clear();
    const std::int32_t before = redraws;

    directory.onUserDevices(100, {person(7, u"anna", {1, 2, 50}), person(9, u"Bob", {3})});
    EXPECT_EQ(events(), std::vector<std::string>{"owners"});
    EXPECT_EQ(redraws, before + 1);

    User* anna = user(7);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(os::toUtf8String(anna->displayName()), "anna");
    EXPECT_EQ(anna->online(), 0);
    EXPECT_EQ(anna->avatarKey(), avatarKeyOfUrl(u"http://avatars.test/u?id=anna"));
    EXPECT_EQ(avatars.urls, std::vector<std::string>{"http://avatars.test/u?id=anna"});
    ASSERT_EQ(anna->devices().size(), 3u);
    EXPECT_EQ(anna->newestDevice(), 1u) << "the first of equal times";
    // A device the answer names first is built, anonymous and owned.
    Device* named = device(50);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->owner(), anna);
    EXPECT_EQ(named->position().kind, kNoPosition);
    EXPECT_TRUE(named->displayName().isEmpty());
    // A friend is the friends list's: no user here, its device unowned.
    EXPECT_EQ(user(9), nullptr);
    ASSERT_NE(device(3), nullptr);
    EXPECT_EQ(device(3)->owner(), nullptr);

    // A later answer keeps the owner a device has already.
    directory.requestOwners({3});
    sent();
    directory.onUserDevices(101, {person(8, u"carl", {1, 3})});
    ASSERT_NE(user(8), nullptr);
    EXPECT_EQ(device(1)->owner(), anna);
    EXPECT_EQ(device(3)->owner(), user(8));
    EXPECT_EQ(user(8)->devices().size(), 1u);
}

TEST_F(DevicesAroundTest, AnOwnersAnswerThatIsNotPendingChangesNothingAndSendsNothing) {
    see(range(1, 12));
    directory.requestOwners(range(1, 12));
    sent();
    events();
    directory.onUserDevices(555, {person(7, u"anna", {1, 2})});
    EXPECT_EQ(user(7), nullptr);
    EXPECT_EQ(device(1)->owner(), nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(pending.size(), 1u);
    // A kind of another manager under the same id is no owners answer.
    pending.add(13, 556, 180, nullptr);
    directory.onUserDevices(556, {person(7, u"anna", {1})});
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_EQ(user(7), nullptr);
}

TEST_F(DevicesAroundTest, PositionsOfOtherDevicesAreKeptAndClearedButAFriendsDeviceIsIgnored) {
    befriend({person(9, u"Bob", {90})});
    events();
    const std::int32_t before = redraws;
    PositionReport moving = t::flagged(t::positionReport(1, {500, -500}, kNow - 30, 42));
    moving.flag = 0;
    directory.onOtherPositions({moving, t::flagged(t::positionReport(90, {900, -900}, kNow)),
                                t::flagged(t::positionReport(2, {20, -20}, kNow))},
                               {});
    EXPECT_EQ(events(), std::vector<std::string>{"changed"});
    EXPECT_EQ(redraws, before + 1);
    EXPECT_EQ(deviceCount(), 2u);
    EXPECT_EQ(device(90), nullptr);
    {
        std::unique_ptr<FriendsListCursor> cursor = friends.createCursor();
        EXPECT_EQ(cursor->findDevice(90, 0)->position().kind, kNoPosition) << "not the directory's to set";
    }
    const DevicePosition& first = device(1)->position();
    EXPECT_EQ(first.point, (os::Point{500, -500}));
    EXPECT_EQ(first.time.toUnixTime(), kNow - 30);
    EXPECT_EQ(first.kind, kPlainPosition);
    EXPECT_EQ(first.hasSpeed, 1);
    EXPECT_EQ(first.speed, 42);
    EXPECT_EQ(device(2)->position().kind, kFlaggedPosition);
    EXPECT_EQ(device(2)->position().hasSpeed, 0);

    // An owner follows its newest device; a cleared position leaves it.
    directory.requestOwners({1, 2});
    directory.onUserDevices(100, {person(7, u"anna", {1, 2})});
    EXPECT_EQ(user(7)->newestDevice(), 2u);
    directory.onOtherPositions({t::flagged(t::positionReport(1, {7, -7}, kNow + 5))}, {2, 77});
    EXPECT_EQ(user(7)->newestDevice(), 1u);
    EXPECT_EQ(device(2)->position().kind, kNoPosition);
    EXPECT_FALSE(device(2)->position().time.isValid());
    EXPECT_EQ(device(77), nullptr) << "a cleared id creates nothing";
    EXPECT_EQ(events(), (std::vector<std::string>{"owners", "changed"}));
}

TEST_F(DevicesAroundTest, AFriendListTakesOverTheNewFriendsAndTheDevicesItLists) {
    see({1, 2, 3, 4, 5});
    directory.requestOwners({1, 2, 3, 4, 5});
    directory.onUserDevices(100, {person(7, u"anna", {1, 2}), person(8, u"carl", {3, 4})});
    events();
    const std::int32_t before = redraws;

    // anna becomes a friend listing only 1; dora, a new friend, lists 3,
    // which carl had.
    befriend({person(7, u"anna", {1}), person(11, u"dora", {3})});
    EXPECT_EQ(user(7), nullptr);
    EXPECT_EQ(device(1), nullptr);
    EXPECT_EQ(device(2), nullptr) << "anna's devices go with her";
    EXPECT_EQ(device(3), nullptr);
    User* carl = user(8);
    ASSERT_NE(carl, nullptr);
    ASSERT_EQ(carl->devices().size(), 1u);
    EXPECT_EQ(carl->devices()[0]->id(), 4u);
    EXPECT_NE(device(5), nullptr);
    EXPECT_EQ(deviceCount(), 2u);
    EXPECT_TRUE(events().empty()) << "the directory tells nobody";
    EXPECT_EQ(redraws, before);

    // Positions of the friends' devices stay the friends list's from now on.
    directory.onOtherPositions({t::flagged(t::positionReport(1, {1, -1}, kNow)),
                                t::flagged(t::positionReport(3, {3, -3}, kNow))},
                               {});
    EXPECT_EQ(deviceCount(), 2u);
}

TEST_F(DevicesAroundTest, AResetForgetsEveryoneAndTheQueueAndASessionResetSendsNothing) {
    see(range(1, 25));
    directory.requestOwners(range(1, 25));
    directory.onUserDevices(100, {person(7, u"anna", {1})});
    sent();
    // The service resolves the waiting batch as reset, then resets the
    // directory: nothing goes out into the next session.
    pending.cancelAll();
    EXPECT_TRUE(sent().empty());
    directory.reset();
    EXPECT_EQ(deviceCount(), 0u);
    EXPECT_EQ(user(7), nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "owners"}));

    see({30, 31});
    directory.requestOwners({31, 30});
    EXPECT_EQ(sent(), std::vector<std::string>{ownersLine({30, 31})}) << "no request is in flight any more";
}

}  // namespace
}  // namespace services
