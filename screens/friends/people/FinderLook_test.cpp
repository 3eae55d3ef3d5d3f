// The users found for a login, a friend's devices and the people under one
// map marker, drawn with the default skin at 800 x 480 and saved for
// looking (friends_find_users.png, friends_devices.png,
// friends_in_place.png, friends_user_info_load.png): the rows with their
// pictures, titles and second lines, the group headers of the friends in
// place, and the profile loading screen after a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "screens/friends/people/DevicesDlg.h"
#include "screens/friends/people/FindUsersDlg.h"
#include "screens/friends/people/FriendsInPlaceDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000700000003ull;
constexpr std::uint64_t kBorisPhone = 0x0000000900000004ull;
// A fixed moment, so the positions' times do not depend on when the test runs.
constexpr std::int32_t kSeen = 1600000000;

// Each value is stored together with its own "has" flag, so the flags have to be set along with
// the values for the record to count as filled.
services::UserRecord lookUser(std::int32_t id, const char16_t* nickname,
                              std::vector<std::pair<std::uint64_t, const char16_t*>> devices) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    for (const auto& [deviceId, name] : devices) {
        services::DeviceRecord device;
        device.id = deviceId;
        device.hasListed = 1;
        device.listed = 1;
        device.hasServerName = 1;
        device.serverName = name;
        record.devices.push_back(device);
    }
    // A user without devices gets 0 here, so an empty list is not passed off as a list that was
    // sent.
    record.hasDevices = record.devices.empty() ? 0 : 1;
    return record;
}

// Every device gets the same point, as befits people who share one map marker; only the times
// differ.
services::PositionReport lookPosition(std::uint64_t id, std::int32_t time) {
    services::PositionReport report;
    report.deviceId = id;
    report.point = os::Point{100000, 200000};
    report.time = time;
    return report;
}

// Gives the drawing tests one small world: the user with a phone, Anna with a phone and a car, and
// Boris with a phone.
class FinderLook : public testing::FriendsScreensLook {
protected:
    void SetUp() override {
        // Comes first, because rig_ is used right after it.
        FriendsScreensLook::SetUp();
        services::FriendsService& service = rig_->service();
        service.ownAccount()->setOwnUser(lookUser(10, u"Me", {{kOwnDevice, u"this phone"}}), kOwnDevice,
                                         u"this phone");
        services::FriendsListManager& list = *service.friendsList();
        list.setOwnDeviceId(kOwnDevice);
        list.onFriends(true,
                       {lookUser(501, u"Anna", {{kAnnaPhone, u"phone"}, {kAnnaCar, u"car"}}),
                        lookUser(502, u"Boris", {{kBorisPhone, u"phone"}})},
                       {});
        // Presence and positions refer to devices by id, so they are fed after the friends who own
        // these devices.
        list.onPresence({}, {kAnnaPhone}, {}, {501});
        // The car's position is 3600 seconds older than the phones', so the rows do not all show
        // the same age.
        list.onFriendPositions({lookPosition(kAnnaPhone, kSeen), lookPosition(kAnnaCar, kSeen - 3600),
                                lookPosition(kBorisPhone, kSeen)});
    }

    // Lays the dialog out, draws it and checks that its list drew most of
    // its area.
    void drawList(FriendsDlg& dialog, ui::ListView& view, const std::string& name) {
        // Lays the widgets out; before that the list has no bounds to measure.
        dialog.setScreenSize(kLookWidth, kLookHeight);
        const std::unique_ptr<graphics::Painter> picture = draw(dialog, name);
        const graphics::Rect rows = view.bounds();
        // An ASSERT leaves only this helper, not the test that called it, so the other dialogs are
        // still drawn.
        ASSERT_GT(rows.width(), 0) << "the list is laid out";
        // More than half of the list must differ from the blank colour: for a list of 800 x 400
        // that is more than 160000 pixels.
        EXPECT_GT(pixelsOtherThan(*picture, rows, kLookBlank), rows.width() * rows.height() / 2);
    }
};

// Searches depth first and returns the first list below root, or null. It serves the dialogs whose
// list is reached here through their content widget.
ui::ListView* listOf(ui::Widget& root) {
    if (auto* view = dynamic_cast<ui::ListView*>(&root)) return view;
    for (std::uint32_t i = 0; i < root.childCount(); ++i)
        if (ui::ListView* view = listOf(*root.childAt(i))) return view;
    return nullptr;
}

TEST_F(FinderLook, FoundUsersDevicesAndFriendsInPlaceShowTheirRows) {
    FindUsersDlg found(*friends_, u"an", true);
    // Fills the rows directly, without waiting for the search the constructor sent. The three
    // users are a friend, the user and a stranger, so each row has a different relation.
    found.adapter().setUsers({{501, u"Anna", u""}, {10, u"Me", u""}, {777, u"anton", u""}});
    ASSERT_EQ(found.adapter().count(), 3);
    ui::ListView* foundList = listOf(*found.contentWidget());
    ASSERT_NE(foundList, nullptr);
    drawList(found, *foundList, "friends_find_users");

    DevicesDlg devices(*friends_, 501, u"Anna", false);
    // Anna's phone and car.
    ASSERT_EQ(devices.adapter().count(), 2);
    ui::ListView* deviceList = listOf(*devices.contentWidget());
    ASSERT_NE(deviceList, nullptr);
    drawList(devices, *deviceList, "friends_devices");

    FriendsInPlaceDlg place(*friends_, {kBorisPhone, kOwnDevice, kAnnaPhone, kAnnaCar});
    // Four devices but three rows: Anna's phone and car belong to one person.
    ASSERT_EQ(place.adapter().count(), 3);
    ASSERT_TRUE(place.adapter().headersEnabled());
    drawList(place, *place.list(), "friends_in_place");
    // The first friend carries the header band above its row.
    FriendsAroundAdapter& adapter = place.adapter();
    ASSERT_EQ(os::toUtf8String(adapter.headerOf(1)), "Your friends");
    const std::int32_t width = place.list()->bounds().width();
    // measureRow() measures the current row, so the row is chosen before each call.
    adapter.setCurrent(1);
    const std::int32_t withHeader = adapter.measureRow(width, 0);
    // The next friend belongs to the same group and has no band, which makes it the plain row to
    // compare with.
    adapter.setCurrent(2);
    const std::int32_t plain = adapter.measureRow(width, 0);
    // Closes the iteration begun with setCurrent() once both heights are taken.
    adapter.endIteration();
    EXPECT_GT(withHeader, plain);
}

// The screen is laid out twice, while waiting and after the failure, because the failure swaps
// both the text and the picture.
TEST_F(FinderLook, TheLoadingScreenShowsItsFailureBesideItsPicture) {
    UserInfoLoadDlg loading(*friends_, u"anton", 777, true);
    loading.setScreenSize(kLookWidth, kLookHeight);
    const graphics::Rect waiting = loading.message()->bounds();
    ASSERT_GT(waiting.width(), 0) << "the message is laid out";
    // No answer in time.
    rig_->service().onRequestResult(loading.requestId(), 255);
    // The failure reaches the dialog only when the loop runs; without this it would still be
    // waiting.
    app::testing::pumpAll(app_.host().pump());
    ASSERT_FALSE(loading.isWaiting());
    loading.setScreenSize(kLookWidth, kLookHeight);
    const std::unique_ptr<graphics::Painter> picture = draw(loading, "friends_user_info_load");
    const graphics::Rect shown = loading.message()->bounds();
    // Any drawn pixel will do, as a line of text and a small picture leave most of the message
    // blank.
    EXPECT_GT(pixelsOtherThan(*picture, shown, kLookBlank), 0);
}

}  // namespace
}  // namespace screens
