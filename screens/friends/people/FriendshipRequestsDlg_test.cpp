// The friendship requests screen over the program's friends managers, fed
// as the server would feed them: the groups and their headers, the new
// friend's privacy text, the refills after the screens it opens, and the
// notifications cleared when a window opens over it.
#include "screens/friends/people/FriendshipRequestsDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"

namespace screens {
namespace {

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

services::FriendshipRequest record(std::int32_t userId, const char16_t* name, std::int32_t direction,
                                   std::int32_t status) {
    services::FriendshipRequest made;
    made.userId = userId;
    made.name = name;
    made.direction = direction;
    made.status = status;
    // The text carries the name, so a test can tell whose request a subtitle came from.
    made.text = u"hi, it's " + os::String(name);
    return made;
}

// Both flags are set so that the profile and the privacy mode count as present. The nickname ends
// up as the friend's display name, which the tests expect as the row's title.
services::UserRecord friendRecord(std::int32_t id, const char16_t* nickname, std::int32_t privacy) {
    services::UserRecord made;
    made.id = id;
    made.hasProfile = 1;
    made.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    made.hasPrivacy = 1;
    made.privacy = privacy;
    return made;
}

// Records the screens the requests open; finding friends adds a request,
// as a search that ended in a sent request would.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        visits.push_back("info " + utf8(caption) + " " + std::to_string(userId));
        // Stays at its default, which leaves the calling screen open, until a test sets a close
        // that goes further.
        return infoClose;
    }
    FriendsClose findFriendByLogin() override {
        visits.push_back("find");
        // The hook runs while the search is still "open", so what it changes is there when the
        // calling dialog continues.
        if (onFind) onFind();
        return {};
    }
    std::vector<std::string> visits;
    FriendsClose infoClose;
    std::function<void()> onFind;
};

class FriendshipRequestsTest : public testing::FriendsScreensFixture {
protected:
    FriendshipRequestsTest() {
        service_->friendsList()->setOwnDeviceId(0x0000000100000002ull);
        // The settings object is shared by the whole process, so the value is set for each test
        // and not left to the test before.
        settings::Settings::instance().FriendsNewFriendsPrivacy.set(services::kLocationUndefined);
    }
    // Hands the records to the manager as a server update would, then pumps the waiting events.
    // Without the pump an already open dialog would not hear of the change.
    void requests(std::vector<services::FriendshipRequest> records) {
        service_->requests()->onFriendshipRequests({}, std::move(records), {});
        pump();
    }

    RecordingFriendsUi friends_{*service_, nullptr};
};

TEST_F(FriendshipRequestsTest, RequestsAreGroupedByStateAndNameUnderTheirHeaders) {
    FriendshipRequestsDlg dialog(friends_);
    EXPECT_EQ(utf8(dialog.caption()), "Friendship requests");
    EXPECT_EQ(dialog.adapter().count(), 0);
    EXPECT_EQ(utf8(dialog.adapter().emptyText()), "The list of friendship requests is empty.");
    EXPECT_EQ(utf8(dialog.rightButton()->text()), "Map");
    EXPECT_EQ(utf8(dialog.findButton()->text()), "Find new friends");

    // The groups in this order are 0, 1, 0, 3 and 4, so sorting gives Adam, zoe, Boris, Rita, Kim.
    // The dialog is already open, so the rows can only come from the listener. Status 7 checks the
    // group for everything unexpected.
    requests({record(601, u"zoe", 0, 0), record(602, u"Boris", 1, 0), record(603, u"Adam", 0, 0),
              record(604, u"Rita", 1, 2), record(605, u"Kim", 0, 7)});
    RequestsListAdapter& adapter = dialog.adapter();
    ASSERT_EQ(adapter.count(), 5) << "the open screen refilled";
    const struct {
        const char* title;
        const char* header;  // nullptr: no header above the row
    } rows[] = {
        {"Adam", "Incoming requests"}, {"zoe", nullptr}, {"Boris", "Outgoing requests"},
        {"Rita", "Rejected requests"}, {"Kim", ""},
    };
    for (std::int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(utf8(adapter.row(i)->title), rows[i].title);
        EXPECT_EQ(adapter.hasHeader(i), rows[i].header != nullptr);
        if (rows[i].header != nullptr) {
            EXPECT_EQ(utf8(adapter.headerText(i)), rows[i].header);
        }
    }
    EXPECT_EQ(utf8(adapter.row(1)->subtitle), "hi, it's zoe");
    EXPECT_EQ(utf8(requestGroupHeader(2)), "Accepted requests");
    // Index 5 is one past the last row and has to be refused, not read.
    EXPECT_FALSE(adapter.hasHeader(5));
}

TEST_F(FriendshipRequestsTest, AnAcceptedRequestShowsTheNewFriendAndAsksForAPrivacyMode) {
    // Both requests are accepted and share a group, so the names order them: olga before Pavel.
    requests({record(701, u"olga", 1, 1), record(702, u"Pavel", 1, 1)});
    // Olga is a friend now, Pavel has left the list again.
    service_->friendsList()->onFriends(true, {friendRecord(701, u"Olga K", services::kLocationUndefined)},
                                       {});
    pump();
    FriendshipRequestsDlg dialog(friends_);
    RequestsListAdapter& adapter = dialog.adapter();
    ASSERT_EQ(adapter.count(), 2);
    EXPECT_EQ(utf8(adapter.row(0)->title), "Olga K");
    EXPECT_EQ(utf8(adapter.row(0)->subtitle), "Please define privacy mode for your new friend.");
    EXPECT_EQ(utf8(adapter.headerText(0)), "Accepted requests");
    EXPECT_EQ(utf8(adapter.row(1)->title), "Pavel") << "a user not in the list keeps the request's own texts";
    EXPECT_EQ(utf8(adapter.row(1)->subtitle), "hi, it's Pavel");

    // The same friend arrives again with a defined privacy mode while the dialog is open, so the
    // changed subtitle shows that the adapter listens to the friends list too. The row is fetched
    // anew, as the refill replaced the old one.
    service_->friendsList()->onFriends(false, {friendRecord(701, u"Olga K", services::kLocationRough)}, {});
    pump();
    EXPECT_EQ(utf8(adapter.row(0)->subtitle), "This user is now your friend.");
}

TEST_F(FriendshipRequestsTest, TheScreensItOpensRefillTheListAndMapClosesTheChain) {
    requests({record(801, u"Ivan", 0, 0)});
    FriendshipRequestsDlg dialog(friends_);
    // The search's request is not delivered as an event: only the refill
    // after the search shows it.
    friends_.onFind = [this] {
        service_->requests()->onFriendshipRequests({}, {record(802, u"Jana", 1, 0)}, {});
    };
    dialog.findNewFriends();
    // Ivan's request is incoming and Jana's outgoing, which puts Jana in row 1.
    EXPECT_EQ(dialog.adapter().count(), 2);
    EXPECT_EQ(utf8(dialog.adapter().row(1)->title), "Jana");

    // The child's close is still the default here, so the dialog has to stay open.
    dialog.activateRow(0);
    EXPECT_EQ(friends_.visits, (std::vector<std::string>{"find", "info Ivan 801"}));
    EXPECT_FALSE(dialog.closed);
    // A close with code -2 must pass through this dialog and end it with the same meaning,
    // kCloseToMap.
    friends_.infoClose = {1, -2};
    dialog.activateRow(1);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);

    // The first dialog is closed already, so the "Map" button needs a fresh one.
    FriendshipRequestsDlg other(friends_);
    other.pressMap();
    EXPECT_EQ(other.answer, 1);
    EXPECT_EQ(other.closeCode(), FriendsDlg::kCloseAccepted);
}

TEST_F(FriendshipRequestsTest, AWindowOverTheScreenMarksTheRequestsSeen) {
    FriendshipRequestsDlg dialog(friends_);
    service_->requests()->onFriendshipRequests({}, {record(901, u"Lena", 0, 0)}, {});
    pump();
    services::FriendshipRequest waiting;
    dialog.suspend();
    // The request had been delivered before suspend(), so a false answer means that its
    // notification was dropped.
    EXPECT_FALSE(service_->requests()->takeNotification(waiting));

    // The entry point runs the screen.
    app_.script = [](app::Window& window) { dynamic_cast<FriendshipRequestsDlg&>(window).pressMap(); };
    // The script acts as the user inside the modal run: it presses "Map" in the dialog that
    // showFriendshipRequests() made itself, and that answer has to come back to the caller.
    FriendsUi plain(*service_, nullptr);
    const FriendsClose closed = plain.showFriendshipRequests();
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Friendship requests"});
    EXPECT_EQ(closed.answer, 1);
}

}  // namespace
}  // namespace screens
