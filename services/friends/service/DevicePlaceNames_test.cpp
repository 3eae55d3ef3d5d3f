// The device place names over the real friends list, devices around, own
// account and user directory (no connection: the packets are handed to the
// managers as the talk thread would), and map names from a stand-in that
// records what it was asked.  The test thread is the application thread: it
// delivers the managers' events.
#include "services/friends/service/DevicePlaceNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/PlaceNamesSeam.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/friends/testing/FriendsRecordMakers.h"

namespace services {
namespace {

namespace t = services::testing;

constexpr std::uint32_t kNow = 1700000000;
constexpr std::uint64_t kThisDevice = 0x0000000100000002ull;
constexpr std::uint64_t kPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000300000004ull;
constexpr std::uint64_t kBobPhone = 0x0000000500000006ull;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

std::string pointText(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Answers the names it was given and notes every question.
class RecordingPlaces final : public PlaceNamesSeam {
public:
    os::String placeNameNear(const os::Point& point, float radiusMetres) override {
        const auto metres = static_cast<int>(radiusMetres);
        asked.push_back("near " + std::to_string(metres) + " at " + pointText(point));
        const auto found = near.find(metres);
        return found != near.end() ? os::String(found->second.c_str()) : os::String();
    }
    os::String objectNameAt(const os::Point& point) override {
        asked.push_back("object at " + pointText(point));
        return os::String(object.c_str());
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(asked);
        return out;
    }

    std::map<int, std::u16string> near;
    std::u16string object;
    std::vector<std::string> asked;
};

// A device of nobody's, at a point with a position of that kind.
class LoneDevice : public Device {
public:
    LoneDevice(std::uint64_t id, std::int32_t kind, const os::Point& at = os::Point{}) : Device(id) {
        moveTo(at, kind);
    }
    void moveTo(const os::Point& at, std::int32_t kind = kPlainPosition) {
        if (kind == kNoPosition)
            position().clear();
        else
            position().setPosition(at, kNow, kind == kFlaggedPosition, false, -1);
    }
};

class DevicePlaceNamesTest : public ::testing::Test, protected t::UnconnectedFriendsManagers {
protected:
    DevicePlaceNamesTest() : UnconnectedFriendsManagers(kNow) {}

    // Logs the own account and the friends list in: anna with her car, Bob
    // with his phone, and the user's phone beside this device.
    void logIn() {
        logInOwn(kThisDevice, kPhone);
        friends.onFriends(true,
                          {t::userReplacingDevices(11, u"anna", {t::namedDevice(kAnnaCar, u"car")}),
                           t::userReplacingDevices(12, u"Bob", {t::namedDevice(kBobPhone, u"phone")})},
                          {});
        friends.onFriendPositions(
            {t::positionReport(kAnnaCar, {1000, 0}, kNow), t::positionReport(kBobPhone, {2000, 0}, kNow)});
        own.onOwnDevicePositions({t::positionReport(kPhone, {3000, 0}, kNow)});
        application.deliver();
    }

    RecordingPlaces places;
    DevicePlaceNames names{friends, directory, places};
};

TEST_F(DevicePlaceNamesTest, TheTextFollowsThePositionKind) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::map<int, std::u16string> near;
        std::u16string object;
        std::string text;
        std::vector<std::string> asked;
    };
    const os::Point at{5400, -700};
    const Case cases[] = {
        {"no position", kNoPosition, {{100, u"Oldtown"}}, u"Main Street 4", "", {}},
        {"a place within 100 m",
         kPlainPosition,
         {{100, u"Oldtown"}, {500, u"Farfield"}},
         u"",
         "Oldtown",
         {"near 100 at 5400,-700"}},
        {"a place within 500 m only",
         kPlainPosition,
         {{500, u"Farfield"}},
         u"Main Street 4",
         "Farfield",
         {"near 100 at 5400,-700", "near 500 at 5400,-700"}},
        {"open country",
         kPlainPosition,
         {},
         u"Main Street 4",
         "Unknown place",
         {"near 100 at 5400,-700", "near 500 at 5400,-700"}},
        {"an object",
         kFlaggedPosition,
         {{100, u"Oldtown"}},
         u"Main Street 4",
         "Main Street 4",
         {"object at 5400,-700"}},
        {"no object", kFlaggedPosition, {{100, u"Oldtown"}}, u"", "Unknown place", {"object at 5400,-700"}},
    };
    std::uint64_t id = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        places.near = c.near;
        places.object = c.object;
        const LoneDevice device(++id, c.kind, at);
        EXPECT_EQ(utf8(names.placeName(device)), c.text);
        EXPECT_EQ(places.take(), c.asked);
        // The text is kept: asked again, the map is not.
        EXPECT_EQ(utf8(names.placeName(device)), c.text);
        EXPECT_TRUE(places.take().empty());
    }
    EXPECT_EQ(names.count(), std::size(cases));
    names.clear();
    EXPECT_EQ(names.count(), 0u);
}

// A device is named anew once it is 100 m from where it was named, measured
// from the point of the last naming.
TEST_F(DevicePlaceNamesTest, ADeviceIsNamedAnewOnceItMovedAHundredMetres) {
    std::int32_t hundred = 0;
    while (os::geo::distance({0, 0}, {hundred, 0}) < 100.0f) ++hundred;
    const std::int32_t ninetyNine = os::geo::metresToUnits(99.0f);
    ASSERT_LT(os::geo::distance({0, 0}, {ninetyNine, 0}), 99.5f);
    ASSERT_GE(os::geo::distance({0, 0}, {ninetyNine, 0}), 98.5f);

    places.near = {{100, u"First"}};
    LoneDevice device(kAnnaCar, kPlainPosition, {0, 0});
    const os::String& text = names.placeName(device);
    EXPECT_EQ(utf8(text), "First");
    places.take();

    places.near = {{100, u"Second"}};
    device.moveTo({ninetyNine, 0});
    EXPECT_EQ(utf8(names.placeName(device)), "First") << "99 m";
    device.moveTo({hundred - 1, 0});
    EXPECT_EQ(utf8(names.placeName(device)), "First") << "just short of 100 m";
    EXPECT_TRUE(places.take().empty());

    device.moveTo({hundred, 0});
    EXPECT_EQ(utf8(names.placeName(device)), "Second") << "100 m";
    EXPECT_EQ(places.take(), (std::vector<std::string>{"near 100 at " + std::to_string(hundred) + ",0"}));
    EXPECT_EQ(utf8(text), "Second") << "the reference follows its entry";

    // 99 m on from the new point (199 m from the first) keeps the new text.
    places.near = {{100, u"Third"}};
    device.moveTo({hundred + ninetyNine, 0});
    EXPECT_EQ(utf8(names.placeName(device)), "Second");
    EXPECT_TRUE(places.take().empty());
    // Losing the position keeps the text.
    device.moveTo({0, 0}, kNoPosition);
    EXPECT_EQ(utf8(names.placeName(device)), "Second");
    EXPECT_TRUE(places.take().empty());
}

TEST_F(DevicePlaceNamesTest, DevicesNoSourceKnowsAreForgottenWhenTheFriendsListChanges) {
    logIn();
    places.near = {{100, u"Oldtown"}};
    const LoneDevice stray(0x99, kPlainPosition, {4000, 0});
    {
        std::shared_ptr<UserLookup> lookup = directory.createLookup();
        for (std::uint64_t id : {kAnnaCar, kBobPhone, kPhone}) {
            const Device* device =
                lookup->findDevice(static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id >> 32));
            ASSERT_NE(device, nullptr) << std::hex << id;
            EXPECT_EQ(utf8(names.placeName(*device)), "Oldtown");
        }
    }
    EXPECT_EQ(utf8(names.placeName(stray)), "Oldtown");
    EXPECT_EQ(names.count(), 4u);
    places.take();

    // Bob leaves the list: his phone and the stray device go, anna's car
    // and the own phone stay.
    friends.onFriends(false, {}, {12});
    application.deliver();
    EXPECT_EQ(names.count(), 2u);

    // Asking for Bob's phone again makes a new entry, named afresh.
    places.near = {{100, u"Newtown"}};
    const LoneDevice bobPhone(kBobPhone, kPlainPosition, {2000, 0});
    EXPECT_EQ(utf8(names.placeName(bobPhone)), "Newtown");
    EXPECT_EQ(places.take(), (std::vector<std::string>{"near 100 at 2000,0"}));
    EXPECT_EQ(names.count(), 3u);
}

}  // namespace
}  // namespace services
