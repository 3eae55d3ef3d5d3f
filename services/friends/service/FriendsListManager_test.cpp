// The friends list manager over the real sender (no connection: the test
// takes the packets off as the talk thread would) and a real pending table
// on a UTC clock that moves only when told.  The test thread is the
// application thread: it delivers the events and the redraws.
#include "services/friends/service/FriendsListManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "services/friends/testing/FriendsRecordMakers.h"
#include "settings/Settings.h"

namespace services {
namespace {

namespace t = services::testing;

// Upper bound for a wait that should end early: a passing run returns as soon as the handler is
// ready, and only a stuck one spends the whole time.
constexpr auto kPatience = std::chrono::seconds(10);
// The test clock starts here. Positions are stamped relative to it, and entryOf subtracts it so
// that a deadline reads as the request's timeout.
constexpr std::uint32_t kNow = 1700000000;
// The low and high halves of these ids differ, so a lookup with the halves swapped cannot hit a
// device by accident.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kPhone = 0x0000000700000009ull;
constexpr std::uint64_t kCar = 0x0000000800000003ull;
constexpr std::uint64_t kWatch = 0x0000000900000004ull;
constexpr std::int32_t kAnna = 501;
constexpr std::int32_t kBob = 502;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// A cursor takes a device id as two halves: kPhone gives low 9, since the cast drops the upper 32
// bits, and high 7.
std::uint32_t low(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
std::uint32_t high(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

// Collects the listener calls in the order they are delivered. Events are posted, not called
// directly, so lines stays empty until events() delivers them.
class Journal final : public FriendsListListener {
public:
    void onChanged() override { lines.push_back("changed"); }
    void onPositionsChanged() override { lines.push_back("positions"); }
    std::vector<std::string> lines;
};

// Gives every URL one key and remembers the URLs, as the avatar store does.
class Avatars final : public AvatarUrlRegistry {
public:
    // The fixed key is enough to show that what the registry returned ends up as the friend's
    // avatarKey.
    std::uint32_t registerAvatarUrl(const os::String& url) override {
        urls.push_back(utf8(url));
        return 0xA5A5;
    }
    std::vector<std::string> urls;
};

// A request entry with direction 1. Status 1 stands for an accepted request; the count test passes
// 0 for one that is still waiting.
FriendshipRequest accepted(std::int32_t userId, std::int32_t status = 1) {
    FriendshipRequest request;
    request.direction = 1;
    request.status = status;
    request.userId = userId;
    return request;
}

// Runs the manager against a real sender and pending table. A test calls the packet handlers or
// operations directly, then looks at the outcome on three sides: drain() for what was sent,
// events() for what listeners heard, and a cursor or the text helpers for the stored state.
class FriendsListTest : public ::testing::Test {
protected:
    FriendsListTest() {
        // Must be in place before the first request is sent: the pending entries reach the table
        // through the sender, and entryOf looks for them there.
        sender.setPendingSink(&pending);
        manager.addListener(&journal);
    }
    // The journal is declared after the manager and so is destroyed first; without this the
    // manager would still hold a pointer to it while it is torn down itself.
    ~FriendsListTest() override { manager.removeListener(&journal); }

    // Each test calls this itself instead of the constructor, because the manager ignores packets
    // until it knows its own device id and one test checks just that.
    void login() { manager.setOwnDeviceId(kOwnDevice); }

    // Takes every queued packet off as the talk thread does: under the
    // sender's lock.
    std::vector<t::FriendsRequest> drain() {
        std::vector<t::FriendsRequest> out;
        for (;;) {
            // A fresh stream for every packet, so the bytes decoded below belong to that packet
            // alone.
            os::CBufferOutputStream stream(64);
            std::uint8_t version = 0;
            std::uint8_t type = 0;
            // Only the taking of the packet needs the lock; decoding works on the local stream
            // after the unlock.
            sender.lock();
            const bool got = sender.writeNext(stream, version, type);
            sender.unlock();
            // The queue is empty. The result keeps the order in which packets were taken, which
            // tests rely on when they index sent[0] and sent[1].
            if (!got) return out;
            out.push_back(t::decodeFriendsRequest(type, version,
                                                  std::string(stream.bytes().begin(), stream.bytes().end())));
        }
    }
    std::vector<std::string> events() {
        // Delivery runs the queued listener calls and redraws on this thread, so a test has to
        // call events() before it compares the redraws counter.
        application.deliver();
        std::vector<std::string> lines;
        // The swap empties the journal, so each call returns only what was delivered since the
        // previous one. Tests also call events() just to discard the events of their setup.
        lines.swap(journal.lines);
        return lines;
    }
    // "kind/seconds" of the pending entry of a request, which leaves the
    // table; with "own" when it has a handler of its own.
    std::string entryOf(std::uint32_t requestId) {
        // Taking the entry removes it, so asking twice for the same request id gives "none" the
        // second time.
        PendingRequestRef entry = pending.take(requestId, PendingRequestTable::kAnyKind);
        if (!entry) return "none";
        // The clock stands at kNow, so the difference is the timeout itself: a privacy request of
        // kind 9 with 15 seconds reads "9/15". A handler would add " own" and fail the comparison.
        return std::to_string(entry->kind()) + "/" + std::to_string(entry->deadline().toUnixTime() - kNow) +
               (entry->handler() != nullptr ? " own" : "");
    }
    // "id:device,device" per friend with its listed devices, in user order.
    std::vector<std::string> friends() {
        std::vector<std::string> lines;
        // The cursor holds the manager's lock until this helper returns. Tests release their own
        // cursor before they call the manager or these helpers again.
        std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
        while (FriendUser* next = cursor->nextFriend()) {
            std::string line = std::to_string(next->id()) + ":";
            for (const Device* owned : next->devices()) line += utf8(owned->displayName()) + ",";
            lines.push_back(line);
        }
        // The walk goes through a hash map, so the order of friends is not fixed; sorting makes it
        // comparable. The devices inside a line are not sorted and show the order of the friend's
        // own list.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::uint64_t> listedDevices() {
        std::vector<std::uint64_t> ids;
        std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
        while (Device* next = cursor->nextDevice()) ids.push_back(next->id());
        // Sorted for the same reason as the friends: the devices come out of a hash map.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The order of the members matters. The manager keeps references to the sender, settings and
    // avatars, and its redraw callback uses the counter, so they are declared before it and
    // destroyed after it.
    os::testing::FakeApplication application;
    os::SettingsRegistry registry;
    settings::Settings settings{registry};
    std::uint32_t now = kNow;
    t::IgnoringServiceHandler service;
    // The table asks for the time through this callback, which reads now at each call, so time
    // passes only if a test changes that member.
    PendingRequestTable pending{&service, [this] { return os::DateTime::fromUnixTime(now); }};
    // Without a connection the packets just stay queued in the sender until drain() takes them.
    FriendsPacketSender sender{nullptr};
    Avatars avatars;
    int redraws = 0;
    // Passing a redraw callback replaces the default, which would mark the application's map
    // window dirty.
    FriendsListManager manager{sender, pending, settings, &avatars, [this] { ++redraws; }};
    Journal journal;
};

TEST_F(FriendsListTest, PacketsBeforeTheLoginChangeNothingSendNothingAndTellNobody) {
    // The undefined privacy matters here: once logged in, such a record can trigger a privacy
    // request, so the empty drain() below shows that the record was not processed at all.
    manager.onFriends(true,
                      {t::withPrivacy(t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"")}),
                                      kLocationUndefined)},
                      {});
    manager.onPresence({}, {kPhone}, {}, {kAnna});
    manager.onFriendPositions({t::positionReport(kPhone, {10, 11}, kNow)});
    manager.onFriendshipRequests({accepted(kAnna)}, {}, {});
    EXPECT_TRUE(friends().empty());
    EXPECT_TRUE(listedDevices().empty());
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(manager.newFriendsCount(), 0);

    // The same list after the login is taken.
    login();
    // The friend appears from this packet alone; nothing of the refused one was kept for later.
    manager.onFriends(true, {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"phone")})}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone,"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"changed"}));
    EXPECT_EQ(redraws, 1);
}

TEST_F(FriendsListTest, AFriendListGivesFriendsTheirListedDevicesAndTheirAvatars) {
    login();
    // The last argument of namedDevice is the listed value. The car has 0 and stays hidden, while
    // the watch below has 2 and is shown: anything but 0 counts as listed here.
    UserRecord anna =
        t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"phone"), t::namedDevice(kCar, u"car", 0)});
    // This profile change carries the avatar URL. The manager hands it to the registry, and the
    // key it gets back is checked further down.
    anna.profile.push_back(ProfileChange{3, ProfileValue{u"http://avatars.test/a?id=501", 0, -1}, 1});
    // With an alias in the record, the display name becomes "Annie" although the nickname is
    // "anna".
    anna.hasAlias = 1;
    anna.alias = u"Annie";
    manager.onFriends(true, {anna, t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"watch", 2)})}, {});

    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone,", "502:watch,"}));
    EXPECT_EQ(listedDevices(), (std::vector<std::uint64_t>{kPhone, kWatch}));
    EXPECT_EQ(avatars.urls, (std::vector<std::string>{"http://avatars.test/a?id=501"}));
    // Created only after the helpers above have finished, as each of them needs the lock for a
    // cursor of its own.
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    FriendUser* found = cursor->findFriend(kAnna);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(utf8(found->displayName()), "Annie");
    EXPECT_EQ(found->avatarKey(), 0xA5A5u);
    // The record brought no privacy, so the friend keeps the undefined value.
    EXPECT_EQ(found->privacy(), kLocationUndefined);
    EXPECT_EQ(cursor->findFriend(999), nullptr);
    Device* phone = cursor->findDevice(low(kPhone), high(kPhone));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->owner(), found);
    EXPECT_EQ(cursor->findDevice(low(kCar), high(kCar)), nullptr) << "a device listed 0 is not found";
    // The halves swapped, low 7 and high 9, name a different device, which nobody has.
    EXPECT_EQ(cursor->findDevice(high(kPhone), low(kPhone)), nullptr);
}

// A device listed 0 stays known: it takes presence and positions, and a
// later record that lists it shows it again with an empty position.
TEST_F(FriendsListTest, ADeviceListedZeroTakesPresenceAndComesBackWithAnEmptyPosition) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna",
                                     {t::namedDevice(kPhone, u"phone"), t::namedDevice(kCar, u"car", 0)})},
                      {});
    manager.onPresence({}, {kCar}, {}, {kAnna});
    // The car's report is 5 seconds newer than the phone's, so an implementation that let unlisted
    // devices compete would name the car as her newest device.
    manager.onFriendPositions(
        {t::positionReport(kCar, {40, 41}, kNow), t::positionReport(kPhone, {10, 11}, kNow - 5)});
    // One event for each packet, however many devices it touches: the list, the presence, then the
    // positions.
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "positions"}));
    EXPECT_EQ(redraws, 3);
    {
        std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
        FriendUser* anna = cursor->findFriend(kAnna);
        EXPECT_EQ(anna->online(), 1);
        EXPECT_EQ(anna->newestDevice(), kPhone) << "the unlisted car is not in her list";
        EXPECT_EQ(cursor->findDevice(low(kPhone), high(kPhone))->position().point, (os::Point{10, 11}));
    }

    UserRecord relist = t::userRecord(kAnna, u"anna", {t::namedDevice(kCar, u"car")});
    // Leaves the profile out of the record, so that it carries only the device part.
    relist.hasProfile = 0;
    // Not a complete list, so the phone, which the record does not mention, stays and the car is
    // appended after it.
    manager.onFriends(false, {relist}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone,car,"}));
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    Device* car = cursor->findDevice(low(kCar), high(kCar));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->online(), 1) << "the presence it took while unlisted";
    // The position (40, 41) taken while unlisted is cleared when the car is listed again, whereas
    // the online state checked above is kept.
    EXPECT_EQ(car->position().kind, kNoPosition);
    EXPECT_FALSE(car->position().time.isValid());

    // Listed 0 again: out of her list and out of the cursor's walk.
    cursor.reset();
    relist.devices = {t::namedDevice(kCar, u"", 0)};
    manager.onFriends(false, {relist}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone,"}));
    EXPECT_EQ(listedDevices(), (std::vector<std::uint64_t>{kPhone}));
}

TEST_F(FriendsListTest, PresenceSetsOnlineStatesAndUnknownIdsStillPostAChange) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"")}),
                       t::userRecord(kBob, u"Bob", {t::namedDevice(kCar, u"")})},
                      {});
    events();
    // The arguments are devices offline, devices online, users offline and users online. The next
    // call takes only Bob and his car offline again, so Anna and her phone must keep their state.
    manager.onPresence({}, {kPhone, kCar}, {}, {kAnna, kBob});
    manager.onPresence({kCar}, {}, {kBob}, {});
    // None of these ids is known. The packet stores nothing, as the missing friend 900 shows, but
    // it still posts its event.
    manager.onPresence({0x77}, {0x78}, {900}, {901});
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "changed"}));
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    EXPECT_EQ(cursor->findFriend(kAnna)->online(), 1);
    EXPECT_EQ(cursor->findFriend(kBob)->online(), 0);
    EXPECT_EQ(cursor->findDevice(low(kPhone), high(kPhone))->online(), 1);
    EXPECT_EQ(cursor->findDevice(low(kCar), high(kCar))->online(), 0);
    EXPECT_EQ(cursor->findFriend(900), nullptr);
}

TEST_F(FriendsListTest, PositionsUpdateTheDeviceAndItsOwnersNewestDevice) {
    login();
    manager.onFriends(
        true, {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u""), t::namedDevice(kCar, u"")})}, {});
    // The car's time, kNow - 30, is later than the phone's kNow - 60, so the car becomes Anna's
    // newest device. The third report is the latest of all but belongs to an unknown device and
    // has no effect.
    manager.onFriendPositions({t::positionReport(kPhone, {10, 11}, kNow - 60),
                               t::positionReport(kCar, {20, 21}, kNow - 30),
                               t::positionReport(0x99, {1, 2}, kNow)});
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    const Device* car = cursor->findDevice(low(kCar), high(kCar));
    EXPECT_EQ(car->position().point, (os::Point{20, 21}));
    EXPECT_EQ(car->position().time.toUnixTime(), kNow - 30);
    EXPECT_EQ(car->position().kind, kPlainPosition);
    EXPECT_EQ(car->position().hasSpeed, 0);
    EXPECT_EQ(cursor->findFriend(kAnna)->newestDevice(), kCar);
}

// newFriendsCount: friends whose privacy is still undefined and who
// accepted the user's request.
TEST_F(FriendsListTest, AnAcceptedRequestCountsANewFriendUntilItsPrivacyIsSet) {
    // With any defined value here, Anna would be granted that privacy as soon as her record
    // arrives and could not be counted as new below.
    settings.FriendsNewFriendsPrivacy.set(kLocationUndefined);
    login();
    manager.onFriends(true,
                      {t::withPrivacy(t::userRecord(kAnna, u"anna"), kLocationUndefined),
                       t::withPrivacy(t::userRecord(kBob, u"Bob"), kLocationExact)},
                      {});
    EXPECT_TRUE(drain().empty()) << "the setting 2 grants nothing";
    // Three entries that must not count: Anna's request is not accepted yet, Bob has accepted but
    // already has a privacy, and 777 is not a friend.
    manager.onFriendshipRequests({accepted(kAnna, 0)}, {accepted(kBob), accepted(777)}, {});
    EXPECT_EQ(manager.newFriendsCount(), 0) << "a waiting request and a friend with privacy 1";
    // Discards the friend list's event, so the check after the next packet sees only what the
    // requests post.
    events();

    // Now both conditions hold for Anna, undefined privacy and an accepted request, and the count
    // becomes 1.
    manager.onFriendshipRequests({}, {accepted(kAnna)}, {});
    EXPECT_EQ(manager.newFriendsCount(), 1);
    EXPECT_TRUE(events().empty()) << "requests post nothing here";

    // The user id 777 is unknown: its pair is sent with the others but changes no friend here.
    manager.setPrivacy({PrivacyEntry{kAnna, 1}, PrivacyEntry{777, 3}});
    EXPECT_EQ(manager.newFriendsCount(), 0);
    // The temporary cursor lives until the end of this statement, so the lock is free again for
    // the next line.
    EXPECT_EQ(manager.createCursor()->findFriend(kAnna)->privacy(), kLocationExact);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(redraws, 1) << "only the friend list redrew the map";
    const std::vector<t::FriendsRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 4);
    const auto& entries = std::get<t::PrivacyRequest>(sent[0].body).entries;
    ASSERT_EQ(entries.size(), 2u);
    // The own device id in the entry is the one given at login.
    EXPECT_EQ(entries[0].ownDeviceId, kOwnDevice);
    EXPECT_EQ(entries[0].id, static_cast<std::uint32_t>(kAnna));
    EXPECT_EQ(entries[0].privacy, 1);
    EXPECT_EQ(entries[1].id, 777u);
    EXPECT_EQ(entries[1].privacy, 3);
    EXPECT_EQ(entryOf(*sent[0].requestId), "9/15");

    // A new list with a new undefined privacy counts again only when the
    // friend is flagged; removing the friend takes the count with it.
    manager.onFriends(false, {t::withPrivacy(t::userRecord(kAnna, u"anna"), kLocationUndefined)}, {});
    // The record puts the privacy back to undefined, while the flag from the earlier acceptance is
    // still set on the friend, so Anna counts again without a new request.
    EXPECT_EQ(manager.newFriendsCount(), 1);
    manager.removeFriend(kAnna);
    EXPECT_EQ(manager.newFriendsCount(), 0);
}

// A friend whose privacy the server still holds undefined gets the
// privacy the user grants new friends, unless that is undefined too.
TEST_F(FriendsListTest, NewFriendsGetThePrivacyOfTheSettingUnlessItIsUndefined) {
    struct Case {
        std::int32_t setting;
        bool hasPrivacy;
        std::int32_t privacy;
        std::int32_t sent;  // -1: nothing sent
    };
    // The first three rows show the setting being sent, 0 included. The others send nothing: the
    // setting itself is undefined, the friend already has a privacy, or the record has no privacy
    // part at all.
    const Case cases[] = {
        {1, true, kLocationUndefined, 1},  {3, true, kLocationUndefined, 3}, {0, true, kLocationUndefined, 0},
        {2, true, kLocationUndefined, -1}, {1, true, kLocationRough, -1},    {1, false, 0, -1},
    };
    login();
    std::int32_t id = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.privacy));
        settings.FriendsNewFriendsPrivacy.set(c.setting);
        // A new id for every case, 601 to 606, so no friend brings a privacy along from an earlier
        // row.
        UserRecord record = t::userRecord(++id, u"new");
        if (c.hasPrivacy) record = t::withPrivacy(record, c.privacy);
        manager.onFriends(false, {record}, {});
        const std::vector<t::FriendsRequest> sent = drain();
        // The marker is negative because 0 is a privacy that is really sent in the third row.
        if (c.sent < 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 4);
        const auto& entries = std::get<t::PrivacyRequest>(sent[0].body).entries;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].id, static_cast<std::uint32_t>(id));
        EXPECT_EQ(entries[0].privacy, c.sent);
        EXPECT_EQ(entryOf(*sent[0].requestId), "9/15");
        // The grant is stored on the friend at once, without waiting for the server's answer.
        EXPECT_EQ(manager.createCursor()->findFriend(static_cast<std::uint32_t>(id))->privacy(), c.sent);
    }
}

TEST_F(FriendsListTest, ReplacedAndRemovedDeviceListsDropThoseDevices) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna",
                                     {t::namedDevice(kPhone, u"phone"), t::namedDevice(kCar, u"car")}),
                       t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"watch")})},
                      {});

    // Removed: only the phone goes; an unknown id changes nothing.
    UserRecord removal = t::userRecord(kAnna, u"anna");
    // The record lists no devices, so its device part has to be switched on by hand for the
    // removals to be read.
    removal.hasDevices = 1;
    removal.removedDevices = {kPhone, 0x1234};
    manager.onFriends(false, {removal}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:car,", "502:watch,"}));

    // Replaced: the car goes, the phone comes back with a fresh state.
    manager.onPresence({}, {kCar}, {}, {});
    UserRecord replacement = t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"phone2")});
    // Makes the record's devices the friend's whole list: the car, which it does not name, is
    // dropped. Bob's watch is untouched, since the replacement covers only the friend of this
    // record.
    replacement.replaceDevices = 1;
    manager.onFriends(false, {replacement}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone2,", "502:watch,"}));
    EXPECT_EQ(listedDevices(), (std::vector<std::uint64_t>{kPhone, kWatch}));

    // Without its device part a record leaves the devices alone.
    manager.onFriends(false, {t::userRecord(kAnna, u"anna2")}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:phone2,", "502:watch,"}));
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    EXPECT_EQ(utf8(cursor->findFriend(kAnna)->displayName()), "anna2");
}

TEST_F(FriendsListTest, ACompleteListReplacesTheFriendsAndRemovedIdsDropFriends) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"")}),
                       t::userRecord(kBob, u"Bob", {t::namedDevice(kCar, u"")})},
                      {});
    // Bob goes together with his car; 999 is no friend and is skipped.
    manager.onFriends(false, {}, {kBob, 999});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:,"}));
    // A complete list drops whoever it does not name: Anna and her phone go, and Bob returns with
    // the watch only.
    manager.onFriends(true, {t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"")})}, {});
    EXPECT_EQ(listedDevices(), (std::vector<std::uint64_t>{kWatch}));
    EXPECT_EQ(friends(), (std::vector<std::string>{"502:,"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed", "changed"}));
}

TEST_F(FriendsListTest, RenamesSendTheirRequestsAndChangeTheNamesAtOnce) {
    login();
    manager.onFriends(true, {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"phone")})}, {});
    events();
    // Read after events() has delivered the redraw of the friend list, so the later comparison
    // counts the renames alone.
    const int before = redraws;

    manager.renameFriend(kAnna, u"Sister");
    manager.renameDevice(low(kPhone), high(kPhone), u"Her phone");
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(redraws, before + 2);
    {
        std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
        EXPECT_EQ(utf8(cursor->findFriend(kAnna)->displayName()), "Sister");
        EXPECT_EQ(utf8(cursor->findDevice(low(kPhone), high(kPhone))->displayName()), "Her phone");
    }
    std::vector<t::FriendsRequest> sent = drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, 39);
    EXPECT_EQ(std::get<t::RenameFriendRequest>(sent[0].body).userId, static_cast<std::uint32_t>(kAnna));
    EXPECT_EQ(std::get<t::RenameFriendRequest>(sent[0].body).name, "Sister");
    // A rename waits 180 seconds for its answer, unlike the 15 of the privacy and removal
    // requests.
    EXPECT_EQ(entryOf(*sent[0].requestId), "11/180");
    EXPECT_EQ(sent[1].type, 40);
    EXPECT_EQ(std::get<t::RenameDeviceRequest>(sent[1].body).deviceId, kPhone);
    EXPECT_EQ(std::get<t::RenameDeviceRequest>(sent[1].body).name, "Her phone");
    EXPECT_EQ(entryOf(*sent[1].requestId), "12/180");

    // The empty alias shows the nickname; unknown ids are sent and skipped.
    manager.renameFriend(kAnna, u"");
    manager.renameFriend(999, u"nobody");
    manager.renameDevice(1, 2, u"nothing");
    // All three requests go out, though two of them name ids that the list does not know.
    EXPECT_EQ(drain().size(), 3u);
    EXPECT_EQ(utf8(manager.createCursor()->findFriend(kAnna)->displayName()), "anna");
}

// However a friend goes, every device it owned goes with it, the one it
// had stopped listing too: packets for those devices afterwards must find
// nothing (under ASan a device left pointing at its freed owner shows).
TEST_F(FriendsListTest, AFriendGoneTakesEveryDeviceItOwned) {
    enum class How { RemoveFriend, RemovedId, CompleteList, Reset };
    const How ways[] = {How::RemoveFriend, How::RemovedId, How::CompleteList, How::Reset};
    login();
    // Every way runs on the same manager. The complete list at the top of each round replaces
    // whatever the previous round left behind.
    for (How how : ways) {
        SCOPED_TRACE(static_cast<int>(how));
        manager.onFriends(true,
                          {t::userRecord(kAnna, u"anna",
                                         {t::namedDevice(kPhone, u""), t::namedDevice(kCar, u"")}),
                           t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"")})},
                          {});
        // Listed 0, the car leaves Anna's device list but stays in the devices map with her as its
        // owner. Dropping only her listed devices would miss it.
        UserRecord unlist = t::userRecord(kAnna, u"anna", {t::namedDevice(kCar, u"", 0)});
        manager.onFriends(false, {unlist}, {});
        // Empties the queue, so the removal case can expect exactly one packet.
        drain();
        switch (how) {
        case How::RemoveFriend: {
            manager.removeFriend(kAnna);
            const std::vector<t::FriendsRequest> sent = drain();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].type, 36);
            EXPECT_EQ(std::get<t::IdRequest>(sent[0].body).id, static_cast<std::uint32_t>(kAnna));
            EXPECT_EQ(entryOf(*sent[0].requestId), "10/15");
            break;
        }
        case How::RemovedId:
            manager.onFriends(false, {}, {kAnna});
            break;
        case How::CompleteList:
            manager.onFriends(true, {t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"")})}, {});
            break;
        case How::Reset:
            manager.reset();
            // The reset dropped Bob too, so he is listed again to meet the same expectations as in
            // the other rounds. The list is accepted without another login: the reset keeps the
            // own device id.
            manager.onFriends(false, {t::userRecord(kBob, u"Bob", {t::namedDevice(kWatch, u"")})}, {});
            break;
        }
        // Both packets name the devices that went with Anna; they must neither bring one back nor
        // reach a freed one.
        manager.onFriendPositions(
            {t::positionReport(kCar, {5, 6}, kNow), t::positionReport(kPhone, {6, 7}, kNow)});
        manager.onPresence({}, {kCar, kPhone}, {}, {kAnna});
        EXPECT_EQ(friends(), (std::vector<std::string>{"502:,"}));
        EXPECT_EQ(listedDevices(), (std::vector<std::uint64_t>{kWatch}));

        // Listing the car again makes a new device of a new owner.
        manager.onFriends(false, {t::userRecord(kAnna, u"anna", {t::namedDevice(kCar, u"car")})}, {});
        std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
        Device* car = cursor->findDevice(low(kCar), high(kCar));
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->owner(), cursor->findFriend(kAnna));
        // The online state and position sent above arrived while the car was unknown, so the new
        // device starts without them.
        EXPECT_EQ(car->online(), 0);
        EXPECT_EQ(car->position().kind, kNoPosition);
        // Frees the lock, as the next round begins with a packet.
        cursor.reset();
        drain();
    }
    EXPECT_EQ(drain().size(), 0u);
}

// A device the server moves to another friend is no longer the first
// friend's: it leaves her list, and her removal does not take it away.
TEST_F(FriendsListTest, ADeviceListedUnderAnotherFriendChangesOwner) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"phone")}),
                       t::userRecord(kBob, u"Bob")},
                      {});
    manager.onFriends(false, {t::userRecord(kBob, u"Bob", {t::namedDevice(kPhone, u"phone")})}, {});
    EXPECT_EQ(friends(), (std::vector<std::string>{"501:", "502:phone,"}));
    // Her removal drops every device she owns, so the phone survives only if its owner was really
    // changed to Bob.
    manager.removeFriend(kAnna);
    manager.onFriendPositions({t::positionReport(kPhone, {7, 8}, kNow)});
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    Device* phone = cursor->findDevice(low(kPhone), high(kPhone));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->owner(), cursor->findFriend(kBob));
    EXPECT_EQ(phone->position().point.x, 7);
}

TEST_F(FriendsListTest, TheCursorIsTheFriendsSourceOfAUserLookup) {
    login();
    manager.onFriends(true,
                      {t::userRecord(kAnna, u"anna",
                                     {t::namedDevice(kPhone, u""), t::namedDevice(kCar, u"", 0)})},
                      {});
    // The lookup takes over the cursor and with it the manager's lock for as long as the lookup
    // lives. The other two sources are absent, so every answer comes from the friends.
    UserLookup lookup(manager.createCursor(), nullptr, nullptr);
    // Starts at a value that a lookup without a result would leave visible.
    std::int32_t source = -1;
    Device* phone = lookup.findDevice(low(kPhone), high(kPhone), &source);
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(source, UserLookup::kFriendsSource);
    EXPECT_EQ(lookup.findUser(kAnna, &source), phone->owner());
    EXPECT_EQ(lookup.findDevice(low(kCar), high(kCar)), nullptr);
    // The walk yields the phone and then ends: the car, listed 0, is skipped here as it is in
    // findDevice.
    EXPECT_EQ(lookup.nextDevice(), phone);
    EXPECT_EQ(lookup.nextDevice(), nullptr);
}

// A cursor keeps the list still: a packet handler on the talk thread waits
// until it goes, and finishes then.
TEST_F(FriendsListTest, ACursorHoldsBackThePacketsUntilItGoes) {
    login();
    manager.onFriends(true, {t::userRecord(kAnna, u"anna", {t::namedDevice(kPhone, u"")})}, {});
    std::unique_ptr<FriendsListCursor> cursor = manager.createCursor();
    // Signals that the thread is running, so the short wait below measures the blocked handler and
    // not the start of the thread.
    std::promise<void> started;
    // The async policy forces a separate thread; a deferred call would not run until somebody
    // asked for its result.
    std::future<void> handler = std::async(std::launch::async, [&] {
        started.set_value();
        manager.onFriendPositions({t::positionReport(kPhone, {99, 100}, kNow)});
        manager.onFriends(false, {}, {kAnna});
    });
    started.get_future().wait();
    // The handler cannot finish while the cursor lives, so running into the timeout is the
    // expected result.
    EXPECT_EQ(handler.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(cursor->findDevice(low(kPhone), high(kPhone))->position().point.x, 0);
    // Must come before anything that waits for the handler to end. Leaving the test earlier would
    // hang: the future is destroyed before the cursor, and its destructor waits for a thread that
    // needs the cursor's lock.
    cursor.reset();
    ASSERT_EQ(handler.wait_for(kPatience), std::future_status::ready) << "deadlock";
    EXPECT_TRUE(friends().empty());
    // The first "changed" is from the setup list, which was not collected before; the other two
    // are from the packets on the other thread, in the order it handled them.
    EXPECT_EQ(events(), (std::vector<std::string>{"changed", "positions", "changed"}));
}

}  // namespace
}  // namespace services
