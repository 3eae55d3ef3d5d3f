// The friends managers' locks on real threads: the own account, the devices
// around and the friends list, and the user directory's lookups over all
// three.  One thread stands for the talk connection's and handles packets,
// another for the application thread and takes lookups and delivers the
// events; every wait is bounded, and a deadlock ends the run with a message
// in place of a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsRecordMakers.h"
#include "services/friends/testing/RecordingFriendsSender.h"
#include "settings/Settings.h"

namespace services {
namespace {

namespace t = services::testing;

constexpr auto kPatience = std::chrono::seconds(20);
constexpr std::uint32_t kNow = 1700000000;
constexpr std::uint64_t kThisDevice = 0x0000000200000001ull;

// A thread that does not finish in time is stuck on a lock for good: say
// so and stop, since nothing can join it.
template <class T>
T finished(std::future<T>& work, const char* what) {
    if (work.wait_for(kPatience) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish: deadlock\n", what);
        std::fflush(stderr);
        std::abort();
    }
    return work.get();
}

// Holds up the registration of one avatar URL, which the friends list does
// while it builds a friend under its lock, until the test lets it go.
class GateRegistry final : public AvatarUrlRegistry {
public:
    std::uint32_t registerAvatarUrl(const os::String& url) override {
        if (url == kGatedUrl) {
            entered.set_value();
            if (release.wait_for(kPatience) != std::future_status::ready) std::abort();
        }
        return avatarKeyOfUrl(url);
    }
    static constexpr const char16_t* kGatedUrl = u"http://avatars.test/gate";
    std::promise<void> entered;
    std::shared_future<void> release;
};

// Everyone is "someone": only the avatar URL and the devices matter here.
UserRecord person(std::int32_t id, const char16_t* avatarUrl, const std::vector<std::uint64_t>& devices) {
    return t::withAvatarUrl(t::userRecord(id, u"someone", t::listedDevices(devices)), avatarUrl);
}

struct ThreeManagers {
    ThreeManagers() {
        own.setOwnUser(person(1001, u"", {kThisDevice}), kThisDevice, u"here");
        friends.setOwnDeviceId(kThisDevice);
    }

    os::testing::FakeApplication application;
    os::testing::TempDeviceRoot root;
    os::SettingsRegistry registry;
    settings::Settings settings{registry};
    t::IgnoringServiceHandler service;
    PendingRequestTable pending{&service, [] { return os::DateTime::fromUnixTime(kNow); }};
    testing::RecordingFriendsSender sender{pending};
    GateRegistry avatars;
    OwnAccountManager own{sender, pending, &avatars, [] {}};
    FriendsListManager friends{sender, pending, settings, &avatars, [] {}};
    DevicesAroundDirectory around{sender, pending, friends, &avatars, [] {}};
    UserDirectory directory{sender, pending, friends, around, own};
};

// A lookup asked for while the talk thread is inside a friend list waits
// for the friends list's lock, holding the two locks before it, and then
// sees the whole list.
TEST(FriendsLocks, ALookupTakenWhileAFriendListIsHandledWaitsAndThenSeesAllOfIt) {
    ThreeManagers managers;
    std::promise<void> letGo;
    managers.avatars.release = letGo.get_future().share();
    std::future<void> entered = managers.avatars.entered.get_future();

    std::future<void> talk = std::async(std::launch::async, [&] {
        managers.friends.onFriends(true, {person(9, GateRegistry::kGatedUrl, {90, 91})}, {});
    });
    ASSERT_EQ(entered.wait_for(kPatience), std::future_status::ready);

    std::future<std::string> lookup = std::async(std::launch::async, [&] {
        std::shared_ptr<UserLookup> view = managers.directory.createLookup();
        std::int32_t source = -1;
        std::string seen;
        while (Device* device = view->nextDevice(&source))
            seen += std::to_string(device->id()) + "@" + std::to_string(source) + " ";
        return seen;
    });
    EXPECT_EQ(lookup.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The own account's lock is the lookup's now (or about to be): the
    // talk thread is not asked for it, so nothing waits on the gate.
    letGo.set_value();
    finished(talk, "the friend list");
    EXPECT_EQ(finished(lookup, "the lookup"), "90@0 91@0 " + std::to_string(kThisDevice) + "@2 ");
}

// Packets of every manager on the talk thread against lookups, owner
// queries and event deliveries on the application thread, over and over:
// whatever the interleaving, both threads finish.
TEST(FriendsLocks, PacketsAndLookupsOnTwoThreadsNeverDeadlock) {
    ThreeManagers managers;
    std::mutex idsLock;
    std::deque<std::uint32_t> ownersIds;
    managers.sender.answered = [&](std::uint32_t id) {
        std::lock_guard<std::mutex> guard(idsLock);
        ownersIds.push_back(id);
    };
    constexpr int kRounds = 300;
    std::atomic<bool> talkDone{false};

    std::future<void> talk = std::async(std::launch::async, [&] {
        for (int round = 0; round < kRounds; ++round) {
            const std::uint64_t friendDevice = 1000 + static_cast<std::uint64_t>(round % 7);
            const std::uint64_t aroundDevice = 2000 + static_cast<std::uint64_t>(round % 11);
            managers.friends.onFriends(round % 5 == 0, {person(9 + round % 3, u"", {friendDevice})}, {});
            managers.friends.onFriendPositions({t::positionReport(friendDevice, {round, round}, kNow)});
            managers.around.onOtherPositions({t::positionReport(aroundDevice, {round, round}, kNow),
                                              t::positionReport(friendDevice, {round, round}, kNow)},
                                             {});
            managers.own.onOwnDevicePositions({t::positionReport(kThisDevice, {round, round}, kNow)});
            std::uint32_t id = 0;
            {
                std::lock_guard<std::mutex> guard(idsLock);
                if (!ownersIds.empty()) {
                    id = ownersIds.front();
                    ownersIds.pop_front();
                }
            }
            if (id != 0)
                managers.around.onUserDevices(static_cast<std::int32_t>(id),
                                              {person(100 + round % 4, u"", {aroundDevice, 3000})});
        }
        talkDone = true;
    });

    std::future<int> application = std::async(std::launch::async, [&] {
        managers.application.becomeApplicationThread();
        int walked = 0;
        while (!talkDone.load()) {
            {
                std::shared_ptr<UserLookup> view = managers.directory.createLookup();
                while (view->nextDevice() != nullptr) ++walked;
            }
            std::vector<std::uint64_t> ids;
            for (std::uint64_t id = 2000; id < 2011; ++id) ids.push_back(id);
            managers.around.requestOwners(ids);
            managers.application.deliver();
        }
        managers.application.deliver();
        return walked;
    });

    finished(talk, "the talk thread");
    EXPECT_GT(finished(application, "the application thread"), 0);
}

}  // namespace
}  // namespace services
