// Friends on the map over the real friends list, devices around, own
// account and user directory (no connection: the packets are handed to the
// managers as the talk thread would).  The test thread is the application
// thread: it delivers the managers' events, which refresh the copies.
#include "services/friends/service/FriendsOnMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/friends/service/UserDirectory.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsRecordMakers.h"

namespace services {
namespace {

namespace t = services::testing;

constexpr auto kPatience = std::chrono::seconds(20);
constexpr std::uint32_t kNow = 1700000000;
constexpr std::uint64_t kThisDevice = 0x0000000100000002ull;
constexpr std::uint64_t kPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaZeta = 0x0000000300000004ull;
constexpr std::uint64_t kAnnaAlpha = 0x0000000300000005ull;
constexpr std::uint64_t kAnnaHidden = 0x0000000300000006ull;
constexpr std::uint64_t kBobPhone = 0x0000000500000006ull;
constexpr std::uint64_t kAaronCar = 0x0000000600000001ull;
constexpr std::uint64_t kStranger = 0x0000009900000001ull;
constexpr std::uint64_t kPasserby = 0x0000009900000002ull;

class FriendsOnMapTest : public ::testing::Test, protected t::UnconnectedFriendsManagers {
protected:
    FriendsOnMapTest() : UnconnectedFriendsManagers(kNow) {}

    void logIn() { logInOwn(kThisDevice, kPhone); }
    void makeMap() { onMap = std::make_unique<FriendsOnMap>(friends, around, own, directory); }
    std::vector<std::uint64_t> deviceKeys() {
        std::vector<std::uint64_t> ids;
        onMap->getDeviceKeys(ids);
        return ids;
    }

    std::unique_ptr<FriendsOnMap> onMap;
};

TEST_F(FriendsOnMapTest, PositionsAreCopiedFromTheThreeSourcesFriendsFirst) {
    logIn();
    // The car is seen around before the friend list names it anna's.
    around.onOtherPositions({t::positionReport(kStranger, {10, -10}, kNow),
                             t::positionReport(kAnnaZeta, {30, -30}, kNow)},
                            {});
    friends.onFriends(true,
                      {t::userReplacingDevices(11, u"anna",
                                               {t::namedDevice(kAnnaZeta, u"Zeta"),
                                                t::namedDevice(kAnnaAlpha, u"alpha")})},
                      {});
    friends.onFriendPositions({t::positionReport(kAnnaZeta, {20, -20}, kNow - 90)});

    // Built before any event: the friends' and the around positions are
    // there, the own ones wait for their source's change.
    makeMap();
    own.onOwnDevicePositions({t::positionReport(kPhone, {40, -40}, kNow)});
    os::Point point;
    ASSERT_TRUE(onMap->getPoint(kAnnaZeta, point));
    EXPECT_EQ(point, (os::Point{20, -20})) << "the friends' position answers first";
    os::DateTime time;
    ASSERT_TRUE(onMap->getTime(kAnnaZeta, time));
    EXPECT_EQ(time.toUnixTime(), kNow - 90);
    ASSERT_TRUE(onMap->getPoint(kStranger, point));
    EXPECT_EQ(point, (os::Point{10, -10}));
    EXPECT_FALSE(onMap->getPoint(kAnnaAlpha, point)) << "a device without a position";
    EXPECT_FALSE(onMap->getTime(kAnnaAlpha, time));
    EXPECT_FALSE(onMap->getPoint(kPhone, point)) << "own positions wait for a change";
    EXPECT_TRUE(deviceKeys().size() == 2u) << "no shown devices yet, both devices around";

    application.deliver();
    ASSERT_TRUE(onMap->getPoint(kPhone, point));
    EXPECT_EQ(point, (os::Point{40, -40}));
    const MapPositionEntry* entry = onMap->findEntry(kPhone);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id(), kPhone);
    ASSERT_TRUE(onMap->getPoint(kAnnaZeta, point));
    EXPECT_EQ(point, (os::Point{20, -20}));

    // Later positions replace the copies; a device that lost its position
    // around is gone from them.
    friends.onFriendPositions(
        {t::positionReport(kAnnaZeta, {50, -50}, kNow), t::positionReport(kAnnaAlpha, {60, -60}, kNow)});
    around.onOtherPositions({}, {kStranger});
    application.deliver();
    ASSERT_TRUE(onMap->getPoint(kAnnaZeta, point));
    EXPECT_EQ(point, (os::Point{50, -50}));
    ASSERT_TRUE(onMap->getPoint(kAnnaAlpha, point));
    EXPECT_EQ(point, (os::Point{60, -60}));
    EXPECT_FALSE(onMap->getPoint(kStranger, point));
    EXPECT_EQ(onMap->findEntry(kThisDevice), nullptr);
}

// Online devices first, then by owner and by device name without regard to
// case; this device is never among them, the user's other devices are, and
// the devices around follow in the keys.
TEST_F(FriendsOnMapTest, TheShownDevicesAreInDisplayOrder) {
    makeMap();
    logIn();
    own.onOwnDeviceStates({}, {kThisDevice, kPhone});
    friends.onFriends(true,
                      {t::userReplacingDevices(11, u"anna",
                                               {t::namedDevice(kAnnaZeta, u"Zeta"),
                                                t::namedDevice(kAnnaAlpha, u"alpha"),
                                                t::namedDevice(kAnnaHidden, u"hidden", 0)}),
                       t::userReplacingDevices(12, u"Bob", {t::namedDevice(kBobPhone, u"b1")}),
                       t::userReplacingDevices(13, u"Aaron", {t::namedDevice(kAaronCar, u"a1")})},
                      {});
    friends.onPresence({}, {kAnnaZeta, kAnnaAlpha, kAnnaHidden, kBobPhone}, {}, {11, 12, 13});
    around.onOtherPositions({t::positionReport(kStranger, {10, -10}, kNow),
                             t::positionReport(kPasserby, {11, -11}, kNow)},
                            {});
    application.deliver();

    const std::vector<std::uint64_t> keys = deviceKeys();
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_EQ(std::vector<std::uint64_t>(keys.begin(), keys.begin() + 5),
              (std::vector<std::uint64_t>{kAnnaAlpha, kAnnaZeta, kBobPhone, kPhone, kAaronCar}));
    EXPECT_EQ((std::vector<std::uint64_t>(keys.begin() + 5, keys.end())),
              (std::vector<std::uint64_t>{kStranger, kPasserby}))
        << "the devices around follow in map order";

    // Bob goes offline and sorts after every online device.
    friends.onPresence({kBobPhone}, {}, {}, {});
    application.deliver();
    const std::vector<std::uint64_t> later = deviceKeys();
    ASSERT_EQ(later.size(), 7u);
    EXPECT_EQ(std::vector<std::uint64_t>(later.begin(), later.begin() + 5),
              (std::vector<std::uint64_t>{kAnnaAlpha, kAnnaZeta, kPhone, kAaronCar, kBobPhone}));
}

TEST_F(FriendsOnMapTest, TheKeysOfAnEmptyMapReplaceTheCallersVector) {
    makeMap();
    std::vector<std::uint64_t> ids{1, 2, 3};
    onMap->getDeviceKeys(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(ids.capacity(), 0u) << "the old storage is freed";
    EXPECT_EQ(onMap->findEntry(kPhone), nullptr);
}

// The talk thread adds and drops a friend's devices while the application
// thread rebuilds the shown devices: the order is made from copies, so no
// device that went between the passes and the sort is read, and the locks
// are taken in their order, so nothing waits forever.
TEST_F(FriendsOnMapTest, RebuildsWhileTheFriendsListChangesReadNoDeviceThatWent) {
    makeMap();
    logIn();
    constexpr std::uint32_t kRounds = 300;
    std::future<void> talk = std::async(std::launch::async, [&] {
        for (std::uint32_t round = 0; round < kRounds; ++round) {
            const auto userId = static_cast<std::int32_t>(20 + round % 4);
            std::vector<DeviceRecord> devices;
            std::vector<std::uint64_t> ids;
            for (std::uint32_t i = 0; i < 8; ++i) {
                ids.push_back((std::uint64_t(userId) << 32) | i);
                devices.push_back(t::namedDevice(ids.back(), u"car"));
            }
            friends.onFriends(true, {t::userReplacingDevices(userId, u"anna", devices)}, {});
            friends.onPresence({}, ids, {}, {userId});
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (talk.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        if (!application.deliverOne()) std::this_thread::yield();
    }
    ASSERT_EQ(talk.wait_for(kPatience), std::future_status::ready) << "the talk thread is stuck";
    talk.get();
    application.deliver();
    // The last round's friend with its eight devices, and the own phone.
    const std::vector<std::uint64_t> keys = deviceKeys();
    ASSERT_EQ(keys.size(), 9u);
    const std::uint64_t lastFriend = 20 + (kRounds - 1) % 4;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(keys[i] >> 32, lastFriend) << i;
    EXPECT_EQ(keys[8], kPhone) << "offline, after the online cars";
}

}  // namespace
}  // namespace services
