// The friends list screens and the entry points over the program's friends
// managers, fed as the server would feed them.  Modal runs follow the
// test's script; the screens that are not built yet are recorded by a
// FriendsUi that answers for them.
#include "screens/friends/people/FriendsUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/testing/FriendRecords.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListWidget.h"
#include "ui/menus/MenuDlg.h"

namespace screens {
namespace {

namespace t = services::testing;
using Mode = FriendsListDlg::Mode;

// The two 32-bit halves of each device id differ, so a lookup that swapped them would miss the
// device: kAnnaPhone is 7 in the high word and 9 in the low one.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kAnna = 501;
constexpr std::int32_t kBoris = 502;
constexpr std::int32_t kCarla = 503;
constexpr std::int32_t kDmitri = 504;
constexpr std::int32_t kEva = 505;
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;
constexpr std::uint64_t kAnnaCar = 0x0000000800000003ull;
constexpr std::uint64_t kBorisPhone = 0x0000000900000004ull;
constexpr std::uint64_t kCarlaPhone = 0x0000000A00000005ull;
constexpr std::uint64_t kStranger = 0x0000000B00000006ull;
// The base of the report times. Tests add small offsets to it, so which position is newer follows
// from the offset alone.
constexpr std::int32_t kOld = 1600000000;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

services::DeviceRecord device(std::uint64_t id, const char16_t* name = u"phone") {
    return testing::listedDevice(id, name);
}

services::UserRecord user(std::int32_t id, const char16_t* nickname,
                          std::vector<services::DeviceRecord> devices) {
    return testing::userRecord(id, nickname, std::move(devices), services::kLocationExact);
}

// Derives the x coordinate from the time, so a point tells which report it came from: kOld gives
// 100000 and kOld + 600 gives 100600.
services::PositionReport at(std::uint64_t id, std::int32_t time) {
    services::PositionReport report;
    report.deviceId = id;
    report.point = os::Point{100000 + time % 1000, 200000};
    report.time = time;
    return report;
}

// Answers for the screens that are not built here and records each visit.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserDetails(std::int32_t userId) override {
        visits.push_back("details " + std::to_string(userId));
        return detailsClose;
    }
    std::vector<std::string> visits;
    // How the recorded details and device screens pretend to end. Both are {0, 0}, a plain Back,
    // until a case sets something else.
    FriendsClose detailsClose;
    FriendsClose devicesClose;

protected:
    // showUserInfo is not overridden, so its choice between details and loading is the real one;
    // the test sees it by whether the visit starts with "details" or "load".
    FriendsClose loadUserInfo(const os::String& caption, std::int32_t userId) override {
        visits.push_back("load " + utf8(caption) + " " + std::to_string(userId));
        return {};
    }
    // The suffix appears only for the own devices, so "devices 10 Me own" also proves that the
    // flag was passed on.
    FriendsClose showDevices(std::int32_t userId, const os::String& caption, bool own) override {
        visits.push_back("devices " + std::to_string(userId) + " " + utf8(caption) + (own ? " own" : ""));
        return devicesClose;
    }
    FriendsClose showFriendsInPlaceList(const std::vector<std::uint64_t>& deviceIds) override {
        visits.push_back("in place " + std::to_string(deviceIds.size()));
        return {};
    }
};

// Collects the texts of message boxes in place of showing them. The hook is a static function
// without an object, so the list is static too and outlives a test; the fixture's constructor
// empties it.
struct Boxes {
    static inline std::vector<std::string> seen;
    static bool tell(const os::String&, const os::String& text) {
        seen.push_back(utf8(text));
        return true;
    }
};

class FriendsUiTest : public testing::FriendsScreensFixture {
protected:
    // Sets up the own user with one device before each test. The own-info, own-devices and
    // in-place cases rely on user 10 being known without any friends being fed.
    FriendsUiTest() {
        Boxes::seen.clear();
        ui::setUnseenMessages(&Boxes::tell);
        services::UserRecord own = user(kOwnUser, u"Me", {device(kOwnDevice)});
        service_->ownAccount()->setOwnUser(own, kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
    }
    // Takes the hook away, so that message boxes raised after this test no longer land in Boxes.
    ~FriendsUiTest() override { ui::setUnseenMessages(nullptr); }

    // Anna online (phone and car), Boris and Carla offline with positions
    // (Carla's newer), Dmitri and Eva offline without any.
    void fiveFriends() {
        services::FriendsListManager& list = *service_->friendsList();
        // The friends are fed in the reverse of name order, so a sorted list cannot be the result
        // of the feeding order.
        list.onFriends(true,
                       {user(kEva, u"eva", {}), user(kDmitri, u"Dmitri", {}),
                        user(kCarla, u"Carla", {device(kCarlaPhone)}),
                        user(kBoris, u"Boris", {device(kBorisPhone)}),
                        user(kAnna, u"Anna", {device(kAnnaPhone), device(kAnnaCar, u"car")})},
                       {});
        list.onPresence({}, {kAnnaPhone, kAnnaCar}, {}, {kAnna});
        list.onFriendPositions({at(kBorisPhone, kOld), at(kCarlaPhone, kOld + 600), at(kAnnaPhone, kOld + 5),
                                at(kAnnaCar, kOld + 7)});
        pump();
    }
    static std::vector<std::string> names(FriendsListAdapter& adapter) {
        std::vector<std::string> out;
        for (const auto& row : adapter.rows()) out.push_back(utf8(row->name));
        return out;
    }
    void closeWithRight() {
        // The cast to a reference throws std::bad_cast if any other window is run, so a wrong
        // dialog fails the test instead of being passed over.
        app_.script = [](app::Window& window) { dynamic_cast<FriendsListDlg&>(window).pressRight(); };
    }

    // The callback uses cards, which is declared after friends_ and so constructed later. That
    // holds because FriendsUi only stores the callback on construction and calls it from
    // showDeviceCard.
    RecordingFriendsUi friends_{*service_, nullptr,
                                [this](std::uint64_t id, const os::String& caption, const os::Point& point) {
                                    cards.push_back(std::to_string(id) + " " + utf8(caption) + " " +
                                                    std::to_string(point.x));
                                }};
    std::vector<std::string> cards;
};

TEST_F(FriendsUiTest, TheListPutsOnlineFriendsFirstThenTheNewestPositionsAndFollowsTheFilter) {
    fiveFriends();
    FriendsListDlg dialog(friends_, Mode::kBrowse);
    // Anna leads as the only friend online. Carla's position at kOld + 600 is newer than Boris's
    // at kOld, so she precedes him, and Dmitri and eva, who have no position, follow by name.
    EXPECT_EQ(names(dialog.adapter()), (std::vector<std::string>{"Anna", "Carla", "Boris", "Dmitri", "eva"}));
    EXPECT_TRUE(dialog.adapter().rows()[0]->online);
    EXPECT_EQ(dialog.adapter().rows()[0]->position.deviceId, kAnnaCar)
        << "with no own position, the first by name of two current devices";
    // Checks the subtitle in both directions: a row with a position must name a place, and a row
    // without one must stay blank.
    for (const auto& row : dialog.adapter().rows()) {
        SCOPED_TRACE(utf8(row->name));
        const std::string subtitle = utf8(row->subtitle());
        if (row->hasPosition()) {
            EXPECT_NE(subtitle.find(": Harbour Street"), std::string::npos) << subtitle;
        } else {
            EXPECT_EQ(subtitle, "");
        }
    }

    dialog.list()->setSearchText(u"bo");
    EXPECT_EQ(names(dialog.adapter()), std::vector<std::string>{"Boris"});
    // With "bo" typed, the letters offered next must include the r that continues Boris.
    const std::vector<char16_t>& letters = dialog.list()->letters().nextLetters;
    EXPECT_NE(std::find(letters.begin(), letters.end(), u'r'), letters.end());
    // Nobody matches "zz", and a list emptied by the filter shows the same text as a list without
    // friends.
    dialog.list()->setSearchText(u"zz");
    EXPECT_EQ(dialog.adapter().count(), 0);
    EXPECT_EQ(utf8(dialog.adapter().emptyText()), "The list of friends is empty.");

    // A change on the server refills the open list under its filter.
    dialog.list()->setSearchText(u"");
    // With false as the first argument the friends not mentioned stay: Fiona is added, Boris is
    // removed, and the other four remain.
    service_->friendsList()->onFriends(false, {user(506, u"Fiona", {})}, {kBoris});
    pump();
    // eva stands before Fiona although a lower-case e has a higher character code than a capital
    // F, so the order by name ignores case.
    EXPECT_EQ(names(dialog.adapter()), (std::vector<std::string>{"Anna", "Carla", "Dmitri", "eva", "Fiona"}));
}

TEST_F(FriendsUiTest, AnEmptyListShowsItsTextAndPickingFromItChoosesNothing) {
    FriendsListDlg dialog(friends_, Mode::kBrowse);
    EXPECT_EQ(dialog.adapter().count(), 0);
    EXPECT_EQ(utf8(dialog.adapter().emptyText()), "The list of friends is empty.");

    closeWithRight();
    // Values that the call would have to overwrite; finding them unchanged shows that a failed
    // pick leaves its outputs alone.
    os::String name = u"kept";
    std::int32_t userId = -7;
    EXPECT_FALSE(friends_.pickFriend(name, userId));
    // The recorded title shows that the pick screen really ran, so the false answer comes from
    // closing it without a choice.
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Select a friend"});
    EXPECT_EQ(utf8(name), "kept");
    EXPECT_EQ(userId, -7);
}

TEST_F(FriendsUiTest, PickingAFriendAnswersTheFriendWhileStillAFriend) {
    fiveFriends();
    const struct {
        const char* what;
        std::int32_t row;  // -1: "Back"
        bool removeMeanwhile;
        bool picked;
        std::string name;
    } cases[] = {
        {"a row", 1, false, true, "Carla"},
        {"back", -1, false, false, ""},
        {"a friend who left", 2, true, false, ""},
    };
    // The cases share one service and the removal is not undone, so the case that removes a friend
    // has to stand last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_.script = [&](app::Window& window) {
            auto& dialog = dynamic_cast<FriendsListDlg&>(window);
            if (c.row < 0) {
                dialog.reject();
                return;
            }
            const std::int32_t id = dialog.adapter().row(c.row)->userId;
            // The friend, Boris in row 2, is removed just before his row is activated. The dialog
            // still accepts the row and reports his id, so the false answer must come from the
            // second search in pickFriend.
            if (c.removeMeanwhile) service_->friendsList()->removeFriend(id);
            dialog.activateRow(c.row);
            EXPECT_EQ(dialog.chosenUserId(), id);
            EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseAccepted);
        };
        os::String name;
        std::int32_t userId = 0;
        EXPECT_EQ(friends_.pickFriend(name, userId), c.picked);
        EXPECT_EQ(utf8(name), c.name);
        if (c.picked) {
            EXPECT_EQ(userId, kCarla);
        }
    }
}

TEST_F(FriendsUiTest, BrowsingOpensTheDetailsAndMapClosesTheWholeChain) {
    fiveFriends();
    const struct {
        const char* what;
        FriendsClose details;  // how the details screen ends
        bool pressMap;
        FriendsClose closed;
        bool toMap;
    } cases[] = {
        {"back after the details", {0, 0}, false, {0, 0}, false},
        {"map in the details", {1, -2}, false, {1, -2}, true},
        {"the details done, then map", {1, -1}, true, {1, -1}, true},
    };
    // Details ending with {1, -2} close the list the same way at once. Details ending with {1, -1}
    // leave it open, and pressing the right button then closes it with {1, -1}. Both set toMap,
    // since any non-zero code does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        friends_.visits.clear();
        friends_.detailsClose = c.details;
        app_.script = [&](app::Window& window) {
            auto& dialog = dynamic_cast<FriendsListDlg&>(window);
            dialog.activateRow(0);
            // When the details went to the map, the list has already closed inside activateRow and
            // no button is left to press.
            if (dialog.closed) return;
            EXPECT_EQ(dialog.adapter().count(), 5) << "the list is refilled after the details";
            if (c.pressMap) {
                dialog.pressRight();
            } else {
                dialog.reject();
            }
        };
        bool toMap = false;
        const FriendsClose closed = friends_.showFriends(&toMap);
        EXPECT_EQ(closed.answer, c.closed.answer);
        EXPECT_EQ(closed.code, c.closed.code);
        EXPECT_EQ(toMap, c.toMap);
        // Exactly one visit is expected in each case, so refilling the list must not open the
        // details again.
        EXPECT_EQ(friends_.visits, std::vector<std::string>{"details " + std::to_string(kAnna)});
    }
}

TEST_F(FriendsUiTest, APrivacyButtonSetsTheModeAtOnceAndSendsTheOnePair) {
    fiveFriends();
    // Discards what the setup sent, so that the counts below cover only the requests caused by a
    // menu choice.
    sent();
    FriendsListDlg dialog(friends_, Mode::kBrowse);
    // One dialog goes through the cases in turn, so each starts from the mode the previous one
    // left. Entry 0 changes nothing: the mode stays rough from the first case and no request goes
    // out.
    const struct {
        std::uint16_t entry;
        std::int32_t privacy;
        bool sends;
    } cases[] = {{3, services::kLocationRough, true},
                 {0, services::kLocationRough, false},
                 {4, services::kLocationHidden, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string caption;
        app_.script = [&](app::Window& window) {
            auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
            caption = utf8(menu.caption());
            menu.dispatchCommand(c.entry);
        };
        // Row 1 is Carla. The call runs the popup menu, whose script above notes the caption and
        // picks the entry before the call returns.
        dialog.choosePrivacy(1);
        EXPECT_EQ(caption, "Carla");
        EXPECT_EQ(dialog.adapter().row(1)->privacy, c.privacy);
        const std::vector<t::FriendsRequest> requests = sent();
        ASSERT_EQ(requests.size(), c.sends ? 1u : 0u);
        if (!c.sends) continue;
        const auto* privacy = std::get_if<t::PrivacyRequest>(&requests[0].body);
        ASSERT_NE(privacy, nullptr);
        // A single entry shows that only the changed friend's mode is sent, not the modes of all
        // five.
        ASSERT_EQ(privacy->entries.size(), 1u);
        EXPECT_EQ(privacy->entries[0].id, static_cast<std::uint32_t>(kCarla));
        EXPECT_EQ(privacy->entries[0].privacy, c.privacy);
    }
    // The flag selects the image with the P suffix. A value such as 7, which has no image of its
    // own, gets the closed one, just as 0 does.
    EXPECT_EQ(&privacyButtonImage(1, false), &graphics::img::kPmFriendsListPrivacyOpen);
    EXPECT_EQ(&privacyButtonImage(2, true), &graphics::img::kPmFriendsListPrivacyUndefinedP);
    EXPECT_EQ(&privacyButtonImage(3, false), &graphics::img::kPmFriendsListPrivacyRough);
    EXPECT_EQ(&privacyButtonImage(0, false), &graphics::img::kPmFriendsListPrivacyClosed);
    EXPECT_EQ(&privacyButtonImage(7, true), &graphics::img::kPmFriendsListPrivacyClosedP);
}

TEST_F(FriendsUiTest, TheLocatorGoesToTheOneDeviceListsSeveralAndTellsWhenThereIsNone) {
    fiveFriends();
    // With the setting at 0 offline devices count too; at 1 Boris's phone would be left out and
    // his row would have no device to go to.
    settings::Settings::instance().FriendsHideOffline.set(0);
    const struct {
        const char* name;
        FriendsClose devices;
        std::vector<std::string> visits;
        std::vector<std::string> cards;
        std::vector<std::string> boxes;
        bool closes;
        std::int32_t code;
    } cases[] = {
        {"Anna", {0, 0}, {"devices 501 Anna"}, {}, {}, false, 0},
        {"Anna", {1, 0}, {"devices 501 Anna"}, {}, {}, true, FriendsDlg::kCloseOrdinary},
        {"Anna", {1, -2}, {"devices 501 Anna"}, {}, {}, true, FriendsDlg::kCloseToMap},
        {"Boris", {0, 0}, {}, {std::to_string(kBorisPhone) + " Boris 100000"}, {}, false, 0},
        {"Dmitri", {0, 0}, {}, {}, {"Position of Dmitri is unknown."}, false, 0},
    };
    // Anna has two devices, so the device screen opens; Boris has one, so his card is shown
    // directly; Dmitri has none, so a message appears. A device screen accepted with code 0 closes
    // the locator with the ordinary code, while -2 is passed on unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        friends_.visits.clear();
        friends_.devicesClose = c.devices;
        cards.clear();
        Boxes::seen.clear();
        FriendsListDlg dialog(friends_, Mode::kLocate);
        std::int32_t row = -1;
        // Finds the row by name, so the cases do not depend on the order in which the locator
        // sorts friends.
        for (std::int32_t i = 0; i < dialog.adapter().count(); ++i)
            if (utf8(dialog.adapter().row(i)->name) == c.name) row = i;
        ASSERT_GE(row, 0);
        // The dialog is never run modally here; activating the row is enough to close it, and the
        // closed flag shows whether it did.
        dialog.activateRow(row);
        EXPECT_EQ(friends_.visits, c.visits);
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(Boxes::seen, c.boxes);
        EXPECT_EQ(dialog.closed, c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.answer, 1);
            EXPECT_EQ(dialog.closeCode(), c.code);
        }
    }
}

TEST_F(FriendsUiTest, TheOfflineFilterDecidesWhichDevicesTheLocatorCounts) {
    fiveFriends();
    // The cursor stays in scope to the end of the test because both device pointers were obtained
    // through it.
    std::unique_ptr<services::FriendsListCursor> cursor = service_->friendsList()->createCursor();
    const services::Device* online = cursor->findDevice(static_cast<std::uint32_t>(kAnnaPhone),
                                                        static_cast<std::uint32_t>(kAnnaPhone >> 32));
    const services::Device* offline = cursor->findDevice(static_cast<std::uint32_t>(kBorisPhone),
                                                         static_cast<std::uint32_t>(kBorisPhone >> 32));
    ASSERT_NE(online, nullptr);
    ASSERT_NE(offline, nullptr);
    // Two devices that belong to no friends list: the first has no position, the second has a
    // position but no owner.
    services::Device nowhere(kStranger);
    services::Device ownerless(kStranger);
    ownerless.position().setPosition(os::Point{1, 1}, kOld, false, false, -1);
    // Setting 1 lets only the online device through. Settings 0 and 2 show each device with a
    // position, even one without an owner, and a device without a position is hidden under all
    // three.
    const struct {
        std::int32_t setting;
        bool online, offlineNewest, withoutPosition, withoutOwner;
    } cases[] = {
        {0, true, true, false, true},
        {1, true, false, false, false},
        {2, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(isDeviceShown(*online, c.setting), c.online);
        EXPECT_EQ(isDeviceShown(*offline, c.setting), c.offlineNewest);
        EXPECT_EQ(isDeviceShown(nowhere, c.setting), c.withoutPosition);
        EXPECT_EQ(isDeviceShown(ownerless, c.setting), c.withoutOwner);
    }
}

TEST_F(FriendsUiTest, SelectingFriendsTogglesChecksThatSurviveRefillsAndOnlyOkAnswersThem) {
    fiveFriends();
    const struct {
        const char* what;
        bool ok;
        std::vector<std::int32_t> ids;
    } cases[] = {{"ok", true, {kCarla}}, {"back", false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_.script = [&](app::Window& window) {
            auto& dialog = dynamic_cast<FriendsListDlg&>(window);
            dialog.activateRow(0);  // Anna
            dialog.activateRow(1);  // Carla
            dialog.activateRow(0);  // Anna again: cleared
            // Fiona arrives while the dialog is open and the list is refilled. Checks are asked
            // for by user id, so Carla's must still be there although the rows were rebuilt.
            service_->friendsList()->onFriends(false, {user(506, u"Fiona", {})}, {});
            pump();
            EXPECT_TRUE(dialog.adapter().isChecked(kCarla));
            EXPECT_FALSE(dialog.adapter().isChecked(kAnna));
            if (c.ok) {
                dialog.pressRight();
            } else {
                dialog.reject();
            }
        };
        // Starts with an id that is no friend's, so the Back case proves that the vector is
        // emptied rather than left as it was.
        std::vector<std::int32_t> ids = {99};
        EXPECT_EQ(friends_.selectFriends(ids), c.ok);
        EXPECT_EQ(ids, c.ids);
        // Takes Fiona out again, so that the next case starts from the same five rows and her
        // arrival is once more a change.
        service_->friendsList()->removeFriend(506);
        pump();
    }
}

TEST_F(FriendsUiTest, TheMapScreensFriendsMenuOpensTheListsThroughTheInstalledScreens) {
    // Constructing the object installs it as the current FriendScreens, and its destructor
    // withdraws it at the end of the test.
    FriendsUiScreens screens(friends_);
    EXPECT_EQ(&FriendScreens::current(), &screens);
    screens.showFriends();
    screens.showFriendshipRequests();
    // RecordingFriendsUi overrides neither operation, so the real dialogs run and are seen by
    // their titles instead of as visits.
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"Orvalis.Friends", "Friendship requests"}));
}

TEST_F(FriendsUiTest, FriendsInPlaceAndUserInfoOpenWhatTheServiceKnows) {
    fiveFriends();
    // A device seen around, whose owner nobody has told yet.
    service_->devicesAround()->onOtherPositions({at(kStranger, kOld)}, {});
    pump();
    const struct {
        const char* what;
        std::vector<std::uint64_t> devices;
        std::vector<std::string> visits;
    } places[] = {
        {"nothing", {}, {}},
        {"several", {kAnnaPhone, kBorisPhone}, {"in place 2"}},
        {"the own device", {kOwnDevice}, {"details 10"}},
        {"a friend's device", {kBorisPhone}, {"details 502"}},
        {"a device around without an owner", {kStranger}, {}},
        {"an unknown device", {0x0000000C00000007ull}, {}},
    };
    // A single device with a known owner leads to that owner's details, and the own device counts
    // as well. The last two devices have no owner in the directory or among the devices around, so
    // nothing opens.
    for (const auto& c : places) {
        SCOPED_TRACE(c.what);
        friends_.visits.clear();
        friends_.showFriendsInPlace(c.devices);
        EXPECT_EQ(friends_.visits, c.visits);
    }
    // The device itself is known here but its owner is not, and that alone must make the answer
    // false.
    EXPECT_FALSE(friends_.showDeviceOwner(kStranger));

    friends_.visits.clear();
    // Anna is in the friends list, so her details open and the caption goes unused. Nobody has id
    // 777, so the profile is loaded under the caption given. The own account supplies the id 10
    // and the nickname Me for the last two calls.
    friends_.showUserInfo(u"Anna", kAnna);
    friends_.showUserInfo(u"Somebody", 777);
    friends_.showOwnInfo();
    friends_.showOwnDevices();
    EXPECT_EQ(friends_.visits, (std::vector<std::string>{"details 501", "load Somebody 777", "details 10",
                                                         "devices 10 Me own"}));
}

}  // namespace
}  // namespace screens
