// The device lists over the program's friends managers, fed as the server
// would feed them: the own list with the device in hand, the order of
// online and offline devices, and what tapping a row opens.
#include "screens/friends/people/DevicesDlg.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "base/text/Encoding.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendRecords.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"

namespace screens {
namespace {

// The upper and lower halves of each id differ, so a lookup given the halves in the wrong order
// would not find the device.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kOwnTablet = 0x0000000100000003ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kFriend = 501;
constexpr std::uint64_t kNorth = 0x0000000700000001ull;
constexpr std::uint64_t kSouth = 0x0000000700000002ull;
constexpr std::uint64_t kYesterday = 0x0000000700000003ull;
constexpr std::uint64_t kLastWeek = 0x0000000700000004ull;
constexpr std::uint64_t kNever = 0x0000000700000005ull;
constexpr std::int32_t kDay = 24 * 3600;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// All reports share the same y, so distances between them depend on x alone.
services::PositionReport reportAt(std::uint64_t id, std::int32_t x, std::int32_t time) {
    services::PositionReport report;
    report.deviceId = id;
    report.point = os::Point{x, 500000};
    report.time = time;
    return report;
}

// The own last known position, when a test gives one.
class KnownPosition final : public app::LastPositionAccess {
public:
    bool lastHeading(float&) override { return false; }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override {
        x = at.x;
        y = at.y;
    }
    // Tests change this before building a dialog; the zero point it starts with plays the part of
    // having no own position.
    os::Point at{0, 0};
};

class DevicesTest : public testing::FriendsScreensFixture {
protected:
    DevicesTest() {
        // The application keeps a bare pointer to a member of this fixture. The destructor clears
        // it because here_ is destroyed before the base fixture that holds app_.
        app_.lastPosition = &here_;
        // Taken once, so the reports keep exact distances in time from each other: 5 seconds, one
        // day and seven days back.
        now_ = static_cast<std::int32_t>(std::time(nullptr));
        service_->ownAccount()->setOwnUser(
            testing::userRecord(kOwnUser, u"Me",
                                {testing::listedDevice(kOwnDevice, u"this phone"),
                                 testing::listedDevice(kOwnTablet, u"tablet")}),
            kOwnDevice, u"this phone");
        service_->ownAccount()->onOwnDevicePositions({reportAt(kOwnTablet, 400000, now_ - 60)});
        // The friend's devices are handed over in exactly the reverse of the order expected
        // without an own position, so a list left unsorted cannot pass.
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        // "north" and "south" online and current, the others offline.
        service_->friendsList()->onFriends(true,
                                           {testing::userRecord(kFriend, u"Anna",
                                                                {testing::listedDevice(kNever, u"old"),
                                                                 testing::listedDevice(kLastWeek, u"boat"),
                                                                 testing::listedDevice(kYesterday, u"car"),
                                                                 testing::listedDevice(kSouth, u"south"),
                                                                 testing::listedDevice(kNorth, u"north")})},
                                           {});
        // The second list names devices that came online; the first, used later in the order test,
        // names those that went offline.
        service_->friendsList()->onPresence({}, {kNorth, kSouth}, {}, {kFriend});
        // kNever is left out on purpose: it is the device without a position, which must sort last
        // and open no card.
        service_->friendsList()->onFriendPositions(
            {reportAt(kNorth, 300000, now_ - 5), reportAt(kSouth, 100000, now_ - 5),
             reportAt(kYesterday, 100000, now_ - kDay), reportAt(kLastWeek, 100000, now_ - 7 * kDay)});
        pump();
    }
    ~DevicesTest() override { app_.lastPosition = nullptr; }

    static std::vector<std::string> names(const DevicesListAdapter& adapter) {
        std::vector<std::string> out;
        for (const DeviceRow& row : adapter.rows()) out.push_back(utf8(row.name));
        return out;
    }

    KnownPosition here_;
    std::int32_t now_ = 0;
    std::vector<std::string> cards_;
    // In place of a map, the callback writes down each card as id, caption and x. A tap on "car"
    // gives "30064771075 Anna 100000", the id being 7 * 2^32 + 3.
    FriendsUi friends_{*service_, nullptr,
                       [this](std::uint64_t id, const os::String& caption, const os::Point& at) {
                           cards_.push_back(std::to_string(id) + " " + utf8(caption) + " " +
                                            std::to_string(at.x));
                       }};
};

// From x 90000 south is 10000 away and north 210000; from 310000 the distances are swapped, and so
// are the two rows. The offline rows do not move: a day old, a week old, then the one without a
// position. At the zero point north leads although south would be nearer, which shows that zero is
// not treated as a place.
TEST_F(DevicesTest, OnlineDevicesComeFirstByDistanceFromHereThenTheNewestOfflineOnes) {
    const struct {
        const char* what;
        os::Point here;
        std::vector<std::string> order;
    } cases[] = {
        {"here near south", {90000, 500000}, {"south", "north", "car", "boat", "old"}},
        {"here near north", {310000, 500000}, {"north", "south", "car", "boat", "old"}},
        {"no own position", {0, 0}, {"north", "south", "car", "boat", "old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before the dialog is built, because the adapter fills and sorts its rows in
        // its constructor.
        here_.at = c.here;
        DevicesDlg dialog(friends_, kFriend, u"Anna", false);
        EXPECT_EQ(names(dialog.adapter()), c.order);
    }

    // here_ still holds the zero point from the last case, so row 2 is "car" and row 4 is "old".
    DevicesDlg dialog(friends_, kFriend, u"Anna", false);
    EXPECT_EQ(utf8(dialog.caption()), "Friend devices");
    const DeviceRow* car = dialog.adapter().row(2);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->online);
    EXPECT_NE(utf8(car->subtitle()).find("Yesterday"), std::string::npos) << utf8(car->subtitle());
    EXPECT_NE(utf8(car->subtitle()).find(": Harbour Street"), std::string::npos);
    EXPECT_EQ(utf8(dialog.adapter().row(4)->subtitle()), "") << "no position, no second line";

    // A tap shows a device with a position on the map, under the kept name.
    dialog.activateRow(2);
    // This row has no position, so the comparison below must still find the single card from the
    // tap before.
    dialog.activateRow(4);
    EXPECT_EQ(cards_, std::vector<std::string>{std::to_string(kYesterday) + " Anna 100000"});
    EXPECT_FALSE(dialog.closed);

    // The list follows the friends list.
    service_->friendsList()->onPresence({kSouth}, {}, {}, {});
    pump();
    EXPECT_EQ(names(dialog.adapter()), (std::vector<std::string>{"north", "south", "car", "boat", "old"}))
        << "south went offline with the newest position";
    // South's report is 5 seconds old, which puts it ahead of the other offline devices and leaves
    // the order as it was. The flag is therefore what proves that the rows were rebuilt.
    EXPECT_FALSE(dialog.adapter().row(1)->online);
}

// The tablet gets a position but is never reported online, so the phone leads the list only
// because the device in hand counts as online. The tablet's tap shows that the own list opens
// cards too, captioned with the name given to the dialog.
TEST_F(DevicesTest, TheOwnListMarksTheDeviceInHandAndATapOnItDoesNothing) {
    DevicesDlg dialog(friends_, kOwnUser, u"Me", true);
    EXPECT_EQ(utf8(dialog.caption()), "Your devices");
    ASSERT_EQ(dialog.adapter().count(), 2);
    const DeviceRow& phone = *dialog.adapter().row(0);
    EXPECT_EQ(utf8(phone.name), "this phone");
    EXPECT_TRUE(phone.current);
    EXPECT_TRUE(phone.online) << "the device in hand counts as online";
    EXPECT_EQ(utf8(phone.subtitle()), "Your current device.");
    EXPECT_FALSE(dialog.adapter().row(1)->current);

    // activateRow compares the row's id with the own device id, so no card may be recorded here.
    dialog.activateRow(0);
    EXPECT_TRUE(cards_.empty());
    dialog.activateRow(1);
    EXPECT_EQ(cards_, std::vector<std::string>{std::to_string(kOwnTablet) + " Me 400000"});

    dialog.pressRight();
    EXPECT_EQ(dialog.answer, 1);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseAccepted);
}

// The two users reach the empty list by different ways: 502 is known but has no devices, while 999
// was never given to the managers.
TEST_F(DevicesTest, AnUnknownUserOrOneWithoutDevicesGivesTheEmptyText) {
    service_->friendsList()->onFriends(false, {testing::userRecord(502, u"Boris", {})}, {});
    pump();
    for (const std::int32_t user : {502, 999}) {
        SCOPED_TRACE(user);
        DevicesDlg dialog(friends_, user, u"x", false);
        EXPECT_EQ(dialog.adapter().count(), 0);
        EXPECT_EQ(utf8(dialog.adapter().emptyText()), "The list of devices is empty.");
        // Back answers 0 where the right button answers 1, and callers tell the two apart by that.
        dialog.reject();
        EXPECT_EQ(dialog.answer, 0);
    }

    // Through the friends screens' entry point.
    app_.script = [](app::Window& window) { dynamic_cast<DevicesDlg&>(window).pressRight(); };
    // The script set above acts on the window the application is asked to run and presses its
    // right button, which supplies the answer checked below. Its cast to a reference throws if
    // that window is not a DevicesDlg.
    const FriendsClose closed = friends_.showOwnDevices();
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Your devices"});
    EXPECT_EQ(closed.answer, 1);
}

}  // namespace
}  // namespace screens
