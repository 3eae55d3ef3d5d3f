// Parts the friends manager tests share: stand-ins for the service behind
// the pending table, the service's hand-over of a result, what a manager
// over the recording sender stands on, and the four managers wired as the
// service wires them, for tests that read them without a connection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/testing/FriendsRecordMakers.h"
#include "services/friends/testing/RecordingFriendsSender.h"
#include "settings/Settings.h"

namespace services::testing {

// Stands for the service where a test does not look at what reaches it.
class IgnoringServiceHandler final : public PendingRequestHandler {
public:
    bool onResult(PendingRequest&, std::int32_t) override { return true; }
};

// Stands for the service and notes "kind:code" for every result that no
// own handler took.
class NotingServiceHandler final : public PendingRequestHandler {
public:
    bool onResult(PendingRequest& request, std::int32_t code) override {
        seen.push_back(std::to_string(request.kind()) + ":" + std::to_string(code));
        return true;
    }
    std::vector<std::string> seen;
};

// The server's result for a request, as the service hands it on.
inline void resolvePending(PendingRequestTable& pending, std::uint32_t requestId, std::int32_t code) {
    PendingRequestRef request = pending.take(requestId, PendingRequestTable::kAnyKind);
    ASSERT_TRUE(request) << "request " << requestId << " was not pending";
    pending.resolve(*request, code);
}

// Settings over a store in a device root of their own, a service that
// notes the results, a pending table on a clock that moves only when a test
// moves `now`, and the recording sender.  The test thread is the
// application thread: `application` delivers the managers' events.
struct RecordingSenderSetUp {
    explicit RecordingSenderSetUp(std::uint32_t start) : now(start) {}

    // The lines sent since the last call.
    std::vector<std::string> sent() {
        std::vector<std::string> lines = sender.lines();
        sender.clear();
        return lines;
    }

    os::testing::FakeApplication application;
    os::testing::TempDeviceRoot root;
    os::SettingsRegistry registry;
    settings::Settings settings{registry};
    std::uint32_t now;
    NotingServiceHandler service;
    PendingRequestTable pending{&service, [this] { return os::DateTime::fromUnixTime(now); }};
    RecordingFriendsSender sender{pending};
};

// The friends list, devices around, own account and user directory over
// the real sender with no connection (what they send stays queued), on
// settings made anew, with a pending table whose clock stands still.  The
// test thread is the application thread: `application` delivers the
// managers' events.
struct UnconnectedFriendsManagers {
    explicit UnconnectedFriendsManagers(std::uint32_t start) : now(start) {}

    // The user 1001, "Me", logged in on this device, which the login names
    // "this", with a phone as the other own device.
    void logInOwn(std::uint64_t thisDevice, std::uint64_t phone) {
        friends.setOwnDeviceId(thisDevice);
        own.setOwnUser(userReplacingDevices(1001, u"Me",
                                            {namedDevice(thisDevice, u"this"), namedDevice(phone, u"phone")}),
                       thisDevice, u"this");
    }

    struct FreshSettingsScope {
        FreshSettingsScope() { app::testing::freshSettings(); }
        ~FreshSettingsScope() { app::testing::dropSettings(); }
    };

    const std::uint32_t now;
    os::testing::FakeApplication application;
    FreshSettingsScope settled;
    IgnoringServiceHandler service;
    PendingRequestTable pending{&service, [this] { return os::DateTime::fromUnixTime(now); }};
    FriendsPacketSender sender{nullptr};
    FriendsListManager friends{sender, pending, settings::Settings::instance(), nullptr, [] {}};
    DevicesAroundDirectory around{sender, pending, friends, nullptr, [] {}};
    OwnAccountManager own{sender, pending, nullptr, [] {}};
    UserDirectory directory{sender, pending, friends, around, own};
};

}  // namespace services::testing
