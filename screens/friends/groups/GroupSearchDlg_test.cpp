// The group search over the program's groups part, answered as the server
// would answer it: the pages and the "Loading..." row, answers of an
// abandoned search, a failed page, the known groups, the query's entry and
// the info screen of a found group.
#include "screens/friends/groups/GroupSearchDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/friends/testing/RecordingGroupsUi.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/dialogs/PasswordEdit.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Builds a group as the server would send it. Each value goes with its present flag. The owner,
// 99, is not the fixture's own user 10, so none of these groups belongs to the user.
services::GroupRecord record(std::int32_t id, std::int32_t membership = services::kNoMembership) {
    services::GroupRecord out;
    out.groupId = id;
    out.ownerId = 99;
    out.present[services::kGroupName] = 1;
    out.name = os::String(u"Group ") + os::String::format(u"%d", id);
    out.present[services::kGroupDescription] = 1;
    out.description = u"found";
    out.present[services::kGroupType] = 1;
    out.type = services::kGroupOpen;
    out.present[services::kGroupMembership] = 1;
    out.membership = membership;
    return out;
}

// Ids run on from the first one: page(100, 20) holds the groups 100 to 119, in that order.
std::vector<services::GroupRecord> page(std::int32_t first, std::int32_t count) {
    std::vector<services::GroupRecord> out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back(record(first + i));
    return out;
}

class GroupSearchDlgTest : public testing::FriendsScreensFixture {
protected:
    // Gives the service an own user and device before a test body builds its dialog.
    GroupSearchDlgTest() {
        services::UserRecord own;
        own.id = 10;
        service_->ownAccount()->setOwnUser(own, kOwnDevice, u"this phone");
        service_->groups()->setOwnDeviceId(kOwnDevice);
    }

    // Reading the requests also uses them up, so each check sees only those sent since the last
    // one. Tests call sent() alone to throw earlier ones away.
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const auto& request : sent()) out.push_back(testing::describeGroupRequest(request));
        return out;
    }
    // The server's answer to a request.
    void answer(std::uint32_t requestId, const std::vector<services::GroupRecord>& groups) {
        // The answer enters through the groups manager, as a real one would, and the model is
        // looked at only after pump() has run.
        service_->groups()->onGroupsFound(requestId, groups);
        pump();
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The 0 keeps a
    // failed check from calling back() on an empty vector.
    static std::uint32_t lastPending(GroupSearchModel& model) {
        EXPECT_FALSE(model.pendingRequests().empty());
        return model.pendingRequests().empty() ? 0 : model.pendingRequests().back();
    }
    // The list drawing its rows down from the last loaded one.
    static void scrollToEnd(GroupSearchModel& model) {
        // Starts on the last loaded row, so the first moveNext() is the step that asks for a page.
        model.setCurrent(model.loadedRows() - 1);
        while (model.moveNext()) {
        }
        model.endIteration();
    }

    // The null stands for the avatar store, so rows keep their default pictures. friends_ is
    // declared before groups_, which is built from it.
    FriendsUi friends_{*service_, nullptr};
    testing::RecordingGroupsUi groups_{friends_};
};

TEST_F(GroupSearchDlgTest, PagesOfTwentyKeepTheLoadingRowUntilAShortOne) {
    GroupSearchDlg dialog(groups_);
    GroupSearchModel& model = dialog.model();
    EXPECT_EQ(utf8(dialog.caption()), "Groups");
    EXPECT_EQ(requests(), std::vector<std::string>{"find 1 '' 20 0"}) << "the empty query at once";
    // No row is loaded yet, so the single row counted is "Loading..." at index 0.
    EXPECT_EQ(model.count(), 1);
    EXPECT_TRUE(model.isLoadingRow(0));

    // Exactly kPageSize groups: the model cannot tell yet whether more follow, so it must not end
    // here.
    answer(lastPending(model), page(100, 20));
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.loadedRows(), 20);
    EXPECT_EQ(model.count(), 21) << "20 keeps \"Loading...\"";
    EXPECT_TRUE(model.isLoadingRow(20));
    EXPECT_TRUE(requests().empty());

    // The second pass finds loading_ still set and must not send another request.
    scrollToEnd(model);
    scrollToEnd(model);
    EXPECT_EQ(requests(), std::vector<std::string>{"find 1 '' 20 1"}) << "one request while it is out";
    // One group fewer than a full page ends the search, which leaves 20 + 19 = 39 rows and no
    // "Loading..." row.
    answer(lastPending(model), page(200, 19));
    EXPECT_TRUE(model.ended());
    EXPECT_EQ(model.count(), 39) << "19 removes it";
    EXPECT_FALSE(model.isLoadingRow(39));
    scrollToEnd(model);
    EXPECT_TRUE(requests().empty()) << "nothing after the last page";
    // Index 20 is the first row of the second page, which shows that pages are appended in order.
    EXPECT_EQ(utf8(model.row(20)->name), "Group 200");
    EXPECT_EQ(model.row(39), nullptr);
}

TEST_F(GroupSearchDlgTest, ANewQueryDropsTheOldSearchAndItsLateAnswer) {
    GroupSearchDlg dialog(groups_);
    GroupSearchModel& model = dialog.model();
    const std::uint32_t old = lastPending(model);
    model.search(u"ri");
    // Two requests were sent, but search() forgot the first id, so only the new one is pending.
    EXPECT_EQ(model.pendingRequests().size(), 1u);
    answer(old, page(100, 20));
    EXPECT_EQ(model.loadedRows(), 0) << "the late answer is dropped";
    // The dropped answer must not clear loading_ either, since the new search is still waiting for
    // its page.
    EXPECT_TRUE(model.loading());
    answer(lastPending(model), page(300, 2));
    EXPECT_EQ(model.loadedRows(), 2);
    EXPECT_EQ(requests(), (std::vector<std::string>{"find 1 '' 20 0", "find 1 'ri' 20 0"}));
}

TEST_F(GroupSearchDlgTest, AFailedPageKeepsTheRowsAndIsAskedForAgain) {
    GroupSearchDlg dialog(groups_);
    GroupSearchModel& model = dialog.model();
    answer(lastPending(model), page(100, 20));
    scrollToEnd(model);
    // Throws away the requests for pages 0 and 1, so that the last check sees only the repeated
    // one.
    sent();
    // The pending request is taken from the service and resolved with a code instead of groups,
    // which makes the model hear of a failure.
    services::PendingRequestRef request =
        service_->pending().take(lastPending(model), services::GroupsManager::kFindKind);
    ASSERT_TRUE(request);
    service_->pending().resolve(*request, 255);
    pump();
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.pendingRequests().empty());
    EXPECT_EQ(model.loadedRows(), 20);
    // The failure set page_ back from 1 to 0, so this pass asks for page 1 and not for page 2.
    scrollToEnd(model);
    EXPECT_EQ(requests(), std::vector<std::string>{"find 1 '' 20 1"}) << "the same page once more";
}

TEST_F(GroupSearchDlgTest, KnownGroupsFollowTheUsersGroups) {
    // The user is in group 101 before the search starts, so the flag has to be right as soon as
    // the page arrives.
    service_->groups()->onGroups(false, {}, {record(101, services::kGroupMember)}, {});
    pump();
    GroupSearchDlg dialog(groups_);
    GroupSearchModel& model = dialog.model();
    answer(lastPending(model), page(100, 3));
    std::vector<bool> known;
    for (std::int32_t i = 0; i < model.loadedRows(); ++i) known.push_back(model.row(i)->known);
    EXPECT_EQ(known, (std::vector<bool>{false, true, false}));

    // The user joins 102 and leaves 101 while the rows are shown. The flags must follow without a
    // new search.
    service_->groups()->onGroups(false, {}, {record(102, services::kGroupMember)}, {101});
    pump();
    known.clear();
    for (std::int32_t i = 0; i < model.loadedRows(); ++i) known.push_back(model.row(i)->known);
    EXPECT_EQ(known, (std::vector<bool>{false, false, true}));
}

TEST_F(GroupSearchDlgTest, TheQuerysEntryStartsASearchWhenAccepted) {
    GroupSearchDlg dialog(groups_);
    sent();
    std::string caption;
    // The script captures this by reference: while it is null the entry is left without accepting,
    // and once it is set the same script accepts.
    const char16_t* typed = nullptr;
    app_.script = [&](app::Window& window) {
        // The cast to a reference throws when some other window was opened, so the script also
        // checks which dialog runs.
        auto& entry = dynamic_cast<ui::KeyboardEntryDlg&>(window);
        caption = utf8(entry.sourceCaption());
        entry.edit()->setText(u"riders");
        if (typed != nullptr) entry.accept();
    };
    dialog.editQuery();
    EXPECT_EQ(caption, "Search groups");
    EXPECT_TRUE(requests().empty()) << "a cancelled entry searches nothing";
    EXPECT_EQ(utf8(dialog.model().query()), "");

    typed = u"riders";
    // This time the entry is opened by a click on the key button instead of a direct call, so the
    // command's way is covered too.
    ui::Command click(ui::ClickableImage::kClickCommand, dialog.keyButton());
    dialog.onWidgetCommand(dialog.keyButton(), click);
    EXPECT_EQ(requests(), std::vector<std::string>{"find 1 'riders' 20 0"});
    EXPECT_EQ(utf8(dialog.queryField()->text()), "riders");

    // An activation nothing took opens the entry too; one a widget took not.
    caption.clear();
    ui::UIEvent taken(ui::UIEvent::kActivate);
    // A handled activation belongs to the widget that took it, so the caption must stay empty.
    taken.handled = 1;
    dialog.afterEvent(taken);
    EXPECT_EQ(caption, "");
    ui::UIEvent activate(ui::UIEvent::kActivate);
    dialog.afterEvent(activate);
    EXPECT_EQ(caption, "Search groups");
}

TEST_F(GroupSearchDlgTest, AFoundGroupOpensItsInfoAndAChangedRelationSearchesAgain) {
    GroupSearchDlg dialog(groups_);
    GroupSearchModel& model = dialog.model();
    answer(lastPending(model), page(100, 2));
    sent();
    const struct {
        const char* what;
        bool refuse;  // the join is refused while the info shows
        bool toMap;
        std::vector<std::string> requests;
    } cases[] = {
        {"back from the info", false, false, {}},
        {"a refused join", true, false, {"join 101", "find 1 '' 20 0"}},
        {"map in the info", false, true, {}},
    };
    // All cases share one dialog. The map case stands last because it closes the dialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown;
        app_.script = [&](app::Window& window) {
            auto& info = dynamic_cast<GroupInfoDlg&>(window);
            shown = utf8(info.header()->name()) + " " + std::to_string(info.state());
            if (c.refuse) {
                // Pressing the button sends the join, whose request is then refused while the info
                // screen is still open. Even a refused join makes the dialog search again.
                info.pressButton(GroupInfoDlg::kJoinButton);
                services::PendingRequestRef request =
                    service_->pending().take(static_cast<std::uint32_t>(info.joinRequestId()),
                                             services::GroupsManager::kJoinKind);
                // Inside the lambda a failed ASSERT leaves only the script, not the whole test.
                ASSERT_TRUE(request);
                service_->pending().resolve(*request, 63);
                pump();
            } else if (c.toMap) {
                info.closeWith(1, FriendsDlg::kCloseToMap);
            }
        };
        // The search after the refused join has emptied the rows, so its page has to be answered
        // before row 1 exists again.
        if (model.loadedRows() == 0) answer(lastPending(model), page(100, 2));
        sent();
        // Row 1 of page(100, 2) is group 101.
        dialog.activateRow(1);
        EXPECT_EQ(shown, "Group 101 -1");
        EXPECT_EQ(requests(), c.requests);
        EXPECT_EQ(dialog.closed != 0, c.toMap);
    }
    EXPECT_EQ(dialog.closeCode(), FriendsDlg::kCloseToMap);
}

}  // namespace
}  // namespace screens
