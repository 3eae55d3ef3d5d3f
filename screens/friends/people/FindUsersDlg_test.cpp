// Finding users by login and loading an unknown user's profile, over the
// program's friends managers fed as the server would feed them.  Modal runs
// follow the test's script; the user details screen is recorded by a
// FriendsUi that answers for it.
#include "screens/friends/people/FindUsersDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserDirectory.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/dialogs/PasswordEdit.h"

namespace screens {
namespace {

namespace t = services::testing;

// Given both to the account manager and to the friends list in the fixture's constructor, so that
// the two agree on which device is the user's own.
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::int32_t kFriend = 501;
// Unsigned, as the ids in a search answer and in a profile request are; the dialogs take signed
// ids, hence the casts wherever this one is passed to them.
constexpr std::uint32_t kStranger = 777;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Builds a user with an id and a single profile change that carries the nickname. No devices are
// set, since these tests only need the name and the relation.
services::UserRecord namedUser(std::int32_t id, const char16_t* nickname) {
    services::UserRecord record;
    record.id = id;
    record.hasProfile = 1;
    record.profile = {services::ProfileChange{0, services::ProfileValue{nickname, 0, -1}, 1}};
    return record;
}

// The second text is the same for every user, so it cannot influence the order the tests expect of
// the rows.
services::FoundUser found(std::uint32_t id, const char16_t* title) { return {id, title, u"second"}; }

// Answers for the details screen without opening a window. The two methods write different words,
// so a test can tell whether a dialog opened a known user directly ("details 501") or only after
// its profile was loaded ("loaded 777 anton").
class DetailsRecordingUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserDetails(std::int32_t userId) override {
        visits.push_back("details " + std::to_string(userId));
        return detailsClose;
    }
    // The nickname is read from the profile handed in, which proves that the profile from the
    // answer came through the loading screen and not just the id.
    FriendsClose showLoadedUserDetails(std::int32_t userId, const services::UserProfile& profile) override {
        visits.push_back("loaded " + std::to_string(userId) + " " +
                         utf8(profile.field(services::kNicknameField).text));
        return detailsClose;
    }
    // Grows with each visit; a test that loops over cases clears it between them.
    std::vector<std::string> visits;
    // What the details screen pretends to have closed with. It must be set before the dialog under
    // test opens a user, because the answer is used within that same call.
    FriendsClose detailsClose;
};

class FindUsersTest : public testing::FriendsScreensFixture {
protected:
    // The own user and device are set before the friends arrive, and pump() lets the managers'
    // posted work run before a test starts. The service switch belongs to the settings singleton
    // and the first test ends with it off, so it is set anew here for each test.
    FindUsersTest() {
        service_->ownAccount()->setOwnUser(namedUser(kOwnUser, u"Me"), kOwnDevice, u"this phone");
        service_->friendsList()->setOwnDeviceId(kOwnDevice);
        service_->friendsList()->onFriends(true, {namedUser(kFriend, u"Anna")}, {});
        pump();
        settings::Settings::instance().FriendsServiceEnabled.set(true);
    }

    // The one request the screen sent, of that kind.
    template <class Body>
    std::uint32_t lastRequest(Body* body = nullptr) {
        // sent() hands over what was sent since it was last called. Tests therefore call it once
        // and drop the result before creating a dialog, so that only the dialog's own request is
        // counted here.
        const std::vector<t::FriendsRequest> requests = sent();
        EXPECT_EQ(requests.size(), 1u);
        // ASSERT macros need a function that returns void, so an absent request is recorded as a
        // failure and 0 is returned instead of reading back() of an empty vector.
        if (requests.empty()) return 0;
        // Null when the request is of another kind than Body; the test then fails, and the
        // caller's body stays as it was.
        const auto* got = std::get_if<Body>(&requests.back().body);
        EXPECT_NE(got, nullptr);
        if (got != nullptr && body != nullptr) *body = *got;
        return requests.back().requestId.value_or(0);
    }
    void answerSearch(std::uint32_t requestId, const std::vector<services::FoundUser>& users) {
        service_->userDirectory()->onUsersFound(static_cast<std::int32_t>(requestId), users);
        // The dialog gets the answer only while the loop is pumped, so all that follows from it,
        // nested modal screens included, has happened when this returns.
        pump();
    }
    // The answer holds two parallel lists, ids and profiles; here each has one entry.
    void answerProfile(std::uint32_t requestId, std::uint32_t userId, const char16_t* nickname) {
        services::UserProfile profile;
        profile.setText(services::kNicknameField, nickname);
        service_->userDirectory()->onUsersInfo(static_cast<std::int32_t>(requestId),
                                               {static_cast<std::int32_t>(userId)}, {profile});
        pump();
    }

    // Members are built after the base fixture and before the constructor's body, so service_
    // exists already, while the friends are only fed afterwards.
    DetailsRecordingUi friends_{*service_, nullptr};
};

// Leaving the results with Back runs the entry a second time with "anna" still in it, which gives
// the texts "" and "anna". Leaving them with "Map" ends the whole search, so the entry runs just
// once.
TEST_F(FindUsersTest, TheLoginEntryNeedsTwoCharactersAndBackAsksAgainWithTheSameText) {
    const struct {
        const char* what;
        bool mapInResults;               // else "Back" there, then Cancel in the entry
        std::vector<std::string> texts;  // the entry's text at each run
    } cases[] = {
        {"back", false, {"", "anna"}},
        {"map", true, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that nothing the first case typed can show up in the
        // second case's first entry.
        FriendsUi fresh(*service_, nullptr);
        std::vector<std::string> texts;
        std::vector<std::string> queries;
        // Plays the user for each modal window: the login entry is recognised by its type, and
        // whatever else opens must be the results, since the cast to a reference throws for any
        // other window.
        app_.script = [&](app::Window& window) {
            if (auto* entry = dynamic_cast<ui::KeyboardEntryDlg*>(&window)) {
                EXPECT_EQ(utf8(entry->caption()), "Find friend by login");
                EXPECT_EQ(entry->maxLength(), 256);
                texts.push_back(utf8(entry->text()));
                // On the second run the entry is cancelled; accepting it again would open the
                // results again, and the loop between the two screens would not end.
                if (texts.size() > 1) {
                    entry->reject();
                    return;
                }
                entry->edit()->setText(u"a");
                EXPECT_FALSE(entry->okAvailable()) << "one character";
                // Accepting is tried although it is not available: the dialog itself has to
                // refuse, not only its button.
                entry->accept();
                EXPECT_FALSE(entry->closed);
                entry->edit()->setText(u"anna");
                EXPECT_TRUE(entry->okAvailable());
                entry->accept();
                return;
            }
            auto& results = dynamic_cast<FindUsersDlg&>(window);
            queries.push_back(utf8(results.caption()));
            EXPECT_EQ(utf8(results.rightButton()->text()), "Map");
            EXPECT_EQ(utf8(results.adapter().emptyText()), "Searching, please wait...");
            if (c.mapInResults) {
                results.pressRight();
            } else {
                results.reject();
            }
        };
        // Returns after the last of the nested screens has closed, so the lists filled by the
        // script are complete here.
        const FriendsClose closed = fresh.findFriendByLogin();
        EXPECT_EQ(texts, c.texts);
        // One search in both cases: the second entry of the "back" case is cancelled and must not
        // send another.
        EXPECT_EQ(queries, std::vector<std::string>{"anna"});
        EXPECT_EQ(closed.answer, c.mapInResults ? 1 : 0);
    }

    // Switched off, nothing opens.
    app_.runs.clear();
    // The earlier cases filled the list of runs, which is why it is emptied first; after that a
    // single window opened would show up in it.
    settings::Settings::instance().FriendsServiceEnabled.set(false);
    friends_.findFriendByLogin();
    EXPECT_TRUE(app_.runs.empty());
}

// The same dialog goes through the search, the sorting and then two taps on the same row, so the
// steps build on each other and cannot be reordered.
TEST_F(FindUsersTest, ASearchAsksForAHundredAndListsSeveralUsersSortedWithTheirRelations) {
    // Drops whatever was sent while the fixture was set up; lastRequest() below expects exactly
    // one request.
    sent();
    FindUsersDlg dialog(friends_, u"an", true);
    t::FindRequest find;
    const std::uint32_t id = lastRequest(&find);
    EXPECT_EQ(find.searchMode, 0);
    EXPECT_EQ(find.query, "an");
    EXPECT_EQ(find.first, 100u);
    EXPECT_EQ(find.second, 0u);
    EXPECT_EQ(utf8(dialog.caption()), "an");

    // The answer comes unsorted and holds a friend, the user and two strangers, so both the order
    // and the relation of each row have to be worked out by the adapter.
    answerSearch(id, {found(kStranger, u"anton"), found(kFriend, u"Anna"), found(kOwnUser, u"Me"),
                      found(778, u"ZED")});
    std::vector<std::string> rows;
    for (const FoundUserRow& row : dialog.adapter().rows())
        rows.push_back(utf8(row.user.firstText) + "|" + utf8(foundUserRelationText(row.relation)));
    // Compared by code unit: A is 65, M is 77, Z is 90 and a is 97, so "ZED" comes before "anton".
    EXPECT_EQ(rows, (std::vector<std::string>{"Anna|your friend", "Me|its you", "ZED|", "anton|"}))
        << "capitals before small letters, strangers without a relation";
    // No user in the answer is a groupmate, so this text is asked for by its relation value.
    EXPECT_EQ(utf8(foundUserRelationText(1)), "your groupmate");
    // With more than one user found, the dialog waits for a choice and opens nobody by itself.
    EXPECT_FALSE(dialog.closed);

    // A row loads the user's profile under the query; the loading screen
    // left with Back keeps the results open, a user shown ends the search.
    const struct {
        const char* what;
        bool loaded;
        FriendsClose details;
        bool closes;
        std::int32_t code;
    } cases[] = {
        {"back while loading", false, {}, false, 0},
        {"details then map", true, {1, -2}, true, FriendsDlg::kCloseToMap},
    };
    // The order of the cases matters, as both use the one dialog: the first must leave it open for
    // the second, which closes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        friends_.detailsClose = c.details;
        app_.script = [&](app::Window& window) {
            auto& loading = dynamic_cast<UserInfoLoadDlg&>(window);
            EXPECT_EQ(utf8(loading.caption()), "an");
            EXPECT_EQ(loading.userId(), static_cast<std::int32_t>(kStranger));
            // The loading screen sends its request on construction, so it is already there when
            // the script first sees the window.
            const std::uint32_t profileRequest = lastRequest<t::GetUsersInfoRequest>();
            if (c.loaded) {
                // Delivers the profile inside the modal run; the loading screen then shows the
                // details and closes with what they returned.
                answerProfile(profileRequest, kStranger, u"anton");
            } else {
                loading.reject();
            }
        };
        // Row 3 is "anton" after sorting, although he was first in the answer.
        dialog.activateRow(3);
        EXPECT_EQ(dialog.closed, c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.answer, 1);
            EXPECT_EQ(dialog.closeCode(), c.code);
        }
    }
    // A single visit for two taps: the screen left while loading must not have opened any details.
    EXPECT_EQ(friends_.visits, std::vector<std::string>{"loaded 777 anton"});
}

// One found user is opened without a tap. The user and friends are known already and go straight
// to the details; a stranger goes through the loading screen first, and an empty answer leaves the
// dialog open with a text.
TEST_F(FindUsersTest, OneFoundUserOpensAtOnceAndFailuresShowInTheEmptyText) {
    const struct {
        const char* what;
        std::vector<services::FoundUser> users;
        std::vector<std::string> visits;
        std::vector<std::string> loadCaptions;
        bool closes;
        std::string emptyText;
    } cases[] = {
        {"one's own login", {found(kOwnUser, u"Me")}, {"details 10"}, {}, true, ""},
        {"a friend", {found(kFriend, u"Anna")}, {"details 501"}, {}, true, ""},
        {"one stranger", {found(kStranger, u"anton")}, {"loaded 777 anton"}, {"login"}, true, ""},
        {"nobody", {}, {}, {}, false, "No users found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        friends_.visits.clear();
        friends_.detailsClose = {1, -2};
        std::vector<std::string> loadCaptions;
        // Only the loading screen is a window here, as the details are answered by the recording
        // object. For known users the script must not run at all, which the empty loadCaptions
        // checks.
        app_.script = [&](app::Window& window) {
            auto& loading = dynamic_cast<UserInfoLoadDlg&>(window);
            // The caption is the query "login" and not the title of the user found.
            loadCaptions.push_back(utf8(loading.caption()));
            EXPECT_EQ(utf8(loading.message()->text()), "Loading user info, please wait...");
            EXPECT_TRUE(loading.isWaiting());
            answerProfile(lastRequest<t::GetUsersInfoRequest>(), kStranger, u"anton");
        };
        sent();
        FindUsersDlg dialog(friends_, u"login", true);
        // The search request is taken out before the answer is delivered, so the script's own
        // lastRequest() finds the profile request alone.
        answerSearch(lastRequest<t::FindRequest>(), c.users);
        EXPECT_EQ(friends_.visits, c.visits);
        EXPECT_EQ(loadCaptions, c.loadCaptions);
        EXPECT_EQ(dialog.closed, c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.answer, 1);
            EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap) << "the child's close is the dialog's";
        } else {
            EXPECT_EQ(utf8(dialog.adapter().emptyText()), c.emptyText);
        }
    }

    // No answer in time.
    sent();
    FindUsersDlg dialog(friends_, u"login", false);
    EXPECT_EQ(utf8(dialog.rightButton()->text()), "Ok");
    // The failure is reported under the id of the search, which is how it finds its way to this
    // dialog.
    service_->onRequestResult(static_cast<std::int32_t>(lastRequest<t::FindRequest>()), 255);
    pump();
    EXPECT_EQ(utf8(dialog.adapter().emptyText()), "Information is unavailable, please try again later.");
    EXPECT_EQ(dialog.adapter().count(), 0);
    // The right button still works after a failure, and without goToMap it closes as accepted and
    // not to the map.
    dialog.pressRight();
    EXPECT_EQ(dialog.answer, 1);
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseAccepted);
}

// Follows one dialog from waiting to failure, then uses new ones for the taps, the empty answer
// and the right button, because a closed dialog cannot be tried again.
TEST_F(FindUsersTest, TheLoadingScreenIgnoresOtherAnswersAndAfterAFailureATapGoesBack) {
    sent();
    UserInfoLoadDlg dialog(friends_, u"Somebody", static_cast<std::int32_t>(kStranger), false);
    t::GetUsersInfoRequest asked;
    const std::uint32_t id = lastRequest(&asked);
    EXPECT_EQ(asked.userIds, std::vector<std::uint32_t>{kStranger});
    // The dialog keeps the id of its request, the means to tell its own answer from those of
    // others.
    EXPECT_EQ(dialog.requestId(), static_cast<std::int32_t>(id));
    EXPECT_EQ(utf8(dialog.caption()), "Somebody");
    // Compared by address: the message keeps a pointer to the skin image it was given, so the same
    // object must come back.
    EXPECT_EQ(&dialog.message()->picture(), &graphics::img::kPmFriendsWait);
    EXPECT_TRUE(dialog.message()->isDisabled());

    // Not this screen's answer.
    service_->userDirectory()->onUsersInfo(static_cast<std::int32_t>(id) + 1, {5}, {services::UserProfile()});
    pump();
    EXPECT_TRUE(dialog.isWaiting());
    // Called directly, which goes round the disabled widget, so the dialog itself must ignore a
    // tap while it waits.
    dialog.tapMessage();
    EXPECT_FALSE(dialog.closed) << "a tap while loading does nothing";
    EXPECT_TRUE(friends_.visits.empty());

    service_->onRequestResult(static_cast<std::int32_t>(id), 255);
    pump();
    EXPECT_FALSE(dialog.isWaiting());
    EXPECT_EQ(utf8(dialog.message()->text()), "Information is unavailable, please try again later.");
    EXPECT_EQ(&dialog.message()->picture(), &graphics::img::kDsWarning);
    EXPECT_FALSE(dialog.message()->isDisabled());
    dialog.tapMessage();
    EXPECT_TRUE(dialog.closed);
    // The same answer as Back gives, so the caller does not take the failed loading for a user
    // shown.
    EXPECT_EQ(dialog.answer, 0);

    // Taps reach the screen as its widgets' click commands.
    const struct {
        const char* what;
        bool failFirst;
        bool right;  // else the message
        bool closes;
        std::int32_t answer;
    } taps[] = {
        {"the message while loading", false, false, false, 0},
        {"the message after a failure", true, false, true, 0},
        {"the right button", false, true, true, 1},
    };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.what);
        UserInfoLoadDlg tapped(friends_, u"Somebody", static_cast<std::int32_t>(kStranger), false);
        if (tap.failFirst) {
            // The id is taken from the dialog and not from lastRequest(), which would also count
            // the requests of the dialogs created before.
            service_->onRequestResult(tapped.requestId(), 255);
            pump();
        }
        // The branches are pointers to different classes, and the cast gives them a common type.
        ui::Widget* widget = tap.right ? static_cast<ui::Widget*>(tapped.rightButton()) : tapped.message();
        ui::UIEvent event(ui::UIEvent::kClick);
        event.target = widget;
        // The command is posted by hand and the event dispatched to the dialog, so the path from a
        // widget's command to pressRight() or tapMessage() is tested, not just these two methods.
        event.postCommand(new ui::Command(ui::ClickableImage::kClickCommand, widget));
        tapped.dispatchEvent(event);
        EXPECT_EQ(tapped.closed, tap.closes);
        if (tap.closes) {
            EXPECT_EQ(tapped.answer, tap.answer);
        }
    }

    // An answer about nobody is no answer.
    sent();
    UserInfoLoadDlg empty(friends_, u"Somebody", static_cast<std::int32_t>(kStranger), false);
    service_->userDirectory()->onUsersInfo(static_cast<std::int32_t>(lastRequest<t::GetUsersInfoRequest>()),
                                           {}, {});
    pump();
    // The request id is right but both lists are empty, so matching the id alone must not end the
    // waiting.
    EXPECT_TRUE(empty.isWaiting());
    EXPECT_FALSE(empty.closed);

    // The right button: to the map when asked to go there.
    const struct {
        bool goToMap;
        std::int32_t code;
    } buttons[] = {{true, FriendsDlg::kCloseToMap}, {false, FriendsDlg::kCloseAccepted}};
    // The right button is pressed while the profile is still loading; it does not depend on an
    // answer.
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.goToMap);
        UserInfoLoadDlg other(friends_, u"Somebody", static_cast<std::int32_t>(kStranger), b.goToMap);
        EXPECT_EQ(utf8(other.rightButton()->text()), b.goToMap ? "Map" : "Ok");
        other.pressRight();
        EXPECT_EQ(other.answer, 1);
        EXPECT_EQ(other.closeCode(), b.code);
    }
}

}  // namespace
}  // namespace screens
