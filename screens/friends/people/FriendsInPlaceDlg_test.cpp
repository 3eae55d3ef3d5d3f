// "Friends in place" over the program's friends managers, fed as the
// server would feed them: one row per user in the own, friends and other
// people groups with their headers, and the owners of unknown devices
// asked ten at a time.
#include "screens/friends/people/FriendsInPlaceDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendRecords.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"

namespace screens {
namespace {

namespace t = services::testing;

constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kAnna = 501;
constexpr std::int32_t kBoris = 502;
constexpr std::int32_t kOlga = 601;
// Anna's two devices share neither half of their ids, so only their common owner can bring them
// into one row.
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000800000003ull;
constexpr std::uint64_t kBorisPhone = 0x0000000900000004ull;
constexpr std::uint64_t kOlgaDevice = 0x0000002000000001ull;
// The first of twenty devices around whose owners nobody has told yet.
constexpr std::uint64_t kFirstStranger = 0x0000003000000000ull;
constexpr std::int32_t kSeen = 1600000000;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Every report gets the same point, so the devices differ only in id and time.
services::PositionReport seenAt(std::uint64_t id, std::int32_t time = kSeen) {
    services::PositionReport report;
    report.deviceId = id;
    report.point = os::Point{100000, 200000};
    report.time = time;
    return report;
}

// Stands in for the user details: it notes each visit and returns at once with a fixed result, so
// activating a row opens no further dialog. The first test expects that result to close the dialog
// with kCloseToMap.
class InfoRecordingUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        // The quotes make an empty caption visible, as in "info '' 502".
        visits.push_back("info '" + utf8(caption) + "' " + std::to_string(userId));
        return {1, -2};
    }
    std::vector<std::string> visits;
};

class FriendsInPlaceTest : public testing::FriendsScreensFixture {
protected:
    // Feeds the managers step by step: the own user, the friends, their positions, then 21 devices
    // around without owners. Olga's device alone gets its owner at the end, which leaves twenty
    // strangers for the batch test.
    FriendsInPlaceTest() {
        service_->ownAccount()->setOwnUser(
            testing::userRecord(kOwnUser, u"Me", {testing::listedDevice(kOwnDevice, u"this phone")}),
            kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        // Boris is given before Anna, so a list that shows Anna first got that order from sorting.
        service_->friendsList()->onFriends(
            true,
            {testing::userRecord(kBoris, u"Boris", {testing::listedDevice(kBorisPhone, u"phone")}),
             testing::userRecord(kAnna, u"Anna",
                                 {testing::listedDevice(kAnnaPhone, u"phone"),
                                  testing::listedDevice(kAnnaCar, u"car")})},
            {});
        // Anna seen last: offline friends are ordered by the newest position.
        service_->friendsList()->onFriendPositions(
            {seenAt(kBorisPhone), seenAt(kAnnaPhone, kSeen + 60), seenAt(kAnnaCar, kSeen + 60)});
        std::vector<services::PositionReport> around = {seenAt(kOlgaDevice)};
        for (std::uint64_t i = 0; i < 20; ++i) around.push_back(seenAt(kFirstStranger + i));
        service_->devicesAround()->onOtherPositions(around, {});
        pump();
        // Olga's device is known with its owner.
        sent();
        // Goes through a real request so that the answer can carry its request id.
        service_->devicesAround()->requestOwners({kOlgaDevice});
        answerOwners(ownersRequest(),
                     {testing::userRecord(kOlga, u"Olga", {testing::listedDevice(kOlgaDevice, u"")})});
    }

    // The owners request the screen sent last; empty ids when none went.
    std::pair<std::uint32_t, std::vector<std::uint64_t>> ownersRequest() {
        std::pair<std::uint32_t, std::vector<std::uint64_t>> out{0, {}};
        // Reading the sent requests also uses them up, so a second call sees only what was sent
        // since the first. If several owners requests went out, the last one wins.
        for (const t::FriendsRequest& request : sent()) {
            if (const auto* owners = std::get_if<t::GetDeviceOwnersRequest>(&request.body))
                out = {request.requestId.value_or(0), owners->deviceIds};
        }
        return out;
    }
    void answerOwners(const std::pair<std::uint32_t, std::vector<std::uint64_t>>& request,
                      const std::vector<services::UserRecord>& owners) {
        service_->devicesAround()->onUserDevices(static_cast<std::int32_t>(request.first), owners);
        pump();
    }

    static std::vector<std::string> titles(const FriendsAroundAdapter& adapter) {
        std::vector<std::string> out;
        for (const PlaceUserRow& row : adapter.rows()) out.push_back(utf8(row.title));
        return out;
    }
    // Gives one entry per row, empty where no header stands, so positions line up with titles().
    // The adapter is not const here because count() is not.
    static std::vector<std::string> headers(FriendsAroundAdapter& adapter) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < adapter.count(); ++i) out.push_back(utf8(adapter.headerOf(i)));
        return out;
    }

    InfoRecordingUi friends_{*service_, nullptr};
};

TEST_F(FriendsInPlaceTest, OwnRowFirstThenFriendsThenOtherPeopleWithHeadersOnlyBetweenGroups) {
    // Where a case expects several rows, its devices are listed in a different order, so input
    // order alone would not pass.
    const struct {
        const char* what;
        std::vector<std::uint64_t> devices;
        std::vector<std::string> titles;
        std::vector<std::string> headers;
    } cases[] = {
        {"only friends", {kBorisPhone, kAnnaPhone}, {"Anna", "Boris"}, {"", ""}},
        {"own and a friend", {kBorisPhone, kOwnDevice}, {"My devices", "Boris"}, {"", "Your friends"}},
        {"friends and others",
         {kOlgaDevice, kAnnaPhone, kBorisPhone},
         {"Anna", "Boris", "Olga"},
         {"Your friends", "", "Other people"}},
        {"own and others", {kOlgaDevice, kOwnDevice}, {"My devices", "Olga"}, {"", "Other people"}},
        {"own, friends and others",
         {kOlgaDevice, kBorisPhone, kOwnDevice},
         {"My devices", "Boris", "Olga"},
         {"", "Your friends", "Other people"}},
        {"only other people", {kOlgaDevice}, {"Olga"}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own dialog, whose constructor already fills the rows; no event has
        // to arrive first.
        FriendsInPlaceDlg dialog(friends_, c.devices);
        EXPECT_EQ(titles(dialog.adapter()), c.titles);
        EXPECT_EQ(headers(dialog.adapter()), c.headers);
    }

    FriendsInPlaceDlg dialog(friends_, {kOwnDevice, kBorisPhone});
    EXPECT_EQ(utf8(dialog.caption()), "Friends in place");
    EXPECT_EQ(utf8(dialog.adapter().row(0)->subtitle()), "One device: this phone");
    EXPECT_TRUE(dialog.adapter().row(0)->own);

    // Row 1 is Boris, user 502, as the own row takes index 0 although both were passed to the same
    // list.
    dialog.activateRow(1);
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"info '' 502"});
    EXPECT_TRUE(dialog.closed) << "the details went back to the map";
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
}

TEST_F(FriendsInPlaceTest, TwoDevicesOfOneFriendMakeOneRowNamingBoth) {
    // The second id belongs to no known device, and it separates Anna's two, so merging has to
    // work for devices that are not neighbours.
    FriendsInPlaceDlg dialog(friends_, {kAnnaPhone, 0x0000000C00000007ull, kAnnaCar, kBorisPhone});
    ASSERT_EQ(titles(dialog.adapter()), (std::vector<std::string>{"Anna", "Boris"}))
        << "a device nobody knows is left out";
    const PlaceUserRow& anna = *dialog.adapter().row(0);
    EXPECT_EQ(anna.deviceCount, 2);
    // Both positions are known, yet with two devices the names replace the time and place.
    EXPECT_EQ(utf8(anna.subtitle()), "2 devices: phone, car");
    const std::string boris = utf8(dialog.adapter().row(1)->subtitle());
    // The time text depends on when the test runs, so only the place and the separator are
    // checked; the next line makes sure that some text stands before them.
    EXPECT_NE(boris.find(": Harbour Street"), std::string::npos) << boris;
    EXPECT_NE(boris, ": Harbour Street") << "with the time it was seen";
    // The unknown id is not merely without an owner: it must not be queued for an owners request
    // either.
    EXPECT_TRUE(dialog.adapter().unknownDevices().empty());

    // With no rows at all the list falls back to the text set by the adapter's constructor.
    FriendsInPlaceDlg nobody(friends_, {0x0000000C00000007ull});
    EXPECT_EQ(nobody.adapter().count(), 0);
    EXPECT_EQ(utf8(nobody.adapter().emptyText()), "No friends around.");
}

TEST_F(FriendsInPlaceTest, TwentyUnknownOwnersAreAskedTenAtATimeEachAfterTheLastAnswer) {
    std::vector<std::uint64_t> strangers;
    for (std::uint64_t i = 0; i < 20; ++i) strangers.push_back(kFirstStranger + i);
    // Discards the requests left from the fixture, so that ownersRequest() below sees only those
    // of this dialog.
    sent();
    FriendsInPlaceDlg dialog(friends_, strangers);
    FriendsAroundAdapter& adapter = dialog.adapter();
    // The strangers are known devices without owners, so all twenty wait in the unknown list and
    // none makes a row.
    EXPECT_EQ(adapter.count(), 0);
    EXPECT_EQ(adapter.unknownDevices().size(), 20u);

    // The empty list is at its end at once.
    adapter.endIteration();
    const auto first = ownersRequest();
    EXPECT_EQ(first.second, std::vector<std::uint64_t>(strangers.begin(), strangers.begin() + 10));
    EXPECT_TRUE(adapter.ownersRequested());
    // The list is still empty and at its end; only the flag of the request that is out holds back
    // a second one.
    adapter.endIteration();
    EXPECT_TRUE(ownersRequest().second.empty()) << "nothing more before the answer";

    std::vector<services::UserRecord> owners;
    // Makes users 700 to 709, named "person a" to "person j", each owning one of the first ten
    // devices.
    for (std::int32_t i = 0; i < 10; ++i) {
        const std::u16string name = u"person " + std::u16string(1, static_cast<char16_t>(u'a' + i));
        owners.push_back(
            testing::userRecord(700 + i, name.c_str(),
                                {testing::listedDevice(strangers[static_cast<std::size_t>(i)], u"")}));
    }
    // The answer clears the flag and refills: ten devices now have owners and become rows, the
    // other ten stay unknown.
    answerOwners(first, owners);
    EXPECT_FALSE(adapter.ownersRequested());
    EXPECT_EQ(adapter.count(), 10);
    EXPECT_EQ(adapter.unknownDevices().size(), 10u);

    // Shown from the top, ten rows still follow: nothing is asked.
    adapter.setCurrent(0);
    adapter.endIteration();
    EXPECT_TRUE(ownersRequest().second.empty());
    // Near the end the next ten are.
    adapter.setCurrent(9);
    adapter.endIteration();
    // The refill dropped the answered devices from the unknown list, so taking ten from its front
    // yields the second half.
    EXPECT_EQ(ownersRequest().second, std::vector<std::uint64_t>(strangers.begin() + 10, strangers.end()));
    EXPECT_EQ(adapter.currentIndex(), -1) << "the current row is cleared as usual";
}

}  // namespace
}  // namespace screens
