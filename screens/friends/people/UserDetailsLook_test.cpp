// The user details of a friend, of the own user and of a stranger who sent a
// request, and the friendship requests screen, drawn with the default skin
// at 800 x 480 and saved for looking (friends_user_details.png,
// friends_user_details_own.png, friends_user_details_stranger.png,
// friends_requests.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/people/FriendshipRequestsDlg.h"
#include "screens/friends/people/UserDetailsDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;
// The three ids differ in both their high and low halves, so a mix-up of halves or devices cannot
// go unnoticed. SetUp() gives kOwnDevice to the own account and to the friends list alike; the two
// calls have to agree on it.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000800000003ull;

// Each value is set together with its has-flag, which marks it as present in the record.
services::DeviceRecord device(std::uint64_t id, const char16_t* name) {
    services::DeviceRecord record;
    record.id = id;
    record.hasListed = 1;
    record.listed = 1;
    record.hasServerName = 1;
    record.serverName = name;
    return record;
}

// Three of the profile entries carry text with a 0 beside it; entry 5 carries no text and has its
// 1 in the second place instead.
services::UserRecord user(std::int32_t id, const char16_t* nickname,
                          std::vector<services::DeviceRecord> devices) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1},
                      services::ProfileChange{2, services::ProfileValue{u"Riga", 0, -1}, 1},
                      services::ProfileChange{4, services::ProfileValue{u"me@example.org", 0, -1}, 1},
                      services::ProfileChange{5, services::ProfileValue{os::String(), 1, -1}, 1}};
    record.hasPrivacy = 1;
    record.privacy = services::kLocationRough;
    // The flag has to be taken before the move below, which leaves devices in an unspecified
    // state. An empty list gives 0, so the record then counts as having no devices at all.
    record.hasDevices = devices.empty() ? 0 : 1;
    record.devices = std::move(devices);
    return record;
}

// The text is the same for each request; the id, name, direction and status tell them apart.
services::FriendshipRequest request(std::int32_t userId, const char16_t* name, std::int32_t direction,
                                    std::int32_t status) {
    services::FriendshipRequest record;
    record.userId = userId;
    record.name = name;
    record.text = u"Hello, let us share our places";
    record.direction = direction;
    record.status = status;
    return record;
}

class UserDetailsLook : public testing::FriendsScreensLook {
protected:
    // The base SetUp() has to run first, because it creates rig_ and friends_. After it the
    // managers are fed directly on the test thread, so the dialogs find their data as soon as they
    // are built.
    void SetUp() override {
        FriendsScreensLook::SetUp();
        services::FriendsService& service = rig_->service();
        service.ownAccount()->setOwnUser(user(10, u"Me", {device(kOwnDevice, u"this phone")}), kOwnDevice,
                                         u"this phone");
        service.friendsList()->setOwnDeviceId(kOwnDevice);
        // Anna gets two devices, but the presence call below names only her phone, so the details
        // are drawn with one device reported and one not.
        service.friendsList()->onFriends(
            true, {user(501, u"Anna", {device(kAnnaPhone, u"phone"), device(kAnnaCar, u"car")})}, {});
        service.friendsList()->onPresence({}, {kAnnaPhone}, {}, {501});
        // Both directions are covered: 900 and 902 come with direction 0, 901 with direction 1,
        // all with status 0. The second test counts on exactly these three.
        service.requests()->onFriendshipRequests({},
                                                 {request(900, u"Stranger", 0, 0),
                                                  request(901, u"Boris", 1, 0), request(902, u"Carla", 0, 0)},
                                                 {});
    }

    // Lays the screen out at the look's size and draws it; the content
    // below the title must be drawn.
    std::unique_ptr<graphics::Painter> look(app::Window& dialog, const std::string& name) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        std::unique_ptr<graphics::Painter> picture = draw(dialog, name);
        const graphics::Rect body(0, kLookHeight / 4, kLookWidth, kLookHeight * 3 / 4);
        // draw() fills the picture with kLookBlank before painting, so a pixel of another colour
        // was painted by the dialog. More than half of the area must be covered, which a screen
        // with only a title would fail.
        EXPECT_GT(pixelsOtherThan(*picture, body, kLookBlank), body.width() * body.height() / 2) << name;
        return picture;
    }
};

TEST_F(UserDetailsLook, AFriendTheOwnUserAndAStranger) {
    {
        UserDetailsDlg dialog(*friends_, 501, true);
        look(dialog, "friends_user_details");
        // The bounds are read after look(), which gives the dialog its screen size; a button that
        // was not laid out would have no width.
        const graphics::Rect bounds = dialog.locationButton()->bounds();
        EXPECT_GT(bounds.width(), 0) << "the detail buttons are laid out";
        EXPECT_TRUE(dialog.acceptButton()->isHidden());
    }
    {
        // 10 is the id that SetUp() gave the own user, so this dialog must offer the edit button.
        UserDetailsDlg dialog(*friends_, 10, true);
        look(dialog, "friends_user_details_own");
        EXPECT_GT(dialog.editProfileButton()->bounds().width(), 0);
    }
    {
        // User 900 is known from the requests only, not from the friends list, so the dialog is
        // handed a profile with the nickname.
        services::UserProfile profile;
        profile.setText(services::kNicknameField, u"Stranger");
        UserDetailsDlg dialog(*friends_, 900, true, profile);
        look(dialog, "friends_user_details_stranger");
        EXPECT_GT(dialog.acceptButton()->bounds().width(), 0) << "the answer buttons are in the bar";
        EXPECT_GT(dialog.rejectButton()->bounds().width(), 0);
    }
}

TEST_F(UserDetailsLook, TheRequestsUnderTheirHeaders) {
    FriendshipRequestsDlg dialog(*friends_);
    look(dialog, "friends_requests");
    // One item for each request fed in SetUp(): 900, 901 and 902. The headers do not add to the
    // count.
    ASSERT_EQ(dialog.adapter().count(), 3);
    const graphics::Rect rows = dialog.list()->bounds();
    EXPECT_GT(rows.height(), 0);
}

}  // namespace
}  // namespace screens
